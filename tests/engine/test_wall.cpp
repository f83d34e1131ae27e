// The wall: its faces with and without a door or window, the solid they
// close (also with mitred ends and openings passing the shortened inner
// face), the clamping of openings, the wire outline and the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "geometry/primitive_frame.h"
#include "geometry/segment_list.h"
#include "geometry/wall.h"
#include "platform/cp932.h"
#include "base/state.h"
#include "support/solid_measure.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using vx::Vec3;

namespace {

class Wall : public QuietKindTest {};

struct Opening {
    int32_t type = 0;
    float W = 0, H = 0, L = 0, D = 0;
    int32_t sections = 1, offset = 0;
};

std::unique_ptr<Vxc_Wall> MakeWall(const Opening& o) {
    auto w = std::make_unique<Vxc_Wall>();
    w->openingType = o.type;
    w->openingWidth = o.W, w->openingHeight = o.H, w->openingLeft = o.L, w->openingSill = o.D;
    w->sectionSwitch = o.sections;
    w->innerOffsetSwitch = o.offset;
    return w;
}

std::string Describe(const Opening& o) {
    return "type " + std::to_string(o.type) + " W " + std::to_string(o.W) + " H " + std::to_string(o.H) + " L " +
           std::to_string(o.L) + " D " + std::to_string(o.D) + " offset " + std::to_string(o.offset);
}

// Volume of the wall in the unit frame, worked out apart from the engine:
// the slab between the inner face (a0..a1) and the outer face (-0.5..0.5),
// less the opening x in xl..xr, z in zb..zt times the slab's depth at x.
double WallVolume(double a0, double a1, double xl, double xr, double zb, double zt) {
    auto depth = [&](double x) {
        if (x < a0) return a0 > -0.5 ? (x + 0.5) / (a0 + 0.5) : 1.0;
        if (x > a1) return a1 < 0.5 ? (0.5 - x) / (0.5 - a1) : 1.0;
        return 1.0;
    };
    const int steps = 20000;
    double removed = 0;
    for (int i = 0; i < steps; ++i) removed += depth(xl + (i + 0.5) * (xr - xl) / steps) * (xr - xl) / steps;
    return (1.0 + (a1 - a0)) / 2.0 - (zt - zb) * removed;
}

// The reveals of an opening, worked out apart from the engine from the
// opening's fractions: reveal k (0 bottom, 1 right, 2 top, 3 left) is the
// polygon of the inside face that faces up, towards -x, down and towards +x,
// and runs from the opening's corners k and k + 1 on the inner face (y -0.5)
// to the same corners on the outer face (y +0.5). The corners are numbered
// bottom-left, bottom-right, top-right, top-left; a reveal is left out where
// the opening reaches the wall's edge beside it (a door's bottom always).
// The wall is placed by `t` with a turn about z only, which is applied here
// as the usual counter-clockwise rotation.
void ExpectRevealsAt(const BuiltFaces& b, const Opening& o, const vx::PrimitiveTransform& t, const std::string& what) {
    ASSERT_EQ(t.rotation.x, 0.0f);
    ASSERT_EQ(t.rotation.y, 0.0f);
    const double pi = std::acos(-1.0), a = t.rotation.z * pi / 180.0, c = std::cos(a), s = std::sin(a);
    auto place = [&](double x, double y, double z) {
        x *= t.size.x, y *= t.size.y, z *= t.size.z;
        return std::array<double, 3>{t.position.x + x * c - y * s, t.position.y + x * s + y * c, t.position.z + z};
    };
    auto turn = [&](double x, double y, double z) { return std::array<double, 3>{x * c - y * s, x * s + y * c, z}; };
    const double xl = double(o.L) - 0.5, xr = xl + o.W;
    const double zb = o.type == 1 ? -0.5 : double(o.D) - 0.5, zt = zb + o.H;
    const double cx[4] = {xl, xr, xr, xl}, cz[4] = {zb, zb, zt, zt};
    const bool strip[4] = {zb > -0.5, xr < 0.5, zt < 0.5, xl > -0.5};
    const std::array<double, 3> normals[4] = {turn(0, 0, 1), turn(-1, 0, 0), turn(0, 0, -1), turn(1, 0, 0)};
    const double tol = 2e-6 * std::max({std::abs(t.size.x), std::abs(t.size.y), std::abs(t.size.z), 1.0f}) *
                       (1 + std::abs(t.position.x) + std::abs(t.position.y) + std::abs(t.position.z));
    auto near = [&](const Vec3& v, const std::array<double, 3>& e, double tl) {
        return std::abs(v.x - e[0]) <= tl && std::abs(v.y - e[1]) <= tl && std::abs(v.z - e[2]) <= tl;
    };
    const Vxc_FaceBase& inside = b[0];
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        const std::array<double, 3> want[4] = {place(cx[k], -0.5, cz[k]), place(cx[n], -0.5, cz[n]),
                                               place(cx[n], 0.5, cz[n]), place(cx[k], 0.5, cz[k])};
        int found = 0;
        for (int32_t at = 0; at < inside.indexCount();) {
            const int32_t count = inside.indexAt(at);
            bool facing = true;
            for (int32_t j = 1; j <= count; ++j) facing = facing && near(inside.normal(inside.indexAt(at + j)), normals[k], 1e-5);
            if (facing) {
                ++found;
                EXPECT_EQ(count, 4) << what << ": reveal " << k;
                if (count == 4) {
                    // The same four corners in the same turn, from any start.
                    bool match = false;
                    for (int32_t start = 0; start < 4 && !match; ++start) {
                        bool all = true;
                        for (int32_t j = 0; j < 4; ++j)
                            all = all && near(inside.vertex(inside.indexAt(at + 1 + (start + j) % 4)), want[j], tol);
                        match = all;
                    }
                    std::string got;
                    for (int32_t j = 1; j <= 4; ++j) {
                        const Vec3 v = inside.vertex(inside.indexAt(at + j));
                        got += " (" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
                    }
                    EXPECT_TRUE(match) << what << ": reveal " << k << " at" << got << ", wanted from ("
                                       << want[0][0] << ", " << want[0][1] << ", " << want[0][2] << ") to ("
                                       << want[2][0] << ", " << want[2][1] << ", " << want[2][2] << ")";
                }
            }
            at += count + 1;
        }
        EXPECT_EQ(found, strip[k] ? 1 : 0) << what << ": reveal " << k;
    }
}

