#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/state.h"
#include "render/state_reset.h"
#include "render/view.h"
#include "render/view_index.h"
#include "render/view_settings.h"
#include "base/boundary.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void quietHandler(const char*, const char*, void*) {}

class ViewSettings : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
    }
    void TearDown() override {
        g_calcFarClip = nullptr;
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    static int32_t Sizes(int32_t w0, int32_t h0, int32_t w1, int32_t h1, int32_t w2, int32_t h2, int32_t w3 = 640,
                         int32_t h3 = 480) {
        return Vxi_SetClippingVolume(w0, h0, w1, h1, w2, h2, w3, h3);
    }
    static Vxc_View& View() { return *g_viewIndex.currentView(); }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every setter's range: the result, the last-error word, and for refused
// values an untouched engine state.
TEST_F(ViewSettings, SettersCheckTheirRanges) {
    struct Case {
        std::string name;
        std::function<int32_t()> call;
        int32_t expected;
    };
    float f = 0;
    int32_t i = 0;
    auto F = [&f](float v) {
        f = v;
        return &f;
    };
    const std::vector<Case> cases = {
        {"clipping mode 2", [] { return Vxi_SetClippingMode(2); }, -1802},
        {"clipping mode -1", [] { return Vxi_SetClippingMode(-1); }, -1802},
        {"tall negative", [&] { return Vxi_SetTall(F(-1.0f)); }, -1803},
        {"tall not a number", [&] { return Vxi_SetTall(F(kNaN)); }, -1803},
        {"threshold negative", [] { return Vxi_SetThreshold(-0.5f); }, -1803},
        {"threshold infinite", [] { return Vxi_SetThreshold(kInf); }, -1803},
        {"negative width and height", [] { return Sizes(-1, -1, 200, 300, 400, 600); }, -1804},
        {"zero width", [] { return Sizes(400, 300, 0, 300, 400, 600); }, -1804},
        {"zero perspective width", [] { return Sizes(400, 300, 200, 300, 400, 600, 0, 480); }, -1804},
        {"zero height", [] { return Sizes(400, 300, 200, 300, 400, 0); }, -1805},
        {"negative perspective height", [] { return Sizes(400, 300, 200, 300, 400, 600, 640, -2); }, -1805},
        {"base size 0", [&] { return Vxi_SetBaseSize(F(0.0f)); }, -1806},
        {"base size -0.0", [&] { return Vxi_SetBaseSize(F(-0.0f)); }, -1806},
        {"base size negative", [&] { return Vxi_SetBaseSize(F(-10.0f)); }, -1806},
        {"camera mode 2", [] { return Vxi_SetCameraMode(2); }, -1807},
        {"drag mode -1", [] { return Vxi_SetDragMode(-1); }, -1808},
        {"grid interval negative", [&] { return Vxi_SetGridInterval(F(-1.0f)); }, -1809},
        {"grid interval infinite", [&] { return Vxi_SetGridInterval(F(kInf)); }, -1809},
        {"grid mode 16", [] { return Vxi_SetGridMode(16); }, -1810},
        {"grid mode -1", [] { return Vxi_SetGridMode(-1); }, -1810},
        {"angle step 0", [&] { return Vxi_SetUnitDegree(F(0.0f)); }, -1811},
        {"unit 4", [] { return Vxi_SetUnit(4); }, -1814},
        {"unit -1", [] { return Vxi_SetUnit(-1); }, -1814},
        {"parts 99", [] { return Vxi_SetCurrentParts(99); }, -2},
        {"parts -1", [] { return Vxi_SetCurrentParts(-1); }, -2},
        {"window size 4", [&] { return Vxi_GetVirtualWindowSize(4, &f, &f); }, -1801},
        {"conversion window 4", [&] { return Vxi_GetVirtualCoordinates(4, &f, &f, &f); }, -1801},
        {"pixel window -1", [&] { return Vxi_GetPosInWindow(-1, &f, &i, &i); }, -1801},
        {"null tall", [] { return Vxi_SetTall(nullptr); }, -1},
        {"null centre", [] { return Vxi_GetTheCenter(nullptr); }, -1},
        // Accepted edges.
        {"tall -0.0", [&] { return Vxi_SetTall(F(-0.0f)); }, 0},
        {"grid interval 0", [&] { return Vxi_SetGridInterval(F(0.0f)); }, 0},
        {"grid mode 15", [] { return Vxi_SetGridMode(15); }, 0},
        {"unit 3", [] { return Vxi_SetUnit(3); }, 0},
        {"clipping mode 1", [] { return Vxi_SetClippingMode(1); }, 0},
        {"drag mode 1", [] { return Vxi_SetDragMode(1); }, 0},
        {"camera mode 1", [] { return Vxi_SetCameraMode(1); }, 0},
        {"parts 0", [] { return Vxi_SetCurrentParts(0); }, 1},
    };
    for (const Case& c : cases) {
        ResetEngineState();
        EngineState.currentParts = 0;
        EngineStateBlock before;
        std::memcpy(&before, &EngineState, sizeof before);
        g_lastErrorCode = 12345;
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_EQ(g_lastErrorCode, c.expected < 0 ? c.expected : 0) << c.name;
        if (c.expected < 0) {
            EXPECT_EQ(std::memcmp(&before, &EngineState, sizeof before), 0) << c.name << " stored";
        }
    }
}

TEST_F(ViewSettings, GettersGiveWhatTheSettersStored) {
    float v = 0;
    int32_t a = 0, b = 0;
    float in = 25.0f;
    ASSERT_EQ(Vxi_SetGridInterval(&in), 0);
    ASSERT_EQ(Vxi_GetGridInterval(&v), 0);
    EXPECT_EQ(v, 25.0f);
    ASSERT_EQ(Vxi_SetGridMode(11), 0);
    EXPECT_EQ(Vxi_GetGridMode(), 11);
    EngineState.gridMode = -3;
    EXPECT_EQ(Vxi_GetGridMode(), -1810);
    ASSERT_EQ(Vxi_SetDragMode(1), 0);
    EXPECT_EQ(Vxi_GetDragMode(), 1);
    ASSERT_EQ(Vxi_SetClippingMode(1), 0);
    EXPECT_EQ(Vxi_GetClippingMode(), 1);
    ASSERT_EQ(Vxi_SetWalkThroughMode(0, 7), 0);
    ASSERT_EQ(Vxi_GetWalkThroughMode(&a, &b), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 7);
    ASSERT_EQ(Vxi_SetPanning(10.0f, 20.0f), 0);
    EXPECT_EQ(EngineState.panPitch, 10.0f);
    EXPECT_EQ(EngineState.panYawNeg, -20.0f);
    in = 3.0f;
    ASSERT_EQ(Vxi_SetUnitLength(&in), 0);
    EXPECT_EQ(EngineState.baseExtent, 6.0f);
    ASSERT_EQ(Vxi_GetUnitLength(&v), 0);
    EXPECT_EQ(v, 3.0f);

    // The fixed distances ignore values that are not positive (and refuse
    // those that are not finite), and every clip call addresses the
    // perspective window.
    EngineState.currentWindow = 0;
    in = 0.5f;
    ASSERT_EQ(Vxi_SetFixedNearClip(&in), 0);
    EXPECT_EQ(EngineState.currentWindow, 3);
    for (float bad : {0.0f, -1.0f, kNaN, kInf}) {
        const int32_t code = std::isfinite(bad) ? 0 : VXE_NOT_FINITE;
        ASSERT_EQ(Vxi_SetFixedNearClip(&bad), code);
        ASSERT_EQ(Vxi_SetFixedFarClip(&bad), code);
    }
    EXPECT_EQ(EngineState.fixedNear, 0.5f);
    EXPECT_EQ(EngineState.fixedFar, 42.5f);
    ASSERT_EQ(Vxi_GetNearClip(1, &v), 0);
    EXPECT_EQ(v, 0.5f);
    // Computed distances come from the installed clipping code.
    g_calcFarClip = [](int32_t useFixed, const Vxc_View*) { return useFixed ? -1.0f : 77.0f; };
    ASSERT_EQ(Vxi_GetFarClip(0, &v), 0);
    EXPECT_EQ(v, 77.0f);
    ASSERT_EQ(Vxi_GetFarClip(1, &v), 0);
    EXPECT_EQ(v, 42.5f);
}

// Eye and step heights are kept in metres, so reading them in another unit
// converts them through the unit table.
TEST_F(ViewSettings, UnitChangesConvertTheWalkHeights) {
    float tall = 1500.0f;
    ASSERT_EQ(Vxi_SetTall(&tall), 0);  // millimetres
    ASSERT_EQ(Vxi_SetThreshold(450.0f), 0);
    EXPECT_FLOAT_EQ(EngineState.eyeHeight, 1.5f);
    EXPECT_FLOAT_EQ(EngineState.stepHeight, 0.45f);
    struct Case {
        int32_t unit;
        float tall, step;
    };
    const Case cases[] = {{0, 1500.0f, 450.0f},
                          {1, 150.0f, 45.0f},
                          {2, 1.5f, 0.45f},
                          {3, 150.0f / 2.54f, 45.0f / 2.54f},
                          {4, 150.0f / 30.3f, 45.0f / 30.3f}};  // shaku, only from a file
    for (const Case& c : cases) {
        if (c.unit <= 3)
            ASSERT_EQ(Vxi_SetUnit(c.unit), 0);
        else
            EngineState.unit = c.unit;
        int32_t unit = -1;
        float t = 0, s = 0;
        ASSERT_EQ(Vxi_GetUnit(&unit), 0);
        EXPECT_EQ(unit, c.unit);
        ASSERT_EQ(Vxi_GetTall(&t), 0);
        ASSERT_EQ(Vxi_GetThreshold(&s), 0);
        EXPECT_NEAR(t, c.tall, c.tall * 1e-5) << "unit " << c.unit;
        EXPECT_NEAR(s, c.step, c.step * 1e-5) << "unit " << c.unit;
    }
    // Set in inches: 60 inches are 1.524 m.
    ASSERT_EQ(Vxi_SetUnit(3), 0);
    tall = 60.0f;
    ASSERT_EQ(Vxi_SetTall(&tall), 0);
    EXPECT_FLOAT_EQ(EngineState.eyeHeight, 1.524f);
}

TEST_F(ViewSettings, BaseSizeRoundsToFiveGridIntervals) {
    struct Case {
        int32_t mode;
        float value, stored;
    };
    const Case cases[] = {{1, 1120.0f, 1000.0f}, {1, 1130.0f, 1250.0f}, {1, 1125.0f, 1250.0f},
                          {0, 1120.0f, 1120.0f}, {1, 100.0f, 0.0f}};
    for (const Case& c : cases) {
        EngineState.gridInterval = 50.0f;
        ASSERT_EQ(Vxi_SetBaseSizeMode(c.mode), 0);
        float v = c.value;
        ASSERT_EQ(Vxi_SetBaseSize(&v), 0);
        EXPECT_EQ(EngineState.baseSize, c.stored) << c.value;
        ASSERT_EQ(Vxi_GetBaseSize(&v), 0);
        // A size that rounded to nothing reads as the grid interval.
        EXPECT_EQ(v, c.stored > 0 ? c.stored : 50.0f) << c.value;
    }
}

// The shorter side of the front window spans baseExtent; the side window
// shares its height and the top window its width.
TEST_F(ViewSettings, ClippingVolumeSizesTheWindows) {
    struct Case {
        int32_t sizes[6];
        float vw[3], vh[3];
    };
    const Case cases[] = {
        {{400, 300, 200, 300, 400, 600}, {8.0f / 3, 4.0f / 3, 8.0f / 3}, {2, 2, 4}},
        {{300, 400, 300, 300, 300, 150}, {2, 8.0f / 3, 2}, {8.0f / 3, 8.0f / 3, 1}},
        {{1, 1, 1, 1, 1, 1}, {2, 2, 2}, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        const int32_t* s = c.sizes;
        ASSERT_EQ(Sizes(s[0], s[1], s[2], s[3], s[4], s[5], 640, 480), 0);
        EXPECT_EQ(EngineState.currentWindow, 2);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(EngineState.virtualWidth[i], c.vw[i]) << s[0] << "x" << s[1] << " window " << i;
            EXPECT_FLOAT_EQ(EngineState.virtualHeight[i], c.vh[i]) << s[0] << "x" << s[1] << " window " << i;
            EXPECT_EQ(EngineState.pixelWidth[i], s[2 * i]);
            EXPECT_EQ(EngineState.pixelHeight[i], s[2 * i + 1]);
        }
        EXPECT_EQ(EngineState.pixelWidth[3], 640);
        EXPECT_EQ(EngineState.virtualWidth[3], 2.0f);  // the perspective window keeps its own
    }
    // Before the engine state was first reset nothing is stored.
    EngineState.initialised = 0;
    EXPECT_EQ(Sizes(-5, 10, 10, 10, 10, 10), 0);
    EXPECT_EQ(EngineState.pixelWidth[0], 1);
    EngineState.initialised = 1;
}

// Depth half-extents: each window takes what the other two show along its
// depth axis, or the scene radius when that is larger.
TEST_F(ViewSettings, ClippingVolumeDepthFollowsExtentsAndScene) {
    Vxc_View& v = View();
    v.eye = {0, -1, 0};
    v.direction = {0, 1, 0};
    v.distance = 1;
    Vxi_OffAllLights();
    // Extents dominate at a large scale: hw = 500 vw, hh = 500 vh.
    EngineState.orthoScale = 1000.0f;
    ASSERT_EQ(Sizes(400, 300, 200, 300, 400, 600), 0);
    EXPECT_FLOAT_EQ(EngineState.orthoDepthNear[0], 2000.0f);           // top window's half height
    EXPECT_FLOAT_EQ(EngineState.orthoDepthNear[1], 4000.0f / 3);       // front and top half widths
    EXPECT_FLOAT_EQ(EngineState.orthoDepthNear[2], 1000.0f);           // front and side half heights
    for (int i = 0; i < 3; ++i) EXPECT_EQ(EngineState.orthoDepthFar[i], EngineState.orthoDepthNear[i]);

    // At scale 1 the eye 100 away from the centre gives the radius 110 ...
    EngineState.orthoScale = 1.0f;
    v.eye = {0, -100, 0};
    ASSERT_EQ(Sizes(400, 300, 200, 300, 400, 600), 0);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(EngineState.orthoDepthNear[i], 110.0f) << i;
    // ... and a light that is on, 500 away, 550; one that is off counts not.
    int32_t light = Vxi_CreateLight();
    ASSERT_GE(light, 0);
    LightValues lv{};
    lv.location[0] = 500.0f;
    lv.colour[0] = 1.0f;
    ASSERT_EQ(Vxi_SetLight(light, &lv, "far"), 0);
    ASSERT_EQ(Sizes(400, 300, 200, 300, 400, 600), 0);
    EXPECT_FLOAT_EQ(EngineState.orthoDepthNear[0], 110.0f);
    ASSERT_EQ(Vxi_OnLight(light), 1);
    ASSERT_EQ(Sizes(400, 300, 200, 300, 400, 600), 0);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(EngineState.orthoDepthNear[i], 550.0f) << i;
}

TEST_F(ViewSettings, UnitFactorWithAutomaticGridSetsTheInterval) {
    ASSERT_EQ(Sizes(400, 300, 200, 300, 400, 600), 0);  // min(vw0, vh0) = 2
    float f = 75.0f;
    EngineState.gridMode = 7;
    ASSERT_EQ(Vxi_SetUnitFactor(&f), 0);
    EXPECT_EQ(EngineState.orthoScale, 75.0f);
    EXPECT_FLOAT_EQ(EngineState.gridInterval, 5.0f);  // AutoGridInterval(150)
    EngineState.gridMode = 3;
    f = 350.0f;
    ASSERT_EQ(Vxi_SetUnitFactor(&f), 0);
    EXPECT_FLOAT_EQ(EngineState.gridInterval, 5.0f);
    float w = 0, h = 0;
    ASSERT_EQ(Vxi_GetVirtualWindowSize(1, &w, &h), 0);
    EXPECT_FLOAT_EQ(w, 350.0f * 4 / 3);
    EXPECT_FLOAT_EQ(h, 700.0f);
}

// Known points of each orthographic window: the centre pixel lies on the
// centre's line of sight at the near plane, the top left corner half an
// extent left and up.
TEST_F(ViewSettings, OrthographicWindowsMapPixelsToTheirPlanes) {
    EngineState.orthoScale = 2.0f;
    float centre[3] = {10, 20, 30};
    ASSERT_EQ(Vxi_SetTheCenter(centre), 0);
    ASSERT_EQ(Sizes(400, 300, 200, 300, 400, 600), 0);
    const float* dn = EngineState.orthoDepthNear;
    const float w0 = 16.0f / 3, h0 = 4, w1 = 8.0f / 3, h1 = 4, w2 = 16.0f / 3, h2 = 8;
    struct Case {
        int32_t window;
        float px, py;
        Vec3 expected;
    };
    const Case cases[] = {
        {0, 200, 150, {10, 20 - dn[0], 30}},
        {0, 0, 0, {10 - w0 / 2, 20 - dn[0], 30 + h0 / 2}},
        {0, 400, 300, {10 + w0 / 2, 20 - dn[0], 30 - h0 / 2}},
        {1, 100, 150, {10 + dn[1], 20, 30}},
        {1, 0, 0, {10 + dn[1], 20 - w1 / 2, 30 + h1 / 2}},
        {2, 200, 300, {10, 20, 30 + dn[2]}},
        {2, 0, 0, {10 - w2 / 2, 20 + h2 / 2, 30 + dn[2]}},
    };
    for (const Case& c : cases) {
        float p[3] = {};
        ASSERT_EQ(Vxi_GetVirtualCoordinates(c.window, &c.px, &c.py, p), 0);
        EXPECT_EQ(EngineState.currentWindow, c.window);
        EXPECT_NEAR(p[0], c.expected.x, 1e-4) << c.window << " " << c.px << "," << c.py;
        EXPECT_NEAR(p[1], c.expected.y, 1e-4) << c.window << " " << c.px << "," << c.py;
        EXPECT_NEAR(p[2], c.expected.z, 1e-4) << c.window << " " << c.px << "," << c.py;
    }
}

// Pixel -> scene -> pixel gives the pixel back in every window (pixel
// centres, so truncation lands on the pixel itself).
TEST_F(ViewSettings, ConversionsRoundTripInEveryWindow) {
    Vxc_View& v = View();
    v.eye = {1, -8, 2};
    v.setDirection(0.2f, 1.0f, -0.1f);
    v.roll = 0.3f;
    EngineState.orthoScale = 3.0f;
    float centre[3] = {-4, 7, 1.5f};
    ASSERT_EQ(Vxi_SetTheCenter(centre), 0);
    ASSERT_EQ(Sizes(400, 300, 200, 300, 400, 600, 640, 480), 0);
    const int32_t pixels[][2] = {{0, 0}, {123, 45}, {199, 299}, {17, 250}};
    for (int32_t window = 0; window < 4; ++window) {
        for (const auto& px : pixels) {
            float x = px[0] + 0.5f, y = px[1] + 0.5f, p[3] = {};
            ASSERT_EQ(Vxi_GetVirtualCoordinates(window, &x, &y, p), 0);
            int32_t bx = -1, by = -1;
            ASSERT_EQ(Vxi_GetPosInWindow(window, p, &bx, &by), 0);
            EXPECT_EQ(bx, px[0]) << "window " << window;
            EXPECT_EQ(by, px[1]) << "window " << window;
        }
    }
}

TEST_F(ViewSettings, PerspectiveWindowLooksThroughTheFarPlane) {
    Vxc_View& v = View();
    v.eye = {0, 0, 0};
    v.setDirection(0, 1, 0);  // along +Y: right is +X, up is +Z
    v.roll = 0;
    ASSERT_EQ(v.setFieldOfView(static_cast<float>(M_PI / 2)), 0);  // width at the far plane 2f
    g_calcFarClip = [](int32_t, const Vxc_View*) { return 50.0f; };
    ASSERT_EQ(Sizes(400, 300, 200, 300, 400, 600, 640, 480), 0);
    struct Case {
        float px, py;
        Vec3 expected;
    };
    const Case cases[] = {
        {320, 240, {0, 50, 0}},
        {640, 240, {50, 50, 0}},
        {0, 0, {-50, 50, 37.5f}},  // height 2f x 480 / 640
    };
    for (const Case& c : cases) {
        float p[3];
        ASSERT_EQ(Vxi_GetVirtualCoordinates(3, &c.px, &c.py, p), 0);
        EXPECT_NEAR(p[0], c.expected.x, 1e-3) << c.px << "," << c.py;
        EXPECT_NEAR(p[1], c.expected.y, 1e-3) << c.px << "," << c.py;
        EXPECT_NEAR(p[2], c.expected.z, 1e-3) << c.px << "," << c.py;
    }
    // Any point on a line of sight has that line's pixel; a point behind the
    // eye has none.
    // A tenth of the way to the far-plane point of pixel (480.25, 120.25).
    float near[3] = {2.50390625f, 5, 1.87109375f};
    int32_t x = -1, y = -1;
    ASSERT_EQ(Vxi_GetPosInWindow(3, near, &x, &y), 0);
    EXPECT_EQ(x, 480);
    EXPECT_EQ(y, 120);
    float behind[3] = {0, -1, 0};
    x = y = 7;
    EXPECT_EQ(Vxi_GetPosInWindow(3, behind, &x, &y), -1813);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);

    float axes[6];
    ASSERT_EQ(Vxi_GetAxisOnPersView(&axes[0], &axes[1], &axes[2], &axes[3], &axes[4], &axes[5]), 0);
    const float expected[6] = {1, 0, 0, 0, 0, 1};  // S = +X, U = +Z
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(axes[i], expected[i], 1e-6) << i;
}

