// The ring: its faces for a table of parameters, the solids they close
// against the volume of the polyhedral ring, the cut and section faces,
// the clamps, the outline and the records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "geometry/face_list.h"
#include "geometry/primitive_frame.h"
#include "geometry/ring.h"
#include "platform/cp932.h"
#include "base/state.h"
#include "support/solid_measure.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using vx::Vec3;

namespace {

class Ring : public QuietKindTest {};

// The defaults describe a complete ring, with s1 and e1 the angles round the tube and s2 and e2
// those round the axis, in degrees. The cases use designated initialisers, which must follow the
// declaration order, so reordering these members breaks them.
struct Params {
    float inner = 0.5f;
    int32_t tube = 8, axis = 16;
    float s1 = 0, e1 = 360, s2 = 0, e2 = 360;
    int32_t section = 0;
};

// Everything but the switch goes through the setters and is clamped there. The expected counts and
// volumes are worked out from Params itself, so a case must stay within the limits: inner ratio 0
// to 0.99, tube divisions 2 to 40, axis divisions 2 to 80.
std::unique_ptr<Vxc_Ring> MakeRing(const Params& p) {
    auto r = std::make_unique<Vxc_Ring>();
    r->setInnerRatio(p.inner);
    r->setDivisions(0, p.tube);
    r->setDivisions(1, p.axis);
    r->setAngleRange1(p.s1, p.e1);
    r->setAngleRange2(p.s2, p.e2);
    r->sectionSwitch = p.section;
    return r;
}

std::string Describe(const Params& p) {
    return "inner " + std::to_string(p.inner) + ", divisions " + std::to_string(p.tube) + "x" +
           std::to_string(p.axis) + ", tube " + std::to_string(p.s1) + ".." + std::to_string(p.e1) + ", axis " +
           std::to_string(p.s2) + ".." + std::to_string(p.e2) + ", switch " + std::to_string(p.section);
}

// Volume of the polyhedral ring, worked out apart from the engine: every
// slice at a height z of the wedge between two axis steps is bounded by
// chords whose ends lie at equal radii, so a wedge holds sin(dphi) times
// the first moment about the axis of the cross-section polygon (the tube
// points, closed by the chord of a tube cut).
double RingVolume(const Params& p) {
    const double deg = 3.14159265358979323846 / 180.0;
    double moment = 0;
    std::vector<std::pair<double, double>> pts;
    // The inclusive bound gives one point more than there are divisions. For a complete tube the
    // last point falls on the first and adds an edge of practically no length; for a cut tube the
    // wrap-around edge below is the closing chord.
    for (int i = 0; i <= p.tube; ++i) {
        const double th = (p.s1 + i * double(p.e1 - p.s1) / p.tube) * deg;
        // The first coordinate is the distance from the axis, the second the height. At inner 0.5
        // the distance is 0.25 at 0 degrees, 0.375 at 90 and 0.5 at 180, the same points that the
        // unitPoint checks expect.
        pts.push_back({0.5 - 0.25 * (1 - p.inner) * (1 + std::cos(th)), 0.5 * std::sin(th)});
    }
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto [x0, y0] = pts[i];
        const auto [x1, y1] = pts[(i + 1) % pts.size()];
        // Adds the edge's share of the integral of the distance from the axis over the polygon.
        // The sign of the sum depends on the direction in which the points run, hence the fabs at
        // the end.
        moment += (x0 + x1) * (x0 * y1 - x1 * y0) / 6.0;
    }
    const double dphi = double(p.e2 - p.s2) / p.axis * deg;
    // For a quarter turn in 16 steps the factor is 16 * sin(5.625 degrees), about 1.5683, a little
    // under the 1.5708 of a smooth sweep. With two steps for a full turn the sine is that of 180
    // degrees, so the expected volume is practically 0.
    return p.axis * std::sin(dphi) * std::fabs(moment);
}

