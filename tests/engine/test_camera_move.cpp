/*
 * Drives the camera calls through the public API and judges them by the view they leave behind and
 * by where scene points land in window pixels. The fixture starts the engine for each test with
 * four windows of 400 by 300, of which 0 to 2 are orthogonal and 3 is the perspective one. Tests
 * add boxes, set up the current view, call a camera function and read the view back. The point
 * looked at is not read directly but worked out as eye + direction * distance. The current view
 * and EngineState are shared, so the engine must be initialised before either is used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/camera_move.h"
#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "render/view_settings.h"
#include "base/boundary.h"
#include "support/box_scene.h"
#include "vxeng_api.h"

using namespace vx;
using box_scene::AddBoxBetween;
using box_scene::ChildParts;
using box_scene::ModelOf;

namespace {

// Ignores whatever the engine reports; the tests look at the codes instead.
void Quiet(const char*, const char*, void*) {}

class Camera : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        // One width and height pair for each of the four windows.
        ASSERT_EQ(Vxi_SetClippingVolume(400, 300, 400, 300, 400, 300, 400, 300), 0);
    }
    void TearDown() override {
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    // Looks the view up on every call, because a test may restart the engine in between. There
    // must be a current view.
    static Vxc_View& View() { return *g_viewIndex.currentView(); }
    static void SetWindows(int32_t w, int32_t h) {
        ASSERT_EQ(Vxi_SetClippingVolume(w, h, w, h, w, h, w, h), 0);
    }
    // Every corner of the box projects inside the windows from `first` to
    // the perspective window.
    static void ExpectCornersInside(const Vec3& lo, const Vec3& hi, const std::string& what, int32_t first = 0) {
        for (int32_t window = first; window < 4; ++window)
            for (int32_t c = 0; c < 8; ++c) {
                // The three bits of c choose low or high per axis: c = 5 is high x, low y, high z.
                const Vec3 p{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z};
                int32_t x = -1, y = -1;
                ASSERT_EQ(SceneToWindow(window, p, x, y), 0) << what;
                // Pixels run from 0 to size - 1, so x = 400 is already outside a window 400 wide.
                EXPECT_TRUE(x >= 0 && x < EngineState.pixelWidth[window] && y >= 0 &&
                            y < EngineState.pixelHeight[window])
                    << what << ": corner " << c << " at " << x << ", " << y << " in window " << window;
            }
    }
    // Selector 2 fills the low corner and 3 the high corner of parts 0, the root.
    static void RootBox(Vec3& lo, Vec3& hi) {
        float a[3], b[3];
        ASSERT_EQ(Vxi_GetPartsBoundary(0, 2, a), 0);
        ASSERT_EQ(Vxi_GetPartsBoundary(0, 3, b), 0);
        lo = {a[0], a[1], a[2]};
        hi = {b[0], b[1], b[2]};
    }
};

TEST_F(Camera, WholeSceneFitsShowEveryCorner) {
    struct Scene {
        const char* what;
        void (*build)();
    };
    const Scene scenes[] = {
        {"a cube", [] { AddBoxBetween(ModelOf(0), {-1, -1, -1}, {1, 1, 1}); }},
        {"a town", [] { box_scene::BuildTown(3, 4, 9); }},
        {"a tall tower off the origin", [] { AddBoxBetween(ModelOf(0), {40, 10, 0}, {42, 13, 30}); }},
    };
    struct Look {
        float pitch, yaw, roll;
    };
    const Look looks[] = {{45, -45, 0}, {0, 90, 0}, {80, 10, 0}, {30, 135, 0.4f}, {-20, 200, 0}};
    // Wide, tall, square and very flat windows, so that sometimes the width and sometimes the
    // height limits the fit.
    const int32_t sizes[][2] = {{400, 300}, {300, 400}, {400, 400}, {640, 200}};
    for (const Scene& s : scenes) {
        // Restarts the engine so that the boxes of the previous scene do not enlarge this one's
        // bounds.
        ASSERT_EQ(Vxi_Terminate(), 0);
        ASSERT_EQ(Vxi_Initialize(), 0);
        s.build();
        Vec3 lo{}, hi{};
        RootBox(lo, hi);
        for (const Look& l : looks)
            for (const auto& size : sizes)
                for (float fov : {30.0f, 60.0f}) {
                    // The sizes have to be set before the fits, which depend on the shape of the
                    // windows.
                    SetWindows(size[0], size[1]);
                    Vec3 dir{}, eye{};
                    // Only the direction is used. The eye computed here is dropped, because the
                    // perspective fit places its own.
                    ViewFromAngles(l.pitch, l.yaw, {0, 0, 0}, 1, dir, eye);
                    View().setDirection(dir.x, dir.y, dir.z);
                    View().roll = l.roll;
                    ASSERT_EQ(Vxi_ViewWholePerspective(1, fov, 1), 0);
                    // Runs after the perspective fit and before any corner is checked, so the
                    // check of all four windows also shows that this call leaves the perspective
                    // view intact.
                    ASSERT_EQ(Vxi_ViewWholeOrthogonal(1), 0);
                    EXPECT_EQ(EngineState.currentWindow, 2);
                    ExpectCornersInside(lo, hi,
                                        std::string(s.what) + " pitch " + std::to_string(l.pitch) + " yaw " +
                                            std::to_string(l.yaw) + " " + std::to_string(size[0]) + "x" +
                                            std::to_string(size[1]) + " fov " + std::to_string(fov));
                    // The view looks at the box's centre from the distance it keeps.
                    const Vec3 c = Vec3Midpoint(lo, hi);
                    const Vec3 target = View().eye + View().direction * View().distance;
                    // The tolerance grows with the distance, as float error does: at distance 50
                    // it is 0.051.
                    EXPECT_NEAR(Vec3Length(target - c), 0.0f, 1e-3f * (1 + View().distance)) << s.what;
                    // The angle is passed in degrees and kept in radians, so 60 becomes about
                    // 1.047.
                    EXPECT_NEAR(View().fieldOfView, fov * kDegToRad, 1e-6);
                }
    }
}

TEST_F(Camera, AnEmptySceneFramesFourGridIntervals) {
    ASSERT_EQ(Vxi_ViewWholePerspective(1, 0, 1), 0);
    const float g = 2 * EngineState.gridInterval;
    // Two intervals to each side of the origin make the four. Only window 3 is checked, since no
    // orthogonal fit has been made.
    ExpectCornersInside({-g, -g, -g}, {g, g, g}, "empty scene", 3);
    const Vec3 target = View().eye + View().direction * View().distance;
    EXPECT_NEAR(Vec3Length(target), 0.0f, 1e-3f);
    // The closer fit of factor 0.7 comes nearer.
    const float whole = View().distance;
    // The factor scales the distance directly, so 0.7 gives 0.7 of the full fit's distance.
    ASSERT_EQ(Vxi_ViewWholePerspective(1, 0, 0.7f), 0);
    EXPECT_NEAR(View().distance, whole * 0.7f, whole * 1e-5f);
    // A field of view of 0 is accepted above, while 200 degrees is refused.
    EXPECT_EQ(Vxi_ViewWholePerspective(1, 200, 1), VXE_FIELD_OF_VIEW);
}

TEST_F(Camera, ThePlanFitKeepsTheCameraMarkInView) {
    AddBoxBetween(ModelOf(0), {-1, -1, 0}, {1, 1, 2});
    ASSERT_EQ(Vxi_SetCameraMode(1), 0);
    // Far outside the box, so a plan fitted to the box alone would leave the eye out of the
    // windows.
    View().eye = {30, -20, 12};
    ASSERT_EQ(Vxi_ViewWholeOrthogonal(1), 0);
    for (int32_t window = 0; window < 3; ++window) {
        int32_t x = -1, y = -1;
        ASSERT_EQ(SceneToWindow(window, View().eye, x, y), 0);
        EXPECT_TRUE(x >= 0 && x < 400 && y >= 0 && y < 300) << window;
    }
}

TEST_F(Camera, BoundaryOfTheSelection) {
    int32_t rootModel = ModelOf(0);
    AddBoxBetween(rootModel, {0, 0, 0}, {1, 1, 1});
    int32_t shape = AddBoxBetween(rootModel, {5, 5, 5}, {6, 7, 8});
    // The parts sits at x = 10, so its box from 0 to 2 has to be reported as 10 to 12, in scene
    // coordinates. With nothing selected the bounds join all three boxes, giving (0, 0, 0) to (12,
    // 7, 8).
    int32_t child = ChildParts(0, {10, 0, 0});
    AddBoxBetween(ModelOf(child), {0, 0, 0}, {2, 2, 2});
    struct Case {
        const char* what;
        void (*select)(int32_t, int32_t);
        Vec3 lo, hi;
    };
    const Case cases[] = {
        {"nothing: the current parts", [](int32_t, int32_t) { Vxi_SelectParts(-1); }, {0, 0, 0}, {12, 7, 8}},
        {"a parts", [](int32_t c, int32_t) { Vxi_SelectParts(c); }, {10, 0, 0}, {12, 2, 2}},
        {"a shape", [](int32_t, int32_t s) { Vxi_SelectShape(Vxi_GetPartsModelIndex(0), s); }, {5, 5, 5}, {6, 7, 8}},
    };
    for (const Case& c : cases) {
        c.select(child, shape);
        float lo[3] = {}, hi[3] = {};
        ASSERT_EQ(Vxi_GetCurrentBoundary(lo, hi), 0);
        EXPECT_NEAR(lo[0], c.lo.x, 1e-5) << c.what;
        EXPECT_NEAR(lo[1], c.lo.y, 1e-5) << c.what;
        EXPECT_NEAR(hi[1], c.hi.y, 1e-5) << c.what;
        EXPECT_NEAR(hi[2], c.hi.z, 1e-5) << c.what;
    }
    // A selected shape while the current parts shows no model: untouched.
    ASSERT_EQ(Vxi_SetCurrentParts(child), 0);
    ASSERT_GE(Vxi_DivorceModel(child), 0);
    EngineState.selectedShape = 0;
    // -9 lies outside every box here, so a value written by the call would show.
    float lo[3] = {-9, -9, -9}, hi[3] = {-9, -9, -9};
    ASSERT_EQ(Vxi_GetCurrentBoundary(lo, hi), 0);
    EXPECT_EQ(lo[0], -9);
    EXPECT_EQ(hi[2], -9);
}

TEST_F(Camera, DraggingTheCameraMark) {
    Vxc_View& v = View();
    // Puts eye and target back before each case, since a drag changes the view for good.
    auto place = [&v] {
        v.eye = {0, -10, 5};
        v.setDirection(0, 1, 0);
        v.distance = 10;  // the target at (0, 0, 5)
    };
    // Passes the address of x as an array of three floats, so x, y and z must lie next to each
    // other in Vec3. The new point goes before the old one.
    auto drag = [](Vec3 from, Vec3 to) { return Vxi_MoveCamera(2, &to.x, &from.x); };
    EngineState.orthoScale = 1;  // grabs within 0.09
    struct Case {
        const char* what;
        // The first two presses are about 0.054 from their mark, inside the reach of 0.09; (4, 4)
        // is near neither, so both marks move. The z of 7 differs from the marks' 5 and must not
        // matter in the plan.
        Vec3 press;
        Vec3 eye, target;  // after a move of (3, 1)
    };
    const Case cases[] = {
        {"the target", {0.05f, 0.02f, 7}, {0, -10, 5}, {3, 1, 5}},
        {"the eye", {-0.05f, -10.02f, 7}, {3, -9, 5}, {0, 0, 5}},
        {"both", {4, 4, 7}, {3, -9, 5}, {3, 1, 5}},
    };
    for (const Case& c : cases) {
        place();
        // Half of the move, to be continued by a second call from where the first ended. For the
        // target that is (1.55, 0.52), still 0.054 from the target, now at (1.5, 0.5).
        const Vec3 half = c.press + Vec3{1.5f, 0.5f, 0};
        ASSERT_EQ(drag(c.press, half), 0);
        ASSERT_EQ(drag(half, c.press + Vec3{3, 1, 0}), 0);  // the same drag goes on
        const Vec3 target = v.eye + v.direction * v.distance;
        EXPECT_NEAR(Vec3Length(v.eye - c.eye), 0, 1e-4) << c.what;
        EXPECT_NEAR(Vec3Length(target - c.target), 0, 1e-4) << c.what;
    }
    EXPECT_EQ(Vxi_MoveCamera(3, &v.eye.x, &v.eye.x), VXE_WINDOW_NUMBER);
    EXPECT_EQ(g_lastErrorCode, VXE_WINDOW_NUMBER);
    // The eye dragged onto the target keeps its direction.
    place();
    ASSERT_EQ(drag({0, -10, 0}, {0, 0, 0}), 0);
    // With eye and target in one place there is no vector to take a direction from, so the old one
    // has to stay.
    EXPECT_EQ(v.distance, 0.0f);
    EXPECT_NEAR(v.direction.y, 1.0f, 1e-6);
}

TEST_F(Camera, TurningAboutTheSelectionAndByStep) {
    const Vec3 eye{10, 0, 0}, dir{-1, 0, 0}, pivot{0, 0, 0};
    // Far more than a full turn up or down. The eye has to stop at 89.98 degrees, just short of
    // straight above or below the pivot, and still keep its radius of 10 and look at the pivot.
    for (float dy : {1e5f, -1e5f}) {
        ASSERT_EQ(Vxi_RotateViewAgainstSelection(&eye.x, &dir.x, 10, &pivot.x, 0, dy), 0);
        const Vec3 e = View().eye;
        const float elevation = std::atan2(e.z, std::hypot(e.x, e.y)) * kRadToDeg;
        EXPECT_NEAR(std::fabs(elevation), 89.98f, 1e-3) << dy;
        EXPECT_NEAR(Vec3Length(e), 10.0f, 1e-4) << dy;
        EXPECT_NEAR(Vec3Dot(View().direction, Vec3Normalized(pivot - e)), 1.0f, 1e-5) << dy;
    }
    // A small turn to the side keeps the radius and looks at the pivot.
    ASSERT_EQ(Vxi_RotateViewAgainstSelection(&eye.x, &dir.x, 10, &pivot.x, 100, 0), 0);
    EXPECT_NEAR(Vec3Length(View().eye), 10.0f, 1e-4);
    // 100 units to the side turn the eye by half a radian, so one unit is 0.005.
    EXPECT_NEAR(std::atan2(View().eye.y, View().eye.x), -0.5, 1e-5);

    View().direction = {1, 0, 0};
    const float quarter = 157.07963f;  // x 0.01 radians
    // 157.07963 * 0.01 is a quarter turn, which takes (1, 0, 0) to (0, 1, 0).
    ASSERT_EQ(Vxi_RotateCamera(2, &quarter), 0);
    EXPECT_NEAR(View().direction.y, 1.0f, 1e-5);
    // Written straight into the field with length 5, so that the call has something to normalise:
    // 3 / 5 and 4 / 5.
    View().direction = {0, 3, 4};
    ASSERT_EQ(Vxi_RotateCamera(3, &quarter), 0);  // normalised only
    EXPECT_NEAR(View().direction.y, 0.6f, 1e-6);
    EXPECT_NEAR(View().direction.z, 0.8f, 1e-6);
    EXPECT_EQ(Vxi_RotateCamera(4, &quarter), VXE_WINDOW_NUMBER);
    // The refused window number leaves the direction as it was.
    EXPECT_NEAR(View().direction.y, 0.6f, 1e-6);
    ASSERT_EQ(Vxi_ViewInitialize(), 0);
    // The starting direction has length 1, as 0.25 + 0.25 + 0.5 shows, and looks down at 45
    // degrees.
    EXPECT_NEAR(View().direction.x, -0.5f, 1e-6);
    EXPECT_NEAR(View().direction.y, 0.5f, 1e-6);
    EXPECT_NEAR(View().direction.z, -0.70710678f, 1e-6);
}

TEST_F(Camera, DegenerateBoxesAndWindowsStayFinite) {
    // Edges of about 0.00001, small but not zero.
    AddBoxBetween(ModelOf(0), {5, 5, 5}, {5.00001f, 5.00001f, 5.00001f});
    // A window without height would put a zero into a ratio of width to height.
    EngineState.pixelHeight[3] = 0;
    ASSERT_EQ(Vxi_ViewWholePerspective(1, 0, 1), 0);
    ASSERT_EQ(Vxi_ViewWholeOrthogonal(1), 0);
    for (float v : {View().eye.x, View().eye.y, View().eye.z, View().distance, EngineState.orthoScale,
                    EngineState.gridInterval})
        EXPECT_TRUE(std::isfinite(v));
    // A scale of 0 is finite too, so it needs a check of its own.
    EXPECT_GT(EngineState.orthoScale, 0.0f);
}

}  // namespace
