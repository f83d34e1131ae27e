// Readers never wait on a FIFO, a folder or a device: each refuses it at
// once with the code it gives for a file that is not there.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/gl_layer.h"
#include "base/boundary.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

std::vector<std::string> g_messages;
void CaptureMessage(const char*, const char* text, void*) { g_messages.emplace_back(text ? text : ""); }

// Runs `body` in a child process that must end within a few seconds; the
// values it hands back, or nothing when it hung (it is killed then) or died.
template <std::size_t N>
bool RunBounded(const std::function<std::array<int32_t, N>()>& body, std::array<int32_t, N>& out) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(pipeFds[0]);
        const std::array<int32_t, N> values = body();
        const ssize_t w = write(pipeFds[1], values.data(), sizeof values);
        _exit(w == static_cast<ssize_t>(sizeof values) ? 0 : 1);
    }
    close(pipeFds[1]);
    pollfd p{pipeFds[0], POLLIN, 0};
    const bool answered = poll(&p, 1, 10000) == 1;
    ssize_t got = 0;
    if (answered) got = read(pipeFds[0], out.data(), sizeof out);
    close(pipeFds[0]);
    if (!answered) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return answered && got == static_cast<ssize_t>(sizeof out);
}

struct Reader {
    const char* name;
    std::function<int32_t(const char* file, const std::string& scratch)> call;
};

class SpecialFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(CaptureMessage, nullptr);
        Vxi_Initialize();
        vx::gl::InstallRecordingBackend();
        fifo = dir / "pipe.vxs";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        folder = dir.mkdirs("folder.vxs");
        missing = dir / "missing.vxs";
    }
    void TearDown() override {
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    TempDir dir;
    std::string fifo, folder, missing;
};

TEST_F(SpecialFiles, EveryReaderRefusesThemWithTheMissingFileCode) {
    const std::string scratch = dir / "out";
    const Reader readers[] = {
        {"bitmap size",
         [](const char* f, const std::string&) {
             int32_t w, h, b, s;
             return Vxi_GetBmpSize(f, &w, &h, &b, &s);
         }},
        {"scene file",
         [](const char* f, const std::string&) {
             char* comment = nullptr;
             int32_t flags = 0;
             const int32_t r = Vxi_LoadFile(-1, f, &comment, 0, &flags);
             Vxi_FreeString(comment);
             return r;
         }},
        {"file comment",
         [](const char* f, const std::string&) {
             char *header = nullptr, *comment = nullptr;
             const int32_t r = Vxi_GetFileComment(f, 0, &header, &comment);
             Vxi_FreeString(header);
             Vxi_FreeString(comment);
             return r;
         }},
        {"DXF", [](const char* f, const std::string&) { return Vxi_DXFRead(f, 1, 1, 1, 0, 0); }},
        {"script", [](const char* f, const std::string&) { return Vxi_LoadScript(0, f, 0); }},
        {"wizard script check", [](const char* f, const std::string&) { return Vxi_CheckWizardScript(f, 0); }},
        {"colour file",
         [](const char* f, const std::string&) {
             ColorValues v{};
             char* name = nullptr;
             const int32_t r = Vxi_LoadColorFile(f, 0, &v, &name);
             Vxi_FreeString(name);
             return r;
         }},
        {"GIF check", [](const char* f, const std::string&) { return Vxi_CheckGIFFormat(f); }},
        {"GIF convert",
         [](const char* f, const std::string& out) { return Vxi_ConvertGIFFormat(f, out.c_str(), 0, 0); }},
        {"BMP thinning", [](const char* f, const std::string& out) { return Vxi_ThinningBMP(f, out.c_str(), 2); }},
        {"thumbnail", [](const char* f, const std::string& out) { return Vxi_SaveThumbnail(f, out.c_str()); }},
        {"texture", [](const char* f, const std::string&) { return Vxi_CreateTexture(f); }},
        {"background picture", [](const char* f, const std::string&) { return Vxi_SetBackImage(f); }},
        {"background picture check", [](const char* f, const std::string&) { return Vxi_CheckBackImage(f); }},
        {"sound", [](const char* f, const std::string&) { return Vxi_PlaySound(f, 1); }},
        {"URL file",
         [](const char* f, const std::string&) {
             char* url = nullptr;
             const int32_t r = Vxi_GetURLFromFile(f, &url);
             Vxi_FreeString(url);
             return r;
         }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        std::array<int32_t, 6> got{};
        const bool ended = RunBounded<6>(
            [&] {
                std::array<int32_t, 6> v{};
                v[0] = r.call(missing.c_str(), scratch);
                v[1] = vx::g_lastErrorCode;
                v[2] = r.call(fifo.c_str(), scratch);
                v[3] = vx::g_lastErrorCode;
                v[4] = r.call(folder.c_str(), scratch);
                v[5] = vx::g_lastErrorCode;
                return v;
            },
            got);
        ASSERT_TRUE(ended) << "the reader waited on the FIFO";
        EXPECT_EQ(got[2], got[0]) << "FIFO";
        EXPECT_EQ(got[3], got[1]) << "FIFO, last error";
        EXPECT_EQ(got[4], got[0]) << "folder";
        EXPECT_EQ(got[5], got[1]) << "folder, last error";
    }
}

// The settings store and the message table are read as well.
TEST_F(SpecialFiles, SettingsAndMessageTableAreNotWaitedFor) {
    ScopedSettings settings;
    const std::string install = settings.dir + "/install";
    ASSERT_EQ(mkdir(install.c_str(), 0700), 0);
    settings.setInstallFolder(install);
    std::array<int32_t, 2> got{};
    const std::string userDir = settings.userDir;
    const bool ended = RunBounded<2>(
        [&] {
            // The user's store is a FIFO: it reads as an empty store.
            mkdir(userDir.c_str(), 0700);
            const std::string store = userDir + "/settings.txt";
            mkfifo(store.c_str(), 0600);
            const int32_t key = Vxi_RegOpenKey("Environment");
            int32_t value = 0;
            const int32_t read = Vxi_RegGetValueLong(key, "Unit", &value);
            Vxi_RegCloseKey(key);
            // The message table is a FIFO: the box says it is missing.
            mkfifo((install + "/ret_code.dat").c_str(), 0600);
            g_messages.clear();
            int32_t w, h, b, s;
            Vxi_GetBmpSize((install + "/none.bmp").c_str(), &w, &h, &b, &s);
            const bool missingTable =
                g_messages.size() == 1 && g_messages[0].find("ret_code.dat") != std::string::npos;
            return std::array<int32_t, 2>{read, missingTable ? 1 : 0};
        },
        got);
    ASSERT_TRUE(ended) << "settings or message table waited on a FIFO";
    EXPECT_NE(got[0], 0);  // no value read
    EXPECT_EQ(got[1], 1);
}

}  // namespace
