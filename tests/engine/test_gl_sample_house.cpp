// The bundled sample house (resources/sample/house/house.vxs): the builder
// reproduces the committed file, the file loads with everything the house
// holds, and its registered viewpoint shows the roof and the walls in their
// colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "sample_house.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

// Swallows the engine's messages so that they do not mix with the test output.
void Quiet(const char*, const char*, void*) {}

std::string HouseFile() {
    // Without the variable the path is relative, so the tests must then run from the directory
    // that holds resources.
    const char* dir = std::getenv("VX_RESOURCE_DIR");
    return std::string(dir ? dir : "resources") + "/sample/house/house.vxs";
}

// Returns the size of the bitmap at the start of a scene file, which is also the offset where the
// scene data begins. The callers use it both for loading and for cutting the file in two.
int32_t ThumbnailBytes(const std::string& path) {
    int32_t w = 0, h = 0, bits = 0, size = 0;
    EXPECT_EQ(Vxi_GetBmpSize(path.c_str(), &w, &h, &bits, &size), 0);
    EXPECT_EQ(w, sample_house::kThumbWidth);
    EXPECT_EQ(h, sample_house::kThumbHeight);
    EXPECT_EQ(bits, 24);
    return size;
}

// A name the engine handed back, in UTF-8; "" when it is not CP932.
std::string Utf8(const char* cp932) {
    // Null and text that cannot be converted both give "". The input is not freed here; that stays
    // with the caller.
    std::string out;
    return cp932 && vx::Cp932ToUtf8(cp932, out) ? out : std::string();
}

// Names a Japanese user reads: Japanese text, no Latin letters.
bool Japanese(const std::string& utf8) {
    // In UTF-8 every byte of a character beyond ASCII is 0x80 or higher, so one such byte is
    // enough. Digits and spaces are allowed, but a text made only of them fails, and so does "",
    // which means a failed conversion in Utf8 is caught here too.
    bool wide = false;
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
        wide = wide || c >= 0x80;
    }
    return wide;
}

class SampleHouse : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
    }
    void TearDown() override {
        // Drawing is shut down before the engine, the reverse of the order in which the tests set
        // them up.
        Vxi_TerminateDraw();
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
};

}  // namespace

// The thumbnail is a rendering and may differ between GL drivers in its
// pixels; its header and everything behind it must match byte for byte.
TEST_F(SampleHouse, BuilderReproducesTheCommittedFile) {
    TempDir dir;
    const std::string made = dir.path() + "/house.vxs";
    ASSERT_EQ(sample_house::Write(made.c_str()), 0);
    const std::string committed = ReadWholeFile(HouseFile());
    const std::string fresh = ReadWholeFile(made);
    ASSERT_FALSE(committed.empty());
    const int32_t thumb = ThumbnailBytes(made);
    // 54 bytes of BMP headers, then three bytes per pixel. BMP rows are padded to a multiple of 4
    // bytes, so this sum holds only while kThumbWidth * 3 is such a multiple.
    EXPECT_EQ(thumb, 54 + sample_house::kThumbWidth * 3 * sample_house::kThumbHeight);
    EXPECT_EQ(ThumbnailBytes(HouseFile()), thumb);
    ASSERT_EQ(fresh.size(), committed.size());
    EXPECT_EQ(fresh.substr(0, 54), committed.substr(0, 54));
    // Compared inside EXPECT_TRUE so that a mismatch prints the message below instead of two long
    // binary strings.
    EXPECT_TRUE(fresh.substr(static_cast<std::size_t>(thumb)) == committed.substr(static_cast<std::size_t>(thumb)))
        << "the scene behind the thumbnail differs from the committed file";
}

