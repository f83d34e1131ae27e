// The prism: its faces for a table of parameters, the solid they close,
// flat facets, clamps, outlines and records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "geometry/face_list.h"
#include "geometry/pole.h"
#include "geometry/primitive_frame.h"
#include "platform/cp932.h"
#include "support/solid_measure.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using vx::Vec3;

namespace {

// The tests make a prism with MakePole, hand it with a placement to BuiltFaces or BuiltLines, and
// measure the result: names, vertex counts, volume, normals and outline points. Expected values
// come from a regular n-gon of radius 0.5 with z running from -0.5 to 0.5. The checks rely on the
// order of the built faces: the sides at index 0, then the top if there is one, then the bottom.
class Pole : public QuietKindTest {};

constexpr double kPi = 3.14159265358979323846;

// Area of the regular n-gon inscribed in a circle of radius r.
double PolygonArea(int n, double r) { return 0.5 * n * r * r * std::sin(2 * kPi / n); }

// The ratio and the side count go through the setters, so out-of-range arguments are stored
// clamped, while the cap switch is written to its field as given.
std::unique_ptr<Vxc_Pole> MakePole(float ratio, int32_t sides, int32_t caps) {
    auto p = std::make_unique<Vxc_Pole>();
    p->setTopRatio(ratio);
    p->setSides(sides);
    p->capSwitch = caps;
    return p;
}

TEST_F(Pole, FacesForParameterSets) {
    struct Case {
        float ratio;
        int32_t sides, caps;
        std::vector<const char*> names;
        int32_t lateralRuns, lateralVertices, capVertices;
        // Both are read after the build. In this table cull is 1 just for the capped rows and vrml
        // is 1 just for the open ones.
        int32_t cull, vrml;
    };
    // A side has its own corners, so 8 quads give 8 * 4 = 32 vertices. At ratio 0 the quads shrink
    // to triangles, 6 * 3 = 18, and the top cap disappears even with caps switched on.
    const Case cases[] = {
        {1.0f, 8, 0, {"側面"}, 8, 32, 0, 0, 1},
        {1.0f, 4, 1, {"側面", "上面", "底面"}, 4, 16, 4, 1, 0},
        {0.0f, 6, 1, {"側面", "底面"}, 6, 18, 6, 1, 0},
        {0.0f, 6, 0, {"側面"}, 6, 18, 0, 0, 1},
        {0.5f, 100, 1, {"側面", "上面", "底面"}, 100, 400, 100, 1, 0},
    };
    for (const Case& c : cases) {
        auto pp = MakePole(c.ratio, c.sides, c.caps);
        Vxc_Pole& p = *pp;
        const std::string what = "ratio " + std::to_string(c.ratio) + ", sides " + std::to_string(c.sides) +
                                 ", caps " + std::to_string(c.caps);
        BuiltFaces b(p, UnitTransform({2, 3, 4}));
        // This must stop the test on a mismatch, because the loop below indexes the built faces by
        // the expected names.
        ASSERT_EQ(b.count, c.names.size()) << what;
        for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_STREQ(b[i].name(), vx::Sjis(c.names[i]).c_str()) << what;
        EXPECT_EQ(RunCount(b[0]), c.lateralRuns) << what;
        EXPECT_EQ(b[0].vertexCount(), c.lateralVertices) << what;  // no vertex shared between sides
        // Index 0 holds the sides, so the caps start at 1. An open prism skips the loop and its
        // capVertices of 0 is not compared.
        for (int32_t i = 1; i < b.count; ++i) {
            EXPECT_EQ(b[i].vertexCount(), c.capVertices) << what;
            EXPECT_EQ(RunCount(b[i]), 1) << what;
        }
        for (const auto& run : FacePolygons(b[0])) EXPECT_EQ(run.size(), c.ratio == 0.0f ? 3u : 4u) << what;
        EXPECT_EQ(p.cullBackFaces, c.cull) << what;
        EXPECT_EQ(p.vrmlGeometryKind(), c.vrml) << what;
        ExpectNormalsAlongWinding(b, what);
    }
    // A texture with holes keeps the back faces even of a closed prism.
    auto pp = MakePole(1, 5, 1);
        Vxc_Pole& p = *pp;
    // The flag has to be set before the build, since the culling result is read from the prism
    // afterwards.
    p.hasTransparentTexture = 1;
    BuiltFaces b(p, UnitTransform());
    EXPECT_EQ(p.cullBackFaces, 0);
}

// The table mixes offsets, rotations and uneven sizes. Moving and turning leave a volume
// unchanged, so the expected value needs the size alone.
TEST_F(Pole, ClosedPrismsEncloseTheirVolume) {
    struct Case {
        float ratio;
        int32_t sides;
        vx::PrimitiveTransform t;
    };
    const Case cases[] = {
        {1.0f, 4, UnitTransform()},
        {1.0f, 7, UnitTransform({2, 3, 4})},
        {0.5f, 6, {{1, -2, 3}, {30, 45, 60}, {2, 3, 4}}},
        {0.0f, 5, {{0, 0, 0}, {0, 90, 0}, {1, 2, 3}}},
        {0.25f, 100, UnitTransform({1, 1, 2})},
    };
    for (const Case& c : cases) {
        auto pp = MakePole(c.ratio, c.sides, 1);
        Vxc_Pole& p = *pp;
        BuiltFaces b(p, c.t);
        // Frustum of regular n-gons: h/3 (A1 + A2 + sqrt(A1 A2)), h = 1, then the size.
        const double a1 = PolygonArea(c.sides, 0.5), a2 = PolygonArea(c.sides, 0.5 * c.ratio);
        const Vec3& s = c.t.size;
        // For 4 sides at ratio 1 both areas are 0.5 * 4 * 0.25 = 0.5, giving 1.5 / 3 = 0.5. At
        // ratio 0 the second area is 0 and the formula becomes that of a pyramid, a1 / 3.
        const double volume = (a1 + a2 + std::sqrt(a1 * a2)) / 3.0 * s.x * s.y * s.z;
        ExpectClosedVolume(b, volume, "sides " + std::to_string(c.sides), 1e-4 * s.x * s.y * s.z);
    }
    // The square prism of unit size holds half the unit box.
    auto square = MakePole(1, 4, 1);
    BuiltFaces b(*square, UnitTransform());
    EXPECT_NEAR(EnclosedVolume(b), 0.5, 1e-6);
}

TEST_F(Pole, SquarePrismCornersAndFacetNormal) {
    auto pp = MakePole(1, 4, 1);
        Vxc_Pole& p = *pp;
    BuiltFaces b(p, UnitTransform());
    std::set<std::tuple<float, float, float>> corners;
    // The 16 side vertices collapse to 8 distinct corners in the set. Rounding x and y removes the
    // small residues that sine and cosine leave at quarter turns, which would otherwise count as
    // extra corners; z is compared exactly.
    for (int32_t j = 0; j < b[0].vertexCount(); ++j) {
        Vec3 v = b[0].vertex(j);
        corners.insert({std::round(v.x * 1e4f) / 1e4f, std::round(v.y * 1e4f) / 1e4f, v.z});
    }
    const std::set<std::tuple<float, float, float>> expected = {
        {0.5f, 0, 0.5f},  {0.5f, 0, -0.5f},  {0, 0.5f, 0.5f},  {0, 0.5f, -0.5f},
        {-0.5f, 0, 0.5f}, {-0.5f, 0, -0.5f}, {0, -0.5f, 0.5f}, {0, -0.5f, -0.5f}};
    EXPECT_EQ(corners, expected);
    // The first side joins the corners on +x and +y, so its flat normal is (1, 1, 0) / sqrt(2). A
    // smooth normal at the first corner would point along +x instead.
    const Vec3 n = b[0].normal(0);
    EXPECT_NEAR(n.x, 0.70711f, 1e-4);
    EXPECT_NEAR(n.y, 0.70711f, 1e-4);
    EXPECT_NEAR(n.z, 0.0f, 1e-6);
    // The caps start at the corner on +x; the top runs counter-clockwise from above.
    EXPECT_NEAR(b[1].vertex(0).x, 0.5f, 1e-6);
    EXPECT_NEAR(b[1].vertex(1).y, 0.5f, 1e-6);
    // The bottom runs towards -y where the top runs towards +y, so both wind counter-clockwise
    // when seen from outside.
    EXPECT_NEAR(b[2].vertex(1).y, -0.5f, 1e-6);
    EXPECT_TRUE(b[1].normal(0) == (Vec3{0, 0, 1}));
    EXPECT_TRUE(b[2].normal(0) == (Vec3{0, 0, -1}));
}

TEST_F(Pole, SettersClamp) {
    struct Case {
        float ratio;
        int32_t sides;
        float storedRatio;
        int32_t storedSides;
    };
    // The stored ratio stays in 0 to 1 and the side count in 3 to 100, with NaN stored as 0.
    // Values inside the limits, such as 0.3 and 3, must come back unchanged.
    const Case cases[] = {
        {2.0f, 2, 1.0f, 3},
        {-1.0f, 150, 0.0f, 100},
        {0.3f, 3, 0.3f, 3},
        {std::numeric_limits<float>::quiet_NaN(), 100, 0.0f, 100},
        {1.0f, std::numeric_limits<int32_t>::min(), 1.0f, 3},
    };
    for (const Case& c : cases) {
        auto pp = MakePole(c.ratio, c.sides, 0);
        Vxc_Pole& p = *pp;
        EXPECT_EQ(p.topRatio, c.storedRatio) << c.ratio;
        EXPECT_EQ(p.sides, c.storedSides) << c.sides;
    }
    // A count put into the field directly still builds within the limits.
    Vxc_Pole p;
    // Writing the field goes around setSides, so the build itself has to raise 0 to the minimum of
    // 3.
    p.sides = 0;
    BuiltFaces b(p, UnitTransform());
    EXPECT_EQ(RunCount(b[0]), 3);
}

TEST_F(Pole, OutlineRimsAndEdges) {
    for (float ratio : {1.0f, 0.0f}) {
        auto pp = MakePole(ratio, 6, 1);
        Vxc_Pole& p = *pp;
        BuiltLines l(p, UnitTransform());
        ASSERT_EQ(l.count, 1);
        auto* list = dynamic_cast<Vxc_FaceList*>(l.lists[0]);
        ASSERT_TRUE(list);
        // At ratio 0 the top rim has shrunk to a point and is left out.
        const int32_t rims = ratio != 0.0f ? 2 : 1;
        ASSERT_EQ(list->polylineCount(), rims + 7) << ratio;
        // A rim takes 7 points because its start is repeated, and 7 edges of 2 points follow. A
        // full prism has 14 + 14 = 28 points, a pointed one 7 + 14 = 21.
        EXPECT_EQ(list->pointCount(), rims * 7 + 7 * 2) << ratio;
        for (int32_t i = 0; i < rims; ++i) EXPECT_EQ(list->polylineSize(i), 7);
        // The first rim closes on itself; the first edge is that of corner n (= corner 0).
        EXPECT_LT(vx::Vec3Length(list->point(0) - list->point(6)), 1e-6f);
        // The rims come first in the point list, so the edges start at point 14 with two rims and
        // at point 7 with one. An edge runs from top to bottom.
        const int32_t edge = rims * 7;
        EXPECT_NEAR(list->point(edge).x, 0.5f * ratio, 1e-6);
        EXPECT_EQ(list->point(edge).z, 0.5f);
        EXPECT_NEAR(list->point(edge + 1).x, 0.5f, 1e-6);
        EXPECT_EQ(list->point(edge + 1).z, -0.5f);
    }
}

TEST_F(Pole, RecordsAndClones) {
    TempDir dir;
    auto pp = MakePole(0.375f, 11, 1);
        Vxc_Pole& p = *pp;
    p.transform = {{1, 2, 3}, {10, 20, 30}, {4, 5, 6}};
    ExpectRecordRoundTrip(
        dir, p, [] { return std::make_unique<Vxc_Pole>(); },
        [&](const Vxc_ShapeDef& q) {
            // A cast to a reference throws if the loaded object is of another class, so a wrong
            // type cannot pass unnoticed.
            auto& back = dynamic_cast<const Vxc_Pole&>(q);
            EXPECT_EQ(back.topRatio, 0.375f);
            EXPECT_EQ(back.sides, 11);
            EXPECT_EQ(back.capSwitch, 1);
            EXPECT_TRUE(back.transform.size == (Vec3{4, 5, 6}));
        });
    // Version 8: the base's 13 words and five of the prism.
    EXPECT_EQ(SavePrimitive(p, 8, dir / "v8.vxs").size(), 4u * (13 + 5));

    // The clone comes back as a raw pointer that the caller must delete, which the unique_ptr
    // does.
    std::unique_ptr<Vxc_ShapeDef> c(p.clone());
    auto* copy = dynamic_cast<Vxc_Pole*>(c.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->topRatio, 0.375f);
    EXPECT_EQ(copy->sides, 11);
    EXPECT_EQ(copy->capSwitch, 1);
    EXPECT_EQ(copy->typeId(), 4);
}

}  // namespace
