// Near and far distances of the perspective camera computed from the scene,
// and the exports that set the frame's switches, fog and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "render/clip_distance.h"
#include "render/frame.h"
#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "render/view_settings.h"
#include "base/boundary.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void Quiet(const char*, const char*, void*) {}

// Gives each test a started engine without a drawn grid, and helpers that put a known cube, eye
// and light in place so the expected distances can be worked out by hand.
class FrameSettings : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        // A drawn grid widens the box the distances come from, as a test below shows; off, only
        // the cube and the light count.
        EngineState.gridMode = 0;
    }
    void TearDown() override {
        // The hooks are globals and would outlast the test that set them.
        g_backImageZoomHook = nullptr;
        g_refreshSensorMarksHook = nullptr;
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // A 2 x 2 x 2 box around the origin under the root parts.
    static void CubeAtOrigin() {
        int32_t model = Vxi_CreateModel();
        // Parts 0 are the root, so the model belongs to the scene whose extent is measured.
        ASSERT_EQ(ShowModel(0, model), 0);
        int32_t s = Vxi_CreateShape(model, kShapeBox);
        const float p[3] = {0, 0, 0}, r[3] = {0, 0, 0}, z[3] = {2, 2, 2};
        ASSERT_EQ(Vxi_SetShapeOffset(model, s, p, r, z), 0);
    }

    static Vxc_View& View(Vec3 eye) {
        // Changes the engine's own current view, not a copy, and points it from the eye at the
        // origin. An eye exactly at the origin would give a zero direction, so callers keep it at
        // least slightly off.
        Vxc_View* v = g_viewIndex.currentView();
        v->eye = eye;
        v->setDirection(-eye.x, -eye.y, -eye.z);
        v->distance = Vec3Length(eye);
        return *v;
    }

    static void LightAt(Vec3 location) {
        // Sets up light 0 and makes it current, since the current light is the one that can widen
        // the sphere. The ASSERT macros leave only this helper, not the test that called it.
        LightValues l{};
        l.colour[0] = l.colour[1] = l.colour[2] = 1;
        l.location[0] = location.x, l.location[1] = location.y, l.location[2] = location.z;
        l.kind = 1;
        l.attenuation[0] = 1;
        ASSERT_EQ(Vxi_SetLight(0, &l, nullptr), 0);
        ASSERT_EQ(Vxi_SetCurrentLight(0), 0);
    }
};

}  // namespace

