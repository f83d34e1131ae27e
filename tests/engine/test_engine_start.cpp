/*
 * Checks the exported start, stop, paper-size and folder-dialog calls together with the last error
 * word they leave, plus the helpers for table creation, floating-point flags and paper codes. The
 * folder tests point the install folder at a stub library and steer it through environment
 * variables; its arguments come back in VXDLG_STUB_CALL. The error word, the settings root, the
 * environment and g_log outlive a single test, so a test must set or clear what it relies on
 * before the call it checks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fpflags.h"
#include "platform/printer.h"
#include "platform/vxstr.h"
#include "base/boundary.h"
#include "api/engine.h"
#include "base/settings_store.h"
#include "support/settings_env.h"
#include "vxeng_api.h"

using namespace vx;

TEST(EngineStart, InitializeAndTerminateRepeatCleanly) {
    EXPECT_EQ(Vxi_Terminate(), 0);  // without a start: nothing to free
    EXPECT_EQ(Vxi_Initialize(), 0);
    EXPECT_EQ(Vxi_Initialize(), 0);  // a second start replaces the first scene
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Vxi_Terminate(), 0);
    }
    EXPECT_EQ(g_lastErrorCode, 0);
    EXPECT_EQ(Vxi_GetGraphicLibrary(), 1);
}

namespace {
// Shared by both callbacks, so the order of its entries shows the order in which the steps ran.
std::vector<std::string> g_log;
int32_t CreateOk(int32_t capacity) {
    g_log.push_back("ok" + std::to_string(capacity));
    return 0;
}
int32_t CreateFails(int32_t capacity) {
    g_log.push_back("fail" + std::to_string(capacity));
    return 1;
}
}  // namespace

TEST(EngineStart, EveryTableIsMadeEvenAfterOneFailed) {
    // The step without a function adds no entry, and the failed one does not end the run: "ok5"
    // still follows "fail10". One step returning 1 is enough to make the whole answer false.
    const TableCreateStep steps[] = {
        {"a", 20, CreateOk}, {"b", 10, CreateFails}, {"not yet", 7, nullptr}, {"c", 5, CreateOk}};
    g_log.clear();
    EXPECT_FALSE(CreateTables(steps));
    EXPECT_EQ(g_log, (std::vector<std::string>{"ok20", "fail10", "ok5"}));
    EXPECT_TRUE(CreateTables(std::span(steps, 1)));
}

TEST(EngineStart, FloatingPointFlagsAreCleared) {
    // Volatile keeps the compiler from folding the division, so it really runs and raises the
    // flag.
    volatile double zero = 0.0;
    volatile double r = 1.0 / zero;
    (void)r;
    // Without a raised flag here the check after ClearFpFlags would prove nothing.
    ASSERT_TRUE(std::fetestexcept(FE_DIVBYZERO));
    ClearFpFlags();
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST(PaperSizes, MediaNamesAndSizesMapToPaperCodes) {
    struct Case {
        const char* name;
        int32_t width, length;
        uint16_t code;
    };
    // Sizes are in hundredths of a millimetre: 21000 by 29700 is 210 by 297 mm. Rows with 0, 0
    // must be settled by the name alone. The custom rows are settled by size, half a millimetre
    // off or turned sideways, and code 0 means no match.
    const Case cases[] = {
        {"iso_a4_210x297mm", 21000, 29700, 9}, {"iso_a3_297x420mm", 0, 0, 8},
        {"iso_a5_148x210mm", 0, 0, 11},        {"jis_b4_257x364mm", 0, 0, 12},
        {"jis_b5_182x257mm", 0, 0, 13},        {"na_letter_8.5x11in", 0, 0, 1},
        {"na_legal_8.5x14in", 0, 0, 5},        {"iso_b4_250x353mm", 0, 0, 42},
        {"custom_a4ish", 21050, 29650, 9},     {"custom_land", 29700, 21000, 9},
        {"iso_a4", 0, 0, 0},                   {"om_small_10x10mm", 1000, 1000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PaperCodeOfMedia(c.name, c.width, c.length), c.code) << c.name;
}

TEST(PaperSizes, CountAndPositionsAgree) {
    const char* unknown = "vx-no-such-printer";
    EXPECT_EQ(Vxi_GetPaperSizeNum(unknown, "lpt1"), -1);
    EXPECT_EQ(Vxi_GetPaperSizeIndex(unknown, "lpt1", 0), -1);
    // The default printer, or the usual sizes when there is none.
    int32_t count = Vxi_GetPaperSizeNum("", nullptr);
    ASSERT_GE(count, 1);
    std::vector<uint16_t> codes;
    ASSERT_TRUE(PrinterPaperCodes(nullptr, nullptr, codes));
    ASSERT_EQ(int32_t(codes.size()), count);
    // Positions count from 0, so count - 1 is the last valid one and count itself is already
    // refused.
    EXPECT_EQ(Vxi_GetPaperSizeIndex(nullptr, "", count - 1), codes.back());
    EXPECT_EQ(Vxi_GetPaperSizeIndex(nullptr, "", count), -1);
    EXPECT_EQ(Vxi_GetPaperSizeIndex(nullptr, "", -1), -1);
    EXPECT_EQ(Vxi_GetPaperSizeIndex(nullptr, "", INT_MAX), -1);
    EXPECT_EQ(kCommonPaperCodes, (std::array<uint16_t, 7>{1, 5, 8, 9, 11, 12, 13}));
}

namespace {
// The folder holding the stand-in folder-dialog library, beside this test.
std::string StubFolder() {
    char exe[4096];
    // readlink writes no terminating zero, so the string is built from the returned length; a
    // failure gives an empty path.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? std::size_t(n) : 0);
    return path.substr(0, path.rfind('/')) + "/vxdlg-install";
}
}  // namespace

TEST(FolderDialog, HandsBackTheChosenFolderOnly) {
    ScopedSettings env;
    env.setInstallFolder(StubFolder());
    struct Case {
        const char* result;
        const char* folder;
        int32_t answer;
        const char* handedBack;  // null: the caller's string stays "old"
    };
    const Case cases[] = {
        {"1", "/home/u/plans", 1, "/home/u/plans"},
        {"2", "/home/u/plans", 2, nullptr},  // cancelled
        {"1", "", 1, nullptr},               // nothing chosen
        {"0", "/x", 0, nullptr},
    };
    for (const Case& c : cases) {
        setenv("VXDLG_STUB_RESULT", c.result, 1);
        setenv("VXDLG_STUB_FOLDER", c.folder, 1);
        char* s = VxStrAlloc("old", 3);
        // The stub's call text shows these arguments in decimal: 0x4200007 is 69206023 and 0x41 is
        // 65.
        uint32_t owner = 0x4200007;
        Vxi_RegSetDefaultRoot(0);
        g_lastErrorCode = -5;
        EXPECT_EQ(Vxi_SelectFolderDialog(&owner, 0x41, &s), c.answer);
        EXPECT_EQ(g_lastErrorCode, 0);
        EXPECT_EQ(RegGetRoot(), 0);  // the caller's root choice is kept
        EXPECT_STREQ(s, c.handedBack ? c.handedBack : "old");
        EXPECT_STREQ(std::getenv("VXDLG_STUB_CALL"), "69206023 65 259");
        Vxi_FreeString(s);
    }
    // A folder longer than the buffer is cut to 259 bytes.
    setenv("VXDLG_STUB_RESULT", "1", 1);
    // setenv copies the text, so the temporary string may die at the end of this statement.
    setenv("VXDLG_STUB_FOLDER", std::string(400, 'f').c_str(), 1);
    char* s = nullptr;
    EXPECT_EQ(Vxi_SelectFolderDialog(nullptr, 0, &s), 1);
    EXPECT_EQ(std::string(s), std::string(259, 'f'));
    Vxi_FreeString(s);
}

TEST(FolderDialog, MissingLibraryLeavesTheCallersString) {
    ScopedSettings env;
    env.setInstallFolder(env.dir);  // no library there, nor on the loader's path
    char* s = VxStrAlloc("old", 3);
    EXPECT_EQ(Vxi_SelectFolderDialog(nullptr, 0, &s), -1);
    EXPECT_EQ(g_lastErrorCode, -1);
    EXPECT_STREQ(s, "old");
    Vxi_FreeString(s);
}
