// Light marks on the recording GL back end (colour, size, where each kind
// is drawn) and the light drag of each kind in each area, with the drag
// memory that tells a new drag from one under way.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/vector.h"
#include "base/gl_context.h"
#include "base/gl_layer.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void quietHandler(const char*, const char*, void*) {}

// The tolerance applies to each component separately; passing 0 demands exact equality.
void ExpectNear(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The model-view matrix that the recorded calls build, as a linear part and
// a translation: p -> m p + t.
struct Affine {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t{0, 0, 0};

    Vec3 linear(const Vec3& p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
    }
    Vec3 apply(const Vec3& p) const { return linear(p) + t; }
    // this = this x r (GL multiplies the current matrix on the right).
    void multiply(const float r[3][3]) {
        // The product goes to a temporary because each row of m is still being read while its new
        // values are formed. The translation stays as it is: r has none, so m (r p) + t changes
        // only the linear part.
        float out[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[i][j] = m[i][0] * r[0][j] + m[i][1] * r[1][j] + m[i][2] * r[2][j];
        std::copy(&out[0][0], &out[0][0] + 9, &m[0][0]);
    }
};

// Line strips of the recorded calls, in scene coordinates.
std::vector<std::vector<Vec3>> ReplayStrips(const gl::GlRecorder& rec) {
    // The stack starts with a single identity matrix, so the strips come out in the coordinates
    // that were current when recording began.
    std::vector<Affine> stack{Affine()};
    std::vector<std::vector<Vec3>> strips;
    for (const gl::GlCall& c : rec.calls()) {
        // The reference is taken anew for each call, since push_back may move the stack's elements
        // and a pop removes the top one.
        Affine& a = stack.back();
        switch (c.op) {
        case gl::GlOp::PushMatrix:
            stack.push_back(a);
            break;
        case gl::GlOp::PopMatrix:
            stack.pop_back();
            break;
        case gl::GlOp::Translatef:
            // The offset passes through the current linear part first, as in GL: after a scale by
            // 2, a translation by (1, 0, 0) moves the origin by 2.
            a.t = a.apply({float(c.args[0]), float(c.args[1]), float(c.args[2])});
            break;
        case gl::GlOp::Scalef: {
            const float s[3][3] = {{float(c.args[0]), 0, 0}, {0, float(c.args[1]), 0}, {0, 0, float(c.args[2])}};
            a.multiply(s);
            break;
        }
        case gl::GlOp::Rotatef: {
            const double th = c.args[0] * kDegToRad;
            Vec3 u = Vec3Normalized({float(c.args[1]), float(c.args[2]), float(c.args[3])});
            const float co = float(std::cos(th)), si = float(std::sin(th)), k = 1 - co;
            // This is the axis-angle rotation matrix, with k = 1 - cos. For 90 degrees about z the
            // first two rows are (0, -1, 0) and (1, 0, 0), so the x axis turns to the y axis. The
            // axis is normalised beforehand, as glRotatef does.
            const float r[3][3] = {{co + u.x * u.x * k, u.x * u.y * k - u.z * si, u.x * u.z * k + u.y * si},
                                   {u.y * u.x * k + u.z * si, co + u.y * u.y * k, u.y * u.z * k - u.x * si},
                                   {u.z * u.x * k - u.y * si, u.z * u.y * k + u.x * si, co + u.z * u.z * k}};
            a.multiply(r);
            break;
        }
        case gl::GlOp::DrawArrays: {
            // Another primitive fails the test here, but its vertices are still collected, so
            // later checks may fail along with it.
            EXPECT_EQ(c.args[0], GL_LINE_STRIP);
            std::vector<Vec3> strip;
            for (std::size_t i = 0; i + 2 < c.data.size(); i += 3)
                strip.push_back(a.apply({c.data[i], c.data[i + 1], c.data[i + 2]}));
            strips.push_back(strip);
            break;
        }
        // Colour and other state calls do not affect positions. A mark drawn with a further kind
        // of matrix call would need its own case above, or its strips would come out misplaced.
        default:
            break;
        }
    }
    EXPECT_EQ(stack.size(), 1u) << "pushes and pops pair up";
    return strips;
}

// Centre of the bounding box of strips [from, to).
Vec3 BoxCentre(const std::vector<std::vector<Vec3>>& strips, std::size_t from, std::size_t to, Vec3* half = nullptr) {
    // The bounds start inside out so that the first point sets both. An empty range leaves them
    // so: the centre is then 0 and the half size negative.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (std::size_t s = from; s < to; ++s)
        for (const Vec3& p : strips[s]) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    if (half) *half = (hi - lo) * 0.5f;
    return (lo + hi) * 0.5f;
}

// Runs each test on a freshly initialised engine with GL calls going to the recorder. Tests set up
// light 0 directly in the table, then draw or drag it through the exports.
class LightMarks : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler goes in before initialisation and comes out after termination, so it is in
        // place for messages from both.
        Vxi_SetMessageHandler(quietHandler, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        rec = &gl::InstallRecordingBackend();
        gl::EnableClientState(GL_VERTEX_ARRAY);
        EngineState.currentWindow = 0;
        EngineState.orthoScale = 2.0f;
        // The drag memory is a global that outlives a test, so it is reset to keep one test's last
        // point from continuing a drag in the next.
        g_lightDrag = LightDragMemory();
    }
    void TearDown() override {
        gl::InstallRealBackend();
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // Overwrites light 0, which exists after initialisation, without going through Vxi_SetLight.
    // The returned reference is the table's own record, so a test sees through it what
    // Vxi_MoveLight changes.
    Vxc_Light& light(int32_t kind, Vec3 location, Vec3 direction, float cutOff = 30.0f, int32_t on = 1) {
        Vxc_Light& l = *g_lightIndex.light(0);
        l.kind = kind;
        l.location = location;
        l.direction = Vec3Normalized(direction);
        l.cutOff = cutOff;
        l.on = on;
        return l;
    }

    // The mark of light 0 drawn through the export; its strips.
    std::vector<std::vector<Vec3>> draw() {
        EXPECT_EQ(Vxi_SetCurrentLight(0), 0);
        // Clearing after the light is selected leaves only the drawing's own calls in the
        // recorder.
        rec->clear();
        // The value 9 is a marker: finding 0 afterwards proves that the export set the code
        // itself.
        g_lastErrorCode = 9;
        EXPECT_EQ(Vxi_DrawCurrentLight(), 0);
        EXPECT_EQ(g_lastErrorCode, 0);
        return ReplayStrips(*rec);
    }

    gl::GlRecorder* rec = nullptr;
};

TEST_F(LightMarks, EachKindIsDrawnAtTheLightInItsSwitchColour) {
    const Vec3 location{1, 2, 3};
    const float s = 2.0f;  // orthoScale in a plan area

    // Point light, on: a yellow ball of radius 0.05 s around the location.
    light(kLightPoint, location, {0, 0, -1});
    auto strips = draw();
    EXPECT_EQ(rec->lines(gl::GlOp::Color3f), std::vector<std::string>{"Color3f 1 1 0"});
    ASSERT_EQ(strips.size(), 26u);
    for (const auto& st : strips) EXPECT_EQ(st.size(), 13u);
    Vec3 half;
    ExpectNear(BoxCentre(strips, 0, 26, &half), location);
    // With s = 2 the ball's half size is 0.1 along each axis.
    ExpectNear(half, {0.05f * s, 0.05f * s, 0.05f * s});

    // Parallel light, off: a blue ball behind the light at -s x direction,
    // and a line along the direction.
    const Vec3 d = Vec3Normalized({1, 0, -1});
    light(kLightParallel, location, d, 30.0f, 0);
    strips = draw();
    EXPECT_EQ(rec->lines(gl::GlOp::Color3f), std::vector<std::string>{"Color3f 0 0 1"});
    ASSERT_EQ(strips.size(), 27u);
    // The expected centre is measured from the scene origin, about (-1.414, 0, 1.414); the
    // location (1, 2, 3) plays no part for a parallel light.
    ExpectNear(BoxCentre(strips, 0, 26), d * -s);
    ASSERT_EQ(strips[26].size(), 2u);
    ExpectNear(Vec3Normalized(strips[26][1] - strips[26][0]), d);

    // Spot lights: the cone's apex at the location and its axis along the
    // direction, downwards, upwards and level.
    for (Vec3 dir : {Vec3{1, 1, -1}, Vec3{-1, 0.5f, 2}, Vec3{0, 1, 0}, Vec3{-1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << dir.x << " " << dir.y << " " << dir.z);
        light(kLightSpot, location, dir, 30.0f);
        strips = draw();
        ASSERT_EQ(strips.size(), 10u + 13u + 1u);  // half ball, cone lines, rim
        for (std::size_t i = 10; i < 23; ++i) ExpectNear(strips[i][0], location);
        // The rim has 13 points, the last repeating the first. The loop leaves that one out and
        // weights the other twelve by 1/12, since counting it twice would pull the centre towards
        // it. The centre should lie 1.5 x cos 30 x 2, about 2.6, from the apex.
        const std::vector<Vec3>& rim = strips[23];
        Vec3 centre{0, 0, 0};
        for (std::size_t i = 0; i + 1 < rim.size(); ++i) centre = centre + rim[i] * (1.0f / 12);
        ExpectNear(Vec3Normalized(centre - location), Vec3Normalized(dir), 1e-3f);
        // Cone height 1.5 cos(cut-off) in mark units.
        EXPECT_NEAR(Vec3Length(centre - location), 1.5f * std::cos(30.0 * kDegToRad) * s, 1e-3);
        // The half ball lies behind the light.
        EXPECT_LT(Vec3Dot(BoxCentre(strips, 0, 10) - location, dir), 0.0f);
    }
}

TEST_F(LightMarks, SizeInThePerspectiveAreaFollowsTheCurrentView) {
    EngineState.currentWindow = kPerspectiveArea;
    const Vxc_View& v = *g_viewIndex.currentView();
    // The scale follows the view's half angle and the length of its eye vector. A field of view of
    // 60 degrees and a length of 10 would give 0.577 x 10 x 0.5 = 2.89, and a ball radius of about
    // 0.144.
    const float s = std::tan(v.fieldOfView / 2) * Vec3Length(v.eye) * 0.5f;
    light(kLightPoint, {0, 0, 0}, {0, 0, -1});
    Vec3 half;
    auto strips = draw();
    BoxCentre(strips, 0, strips.size(), &half);
    EXPECT_NEAR(half.z, 0.05f * s, 1e-5);
}

TEST_F(LightMarks, NothingIsDrawnWithoutACurrentLight) {
    EXPECT_EQ(Vxi_SetCurrentLight(-1), 0);
    rec->clear();
    EXPECT_EQ(Vxi_DrawCurrentLight(), 0);
    EXPECT_EQ(rec->size(), 0u);
    // An empty slot as the current light draws nothing either.
    EXPECT_EQ(Vxi_SetCurrentLight(1), 0);
    EXPECT_EQ(Vxi_DrawCurrentLight(), 0);
    EXPECT_EQ(rec->size(), 0u);
}

// ---- dragging -------------------------------------------------------------------

TEST_F(LightMarks, DragMovesEachKindInTheAreasPlane) {
    const Vec3 far{1e6f, 1e6f, 1e6f};  // last point: every case starts a new drag
    // p0 is the previous mouse point and p1 the new one; unit becomes orthoScale. The light starts
    // at (1, 2, 3) with a cut-off of 30. Point, perspective: the step (1, 2, 6) gives (2, 4, 9).
    // Parallel: step / unit is subtracted from the direction, so (0, 0, -1) less (1, 0, 0) is (-1,
    // 0, -1). A spot light pressed elsewhere adds it instead. At the handle, the cut-off grows by
    // 10 degrees per unit: a step of 1 at unit 2 turns 30 into 35.
    struct Case {
        const char* what;
        int32_t kind, area;
        float unit;
        Vec3 direction;
        Vec3 p1, p0;
        Vec3 location, wantDirection;
        float cutOff;
        int32_t state;  // spot lights
    } cases[] = {
        {"point, top: x, y at the mouse", kLightPoint, 2, 1, {0, 0, -1}, {4, 5, 9}, {3, 3, 3}, {4, 5, 3}, {0, 0, -1}, 30, 0},
        {"point, front: x, z", kLightPoint, 0, 1, {0, 0, -1}, {4, 5, 9}, {3, 3, 3}, {4, 2, 9}, {0, 0, -1}, 30, 0},
        {"point, side: y, z", kLightPoint, 1, 1, {0, 0, -1}, {4, 5, 9}, {3, 3, 3}, {1, 5, 9}, {0, 0, -1}, 30, 0},
        {"point, perspective: by the step", kLightPoint, 3, 1, {0, 0, -1}, {4, 5, 9}, {3, 3, 3}, {2, 4, 9}, {0, 0, -1}, 30, 0},
        {"parallel, front", kLightParallel, 0, 1, {0, 0, -1}, {1, 0, 0}, {0, 0, 0}, {1, 2, 3}, {-1, 0, -1}, 30, 0},
        {"parallel, top: z of the step ignored, step / unit", kLightParallel, 2, 2, {0, 0, -1}, {2, 0, 5}, {0, 0, 0},
         {1, 2, 3}, {-1, 0, -1}, 30, 0},
        {"spot, top: pressed at the location", kLightSpot, 2, 1, {1, 0, 0}, {2.1f, 3.1f, 7}, {1.1f, 2.1f, 0},
         {2, 3, 3}, {1, 0, 0}, 30, 0},
        {"spot, top: pressed at the handle", kLightSpot, 2, 2, {1, 0, 0}, {4.5f, 2.1f, 0}, {3.5f, 2.1f, 0}, {1, 2, 3},
         {1, 0, 0}, 35, 2},
        {"spot, top: pressed elsewhere", kLightSpot, 2, 1, {1, 0, 0}, {5, 6, 0}, {5, 5, 0}, {1, 2, 3}, {1, 1, 0}, 30, 1},
        {"spot, side: handle, cut-off by y", kLightSpot, 1, 1, {0, 1, 0}, {9, 3.7f, 3}, {9, 3.2f, 3}, {1, 2, 3},
         {0, 1, 0}, 35, 2},
        {"spot, perspective: the ray hits the location", kLightSpot, 3, 1, {1, 0, 0}, {1, 2, 3}, {0.5f, 1.5f, 2.5f},
         {1.5f, 2.5f, 3.5f}, {1, 0, 0}, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineState.orthoScale = c.unit;
        Vxc_Light& l = light(c.kind, {1, 2, 3}, c.direction);
        g_lightDrag.last = far;
        // The marker -1 is no state the cases expect, so a spot case that wants 0 passes only if
        // the call stores it.
        g_lightDrag.state = -1;
        g_lastErrorCode = 9;
        // The address of x stands for three floats in a row, so the call relies on Vec3 keeping x,
        // y and z together in that order.
        EXPECT_EQ(Vxi_MoveLight(c.area, 0, &c.p1.x, &c.p0.x), 0);
        EXPECT_EQ(g_lastErrorCode, 0);
        ExpectNear(l.location, c.location);
        ExpectNear(l.direction, Vec3Normalized(c.wantDirection));
        EXPECT_FLOAT_EQ(l.cutOff, c.cutOff);
        // State 0 means the location was pressed, 2 the handle and 1 anything else. For the other
        // kinds the column is a filler and is not checked.
        if (c.kind == kLightSpot) {
            EXPECT_EQ(g_lightDrag.state, c.state);
        }
        // The new point has to be remembered exactly, since the next call's previous point is
        // compared with it.
        ExpectNear(g_lightDrag.last, c.p1, 0.0f);
    }
}

TEST_F(LightMarks, ANewDragStartsWhenThePreviousPointIsNotTheLastOneHandled) {
    EngineState.orthoScale = 1.0f;
    Vxc_Light& l = light(kLightSpot, {1, 2, 3}, {1, 0, 0});  // handle at (2.2, 2)
    g_lightDrag.last = {-50, -50, 0};
    // Uses the top area, where x and y count. A drag goes on when p0 repeats the p1 of the step
    // before.
    auto step = [&](Vec3 p1, Vec3 p0) { EXPECT_EQ(Vxi_MoveLight(2, 0, &p1.x, &p0.x), 0); };

    step({2.7f, 2, 0}, {2.2f, 2, 0});  // pressed at the handle
    EXPECT_EQ(g_lightDrag.state, 2);
    EXPECT_FLOAT_EQ(l.cutOff, 35.0f);
    // The previous point (2.7, 2) is no longer at the handle, but it matches the last point
    // handled, so state 2 is kept and a step of 1 adds 10 degrees.
    step({3.7f, 2, 0}, {2.7f, 2, 0});  // goes on from the last point, away from the handle
    EXPECT_EQ(g_lightDrag.state, 2);
    EXPECT_FLOAT_EQ(l.cutOff, 45.0f);
    // The last point handled was (3.7, 2), so the same press point (2.7, 2) is now judged afresh
    // and counts as elsewhere. The step (0, 1) is added to the direction (1, 0), and the cut-off
    // stays at 45.
    step({2.7f, 3, 0}, {2.7f, 2, 0});  // another previous point: a new drag, pressed elsewhere
    EXPECT_EQ(g_lightDrag.state, 1);
    ExpectNear(l.direction, Vec3Normalized({1, 1, 0}));
    EXPECT_FLOAT_EQ(l.cutOff, 45.0f);
    step({2.7f, 4, 99}, {2.7f, 3, 42});  // only the depth differs: the same drag
    EXPECT_EQ(g_lightDrag.state, 1);
    ExpectNear(l.location, {1, 2, 3});
}

TEST_F(LightMarks, RefusedDragsChangeNothing) {
    Vxc_Light& l = light(kLightPoint, {1, 2, 3}, {0, 0, -1});
    const Vec3 p1{7, 7, 7}, p0{6, 6, 6};
    // A recognisable last point, unlike both p0 and p1, shows whether a refused call touched the
    // drag memory.
    g_lightDrag.last = {5, 5, 5};
    // Areas outside 0 to 3 give -1801, an index that names no light gives -2 (slot 1 is empty, 99
    // and -1 are outside the table), and a null point gives -3. Each case has a single bad
    // argument, so the order in which the arguments are checked is left open.
    struct Case {
        int32_t area, index;
        const float *p1, *p0;
        int32_t code;
    } cases[] = {
        {4, 0, &p1.x, &p0.x, -1801}, {-1, 0, &p1.x, &p0.x, -1801}, {0, 1, &p1.x, &p0.x, -2},
        {0, 99, &p1.x, &p0.x, -2},   {0, -1, &p1.x, &p0.x, -2},    {0, 0, nullptr, &p0.x, -3},
        {0, 0, &p1.x, nullptr, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area << " " << c.index);
        EXPECT_EQ(Vxi_MoveLight(c.area, c.index, c.p1, c.p0), c.code);
        EXPECT_EQ(g_lastErrorCode, c.code);
        // Zero tolerance means that even a partial or rounded move counts as a change.
        ExpectNear(l.location, {1, 2, 3}, 0.0f);
        ExpectNear(g_lightDrag.last, {5, 5, 5}, 0.0f);
    }
}

}  // namespace
