#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "render/walk.h"
#include "base/boundary.h"
#include "scene/select.h"
#include "support/box_scene.h"
#include "vxeng_api.h"

using namespace vx;
using box_scene::AddBoxBetween;
using box_scene::ChildParts;
using box_scene::ModelOf;

namespace {

void Quiet(const char*, const char*, void*) {}

double g_now = 100.0;
double FakeClock() { return g_now; }

// Unit m, eye height 1.5, step height 0.5 and a collision margin of 0.125
// (1.5 margins = 0.1875), so that the distances below are exact in binary.
class Walk : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        g_walkClock = FakeClock;
        ASSERT_EQ(Vxi_SetUnit(2), 0);
        const float tall = 1.5f, nearMargin = 0.125f;
        ASSERT_EQ(Vxi_SetTall(&tall), 0);
        ASSERT_EQ(Vxi_SetThreshold(0.5f), 0);
        ASSERT_EQ(Vxi_SetFixedNearClip(&nearMargin), 0);
        ASSERT_EQ(Vxi_SetClippingVolume(400, 400, 400, 400, 400, 400, 400, 400), 0);
        floorModel = ModelOf(0);
        AddBoxBetween(floorModel, {-10, -10, -1}, {10, 10, 0});
    }
    void TearDown() override {
        g_walkClock = MonotonicSeconds;
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // One timed step of `seconds` from the eye looking along dir; the result.
    static int32_t Step(int32_t kind, Vec3 eye, Vec3 dir, float d, float e, double seconds = 0.5,
                        int32_t within = -1) {
        Vxi_SetDragMode(0);
        Vxi_WalkAlong(0, &eye.x, &dir.x, 30, 0, 6, 0, 0);  // restarts the clock
        Vxi_WalkAlongWithin(0, 0, &eye.x, &dir.x, 30, 0, 6, 0, 0);
        Vxi_SetDragMode(1);
        g_now += seconds;
        int32_t rc = within < 0 ? Vxi_WalkAlong(kind, &eye.x, &dir.x, 30, 0, 6, d, e)
                                : Vxi_WalkAlongWithin(within, kind, &eye.x, &dir.x, 30, 0, 6, d, e);
        Vxi_SetDragMode(0);
        return rc;
    }
    static Vxc_View& View() { return *g_viewIndex.currentView(); }
    static Vec3 Eye() { return View().eye; }

    int32_t floorModel = -1;
};

// e = -1000 in a 400-pixel window for half a second walks 3 forward.
constexpr float kForward = -1000.0f;
constexpr Vec3 kAlongX{1, 0, 0};

TEST_F(Walk, AWallStopsTheWalkerWhoThenBacksOff) {
    AddBoxBetween(floorModel, {2, -5, 0}, {3, 5, 4});  // its face at x = 2
    EXPECT_EQ(Step(0, {0, 0, 1.5f}, kAlongX, 0, kForward), 0);
    EXPECT_EQ(Eye().x, 2.0f - 0.1875f);
    EXPECT_NEAR(Eye().z, 1.5f, 1e-5);
    // At the stop distance the next step backs off by the whole step.
    EXPECT_EQ(Step(0, Eye(), kAlongX, 0, kForward), 1);
    EXPECT_EQ(Eye().x, 2.0f - 0.1875f - 3.0f);
    EXPECT_EQ(g_lastErrorCode, 0);
}

// The look-ahead reaches one margin (0.125) beyond the step of 3: a wall
// that the step's end would come within the margin of shortens the step to
// 1.5 margins before the wall; a wall at the margin's end or beyond lets the
// whole step through. The same for a walk step and a move in a plan view.
TEST_F(Walk, TheLookAheadReachesOneMarginBeyondTheStep) {
    struct Case {
        float face;  // x of the wall's face
        float eyeX;  // after a step of 3 from x = 0
    };
    const Case cases[] = {
        {2.5f, 2.5f - 0.1875f},     // the step itself would reach the wall
        {3.0625f, 3.0625f - 0.1875f},  // the step ends half a margin before it
        {3.09375f, 3.09375f - 0.1875f},
        {3.125f, 3.0f},  // ends exactly one margin before it
        {3.1875f, 3.0f},
        {3.5f, 3.0f},
    };
    for (const Case& c : cases) {
        const std::string what = "wall at " + std::to_string(c.face);
        int32_t p = ChildParts(0);
        AddBoxBetween(ModelOf(p), {c.face, -5, 0}, {c.face + 1, 5, 4});
        EXPECT_EQ(Step(0, {0, 0, 1.5f}, kAlongX, 0, kForward), 0) << what;
        EXPECT_EQ(Eye().x, c.eyeX) << what << ", walking";
        EXPECT_EQ(Eye().y, 0.0f) << what << ", walking";
        View().eye = {7, 7, 7};
        const Vec3 from{0, 0, 1.5f}, to{3, 0, 1.5f};
        EXPECT_EQ(Vxi_WalkOrthogonal(2, &from.x, &to.x), 0) << what;
        EXPECT_EQ(Eye().x, c.eyeX) << what << ", in the plan view";
        Vxi_DeleteParts(p);
    }
}