TEST_F(Wall, FacesOfWallsDoorsAndWindows) {
    struct Case {
        Opening o;
        int32_t insideRuns, outsideRuns, sectionRuns, segments;
        double volume;
    };
    const Case cases[] = {
        {{}, 4, 4, 4, 12, 1.0},
        {{.type = 1, .W = 0.25f, .H = 0.75f, .L = 0.5f}, 6, 3, 5, 24, 1.0 - 0.25 * 0.75},
        {{.type = 2, .W = 0.5f, .H = 0.5f, .L = 0.25f, .D = 0.25f}, 8, 4, 4, 24, 0.75},
        // A window cutting the top right corner: of the right end and the
        // top only the parts beside it are left.
        {{.type = 2, .W = 0.5f, .H = 0.5f, .L = 0.5f, .D = 0.5f}, 4, 2, 4, 18, 0.75},
        // A door as wide as the wall leaves a lintel.
        {{.type = 1, .W = 1.0f, .H = 0.5f}, 2, 1, 3, 12, 0.5},
    };
    const char* names[] = {"内側", "外側", "断面"};
    const vx::PrimitiveTransform placements[] = {UnitTransform(), {{1, -2, 3}, {0, 30, 60}, {4, 0.2f, 2.5f}}};
    for (const Case& c : cases) {
        const std::string what = Describe(c.o);
        for (const auto& t : placements) {
            auto w = MakeWall(c.o);
            BuiltFaces b(*w, t);
            ASSERT_EQ(b.count, 3) << what;
            for (int32_t i = 0; i < 3; ++i) EXPECT_STREQ(b[i].name(), vx::Sjis(names[i]).c_str()) << what;
            EXPECT_EQ(RunCount(b[0]), c.insideRuns) << what;
            EXPECT_EQ(RunCount(b[1]), c.outsideRuns) << what;
            EXPECT_EQ(RunCount(b[2]), c.sectionRuns) << what;
            EXPECT_EQ(w->cullBackFaces, 1) << what;
            EXPECT_EQ(w->vrmlGeometryKind(), 0) << what;
            const double scale = double(t.size.x) * t.size.y * t.size.z;
            ExpectClosedVolume(b, c.volume * scale, what, 1e-5 * scale);
            ExpectNormalsAlongWinding(b, what);
            BuiltLines l(*w, t);
            ASSERT_EQ(l.count, 1);
            ASSERT_TRUE(dynamic_cast<Vxc_SegmentList*>(l.lists[0]));
            EXPECT_EQ(l.lists[0]->pointCount(), 2 * c.segments) << what;
        }
    }
    // Without section faces: two faces, open.
    auto w = MakeWall({.type = 2, .W = 0.5f, .H = 0.5f, .L = 0.25f, .D = 0.25f, .sections = 0});
    BuiltFaces b(*w, UnitTransform());
    EXPECT_EQ(b.count, 2);
    EXPECT_EQ(w->cullBackFaces, 0);
    EXPECT_EQ(w->vrmlGeometryKind(), 1);
    // A texture with holes keeps the back faces.
    auto textured = MakeWall({});
    textured->hasTransparentTexture = 1;
    BuiltFaces tb(*textured, UnitTransform());
    EXPECT_EQ(textured->cullBackFaces, 0);
}

