#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "base/boundary.h"
#include "base/install_dir.h"
#include "base/settings_store.h"
#include "support/settings_env.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

struct Box {
    std::string caption;
    std::string text;
};

// Collects the engine's message boxes while it lives.
struct CapturedBoxes {
    std::vector<Box> boxes;
    CapturedBoxes() {
        Vxi_SetMessageHandler(
            [](const char* caption, const char* text, void* user) {
                static_cast<CapturedBoxes*>(user)->boxes.push_back({caption, text});
            },
            this);
    }
    ~CapturedBoxes() { Vxi_SetMessageHandler(nullptr, nullptr); }
};

// An installation folder holding a ret_code.dat made from UTF-8 lines.
struct FixtureInstall {
    ScopedSettings env;
    std::string folder;
    explicit FixtureInstall(const std::string& utf8Lines) {
        folder = env.dir + "/install";
        std::filesystem::create_directories(folder);
        WriteFileBytes(folder + "/ret_code.dat", Sjis(utf8Lines));
        env.setInstallFolder(folder);
    }
};

const char kFixture[] =
    "// test codes\r\n"
    "#define T_INFO   -501 // INF 情報\r\n"
    "#define T_WARN   -502 // WRN 警告です\n"
    "#define T_ERR    -503 // ERR エラー 後ろの語は読まない\n"
    "#define T_FIRST  -504 // WRN 最初\n"
    "#define T_SECOND -504 // ERR 二番目\n"
    "#define T_BARE   -505\n"
    " #define T_INDENT -506 // ERR 字下げ\n"
    "#define T_ODD    -507 // ABC 不明\n"
    "#define T_NOWORD -508 //\n"
    "#define T_ERRX   -509 // ERROR 先頭三文字\n";

}  // namespace

TEST(ErrorReport, SeveritiesDecideWhichCodesShowTheirMessage) {
    FixtureInstall install(kFixture);
    struct Case {
        int32_t code;
        int32_t severity;
        const char* message;  // expected box text, null for no box
    };
    const Case cases[] = {
        {-501, 1, nullptr},     {-502, 2, "警告です"}, {-503, 3, "エラー"},     {-504, 2, "最初"},
        {-505, 0, nullptr},     {-506, 0, nullptr},    {-507, 0, nullptr},      {-508, 0, nullptr},
        {-509, 3, "先頭三文字"}, {-510, 0, nullptr},
    };
    for (const Case& c : cases) {
        char text[256] = {0};
        EXPECT_EQ(LookupErrorText(c.code, text), c.severity) << c.code;
        CapturedBoxes boxes;
        Vxi_RegSetDefaultRoot(0);
        EXPECT_EQ(SetLastErrorCode(c.code), c.code);
        EXPECT_EQ(g_lastErrorCode, c.code);
        EXPECT_EQ(RegGetRoot(), 1);  // a report leaves the user root selected
        if (!c.message) {
            EXPECT_TRUE(boxes.boxes.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.code;
        EXPECT_EQ(boxes.boxes[0].caption, "vxeng32.dll");
        EXPECT_EQ(boxes.boxes[0].text, Sjis(c.message));
    }
}

// Boxes about a file name it on a line below the message; the innermost
// file counts, and a box after the file's routine names none.
TEST(ErrorReport, BoxesAboutAFileNameTheFile) {
    FixtureInstall install(
        "#define E_OPEN  -11   // ERR 開けません\n"
        "#define E_SHORT -12   // ERR 読めません\n"
        "#define E_DXF   -2400 // ERR 図面が壊れています\n"
        "#define E_UNIT  -1814 // ERR 単位\n"
        "#define E_GIF   -2200 // ERR 画像\n");
    const std::string missing = install.env.dir + "/plan.vxs";
    const std::string drawing = install.env.dir + "/missing.dxf";
    const std::string cut = install.env.dir + "/cut.vxs";
    WriteFileBytes(cut, "too short");
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string text;  // the text of every box shown
    } cases[] = {
        {"scene file that is not there",
         [&] {
             char* comment = nullptr;
             int32_t flags = 0;
             Vxi_LoadFile(-1, missing.c_str(), &comment, 0, &flags);
             Vxi_FreeString(comment);
         },
         Sjis("開けません") + "\n" + missing},
        {"scene file cut short",
         [&] {
             char *header = nullptr, *comment = nullptr;
             Vxi_GetFileComment(cut.c_str(), 0, &header, &comment);
             Vxi_FreeString(header);
             Vxi_FreeString(comment);
         },
         Sjis("読めません") + "\n" + cut},
        {"drawing reported after its stream closed",
         [&] { Vxi_DXFRead(drawing.c_str(), 1, 1, 1, 0, 0); },
         Sjis("図面が壊れています") + "\n" + drawing},
        {"no file involved", [] { Vxi_SetUnit(9); }, Sjis("単位")},
    };
    Vxi_Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedBoxes boxes;
        c.call();
        ASSERT_FALSE(boxes.boxes.empty());
        for (const Box& b : boxes.boxes) EXPECT_EQ(b.text, c.text);
    }
    Vxi_Terminate();
    EXPECT_STREQ(ErrorFileName(), "");
}

