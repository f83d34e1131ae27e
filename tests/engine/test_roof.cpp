// The roof: hip and gable faces, the solids they close, normals, the
// thickness limit of the gable, outlines and records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/face_list.h"
#include "geometry/primitive_frame.h"
#include "geometry/roof.h"
#include "geometry/segment_list.h"
#include "platform/cp932.h"
#include "support/solid_measure.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using vx::Vec3;

namespace {

class Roof : public QuietKindTest {};

// Type 0 is a hip roof and the other types used here, 1 and 2, build gables. W and H are fractions
// of the unit box: for a hip roof the extent of its top along x and y, for a gable the gap between
// the slabs, taken from H, or from W when direction is not 0.
struct Params {
    int32_t type = 0;
    float W = 0, H = 0, thickness = 0.05f;
    int32_t direction = 0;
};

// The members are set directly and nothing is clamped, so a case may hand the build values beyond
// the usual range, such as a gap wider than the roof.
std::unique_ptr<Vxc_Roof> MakeRoof(const Params& p) {
    auto r = std::make_unique<Vxc_Roof>();
    r->roofType = p.type;
    r->width = p.W, r->depth = p.H, r->thickness = p.thickness;
    r->directionSwitch = p.direction;
    return r;
}

std::string Describe(const Params& p) {
    return "type " + std::to_string(p.type) + " W " + std::to_string(p.W) + " H " + std::to_string(p.H) + " t " +
           std::to_string(p.thickness) + " switch " + std::to_string(p.direction);
}

// The tolerance leaves room for expected values written to five decimals, such as 0.70711.
bool Near(const Vec3& a, const Vec3& b, float tol = 1e-5f) { return vx::Vec3Length(a - b) < tol; }

// The names stand in build order, and the tests use the same positions as face indices: the four
// slopes at 0 to 3 and the bottom at 4.
const char* kHipNames[] = {"手前屋根", "右屋根", "奥屋根", "左屋根", "屋根底面"};
// Faces 0 and 1 are the upper sides of the two slabs, 2 and 3 their undersides, and 4 and 5 their
// edges.
const char* kGableNames[] = {"手前屋根上面", "奥屋根上面", "手前屋根下面", "奥屋根下面", "手前屋根側面", "奥屋根側面"};

TEST_F(Roof, HipRoofsAreClosedUnlessTheTopIsOpen) {
    struct Case {
        // The bottom is a single polygon unless W and H are both non-zero; then the top is open
        // and the bottom consists of four runs, one per side.
        Params p;
        int32_t bottomRuns;
    };
    const Case cases[] = {
        {{}, 1},
        {{.W = 0.5f}, 1},
        {{.H = 0.3f}, 1},
        {{.W = 0.5f, .H = 0.5f}, 4},
    };
    const vx::PrimitiveTransform placements[] = {UnitTransform(), {{1, 2, 3}, {10, -20, 30}, {2, 4, 3}}};
    for (const Case& c : cases) {
        const std::string what = Describe(c.p);
        for (const auto& t : placements) {
            auto r = MakeRoof(c.p);
            BuiltFaces b(*r, t);
            ASSERT_EQ(b.count, 5) << what;
            for (int32_t i = 0; i < 5; ++i) EXPECT_STREQ(b[i].name(), vx::Sjis(kHipNames[i]).c_str()) << what;
            for (int32_t i = 0; i < 4; ++i) {
                EXPECT_EQ(RunCount(b[i]), 1) << what;
                EXPECT_EQ(b[i].indexCount(), 5) << what;  // a run of four entries
            }
            EXPECT_EQ(RunCount(b[4]), c.bottomRuns) << what;
            EXPECT_EQ(r->cullBackFaces, 0) << what;
            EXPECT_EQ(r->vrmlGeometryKind(), 1) << what;
            ExpectNormalsAlongWinding(b, what);
            // The open-topped roof encloses no volume, so only the others are measured.
            if (c.bottomRuns == 1) {
                // A prismatoid of height 1: (base + top + 4 mid-section) / 6.
                const double W = c.p.W, H = c.p.H;
                // With W 0.5 and H 0 the base is 1, the top 0 and the mid-section 0.75 * 0.5 =
                // 0.375, which gives (1 + 0 + 1.5) / 6, about 0.4167. With both at 0 it gives the
                // 1/3 of a pyramid.
                const double volume = (1 + W * H + 4 * (1 + W) / 2 * (1 + H) / 2) / 6;
                const double scale = double(t.size.x) * t.size.y * t.size.z;
                ExpectClosedVolume(b, volume * scale, what, 1e-5 * scale);
            }
        }
    }
    // The pyramid: three distinct corners per plane, the apex repeated.
    auto pyramid = MakeRoof({});
    BuiltFaces b(*pyramid, UnitTransform());
    EXPECT_NEAR(EnclosedVolume(b), 1.0 / 3.0, 1e-6);
    for (int32_t i = 0; i < 4; ++i) {
        // Only three vertices are stored, but the run still has four entries: its last two, at
        // index positions 3 and 4, name the same apex vertex.
        EXPECT_EQ(b[i].vertexCount(), 3);
        EXPECT_EQ(b[i].indexAt(3), b[i].indexAt(4));
        EXPECT_TRUE(b[i].vertex(b[i].indexAt(4)) == (Vec3{0, 0, 0.5f}));
    }
    EXPECT_EQ(b[4].vertexCount(), 4);
}

TEST_F(Roof, HipPlaneCornersNormalsAndOpenTop) {
    auto ridge = MakeRoof({.W = 0.5f});
    BuiltFaces b(*ridge, UnitTransform({2, 4, 2}));
    const auto front = FacePolygons(b[0]);
    ASSERT_EQ(front.size(), 1u);
    // The box is 2 by 4 by 2, so the eaves lie at x = -1 and 1, and the ridge, half the width
    // long, runs from -0.5 to 0.5. The plane rises 2 over a depth of 2, hence a normal at 45
    // degrees.
    const Vec3 corners[] = {{-1, -2, -1}, {1, -2, -1}, {0.5f, 0, 1}, {-0.5f, 0, 1}};
    for (int32_t k = 0; k < 4; ++k) EXPECT_TRUE(Near(front[0][k], corners[k])) << k;
    EXPECT_TRUE(Near(b[0].normal(0), {0, -0.70711f, 0.70711f}));

    auto open = MakeRoof({.W = 0.5f, .H = 0.5f});
    BuiltFaces o(*open, UnitTransform());
    for (const auto& run : FacePolygons(o[4])) {
        // Seen from above, each run goes from a corner of the opening, at 0.25, to an outer corner
        // of the roof, at 0.5.
        EXPECT_TRUE(std::fabs(run[0].x) == 0.25f && std::fabs(run[0].y) == 0.25f);
        EXPECT_TRUE(std::fabs(run[2].x) == 0.5f && std::fabs(run[2].y) == 0.5f);
    }
    BuiltLines l(*open, UnitTransform());
    ASSERT_EQ(l.count, 2);
    EXPECT_EQ(l.lists[0]->polylineCount(), 3);
    // Three closed loops of four corners, each with its first point repeated, make 15 points.
    EXPECT_EQ(l.lists[0]->pointCount(), 15);
    EXPECT_EQ(l.lists[1]->pointCount(), 8);
    EXPECT_TRUE(l.lists[0]->point(0) == l.lists[0]->point(4));  // the loops repeat their first point
}

// Cross-section area of one gable slab, from the profile of the roof's
// definition: the outer eave, ridge top, ridge underside and inner eave.
double GableVolume(double g, double thickness) {
    // The thickness is capped at half of what the gap leaves: with no gap, 0.6 becomes 0.5. The
    // cap keeps the underside of the ridge from dropping below the middle of the box, since f is
    // then 0.5 - 0.5 = 0.
    const double t = 2 * thickness + g < 1 ? thickness : (1 - g) / 2;
    // A gap of 0.2 and a thickness of 0.05 give 0.5 - 0.05 / 0.8 = 0.4375. The test for g < 1
    // avoids a division by zero when the gap takes up the whole width.
    const double f = g < 1 ? 0.5 - t / (1 - g) : 0.5;
    const double y[4] = {-0.5, -g / 2, -g / 2, -(1 - t) / 2}, z[4] = {-0.5, 0.5, f, -0.5};
    double twice = 0;
    // The sum over the edges, wrapping from the last corner to the first, is twice the area of one
    // slab. With no gap and thickness 0.05 it is 0.04875 in size.
    for (int k = 0; k < 4; ++k) twice += y[k] * z[(k + 1) % 4] - y[(k + 1) % 4] * z[k];
    return std::fabs(twice);  // two slabs of half that area each, one unit long
}

TEST_F(Roof, GableRoofsCloseTheirSlabs) {
    // The cases cover a thickness beyond the cap, a W that must be ignored because the switch is
    // off, and a type of 2 with a switch of 5, which must act like any other gable with the switch
    // on.
    const Params cases[] = {
        {.type = 1},
        {.type = 1, .thickness = 0.6f},
        {.type = 1, .H = 0.2f},
        {.type = 1, .W = 0.3f, .thickness = 0.1f, .direction = 1},
        {.type = 1, .W = 0.9f, .H = 0.1f, .thickness = 0.2f},
        {.type = 2, .W = 0.0f, .H = 0.6f, .thickness = 0.3f, .direction = 5},
    };
    const vx::PrimitiveTransform placements[] = {UnitTransform(), {{1, 2, 3}, {10, -20, 30}, {2, 4, 3}}};
    for (const Params& p : cases) {
        const std::string what = Describe(p);
        const double g = p.direction ? p.W : p.H;
        for (const auto& t : placements) {
            auto r = MakeRoof(p);
            BuiltFaces b(*r, t);
            ASSERT_EQ(b.count, 6) << what;
            for (int32_t i = 0; i < 6; ++i) EXPECT_STREQ(b[i].name(), vx::Sjis(kGableNames[i]).c_str()) << what;
            for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(RunCount(b[i]), 1) << what;
            // With a gap, each slab has a fourth edge run, the wall at the ridge that faces the
            // gap. Without one the slabs meet there and the wall is left out.
            EXPECT_EQ(RunCount(b[4]), g != 0 ? 4 : 3) << what;
            EXPECT_EQ(RunCount(b[5]), g != 0 ? 4 : 3) << what;
            EXPECT_EQ(r->cullBackFaces, 0) << what;
            ExpectNormalsAlongWinding(b, what);
            const double scale = double(t.size.x) * t.size.y * t.size.z;
            ExpectClosedVolume(b, GableVolume(g, p.thickness) * scale, what, 1e-5 * scale);
        }
    }
    // No gap and thickness 0.05: the slabs are 0.05 thick vertically at the
    // eaves and meet below the ridge, t - t^2 / 2 of the unit box.
    auto r = MakeRoof({.type = 1});
    BuiltFaces b(*r, UnitTransform());
    EXPECT_NEAR(EnclosedVolume(b), 0.05 - 0.05 * 0.05 / 2, 1e-6);
}

TEST_F(Roof, GableProfileThicknessLimitAndNormals) {
    struct Case {
        Params p;
        // The height of the underside at the ridge. The second case exceeds the thickness cap, so
        // it drops to 0 and the inner eave moves in to y = -0.25.
        float f;
        Vec3 innerEave;
    };
    const Case cases[] = {
        {{.type = 1}, 0.45f, {-0.5f, -0.475f, -0.5f}},
        {{.type = 1, .thickness = 0.6f}, 0.0f, {-0.5f, -0.25f, -0.5f}},
        {{.type = 1, .H = 0.2f}, 0.4375f, {-0.5f, -0.475f, -0.5f}},
        {{.type = 1, .W = 0.2f, .direction = 1}, 0.4375f, {0.475f, -0.5f, -0.5f}},
    };
    for (const Case& c : cases) {
        auto r = MakeRoof(c.p);
        BuiltFaces b(*r, UnitTransform());
        // "手前屋根下面" runs A1[2], A2[2], A2[3], A1[3].
        const auto lower = FacePolygons(b[2]);
        EXPECT_NEAR(lower[0][0].z, c.f, 1e-6) << Describe(c.p);
        EXPECT_TRUE(Near(lower[0][3], c.innerEave)) << Describe(c.p);
    }
    // A gap leaves the ridge edges at -g/2 and +g/2.
    auto gap = MakeRoof({.type = 1, .H = 0.2f});
    BuiltFaces g(*gap, UnitTransform());
    // The fourth run of an edge face is the wall beside the gap, and any of its corners shows
    // where the ridge edge lies.
    EXPECT_NEAR(FacePolygons(g[4])[3][0].y, -0.1f, 1e-6);
    EXPECT_NEAR(FacePolygons(g[5])[3][0].y, 0.1f, 1e-6);
    // A run takes five index positions, its length and four corners. Four runs fill 20, so
    // position 16 is the first corner of the last one; its normal points along +y, into the gap.
    EXPECT_TRUE(Near(g[4].normal(g[4].indexAt(FacePolygons(g[4]).size() * 5 - 4)), {0, 1, 0}));
    // Along y, the first slab lies on +x and faces up and outwards.
    auto along = MakeRoof({.type = 1, .direction = 1});
    BuiltFaces a(*along, UnitTransform());
    // The slab rises 1 over a half width of 0.5, so its normal runs along (1, 0, 0.5), scaled to
    // unit length.
    EXPECT_TRUE(Near(a[0].normal(0), {0.89443f, 0, 0.44721f}));
    for (int32_t j = 0; j < a[0].vertexCount(); ++j) EXPECT_GE(a[0].vertex(j).x, 0.0f);
    // A gap of the whole width degenerates without failing.
    auto wide = MakeRoof({.type = 1, .H = 1.5f});
    BuiltFaces w(*wide, UnitTransform());
    EXPECT_EQ(w.count, 6);
}

TEST_F(Roof, GableOutlineOmitsTheEaveBottoms) {
    // W and H are equal, so the gap is 0.2 either way and only the direction changes between the
    // two passes.
    for (int32_t direction : {0, 1}) {
        auto r = MakeRoof({.type = 1, .W = 0.2f, .H = 0.2f, .direction = direction});
        BuiltLines l(*r, UnitTransform());
        ASSERT_EQ(l.count, 2);
        auto* profiles = dynamic_cast<Vxc_FaceList*>(l.lists[0]);
        auto* joins = dynamic_cast<Vxc_SegmentList*>(l.lists[1]);
        ASSERT_TRUE(profiles && joins);
        ASSERT_EQ(profiles->polylineCount(), 4);
        EXPECT_EQ(profiles->pointCount(), 16);
        EXPECT_EQ(joins->pointCount(), 16);
        std::vector<Vec3> segs;
        profiles->collect(segs, vx::Matrix4Identity());
        // Each profile is an open line of four points and yields three segments. Four profiles
        // give 12 segments, stored as 24 end points, and this is why the loop below steps by two.
        EXPECT_EQ(segs.size(), 24u);  // three lines per profile
        for (std::size_t k = 0; k < segs.size(); k += 2)
            EXPECT_FALSE(segs[k].z == -0.5f && segs[k + 1].z == -0.5f) << "an eave bottom line";
        // Switch 0 starts with the first slab's first end, the switch on with
        // the second slab's end at the first slab's first end.
        const Vec3 first = profiles->point(0);
        EXPECT_TRUE(Near(first, {-0.5f, -0.5f, -0.5f}));
        // The first point is the same for both directions, so it is the second, the top of the
        // ridge, that tells them apart.
        EXPECT_TRUE(Near(profiles->point(1), direction == 0 ? Vec3{-0.5f, -0.1f, 0.5f} : Vec3{-0.1f, -0.5f, 0.5f}));
    }
}

TEST_F(Roof, RecordsKeepValuesUnchanged) {
    TempDir dir;
    // The width, the negative depth and the switch of 3 are unusual on purpose: unlike the ring's
    // division counts, the roof's values must come back from the file unclamped.
    auto r = MakeRoof({.type = 1, .W = 2.0f, .H = -0.5f, .thickness = 0.125f, .direction = 3});
    r->transform = {{1, 2, 3}, {10, 20, 30}, {4, 5, 6}};
    ExpectRecordRoundTrip(
        dir, *r, [] { return std::make_unique<Vxc_Roof>(); },
        [&](const Vxc_ShapeDef& q) {
            auto& back = dynamic_cast<const Vxc_Roof&>(q);
            EXPECT_EQ(back.roofType, 1);
            EXPECT_EQ(back.width, 2.0f);
            EXPECT_EQ(back.depth, -0.5f);
            EXPECT_EQ(back.thickness, 0.125f);
            EXPECT_EQ(back.directionSwitch, 3);
        });
    // Saved with version 8, the roof takes 20 words of four bytes, 80 bytes in all.
    EXPECT_EQ(SavePrimitive(*r, 8, dir / "v8.vxs").size(), 4u * (13 + 7));

    // The raw pointer from clone passes straight into a unique_ptr, which frees the copy; the cast
    // then checks that it is still a roof.
    std::unique_ptr<Vxc_ShapeDef> c(r->clone());
    auto* copy = dynamic_cast<Vxc_Roof*>(c.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, 2.0f);
    EXPECT_EQ(copy->directionSwitch, 3);
    EXPECT_EQ(copy->typeId(), 10);
}

}  // namespace
