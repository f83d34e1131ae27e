// An exported world seen in an outside VRML browser: the perspective area is
// drawn offscreen, the scene written with Vxi_SaveVRMLFile, and view3dscene
// (under its own Xvfb) takes a screenshot of the world's first viewpoint at
// the area's size. The box must stand where the engine drew it, as large,
// and lit by the scene's point light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/search_path.h"
#include "base/state.h"
#include "platform/cp932.h"
#include "support/bmp_make.h"
#include "support/run_tool.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

constexpr int32_t kW = 320, kH = 240;
constexpr uint32_t kSky = 0x00804020u;  // 0x00BBGGRR: dark blue

void Quiet(const char*, const char*, void*) {}

struct Picture {
    std::vector<uint8_t> rgb;  // kW x kH, three bytes a pixel, top row first
    const uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * kW + x) * 3; }
    bool sky(int x, int y) const {
        const uint8_t* p = at(x, y);
        return std::abs(p[0] - 0x20) < 12 && std::abs(p[1] - 0x40) < 12 && std::abs(p[2] - 0x80) < 12;
    }
};

// The box of the pixels that are not sky: left, top, right, bottom.
struct Bounds {
    int left = kW, top = kH, right = -1, bottom = -1;
};
Bounds Silhouette(const Picture& p) {
    Bounds b;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!p.sky(x, y)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Mean red, green and blue (0..255) of the pixels that are not sky.
struct Mean {
    double r = 0, g = 0, b = 0;
    double brightness() const { return (r + g + b) / 3; }
};
Mean BoxColour(const Picture& p) {
    Mean m;
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!p.sky(x, y)) {
                const uint8_t* q = p.at(x, y);
                m.r += q[0];
                m.g += q[1];
                m.b += q[2];
                ++n;
            }
    if (n > 0) {
        m.r /= n;
        m.g /= n;
        m.b /= n;
    }
    return m;
}

// Mean colour of the pixels that are not sky in the columns [from, to).
Mean ColumnsColour(const Picture& p, int from, int to) {
    Picture part;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* q = p.at(x, y);
            const bool inside = x >= from && x < to;
            part.rgb.insert(part.rgb.end(), {inside ? q[0] : uint8_t(0x20), inside ? q[1] : uint8_t(0x40),
                                             inside ? q[2] : uint8_t(0x80)});
        }
    return BoxColour(part);
}

class VrmlView : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        const char* res = std::getenv("VX_RESOURCE_DIR");
        settings.setInstallFolder(res ? res : "");
        ASSERT_EQ(Vxi_Initialize(), 0);
        SearchPathInsert(0, 0, (dir.path() + "/").c_str());
    }
    void TearDown() override {
        Vxi_TerminateDraw();
        Vxi_Terminate();
        SearchPathClear(0);
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    // view3dscene's picture of a world's first viewpoint at kW x kH.
    void Screenshot(const std::string& world, Picture& picture) {
        const std::string shot = dir / "shot.png";
        std::string log;
        const char* onXvfb = std::getenv("VX_ON_XVFB");
        ASSERT_TRUE(onXvfb && *onXvfb) << "VX_ON_XVFB names no display starter";
        const int rc = RunTool("ALSOFT_DRIVERS=null " + ShellQuote(onXvfb) + " -s '-screen 0 640x480x24' timeout 120 view3dscene " +
                                   ShellQuote(world) + " --geometry " + std::to_string(kW) + "x" + std::to_string(kH) +
                                   " --screenshot 0 " + ShellQuote(shot),
                               &log, true);
        ASSERT_EQ(rc, 0) << log;
        ASSERT_EQ(RunTool("convert " + ShellQuote(shot) + " -depth 8 rgb:-", &log), 0);
        picture.rgb.assign(log.begin(), log.end());
        ASSERT_EQ(picture.rgb.size(), static_cast<std::size_t>(kW * kH * 3));
    }

    ScopedSettings settings;
    TempDir dir;
};

}  // namespace

