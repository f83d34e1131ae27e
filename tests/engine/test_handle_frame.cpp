/*
 * Checks the handles around a selection, from the geometry of their frame to ray picking, mark
 * size and drawing. The fixture starts the engine, fixes the window scale in the global
 * EngineState and computes the frame of a unit box into g_handleFrame. Picking and drawing take no
 * frame argument, so a test first computes the frame it wants and then calls them. Drawing is
 * judged from the GL calls that a recording back end collects. Since these globals outlive a test,
 * SetUp sets them afresh and TearDown puts back the control word, the GL back end and the message
 * handler.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/handle_frame.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "render/handle_draw.h"
#include "render/view_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void quietHandler(const char*, const char*, void*) {}

// Compares each component within 1e-5, because scaled and turned points carry rounding errors. The
// label names the point in a failure message.
void ExpectVec(const Vec3& actual, const Vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5) << what;
}

class Handles : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        // The control word is global, so it is kept here for TearDown to restore.
        savedControl = EngineState.handleControl;
        EngineState.handleControl = 0x777;
        // The top window, 2 x 2 units at scale 1: a handle mark is 1/60
        // across and picks within 2.5 marks (0.04167).
        EngineState.currentWindow = 2;
        // Every window gets the same size, so a test that needs another one changes just the entry
        // it uses.
        for (float& v : EngineState.virtualWidth) v = 2.0f;
        for (float& v : EngineState.virtualHeight) v = 2.0f;
        EngineState.orthoScale = 1.0f;
        // The unit box at the origin.
        CalcHandleFrameForBox({0, 0, 0}, {1, 1, 1});
    }
    void TearDown() override {
        EngineState.handleControl = savedControl;
        // Some tests swap in the recording back end, so the real one is put back before the engine
        // shuts down. The quiet handler goes last, which keeps messages from the shutdown quiet
        // too.
        gl::InstallRealBackend();
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    uint16_t savedControl = 0;
};

TEST_F(Handles, FrameOfABoxPlacedAndScaled) {
    // Centre {1, 2, 3} and sizes {2, 2, 2} span 0..2, 1..3 and 2..4. The axis lines stick out by a
    // tenth of the size at both ends: 0 - 0.2 and 2 + 0.2 in x.
    CalcHandleFrameForBox({1, 2, 3}, {2, 2, 2});
    const HandleFrame& f = g_handleFrame;
    ExpectVec(f.corners[0], {0, 1, 2}, "corner 0");
    ExpectVec(f.corners[7], {2, 3, 4}, "corner 7");
    ExpectVec(f.corners[1], {2, 1, 2}, "corner 1 takes max x");
    ExpectVec(f.axisLines[0], {-0.2f, 2, 3}, "x axis line start");
    ExpectVec(f.axisLines[1], {2.2f, 2, 3}, "x axis line end");
    ExpectVec(f.faceCentres[0], {0, 2, 3}, "x minimum face");
    ExpectVec(f.faceCentres[1], {2, 2, 3}, "x maximum face");
    ExpectVec(f.faceCentres[5], {1, 2, 4}, "z maximum face");
    ExpectVec(f.edgeMidpoints[8], {0, 1, 3}, "first z edge midpoint");

    // The 24 edge points are the twelve box edges, each once.
    std::set<std::pair<int, int>> edges;
    // Looks a point up by exact equality, which works as long as the edge ends hold the very
    // values of the corners. It gives -1 for a point that is no corner.
    auto cornerOf = [&](const Vec3& p) {
        for (int c = 0; c < 8; ++c)
            if (p == f.corners[c]) return c;
        return -1;
    };
    for (int s = 0; s < 12; ++s) {
        int a = cornerOf(f.edgeLines[2 * s]), b = cornerOf(f.edgeLines[2 * s + 1]);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        // Corner numbers hold one bit per axis, so the two ends of an edge differ in a single bit.
        // Corners 1 and 3 give 2, an edge; corners 1 and 2 give 3, a face diagonal.
        int differing = a ^ b;
        EXPECT_TRUE(differing == 1 || differing == 2 || differing == 4) << a << "-" << b << " is no edge";
        // The pair is sorted so that 1-3 and 3-1 count as the same edge. Twelve different pairs
        // are then all the edges of the box.
        edges.insert({std::min(a, b), std::max(a, b)});
    }
    EXPECT_EQ(edges.size(), 12u);
}

TEST_F(Handles, AxisLinesStartAtTheLocalOrigin) {
    Vxc_Offset t;
    // This box runs from 0 to 1, so its middle is at 0.5. The lines and face centres are still
    // expected at 0 in the other two axes, which tells the local origin from the box's middle.
    CalcHandleFrame({0, 0, 0}, {1, 1, 1}, t);
    ExpectVec(g_handleFrame.axisLines[0], {-0.1f, 0, 0}, "x start");
    ExpectVec(g_handleFrame.axisLines[1], {1.1f, 0, 0}, "x end");
    ExpectVec(g_handleFrame.faceCentres[4], {0, 0, 0}, "z minimum side");

    // Turned a quarter about z: the local x axis points along world y.
    t.rotation = {0, 0, 90};
    t.position = {5, 0, 0};
    // The rotation comes before the shift: the face centre {0.5, 0, 0} turns to {0, 0.5, 0} and
    // then moves by 5 in x.
    CalcHandleFrame({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, t);
    ExpectVec(g_handleFrame.axes[0], {0, 1, 0}, "turned x axis");
    ExpectVec(g_handleFrame.faceCentres[1], {5, 0.5f, 0}, "turned x maximum face");
}

// Rays straight down in the top window over the unit box at the origin.
TEST_F(Handles, PicksInTheTopWindow) {
    struct Case {
        std::string name;
        uint16_t control;
        int32_t mask;
        Vec3 at;  // where the downward ray passes
        int32_t result, kind, index;
    };
    // Kinds are 0 for the centre, 1 for a face, 2 for a rotation edge and 3 for the box without a
    // handle. A face index is the axis from 1 to 3, negative on the minimum side. Mask 0 restricts
    // nothing. The ray at y = 0.53 passes 0.03 from an x edge, within the 0.04167 limit, so it is
    // the edge's direction that rules it out.
    const Case cases[] = {
        {"centre", 0x777, 0, {0, 0, 0}, 0, 0, 0},
        {"x maximum face", 0x777, 0, {0.5f, 0.01f, 0}, 0, 1, 1},
        {"y minimum face", 0x777, 0, {0, -0.5f, 0}, 0, 1, -2},
        {"z rotation edge", 0x777, 0, {0.5f, 0.5f, 0}, 0, 2, 3},
        {"z faces look along the ray", 0x770, 0, {0, 0, 0}, 0, 3, 0},
        {"x rotation runs across the ray", 0x070, 0, {0, 0.53f, 0}, -1, 99, 99},
        {"interior without a handle", 0x777, 0, {0.2f, 0.2f, 0}, 0, 3, 0},
        {"miss", 0x777, 0, {5, 5, 0}, -1, 99, 99},
        {"centre switched off", 0x776, 0, {0, 0, 0}, 0, 3, 0},
        {"mask: resize only", 0x777, 4, {0, 0, 0}, 0, 3, 0},
        {"mask: rotation only", 0x777, 2, {0.49f, 0.01f, 0}, 0, 3, 0},
        {"handle control 0", 0x000, 0, {0.45f, 0.45f, 0}, 0, 3, 0},
        {"handle control 0, outside", 0x000, 0, {0.52f, 0.52f, 0}, -1, 99, 99},
    };
    for (const Case& c : cases) {
        EngineState.handleControl = c.control;
        // The value 99 is no kind or index, so finding it afterwards shows that a miss leaves both
        // outputs alone.
        int32_t kind = 99, index = 99;
        Vec3 origin{c.at.x, c.at.y, 10};
        // The direction has length 3, so the distances must not depend on a unit vector.
        EXPECT_EQ(PickSelectionHandle(origin, {0, 0, -3}, c.mask, kind, index), c.result) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
}

TEST_F(Handles, CentreWinsOverAFaceOnTheSameRay) {
    // The ray meets the face centre at x = 0.5 before the centre at 0, so coming first along the
    // ray does not decide the pick.
    int32_t kind = -9, index = -9;
    // Along -x through the x maximum face centre and then the centre.
    ASSERT_EQ(PickSelectionHandle({10, 0, 0}, {-1, 0, 0}, 0, kind, index), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(index, 0);
}

TEST_F(Handles, MarkSizeFollowsTheWindow) {
    EXPECT_FLOAT_EQ(HandleMarkSize({0, 0, 0}), 2.0f / 120);
    EngineState.orthoScale = 6.0f;
    // Height 3 times scale 6 gives 18. The width is still 2, so a size taken from it would be 12 /
    // 120 and fail.
    EngineState.virtualHeight[2] = 3.0f;
    EXPECT_FLOAT_EQ(HandleMarkSize({0, 0, 0}), 18.0f / 120);
    // Window 3 is measured in perspective: the size grows with the distance from the eye and the
    // tangent of half the field of view.
    EngineState.currentWindow = 3;
    Vxc_View& v = *g_viewIndex.currentView();
    v.eye = {0, 0, 0};
    ASSERT_EQ(v.setFieldOfView(static_cast<float>(M_PI / 2)), 0);
    EXPECT_FLOAT_EQ(HandleMarkSize({0, 200, 0}), 3.0f);  // tan 45 x 200 x 0.015
    // A handle mark measured at the eye has no size and cannot be picked.
    EXPECT_TRUE(std::isinf(HandleDistance({0, 0, 0}, {0, 1, 0}, {0, 0, 0})));
}

// Drawing order and colours on the recording back end: red edges, blue axis
// lines, then the marks of the enabled handles.
TEST_F(Handles, DrawsTheFrameAndTheEnabledHandles) {
    gl::GlRecorder& rec = gl::InstallRecordingBackend();
    gl::EnableClientState(GL_VERTEX_ARRAY);
    struct Case {
        uint16_t control;
        std::size_t marks;
    };
    // With everything on there are 19 marks: one centre, six faces and twelve edges.
    for (const Case& c : {Case{0x000, 0}, Case{0x777, 19}, Case{0x104, 2 + 1}}) {
        EngineState.handleControl = c.control;
        rec.clear();
        DrawSelectionHandles();
        // The pointers refer to the recorder's own calls, so nothing may be drawn or cleared while
        // they are in use.
        std::vector<const gl::GlCall*> draws;
        for (const gl::GlCall& call : rec.calls())
            if (call.op == gl::GlOp::DrawArrays) draws.push_back(&call);
        ASSERT_EQ(draws.size(), 2 + c.marks) << std::hex << c.control;
        // Argument 2 of DrawArrays is the vertex count: 12 edges and 3 axis lines with two ends
        // each give 24 and 6, and a mark has 32.
        EXPECT_EQ(draws[0]->args[2], 24);
        EXPECT_EQ(draws[1]->args[2], 6);
        for (std::size_t i = 2; i < draws.size(); ++i) EXPECT_EQ(draws[i]->args[2], 32);
        // The edge points go to GL as computed.
        ASSERT_EQ(draws[0]->data.size(), 72u);
        // Three floats per point make 24 points 72 values, so value 3 is the x of the second
        // point.
        EXPECT_EQ(draws[0]->data[3], g_handleFrame.edgeLines[1].x);
        EXPECT_EQ(rec.count(gl::GlOp::PushMatrix), rec.count(gl::GlOp::PopMatrix));
    }
    EngineState.handleControl = 0x777;
    rec.clear();
    DrawSelectionHandles();
    std::vector<std::string> colours = rec.lines(gl::GlOp::Color3f);
    // Five colours serve 21 draws, so marks share a colour instead of setting one each.
    ASSERT_EQ(colours.size(), 5u);
    EXPECT_EQ(colours[0], "Color3f 1 0.133333 0.133333");
    EXPECT_EQ(colours[1], "Color3f 0.133333 0.133333 1");
    EXPECT_EQ(colours[4], "Color3f 1 0.133333 1");
}

// The parts nodes reach the handle code through their hooks, which start-up
// installs.
TEST_F(Handles, SelectedPartsDrawsItsFrame) {
    gl::GlRecorder& rec = gl::InstallRecordingBackend();
    gl::EnableClientState(GL_VERTEX_ARRAY);
    Vxc_Parts& root = *PartsAt(0);
    Vxc_Offset o;
    o.position = {7, 8, 9};
    root.setOffset(o);
    EngineState.selectedParts = 0;
    // This replaces the unit box frame that SetUp computed, so the position checked next can come
    // from the root's offset.
    root.prepareHandleFrame();
    ExpectVec(g_handleFrame.transform.position, {7, 8, 9}, "frame of the selected parts");
    rec.clear();
    root.drawHandles();
    EXPECT_EQ(rec.count(gl::GlOp::DrawArrays), 2u + 19u);
}

}  // namespace
