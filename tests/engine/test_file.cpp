// The plain file stream: all-or-nothing writes and the folder test of its path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/large_pages.h"
#include "base/keyed_file.h"
#include "platform/cp932.h"
#include "support/settings_env.h"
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
        {"many small fields past the limit", "wb",
         [](Vxc_File& f) {
             int32_t r = 0;
             {
                 FileSizeLimit limit(65536);
                 for (int32_t i = 0; i < 40000 && r == 0; ++i) r = f.writeInt32(i);
                 int32_t c = f.close();
                 if (r == 0) r = c;
             }
             return r;
         },
         -13, old},
        {"a seek hands the writes before it over first", "wb",
         [](Vxc_File& f) {
             f.writeBytes("ab", 2);
             f.writeBytes("cd", 2);
             f.writeBytes("ef", 2);
             if (f.seek(2, SEEK_SET) != 2) return -99;
             f.writeBytes("XY", 2);
             return f.close();
         },
         0, "abXYef"},
        {"positions count the writes not yet on disk", "ab+",
         [&old](Vxc_File& f) {
             f.writeBytes("12", 2);
             f.writeInt32(0x34333231);
             if (f.tell() != static_cast<int64_t>(old.size()) + 6) return -99;
             return f.close();
         },
         0, old + "121234"},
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
        // The system's reason of a refused write is kept for the caller;
        // the next writer starts without one.
        EXPECT_EQ(Vxi_GetLastWriteError(), c.code == -13 ? EFBIG : 0);
        EXPECT_EQ(ReadWholeFile(target), c.after);
        EXPECT_EQ(ListFolder(dir / "saves"), "target.vxs");  // no temporary file left
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
}

// A process that opens a writer on `target`, writes, says so through
// `ready` and then waits for a byte on `release`; it ends without closing
// the stream when `release` gives "k" (killed half way), else it closes.
pid_t StartWriter(const std::string& target, int ready, int release) {
    const pid_t child = fork();
    if (child != 0) return child;
    Vxc_File f(target.c_str(), "wb");
    f.writeBytes("half written", 12);
    char c = f.isOpen() ? 'y' : 'n';
    (void)!write(ready, &c, 1);
    if (read(release, &c, 1) != 1 || c == 'k') _exit(0);
    _exit(f.close() == 0 ? 0 : 1);
}

// The temporary files in a folder, as "name" entries.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> out;
    std::string all = ListFolder(folder);
    std::size_t from = 0;
    while (from < all.size()) {
        std::size_t end = all.find(' ', from);
        if (end == std::string::npos) end = all.size();
        std::string name = all.substr(from, end - from);
        if (name.rfind(".vxtmp-", 0) == 0) out.push_back(name);
        from = end + 1;
    }
    return out;
}

// A writer at work holds its temporary file locked: another save of the
// same process into the folder sweeps what writers killed half way left
// (here a file named after this process, unlocked) and passes over the
// working one, which then ends whole. So for the plain stream, the keyed
// stream of scene files and an appending writer.
TEST_F(FileStream, AWriterAtWorkKeepsItsFileWhenASaveOfTheSameProcessSweeps) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Vxc_File>(const std::string&)> open;
        const char* before;  // the target's bytes before, null for none
        const char* after;
    };
    const Case cases[] = {
        {"plain", [](const std::string& p) { return std::make_unique<Vxc_File>(p.c_str(), "wb"); }, nullptr,
         "scene bytes"},
        {"keyed", [](const std::string& p) { return std::make_unique<Vxc_KeyedFile>(p.c_str(), "wb", 0); }, nullptr,
         "scene bytes"},
        {"append", [](const std::string& p) { return std::make_unique<Vxc_File>(p.c_str(), "ab"); }, "old ",
         "old scene bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.mkdirs(c.name);
        const std::string target = folder + "/house.vxs";
        if (c.before) WriteFileBytes(target, c.before);
        std::unique_ptr<Vxc_File> writer = c.open(target);
        ASSERT_TRUE(writer->isOpen());
        ASSERT_EQ(writer->writeBytes("scene ", 6), 0);
        const std::vector<std::string> working = Temporaries(folder);
        ASSERT_EQ(working.size(), 1u);
        const std::string stale = ".vxtmp-" + std::to_string(getpid()) + "-zzzzzz";
        WriteFileBytes(folder + "/" + stale, "left");
        {
            Vxc_File other((folder + "/other.vxs").c_str(), "wb");
            ASSERT_TRUE(other.isOpen());
            other.writeBytes("other", 5);
            EXPECT_EQ(other.close(), 0);
        }
        EXPECT_EQ(Temporaries(folder), working);
        ASSERT_EQ(writer->writeBytes("bytes", 5), 0);
        EXPECT_EQ(writer->close(), 0);
        EXPECT_EQ(ReadWholeFile(target), c.after);
        EXPECT_EQ(ReadWholeFile(folder + "/other.vxs"), "other");
        EXPECT_TRUE(Temporaries(folder).empty());
    }
}