// Every opening's place: its left offset, sill, width and height, for
// windows and doors, in walls running along x and along y both ways.
TEST_F(Wall, RevealsStandAtTheOpeningsPlace) {
    const Opening openings[] = {
        {.type = 2, .W = 0.3f, .H = 0.4f, .L = 0.15f, .D = 0.35f},
        {.type = 2, .W = 0.2f, .H = 0.25f, .L = 0.6f, .D = 0.5f},
        {.type = 2, .W = 0.45f, .H = 0.3f, .L = 0.55f, .D = 0.1f},  // reaches the right end
        {.type = 1, .W = 0.25f, .H = 0.75f, .L = 0.5f},
        {.type = 1, .W = 0.4f, .H = 0.6f, .L = 0.1f},
        {.type = 1, .W = 0.3f, .H = 1.0f, .L = 0.0f},  // from the left end to the top
    };
    const vx::PrimitiveTransform placements[] = {
        {{1, -2, 3}, {0, 0, 0}, {4, 0.2f, 2.5f}},
        {{-3, 5, 0.5f}, {0, 0, 90}, {5, 0.3f, 2.4f}},
        {{2, 2, -1}, {0, 0, 180}, {3.5f, 0.25f, 2}},
        {{0, -4, 0}, {0, 0, -90}, {6, 0.15f, 2.7f}},
    };
    for (const Opening& o : openings)
        for (const auto& t : placements) {
            const std::string what = Describe(o) + " turned " + std::to_string(t.rotation.z);
            for (int32_t sections : {1, 0}) {
                Opening given = o;
                given.sections = sections;
                auto w = MakeWall(given);
                BuiltFaces b(*w, t);
                ExpectRevealsAt(b, o, t, what + (sections ? "" : ", open"));
            }
        }
}

TEST_F(Wall, DoorOutlineHasFloorLinesAndDepthEdges) {
    auto w = MakeWall({.type = 1, .W = 0.25f, .H = 0.75f, .L = 0.5f});
    BuiltLines l(*w, UnitTransform());
    std::vector<Vec3> segs;
    l.lists[0]->collect(segs, vx::Matrix4Identity());
    auto has = [&](const Vec3& a, const Vec3& b) {
        for (std::size_t k = 0; k + 1 < segs.size(); k += 2)
            if ((segs[k] == a && segs[k + 1] == b) || (segs[k] == b && segs[k + 1] == a)) return true;
        return false;
    };
    for (float y : {-0.5f, 0.5f}) {
        EXPECT_TRUE(has({0.5f, y, -0.5f}, {0.25f, y, -0.5f})) << y;  // floor line right of the door
        EXPECT_TRUE(has({-0.5f, y, -0.5f}, {0.0f, y, -0.5f})) << y;  // and left of it
    }
    for (float x : {-0.5f, 0.5f, 0.0f, 0.25f})
        for (float z : {-0.5f, 0.5f}) {
            const float zz = (x == 0.0f || x == 0.25f) && z > 0 ? 0.25f : z;
            EXPECT_TRUE(has({x, -0.5f, zz}, {x, 0.5f, zz})) << x << " " << zz;
        }
}