TEST_F(SampleHouse, LoadsWithEveryPiece) {
    const std::string path = HouseFile();
    char* comment = nullptr;
    int32_t flags = -1;
    // The thumbnail's size tells the loader where the scene starts behind it.
    ASSERT_EQ(Vxi_LoadFile(-1, path.c_str(), &comment, ThumbnailBytes(path), &flags), 0);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(Utf8(comment), sample_house::kComment);
    EXPECT_TRUE(Japanese(Utf8(comment)));
    Vxi_FreeString(comment);

    int32_t parts = 0;
    std::set<int32_t> models;
    // The engine remembers the position between the two calls, as the next call takes no index, so
    // the loop must not contain another walk over the parts. Part 0 is visited for its model but
    // not counted.
    for (int32_t p = Vxi_GetTopPartsIndex(); p >= 0; p = Vxi_GetNextPartsIndex()) {
        if (p != 0) ++parts;
        // A negative index means the part has no model. The set counts a model once even if
        // several parts use it.
        const int32_t m = Vxi_GetPartsModelIndex(p);
        if (m >= 0) models.insert(m);
    }
    EXPECT_EQ(parts, sample_house::kParts);
    EXPECT_EQ(static_cast<int32_t>(models.size()), sample_house::kModels);

    std::map<int32_t, int32_t> kinds;
    std::set<int32_t> colours;
    for (int32_t m : models)
        for (int32_t s = 0; s < Vxi_GetShapeNum(m); ++s) {
            ++kinds[Vxi_GetShapeType(m, s)];
            const int32_t c = Vxi_GetShapeColor(m, s);
            EXPECT_GT(c, 0) << "model " << m << " shape " << s << " keeps the default colour";
            colours.insert(c);
        }
    // Comparing the whole map also fails on a shape type that is not listed, not just on a wrong
    // count.
    EXPECT_EQ(kinds, (std::map<int32_t, int32_t>{{2, sample_house::kBoxes},
                                                 {3, sample_house::kCylinders},
                                                 {6, sample_house::kRevolves},
                                                 {8, sample_house::kSweeps},
                                                 {9, sample_house::kWalls},
                                                 {10, sample_house::kRoofs}}));
    EXPECT_GE(colours.size(), 9u);
    // Shininess is stored as a fraction: 0.1 for matt surfaces, 0.6 and 0.8
    // for the metals and the glaze (not 10, 60 and 80, which come back as 1).
    std::set<float> shininess;
    for (int32_t c : colours) {
        ColorValues v{};
        ASSERT_EQ(Vxi_GetColor(c, &v, nullptr), 0);
        shininess.insert(v.shininess);
    }
    // Compared as exact floats: each value must come back as the same float that the literal
    // gives, with no fourth value among the colours.
    EXPECT_EQ(shininess, (std::set<float>{0.1f, 0.6f, 0.8f}));

    // Doors and windows are openings of the walls.
    std::map<int32_t, int32_t> openings;
    for (int32_t m : models)
        for (int32_t s = 0; s < Vxi_GetShapeNum(m); ++s) {
            // Type 10 is a roof and type 9 a wall, as in the map of kinds above. Each parameter
            // call is made only for a shape of its own type.
            if (Vxi_GetShapeType(m, s) == 10) {
                int32_t type = -1, direction = -1;
                float w, d, t;
                ASSERT_EQ(Vxi_GetRoofParameter(m, s, &type, &w, &d, &t, &direction), 0);
                EXPECT_EQ(type, 0);
            }
            if (Vxi_GetShapeType(m, s) != 9) continue;
            int32_t type = -1, section = 0, inner = 0;
            float w, h, l, sill;
            ASSERT_EQ(Vxi_GetWallParameter(m, s, &type, &w, &h, &l, &sill, &section, &inner), 0);
            ++openings[type];
        }
    // One wall of type 0, two of type 1 and three of type 2, six in all.
    EXPECT_EQ(openings, (std::map<int32_t, int32_t>{{0, 1}, {1, 2}, {2, 3}}));

    int32_t lights = 0;
    char* name = nullptr;
    for (int32_t l = Vxi_GetTopLightIndex(&name); l >= 0; l = Vxi_GetNextLightIndex(&name)) {
        ++lights;
        EXPECT_EQ(Vxi_GetLightSwitch(l), 1);
    }
    EXPECT_EQ(lights, sample_house::kLights);

    // Every name the house shows in its lists is Japanese.
    std::vector<std::string> names;
    // Takes over a string from the engine: copies it as UTF-8, frees it and clears the caller's
    // pointer, so that the freed text cannot be used again by mistake.
    auto take = [&names](char*& text) {
        names.push_back(Utf8(text));
        Vxi_FreeString(text);
        text = nullptr;
    };
    for (int32_t p = Vxi_GetTopPartsIndex(); p >= 0; p = Vxi_GetNextPartsIndex()) {
        if (p == 0) continue;
        ASSERT_EQ(Vxi_GetPartsName(p, &name), 0);
        take(name);
    }
    for (int32_t m : models) {
        ASSERT_EQ(Vxi_GetModelName(m, &name), 0);
        take(name);
        for (int32_t sh = 0; sh < Vxi_GetShapeNum(m); ++sh) {
            ASSERT_EQ(Vxi_GetShapeName(m, sh, &name), 0);
            take(name);
        }
    }
    for (int32_t c : colours) {
        ColorValues v{};
        ASSERT_EQ(Vxi_GetColor(c, &v, &name), 0);
        take(name);
    }
    for (int32_t l = Vxi_GetTopLightIndex(&name); l >= 0; l = Vxi_GetNextLightIndex(&name)) take(name);
    // Kind 1 holds the registered views and kind 2 the paths; both show names in lists.
    for (int32_t kind : {1, 2})
        for (int32_t v = Vxi_GetViewNameTop(kind, &name); v >= 0; v = Vxi_GetViewNameNext(kind, &name)) take(name);
    // A lower bound: the 9 is the least number of colours accepted above, and the 2 stands for one
    // view and one path. Shape names come on top of that.
    EXPECT_GE(names.size(), std::size_t(sample_house::kParts + sample_house::kModels + 9 + sample_house::kLights + 2));
    for (const std::string& n : names) EXPECT_TRUE(Japanese(n)) << "name \"" << n << "\"";

    int32_t views = 0;
    for (int32_t v = Vxi_GetViewNameTop(1, &name); v >= 0; v = Vxi_GetViewNameNext(1, &name)) ++views;
    EXPECT_EQ(views, sample_house::kRegisteredViews);
    ASSERT_EQ(Vxi_GetPathNum(), 1);
    const int32_t row = Vxi_GetViewNameTop(2, &name);
    ASSERT_GE(row, 2);
    EXPECT_EQ(Vxi_GetLeadPointNum(row), sample_house::kWalkKeys);
    // The walk passes the front door: its second and third keys stand on
    // either side of the front wall, within the door's width.
    float eye[3], dir[3], fov, roll, distance;
    double time;
    // Keys are counted from 0, so 1 and 2 are the second and third.
    ASSERT_EQ(Vxi_GetViewWithTime(row, 1, eye, dir, &fov, &roll, &distance, &time), 0);
    // The door's left edge lies at 0.55 of half the house length, and the opening is 900 wide. The
    // front wall runs along y = 0, so a negative eye[1] is outside and a positive one inside.
    const float doorLeft = 0.55f * sample_house::kLength / 2, doorRight = doorLeft + 900.0f;
    EXPECT_LT(eye[1], 0.0f);
    EXPECT_GT(eye[0], doorLeft);
    EXPECT_LT(eye[0], doorRight);
    ASSERT_EQ(Vxi_GetViewWithTime(row, 2, eye, dir, &fov, &roll, &distance, &time), 0);
    EXPECT_GT(eye[1], 0.0f);
    EXPECT_GT(eye[0], doorLeft);
    EXPECT_LT(eye[0], doorRight);
    Vxi_FreeString(name);
}