TEST_F(FileStream, StaleTemporariesOfKilledWritersGoAtTheNextSave) {
    const std::string folder = dir.mkdirs("saves");
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // A writer killed half way leaves its temporary file, named after it.
    const pid_t killed = StartWriter(folder + "/a.vxs", ready[1], release[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    auto left = Temporaries(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".vxtmp-" + std::to_string(killed) + "-", 0), 0u) << left[0];
    // While it still runs, another save keeps its file.
    {
        Vxc_File other((folder + "/b.vxs").c_str(), "wb");
        ASSERT_TRUE(other.isOpen());
        EXPECT_EQ(Temporaries(folder).size(), 2u);
        EXPECT_EQ(other.close(), 0);
    }
    EXPECT_EQ(Temporaries(folder), left);
    c = 'k';
    ASSERT_EQ(write(release[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    EXPECT_EQ(Temporaries(folder), left);  // nothing removes it by itself

    // Files that may still be written stay: one named after a live process
    // (pid 1) without a lock, and one of a gone process that someone holds
    // locked; so does a name of another form.
    const std::string live = folder + "/.vxtmp-1-abcdef";
    WriteFileBytes(live, "x");
    const std::string held = left[0];
    const int heldFd = open((folder + "/" + held).c_str(), O_RDONLY);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(flock(heldFd, LOCK_EX), 0);
    const std::string foreign = folder + "/.vxtmp-XYZ123";
    WriteFileBytes(foreign, "y");
    {
        Vxc_File next((folder + "/c.vxs").c_str(), "wb");
        ASSERT_TRUE(next.isOpen());
        EXPECT_EQ(next.close(), 0);
    }
    EXPECT_EQ(Temporaries(folder), (std::vector<std::string>{".vxtmp-1-abcdef", held, ".vxtmp-XYZ123"}));
    close(heldFd);

    // Unlocked and its process gone: the next save to the folder removes it,
    // and a save to another folder does not.
    const std::string elsewhere = dir.mkdirs("other");
    EXPECT_EQ(Vxc_File((elsewhere + "/d.vxs").c_str(), "wb").close(), 0);
    EXPECT_EQ(Temporaries(folder).size(), 3u);
    {
        Vxc_File next((folder + "/a.vxs").c_str(), "wb");
        ASSERT_TRUE(next.isOpen());
        next.writeBytes("whole", 5);
        EXPECT_EQ(next.close(), 0);
    }
    EXPECT_EQ(Temporaries(folder), (std::vector<std::string>{".vxtmp-1-abcdef", ".vxtmp-XYZ123"}));
    EXPECT_EQ(ReadWholeFile(folder + "/a.vxs"), "whole");

    // A writer that ends normally renames its file and leaves nothing.
    const pid_t finished = StartWriter(folder + "/e.vxs", ready[1], release[0]);
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    c = 'c';
    ASSERT_EQ(write(release[1], &c, 1), 1);
    ASSERT_EQ(waitpid(finished, &status, 0), finished);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadWholeFile(folder + "/e.vxs"), "half written");
    EXPECT_EQ(Temporaries(folder).size(), 2u);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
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

// A name handed over as a link (the host's stand-in for a name CP932 cannot
// hold) writes the file the link leads to, whether that file is there yet
// or not, and leaves the link a link.
TEST_F(FileStream, WritesThroughLinksToNewAndOldFiles) {
    dir.mkdirs("real");
    dir.mkdirs("alias");
    struct LinkCase {
        const char* name;
        std::string leadsTo;  // the link's text
        bool existsBefore;
    };
    const LinkCase cases[] = {
        {"absolute link, new file", dir / "real/new.vxs", false},
        {"relative link, new file", "../real/rel.vxs", false},
        {"absolute link, old file", dir / "real/old.vxs", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = dir / ("alias/" + std::to_string(++n) + ".vxs");
        ASSERT_EQ(::symlink(c.leadsTo.c_str(), link.c_str()), 0);
        const std::string real = c.leadsTo[0] == '/' ? c.leadsTo : dir / ("alias/" + c.leadsTo);
        if (c.existsBefore) dir.write("real/old.vxs", "before");
        {
            Vxc_File w(link.c_str(), "wb");
            ASSERT_TRUE(w.isOpen());
            w.writeBytes("written", 7);
            EXPECT_EQ(w.close(), 0);
        }
        EXPECT_EQ(ReadWholeFile(real), "written");
        struct stat st;
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(Temporaries(dir / "alias").size(), 0u);
        EXPECT_EQ(Temporaries(dir / "real").size(), 0u);
    }
}

// A group other than the process's own that it may give its files (root
// may give any; another user those it belongs to); -1 when there is none.
gid_t AnotherGroupOfMine() {
    const gid_t mine = ::getegid();
    if (::geteuid() == 0) return mine == 65534 ? 100 : 65534;
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != mine) return groups[i];
    return gid_t(-1);
}

// A file a writer replaces keeps its permissions and its group, whatever
// the process's file-creation mask; a new file gets the mask's mode and the
// process's group. So for the plain stream, the keyed stream and an
// appending writer.
TEST_F(FileStream, AReplacedFileKeepsItsModeAndGroup) {
    const gid_t other = AnotherGroupOfMine();
    struct Mask {
        mode_t old = ::umask(002);
        ~Mask() { ::umask(old); }
    } mask;
    struct Case {
        const char* name;
        mode_t mode;  // 0: no file before
        bool otherGroup;
    };
    const Case cases[] = {
        {"mode 600", 0600, false}, {"mode 640", 0640, false}, {"mode 600, another group", 0600, true},
        {"mode 640, another group", 0640, true}, {"new file", 0, false},
    };
    const char* const modes[] = {"wb", "ab"};
    int n = 0;
    for (const Case& c : cases) {
        for (const char* mode : modes) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            if (c.otherGroup && other == gid_t(-1)) continue;  // no other group to give
            const std::string target = dir / ("kept" + std::to_string(++n) + ".vxs");
            const gid_t group = c.otherGroup ? other : ::getegid();
            if (c.mode != 0) {
                dir.write("kept" + std::to_string(n) + ".vxs", "old");
                ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), group), 0);
                ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
            }
            {
                Vxc_File w(target.c_str(), mode);
                ASSERT_TRUE(w.isOpen());
                w.writeBytes("new", 3);
                ASSERT_EQ(w.close(), 0);
            }
            struct stat st;
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode != 0 ? c.mode : mode_t(0664));
            EXPECT_EQ(st.st_gid, group);
            EXPECT_EQ(ReadWholeFile(target), std::string(c.mode != 0 && mode[0] == 'a' ? "oldnew" : "new"));
        }
    }
}