// A scene file that fails to load is reported once: a read that fails
// inside the file shows its box, and the load does not show it again, nor
// what follows from it, even when the host calls the engine while its box
// is up (a modal box lets the windows repaint).
TEST(ErrorReport, AFailedSceneLoadShowsOneBox) {
    FixtureInstall install(
        "#define E_OPEN  -11   // ERR 開けません\n"
        "#define E_SHORT -12   // ERR 読めません\n"
        "#define E_SEEK  -14   // ERR 位置付けできません\n"
        "#define E_DAMAGED -2000 // ERR 壊れています\n");
    const std::string empty = install.env.dir + "/empty.vxs";
    const std::string cut = install.env.dir + "/cut.vxs";
    WriteFileBytes(empty, "");
    WriteFileBytes(cut, std::string(70, 'x'));
    Vxi_Initialize();
    for (const std::string& file : {empty, cut, install.env.dir + std::string("/missing.vxs")}) {
        SCOPED_TRACE(file);
        CapturedBoxes boxes;
        Vxi_SetMessageHandler(
            [](const char* caption, const char* text, void* user) {
                static_cast<CapturedBoxes*>(user)->boxes.push_back({caption, text});
                Vxi_GetChildPartsNum(0);  // the host at work while the box is up
            },
            &boxes);
        char* comment = nullptr;
        int32_t flags = 0;
        EXPECT_LT(Vxi_LoadFile(-1, file.c_str(), &comment, 0, &flags), 0);
        Vxi_FreeString(comment);
        EXPECT_EQ(boxes.boxes.size(), 1u);
        // Read as a parts of the scene, the same.
        boxes.boxes.clear();
        EXPECT_LT(Vxi_LoadFile(0, file.c_str(), &comment, 0, &flags), 0);
        Vxi_FreeString(comment);
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
    Vxi_Terminate();
}

TEST(ErrorReport, MissingCodeFileGivesOneFixedMessage) {
    ScopedSettings env;
    env.setInstallFolder(env.dir + "/nowhere");
    CapturedBoxes boxes;
    EXPECT_EQ(ReturnError(VXE_NOMEM), -16);
    EXPECT_EQ(g_lastErrorCode, -16);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "error");
    std::string path = env.dir + "/nowhere\\ret_code.dat";
    EXPECT_EQ(boxes.boxes[0].text, Sjis("エラーが発生しました。\nエラーコードデータ[" + path +
                                        "]が見つかりません。\nエラーコードは(-16)です。"));
}

TEST(ErrorReport, InstallFolderFromMachineRootThenUserRoot) {
    ScopedSettings env;
    std::string folder;
    // Neither root: not found.
    EXPECT_FALSE(FindInstallFolder(folder));
    EXPECT_EQ(folder, "");
    // Only the user root, under "InstallDir".
    Vxi_RegSetDefaultRoot(1);
    int32_t h = Vxi_RegOpenKey("Directories");
    Vxi_RegSetValueString(h, "InstallDir", "/user/install");
    Vxi_RegCloseKey(h);
    EXPECT_TRUE(FindInstallFolder(folder));
    EXPECT_EQ(folder, "/user/install");
    // A machine "Directories" without either value is passed over...
    env.writeMachineStore("[SoftWare\\Orvane\\Domora2\\Directories]\n\"Other\"=sz:\"x\"\n");
    EXPECT_TRUE(FindInstallFolder(folder));
    EXPECT_EQ(folder, "/user/install");
    // ...and one with "ProgramDir" wins.
    env.setInstallFolder("/machine/program");
    Vxi_RegSetDefaultRoot(0);
    EXPECT_TRUE(FindInstallFolder(folder));
    EXPECT_EQ(folder, "/machine/program");
    EXPECT_EQ(RegGetRoot(), 1);
}