TEST_F(SampleHouse, RegisteredViewShowsRoofAndWalls) {
    const std::string path = HouseFile();
    char* comment = nullptr;
    int32_t flags = 0;
    ASSERT_EQ(Vxi_LoadFile(-1, path.c_str(), &comment, ThumbnailBytes(path), &flags), 0);
    Vxi_FreeString(comment);

    char* name = nullptr;
    const int32_t column = Vxi_GetViewNameTop(1, &name);
    ASSERT_GE(column, 0);
    Vxi_FreeString(name);
    name = nullptr;
    float eye[3], dir[3], fov, roll, distance;
    ASSERT_EQ(Vxi_GetView(1, column, eye, dir, &fov, &roll, &distance, &name), 0);
    Vxi_FreeString(name);
    // Copies the registered viewpoint into the view that Vxi_Draw uses below. No name is needed
    // for it, hence the null pointer.
    ASSERT_EQ(Vxi_SetView(0, 0, eye, dir, fov, roll, distance, nullptr), 0);

    constexpr int32_t kW = 320, kH = 240;
    ASSERT_EQ(Vxi_InitDrawOffscreen(3, kW, kH), 0);
    // Four width and height pairs, all set to the size of the offscreen picture, so that projected
    // positions match its pixels.
    ASSERT_EQ(Vxi_SetClippingVolume(kW, kH, kW, kH, kW, kH, kW, kH), 0);
    ASSERT_GE(Vxi_Draw(3), 0);
    std::vector<uint8_t> rgba(kW * kH * 4);
    VxArray pixels{4, kW * kH, rgba.data()};
    ASSERT_EQ(Vxi_ReadPixels(3, 0, 0, kW, kH, &pixels), 0);

    // Projects a point of the scene to a pixel and fetches its colour. With 320 columns, x 10 and
    // y 2 give byte (2 * 320 + 10) * 4 = 2600. A failed ASSERT leaves only this lambda, so r, g
    // and b then keep their former values and the test goes on.
    auto at = [&](const float (&point)[3], int& r, int& g, int& b) {
        int32_t x = -1, y = -1;
        ASSERT_EQ(Vxi_GetPosInWindow(3, point, &x, &y), 0);
        ASSERT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << x << "," << y;
        const uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * kW + x) * 4;
        r = p[0], g = p[1], b = p[2];
    };
    using namespace sample_house;
    // Halfway up the front roof plane, in the middle of the house.
    const float roof[3] = {kLength / 2, (kDepth / 2 - kRoofOverhang) / 2, kWallHeight + kRoofHeight / 2};
    // The outer face of the front wall, left of the door, below the eaves.
    const float wall[3] = {1000.0f, -kWallThickness / 2, 1000.0f};
    int r = 0, g = 0, b = 0;
    at(roof, r, g, b);
    // Ratios are used because the exact shade depends on the light and the GL driver.
    EXPECT_GT(r, 2 * g) << r << "," << g << "," << b;
    EXPECT_GT(r, 2 * b) << r << "," << g << "," << b;
    // Guards the two ratios above, which an almost black pixel such as (3, 1, 1) would also
    // satisfy.
    EXPECT_GT(r, 80);
    at(wall, r, g, b);
    // A lit sandy wall: bright, red and green close, blue below them.
    EXPECT_GT(g, 100) << r << "," << g << "," << b;
    EXPECT_LT(std::abs(r - g), 40) << r << "," << g << "," << b;
    EXPECT_LT(b, g) << r << "," << g << "," << b;
}