// A 2 m box in a millimetre scene, lit only by a point light 3 m above the
// floor, seen from 9 m away through a landscape area.
TEST_F(VrmlView, BrowserShowsTheEnginesFramingAndLight) {
    VX_REQUIRE_TOOL("view3dscene");
    VX_REQUIRE_TOOL("Xvfb");
    VX_REQUIRE_TOOL("convert");
    ASSERT_EQ(Vxi_InitDrawOffscreen(3, kW, kH), 0);
    ASSERT_EQ(Vxi_SetClippingVolume(kW, kH, kW, kH, kW, kH, kW, kH), 0);
    EngineState.gridMode = 0;
    EngineState.perspBackColour = kSky;

    const int32_t m = Vxi_CreateModel();
    ASSERT_GE(Vxi_CreateShape(m, 2), 0);  // a box
    const float pos[3] = {0, 0, 1000}, rot[3] = {0, 0, 30}, size[3] = {2000, 2000, 2000};
    ASSERT_EQ(Vxi_SetShapeOffset(m, 0, pos, rot, size), 0);
    ASSERT_EQ(Vxi_FixShape(m, 0), 0);
    const int32_t colour = Vxi_CreateColor();
    ColorValues green{{0.05f, 0.4f, 0.05f}, {0.1f, 0.8f, 0.1f}, {0, 0, 0}, {0, 0, 0}, 1, 1, 0, 0.1f, 0};
    ASSERT_EQ(Vxi_SetColor(colour, &green, "green"), 0);
    ASSERT_EQ(Vxi_SetShapeColor(m, 0, colour), 0);
    const int32_t p = Vxi_CreateChildParts(0);
    ASSERT_EQ(Vxi_AddModel(p, m), 0);

    ASSERT_EQ(Vxi_OffLight(0), 0);
    const int32_t lamp = Vxi_CreateLight();
    LightValues light{{1, 1, 1}, {0, 0, 0}, {0, 0, -1}, {-1500, -2500, 3000}, 0.1f, 90, 0, 5, 30, {1, 0, 0}, 1};
    ASSERT_EQ(Vxi_SetLight(lamp, &light, "lamp"), 0);
    ASSERT_EQ(Vxi_OnLight(lamp), 1);

    const float eye[3] = {0, -9000, 2500}, target[3] = {0, 0, 1000};
    const float d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    ASSERT_EQ(Vxi_SetView(0, 0, eye, d, 40, 0, 9100, "v"), 0);

    ASSERT_GE(Vxi_Draw(3), 0);
    std::vector<uint8_t> rgba(static_cast<std::size_t>(kW * kH * 4));
    VxArray a{4, kW * kH, rgba.data()};
    ASSERT_EQ(Vxi_ReadPixels(3, 0, 0, kW, kH, &a), 0);
    Picture engine;
    for (std::size_t i = 0; i < rgba.size(); i += 4) engine.rgb.insert(engine.rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});

    const std::string world = dir / "world.wrl";
    ASSERT_EQ(Vxi_SaveVRMLFile(0, world.c_str(), 0, nullptr, nullptr, nullptr, 1), 0);
    Picture browser;
    Screenshot(world, browser);
    ASSERT_EQ(browser.rgb.size(), engine.rgb.size());

    // The box stands in the same place at the same size (a pixel or two of
    // rasterisation aside).
    const Bounds e = Silhouette(engine), b = Silhouette(browser);
    ASSERT_GE(e.right, 0) << "the engine drew no box";
    EXPECT_GT(e.right - e.left, kW / 5);
    EXPECT_NEAR(b.left, e.left, 2);
    EXPECT_NEAR(b.right, e.right, 2);
    EXPECT_NEAR(b.top, e.top, 2);
    EXPECT_NEAR(b.bottom, e.bottom, 2);

    // The lamp reaches the box in the browser as it does in the engine: the
    // box is about as bright in both, and green.
    const Mean lit = BoxColour(engine), seen = BoxColour(browser);
    ASSERT_GT(lit.brightness(), 20.0);
    EXPECT_GT(seen.brightness(), 0.7 * lit.brightness());
    EXPECT_LT(seen.brightness(), 1.4 * lit.brightness());
    EXPECT_GT(seen.g, 2 * seen.r);
    EXPECT_GT(seen.g, 2 * seen.b);
}