// A folder bound at `target` (a bind mount of the same file system) while
// this lives; mounted() false where mounting is not allowed.
class BindMount {
public:
    BindMount(const std::string& source, const std::string& target) : m_target(target) {
        m_mounted = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        if (m_mounted) ::umount2(m_target.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool mounted() const { return m_mounted; }

private:
    std::string m_target;
    bool m_mounted = false;
};

// A process id that no process has (one that ended and was reaped).
pid_t GonePid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// The sweep of the stand-in folders a gone run left never goes into a
// mount: a folder of the user's bound inside such a folder (or bound as
// the stand-in folder itself) keeps everything, a bind mount sharing the
// device number of the folder it is mounted in; the stand-in then stays,
// while one beside it without a mount goes.
TEST_F(FileStream, TheSweepOfStandInFoldersNeverEntersAMount) {
    struct Case {
        const char* name;
        const char* mountAt;  // below the stand-in folder; "" the folder itself
    };
    const Case cases[] = {{"inside", "/output"}, {"one deeper", "/output/image"}, {"the stand-in itself", ""}};
    const std::string gone = std::to_string(GonePid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = dir.mkdirs("case" + std::to_string(++n));
        const std::string mine = root + "/documents";
        dir.write("case" + std::to_string(n) + "/documents/plan.txt", "the user's");
        dir.write("case" + std::to_string(n) + "/documents/sub/notes.txt", "the user's too");
        const std::string folder = dir.mkdirs("case" + std::to_string(n) + "/outputs");
        const std::string standIn = folder + "/.vxdir-" + gone + "-abcdef";
        dir.mkdirs("case" + std::to_string(n) + "/outputs/.vxdir-" + gone + "-abcdef/output/image");
        const std::string plain = folder + "/.vxdir-" + gone + "-plain0";
        dir.write("case" + std::to_string(n) + "/outputs/.vxdir-" + gone + "-plain0/output/left.bmp", "left");
        BindMount bound(mine, standIn + c.mountAt);
        if (!bound.mounted()) GTEST_SKIP() << "no folder can be mounted here (needs root)";
        ASSERT_EQ(ReadWholeFile(standIn + c.mountAt + "/plan.txt"), "the user's");

        Vxi_RemoveLeftTemporaries((folder + "/").c_str());
        EXPECT_EQ(ReadWholeFile(mine + "/plan.txt"), "the user's");
        EXPECT_EQ(ReadWholeFile(mine + "/sub/notes.txt"), "the user's too");
        EXPECT_EQ(ListFolder(folder), ".vxdir-" + gone + "-abcdef");
    }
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

// A reader that shows the bytes it read into memory.
struct MemoryProbe : Vxc_File {
    using Vxc_File::memory;
    using Vxc_File::Vxc_File;
};

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Sets the hook that runs between a reader's look at the size of its file
// and the reading of its bytes, for as long as it lives.
class BeforeReadIntoMemory {
public:
    explicit BeforeReadIntoMemory(void (*hook)(int)) { vx::g_beforeReadIntoMemory = hook; }
    ~BeforeReadIntoMemory() { vx::g_beforeReadIntoMemory = nullptr; }
};

// Large files are read in pieces by several threads at once: every byte
// lands where it belongs, whatever the size (below, at and around the
// sizes where the reading is split, and ends of pieces).
TEST_F(FileStream, AReaderHoldsEveryByteOfItsFileInPlace) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::size_t sizes[] = {0, 5, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 262143, 4 * kMiB + 262145};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
        const std::string p = dir.write("f", bytes);
        MemoryProbe f(p.c_str(), "rb");
        ASSERT_TRUE(f.isOpen());
        ASSERT_NE(f.memory(), nullptr);
        ASSERT_EQ(f.memory()->size(), size);
        EXPECT_TRUE(std::string_view(f.memory()->data(), size) == bytes);
    }
}

// Large files are read into room taken from the system in large pages, and
// the room of a reader that is done serves the next one: readers open at
// once each hold their own bytes all the same.
TEST_F(FileStream, ReadersOfLargeFilesOpenAtOnceEachHoldTheirOwnBytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::string a = RandomBytes(3 * kMiB, 1), b = RandomBytes(3 * kMiB + 5, 2), c = RandomBytes(2 * kMiB - 7, 3);
    const std::string pa = dir.write("a", a), pb = dir.write("b", b), pc = dir.write("c", c);
    const char* roomOfA = nullptr;
    {
        MemoryProbe fa(pa.c_str(), "rb");
        ASSERT_NE(fa.memory(), nullptr);
        roomOfA = fa.memory()->data();
        EXPECT_TRUE(std::string_view(roomOfA, fa.memory()->size()) == a);
    }
    MemoryProbe fb(pb.c_str(), "rb");
    MemoryProbe fc(pc.c_str(), "rb");
    ASSERT_NE(fb.memory(), nullptr);
    ASSERT_NE(fc.memory(), nullptr);
    EXPECT_TRUE(std::string_view(fb.memory()->data(), fb.memory()->size()) == b);
    EXPECT_TRUE(std::string_view(fc.memory()->data(), fc.memory()->size()) == c);
#if !defined(VX_ADDRESS_SANITIZER)
    // (Under the sanitizer every file is read into the heap.)
    EXPECT_EQ(fb.memory()->data(), roomOfA);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fc.memory()->data()) % vx::kLargePageBytes, 0u);