TEST_F(Ring, FacesForParameterSets) {
    // The vertex counts follow from the divisions. The side is a grid of (tube + 1) * (axis + 1)
    // points, 9 * 17 = 153; a tube cut has two rows of axis + 1, 2 * 17 = 34; a section has tube +
    // 1, so 9. In the 4 by 6 case this gives 35, 14 and 5.
    struct Case {
        Params p;
        std::vector<const char*> names;
        int32_t lateralVertices, cutVertices, sectionVertices;
        int32_t cull, vrml;
    };
    const char* side = "側面";
    // Back faces are culled in each case but the last, where the switch is off and the ends stay
    // open. The VRML kind is 0 in just those cases where closing faces are added.
    const Case cases[] = {
        {{}, {side}, 153, 0, 0, 1, 1},
        {{.section = 1}, {side}, 153, 0, 0, 1, 1},  // complete: nothing to close
        {{.s1 = 0, .e1 = 180, .section = 1}, {side, "断面"}, 153, 34, 0, 1, 0},
        {{.s2 = 0, .e2 = 90, .section = 1}, {side, "始点側断面", "終点側断面"}, 153, 0, 9, 1, 0},
        {{.tube = 4, .axis = 6, .s1 = 90, .e1 = 270, .s2 = 30, .e2 = 200, .section = 1},
         {side, "断面", "始点側断面", "終点側断面"},
         35,
         14,
         5,
         1,
         0},
        {{.s2 = 0, .e2 = 90}, {side}, 153, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        auto r = MakeRing(c.p);
        const std::string what = Describe(c.p);
        BuiltFaces b(*r, UnitTransform({2, 2, 0.5f}));
        ASSERT_EQ(b.count, c.names.size()) << what;
        for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_STREQ(b[i].name(), vx::Sjis(c.names[i]).c_str()) << what;
        EXPECT_EQ(b[0].vertexCount(), c.lateralVertices) << what;
        EXPECT_EQ(RunCount(b[0]), c.p.tube * c.p.axis) << what;
        // The faces come in a fixed order: the side, then the tube cut if there is one, then the
        // start and end sections. The index moves past the cut only when the case has one, so the
        // loop that follows sees sections alone.
        int32_t i = 1;
        if (c.cutVertices) {
            EXPECT_EQ(b[i].vertexCount(), c.cutVertices) << what;
            EXPECT_EQ(RunCount(b[i++]), c.p.axis) << what;
        }
        for (; i < b.count; ++i) {
            EXPECT_EQ(b[i].vertexCount(), c.sectionVertices) << what;
            EXPECT_EQ(RunCount(b[i]), 1) << what;
        }
        EXPECT_EQ(r->cullBackFaces, c.cull) << what;
        EXPECT_EQ(r->vrmlGeometryKind(), c.vrml) << what;
        EXPECT_EQ(r->sectionSwitch, c.p.section) << what << ": the build keeps the stored switch";
        ExpectNormalsAlongWinding(b, what);
    }
}

TEST_F(Ring, ClosedRingsEncloseThePolyhedralVolume) {
    // Two cases sit on the setters' limits, the coarsest ring at 2 by 2 and the finest at 40 by
    // 80. The last cuts both tube and axis, with a negative tube start and an axis range that
    // passes 360 degrees.
    const Params cases[] = {
        {},
        {.inner = 0.0f, .tube = 2, .axis = 2},
        {.inner = 0.99f, .tube = 40, .axis = 80},
        {.inner = 0.2f, .tube = 5, .axis = 7},
        {.s1 = 0, .e1 = 180, .section = 1},
        {.s1 = 90, .e1 = 270, .section = 1},
        {.s1 = 30, .e1 = 100, .section = 1},
        {.s2 = 0, .e2 = 90, .section = 1},
        {.tube = 6, .axis = 5, .s1 = -45, .e1 = 200, .s2 = 100, .e2 = 370, .section = 1},
    };
    const vx::PrimitiveTransform placements[] = {UnitTransform(), {{1, 2, -3}, {20, -40, 75}, {2, 3, 0.5f}}};
    for (const Params& p : cases) {
        auto r = MakeRing(p);
        for (const auto& t : placements) {
            BuiltFaces b(*r, t);
            // Only the size enters the expected volume, so the second placement also shows that
            // moving and turning a ring leaves its volume alone. Its size of 2, 3 and 0.5 triples
            // the unit volume.
            const double scale = double(t.size.x) * t.size.y * t.size.z;
            // The tolerance grows with the scale; the fixed 1e-6 is added on top of it.
            ExpectClosedVolume(b, RingVolume(p) * scale, Describe(p), 2e-5 * scale + 1e-6);
        }
    }
}

TEST_F(Ring, CrossSectionCutFaceAndSections) {
    Vxc_Ring r;
    auto near = [](const Vec3& a, const Vec3& b) { return vx::Vec3Length(a - b) < 1e-6f; };
    // The first argument is the tube angle: 0 lies on the inner rim, 90 at the top of the tube and
    // 180 on the outer rim.
    EXPECT_TRUE(near(r.unitPoint(0, 0), {0.25f, 0, 0}));
    EXPECT_TRUE(near(r.unitPoint(90, 0), {0.375f, 0, 0.5f}));
    EXPECT_TRUE(near(r.unitPoint(180, 0), {0.5f, 0, 0}));

    // The upper half closed by the flat annulus at z = 0, facing down.
    auto upper = MakeRing({.s1 = 0, .e1 = 180, .section = 1});
    BuiltFaces b(*upper, UnitTransform());
    // Face 0 is the side, so face 1 is the closing annulus. Its points lie on the inner or outer
    // rim, and its normal points down because the kept half lies above it.
    for (int32_t j = 0; j < b[1].vertexCount(); ++j) {
        const Vec3 v = b[1].vertex(j);
        const float radius = std::hypot(v.x, v.y);
        EXPECT_NEAR(v.z, 0.0f, 1e-6);
        EXPECT_TRUE(std::fabs(radius - 0.25f) < 1e-6f || std::fabs(radius - 0.5f) < 1e-6f) << radius;
        EXPECT_LT(vx::Vec3Length(b[1].normal(j) - Vec3{0, 0, -1}), 1e-6f);
    }
    // The outer half closed by the band at radius 0.375, facing the axis.
    auto outer = MakeRing({.s1 = 90, .e1 = 270, .section = 1});
    BuiltFaces o(*outer, UnitTransform());
    for (int32_t j = 0; j < o[1].vertexCount(); ++j) {
        const Vec3 v = o[1].vertex(j), n = o[1].normal(j);
        EXPECT_NEAR(std::hypot(v.x, v.y), 0.375f, 1e-6);
        EXPECT_NEAR(n.z, 0.0f, 1e-6);
        // A negative product of the normal with the outward radius means that the face looks
        // towards the axis; the kept half of the tube lies on its outer side.
        EXPECT_LT(n.x * v.x + n.y * v.y, 0.0f);
    }
    // A quarter turn: each section is a whole ellipse of d0 + 1 points in
    // its half-plane, facing away from the ring.
    auto quarter = MakeRing({.s2 = 0, .e2 = 90, .section = 1});
    BuiltFaces q(*quarter, UnitTransform());
    ASSERT_EQ(q.count, 3);
    EXPECT_LT(vx::Vec3Length(q[1].vertex(0) - q[1].vertex(8)), 1e-6f);
    // The start section lies at axis angle 0, in the plane y = 0, and the end section at 90
    // degrees, in the plane x = 0.
    for (int32_t j = 0; j < 9; ++j) {
        EXPECT_NEAR(q[1].vertex(j).y, 0.0f, 1e-6);
        EXPECT_NEAR(q[2].vertex(j).x, 0.0f, 1e-6);
    }
    EXPECT_LT(vx::Vec3Length(q[1].normal(0) - Vec3{0, -1, 0}), 1e-6f);
    EXPECT_LT(vx::Vec3Length(q[2].normal(0) - Vec3{-1, 0, 0}), 1e-6f);
}

TEST_F(Ring, SettersClampAndNormalise) {
    Vxc_Ring r;
    struct Inner {
        float given, stored;
    };
    // Values outside 0 to 0.99 go to the nearer limit, and NaN is stored as 0.
    for (const Inner& c : {Inner{1.2f, 0.99f}, Inner{-1, 0}, Inner{0.3f, 0.3f}, Inner{0.99f, 0.99f},
                           Inner{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        r.setInnerRatio(c.given);
        EXPECT_EQ(r.innerRatio, c.stored) << c.given;
    }
    struct Div {
        int32_t tube, axis, storedTube, storedAxis;
    };
    for (const Div& c : {Div{1, 100, 2, 80}, Div{50, 50, 40, 50}, Div{2, 2, 2, 2}, Div{-5, 81, 2, 80}}) {
        r.setDivisions(0, c.tube);
        r.setDivisions(1, c.axis);
        EXPECT_EQ(r.tubeDivisions, c.storedTube);
        EXPECT_EQ(r.axisDivisions, c.storedAxis);
    }
    struct Range {
        float s, e, storedS, storedE;
    };
    // The start loses whole turns but keeps its sign, so 370 becomes 10 and -400 becomes -40. The
    // end is then brought to between the start and one turn past it: 200 to 100 becomes 200 to
    // 460, and 0 to 720 becomes 0 to 360.
    for (const Range& c : {Range{370, 10, 10, 10}, Range{200, 100, 200, 460}, Range{-400, 0, -40, 0},
                           Range{0, 720, 0, 360}, Range{-360, 0, 0, 0}}) {
        r.setAngleRange1(c.s, c.e);
        EXPECT_EQ(r.tubeStart, c.storedS) << c.s << " " << c.e;
        EXPECT_EQ(r.tubeEnd, c.storedE) << c.s << " " << c.e;
    }
    r.setAngleRange2(10, 50);
    // An infinite angle makes the setter leave the stored range as it was, so the 10 and 50 of the
    // call before must still be there.
    r.setAngleRange2(std::numeric_limits<float>::infinity(), 20);
    EXPECT_EQ(r.axisStart, 10.0f);
    EXPECT_EQ(r.axisEnd, 50.0f);

    // A new ring is flat: a quarter of its diameter high.
    const float oldBase = vx::EngineState.baseSize;
    // The constructor takes its size from this global. It is put back before the check, so a
    // failure cannot leave 200 behind for other tests.
    vx::EngineState.baseSize = 200.0f;
    Vxc_Ring fresh;
    vx::EngineState.baseSize = oldBase;
    EXPECT_TRUE(fresh.transform.size == (Vec3{200, 200, 50}));
}

TEST_F(Ring, BuildKeepsTheStoredSectionSwitch) {
    // The ring is complete, so this first build has nothing to close, yet the switch must outlast
    // it for the later cut.
    auto r = MakeRing({.section = 1});
    { BuiltFaces b(*r, UnitTransform()); }
    EXPECT_EQ(r->sectionSwitch, 1);
    // Cutting the complete ring later closes the cut as the switch asks.
    r->setAngleRange2(0, 180);
    BuiltFaces b(*r, UnitTransform());
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(r->vrmlGeometryKind(), 0);
}

TEST_F(Ring, OutlineCirclesSectionsAndChords) {
    struct Case {
        Params p;
        bool chords;
    };
    const Case cases[] = {
        {{}, false},
        {{.section = 1}, false},
        {{.s2 = 0, .e2 = 90, .section = 1}, true},
        {{.tube = 3, .axis = 5, .s1 = 0, .e1 = 180, .section = 1}, true},
    };
    for (const Case& c : cases) {
        auto r = MakeRing(c.p);
        BuiltLines l(*r, UnitTransform());
        ASSERT_EQ(l.count, 1);
        auto* list = dynamic_cast<Vxc_FaceList*>(l.lists[0]);
        ASSERT_TRUE(list);
        const int32_t d0 = c.p.tube, d1 = c.p.axis;
        // The chords join the two ends of the tube range, one at each axis step. The cases expect
        // them only when the switch is on and the ring is incomplete.
        const int32_t chords = c.chords ? d1 + 1 : 0;
        EXPECT_EQ(list->polylineCount(), (d0 + 1) + (d1 + 1) + chords) << Describe(c.p);
        // Each grid point is used twice, once by a circle round the axis and once by a
        // cross-section. The quarter ring has 2 * 9 * 17 = 306 such points and 17 chords of two,
        // 340 in all.
        EXPECT_EQ(list->pointCount(), 2 * (d0 + 1) * (d1 + 1) + 2 * chords) << Describe(c.p);
        // The chord points follow all the circle and section points in the list, so the first
        // chord starts at that offset.
        if (c.chords && c.p.e1 - c.p.s1 == 360) {
            // A full tube range: the chords have no length.
            const int32_t first = 2 * (d0 + 1) * (d1 + 1);
            EXPECT_LT(vx::Vec3Length(list->point(first) - list->point(first + 1)), 1e-6f);
        }
    }
}

TEST_F(Ring, RecordsAndClones) {
    TempDir dir;
    // The numbers all differ from one another, so two fields swapped in the record would show.
    auto r = MakeRing({.inner = 0.3f, .tube = 12, .axis = 20, .s1 = -45, .e1 = 200, .s2 = 10, .e2 = 300, .section = 1});
    r->transform = {{1, 2, 3}, {10, 20, 30}, {4, 5, 1}};
    ExpectRecordRoundTrip(
        dir, *r, [] { return std::make_unique<Vxc_Ring>(); },
        [&](const Vxc_ShapeDef& q) {
            auto& back = dynamic_cast<const Vxc_Ring&>(q);
            EXPECT_EQ(back.innerRatio, 0.3f);
            EXPECT_EQ(back.tubeDivisions, 12);
            EXPECT_EQ(back.axisDivisions, 20);
            EXPECT_EQ(back.tubeStart, -45.0f);
            EXPECT_EQ(back.tubeEnd, 200.0f);
            EXPECT_EQ(back.axisStart, 10.0f);
            EXPECT_EQ(back.axisEnd, 300.0f);
            EXPECT_EQ(back.sectionSwitch, 1);
        });
    // Saved with version 8, the ring takes 23 words of four bytes, 92 bytes in all.
    EXPECT_EQ(SavePrimitive(*r, 8, dir / "v8.vxs").size(), 4u * (13 + 10));

    // Division counts from a file go through the setters' clamps.
    r->tubeDivisions = 1000;
    r->axisDivisions = -7;
    SavePrimitive(*r, 10, dir / "odd.vxs");
    Vxc_Ring back;
    ASSERT_EQ(LoadPrimitive(back, dir / "odd.vxs", 10), 0);
    EXPECT_EQ(back.tubeDivisions, 40);
    EXPECT_EQ(back.axisDivisions, 2);

    // clone returns a raw pointer that the caller owns. The division counts are not compared here,
    // since the source still holds the odd values set above.
    std::unique_ptr<Vxc_ShapeDef> c(r->clone());
    auto* copy = dynamic_cast<Vxc_Ring*>(c.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->innerRatio, 0.3f);
    EXPECT_EQ(copy->axisEnd, 300.0f);
    EXPECT_EQ(copy->sectionSwitch, 1);
    EXPECT_EQ(copy->typeId(), 5);
}

}  // namespace