TEST_F(ViewSettings, ConversionsNeedAWindowSize) {
    float x = 1, y = 1, p[3] = {};
    int32_t px = 0, py = 0;
    EXPECT_EQ(Vxi_GetVirtualCoordinates(0, &x, &y, p), -1804);
    EXPECT_EQ(Vxi_GetPosInWindow(3, p, &px, &py), -1804);
    EngineState.pixelWidth[1] = 10;
    EXPECT_EQ(Vxi_GetVirtualCoordinates(1, &x, &y, p), -1805);
}

// Each parts keeps the view, centre and scale it was left with.
TEST_F(ViewSettings, CurrentPartsKeepsItsOwnView) {
    int32_t child = g_partsIndex.newParts();
    ASSERT_GT(child, 0);
    ASSERT_EQ(Vxi_SetCurrentParts(0), 1);  // already current
    float c0[3] = {1, 2, 3}, s0 = 4.0f;
    ASSERT_EQ(Vxi_SetTheCenter(c0), 0);
    ASSERT_EQ(Vxi_SetUnitFactor(&s0), 0);
    View().eye = {5, 6, 7};

    // A parts never current before keeps the view as it is.
    EXPECT_EQ(Vxi_SetCurrentParts(child), 0);
    EXPECT_EQ(EngineState.currentParts, child);
    EXPECT_EQ(View().eye, (Vec3{5, 6, 7}));
    float c1[3] = {-1, -1, -1}, s1 = 9.0f;
    ASSERT_EQ(Vxi_SetTheCenter(c1), 0);
    ASSERT_EQ(Vxi_SetUnitFactor(&s1), 0);
    View().eye = {8, 8, 8};

    // Back to the root: its centre, scale and view come back.
    EXPECT_EQ(Vxi_SetCurrentParts(0), 1);
    float c[3], s;
    ASSERT_EQ(Vxi_GetTheCenter(c), 0);
    ASSERT_EQ(Vxi_GetUnitFactor(&s), 0);
    EXPECT_EQ((Vec3{c[0], c[1], c[2]}), (Vec3{1, 2, 3}));
    EXPECT_EQ(s, 4.0f);
    EXPECT_EQ(View().eye, (Vec3{5, 6, 7}));
    // And the child's, kept when it was left.
    EXPECT_EQ(Vxi_SetCurrentParts(child), 1);
    EXPECT_EQ(View().eye, (Vec3{8, 8, 8}));
    ASSERT_EQ(Vxi_GetUnitFactor(&s), 0);
    EXPECT_EQ(s, 9.0f);
}

}  // namespace