// Backing off from a wall is checked for what lies behind.
TEST_F(Walk, BackingOffStopsBeforeWhatIsBehind) {
    AddBoxBetween(floorModel, {2, -5, 0}, {3, 5, 4});
    struct Case {
        const char* what;
        float rearFace;  // x of the face of a wall behind, 0 for none
        float eyeX;      // after the step
    };
    const Case cases[] = {
        {"nothing behind", 0.0f, 1.8125f - 3.0f},
        {"a wall 2.8125 behind", -1.0f, -1.0f + 0.1875f},
        {"a wall closer than 1.5 margins", 1.75f, 1.8125f},
    };
    for (const Case& c : cases) {
        int32_t p = ChildParts(0);
        if (c.rearFace != 0.0f) AddBoxBetween(ModelOf(p), {c.rearFace - 1, -5, 0}, {c.rearFace, 5, 4});
        EXPECT_EQ(Step(0, {1.8125f, 0, 1.5f}, kAlongX, 0, kForward), 1) << c.what;
        EXPECT_FLOAT_EQ(Eye().x, c.eyeX) << c.what;
        Vxi_DeleteParts(p);
    }
}

TEST_F(Walk, StepsAreClimbedUpToTheStepHeight) {
    ASSERT_EQ(Vxi_SetThreshold(0.45f), 0);
    struct Case {
        float stepTop;
        Vec3 eye;  // after one step of 3 from (0, 0, 1.5)
    };
    const Case cases[] = {
        {0.4f, {3, 0, 1.9f}},                // climbed
        {0.5f, {2.0f - 0.1875f, 0, 1.5f}},  // blocked in front of it
    };
    for (const Case& c : cases) {
        int32_t p = ChildParts(0);
        AddBoxBetween(ModelOf(p), {2, -5, 0}, {6, 5, c.stepTop});
        EXPECT_EQ(Step(0, {0, 0, 1.5f}, kAlongX, 0, kForward), 0) << c.stepTop;
        EXPECT_NEAR(Eye().x, c.eye.x, 1e-5) << c.stepTop;
        EXPECT_NEAR(Eye().z, c.eye.z, 1e-5) << c.stepTop;
        Vxi_DeleteParts(p);
    }
}

TEST_F(Walk, WalkingOffATableFallsToTheFloorBelow) {
    // The floor of the fixture is moved down to z = -1; a table top at 0.8.
    Vxi_DeleteModel(floorModel);
    int32_t m = ModelOf(0);
    AddBoxBetween(m, {-3, -3, 0}, {1, 3, 0.8f});
    int32_t lower = ChildParts(0);
    AddBoxBetween(ModelOf(lower), {-10, -10, -2}, {10, 10, -1});
    EXPECT_EQ(Step(0, {0, 0, 2.3f}, kAlongX, 0, kForward), 0);
    EXPECT_NEAR(Eye().x, 3.0f, 1e-5);
    EXPECT_NEAR(Eye().z, -1.0f + 1.5f, 1e-5);
    // With nothing below the ground plane z = 0 is the floor.
    Vxi_DeleteParts(lower);
    EXPECT_EQ(Step(0, {0, 0, 2.3f}, kAlongX, 0, kForward), 0);
    EXPECT_NEAR(Eye().z, 1.5f, 1e-5);
}