// Textures whose names hold what a url reserves ('?' starts a query, '%' an
// escape), spaces or characters beyond ASCII: the browser finds each file
// and shows its colour on its box. Decoys stand where a url written as the
// name stands would lead.
TEST_F(VrmlView, BrowserFindsTexturesWhoseNamesNeedEscaping) {
    VX_REQUIRE_TOOL("view3dscene");
    VX_REQUIRE_TOOL("Xvfb");
    VX_REQUIRE_TOOL("convert");
    EngineState.perspBackColour = kSky;
    struct Box {
        std::string file;  // the engine's name (CP932)
        const char* disk;  // the file's name on disk (UTF-8)
        uint32_t colour;   // 0x00RRGGBB of the picture
        int channel;       // 0 red, 1 green, 2 blue
    };
    const Box boxes[] = {
        {"wood?2.bmp", "wood?2.bmp", 0xE02020, 0},
        {"wood%41.bmp", "wood%41.bmp", 0x20E020, 1},
        {Sjis("木目 板.bmp"), "木目 板.bmp", 0x2020E0, 2},
    };
    dir.write("woodA.bmp", MakeBmpFilled(4, 4, 0xFFFFFF));
    dir.write("wood", MakeBmpFilled(4, 4, 0xFFFFFF));
    for (int i = 0; i < 3; ++i) {
        const Box& b = boxes[i];
        dir.write(b.disk, MakeBmpFilled(4, 4, b.colour));
        const int32_t m = Vxi_CreateModel();
        ASSERT_GE(Vxi_CreateShape(m, 2), 0);
        const float pos[3] = {3500.0f * static_cast<float>(i - 1), 0, 1000}, rot[3] = {0, 0, 0},
                    size[3] = {1500, 1500, 1500};
        ASSERT_EQ(Vxi_SetShapeOffset(m, 0, pos, rot, size), 0);
        ASSERT_EQ(Vxi_FixShape(m, 0), 0);
        const int32_t t = Vxi_CreateTexture((dir.path() + "/" + b.file).c_str());
        ASSERT_GE(t, 0) << b.disk;
        ASSERT_EQ(Vxi_SetShapeTexture(m, 0, t), 0);
        ASSERT_EQ(Vxi_CalcShapeTexture(m, 0), 0);
        const int32_t p = Vxi_CreateChildParts(0);
        ASSERT_EQ(Vxi_AddModel(p, m), 0);
    }
    // White light from behind the eye.
    LightValues light{{1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.3f, 0, -90, 5, 30, {1, 0, 0}, 0};
    ASSERT_EQ(Vxi_SetLight(0, &light, "sun"), 0);
    ASSERT_EQ(Vxi_OnLight(0), 1);
    const float eye[3] = {0, -9000, 1000}, d[3] = {0, 1, 0};
    ASSERT_EQ(Vxi_SetView(0, 0, eye, d, 60, 0, 9000, "v"), 0);

    // Names beyond ASCII kept, not replaced by generated ones.
    int32_t option = 0;
    ASSERT_EQ(Vxi_GetVRMLOption(1, &option), 0);
    ASSERT_EQ(Vxi_SetVRMLOption(1, option & ~0x8000), 0);
    const std::string world = dir / "world.wrl";
    ASSERT_EQ(Vxi_SaveVRMLFile(0, world.c_str(), 0, nullptr, nullptr, nullptr, 1), 0);
    ASSERT_EQ(Vxi_SetVRMLOption(1, option), 0);
    Picture shot;
    Screenshot(world, shot);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(boxes[i].disk);
        const Mean m = ColumnsColour(shot, i * kW / 3, (i + 1) * kW / 3);
        const double c[3] = {m.r, m.g, m.b};
        const int k = boxes[i].channel;
        ASSERT_GT(m.brightness(), 10.0) << "no box in this third";
        EXPECT_GT(c[k], 2 * c[(k + 1) % 3]);
        EXPECT_GT(c[k], 2 * c[(k + 2) % 3]);
    }
}
