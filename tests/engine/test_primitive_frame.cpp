// What the primitive kinds share: the unit frame and its normal rules, angle
// ranges, division counts, grid meshes and caps, and the compare-then-store
// frame of the parameter exports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "geometry/cube.h"
#include "geometry/face_mesh.h"
#include "geometry/primitive_frame.h"
#include "geometry/primitive_params.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

void quietHandler(const char*, const char*, void*) {}

class PrimitiveFrame : public ::testing::Test {
protected:
    void SetUp() override { Vxi_SetMessageHandler(quietHandler, nullptr); }
    void TearDown() override { Vxi_SetMessageHandler(nullptr, nullptr); }
};

void ExpectNear(const Vec3& a, const Vec3& b, const std::string& what, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST_F(PrimitiveFrame, UnitFrameMapsPointsAndNormals) {
    const vx::UnitFrame f(PrimitiveTransform{{10, 20, 30}, {0, 0, 90}, {2, 4, 8}});
    // Point times size, turned (x to y about z), moved.
    ExpectNear(f.point({0.5f, 0, 0}), {10, 21, 30}, "x corner");
    ExpectNear(f.point({0, 0, -0.5f}), {10, 20, 26}, "bottom centre");
    // A slanted normal is divided by the size before it is turned; a flat one is only turned.
    ExpectNear(f.curvedNormal({1, 0, 1}), vx::Vec3Normalized({0, 0.5f, 0.125f}), "curved");
    ExpectNear(f.flatNormal({0, 0, 1}), {0, 0, 1}, "cap");
    ExpectNear(f.flatNormal({1, 0, 0}), {0, 1, 0}, "turned");
    // Along a flattened axis the normal is that axis.
    const vx::UnitFrame flat(PrimitiveTransform{{0, 0, 0}, {0, 0, 0}, {1, 1, 0}});
    ExpectNear(flat.curvedNormal({0.6f, 0, -0.8f}), {0, 0, -1}, "flattened");
    ExpectNear(flat.curvedNormal({0.6f, 0.8f, 0}), {0.6f, 0.8f, 0}, "in the plane");
}

TEST_F(PrimitiveFrame, AngleRangesAndDivisions) {
    struct Case {
        float start, end, wantStart, wantEnd;
    };
    const Case cases[] = {
        {0, 360, 0, 360},        {30, 90, 30, 90},      {400, 30, 40, 390},   {720, 720, 360, 720},
        {-360, 0, 0, 0},         {-720, -700, 0, 20},   {-400, -10, -40, -10}, {90, 0, 90, 360},
        {10, 800, 10, 80},       {10, 370, 10, 370},    {10, 371, 10, 11},    {-90, 90, -90, 90},
        {1e9f, 0, std::fmod(1e9f, 360.0f), 360}, {0, -1e9f, 0, 360 - std::fmod(1e9f, 360.0f)},
    };
    for (const Case& c : cases) {
        float s = c.start, e = c.end;
        vx::NormalizeAngleRange(s, e);
        std::string what = std::to_string(c.start) + " .. " + std::to_string(c.end);
        EXPECT_FLOAT_EQ(s, c.wantStart) << what;
        EXPECT_FLOAT_EQ(e, c.wantEnd) << what;
        EXPECT_GT(s, -360.0f) << what;
        EXPECT_LE(s, 360.0f) << what;
        EXPECT_LE(s, e) << what;
        EXPECT_LE(e - s, 360.0f) << what;
    }
    // Values that are not numbers return at once.
    float s = std::numeric_limits<float>::infinity(), e = 0;
    vx::NormalizeAngleRange(s, e);
    s = 0, e = -std::numeric_limits<float>::infinity();
    vx::NormalizeAngleRange(s, e);

    EXPECT_EQ(vx::ClampDivisions(2, 3, 64), 3);
    EXPECT_EQ(vx::ClampDivisions(3, 3, 64), 3);
    EXPECT_EQ(vx::ClampDivisions(20, 3, 64), 20);
    EXPECT_EQ(vx::ClampDivisions(65, 3, 64), 64);
    EXPECT_EQ(vx::ClosedFlag(true, 0), 1);
    EXPECT_EQ(vx::ClosedFlag(true, 1), 0);
    EXPECT_EQ(vx::ClosedFlag(false, 0), 0);
}

// The volume of a closed mesh (divergence theorem over its index view).
double Volume(const Vxc_FaceMesh& m) {
    double v = 0;
    for (int32_t t = 0; t < m.indexCount();) {
        int32_t n = m.indexAt(t);
        Vec3 a = m.vertex(m.indexAt(t + 1));
        for (int32_t k = 2; k + 1 <= n; ++k)
            v += vx::Vec3Dot(a, vx::Vec3Cross(m.vertex(m.indexAt(t + k)), m.vertex(m.indexAt(t + k + 1)))) / 6.0;
        t += n + 1;
    }
    return v;
}

TEST_F(PrimitiveFrame, GridMeshAndCapsCloseACylinder) {
    // A full-turn cylinder of radius 0.5 and height 1: row 0 the top rim, row
    // 1 the bottom, columns turning counter-clockwise seen from above, so
    // every quadrilateral is counter-clockwise seen from outside.
    const int32_t rows = 2, cols = 16;
    auto rim = [&](int32_t j, float z) {
        double a = 360.0 * (j % cols) / cols * vx::kDegToRad;
        return Vec3{float(0.5 * std::cos(a)), float(0.5 * std::sin(a)), z};
    };
    Vxc_FaceMesh side(10, 10);
    ASSERT_EQ(vx::AddGridMesh(side, rows, cols, [&](int32_t i, int32_t j, Vec3& p, Vec3& n) {
                  p = rim(j, 0.5f - float(i) / rows);
                  n = vx::Vec3Normalized({p.x, p.y, 0});
              }),
              0);
    EXPECT_EQ(side.runCount(), rows * cols);
    // Each row holds cols + 1 vertices: the seam column is stored twice.
    EXPECT_EQ(side.vertexCount(), (rows + 1) * (cols + 1));
    EXPECT_EQ(side.indexAt(0), 4);
    // Run (i-1, j), (i, j), (i, j+1), (i-1, j+1) of row 1, column 0.
    EXPECT_TRUE(side.vertex(side.indexAt(1)) == rim(0, 0.5f));
    EXPECT_TRUE(side.vertex(side.indexAt(2)) == rim(0, 0.0f));
    EXPECT_TRUE(side.vertex(side.indexAt(3)) == rim(1, 0.0f));
    EXPECT_TRUE(side.vertex(side.indexAt(4)) == rim(1, 0.5f));

    Vxc_FaceMesh top(10, 10), bottom(10, 10);
    Vec3 topRim[cols + 1], bottomRim[cols + 1];
    for (int32_t j = 0; j <= cols; ++j) {
        topRim[j] = rim(j, 0.5f);              // forwards from the start angle
        bottomRim[j] = rim(cols - j, -0.5f);   // backwards from the end angle
    }
    ASSERT_EQ(vx::AddCap(top, {0, 0, 0.5f}, {0, 0, 1}, topRim, cols), 0);
    ASSERT_EQ(vx::AddCap(bottom, {0, 0, -0.5f}, {0, 0, -1}, bottomRim, cols), 0);
    EXPECT_EQ(top.runCount(), cols);
    EXPECT_EQ(top.vertexCount(), cols + 1);  // centre once, the closing rim point shared
    double volume = Volume(side) + Volume(top) + Volume(bottom);
    double prism = 0.5 * cols * 0.25 * std::sin(2 * M_PI / cols);  // the inscribed polygon times height 1
    EXPECT_NEAR(volume, prism, 1e-5);
}

// ---- parameter frame -------------------------------------------------------------------------

TEST_F(PrimitiveFrame, ParametersMarkOnlyOnChange) {
    struct Params {
        int32_t divisions = 16;
        float radius = 1.5f;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Params stored;
        int32_t divisions;
        float radius;
        bool marks;
    };
    const Case cases[] = {
        {"same values", {}, 16, 1.5f, false},
        {"integer changed", {}, 17, 1.5f, true},
        {"float changed", {}, 16, 1.25f, true},
        {"clamps back to the stored value", {3, 1.5f}, 1, 1.5f, true},
        {"both not numbers", {16, nan}, 16, nan, false},
        {"negative zero", {16, 0.0f}, 16, -0.0f, false},
    };
    for (const Case& c : cases) {
        Params p = c.stored;
        bool marked = vx::UpdateParameters(
            p,
            [&](const Params& s, vx::ParamCompare& cmp) {
                cmp(s.divisions, c.divisions);
                cmp(s.radius, c.radius);
            },
            [&](Params& s) {
                s.divisions = vx::ClampDivisions(c.divisions, 3, 64);
                s.radius = c.radius;
            });
        EXPECT_EQ(marked, c.marks) << c.name;
        EXPECT_EQ(p.divisions, vx::ClampDivisions(c.divisions, 3, 64)) << c.name;  // stored in every case
    }

    // Without a shape table no shape is found; nothing is compared or stored.
    bool touched = false;
    EXPECT_EQ(vx::SetKindParameters<Vxc_Cube>(
                  0, 0, [&](const Vxc_Cube&, vx::ParamCompare&) { touched = true; },
                  [&](Vxc_Cube&) { touched = true; }),
              vx::VXE_BAD_INDEX);
    EXPECT_EQ(vx::g_lastErrorCode, vx::VXE_BAD_INDEX);
    EXPECT_EQ(vx::GetKindParameters<Vxc_Cube>(0, 0, [&](const Vxc_Cube&) { touched = true; }), vx::VXE_BAD_INDEX);
    EXPECT_FALSE(touched);
    float x = 0;
    EXPECT_EQ(vx::CheckPointers(&x, static_cast<const float*>(nullptr)), vx::VXE_BAD_POSITION);
    EXPECT_EQ(vx::CheckPointers(&x, &x), 0);
}

}  // namespace