TEST_F(Walk, FlyingKindsIgnoreCollisionAndGravity) {
    AddBoxBetween(floorModel, {2, -5, 0}, {3, 5, 4});
    float lo[3], hi[3];
    ASSERT_EQ(Vxi_GetPartsBoundary(0, 2, lo), 0);
    ASSERT_EQ(Vxi_GetPartsBoundary(0, 3, hi), 0);
    const float s = Vec3Length(Vec3{hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}) * 0.5f;
    const Vec3 eye{0, 0, 5};
    struct Case {
        int32_t kind;
        float d, e;
        Vec3 expected;
    };
    const Case cases[] = {
        {1, 0, 200, {s, 0, 5}},         // forward along the heading, through the wall
        {1, 200, 0, {0, s, 5}},         // sideways to the left
        {2, 0, -200, {0, 0, 5 - s}},    // down through the floor
        {4, 0, -200, {s, 0, 5}},        // along the line of sight
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Step(c.kind, eye, kAlongX, c.d, c.e), 0) << c.kind;
        EXPECT_NEAR(Eye().x, c.expected.x, 1e-4) << c.kind;
        EXPECT_NEAR(Eye().y, c.expected.y, 1e-4) << c.kind;
        EXPECT_NEAR(Eye().z, c.expected.z, 1e-4) << c.kind;
    }
    // Zoom within (0, 180) degrees only; bank without limit.
    EXPECT_EQ(Step(6, eye, kAlongX, 0, 100), 0);
    EXPECT_NEAR(View().fieldOfView, 30 * kDegToRad + 0.5, 1e-5);
    const float fov = View().fieldOfView;
    EXPECT_EQ(Step(6, eye, kAlongX, 0, 40000), 0);
    EXPECT_EQ(View().fieldOfView, fov);
    // Orbiting stops short of looking straight down.
    EXPECT_EQ(Step(3, eye, kAlongX, 0, 100000), 0);
    const Vec3 d = View().direction;
    EXPECT_NEAR(std::atan2(-d.z, std::hypot(d.x, d.y)) * kRadToDeg, 89.99, 1e-3);
    EXPECT_EQ(Vxi_WalkAlong(-9, &eye.x, &kAlongX.x, 30, 0, 6, 0, 0), VXE_WALK_KIND);
    EXPECT_EQ(g_lastErrorCode, VXE_WALK_KIND);
}

TEST_F(Walk, TheTimeSliceComesFromAMonotonicClockAndIsCapped) {
    AddBoxBetween(floorModel, {-4, -5, 0}, {-3, 5, 4});  // a wall behind
    struct Case {
        const char* what;
        double seconds;
        double slice;
        float eyeX;
    };
    const Case cases[] = {
        {"a quarter second", 0.25, 0.25, 1.5f},
        {"a long stall", 1000.0, kMaxWalkSlice, 3.0f},
        {"the clock going back", -1000.0, 0.0, 0.0f},
    };
    for (const Case& c : cases) {
        Step(0, {0, 0, 1.5f}, kAlongX, 0, kForward, c.seconds);
        double slice = -1;
        ASSERT_EQ(Vxi_GetWalkSlice(&slice), 0);
        EXPECT_DOUBLE_EQ(slice, c.slice) << c.what;
        EXPECT_NEAR(Eye().x, c.eyeX, 1e-5) << c.what;
    }
    // Kind -3 repeats with the last slice and leaves the clock alone.
    Vec3 eye{0, 0, 1.5f};
    Step(0, eye, kAlongX, 0, kForward, 0.25);
    g_now += 100;
    Vxi_SetDragMode(0);
    EXPECT_EQ(Vxi_WalkAlong(-3, &eye.x, &kAlongX.x, 30, 0, 6, 0, kForward), 0);
    EXPECT_NEAR(Eye().x, 1.5f, 1e-5);
    // With the drag switch off a call only restarts the clock.
    Vxi_SetDragMode(0);
    EXPECT_EQ(Vxi_WalkAlong(0, &eye.x, &kAlongX.x, 30, 0, 6, 0, kForward), 0);
    EXPECT_NEAR(Eye().x, 1.5f, 1e-5);
    double slice = -1;
    Vxi_GetWalkSlice(&slice);
    EXPECT_EQ(slice, 0.0);
}

TEST_F(Walk, NoDivisionByZero) {
    struct Case {
        const char* what;
        int32_t kind;
        Vec3 dir;
        int32_t width, height;
    };
    const Case cases[] = {
        {"walk in a window without a size", 0, kAlongX, 0, 0},
        {"sideways without a size", -1, kAlongX, 0, 0},
        {"vertical without a size", -2, kAlongX, 400, 0},
        {"walk looking straight down", 0, {0, 0, -1}, 400, 400},
        {"sideways fly looking straight down", 2, {0, 0, -1}, 400, 400},
        {"heading looking straight up", 1, {0, 0, 1}, 400, 400},
    };
    for (const Case& c : cases) {
        EngineState.pixelWidth[3] = c.width;
        EngineState.pixelHeight[3] = c.height;
        EXPECT_GE(Step(c.kind, {0, 0, 1.5f}, c.dir, 300, -300), 0) << c.what;
        for (float v : {Eye().x, Eye().y, Eye().z, View().direction.x, View().direction.y, View().direction.z})
            EXPECT_TRUE(std::isfinite(v)) << c.what;
    }
}

