#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "vxeng_api.h"

namespace fuzz {

namespace {

struct PrivateFolder {
    std::string path;
    PrivateFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vxfuzz-XXXXXX";
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::string& Folder() {
    static PrivateFolder folder;
    if (folder.path.empty()) std::abort();  // nowhere to write the inputs
    return folder.path;
}

std::string PathIn(const std::string& name) { return Folder() + "/" + name; }

bool WriteFile(const std::string& path, const uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
    return std::fclose(f) == 0 && ok;
}

void EmptyFolder(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

int32_t TakeWord(const uint8_t*& data, std::size_t& size) {
    if (size < 4) return 0;
    const uint32_t u = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
    data += 4;
    size -= 4;
    return static_cast<int32_t>(u);
}

std::string SmallWave() {
    auto le32 = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const std::string samples = "\x80\x90\xA0\x90\x80\x70\x60\x70";
    std::string s = "RIFF" + le32(static_cast<uint32_t>(36 + samples.size())) + "WAVEfmt " + le32(16);
    s += std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(8000) + std::string("\x01\x00\x08\x00", 4);
    return s + "data" + le32(static_cast<uint32_t>(samples.size())) + samples;
}

void QuietEngine() { Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr); }

}  // namespace fuzz

// The engine keeps tables and caches from one input to the next, so
// libFuzzer's leak check after each input that allocated more than it freed
// would run after nearly every one and take most of the time; leaks are
// looked for once, when the run ends, and by the corpus replay of the
// sanitizer build. A -detect_leaks on the command line wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    for (char* a : args)
        if (std::strncmp(a, "-detect_leaks=", 14) == 0) return 0;
    static char noLeakScan[] = "-detect_leaks=0";
    args.insert(args.begin() + 1, noLeakScan);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}
