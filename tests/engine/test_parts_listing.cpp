/*
 * Checks the text listing of a parts tree byte by byte, the error codes it returns, and the
 * comparison of two parts by their place in the tree. Each test starts from a freshly initialized
 * engine holding the same small tree, so indices and printed lines are predictable.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/cp932.h"
#include "base/boundary.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void Quiet(const char*, const char*, void*) {}

class PartsListing : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before initialization, so messages raised while the engine starts also go to the
        // silent handler.
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        // root -> living (model "sofa") -> lamp; root -> hall
        living = Vxi_CreateChildParts(0);
        lamp = Vxi_CreateChildParts(living);
        hall = Vxi_CreateChildParts(0);
        sofa = Vxi_CreateModel();
        ASSERT_EQ(Vxi_SetPartsName(living, Sjis("居間").c_str()), 0);
        ASSERT_EQ(Vxi_SetPartsName(lamp, "lamp"), 0);
        ASSERT_EQ(Vxi_SetPartsName(hall, "hall"), 0);
        ASSERT_EQ(Vxi_SetModelName(sofa, "sofa"), 0);
        ASSERT_EQ(Vxi_AddModel(living, sofa), 0);
    }
    void TearDown() override {
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    int32_t living = -1, lamp = -1, hall = -1, sofa = -1;
    TempDir dir;
};

TEST_F(PartsListing, FileIsByteExact) {
    // The expected text spells out these indices. Parts and models are numbered apart: the sofa is
    // model 0 although parts 0 is the root.
    ASSERT_EQ(living, 1);
    ASSERT_EQ(lamp, 2);
    ASSERT_EQ(hall, 3);
    ASSERT_EQ(sofa, 0);
    const std::string path = dir / "PLEVEL.DAT";
    ASSERT_EQ(Vxi_PartsDirInfFileOut(0, path.c_str()), 0);
    // The last column is 1 for the root and living, which hold something, and 0 for the rest. Lamp
    // sits deeper than hall yet has the same indent.
    const std::string expected = "P0         |P0         |                        " + Sjis("ルート") + "|1\n" +
                                 "P0         |P1         |                          " + Sjis("居間") + "|1\n" +
                                 "P1         |M0         |                          sofa|0\n"
                                 "P1         |P2         |                          lamp|0\n"
                                 "P0         |P3         |                          hall|0\n";
    EXPECT_EQ(ReadWholeFile(path), expected);

    // A parts alone: one line, itself as its parent.
    ASSERT_EQ(Vxi_PartsDirInfFileOut(lamp, path.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(path), "P2         |P2         |                          lamp|0\n");

    // The open-stream form takes the parent it is given.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // No parts 7 exists in this tree, yet the call succeeds.
    EXPECT_EQ(Vxi_GetPartsDirectoryInf(hall, 7, f), 0);
    std::rewind(f);
    char line[80] = {0};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "P7         |P3         |                          hall|0\n");
    std::fclose(f);
}

TEST_F(PartsListing, FailuresAreReported) {
    EXPECT_EQ(Vxi_PartsDirInfFileOut(9, (dir / "x").c_str()), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_PartsDirInfFileOut(0, ""), -11);
    EXPECT_EQ(Vxi_PartsDirInfFileOut(0, nullptr), -11);
    EXPECT_EQ(Vxi_PartsDirInfFileOut(0, (dir / "missing/folder/PLEVEL.DAT").c_str()), -11);
    EXPECT_EQ(g_lastErrorCode, -11);
    // The bad index is reported even though the stream is null.
    EXPECT_EQ(Vxi_GetPartsDirectoryInf(9, 0, nullptr), VXE_BAD_INDEX);
}

TEST_F(PartsListing, LevelCheck) {
    struct {
        // The result is -1 only when a is an ancestor of b. Hall is shallower than lamp but on
        // another branch, so it gives 1.
        int32_t a, b, result;
    } const cases[] = {{lamp, lamp, 1}, {0, lamp, -1}, {living, lamp, -1}, {lamp, living, 1},
                       {hall, lamp, 1}, {lamp, 0, 1},   {9, 0, VXE_BAD_INDEX}, {0, 9, VXE_BAD_INDEX}};
    for (const auto& c : cases) EXPECT_EQ(Vxi_PartsLevelChk(c.a, c.b), c.result) << c.a << " " << c.b;
}

}  // namespace