TEST_F(Walk, WithinOnlyTheGivenChildCollides) {
    int32_t walls = ChildParts(0), other = ChildParts(0);
    AddBoxBetween(ModelOf(walls), {2, -5, 0}, {3, 5, 4});
    AddBoxBetween(ModelOf(other), {0.5f, 3, 0}, {1, 4, 1});
    // Not scaled by the window: e = -1000 gives a = -80, a step of 12.
    EXPECT_EQ(Step(0, {0, 0, 1.5f}, kAlongX, 0, kForward, 0.5, walls), 0);
    EXPECT_FLOAT_EQ(Eye().x, 1.8125f);
    EXPECT_EQ(Step(0, {0, 0, 1.5f}, kAlongX, 0, kForward, 0.5, other), 0);
    EXPECT_NEAR(Eye().x, 12.0f, 1e-5);
}

TEST_F(Walk, OrthogonalMovesAndTurns) {
    AddBoxBetween(floorModel, {2, -5, 0}, {3, 5, 4});
    struct Case {
        Vec3 from, to, eye;
    };
    const Case cases[] = {
        {{0, 0, 1.5f}, {1, 0, 1.5f}, {1, 0, 1.5f}},
        {{0, 0, 1.5f}, {5, 0, 1.5f}, {1.8125f, 0, 1.5f}},
        {{1.9f, 0, 1.5f}, {5, 0, 1.5f}, {7, 7, 7}},  // 0.1 before the wall: stays
    };
    for (const Case& c : cases) {
        View().eye = {7, 7, 7};
        EXPECT_EQ(Vxi_WalkOrthogonal(2, &c.from.x, &c.to.x), 0);
        EXPECT_NEAR(Eye().x, c.eye.x, 1e-5);
        EXPECT_NEAR(Eye().y, c.eye.y, 1e-5);
        EXPECT_NEAR(Eye().z, c.eye.z, 1e-5);
    }
    View().setDirection(1, 0, 0);
    EXPECT_EQ(Vxi_TurnAround(90), 0);
    EXPECT_NEAR(View().direction.x, 0, 1e-6);
    EXPECT_NEAR(View().direction.y, 1, 1e-6);
}

// A walk through a random scene takes the same path with the bounding-box
// tests as without them.
TEST_F(Walk, PruningKeepsThePath) {
    box_scene::BuildTown(3, 5, 3);
    auto path = [](bool prune) {
        g_pickBoundsTests = prune;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> mouse(-400.0f, 400.0f);
        std::vector<float> trace;
        Vec3 eye{5, 5, 1.5f}, dir{1, 0.3f, 0};
        for (int i = 0; i < 300; ++i) {
            int32_t kind = i % 7 == 6 ? -1 : (i % 11 == 10 ? -2 : 0);
            int32_t rc = Step(kind, eye, dir, mouse(rng), mouse(rng), 0.1);
            eye = Eye();
            dir = View().direction;
            trace.insert(trace.end(), {float(rc), eye.x, eye.y, eye.z, dir.x, dir.y});
        }
        g_pickBoundsTests = true;
        return trace;
    };
    EXPECT_EQ(path(true), path(false));
}

// The walk and camera exports leave no floating-point exception pending.
TEST_F(Walk, FloatingPointFlagsAreClearedOnReturn) {
    const Vec3 eye{0, 0, 1.5f}, pivot{0, 0, 0}, p1{1, 1, 1}, p0{0, 0, 0};
    const float amount = 10;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"WalkAlong", [&] { Vxi_WalkAlong(4, &eye.x, &kAlongX.x, 30, 0, 6, 1, 1); }},
        {"WalkAlongWithin", [&] { Vxi_WalkAlongWithin(0, 4, &eye.x, &kAlongX.x, 30, 0, 6, 1, 1); }},
        {"WalkOrthogonal", [&] { Vxi_WalkOrthogonal(2, &eye.x, &p1.x); }},
        {"TurnAround", [] { Vxi_TurnAround(33); }},
        {"RotateViewAgainstSelection", [&] { Vxi_RotateViewAgainstSelection(&eye.x, &kAlongX.x, 6, &pivot.x, 3, 4); }},
        {"MoveCamera", [&] { Vxi_MoveCamera(2, &p1.x, &p0.x); }},
        {"RotateCamera", [&] { Vxi_RotateCamera(2, &amount); }},
        {"ViewInitialize", [] { Vxi_ViewInitialize(); }},
        {"ViewWholePerspective", [] { Vxi_ViewWholePerspective(1, 0, 1); }},
        {"ViewWholeOrthogonal", [] { Vxi_ViewWholeOrthogonal(1); }},
    };
    Vxi_SetDragMode(1);
    for (const auto& [name, call] : calls) {
        std::feraiseexcept(FE_DIVBYZERO | FE_INEXACT | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW);
        call();
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << name;
    }
}

}  // namespace