TEST(ErrorReport, StoredPathsBecomeNativePaths) {
    const std::string cases[][2] = {
        {"/opt/domora2\\ret_code.dat", "/opt/domora2/ret_code.dat"},
        {Sjis("/data/表示\\ソフト\\a.dat"), "/data/表示/ソフト/a.dat"},  // trail bytes 0x5C stay
        {"rel\\x", "rel/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(InstallPathToNative(c[0]), c[1]);
}

TEST(ErrorReport, ShippedCodeFileListsEveryEngineCode) {
    // The build's own machine store must lead to resources/ret_code.dat.
    ScopedSettings env;
    unsetenv("VXENG_MACHINE_SETTINGS");
    std::string folder;
    ASSERT_TRUE(FindInstallFolder(folder));
    const char* resources = std::getenv("VX_RESOURCE_DIR");
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(InstallPathToNative(folder), resources);

    const int32_t codes[] = {-1,    -2,    -3,    -4,    -11,   -12,   -13,   -14,   -16,   -17,   -19,   -1401,
                             -1402, -1403, -1404, -1405, -1702, -1801, -1802, -1803, -1804, -1805, -1806,
                             -1807, -1808, -1809, -1810, -1811, -1812, -1813, -1814, -2000, -2001, -2002,
                             -2003, -2004, -2005, -2006, -2200, -2201, -2202, -2203, -2300, -2301, -2302, -2303,
                             -2400, -2401, -2600, -2700, -2800, -2801};
    for (int32_t code : codes) {
        char text[256] = {0};
        int32_t severity = LookupErrorText(code, text);
        EXPECT_GE(severity, 1) << code;
        EXPECT_GT(std::strlen(text), 0u) << code;
    }
    char text[256] = {0};
    EXPECT_EQ(LookupErrorText(-16, text), 3);
    EXPECT_EQ(std::string(text), Sjis("メモリ不足"));
    EXPECT_EQ(LookupErrorText(-1, text), 1);

    // ret_code.dat is the CP932 form of its UTF-8 source.
    std::string source = ReadFileBytes(std::string(resources) + "/ret_code.utf8.txt");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(ReadFileBytes(std::string(resources) + "/ret_code.dat"), Sjis(source));
}

TEST(Boundary, BoundedCopyNeverKeepsHalfACharacter) {
    char dest[32];
    std::string src40(40, 'a');
    StrCopyBounded(dest, src40.c_str(), 32);
    EXPECT_EQ(std::string(dest), src40.substr(0, 31));
    // A double-byte character on bytes 30 and 31: the cut falls before it.
    std::string straddle = std::string(30, 'a') + Sjis("あい");
    StrCopyBounded(dest, straddle.c_str(), 32);
    EXPECT_EQ(std::string(dest), std::string(30, 'a'));
    // A double-byte character on bytes 29 and 30 fits.
    std::string fits = std::string(29, 'a') + Sjis("あい");
    StrCopyBounded(dest, fits.c_str(), 32);
    EXPECT_EQ(std::string(dest), std::string(29, 'a') + Sjis("あ"));
    // Texts of 31 bytes fit whole: ending in a double-byte character, or
    // in a lone lead byte, kept as it stands.
    std::string whole = std::string(29, 'a') + Sjis("あ");
    StrCopyBounded(dest, whole.c_str(), 32);
    EXPECT_EQ(std::string(dest), whole);
    std::string loneLead = std::string(30, 'a') + "\x82";
    StrCopyBounded(dest, loneLead.c_str(), 32);
    EXPECT_EQ(std::string(dest), loneLead);
    // 32 bytes ending in a double-byte character: the character goes.
    std::string over = std::string(30, 'a') + Sjis("あ");
    StrCopyBounded(dest, over.c_str(), 32);
    EXPECT_EQ(std::string(dest), std::string(30, 'a'));
    StrCopyBounded(dest, nullptr, 32);
    EXPECT_EQ(std::string(dest), "");
}

TEST(Boundary, SuccessClearsTheLastErrorWordExceptWhereItMustNot) {
    ScopedSettings env;
    const char* resources = std::getenv("VX_RESOURCE_DIR");
    env.setInstallFolder(resources ? resources : "");
    CapturedBoxes boxes;  // keep stray boxes off the output
    struct Case {
        const char* name;
        int32_t (*call)();
        bool clears;
    };
    const Case cases[] = {
        {"Vxi_GetGraphicLibrary", [] { return Vxi_GetGraphicLibrary(); }, true},
        {"Vxi_Initialize", [] { return Vxi_Initialize(); }, true},
        {"Vxi_Terminate", [] { return Vxi_Terminate(); }, true},
        {"Vxi_RegSetDefaultRoot", [] { return Vxi_RegSetDefaultRoot(1); }, true},
        {"Vxi_RegCheckKey", [] { return Vxi_RegCheckKey("Nothing"); }, true},
        {"Vxi_RegCloseKey", [] { return Vxi_RegCloseKey(0); }, true},
        {"Vxi_RegGetKey", [] { return Vxi_RegGetKey(); }, false},
    };
    for (const Case& c : cases) {
        // A failed export first.
        EXPECT_EQ(Vxi_GetPaperSizeIndex("", "", -1), -1);
        ASSERT_EQ(g_lastErrorCode, -1);
        c.call();
        EXPECT_EQ(g_lastErrorCode, c.clears ? 0 : -1) << c.name;
    }
}