TEST_F(FrameSettings, ClipDistancesFollowTheSceneTheEyeAndTheCurrentLight) {
    CubeAtOrigin();
    // Radius of the sphere around the cube: half its diagonal, sqrt(1 + 1 + 1), about 1.732. From
    // 10 away this gives 8.268 for near, before scaling, and 11.732 for far.
    const double r = std::sqrt(3.0);
    const double fixedNear = EngineState.fixedNear;
    // Near is eye distance minus radius, far is their sum. From 0.5 away near would be negative,
    // so the fixed near distance takes its place. A light at 50 makes the radius 50: seen from 10
    // that is the fixed near and 60, seen from 100 it is 50 and 150. A light at 0.5 lies inside
    // the sphere and changes nothing.
    struct Case {
        const char* what;
        Vec3 eye;
        bool light;
        Vec3 lightAt;
        double nearUnscaled;  // scaled by (pi/12) / fov when no light widens the sphere
        double farDistance;
        bool scaled;
    } cases[] = {
        {"outside", {0, -10, 0}, false, {}, 10 - r, 10 + r, true},
        {"eye inside the sphere", {0, 0, 0.5f}, false, {}, fixedNear, 0.5 + r, true},
        {"far light, eye nearer than it", {0, -10, 0}, true, {0, 0, 50}, fixedNear, 60, false},
        {"far light, eye beyond it", {0, -100, 0}, true, {0, 0, 50}, 50, 150, false},
        {"light inside the sphere", {0, -10, 0}, true, {0.5f, 0, 0}, 10 - r, 10 + r, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vxc_View& v = View(c.eye);
        if (c.light) {
            LightAt(c.lightAt);
        } else {
            // The light of an earlier case would otherwise stay current and widen this one.
            ASSERT_EQ(Vxi_SetCurrentLight(-1), 0);
        }
        // The field of view is in radians, and pi/12 is 15 degrees. A view of 45 degrees would
        // bring near down to a third, 8.268 to 2.756.
        const double scale = c.scaled ? (std::numbers::pi / 12.0) / v.fieldOfView : 1.0;
        EXPECT_NEAR(CalcNearClip(0, nullptr), c.nearUnscaled * scale, 1e-4);
        EXPECT_NEAR(CalcFarClip(0, nullptr), c.farDistance, 1e-4);
        // The current view given by pointer must yield the same as null.
        EXPECT_NEAR(CalcFarClip(0, &v), c.farDistance, 1e-4);
    }
}

TEST_F(FrameSettings, FixedDistancesOnlyInClippingModeOneWhenAskedFor) {
    CubeAtOrigin();
    View({0, -10, 0});
    ASSERT_EQ(Vxi_SetCurrentLight(-1), 0);
    // Taken before the mode changes, to show at the end that mode 1 alone does not bring in the
    // fixed distances: the first argument has to be 1 too.
    const float computedFar = CalcFarClip(0, nullptr);
    EngineState.clippingMode = 1;
    EXPECT_EQ(CalcNearClip(1, nullptr), EngineState.fixedNear);
    EXPECT_EQ(CalcFarClip(1, nullptr), EngineState.fixedFar);
    EXPECT_EQ(CalcFarClip(0, nullptr), computedFar);
    // The engine's clipping routines are these.
    EXPECT_EQ(FarClipDistance(0), computedFar);
}

TEST_F(FrameSettings, TheDrawnGridWidensTheClippingBox) {
    CubeAtOrigin();
    ASSERT_EQ(Vxi_SetClippingVolume(10, 10, 10, 10, 10, 10, 100, 50), 0);
    Vxc_View& v = View({0, -10, 0});
    ASSERT_EQ(Vxi_SetCurrentLight(-1), 0);
    EngineState.gridMode = 2;
    // t is half the width seen at the origin, 10 away from the eye, and u is half of that. The
    // grid reaches 1.5 times as far, but the box does not shrink below the cube's half size of 1.
    // With t = 4 the half sizes are 6, 3 and 1, the radius is sqrt(46), about 6.78, and far is
    // 16.78.
    const double t = std::tan(v.fieldOfView / 2.0) * 10.0, u = t * 0.5;
    const double hx = std::max(1.0, 1.5 * t), hy = std::max(1.0, 1.5 * u);
    const double r = std::sqrt(hx * hx + hy * hy + 1.0);
    EXPECT_NEAR(CalcFarClip(0, nullptr), 10.0 + r, 1e-4);
}

TEST_F(FrameSettings, AnEmptySceneSeenFromItsCentreStillGivesAUsableProjection) {
    View({1e-6f, 0, 0});  // eye on the centre of an empty box
    ASSERT_EQ(Vxi_SetCurrentLight(-1), 0);
    float n = CalcNearClip(0, nullptr), f = CalcFarClip(0, nullptr);
    // A perspective projection needs a near distance above zero and a far one beyond it; equal
    // values would make it divide by zero.
    EXPECT_TRUE(std::isfinite(n) && std::isfinite(f));
    EXPECT_GT(n, 0.0f);
    EXPECT_GT(f, n);
}

TEST_F(FrameSettings, SwitchesAndColoursAreStoredAsTheExportsSay) {
    struct Case {
        int32_t given, stored;
    };
    // Values outside the known modes end as 0, not as the nearest mode: 5 gives 0, not 2.
    for (Case c : {Case{5, 0}, {2, 2}, {-1, 0}, {1, 1}}) {
        EXPECT_EQ(Vxi_SetPartsDispMode(c.given), 0);
        EXPECT_EQ(Vxi_GetPartsDispMode(), c.stored) << c.given;
    }
    for (Case c : {Case{2, 0}, {1, 1}, {0, 0}}) {
        EXPECT_EQ(Vxi_SetHandleSW(c.given), 0);
        EXPECT_EQ(EngineState.handleSwitch, c.stored) << c.given;
    }
    // Each of the three values has a hex digit of its own, the first in the lowest: 1, 2, 3
    // becomes 0x321. 15 ends as 7 in each digit.
    EXPECT_EQ(Vxi_SetHandleControlSW(15, 15, 15), 0);
    EXPECT_EQ(EngineState.handleControl, 0x777);
    EXPECT_EQ(Vxi_SetHandleControlSW(1, 2, 3), 0);
    EXPECT_EQ(EngineState.handleControl, 0x321);
    EXPECT_EQ(Vxi_SetHandleSW(1), 0);

    // Background colours by kind: 5 both, 4 the plan views, others the
    // perspective area.
    uint32_t c = 0;
    EXPECT_EQ(Vxi_SetBackColor(5, 0x112233), 0);
    EXPECT_EQ(Vxi_SetBackColor(3, 0x445566), 0);
    EXPECT_EQ(Vxi_GetBackColor(4, &c), 0);
    EXPECT_EQ(c, 0x112233u);
    EXPECT_EQ(Vxi_GetBackColor(0, &c), 0);
    EXPECT_EQ(c, 0x445566u);
    // Kind 4 must leave the perspective colour that kind 3 set before.
    EXPECT_EQ(Vxi_SetBackColor(4, 0x778899), 0);
    EXPECT_EQ(EngineState.perspBackColour, 0x445566u);
    EXPECT_EQ(Vxi_SetGridColor(0x010203), 0);
    EXPECT_EQ(Vxi_GetGridColor(&c), 0);
    EXPECT_EQ(c, 0x010203u);
    EXPECT_EQ(Vxi_GetAxisColor(nullptr), VXE_NONE);

    // The fog getter keeps the error of the export before it.
    EXPECT_EQ(Vxi_SetFogMode(9), 0);  // stored as given
    EXPECT_EQ(Vxi_GetZoomFactor(nullptr, nullptr), VXE_NONE);
    EXPECT_EQ(Vxi_GetFogMode(), 9);
    EXPECT_EQ(g_lastErrorCode, VXE_NONE);
}

TEST_F(FrameSettings, ZoomAndSensorModeReachTheirOwners) {
    // Static so that the hook lambdas can reach them without a capture. Statics keep their values
    // when the test is repeated, hence the reset below.
    static float zoomSeen;
    static std::vector<int32_t> refreshed;
    zoomSeen = 0;
    refreshed.clear();
    g_backImageZoomHook = [](float z) { zoomSeen = z; };
    g_refreshSensorMarksHook = [](int32_t parts) { refreshed.push_back(parts); };
    float zx = 2.5f, zy = 1.5f, ox = 0, oy = 0;
    EXPECT_EQ(Vxi_SetZoomFactor(&zx, &zy), 0);
    EXPECT_EQ(zoomSeen, 2.5f);
    EXPECT_EQ(Vxi_GetZoomFactor(&ox, &oy), 0);
    EXPECT_EQ(ox, 2.5f);
    EXPECT_EQ(oy, 1.5f);
    EXPECT_EQ(Vxi_SetSensorDefineMode(7), 0);
    EXPECT_EQ(EngineState.sensorDefineMode, 1);
    // Exactly one refresh, for the root parts.
    EXPECT_EQ(refreshed, std::vector<int32_t>{0});
    EXPECT_EQ(Vxi_JustifyWindow(), 0);  // no window bound: nothing to repaint
}