TEST_F(Wall, OpeningsAreClampedIntoTheWall) {
    struct Case {
        Opening given;
        float W, H, L, D;  // after the first build
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{.type = 1, .W = 0.8f, .H = 0.5f, .L = 0.5f}, 0.8f, 0.5f, 0.2f, 0.0f},
        {{.type = 2, .W = 0.2f, .H = 0.9f, .L = 0.1f, .D = 0.5f}, 0.2f, 0.9f, 0.1f, 0.1f},
        {{.type = 2, .W = -0.3f, .H = 0.5f, .L = -0.5f, .D = -1}, 0.0f, 0.5f, 0.0f, 0.0f},
        {{.type = 2, .W = 3, .H = 2, .L = 0.5f, .D = 0.5f}, 1.0f, 1.0f, 0.0f, 0.0f},
        {{.type = 1, .W = 0.5f, .H = 0.5f, .L = 1.5f}, 0.5f, 0.5f, 0.5f, 0.0f},
        {{.type = 2, .W = nan, .H = 0.5f, .L = nan, .D = 0.25f}, 0.0f, 0.5f, 0.0f, 0.25f},
    };
    for (const Case& c : cases) {
        const std::string what = Describe(c.given);
        auto w = MakeWall(c.given);
        BuiltFaces b(*w, UnitTransform({3, 0.25f, 2}));
        EXPECT_FLOAT_EQ(w->openingWidth, c.W) << what;
        EXPECT_FLOAT_EQ(w->openingHeight, c.H) << what;
        EXPECT_FLOAT_EQ(w->openingLeft, c.L) << what;
        EXPECT_FLOAT_EQ(w->openingSill, c.D) << what;
        // The opening stays inside: the solid is whole, wound outwards, and
        // the reveals stand at the clamped fractions (as stored: an opening
        // clamped to reach an edge reaches it exactly).
        const double volume = 1.0 - double(c.W) * c.H;
        ExpectClosedVolume(b, volume * 3 * 0.25 * 2, what, 1e-5);
        ExpectNormalsAlongWinding(b, what);
        ExpectRevealsAt(b,
                        {.type = c.given.type, .W = w->openingWidth, .H = w->openingHeight, .L = w->openingLeft,
                         .D = w->openingSill},
                        UnitTransform({3, 0.25f, 2}), what);
    }
}

TEST_F(Wall, MitredEndsAndOpeningsPastTheInnerFace) {
    struct Case {
        Opening o;
        Vec3 size;
    };
    const Case cases[] = {
        {{.offset = 1}, {4, 0.2f, 2}},
        {{.offset = 1}, {1, 0.8f, 1}},  // thicker than half the length: the inner face collapses
        {{.type = 1, .W = 0.25f, .H = 0.75f, .L = 0, .offset = 1}, {4, 0.2f, 2}},
        {{.type = 2, .W = 0.5f, .H = 0.5f, .L = 0.25f, .D = 0.25f, .offset = 1}, {4, 0.2f, 2}},
        // Openings whose sides pass the shortened inner face but not the outer one.
        {{.type = 1, .W = 0.25f, .H = 0.75f, .L = 0.02f, .offset = 1}, {4, 0.2f, 2}},
        {{.type = 2, .W = 0.97f, .H = 0.5f, .L = 0.02f, .D = 0.2f, .offset = 1}, {4, 0.2f, 2}},
        {{.type = 1, .W = 0.2f, .H = 1.0f, .L = 0.79f, .offset = 1}, {4, 0.2f, 2}},
        {{.type = 2, .W = 0.6f, .H = 0.3f, .L = 0.39f, .D = 0.7f, .offset = 1}, {4, 0.2f, 2}},
    };
    for (const Case& c : cases) {
        const std::string what = Describe(c.o);
        auto w = MakeWall(c.o);
        BuiltFaces b(*w, UnitTransform(c.size));
        double t = c.size.y / c.size.x, a0 = t - 0.5, a1 = 0.5 - t;
        if (t > 0.5) a0 = a1 = 0;
        double xl = 0, xr = 0, zb = 0, zt = 0;
        if (c.o.type != 0) {
            xl = c.o.L - 0.5, xr = xl + c.o.W;
            zb = c.o.type == 1 ? -0.5 : c.o.D - 0.5, zt = zb + c.o.H;
        }
        const double scale = double(c.size.x) * c.size.y * c.size.z;
        ExpectClosedVolume(b, WallVolume(a0, a1, xl, xr, zb, zt) * scale, what, 1e-5 * scale);
        ExpectNormalsAlongWinding(b, what);
    }
    // The inner face of a 4 x 0.2 wall runs from -0.45 to 0.45; a door at its
    // left end is clipped to it, leaving no left strip and no left reveal.
    auto w = MakeWall({.type = 1, .W = 0.25f, .H = 0.75f, .L = 0, .offset = 1});
    BuiltFaces b(*w, UnitTransform({4, 0.2f, 2}));
    float minX = 1e9f, maxX = -1e9f;
    for (int32_t j = 0; j < b[0].vertexCount(); ++j) {
        const Vec3 v = b[0].vertex(j);
        if (v.y == -0.1f) minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    }
    EXPECT_NEAR(minX, -0.45f * 4, 1e-5);
    EXPECT_NEAR(maxX, 0.45f * 4, 1e-5);
    EXPECT_EQ(RunCount(b[0]), 4);  // right and top strips, right and top reveals
    EXPECT_EQ(RunCount(b[1]), 2);
}

