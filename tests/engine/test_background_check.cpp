// The check of a background picture answers what loading it would answer,
// and leaves the picture shown, its name and its size as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bmp_make.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

int g_reports = 0;
// Counts the calls and drops their text; the test reads the count after a check.
void Counted(const char*, const char*, void*) { ++g_reports; }

// A snapshot of the background state; the defaulted comparison covers all five fields, so one
// EXPECT_EQ catches a change in any of them.
struct Shown {
    int32_t on = 0, mode = 0;
    std::string name;
    int16_t width = 0, height = 0;
    bool operator==(const Shown&) const = default;
};

Shown Background() {
    Shown s;
    char* name = nullptr;
    Vxi_GetBackInfo(&s.on, &s.mode, &name);
    // The text is copied before the engine's string is freed; a null name becomes an empty one.
    s.name = name ? name : "";
    Vxi_FreeString(name);
    Vxi_GetBackImageSize(&s.width, &s.height);
    return s;
}

TEST(BackgroundCheck, AnswersAsTheLoadAndLeavesThePictureShown) {
    TempDir dir;
    Vxi_SetMessageHandler(Counted, nullptr);
    ASSERT_EQ(Vxi_Initialize(), 0);
    // 6 by 3 against the 4 by 2 of the good case, so a check that replaced the picture would show
    // in the size.
    const std::string shown = dir.write("shown.bmp", MakeBmpFilled(6, 3, 0x336699));
    const std::string good = MakeBmpFilled(4, 2, 0x00FF00);
    // One pixel of index 5 in a picture of a two-entry palette.
    const std::string badIndex = MakeBmpIndexed(2, 1, 8, {0x000000, 0xFFFFFF}, {0, 5});
    struct Case {
        const char* name;
        std::string bytes;
        int32_t code;
    };
    // The zeros case keeps the full length of the good file, so it fails by content (-2200), while
    // the cut files fail by length (-12).
    const Case cases[] = {
        {"good", good, 0},
        {"zeros", std::string(good.size(), '\0'), -2200},
        {"cut in its rows", good.substr(0, good.size() - 5), -12},
        {"cut in its headers", good.substr(0, 20), -12},
        {"empty", "", -12},
        {"compressed", MakeBmpIndexed(2, 1, 8, {0x000000, 0xFFFFFF}, {0, 1}, 1), -2201},
        {"16 bits", MakeBmpHead(2, 1, 16, {}, 0) + std::string(4, '\0'), -2202},
        {"palette index beyond the palette", badIndex, -2200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t on = 1, mode = 2;
        // Set anew for each case, since the previous round ended by loading the case's file and
        // clearing the picture.
        ASSERT_EQ(Vxi_SetBackImage(shown.c_str()), 0);
        ASSERT_EQ(Vxi_SetBackInfo(&on, &mode, shown.c_str()), 0);
        const Shown before = Background();
        // Makes sure a picture is really shown; two empty snapshots would compare equal and prove
        // nothing.
        ASSERT_EQ(before.width, 6);
        const std::string file = dir.write("picture.bmp", c.bytes);
        // Reset after the setup calls, so only reports made by the check are counted.
        g_reports = 0;
        EXPECT_EQ(Vxi_CheckBackImage(file.c_str()), c.code);
        EXPECT_EQ(g_reports, c.code == 0 ? 0 : 1);
        EXPECT_EQ(Background(), before);
        // Loading it gives the same answer.
        EXPECT_EQ(Vxi_SetBackImage(file.c_str()), c.code);
        Vxi_ClearBackImage();
    }
    // A file that is not there answers -11, apart from the -12 of an empty one.
    EXPECT_EQ(Vxi_CheckBackImage((dir / "missing.bmp").c_str()), -11);
    Vxi_Terminate();
    Vxi_SetMessageHandler(nullptr, nullptr);
}

}  // namespace
