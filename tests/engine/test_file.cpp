// The plain file stream: all-or-nothing writes and the folder test of its path.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <string>

#include "files/file.h"
#include "platform/cp932.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

void quietHandler(const char*, const char*, void*) {}

class FileStream : public ::testing::Test {
protected:
    void SetUp() override { Vxi_SetMessageHandler(quietHandler, nullptr); }
    void TearDown() override { Vxi_SetMessageHandler(nullptr, nullptr); }
    TempDir dir;
};

// Makes writes beyond `bytes` fail with EFBIG while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

struct WriteCase {
    const char* name;
    const char* mode;
    std::function<int32_t(Vxc_File&)> run;  // returns what the save returned
    int32_t code;
    std::string after;  // content of the target afterwards
};

TEST_F(FileStream, WritesReplaceTheTargetOnlyWhenTheyAllSucceeded) {
    const std::string old = "old content";
    const WriteCase cases[] = {
        {"closed after good writes", "wb",
         [](Vxc_File& f) {
             f.writeBytes("new", 3);
             return f.close();
         },
         0, "new"},
        {"appending keeps what was there", "ab+",
         [](Vxc_File& f) {
             f.writeBytes("+more", 5);
             return f.close();
         },
         0, old + "+more"},
        {"given up without close", "wb",
         [](Vxc_File& f) {
             f.writeBytes("half", 4);
             return -2;
         },
         -2, old},
        {"a write that fails", "wb",
         [](Vxc_File& f) {
             std::string big(200000, 'x');
             int32_t r;
             {
                 FileSizeLimit limit(65536);
                 r = f.writeBytes(big.data(), static_cast<int32_t>(big.size()));
                 int32_t c = f.close();
                 if (r == 0) r = c;
             }
             return r;
         },
         -13, old},
        {"a failed write is not committed by close", "ab+",
         [](Vxc_File& f) {
             std::string big(200000, 'x');
             {
                 FileSizeLimit limit(65536);
                 f.writeBytes(big.data(), static_cast<int32_t>(big.size()));
                 f.writeBytes("tail", 4);
             }
             return f.close();
         },
         -13, old},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = dir.write("saves/target.vxs", old);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        {
            Vxc_File f(target.c_str(), c.mode);
            ASSERT_TRUE(f.isOpen());
            EXPECT_EQ(ReadWholeFile(target), old);  // untouched while writing
            EXPECT_EQ(c.run(f), c.code);
        }
        EXPECT_EQ(ReadWholeFile(target), c.after);
        EXPECT_EQ(ListFolder(dir / "saves"), "target.vxs");  // no temporary file left
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
}

TEST_F(FileStream, OpensStoredNamesAndRefusesWhatCannotBeOpened) {
    dir.write("Data/Scene.VXS", "abc");
    dir.mkdirs("Out");
    std::string stored = "C:" + dir.path() + "\\data\\scene.vxs";
    for (char& c : stored)
        if (c == '/') c = '\\';
    Vxc_File r(stored.c_str(), "rb");
    ASSERT_TRUE(r.isOpen());
    char buf[3];
    EXPECT_EQ(r.readBytes(buf, 3), 0);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(r.readBytes(buf, 1), -12);

    // A new file in a folder written in other case lands in that folder.
    std::string out = dir.path() + "\\OUT\\new.txt";
    Vxc_File w(out.c_str(), "w");
    ASSERT_TRUE(w.isOpen());
    EXPECT_EQ(w.printText("line\n"), 5);
    EXPECT_EQ(w.close(), 0);
    EXPECT_EQ(ReadWholeFile(dir / "Out/new.txt"), "line\n");

    EXPECT_FALSE(Vxc_File((dir / "missing.vxs").c_str(), "rb").isOpen());
    EXPECT_FALSE(Vxc_File((dir / "nofolder/x.vxs").c_str(), "wb").isOpen());
    EXPECT_FALSE(Vxc_File((dir / "Out").c_str(), "wb").isOpen());
    EXPECT_EQ(ListFolder(dir / "Out"), "new.txt");
}

TEST_F(FileStream, SeekAndShortReadsReportTheirCodes) {
    std::string p = dir.write("f", "12345678");
    Vxc_File f(p.c_str(), "rb");
    EXPECT_EQ(f.seek(-1, SEEK_SET), -14);
    EXPECT_EQ(f.status(), -14);

    Vxc_File g(p.c_str(), "rb");
    char buf[16];
    EXPECT_EQ(g.read(buf, 4, 4, 1), 8);  // short reads allowed
    EXPECT_EQ(g.seek(0, SEEK_SET), 0);
    EXPECT_EQ(g.read(buf, 4, 4, 0), -12);
    EXPECT_EQ(g.status(), -12);
}

struct ContainsCase {
    const char* path;
    const char* text;
    int32_t caseMode;
    int32_t expected;
};

TEST_F(FileStream, PathContainsLooksAtTheFolderPartOnly) {
    const std::string sjisFolder = "C:\\" + vx::Sjis("表") + "A\\f.vxs";  // 表 ends in byte 0x5C
    const ContainsCase cases[] = {
        {"C:\\data\\TRY\\scenes\\a.vxs", "TRY\\", 0, 1},
        {"C:\\data\\Try\\scenes\\a.vxs", "TRY\\", 1, 1},
        {"C:\\data\\Try\\scenes\\a.vxs", "TRY\\", 0, 0},
        {"C:\\data\\TRY\\scenes\\a.vxs", "TRY\\", 2, 0},
        {"C:\\data\\TRY\\scenes\\a.vxs", "a.vxs", 0, 0},
        {"/data/TRY/scenes/a.vxs", "TRY\\", 0, 1},
        {"a.vxs", "a", 0, 0},
        {sjisFolder.c_str(), "\\A", 0, 0},
        {sjisFolder.c_str(), "A", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " / " + c.text);
        Vxc_File f(c.path, "rb");  // not opened: the path is kept all the same
        EXPECT_EQ(f.pathContains(c.text, c.caseMode), c.expected);
    }
}

}  // namespace
