// The kinds built on outlines with per-point flags: the extrusion, the
// surface of revolution and the sweep - their faces (counts, winding,
// enclosed volumes, caps of concave outlines, smooth and sharp normals),
// outlines, records and parameter exports.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/keyed_file.h"
#include "geometry/face_list.h"
#include "geometry/flagged_outline.h"
#include "geometry/outline_kind_params.h"
#include "geometry/primitive_frame.h"
#include "geometry/primitive_kind.h"
#include "geometry/pull.h"
#include "geometry/revolve.h"
#include "geometry/sweep.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "support/built_geometry.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using vx::OutlinePoint;
using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

// Pi at double precision, so the expected angles and volumes add no error of their own beside the
// float results under test.
constexpr double kPi = 3.14159265358979323846;
// Position, rotation and size, in that order. Size 1 in each axis and no rotation leave a shape's
// own coordinates untouched, so vertices and areas can be compared directly with the outline
// numbers.
const PrimitiveTransform kUnit{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};

// Does nothing with its arguments; the fixture installs it so that calls which are meant to fail
// do not print messages during the run.
void Quiet(const char*, const char*, void*) {}

using Points = std::vector<OutlinePoint>;

// Signed area of a 2-D outline (shoelace; positive counter-clockwise).
double Area2D(const Points& p) {
    // The index wraps from the last point to the first, so open and closed outlines give the same
    // area: with a repeated end point the wrapping term is zero. For kDiamond each of the four
    // terms is 0.25, the sum is 1 and the result 0.5. A clockwise outline comes out negative,
    // which is why callers that compare face areas take fabs.
    double a = 0;
    for (std::size_t k = 0; k < p.size(); ++k) {
        const OutlinePoint &u = p[k], &v = p[(k + 1) % p.size()];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return a / 2;
}

// Marks an outline as closed by repeating its first point at the end, so n corners become n + 1
// points and n segments. The outline must not be empty, since front() needs an element.
Points Closed(Points p) {
    p.push_back(p.front());
    return p;
}

// A regular polygon of n corners, radius 0.5, counter-clockwise, closed.
Points Circle(int n) {
    // The end point is copied from the first one, not computed at k = n, where cos and sin of 2 pi
    // could differ in the last bits and leave the seam slightly open. The result has n + 1 points.
    Points p;
    for (int k = 0; k < n; ++k)
        p.push_back({float(0.5 * std::cos(2 * kPi * k / n)), float(0.5 * std::sin(2 * kPi * k / n))});
    return Closed(p);
}

// Concave outlines, counter-clockwise, each spanning exactly 1 x 1.
const Points kDiamond{{0, -0.5f}, {0.5f, 0}, {0, 0.5f}, {-0.5f, 0}};
// Area 1 x 0.25 + 0.25 x 0.75 = 0.4375. Six corners, so a cap needs 6 - 2 = 4 triangles.
const Points kL{{0, 0}, {1, 0}, {1, 0.25f}, {0.25f, 0.25f}, {0.25f, 1}, {0, 1}};
// Area 0.25 + 2 x (0.25 x 0.75) = 0.625. Eight corners give 6 cap triangles, and the notch between
// the arms must stay uncovered.
const Points kU{{0, 0}, {1, 0}, {1, 1}, {0.75f, 1}, {0.75f, 0.25f}, {0.25f, 0.25f}, {0.25f, 1}, {0, 1}};

// The parentheses matter: they ask for n copies of v, where braces would make a list of the two
// numbers n and v. The default 0 leaves each point sharp.
std::vector<int32_t> Flags(std::size_t n, int32_t v = 0) { return std::vector<int32_t>(n, v); }

// Counts polygons, not triangles: a side quad counts as one, and so does each triangle of a cap.
int32_t RunCount(const Vxc_FaceBase& f) { return static_cast<int32_t>(Polygons(f).size()); }

// The length of an area vector is twice the polygon's area, hence the halving. Lengths carry no
// sign, so overlapping or flipped triangles add up instead of cancelling; a cap that spilled into
// the notch of a concave outline would therefore measure too large.
double FaceArea(const Vxc_FaceBase& f) {
    double a = 0;
    for (const auto& poly : Polygons(f)) a += vx::Vec3Length(AreaVector(poly)) / 2;
    return a;
}

std::string Name(const Vxc_FaceBase& f) { return f.name(); }

// Common ground for the tests here: the quiet message handler is in place while a test body runs
// and is taken out afterwards. GoogleTest builds a new fixture object for each test, so each one
// also gets its own TempDir.
class OutlineKinds : public ::testing::Test {
protected:
    void SetUp() override { Vxi_SetMessageHandler(Quiet, nullptr); }
    void TearDown() override { Vxi_SetMessageHandler(nullptr, nullptr); }
    TempDir dir;
};

// ---- shared outline rules ----------------------------------------------------------------------

TEST_F(OutlineKinds, RepeatedPointsAreDroppedWithTheirFlags) {
    int32_t count = 0;
    Points p;
    std::vector<int32_t> f;
    // The flags all differ, so the result shows which point of a repeated pair survives. The first
    // one does: 5 and 1 are kept, while 6 and 7 go with the second copies.
    const Points in{{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}};
    const std::vector<int32_t> flags{5, 6, 1, 7, 0};
    // The count, points and flags travel together as one bundle of references, so the calls change
    // the three locals in place and keep them in step.
    ASSERT_EQ(vx::AssignOutline({count, p, f}, 5, in.data(), flags.data()), 0);
    vx::RemoveRepeatedPoints({count, p, f});
    EXPECT_EQ(count, 3);
    EXPECT_EQ(p, (Points{{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_EQ(f, (std::vector<int32_t>{5, 1, 0}));

    // The extrusion compacts its stored outline at the first build.
    Vxc_Pull pull;
    const Points four{{0, 0}, {0, 0}, {1, 0}, {1, 1}};
    const std::vector<int32_t> ff{0, 0, 1, 0};
    pull.setOutline(4, four.data(), ff.data());
    // Constructing Built runs the build, and the build is what changes the stored outline. The
    // checks below read the shape itself, not the faces: four points become three, and flag 1
    // moves from index 2 to index 1 along with its point (1, 0).
    Built b(pull, kUnit);
    EXPECT_EQ(pull.outlineCount, 3);
    EXPECT_EQ(pull.outlineFlags, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(pull.outlinePoints[1], (OutlinePoint{1, 0}));
}

TEST_F(OutlineKinds, SmoothAnglesAverageAcrossTheHalfTurn) {
    // Travelling +x with a slight bend: the directions back along the two
    // edges lie on both sides of +-180 degrees.
    const Points p{{0, 0.1f}, {1, 0}, {2, 0.1f}};
    // All three points are flagged smooth, so whatever stays sharp does so because of its place in
    // the outline and not because of its flag.
    const auto flags = Flags(3, 1);
    // Turns an angle into a unit vector, so that angles a whole turn apart, such as 270 and -90,
    // compare as equal.
    auto dir = [](float degrees) {
        return Vec3{float(std::cos(degrees * vx::kDegToRad)), float(std::sin(degrees * vx::kDegToRad)), 0};
    };
    // Segments 0 and 1 of the same outline; the end of the first and the start of the second are
    // both at the middle point and must agree. Back along the edges the directions are about 174.3
    // and -174.3 degrees. A plain mean of those numbers is 0, which would turn the normal to +y
    // instead of -y.
    const vx::SegmentAngles a = vx::SegmentNormalAngles(p, flags, false, 0, 90.0f);
    const vx::SegmentAngles b = vx::SegmentNormalAngles(p, flags, false, 1, 90.0f);
    // At the smooth middle point the normal is the right of travel, -y.
    EXPECT_NEAR(vx::Vec3Dot(dir(a.end), {0, -1, 0}), 1, 1e-6);
    EXPECT_NEAR(vx::Vec3Dot(dir(b.start), {0, -1, 0}), 1, 1e-6);
    // Open ends stay sharp: the first edge's own normal.
    EXPECT_NEAR(vx::Vec3Dot(dir(a.start), vx::Vec3Normalized({-0.1f, -1, 0})), 1, 1e-6);
    // The right of travel (dx, dy) is (dy, -dx): the second edge (1, 0.1) gives (0.1, -1), and the
    // first edge (1, -0.1) gives (-0.1, -1) in the check above.
    EXPECT_NEAR(vx::Vec3Dot(dir(b.end), vx::Vec3Normalized({0.1f, -1, 0})), 1, 1e-6);
}

// ---- extrusion ---------------------------------------------------------------------------------

TEST_F(OutlineKinds, ExtrusionFacesAndVolumes) {
    // One row per extrusion: the outline, the section switch and the placement go in, the rest is
    // what the build must give. With faces == 3 the order is side, bottom, top; with faces == 1
    // there is just the side.
    struct Case {
        const char* name;
        Points points;
        int32_t section;
        PrimitiveTransform t;
        int faces, sideQuads, capTriangles, cull;
        double volume;  // NaN: open
    };
    // NaN marks a row without a volume check. It compares unequal even to itself, so the loop has
    // to ask isnan.
    const double open = std::nan("");
    // The size multiplies volumes by 2 x 3 x 4 = 24, while position and rotation leave them alone.
    // The rotation also makes the cap directions differ from the plain z axis.
    const PrimitiveTransform big{{3, -2, 1}, {20, -35, 70}, {2, 3, 4}};
    // Quads are points minus one: 3 for the open diamond, 4 once it is closed. Cap triangles are
    // corners minus two, and an open outline is capped as if its ends were joined. Back faces are
    // culled only in rows whose outline is closed and whose caps are on. The clockwise L is still
    // held to outward caps of the right area, but its volume is not measured.
    const Case cases[] = {
        {"default diamond, open", kDiamond, 0, kUnit, 1, 3, 0, 0, open},
        {"closed diamond with caps", Closed(kDiamond), 1, kUnit, 3, 4, 2, 1, 0.5},
        {"closed diamond, placed", Closed(kDiamond), 1, big, 3, 4, 2, 1, 0.5 * 24},
        {"closed diamond without caps", Closed(kDiamond), 0, kUnit, 1, 4, 0, 0, open},
        {"open diamond with caps", kDiamond, 1, kUnit, 3, 3, 2, 0, open},
        {"two points never capped", {{0, 0}, {1, 1}}, 1, kUnit, 1, 1, 0, 0, open},
        {"concave L", Closed(kL), 1, big, 3, 6, 4, 1, Area2D(kL) * 24},
        {"concave U", Closed(kU), 1, kUnit, 3, 8, 6, 1, Area2D(kU)},
        {"L drawn clockwise", Closed(Points(kL.rbegin(), kL.rend())), 1, kUnit, 3, 6, 4, 1, open},
    };
    for (const Case& c : cases) {
        Vxc_Pull pull;
        const auto flags = Flags(c.points.size());
        pull.setOutline(int32_t(c.points.size()), c.points.data(), flags.data());
        pull.sectionSwitch = c.section;
        // The switch is a plain field set after the outline, so cullBackFaces has to be settled
        // during the build and is read after it.
        Built b(pull, c.t);
        ASSERT_EQ(b.count, c.faces) << c.name;
        EXPECT_EQ(Name(*b.faces[0]), vx::Sjis("側面")) << c.name;
        EXPECT_EQ(RunCount(*b.faces[0]), c.sideQuads) << c.name;
        EXPECT_EQ(pull.cullBackFaces, c.cull) << c.name;
        if (c.faces == 3) {
            EXPECT_EQ(Name(*b.faces[1]), vx::Sjis("底面")) << c.name;
            EXPECT_EQ(Name(*b.faces[2]), vx::Sjis("上面")) << c.name;
            // The extrusion runs along local z, so the turned z axis is the outward direction of
            // the top cap and the opposite of the bottom one.
            const Vec3 up = vx::Vec3RotateByMatrix({0, 0, 1}, vx::MakeRotationMatrix(c.t.rotation));
            // Face 1 is the bottom and face 2 the top, so the expected sign is -1 for 1 and +1 for
            // 2.
            for (int32_t i : {1, 2}) {
                EXPECT_EQ(RunCount(*b.faces[i]), c.capTriangles) << c.name;
                // Caps cover the outline's area and face outwards.
                const auto& s = c.t.size;
                // Caps lie in the xy plane, so their area grows with the x and y sizes but not
                // with z. For the placed L that is 0.4375 x 2 x 3 = 2.625.
                EXPECT_NEAR(FaceArea(*b.faces[i]), std::fabs(Area2D(c.points)) * s.x * s.y, 1e-4) << c.name;
                // Checks the winding triangle by triangle; one flipped triangle in a concave cap
                // would not show in the summed area.
                for (const auto& poly : Polygons(*b.faces[i]))
                    EXPECT_GT(vx::Vec3Dot(AreaVector(poly), up) * (i == 2 ? 1 : -1), 0) << c.name;
                EXPECT_NEAR(vx::Vec3Dot(b.faces[i]->normal(0), up), i == 2 ? 1 : -1, 1e-5) << c.name;
            }
        }
        if (!std::isnan(c.volume)) {
            // The tolerance is relative to the volume, so the rows scaled by 24 are held to the
            // same precision as the unit ones. The L gives 0.4375 x 24 = 10.5.
            EXPECT_NEAR(EnclosedVolume(b), c.volume, 1e-4 * std::fabs(c.volume)) << c.name;
        }
    }

    // The default diamond's flat side normals lie at 45 degrees; a texture
    // with holes keeps the back faces of a closed solid.
    Vxc_Pull pull;
    Built b(pull, kUnit);
    const float h = float(std::sqrt(0.5));
    const Vec3 quadrant[3] = {{h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    for (int32_t q = 0; q < 3; ++q)
        for (int32_t k = 0; k < 4; ++k) {
            // Each quad takes five entries in the index list and the first of them is stepped
            // over, so corner k of quad q sits at q * 5 + 1 + k; corner 3 of quad 2 is entry 14.
            // The first edge, from (0, -0.5) to (0.5, 0), has its right-hand normal at (h, -h).
            Vec3 n = b.faces[0]->normal(b.faces[0]->indexAt(q * 5 + 1 + k));
            EXPECT_NEAR(vx::Vec3Dot(n, quadrant[q]), 1.0f, 1e-5) << q;
        }
    const Points closed = Closed(kDiamond);
    const auto flags = Flags(5);
    pull.setOutline(5, closed.data(), flags.data());
    pull.sectionSwitch = 1;
    // The same shape is built a second time as a closed, capped solid. Without the texture mark
    // this outline is culled, as the table above shows; with it cullBackFaces must be 0, and the
    // section switch must come through the build unchanged.
    pull.hasTransparentTexture = 1;
    Built t(pull, kUnit);
    EXPECT_EQ(t.count, 3);
    EXPECT_EQ(pull.cullBackFaces, 0);
    EXPECT_EQ(pull.sectionSwitch, 1);
    // The closed, capped extrusion reports kind 0, a fresh one with its default open outline kind
    // 1.
    EXPECT_EQ(pull.vrmlGeometryKind(), 0);
    EXPECT_EQ(Vxc_Pull().vrmlGeometryKind(), 1);
}

TEST_F(OutlineKinds, SmoothExtrusionNormalsAreAveragedEverywhere) {
    // A closed circle with every point smooth: every side vertex's normal
    // points away from the axis, the seam and the +-180 edge included.
    const Points circle = Circle(24);
    // Points 0 and 24 are the same place, so a smooth flag on either one must smooth the seam; the
    // last two rounds try each end alone.
    for (int32_t flagAt : {-1, 0, 24}) {  // all smooth; only the first; only the last
        std::vector<int32_t> flags = Flags(circle.size(), flagAt < 0 ? 1 : 0);
        if (flagAt >= 0) flags[std::size_t(flagAt)] = 1;
        Vxc_Pull pull;
        pull.setOutline(int32_t(circle.size()), circle.data(), flags.data());
        Built b(pull, kUnit);
        const Vxc_FaceBase& side = *b.faces[0];
        for (int32_t v = 0; v < side.vertexCount(); ++v) {
            Vec3 p = side.vertex(v);
            // The circle already spans 1 x 1 around the origin, so scaling to the outline's extent
            // leaves it in place and the radial direction can be read from the vertex itself.
            Vec3 radial = vx::Vec3Normalized({p.x, p.y, 0});
            const bool atSeam = std::fabs(p.x - 0.5f) < 1e-5f && std::fabs(p.y) < 1e-5f;
            if (flagAt < 0 || atSeam) {
                EXPECT_NEAR(vx::Vec3Dot(side.normal(v), radial), 1.0f, 1e-5) << flagAt << " vertex " << v;
            } else {
                // At a sharp point a vertex has its own edge's normal, half a step of 360 / 24
                // degrees off the radius. The cosine of 7.5 degrees is about 0.9914, just over the
                // bound.
                EXPECT_GT(vx::Vec3Dot(side.normal(v), radial), 0.99f) << flagAt << " vertex " << v;
            }
        }
    }
}

TEST_F(OutlineKinds, ExtrusionOutline) {
    struct Case {
        Points points;
        int32_t section;
        int32_t polylines, points2;
    };
    // The open diamond has 4 upright lines of 2 points and 2 outlines of 4 points. Turning the
    // section on adds 2 closing lines of 2 points, one at each end. An empty outline must still
    // give a list, with nothing in it.
    const Case cases[] = {
        {kDiamond, 0, 4 + 2, 8 + 8},
        {kDiamond, 1, 4 + 2 + 2, 8 + 8 + 4},
        {{}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Vxc_Pull pull;
        const auto flags = Flags(c.points.size());
        pull.setOutline(int32_t(c.points.size()), c.points.data(), flags.data());
        pull.sectionSwitch = c.section;
        Lines l(pull, {{0, 0, 0}, {0, 0, 0}, {2, 2, 2}});
        ASSERT_EQ(l.count, 1);
        EXPECT_EQ(l.lists[0]->polylineCount(), c.polylines);
        EXPECT_EQ(l.lists[0]->pointCount(), c.points2);
        if (c.polylines) {
            // The first upright line starts at the top: corner (0, -0.5) times size 2 is (0, -1),
            // and the ends are at z = +1 and -1. These values are exact in floating point, so
            // plain equality is enough.
            EXPECT_TRUE(l.lists[0]->point(0) == (Vec3{0, -1, 1}));
            EXPECT_TRUE(l.lists[0]->point(1) == (Vec3{0, -1, -1}));
        }
    }
    // An outline of width 0 is not divided in x.
    Vxc_Pull flat;
    const Points line{{0.25f, 0}, {0.25f, 2}};
    const auto f2 = Flags(2);
    flat.setOutline(2, line.data(), f2.data());
    Lines l(flat, kUnit);
    // Point 2 is the top of the second upright. Its y is 2 divided by the height 2, giving 1,
    // while x keeps 0.25 because dividing by a zero width has no result.
    EXPECT_TRUE(l.lists[0]->point(2) == (Vec3{0.25f, 1, 0.5f}));
}

// ---- surface of revolution ---------------------------------------------------------------------

std::unique_ptr<Vxc_Revolve> MakeRevolve(const Points& profile, int32_t divisions, float start, float end,
                                         int32_t section = 0, int32_t smooth = 1) {
    // The profile goes in before the divisions, so the limit that depends on the number of points
    // is applied with this profile in place. The two switches are plain fields and need no setter.
    // Each profile point is flagged 0.
    auto r = std::make_unique<Vxc_Revolve>();
    const auto flags = Flags(profile.size());
    r->setProfile(int32_t(profile.size()), profile.data(), flags.data());
    r->setDivisions(divisions);
    r->setAngleRange(start, end);
    r->sectionSwitch = section;
    r->smoothTurn = smooth;
    return r;
}

TEST_F(OutlineKinds, RevolutionDefaultSideAndOutline) {
    Vxc_Revolve r;
    Built b(r, kUnit);
    ASSERT_EQ(b.count, 1);
    // One quad per division for a profile with a single segment.
    EXPECT_EQ(RunCount(*b.faces[0]), 16);
    EXPECT_EQ(r.vrmlGeometryKind(), 1);
    // Normals point straight away from the axis, at each vertex's own angle.
    for (int32_t v = 0; v < b.faces[0]->vertexCount(); ++v) {
        // The default profile runs parallel to the axis, so its normals have no z part and the
        // direction follows from x and y alone.
        Vec3 p = b.faces[0]->vertex(v);
        EXPECT_NEAR(vx::Vec3Dot(b.faces[0]->normal(v), vx::Vec3Normalized({p.x, p.y, 0})), 1.0f, 1e-5) << v;
    }
    // Without a smooth turn the four corners of a quad share the middle angle's normal.
    r.smoothTurn = 0;
    // The switch is a field, so the change shows only in faces built after it; the earlier Built
    // keeps its smooth normals.
    Built flat(r, kUnit);
    const auto polys = Polygons(*flat.faces[0]);
    for (int32_t q = 0; q < 16; ++q) {
        // The middle angle of division q: a step is 22.5 degrees, so quad 0 must have its normals
        // at 11.25 degrees.
        const double mid = (q + 0.5) * 2 * kPi / 16;
        for (int32_t k = 0; k < 4; ++k) {
            Vec3 n = flat.faces[0]->normal(flat.faces[0]->indexAt(q * 5 + 1 + k));
            EXPECT_NEAR(n.x, std::cos(mid), 1e-5) << q;
            EXPECT_NEAR(n.y, std::sin(mid), 1e-5) << q;
        }
    }
    Lines l(r, kUnit);
    ASSERT_EQ(l.count, 1);
    // Two rings, one per profile point, come first, then 16 copies of the profile. A ring has 17
    // points because it repeats its start, while the profile at 360 degrees is not drawn a second
    // time.
    ASSERT_EQ(l.lists[0]->polylineCount(), 2 + 16);
    EXPECT_EQ(l.lists[0]->polylineSize(0), 17);
    EXPECT_EQ(l.lists[0]->polylineSize(1), 17);
    EXPECT_EQ(l.lists[0]->polylineSize(2), 2);
}

TEST_F(OutlineKinds, RevolvedRectangleFollowsPappus) {
    // Radius 1..2, height 0..1, drawn clockwise in (radius, height): after
    // normalising the radii are 0.25..0.5 and the height 0..1.
    const Points rect = Closed({{1, 0}, {1, 1}, {2, 1}, {2, 0}});
    const double r1 = 0.25, r2 = 0.5;
    struct Case {
        int32_t divisions;
        float start, end;
        int32_t section;
        int faces, cull;
        PrimitiveTransform t;
    };
    const PrimitiveTransform placed{{1, 2, 3}, {10, 20, 30}, {2, 2, 3}};
    // A full turn closes on itself, so it has one face even with the section switch on, as in the
    // row with 80 divisions. A partial turn gets two end faces when the switch is on and is left
    // open when it is off; only the rows with end faces expect culling.
    const Case cases[] = {
        {4, 0, 360, 0, 1, 0, kUnit},      {16, 0, 360, 0, 1, 0, kUnit},   {80, 0, 360, 1, 1, 0, placed},
        {16, 0, 180, 1, 3, 1, kUnit},     {7, 30, 100, 1, 3, 1, placed},  {16, 0, 180, 0, 1, 0, kUnit},
    };
    for (const Case& c : cases) {
        auto r = MakeRevolve(rect, c.divisions, c.start, c.end, c.section);
        Built b(*r, c.t);
        const std::string what = std::to_string(c.divisions) + " " + std::to_string(c.end - c.start);
        ASSERT_EQ(b.count, c.faces) << what;
        EXPECT_EQ(r->cullBackFaces, c.cull) << what;
        // A partial turn without end faces encloses nothing, so there is no volume to compare.
        if (c.faces == 1 && c.end - c.start < 360) continue;  // open
        const double step = (c.end - c.start) * kPi / 180 / c.divisions;
        // Each step is a wedge of an annulus between polygons: (1/2) sin(step) (r2^2 - r1^2) h.
        const double volume = c.divisions * 0.5 * std::sin(step) * (r2 * r2 - r1 * r1) * 1.0 * c.t.size.x *
                              c.t.size.y * c.t.size.z;
        EXPECT_NEAR(EnclosedVolume(b), volume, 1e-4 * volume) << what;
        if (c.faces == 3) {
            EXPECT_EQ(Name(*b.faces[1]), vx::Sjis("始点側断面"));
            EXPECT_EQ(Name(*b.faces[2]), vx::Sjis("終点側断面"));
        }
    }
    // Pappus with the polygon factor (n / 2 pi) sin(2 pi / n) for a full turn.
    for (int32_t n : {3, 12, 80}) {
        auto r = MakeRevolve(rect, n, 0, 360);
        Built b(*r, kUnit);
        // Mean radius 0.375 times 2 pi, times the section's area 0.25, is about 0.589. With n = 12
        // the polygon factor is 0.9549 and the expected volume 0.5625, the same as the wedge
        // formula gives.
        const double pappus = 2 * kPi * ((r1 + r2) / 2) * ((r2 - r1) * 1.0);
        EXPECT_NEAR(EnclosedVolume(b), pappus * n / (2 * kPi) * std::sin(2 * kPi / n), 1e-5) << n;
    }
}

TEST_F(OutlineKinds, RevolvedConcaveSectionsCoverTheProfile) {
    // L and U profiles (x already at most 0.5 after normalising: width 1 -> /2).
    for (const Points* shape : {&kL, &kU}) {
        // Clockwise in (radius, height) faces outwards.
        const Points cw = Closed(Points(shape->rbegin(), shape->rend()));
        // A quarter turn with the section on, so that both end faces exist and lie in different
        // coordinate planes.
        auto r = MakeRevolve(cw, 12, 0, 90, 1);
        Built b(*r, kUnit);
        ASSERT_EQ(b.count, 3);
        const double area = std::fabs(Area2D(*shape)) / 2;  // x halved by the normalisation
        // Equal area shows that the concave notch is neither covered nor covered twice. The L must
        // give 0.4375 / 2 = 0.21875 on both ends.
        for (int32_t i : {1, 2}) EXPECT_NEAR(FaceArea(*b.faces[i]), area, 1e-5) << i;
        // The start face at 0 degrees faces -y, the end face at 90 degrees faces -x.
        EXPECT_NEAR(vx::Vec3Dot(b.faces[1]->normal(0), {0, -1, 0}), 1, 1e-5);
        // The solid fills the quadrant where x and y are positive, so outwards at the 90 degree
        // end means away from it, towards -x.
        EXPECT_NEAR(vx::Vec3Dot(b.faces[2]->normal(0), {-1, 0, 0}), 1, 1e-5);
        // The volume is signed by the winding, so a positive value means that the side and both
        // ends are wound outwards together.
        EXPECT_GT(EnclosedVolume(b), 0);
    }
}

TEST_F(OutlineKinds, RevolutionLimitsAndAngles) {
    // A straight profile at one radius with n distinct heights, so no point repeats its neighbour
    // and the point count is the number asked for.
    auto profile = [](int32_t n) {
        Points p;
        for (int32_t k = 0; k < n; ++k) p.push_back({0.5f, float(k)});
        return p;
    };
    struct Case {
        int32_t requested, points, stored;
    };
    // Requests below 2 are stored as 2 and requests above 80 as 80. Long profiles lower the
    // ceiling: 80 becomes 40 with 100 points and 2 with 2048, and 3000 points still leave 2. An
    // empty profile keeps the full 80.
    const Case cases[] = {{1, 2, 2}, {0, 2, 2}, {-5, 2, 2}, {100, 2, 80}, {40, 2, 40},
                          {80, 100, 40}, {80, 2048, 2}, {80, 3000, 2}, {80, 0, 80}};
    for (const Case& c : cases) {
        EXPECT_EQ(MakeRevolve(profile(c.points), c.requested, 0, 360)->divisions, c.stored) << c.requested << " " << c.points;
    }
    struct Angles {
        float start, end, wantStart, wantEnd;
    };
    // Whole turns are taken off first: -400 becomes -40, and 400 to 420 becomes 40 to 60. An end
    // at or below the start moves up by a turn, so 90 to 0 is stored as 90 to 360, and a range
    // longer than a turn is cut to 360 degrees.
    const Angles angles[] = {{90, 0, 90, 360}, {-400, 0, -40, 0}, {0, 720, 0, 360}, {400, 420, 40, 60}};
    for (const Angles& a : angles) {
        Vxc_Revolve r;
        r.setAngleRange(a.start, a.end);
        EXPECT_EQ(r.startAngle, a.wantStart) << a.start << " " << a.end;
        EXPECT_EQ(r.endAngle, a.wantEnd) << a.start << " " << a.end;
    }
    // A division count set past the setters never divides by zero.
    Vxc_Revolve r;
    // Written straight to the field, because setDivisions would turn 0 into 2 and hide the case.
    r.divisions = 0;
    Built b(r, kUnit);
    ASSERT_EQ(b.count, 1);
    for (int32_t v = 0; v < b.faces[0]->vertexCount(); ++v) EXPECT_TRUE(std::isfinite(b.faces[0]->vertex(v).x)) << v;
    // An open profile's cut outlines are closed when the section faces are on.
    auto open = MakeRevolve({{0, 1}, {1, 0.5f}, {0, 0}}, 4, 0, 90, 1);
    Lines l(*open, kUnit);
    // Three arcs, one per profile point, then 4 + 1 profiles from the last angle back to the
    // first. The two outer profiles have 3 points plus the closing one; those in between stay open
    // with 3.
    EXPECT_EQ(l.lists[0]->polylineCount(), 3 + 5);
    EXPECT_EQ(l.lists[0]->polylineSize(3), 4);  // k = divisions, closed
    EXPECT_EQ(l.lists[0]->polylineSize(4), 3);
    EXPECT_EQ(l.lists[0]->polylineSize(7), 4);  // k = 0, closed
}

// ---- sweep -------------------------------------------------------------------------------------

std::unique_ptr<Vxc_Sweep> MakeSweep(const std::vector<Vec3>& route, const std::vector<int32_t>& smooth,
                                     const Points& section, int32_t sectionSwitch = 0,
                                     const std::vector<int32_t>& flags = {}) {
    // The counts come from route and section while smooth and flags are passed as bare pointers,
    // so each must have at least as many entries as the points it belongs to. Leaving flags empty
    // makes all section points sharp.
    auto s = std::make_unique<Vxc_Sweep>();
    s->transform = kUnit;
    s->setRoute(int32_t(route.size()), route.data(), smooth.data());
    const auto f = flags.empty() ? Flags(section.size()) : flags;
    s->setSection(int32_t(section.size()), section.data(), f.data());
    s->sectionSwitch = sectionSwitch;
    return s;
}

TEST_F(OutlineKinds, SweepFramesFollowTheRoute) {
    Vxc_Sweep s;
    s.transform = kUnit;
    Built b(s, kUnit);
    ASSERT_EQ(b.count, 1);
    // The open default triangle gives one quad per section segment, apex up.
    EXPECT_EQ(RunCount(*b.faces[0]), 2);
    bool apexUp = false;
    for (int32_t v = 0; v < b.faces[0]->vertexCount(); ++v)
        if (b.faces[0]->vertex(v) == (Vec3{0, -0.5f, 0.5f})) apexUp = true;
    EXPECT_TRUE(apexUp);
    EXPECT_EQ(s.vrmlGeometryKind(), 1);

    // One route per row; at is the index of the frame to look at, and x and y are where the
    // section's two axes must point there.
    struct Case {
        const char* name;
        std::vector<Vec3> route;
        std::size_t at;
        Vec3 x, y;
    };
    const float h = float(std::sqrt(0.5));
    // Along +y the section's x is to the right of travel and its y is up. Vertical legs have no
    // such right, so x stays at +x and y flips with the direction. At the doubled point the plain
    // axes are expected. At the corner the rights of the two legs, (0, -1, 0) and (1, 0, 0), add
    // up to (h, -h, 0).
    const Case cases[] = {
        {"along +y", {{0, -0.5f, 0}, {0, 0.5f, 0}}, 0, {1, 0, 0}, {0, 0, 1}},
        {"straight up", {{0, 0, -0.5f}, {0, 0, 0.5f}}, 0, {1, 0, 0}, {0, -1, 0}},
        {"straight down", {{0, 0, 0.5f}, {0, 0, -0.5f}}, 1, {1, 0, 0}, {0, 1, 0}},
        {"repeated point", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 1, {1, 0, 0}, {0, 1, 0}},
        {"corner bisector", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1, {h, -h, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const auto frames = MakeSweep(c.route, Flags(c.route.size()), kDiamond)->routeFrames();
        const auto& f = frames[c.at];
        EXPECT_NEAR(vx::Vec3Dot(f.x, c.x), 1, 1e-5) << c.name;
        EXPECT_NEAR(vx::Vec3Dot(f.y, c.y), 1, 1e-5) << c.name;
    }
}

TEST_F(OutlineKinds, SweepCreaseAndSmoothCorner) {
    // A closed square section, smooth all round, along an L route; the
    // normals found at each position on the corner row: two (one per leg)
    // at a sharp corner, one (joined) at a smooth corner.
    const Points square = Closed({{-0.1f, -0.1f}, {0.1f, -0.1f}, {0.1f, 0.1f}, {-0.1f, 0.1f}});
    const std::vector<Vec3> route{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    for (int32_t smooth : {0, 1}) {
        // The section's own points are all smooth, so each place has a single normal per leg and
        // any second normal comes from the route's corner.
        auto s = MakeSweep(route, {0, smooth, 0}, square, 1, Flags(square.size(), 1));
        Built b(*s, kUnit);
        ASSERT_EQ(b.count, 3);
        // The keys are raw floats, so vertices of the two legs share an entry only when their
        // coordinates are equal to the last bit. Normals are gathered the same way, which means
        // that a joined normal must be identical on both sides.
        std::map<std::tuple<float, float, float>, std::set<std::tuple<float, float, float>>> normalsAt;
        const Vxc_FaceBase& side = *b.faces[0];
        for (int32_t v = 0; v < side.vertexCount(); ++v) {
            Vec3 p = side.vertex(v), n = side.normal(v);
            // The legs run along +x and then +y and meet at (1, 0, 0), so the bisector plane is x
            // + y = 1. The rows at the route's ends are about 1 away from it.
            if (std::fabs(p.x - 1 + p.y) < 1e-4f)  // on the corner row, in the bisector plane
                normalsAt[{p.x, p.y, p.z}].insert({n.x, n.y, n.z});
        }
        // One place for each corner of the square. A mismatch between the legs' positions would
        // show here as more than four.
        ASSERT_EQ(normalsAt.size(), 4u) << smooth;
        for (const auto& [pos, normals] : normalsAt) EXPECT_EQ(normals.size(), smooth ? 1u : 2u) << smooth;
        // Sides wound outwards and the ends close the solid. The section is
        // not enlarged at the corner: seen along each leg it narrows from 0.2
        // to 0.2 cos 45, so each leg holds 0.2 x 0.2 (1 + cos 45) / 2.
        const double leg = 0.04 * (1 + std::sqrt(0.5)) / 2;
        // A leg holds about 0.03414, so the total is about 0.0683, and it must not depend on the
        // smooth flag, which changes normals and not positions.
        EXPECT_NEAR(EnclosedVolume(b), 2 * leg, 1e-6) << smooth;
        EXPECT_EQ(s->cullBackFaces, 1);
        EXPECT_EQ(s->vrmlGeometryKind(), 0);
    }
}

TEST_F(OutlineKinds, SweepSectionFaces) {
    const PrimitiveTransform placed{{1, 2, 3}, {15, 25, 35}, {2, 3, 4}};
    // One row per section, run through the same route at two placements. Counts do not depend on
    // the placement; the volume is given for unit size and scaled in the loop.
    struct Case {
        const char* name;
        Points section;
        int32_t sectionSwitch;
        int faces, sideQuads, endTriangles, cull;
        double volume;  // in unit size; NaN: open
    };
    const double open = std::nan("");
    const Case cases[] = {
        {"closed diamond", Closed(kDiamond), 1, 3, 4, 2, 1, 0.5},
        {"closed diamond, no ends", Closed(kDiamond), 0, 1, 4, 0, 0, open},
        {"open diamond with ends", kDiamond, 1, 3, 3, 2, 0, open},
        {"concave L", Closed(kL), 1, 3, 6, 4, 1, Area2D(kL)},
        {"concave U", Closed(kU), 1, 3, 8, 6, 1, Area2D(kU)},
    };
    for (const Case& c : cases) {
        // The route is one leg of length 1, so the swept volume in unit size equals the section's
        // area.
        auto s = MakeSweep({{0, -0.5f, 0}, {0, 0.5f, 0}}, {0, 0}, c.section, c.sectionSwitch);
        for (const PrimitiveTransform* t : {&kUnit, &placed}) {
            // The same sweep is built twice in a row, so the second round also shows that a build
            // leaves the shape fit to be built again at another size.
            Built b(*s, *t);
            ASSERT_EQ(b.count, c.faces) << c.name;
            EXPECT_EQ(RunCount(*b.faces[0]), c.sideQuads) << c.name;
            EXPECT_EQ(s->cullBackFaces, c.cull) << c.name;
            const double scale = double(t->size.x) * t->size.y * t->size.z;
            if (!std::isnan(c.volume)) {
                EXPECT_NEAR(EnclosedVolume(b), c.volume * scale, 1e-4 * scale) << c.name;
            }
            if (c.faces == 3) {
                EXPECT_EQ(Name(*b.faces[1]), vx::Sjis("始点側断面"));
                EXPECT_EQ(Name(*b.faces[2]), vx::Sjis("終点側断面"));
                // The route runs along local +y, so the turned y axis is the outward direction of
                // the end face; the start face looks the other way.
                const Vec3 forward = vx::Vec3RotateByMatrix({0, 1, 0}, vx::MakeRotationMatrix(t->rotation));
                for (int32_t i : {1, 2}) {
                    EXPECT_EQ(RunCount(*b.faces[i]), c.endTriangles) << c.name;
                    // The areas are compared at unit size only; with the other placement the ends
                    // are stretched by the x and z sizes.
                    if (t == &kUnit) {
                        EXPECT_NEAR(FaceArea(*b.faces[i]), std::fabs(Area2D(c.section)), 1e-5) << c.name;
                    }
                    const float dir = i == 1 ? -1.0f : 1.0f;
                    EXPECT_NEAR(vx::Vec3Dot(b.faces[i]->normal(0), forward), dir, 1e-5) << c.name;
                    for (const auto& poly : Polygons(*b.faces[i]))
                        EXPECT_GT(vx::Vec3Dot(AreaVector(poly), forward) * dir, 0) << c.name;
                }
            }
        }
    }
    // An open section with ends draws the two closing segments.
    for (int32_t sw : {0, 1}) {
        auto s = MakeSweep({{0, 0, 0}, {0, 1, 0}, {0, 2, 1}}, {0, 0, 0}, kDiamond, sw);
        Lines l(*s, kUnit);
        ASSERT_EQ(l.count, 1);
        // Four lines along the route with 3 points each and a section of 4 points at each of the 3
        // route points. The switch adds 2 lines of 2 points: 7 lines and 24 points become 9 and
        // 28.
        EXPECT_EQ(l.lists[0]->polylineCount(), 4 + 3 + 2 * sw) << sw;
        EXPECT_EQ(l.lists[0]->pointCount(), 4 * 3 + 3 * 4 + 4 * sw) << sw;
    }
}

// ---- records and copies ----------------------------------------------------------------------

class OutlineRecords : public OutlineKinds {
protected:
    // Returns the path, so the call can be nested in ReadWholeFile. A failed save is reported, but
    // the test goes on. Saving again under the same name replaces the contents the next read will
    // see.
    std::string save(Vxc_ShapeDef& p, int32_t version, const std::string& name) {
        std::string path = dir / name;
        EXPECT_EQ(SavePrimitive(p, version, path), 0);
        return path;
    }
    // Passes the result code on without checking it, since some callers expect a failure. The path
    // and version are in the other order than in save.
    int32_t load(Vxc_ShapeDef& p, const std::string& path, int32_t version) { return LoadPrimitive(p, path, version); }
};

// One shape of each kind with every field away from its default.
std::vector<std::unique_ptr<Vxc_ShapeDef>> Samples() {
    // The order is extrusion, revolution, sweep; ClonesAndKinds picks the sweep by index 2. Each
    // entry is owned by the returned vector.
    std::vector<std::unique_ptr<Vxc_ShapeDef>> out;
    const PrimitiveTransform t{{1.5f, -2, 3}, {10, 20, 30}, {4, 5, 6.25f}};
    auto pull = std::make_unique<Vxc_Pull>();
    const Points l = Closed(kL);
    std::vector<int32_t> flags = Flags(l.size(), 0);
    // A single raised flag away from the ends, so a record that lost or shifted the flags could
    // not pass the byte comparison unnoticed.
    flags[2] = 1;
    pull->setOutline(int32_t(l.size()), l.data(), flags.data());
    pull->sectionSwitch = 1;
    auto revolve = MakeRevolve(Closed(kU), 12, 30, 200, 1, 0);
    revolve->profileFlags[3] = 1;
    auto sweep = MakeSweep({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}}, {0, 1, 0}, kDiamond, 1, {1, 0, 1, 0});
    out.push_back(std::move(pull));
    out.push_back(std::move(revolve));
    out.push_back(std::move(sweep));
    for (auto& p : out) {
        // Set last, because MakeSweep puts the unit transform into the shape it returns.
        p->transform = t;
        p->unitScale = 2.5f;
    }
    return out;
}

TEST_F(OutlineRecords, RoundTripByteExactAndDamageRefused) {
    for (auto& sample : Samples()) {
        for (int32_t version : {10, 8}) {
            const std::string what = std::to_string(sample->typeId()) + " v" + std::to_string(version);
            const std::string whole = ReadWholeFile(save(*sample, version, "a.vxs"));
            // The factory hands over a raw pointer and the caller owns it; an unknown kind must be
            // caught by the null check below before the shape is used.
            std::unique_ptr<Vxc_ShapeDef> back(vx::CreatePrimitiveOfKind(sample->typeId()));
            ASSERT_TRUE(back) << what;
            ASSERT_EQ(load(*back, dir / "a.vxs", version), 0) << what;
            // Saving what was loaded must give the same bytes, which covers each field in the
            // record without naming it here.
            EXPECT_EQ(ReadWholeFile(save(*back, version, "b.vxs")), whole) << what;
            // Tries each proper prefix, from the empty file to one byte short of the whole. Each
            // must be refused with a negative code.
            for (std::size_t n = 0; n < whole.size(); ++n) {
                std::unique_ptr<Vxc_ShapeDef> q(vx::CreatePrimitiveOfKind(sample->typeId()));
                // A fresh name each time: rewriting one file makes the file
                // system flush it on every truncation.
                const std::string name = "cut" + what + "-" + std::to_string(n);
                EXPECT_LT(load(*q, dir.write(name, whole.substr(0, n)), version), 0) << what << " " << n;
            }
            // Any byte damaged: a code or a shape that still builds, never a crash.
            for (std::size_t n = 0; n < whole.size(); ++n) {
                std::string bytes = whole;
                // Inverts all eight bits, so the byte is sure to change whatever it was.
                bytes[n] = static_cast<char>(~bytes[n]);
                std::unique_ptr<Vxc_ShapeDef> q(vx::CreatePrimitiveOfKind(sample->typeId()));
                // A refusal needs no check of its own. When the damaged record is accepted, its
                // faces and outlines are built, so that odd counts or values are carried through
                // the code that uses them.
                if (load(*q, dir.write("bad" + what + "-" + std::to_string(n), bytes), version) == 0) {
                    Built b(*q, kUnit);
                    Lines l(*q, kUnit);
                }
            }
        }
    }
}

TEST_F(OutlineRecords, LoadedDivisionsGoThroughTheSetterLimits) {
    // Records written with divisions the setters never store.
    for (int32_t stored : {0, -3, 500}) {
        Vxc_Revolve r;
        // Written to the fields directly, so that the saved record holds values which the setters
        // would have changed.
        r.divisions = stored;
        r.startAngle = 90;
        r.endAngle = 0;
        save(r, 10, "r.vxs");
        Vxc_Revolve back;
        ASSERT_EQ(load(back, dir / "r.vxs", 10), 0);
        // On loading, 0 and -3 become 2 and 500 becomes 80, the same limits as for setDivisions.
        // The angles 90 and 0 likewise come back as 90 and 360.
        EXPECT_EQ(back.divisions, stored > 80 ? 80 : 2) << stored;
        EXPECT_EQ(back.startAngle, 90);
        EXPECT_EQ(back.endAngle, 360);
        Built b(back, kUnit);
        ASSERT_EQ(b.count, 1);
        EXPECT_EQ(RunCount(*b.faces[0]), back.divisions);
    }
}

TEST_F(OutlineRecords, ClonesAndKinds) {
    for (auto& sample : Samples()) {
        sample->hasTransparentTexture = 1;
        std::unique_ptr<Vxc_ShapeDef> copy(sample->clone());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->typeId(), sample->typeId());
        EXPECT_EQ(copy->hasTransparentTexture, 1);
        // Compares the clone with its source through their saved records, so the outline, flags
        // and placement are all covered.
        EXPECT_EQ(ReadWholeFile(save(*copy, 10, "c.vxs")), ReadWholeFile(save(*sample, 10, "s.vxs")));
    }
    const int32_t kinds[] = {6, 7, 8};
    for (int32_t k : kinds) {
        std::unique_ptr<Vxc_ShapeDef> p(vx::CreatePrimitiveOfKind(k));
        ASSERT_TRUE(p) << k;
        EXPECT_EQ(p->typeId(), k);
    }
    auto samples = Samples();
    auto* sweep = dynamic_cast<Vxc_Sweep*>(samples[2].get());
    ASSERT_TRUE(sweep);
    // This field is not carried over: the source holds 7 and the clone must have 1.
    sweep->reserved = 7;
    std::unique_ptr<Vxc_ShapeDef> c(sweep->clone());
    EXPECT_EQ(static_cast<Vxc_Sweep*>(c.get())->reserved, 1);
}

// ---- parameter exports -----------------------------------------------------------------------

class OutlineExports : public OutlineKinds {
protected:
    // The base set-up runs first, so the quiet handler is in place before the engine starts.
    // Shapes get their indices in creation order: kinds 7, 6, 8 and 2 become shapes 0 to 3. A
    // failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        OutlineKinds::SetUp();
        ASSERT_EQ(Vxi_Initialize(), 0);
        vx::gl::InstallRecordingBackend();
        model = Vxi_CreateModel();
        ASSERT_GE(model, 0);
        for (int32_t kind : {7, 6, 8, 2}) ASSERT_GE(Vxi_CreateShape(model, kind), 0);
    }
    void TearDown() override {
        // The engine is shut down while the recording backend is still in place, and only then
        // does the real one return, so the model is released through the same backend it was used
        // with.
        Vxi_Terminate();
        vx::gl::InstallRealBackend();
        OutlineKinds::TearDown();
    }
    // Dereferences without a check, so the model and the shape index must exist. The bad model and
    // bad shape cases therefore go through the exports and not through here.
    Vxc_Shape& S(int32_t shape) { return *vx::ModelAt(model)->shape(shape); }
    // Returns a reference, because the tests both read the mark and reset it to 0 between calls.
    int32_t& mark(int32_t shape) { return S(shape).rebuildMark; }
    // These indices follow the order of the kinds in SetUp; a change in one needs the same change
    // in the other.
    static constexpr int32_t kPull = 0, kRevolve = 1, kSweep = 2, kBox = 3;
    int32_t model = -1;
};

// A view on the vector's storage, not a copy: the vector must outlive it and must not be resized.
// Later writes to the elements are seen through it. Passing another elemSize misstates the element
// width on purpose, for the tests of refused arrays.
template <class T>
VxArray Arr(std::vector<T>& v, int32_t elemSize = sizeof(T)) {
    return VxArray{elemSize, static_cast<int32_t>(v.size()), v.data()};
}

TEST_F(OutlineExports, ExtrusionSetGetAndRebuildMark) {
    Points pts = Closed(kL);
    std::vector<int32_t> flags = Flags(pts.size());
    VxArray p = Arr(pts), f = Arr(flags);
    const int32_t n = int32_t(pts.size());
    ASSERT_EQ(Vxi_SetPullParameter(model, kPull, 1, n, &p, &f), 0);
    EXPECT_EQ(mark(kPull), 1);
    // The test clears the mark by hand, so the next call alone decides whether it is raised again.
    // A repeat with equal values must leave it at 0.
    mark(kPull) = 0;
    EXPECT_EQ(Vxi_SetPullParameter(model, kPull, 1, n, &p, &f), 0);
    EXPECT_EQ(mark(kPull), 0) << "same values";
    // f views this vector, so the changed flag reaches the next call without a new VxArray.
    flags[3] = 1;
    EXPECT_EQ(Vxi_SetPullParameter(model, kPull, 1, n, &p, &f), 0);
    EXPECT_EQ(mark(kPull), 1) << "one flag";

    int32_t count = 0, sw = -1;
    ASSERT_EQ(Vxi_GetPullPointNum(model, kPull, &count), 0);
    EXPECT_EQ(count, n);
    // Two spare elements filled with 9 sit behind the stored count. Asking for n + 2 must fill n
    // and leave the spares as they were.
    Points back(pts.size() + 2, OutlinePoint{9, 9});
    std::vector<int32_t> backFlags(pts.size() + 2, 9);
    VxArray bp = Arr(back), bf = Arr(backFlags);
    ASSERT_EQ(Vxi_GetPullParameter(model, kPull, &sw, n + 2, &bp, &bf), 0);  // never more than stored
    EXPECT_EQ(sw, 1);
    EXPECT_EQ(Points(back.begin(), back.begin() + n), pts);
    EXPECT_EQ(back[std::size_t(n)], (OutlinePoint{9, 9}));
    EXPECT_EQ(std::vector<int32_t>(backFlags.begin(), backFlags.begin() + n), flags);

    // The faces follow on the next offset: a closed L with caps.
    const float pos[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {100, 100, 100};
    // The new outline has not been built up to here; setting the offset brings the faces up to
    // date, giving the side and two caps.
    ASSERT_EQ(Vxi_SetShapeOffset(model, kPull, pos, rot, size), 0);
    EXPECT_EQ(Vxi_GetPrimitiveListNum(model, kPull), 3);
}

TEST_F(OutlineExports, BadArraysAndKindsAreRefused) {
    Points pts = kDiamond;
    std::vector<int32_t> flags = Flags(4);
    std::vector<Vec3> route{{0, 0, 0}, {1, 1, 1}};
    std::vector<int32_t> smooth{0, 0};
    // wideP and narrowR view valid data with a false element size, 12 bytes for a two-float point
    // and 8 for a three-float one. shortF announces 2 elements where 4 are needed.
    VxArray p = Arr(pts), f = Arr(flags), wideP = Arr(pts, 12), shortF{4, 2, flags.data()}, r = Arr(route),
            narrowR = Arr(route, 8), s = Arr(smooth);
    const float a0 = 0, a1 = 90;
    // A call and the code it must return. The lambdas hold the arrays by reference, so they are
    // run inside this test, while the arrays still exist.
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t code;
        int32_t shape;  // whose mark must stay 0
    };
    const Case cases[] = {
        {"pull points of three floats", [&] { return Vxi_SetPullParameter(model, kPull, 1, 4, &wideP, &f); }, -3, kPull},
        {"pull flags too short", [&] { return Vxi_SetPullParameter(model, kPull, 1, 4, &p, &shortF); }, -3, kPull},
        {"pull null array", [&] { return Vxi_SetPullParameter(model, kPull, 1, 4, nullptr, &f); }, -3, kPull},
        {"pull negative count", [&] { return Vxi_SetPullParameter(model, kPull, 1, -1, &p, &f); }, -3, kPull},
        {"revolve points of three floats",
         [&] { return Vxi_SetRevolveParameter(model, kRevolve, 8, &a0, &a1, 1, 1, 4, &wideP, &f); }, -3, kRevolve},
        {"sweep route of two floats",
         [&] { return Vxi_SetSweepParameter(model, kSweep, 0, 2, &narrowR, &s, 4, &p, &f); }, -3, kSweep},
        {"sweep section too long", [&] { return Vxi_SetSweepParameter(model, kSweep, 0, 2, &r, &s, 5, &p, &f); }, -3,
         kSweep},
        {"sweep point route of two floats", [&] { return Vxi_SetSweepPoint(model, kSweep, 2, &narrowR, &s); }, -3,
         kSweep},
        {"pull export on a box", [&] { return Vxi_SetPullParameter(model, kBox, 1, 4, &p, &f); }, vx::VXE_BAD_KIND, kBox},
        {"revolve export on an extrusion",
         [&] { return Vxi_SetRevolveParameter(model, kPull, 8, &a0, &a1, 1, 1, 4, &p, &f); }, vx::VXE_BAD_KIND, kPull},
        {"sweep export on a revolution", [&] { return Vxi_SetSweepPoint(model, kRevolve, 2, &r, &s); },
         vx::VXE_BAD_KIND, kRevolve},
        {"bad model", [&] { return Vxi_SetPullParameter(model + 5, kPull, 1, 4, &p, &f); }, -2, kPull},
        {"bad shape", [&] { return Vxi_SetPullParameter(model, 9, 1, 4, &p, &f); }, -3, kPull},
        {"get into a short array",
         [&] {
             int32_t sw = 0;
             return Vxi_GetPullParameter(model, kPull, &sw, 4, &p, &shortF);
         },
         -3, kPull},
        {"get route into an array of two floats",
         [&] { return Vxi_GetSweepPoint(model, kSweep, 2, &narrowR, &s); }, -3, kSweep},
    };
    for (const Case& c : cases) {
        // Creating the shapes or an earlier row may have left marks behind, so all four are
        // cleared before each call.
        for (int32_t shape : {kPull, kRevolve, kSweep, kBox}) mark(shape) = 0;
        // Point counts from before the call; comparing them afterwards shows that a refused call
        // did not store a new outline or route.
        const std::vector<int32_t> before = {
            static_cast<Vxc_Pull*>(S(kPull).primitive())->outlineCount,
            static_cast<Vxc_Sweep*>(S(kSweep).primitive())->routeCount};
        EXPECT_EQ(c.call(), c.code) << c.name;
        // The returned code and the recorded last error must agree.
        EXPECT_EQ(vx::g_lastErrorCode, c.code) << c.name;
        EXPECT_EQ(mark(c.shape), 0) << c.name;
        EXPECT_EQ(static_cast<Vxc_Pull*>(S(kPull).primitive())->outlineCount, before[0]) << c.name;
        EXPECT_EQ(static_cast<Vxc_Sweep*>(S(kSweep).primitive())->routeCount, before[1]) << c.name;
    }
}

TEST_F(OutlineExports, RevolutionStoresLimitedValues) {
    Points pts;
    // With 100 points the division limit drops to 40, so the request for 80 below has to be cut.
    for (int32_t k = 0; k < 100; ++k) pts.push_back({1, float(k)});
    std::vector<int32_t> flags = Flags(pts.size());
    VxArray p = Arr(pts), f = Arr(flags);
    const float start = 90, end = 0;
    ASSERT_EQ(Vxi_SetRevolveParameter(model, kRevolve, 80, &start, &end, 0, 1, 100, &p, &f), 0);
    int32_t d = 0, smooth = -1, sw = -1, count = 0;
    float s0 = 0, s1 = 0;
    ASSERT_EQ(Vxi_GetRevolvePointNum(model, kRevolve, &count), 0);
    EXPECT_EQ(count, 100);
    Points back(100);
    std::vector<int32_t> backFlags(100);
    VxArray bp = Arr(back), bf = Arr(backFlags);
    ASSERT_EQ(Vxi_GetRevolveParameter(model, kRevolve, &d, &s0, &s1, &smooth, &sw, 100, &bp, &bf), 0);
    EXPECT_EQ(d, 40);
    EXPECT_EQ(s0, 90);
    EXPECT_EQ(s1, 360);
    EXPECT_EQ(smooth, 0);
    EXPECT_EQ(sw, 1);
    // The profile is handed back as it was given, with radius 1 and heights up to 99, not scaled
    // to unit size.
    EXPECT_EQ(back, pts);
    // A request that is clamped on storing counts as a change every time;
    // the stored values themselves do not.
    mark(kRevolve) = 0;
    ASSERT_EQ(Vxi_SetRevolveParameter(model, kRevolve, 80, &start, &end, 0, 1, 100, &p, &f), 0);
    EXPECT_EQ(mark(kRevolve), 1);
    mark(kRevolve) = 0;
    // Sends the stored values, 40 divisions from 90 to 360, which pass the limits unchanged and so
    // are no change.
    ASSERT_EQ(Vxi_SetRevolveParameter(model, kRevolve, 40, &s0, &s1, 0, 1, 100, &p, &f), 0);
    EXPECT_EQ(mark(kRevolve), 0);
}

TEST_F(OutlineExports, SweepRouteInTheParentFrame) {
    const float pos[3] = {10, 20, 5}, rot[3] = {0, 0, 30}, size[3] = {50, 60, 70};
    ASSERT_EQ(Vxi_SetShapeOffset(model, kSweep, pos, rot, size), 0);
    std::vector<Vec3> route{{10, 0, 5}, {40, 20, 5}, {40, 60, 25}};
    std::vector<int32_t> smooth{0, 1, 0};
    Points section = Closed(kDiamond);
    std::vector<int32_t> flags = Flags(section.size());
    VxArray r = Arr(route), s = Arr(smooth), sp = Arr(section), sf = Arr(flags);
    // Route points are given in the parent's coordinates, so the offset must be set first: it is
    // what they are converted with.
    ASSERT_EQ(Vxi_SetSweepParameter(model, kSweep, 1, 3, &r, &s, 5, &sp, &sf), 0);
    int32_t m = 0, n = 0;
    ASSERT_EQ(Vxi_GetSweepPointNum(model, kSweep, &m, &n), 0);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(n, 5);

    // Reads the route at the shape's present offset and checks the smooth values on the way. They
    // start at -1, so an entry that was not filled in cannot pass for a real one.
    auto readRoute = [&] {
        std::vector<Vec3> back(3);
        std::vector<int32_t> values(3, -1);
        VxArray b = Arr(back), v = Arr(values);
        EXPECT_EQ(Vxi_GetSweepPoint(model, kSweep, 3, &b, &v), 0);
        EXPECT_EQ(values, smooth);
        return back;
    };
    std::vector<Vec3> back = readRoute();
    for (std::size_t i = 0; i < 3; ++i)
        for (auto [got, want] : {std::pair{back[i].x, route[i].x}, {back[i].y, route[i].y}, {back[i].z, route[i].z}})
            EXPECT_NEAR(got, want, 1e-3) << i;

    // The same route again (read back) leaves the mark; the route moves with the offset.
    mark(kSweep) = 0;
    // These points went to local coordinates and back, so they may be off by rounding from what
    // was first sent; the setter must still take them as unchanged.
    VxArray same = Arr(back);
    ASSERT_EQ(Vxi_SetSweepPoint(model, kSweep, 3, &same, &s), 0);
    EXPECT_EQ(mark(kSweep), 0);
    const float turned[3] = {0, 0, 0}, wide[3] = {100, 60, 70};
    ASSERT_EQ(Vxi_SetShapeOffset(model, kSweep, pos, rot, size), 0);
    // The rotation is removed before the size changes, so that local x lines up with the parent's
    // x and a wider shape moves points along that axis alone.
    ASSERT_EQ(Vxi_SetShapeOffset(model, kSweep, pos, turned, size), 0);
    std::vector<Vec3> unturned = readRoute();
    ASSERT_EQ(Vxi_SetShapeOffset(model, kSweep, pos, turned, wide), 0);
    std::vector<Vec3> doubled = readRoute();
    for (std::size_t i = 0; i < 3; ++i) {
        // The size in x goes from 50 to 100, and since the route is stored in local coordinates
        // its distance from the position doubles, while y stays.
        EXPECT_NEAR(doubled[i].x - pos[0], 2 * (unturned[i].x - pos[0]), 1e-3) << i;
        EXPECT_NEAR(doubled[i].y, unturned[i].y, 1e-3) << i;
    }
    // The side and two end faces, as the section is closed and its switch is on.
    EXPECT_EQ(Vxi_GetPrimitiveListNum(model, kSweep), 3);
}

TEST_F(OutlineExports, SweepRouteHonoursTheUnitScale) {
    // A shape read from a file in another unit keeps lengths divided by its
    // unit scale; route points cross the boundary in the current unit.
    auto* sweep = static_cast<Vxc_Sweep*>(S(kSweep).primitive());
    // Set before the offset, so that the position and size are divided by it: 10 is kept as 5, and
    // 40 as 20.
    sweep->unitScale = 2.0f;
    const float pos[3] = {10, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {40, 40, 40};
    ASSERT_EQ(Vxi_SetShapeOffset(model, kSweep, pos, rot, size), 0);
    std::vector<Vec3> route{{10, 0, 0}, {30, 0, 0}};
    std::vector<int32_t> smooth{0, 0};
    VxArray r = Arr(route), s = Arr(smooth);
    ASSERT_EQ(Vxi_SetSweepPoint(model, kSweep, 2, &r, &s), 0);
    // Drawn at (local * size + position) * unitScale: where it was given.
    const Vec3 end = sweep->toParent(sweep->routePoints[1]);
    EXPECT_NEAR(end.x, 30, 1e-4);
    // The point at 30 is stored as (15 - 5) / 20 = 0.5, and drawing it gives (0.5 x 20 + 5) x 2 =
    // 30 again.
    EXPECT_NEAR(sweep->routePoints[1].x, (30 / 2.0f - 5) / 20, 1e-6);
    std::vector<Vec3> back(2);
    VxArray b = Arr(back);
    ASSERT_EQ(Vxi_GetSweepPoint(model, kSweep, 2, &b, &s), 0);
    EXPECT_NEAR(back[0].x, 10, 1e-4);
    EXPECT_NEAR(back[1].x, 30, 1e-4);
}

}  // namespace
