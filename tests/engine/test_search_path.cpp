// Search paths, resolution of stored file names and the path layer beneath.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "base/file.h"
#include "base/gl_layer.h"
#include "base/search_path.h"
#include "platform/cp932.h"
#include "platform/path.h"
#include "platform/vxstr.h"
#include "support/bmp_make.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// The rows live in the engine rather than in the fixture, so they outlast a test. Both SetUp and
// TearDown empty rows 0 and 1: no test inherits folders from an earlier one or leaves its own
// behind.
class SearchPaths : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        Vxi_ClearSearchPath(0);
        Vxi_ClearSearchPath(1);
    }
    static std::string row(int32_t r) {
        // Joins the entries with single spaces, so one comparison checks count, content and order
        // together. Entries holding a space would read as two, which is why the tests that use it
        // keep to short words.
        std::string out;
        for (int32_t i = 0; i < Vxi_GetSearchPathNum(r); ++i) out += std::string(i ? " " : "") + SearchPathGet(r, i);
        return out;
    }
};

// The stored (Windows) form of a folder of this system: "C:" and '\'.
std::string windowsForm(const std::string& posix) {
    // Expects an absolute path, since "C:" goes directly in front: "/tmp/t" becomes "C:\tmp\t".
    std::string s = "C:" + posix;
    // Replacing byte by byte cannot split a character: '/' is 0x2F, below the range of second
    // bytes in code page 932, and UTF-8 uses it for the slash alone.
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

TEST_F(SearchPaths, RowOperationsClampAndIgnoreOutOfRangePositions) {
    // Insertion returns the row's length afterwards, so the expected results climb from 1 to 5
    // whether the text went in at a position or at the end.
    EXPECT_EQ(Vxi_SetSearchPath(1, 0, "a"), 1);
    EXPECT_EQ(Vxi_SetSearchPath(1, 1, "b"), 2);
    EXPECT_EQ(Vxi_SetSearchPath(1, 5, "c"), 3);  // past the end: appended
    EXPECT_EQ(Vxi_SetSearchPath(1, 0, "first"), 4);
    EXPECT_EQ(Vxi_SetSearchPath(1, -1, "last"), 5);  // 0xFFFF as a 16-bit position
    EXPECT_EQ(row(1), "first a b c last");
    // Replacing keeps the length at 5. The two swaps after it, one of a position with itself and
    // one with position 9, must leave the order alone, which the next row check proves.
    EXPECT_EQ(Vxi_ChangeSearchPath(1, 2, "B"), 5);
    EXPECT_EQ(Vxi_SwapSearchPath(1, 1, 1), 0);
    EXPECT_EQ(Vxi_SwapSearchPath(1, 0, 9), 0);
    EXPECT_EQ(row(1), "first a B c last");
    // The ends change places, giving "last a B c first". Deleting position 9 then removes nothing
    // and still reports 5, while deleting position 1 takes out "a" and reports 4.
    EXPECT_EQ(Vxi_SwapSearchPath(1, 0, 4), 0);
    EXPECT_EQ(Vxi_DeleteSearchPath(1, 9), 5);
    EXPECT_EQ(Vxi_DeleteSearchPath(1, 1), 4);
    EXPECT_EQ(row(1), "last B c first");

    EXPECT_EQ(Vxi_ChangeSearchPath(0, 9, "w"), 1);  // empty row: appended
    EXPECT_EQ(row(0), "w");

    // One pointer serves all the reads below and is released once at the end. It starts as null
    // because the call is handed its address.
    char* text = nullptr;
    EXPECT_EQ(Vxi_GetSearchPath(1, 1, &text), 0);
    EXPECT_STREQ(text, "B");
    // A position past the end still returns 0, but the text becomes empty; the "B" of the read
    // before must not linger.
    EXPECT_EQ(Vxi_GetSearchPath(1, 7, &text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(Vxi_ClearSearchPath(1), 0);
    EXPECT_EQ(Vxi_GetSearchPathNum(1), 0);

    // Rows other than 0 and 1 hold nothing and take nothing.
    EXPECT_EQ(Vxi_SetSearchPath(2, 0, "x"), 0);
    EXPECT_EQ(Vxi_GetSearchPathNum(-1), 0);
    EXPECT_EQ(Vxi_GetSearchPath(7, 0, &text), 0);
    EXPECT_STREQ(text, "");
    Vxi_FreeString(text);
}

TEST_F(SearchPaths, TheFolderAPathLiesInIsFoundRow0First) {
    SearchPathInsert(0, 0, "D:\\work");
    SearchPathInsert(1, 0, "C:\\lib");
    int32_t r = 0, pos = 0, len = 0;
    // Row 0 holds only a folder on another drive, so the answer comes from row 1. The length
    // counts the bytes of "c:\lib", which is 6, without the separator behind it.
    EXPECT_EQ(FindSearchPathPrefix("c:\\lib\\x.bmp", &r, &pos, &len), 1);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(len, 6);
    // A miss overwrites all three outputs with -1, 0xFFFF and 0. ResolveFilePath differs here: on
    // failure it leaves the caller's values as they were.
    EXPECT_EQ(FindSearchPathPrefix("E:\\x.bmp", &r, &pos, &len), 0);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(pos, 0xFFFF);
    EXPECT_EQ(len, 0);
}

// A folder holds a path when its name (without closing separators) is the
// path or is followed in it by a separator; bytes compared as they are but
// for a drive letter, never splitting a double-byte character.
TEST_F(SearchPaths, APathLiesInAWholeFolderOnly) {
    struct Case {
        const char* what;
        std::string folder, path;
        // Only its size is compared, and it is measured in the path, not in the folder: "/x/tex//"
        // has 8 bytes but covers the 7 of "/x/tex/".
        std::string covered;  // the part of the path the folder covers; "" none
    };
    // The Japanese rows rest on code page 932 bytes. 表 is 0x95 0x5C, so its second byte equals
    // '\'; cutting "/x/表" to 4 bytes leaves a lone 0x95. ア is 0x83 0x41 and ヂ is 0x83 0x61, which
    // a comparison folding ASCII case would take for the same character.
    const Case cases[] = {
        {"a folder and its file", "/x/tex", "/x/tex/a.bmp", "/x/tex"},
        {"a name that only begins like the folder", "/x/tex", "/x/textures/a.bmp", ""},
        {"closing separator", "/x/tex/", "/x/tex/a.bmp", "/x/tex/"},
        {"more closing separators than the path has", "/x/tex//", "/x/tex/a.bmp", "/x/tex/"},
        {"the path's separator doubled", "/x/tex/", "/x/tex//a.bmp", "/x/tex/"},
        {"the folder itself", "/x/tex", "/x/tex", "/x/tex"},
        {"the folder itself, closing separator", "/x/tex/", "/x/tex", "/x/tex"},
        {"a shorter path", "/x/tex", "/x/te", ""},
        {"letter case makes another folder", "/x/Tex", "/x/tex/a.bmp", ""},
        {"'\\\\' and '/' are one separator", "C:\\x\\tex", "C:/x/tex/a.bmp", "C:/x/tex"},
        {"a drive letter in either case", "C:\\lib", "c:\\lib\\x.bmp", "c:\\lib"},
        {"the folders of a drive keep their case", "C:\\lib", "c:\\LIB\\x.bmp", ""},
        {"the root", "/", "/a.bmp", "/"},
        {"a double-byte last character ending in a '\\\\' byte", Sjis("/x/表"), Sjis("/x/表/a.bmp"), Sjis("/x/表")},
        {"that folder and a longer name", Sjis("/x/表"), Sjis("/x/表示/a.bmp"), ""},
        {"that folder with a closing separator", Sjis("/x/表\\"), Sjis("/x/表\\a.bmp"), Sjis("/x/表\\")},
        {"that folder with a closing separator, a longer name", Sjis("/x/表\\"), Sjis("/x/表示\\a.bmp"), ""},
        {"a second byte that is a letter of another case", Sjis("/x/ア"), Sjis("/x/ヂ/a.bmp"), ""},
        {"a folder cut inside a character", Sjis("/x/表").substr(0, 4), Sjis("/x/表/a.bmp"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must be judged by its own folder alone. Without this the root "/" of one case
        // would stay in the row and cover the later paths that are expected to lie in no folder.
        clear();
        SearchPathInsert(1, 0, c.folder.c_str());
        int32_t r = 0, pos = 0, len = 0;
        EXPECT_EQ(FindSearchPathPrefix(c.path.c_str(), &r, &pos, &len), c.covered.empty() ? 0 : 1);
        EXPECT_EQ(len, static_cast<int32_t>(c.covered.size()));
    }
}

struct ResolveCase {
    const char* name;
    std::vector<std::string> row0, row1;  // folders, relative to the tree (leading "/" stripped)
    std::string stored;                   // stored name; "@" stands for the tree in Windows form
    int32_t result;
    std::string file;  // the file it must name (relative to the tree), or the base name left
    // -5 means the outputs were left untouched. That happens on failure, but also with result 1
    // when an absolute name already exists and no search folder was needed.
    int32_t row, position;
};

TEST_F(SearchPaths, StoredNamesResolveThroughTheRows) {
    TempDir tree;
    tree.write("lib/tex/wood.bmp", "1");
    tree.write("lib/wood.bmp", "2");
    // This and the Lib3 entry have mixed case on disk, so names and folders stored in another case
    // have something to match.
    tree.write("lib2/Stone.BMP", "3");
    tree.write("work/wood.bmp", "4");
    tree.write("Lib3/Sub/Grain.bmp", "5");
    // A directory with a picture's name: a lookup that merely asks whether the entry exists would
    // wrongly accept it.
    tree.mkdirs("lib/folder.bmp");
    tree.write("lib/表/木目.bmp", "6");  // names on disk are UTF-8

    // The folder "@\lib" with "2\Stone.BMP" guards the join. Gluing the two texts together would
    // give "lib2\Stone.BMP", which exists, so a separator has to be put between them.
    // "other\wood.bmp" shows the second attempt: lib/other does not exist, so the base name is
    // tried and lib/wood.bmp is found.
    const ResolveCase cases[] = {
        {"folder and subfolder name", {}, {"@\\lib\\"}, "tex\\wood.bmp", 1, "lib/tex/wood.bmp", 1, 0},
        {"subfolder missing: base name in the folder", {}, {"@\\lib\\"}, "other\\wood.bmp", 1, "lib/wood.bmp", 1, 0},
        {"one separator between folder and name", {}, {"@\\lib\\"}, "\\wood.bmp", 1, "lib/wood.bmp", 1, 0},
        {"folder without a trailing separator", {}, {"@\\lib2"}, "Stone.BMP", 1, "lib2/Stone.BMP", 1, 0},
        {"folder without separator does not run into the name", {}, {"@\\lib"}, "2\\Stone.BMP", 0, "Stone.BMP",
         -5, -5},
        {"folder without separator and a subfolder name", {}, {"@\\lib"}, "tex\\wood.bmp", 1, "lib/tex/wood.bmp", 1,
         0},
        {"row 0 before row 1", {"@\\work"}, {"@\\lib"}, "wood.bmp", 1, "work/wood.bmp", 0, 0},
        {"later folder of a row", {}, {"@\\lib2", "@\\lib"}, "wood.bmp", 1, "lib/wood.bmp", 1, 1},
        {"name in other case", {}, {"@\\lib\\"}, "TEX\\WOOD.BMP", 1, "lib/tex/wood.bmp", 1, 0},
        {"folder in other case", {}, {"@\\LIB3\\sub"}, "grain.BMP", 1, "Lib3/Sub/Grain.bmp", 1, 0},
        {"POSIX folder", {}, {"/lib/"}, "tex\\wood.bmp", 1, "lib/tex/wood.bmp", 1, 0},
        {"existing absolute name with drive letter stays", {}, {}, "@\\lib\\wood.bmp", 1, "lib/wood.bmp", -5, -5},
        {"absolute name with drive letter found by base name", {}, {"@\\lib"}, "D:\\old\\wood.bmp", 1,
         "lib/wood.bmp", 1, 0},
        {"unresolvable absolute name becomes its base name", {}, {"@\\lib2"}, "D:\\old\\wood.bmp", 0, "wood.bmp",
         -5, -5},
        {"a folder is not a file", {}, {"@\\lib"}, "folder.bmp", 0, "folder.bmp", -5, -5},
        {"Japanese names", {}, {"@\\lib"}, "表\\木目.bmp", 1, "lib/表/木目.bmp", 1, 0},
        {"empty name", {}, {"@\\lib"}, "", 0, "", -5, -5},
    };
    const std::string at = windowsForm(tree.path());
    // Turns the table's shorthand into real names: "@\lib\" gets the Windows form of the tree,
    // "/lib/" its POSIX path, and other text, such as "\wood.bmp", passes unchanged. The result is
    // converted to code page 932, the encoding the rows and stored names use.
    auto expand = [&](std::string s) {
        if (s.rfind("@", 0) == 0) s = at + s.substr(1);
        else if (s.rfind("/", 0) == 0) s = tree.path() + s;
        return vx::Sjis(s);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // Position 0xFFFF appends, so the order in the table is the order in the row. With "lib2"
        // before "lib", a hit in the second is reported at position 1.
        for (const auto& f : c.row0) SearchPathInsert(0, 0xFFFF, expand(f).c_str());
        for (const auto& f : c.row1) SearchPathInsert(1, 0xFFFF, expand(f).c_str());
        std::string name = expand(c.stored);
        // No row or position has the value -5, so outputs that were not written can be told from
        // those that were.
        int32_t r = -5, pos = -5;
        EXPECT_EQ(ResolveFilePath(name, &r, &pos), c.result);
        if (c.result) {
            // A found name may still carry the drive letter, backslashes and letter case it was
            // stored with. NativePath maps it to the spelling on disk, so the comparison is about
            // which file was found.
            EXPECT_EQ(NativePath(name), tree / c.file) << name;
        } else {
            // On failure the name has been cut to its base name, so the argument is changed either
            // way.
            EXPECT_EQ(name, vx::Sjis(c.file));
        }
        EXPECT_EQ(r, c.row);
        EXPECT_EQ(pos, c.position);
    }
}

// A naming folder names what lies in it, before any search folder that
// holds it too, and is never searched: a name finds a file there only by
// its whole path.
TEST_F(SearchPaths, ANamingFolderNamesWhatLiesInItAndIsNeverSearched) {
    TempDir tree;
    tree.write("load/wood.bmp", "1");
    const std::string folder = tree.path() + "/load/", file = folder + "wood.bmp";
    // The tree itself is the search folder, and wood.bmp lies one level below it. A bare
    // "wood.bmp" is therefore not found through row 0, and would only be found if the naming
    // folder were searched too.
    SearchPathInsert(0, 0, tree.path().c_str());
    EXPECT_EQ(NamingFolderAdd(folder.c_str()), 1);
    // Adding a folder twice is not counted: the single removal below is enough to make the name
    // "load/wood.bmp" again.
    EXPECT_EQ(NamingFolderAdd(folder.c_str()), 1);
    // Both folders hold the file. The naming folder wins, giving "wood.bmp" instead of the
    // "load/wood.bmp" that the search folder yields.
    EXPECT_EQ(NameBehindSearchFolder(file, FolderSeparator::Drop), "wood.bmp");
    std::string name = "wood.bmp";
    EXPECT_EQ(ResolveFilePath(name), 0);
    name = file;
    EXPECT_EQ(ResolveFilePath(name), 1);
    EXPECT_EQ(name, file);
    EXPECT_EQ(NamingFolderRemove(folder.c_str()), 0);
    EXPECT_EQ(NameBehindSearchFolder(file, FolderSeparator::Drop), "load/wood.bmp");
}

TEST_F(SearchPaths, ResolvedNameKeepsTheStoredForm) {
    TempDir tree;
    tree.write("lib/tex/wood.bmp", "1");
    const std::string lib = windowsForm(tree.path()) + "\\lib\\";
    SearchPathInsert(1, 0, lib.c_str());
    std::string name = "tex\\wood.bmp";
    EXPECT_EQ(ResolveFilePath(name), 1);
    // Compared as plain text, without NativePath, because the drive letter and backslashes
    // themselves must survive.
    EXPECT_EQ(name, lib + "tex\\wood.bmp");
    // The folder ends in a separator and the name begins with one; the joined name must hold just
    // one of them, so the result equals the one before.
    name = "\\tex\\wood.bmp";
    EXPECT_EQ(ResolveFilePath(name), 1);
    EXPECT_EQ(name, lib + "tex\\wood.bmp");
}

// The folder the process works in while it lives, the one before after.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) {
        char before[4096];
        // If the current folder cannot be read, m_before stays empty and the destructor makes no
        // attempt to go back.
        if (::getcwd(before, sizeof before)) m_before = before;
        m_changed = ::chdir(folder.c_str()) == 0;
    }
    // A destructor cannot pass an error on, so a failed return is recorded as a test failure.
    // Later tests would otherwise run in the wrong folder unnoticed.
    ~WorkingFolder() {
        if (!m_before.empty() && ::chdir(m_before.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << m_before;
    }
    // A copy would change the folder a second time when it is destroyed, possibly after the
    // process has moved elsewhere.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    // The constructor reports nothing itself. Tests must assert this first, since without the
    // change they would pass without having tested the start folder.
    bool changed() const { return m_changed; }

private:
    std::string m_before;
    bool m_changed = false;
};

// A relative name is sought in the search folders alone: the folder the
// process was started in, which holds files of the same names, gives none
// of them, and the search folders' files are found as ever.
TEST_F(SearchPaths, RelativeNamesNeverComeFromTheStartFolder) {
    TempDir tree;
    tree.write("start/pictures/wood.bmp", "1");
    tree.write("start/bare.bmp", "2");
    tree.write("scene/pictures/wood.bmp", "3");
    // Declared after the tree so that it is destroyed before it: the process has left the folder
    // by the time the tree object goes.
    WorkingFolder here(tree / "start");
    ASSERT_TRUE(here.changed());

    SearchPathInsert(0, 0, (tree / "scene/").c_str());
    std::string name = "pictures\\wood.bmp";
    int32_t r = -5, pos = -5;
    EXPECT_EQ(ResolveFilePath(name, &r, &pos), 1);
    // Folder and stored name are joined as they are, so '/' and '\' stand side by side in the
    // result.
    EXPECT_EQ(name, tree / "scene/pictures\\wood.bmp");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(pos, 0);

    // Beside the scene's folder, and with no search folder at all.
    struct Case {
        bool sceneFolder;
        std::string stored, left;
    };
    // Each stored name, or its base name, matches a file reachable from the start folder, so an
    // open relative to the working folder would succeed. "other\bare.bmp" tests the second
    // attempt, where the base name alone is looked for.
    const Case cases[] = {
        {true, "bare.bmp", "bare.bmp"},
        {true, "other\\bare.bmp", "bare.bmp"},
        {false, "pictures\\wood.bmp", "wood.bmp"},
        {false, "pictures/wood.bmp", "wood.bmp"},
        {false, "bare.bmp", "bare.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + (c.sceneFolder ? " beside the scene's folder" : " without search folders"));
        clear();
        if (c.sceneFolder) SearchPathInsert(0, 0, (tree / "scene/").c_str());
        // The previous round cut name to a base name and the outputs may hold old values, so all
        // three are set afresh.
        name = c.stored;
        r = pos = -5;
        EXPECT_EQ(ResolveFilePath(name, &r, &pos), 0);
        EXPECT_EQ(name, c.left);
        EXPECT_EQ(r, -5);
        EXPECT_EQ(pos, -5);
        // A separate copy is needed because name has already been shortened. This call must leave
        // the stored name whole, folder part included.
        std::string present = c.stored;
        EXPECT_EQ(FindUnreadableFile(present), 0);
        EXPECT_EQ(present, c.stored);
    }
}

// A picture named without a folder (a texture, the background picture, a
// picture sized) is read from the search folders, never from the folder
// the process works in, which holds another picture of that name.
TEST_F(SearchPaths, PicturesNamedWithoutAFolderAreNeverReadFromTheStartFolder) {
    TempDir tree;
    // The sizes tell the files apart: a width of 4 means lib was read, while 2 would betray the
    // picture in the start folder.
    tree.write("start/a.bmp", MakeBmpFilled(2, 2, 0xFF0000));
    tree.write("lib/a.bmp", MakeBmpFilled(4, 4, 0x0000FF));
    WorkingFolder here(tree / "start");
    ASSERT_TRUE(here.changed());
    // The pass without a search folder provokes failures on purpose; this handler discards the
    // messages passed to it.
    Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
    // Installed before Vxi_Initialize so that textures are created without a real graphics
    // context. The real backend is put back after the loop for the tests that follow.
    gl::InstallRecordingBackend();
    for (bool library : {false, true}) {
        SCOPED_TRACE(library ? "in a search folder" : "in the start folder alone");
        ASSERT_EQ(Vxi_Initialize(), 0);
        // Emptied after Vxi_Initialize, so the first pass has no search folder, whatever the rows
        // held until then.
        clear();
        if (library) SearchPathInsert(1, 0, (tree / "lib").c_str());
        int32_t width = 0, height = 0, bits = 0, size = 0;
        EXPECT_EQ(Vxi_GetBmpSize("a.bmp", &width, &height, &bits, &size), library ? 0 : VXE_CANNOT_OPEN);
        EXPECT_EQ(width, library ? 4 : 0);
        const int32_t texture = Vxi_CreateTexture("a.bmp");
        EXPECT_EQ(texture >= 0, library);
        // Texture numbers start at 0, so a negative value is the failure and there is then nothing
        // to delete.
        if (texture >= 0) {
            EXPECT_EQ(Vxi_DeleteTexture(texture), 0);
        }
        EXPECT_EQ(Vxi_CheckBackImage("a.bmp") == 0, library);
        EXPECT_EQ(Vxi_SetBackImage("a.bmp") == 0, library);
        int16_t w = 0, h = 0;
        Vxi_GetBackImageSize(&w, &h);
        // In the pass without a search folder the size must remain 0: the refused picture may not
        // have become the background.
        EXPECT_EQ(w, library ? 4 : 0);
        Vxi_Terminate();
    }
    gl::InstallRealBackend();
    Vxi_SetMessageHandler(nullptr, nullptr);
}

TEST_F(SearchPaths, ResolvedNamesLongerThan255BytesAreNotUsed) {
    TempDir tree;
    // Two names of 120 bytes stay below the 255 bytes common file systems allow for one name, so
    // the file can be created while the whole path grows too long.
    std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e');
    tree.write(deep + "/x.bmp", "1");
    SearchPathInsert(1, 0, (tree / deep).c_str());
    // The 6 is the length of "/x.bmp". The tree's own path varies by system, so the test first
    // makes sure that the limit really is exceeded.
    ASSERT_GT((tree / deep).size() + 6, kMaxResolvedName);
    std::string name = "x.bmp";
    EXPECT_EQ(ResolveFilePath(name), 0);
    EXPECT_EQ(name, "x.bmp");
}

struct LexicalCase {
    std::string stored;
    std::string posix;
};

TEST(PathLayer, StoredNamesBecomePosixPaths) {
    // The conversion works on the text alone; the test creates no files. The drive is dropped and
    // what follows counts from the root, so "d:wood.bmp" becomes "/wood.bmp" and a bare "C:"
    // becomes "/".
    const LexicalCase cases[] = {
        {"C:\\lib\\wood.bmp", "/lib/wood.bmp"},
        {"d:wood.bmp", "/wood.bmp"},
        {"C:", "/"},
        {"tex\\wood.bmp", "tex/wood.bmp"},
        {"/home/u/a.vxs", "/home/u/a.vxs"},
        {vx::Sjis("C:\\表\\ソ.bmp"), "/表/ソ.bmp"},  // trail bytes 0x5C are no separators
        {"\\\\server\\share", "//server/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.posix);
        EXPECT_EQ(StoredToPosix(c.stored), c.posix);
    }
    // The last byte of 表 is 0x5C. A plain search for the last '\' would stop there and return an
    // empty name.
    EXPECT_EQ(PathBaseName(vx::Sjis("C:\\dir\\表")), vx::Sjis("表"));
    EXPECT_EQ(PathBaseName("a/b\\c.bmp"), "c.bmp");
    EXPECT_EQ(PathBaseName("c.bmp"), "c.bmp");
}

TEST(PathLayer, ComponentsMatchWithoutCaseWhenNotFoundAsWritten) {
    TempDir tree;
    tree.write("Data/Sub/File.TXT", "x");
    // A neighbour whose name merely begins like the wanted one; matching without case must still
    // compare whole names.
    tree.write("Data/Sub/file.txt.bak", "y");
    EXPECT_EQ(NativePath(tree.path() + "\\DATA\\sub\\file.txt"), tree / "Data/Sub/File.TXT");
    EXPECT_EQ(NativePath(tree.path() + "/Data/Sub/File.TXT"), tree / "Data/Sub/File.TXT");
    // New names keep their spelling, behind the folders that exist.
    EXPECT_EQ(NativePath(tree.path() + "\\data\\NEW\\a.txt"), tree / "Data/NEW/a.txt");
    EXPECT_TRUE(NativeFileExists(tree.path() + "\\data\\SUB\\FILE.txt"));
    // The folder is found without regard to case, yet the answer is false because it is not a
    // file.
    EXPECT_FALSE(NativeFileExists(tree.path() + "\\data\\SUB"));
    EXPECT_FALSE(NativeFileExists(tree.path() + "\\data\\SUB\\none.txt"));
}

TEST(PathLayer, ShortPathNameIsThePathCutTo255Bytes) {
    char* out = nullptr;
    EXPECT_EQ(Vxi_GetShortPathName("C:\\a b\\c.bmp", &out), 0);
    EXPECT_STREQ(out, "C:\\a b\\c.bmp");
    std::string jp;
    // 200 characters of two bytes make 400. A cut at exactly 255 would fall inside the 128th
    // character, so 127 whole ones remain, which is 254 bytes.
    for (int i = 0; i < 200; ++i) jp += vx::Sjis("表");
    EXPECT_EQ(Vxi_GetShortPathName(jp.c_str(), &out), 0);
    EXPECT_EQ(VxStrLen(out), 254u);
    Vxi_FreeString(out);
}

}  // namespace
