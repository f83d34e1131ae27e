#include "platform/video_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/keytree.h"

namespace vx {

namespace {

struct ModuleState {
    std::string file;  // the file of the last attempt
    bool tried = false;
    const VxVideoModule* calls = nullptr;
    std::string error;
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file to open: the one the environment names, beside the engine, the
// build's, or the name alone.
std::string ModuleFile() {
    const char* named = std::getenv("VXENG_VIDEO_MODULE");
    if (named && *named) return named;
    const std::string folder = keytree::EngineModuleFolder();
    if (!folder.empty() && IsFile(folder + "/" + kVideoModuleName)) return folder + "/" + kVideoModuleName;
#ifdef VX_BUILD_DIR
    // An installed engine keeps to its own installation.
    if (keytree::InstalledDataFolderFor(folder).empty()) {
        const std::string built = std::string(VX_BUILD_DIR) + "/engine/" + kVideoModuleName;
        if (IsFile(built)) return built;
    }
#endif
    return kVideoModuleName;
}

// The loader's text with the folders taken out of the file names it quotes
// (they may be in any encoding), and anything but printable ASCII dropped.
std::string Plain(const std::string& text, const std::string& file) {
    std::string out = text;
    const std::size_t slash = file.rfind('/');
    if (slash != std::string::npos)
        for (std::size_t at = out.find(file); at != std::string::npos; at = out.find(file, at))
            out.replace(at, slash + 1, "");
    std::string shown;
    for (char c : out)
        if (c >= 0x20 && c < 0x7F) shown += c;
    return shown;
}

void Load(ModuleState& s, const std::string& file) {
    s.file = file;
    s.tried = true;
    s.calls = nullptr;
    s.error.clear();
    // Never closed: the video libraries are not made to be unloaded.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        s.error = Plain(why ? why : "", file);
        if (s.error.empty()) s.error = std::string(kVideoModuleName) + ": cannot be loaded";
        return;
    }
    auto entry = reinterpret_cast<VxVideoModuleEntry>(dlsym(handle, VX_VIDEO_MODULE_ENTRY));
    const VxVideoModule* calls = entry ? entry() : nullptr;
    if (!calls || calls->size != sizeof(VxVideoModule) || !calls->listCodecs || !calls->open ||
        !calls->addFrame || !calls->finish || !calls->close) {
        s.error = std::string(kVideoModuleName) + ": not a video module of this engine";
        return;
    }
    s.calls = calls;
}

}  // namespace

const VxVideoModule* VideoModule() {
    ModuleState& s = State();
    const std::string file = ModuleFile();
    if (!s.tried || file != s.file) Load(s, file);
    return s.calls;
}

const char* VideoModuleError() { return State().error.c_str(); }

}  // namespace vx