TEST_F(Wall, RecordsAndOldLengthRecords) {
    TempDir dir;
    auto w = MakeWall({.type = 2, .W = 0.5f, .H = 0.25f, .L = 0.125f, .D = 0.375f, .sections = 0, .offset = 1});
    w->transform = {{1, 2, 3}, {10, 20, 30}, {4, 0.2f, 2.5f}};
    ExpectRecordRoundTrip(
        dir, *w, [] { return std::make_unique<Vxc_Wall>(); },
        [&](const Vxc_ShapeDef& q) {
            auto& back = dynamic_cast<const Vxc_Wall&>(q);
            EXPECT_EQ(back.openingType, 2);
            EXPECT_EQ(back.openingWidth, 0.5f);
            EXPECT_EQ(back.openingHeight, 0.25f);
            EXPECT_EQ(back.openingLeft, 0.125f);
            EXPECT_EQ(back.openingSill, 0.375f);
            EXPECT_EQ(back.sectionSwitch, 0);
            EXPECT_EQ(back.innerOffsetSwitch, 1);
        });
    EXPECT_EQ(SavePrimitive(*w, 8, dir / "v8.vxs").size(), 4u * (13 + 7));

    // Before format version 6 the opening was stored as lengths, in the
    // record's own unit like the size: a unit-converting load keeps the
    // fractions, the unit scale carries the conversion.
    auto old = MakeWall({.type = 2, .W = 1.0f, .H = 1.25f, .L = 0.5f, .D = 0.5f});
    old->transform = {{0, 0, 0}, {0, 0, 0}, {4, 0.2f, 2.5f}};
    SavePrimitive(*old, 5, dir / "v5.vxs");
    for (int32_t convert : {0, 1}) {
        const int32_t unit = vx::EngineState.unit;
        vx::EngineState.unit = 2;
        Vxc_KeyedFile f((dir / "v5.vxs").c_str(), "rb", 10);
        f.setVersion(5);
        f.setConvertUnits(convert);
        f.setFileUnit(0);
        Vxc_Wall back;
        const int32_t rc = back.loadFile(f);
        vx::EngineState.unit = unit;
        ASSERT_EQ(rc, 0) << convert;
        EXPECT_FLOAT_EQ(back.openingWidth, 0.25f) << convert;
        EXPECT_FLOAT_EQ(back.openingLeft, 0.125f) << convert;
        EXPECT_FLOAT_EQ(back.openingHeight, 0.5f) << convert;
        EXPECT_FLOAT_EQ(back.openingSill, 0.2f) << convert;
    }

    std::unique_ptr<Vxc_ShapeDef> c(w->clone());
    auto* copy = dynamic_cast<Vxc_Wall*>(c.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->openingType, 2);
    EXPECT_EQ(copy->openingSill, 0.375f);
    EXPECT_EQ(copy->innerOffsetSwitch, 1);
    EXPECT_EQ(copy->typeId(), 9);
}

}  // namespace