#endif
}

// A file that another program shortens after the reader took its size is
// not taken half read: the reader reads it through the stream, which finds
// it short. One that grows meanwhile is read up to the size taken.
TEST_F(FileStream, AFileChangedWhileItIsReadIsNeverTakenHalfRead) {
    static std::string path, whole;
    static std::size_t changeTo = 0;
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t after;  // the file's size once the hook ran
    };
    const Case cases[] = {
        {"small, cut", 100000, 33333},
        {"large, cut in its first piece", 3u << 20, 1000},
        {"large, cut in its last piece", 3u << 20, (3u << 20) - 1},
        {"large, emptied", 3u << 20, 0},
        {"large, grown", 3u << 20, (3u << 20) + 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        whole = RandomBytes(std::max(c.size, c.after), 11);
        path = dir.write("f", std::string_view(whole).substr(0, c.size));
        changeTo = c.after;
        // Changes the same file (the reader's descriptor sees it).
        BeforeReadIntoMemory hook([](int) {
            struct stat st;
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            const std::size_t now = static_cast<std::size_t>(st.st_size);
            if (changeTo <= now) {
                ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(changeTo)), 0);
                return;
            }
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::write(fd, whole.data() + now, changeTo - now), static_cast<ssize_t>(changeTo - now));
            ::close(fd);
        });
        const std::string& bytes = whole;
        MemoryProbe f(path.c_str(), "rb");
        ASSERT_TRUE(f.isOpen());
        std::string got(c.size + 8192, '\0');
        const int32_t n = f.read(got.data(), 1, static_cast<int32_t>(got.size()), 1);
        if (c.after < c.size) {
            EXPECT_EQ(f.memory(), nullptr);
            ASSERT_EQ(n, static_cast<int32_t>(c.after));
        } else {
            ASSERT_NE(f.memory(), nullptr);
            ASSERT_EQ(n, static_cast<int32_t>(c.size));
        }
        EXPECT_TRUE(got.compare(0, static_cast<std::size_t>(n), bytes, 0, static_cast<std::size_t>(n)) == 0);
    }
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
