// The outline triangulation gives exactly what the earlier algorithm gave
// (kept as OutlineReference in support/): the same triangles in the same
// order with the same hidden-edge bits, the same reflex marks, projection
// axis and kept outline entries, for named outlines and seeded random ones.
// The exceptions are outlines where the earlier algorithm let through a
// diagonal that leaves the outline: there the triangles cover it once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "geometry/outline.h"
#include "support/outline_cover.h"
#include "support/outline_reference.h"

namespace {

struct P2 {
    float u, v;
};

// Everything a triangulation leaves behind that a caller can read.
struct Result {
    std::vector<uint16_t> triangles;  // a, b, c, hidden bits per triangle
    std::vector<int32_t> reflex;      // mark of every point
    std::vector<uint16_t> kept;       // outline entries after the drops
    uint16_t axis = 0;
    OutlineCover cover;
};

// 3 the floor (x, y), 1 the plane x = 7 (y, z), 2 the plane y = -3 (z, x).
vx::Vec3 OnPlane(P2 p, int axis) {
    switch (axis) {
    case 1: return {7, p.u, p.v};
    case 2: return {p.v, -3, p.u};
    default: return {p.u, p.v, 2};
    }
}

template <class Outline>
Result Run(const std::vector<P2>& pts, int axis, const std::vector<int>& corners) {
    Outline o;
    for (P2 p : pts) {
        vx::Vec3 q = OnPlane(p, axis);
        o.addPoint(q.x, q.y, q.z);
    }
    for (size_t k = 0; k < corners.size(); ++k) o.addFaceCorner(int32_t(k % 4), corners[k]);
    o.triangulate();
    Result r;
    for (int t = 0; t < o.triangleCount(); ++t) {
        const auto& tri = o.triangle(t);
        r.triangles.insert(r.triangles.end(), {tri.a, tri.b, tri.c, tri.hidden});
    }
    for (int i = 0; i < o.pointCount(); ++i) r.reflex.push_back(o.reflexMark(uint16_t(i)));
    for (int i = 0; i < o.outlineCount(); ++i) r.kept.push_back(o.outlineEntry(i));
    r.axis = o.projectionAxis();
    r.cover = MeasureCover(o);
    return r;
}

// Compares with the reference and names the first triangle that differs.
void ExpectSameAsReference(const std::string& name, const std::vector<P2>& pts, int axis,
                           const std::vector<int>& corners = {}) {
    SCOPED_TRACE(name + " (" + std::to_string(pts.size()) + " points, axis " + std::to_string(axis) + ")");
    const Result want = Run<OutlineReference>(pts, axis, corners);
    const Result got = Run<Vxc_Outline>(pts, axis, corners);
    EXPECT_EQ(got.axis, want.axis);
    EXPECT_EQ(got.kept, want.kept);
    EXPECT_EQ(got.reflex, want.reflex);
    ASSERT_EQ(got.triangles.size(), want.triangles.size());
    for (size_t k = 0; k < want.triangles.size(); k += 4) {
        auto show = [&](const std::vector<uint16_t>& t) {
            return "(" + std::to_string(t[k]) + "," + std::to_string(t[k + 1]) + "," + std::to_string(t[k + 2]) + ":" +
                   std::to_string(t[k + 3]) + ")";
        };
        ASSERT_EQ(show(got.triangles), show(want.triangles)) << "triangle " << k / 4;
    }
}

// An outline where the earlier algorithm took a diagonal that crosses an
// edge, or that ends at the wrong one of two points in the same place: its
// triangles overlap and turn against the outline. The engine keeps what it
// keeps of the outline and covers it once.
void ExpectMended(const std::string& name, const std::vector<P2>& pts, int axis) {
    SCOPED_TRACE(name + " (" + std::to_string(pts.size()) + " points, axis " + std::to_string(axis) + ")");
    const Result want = Run<OutlineReference>(pts, axis, {});
    const Result got = Run<Vxc_Outline>(pts, axis, {});
    EXPECT_EQ(got.axis, want.axis);
    EXPECT_EQ(got.kept, want.kept);
    EXPECT_FALSE(CoversOnce(want.cover)) << "the earlier algorithm covers this outline once: compare it instead";
    EXPECT_TRUE(CoversOnce(got.cover));
}

// ---- named outlines ---------------------------------------------------------

std::vector<P2> Regular(int n, float r) {
    std::vector<P2> p;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        p.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
    }
    return p;
}

std::vector<P2> Comb(int teeth, float tooth) {
    std::vector<P2> p = {{0, 0}, {float(2 * teeth - 1), 0}};
    for (int t = teeth - 1; t >= 0; --t) {
        p.push_back({float(2 * t + 1), tooth});
        p.push_back({float(2 * t), tooth});
        if (t > 0) {
            p.push_back({float(2 * t), 1});
            p.push_back({float(2 * t - 1), 1});
        }
    }
    return p;
}

// A band wound `turns` times round the origin: out along its outer edge,
// back along its inner one.
std::vector<P2> Spiral(double turns, int perTurn) {
    const int n = int(turns * perTurn);
    std::vector<P2> outer, inner;
    for (int t = 0; t <= n; ++t) {
        double a = 2 * M_PI * t / perTurn, r = 1 + 0.5 * a;
        outer.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
        inner.push_back({float((r - 1.5) * std::cos(a)), float((r - 1.5) * std::sin(a))});
    }
    std::vector<P2> p = outer;
    p.insert(p.end(), inner.rbegin(), inner.rend());
    return p;
}

// A square with a square hole, joined by a bridge whose two sides share
// their coordinates.
std::vector<P2> Keyhole() {
    return {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {3, 5}, {3, 7}, {7, 7},
            {7, 3}, {3, 3}, {3, 5}, {0, 5}};
}

// The floor plan of the benchmark: a straight front and columns of varying depth.
std::vector<P2> House(int points) {
    const int columns = (points - 2) / 2;
    std::vector<P2> p = {{0, 0}, {float(columns), 0}};
    for (int c = columns - 1; c >= 0; --c) {
        float depth = 4.0f + float((c * 7) % 5) * 0.5f;
        p.push_back({float(c + 1), depth});
        p.push_back({float(c), depth});
    }
    return p;
}

// A star-shaped outline whose radius jumps at every point (the benchmark's).
std::vector<P2> Jagged(int n, uint32_t seed, float scale = 100) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> r(0.3, 1.0);
    std::vector<P2> p;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n, k = r(rng);
        p.push_back({float(scale * k * std::cos(a)), float(scale * k * std::sin(a))});
    }
    return p;
}

// Midpoints on every second edge, every third point repeated, the first
// point repeated at the end.
std::vector<P2> WithCollinearAndRepeats(const std::vector<P2>& p) {
    std::vector<P2> out;
    for (size_t i = 0; i < p.size(); ++i) {
        out.push_back(p[i]);
        if (i % 3 == 1) out.push_back(p[i]);
        const P2 &a = p[i], &b = p[(i + 1) % p.size()];
        if (i % 2 == 0) out.push_back({(a.u + b.u) / 2, (a.v + b.v) / 2});
    }
    out.push_back(p[0]);
    return out;
}

// The outline turned a quarter (u and v swapped, so it also runs the other
// way round) and scaled.
std::vector<P2> OnEnd(std::vector<P2> p, float scale = 1) {
    for (P2& q : p) q = {q.v * scale, q.u * scale};
    return p;
}

std::vector<P2> Scaled(std::vector<P2> p, float scale) {
    for (P2& q : p) q = {q.u * scale, q.v * scale};
    return p;
}

std::vector<P2> Reversed(std::vector<P2> p) {
    std::reverse(p.begin(), p.end());
    return p;
}

// ---- random outlines ---------------------------------------------------------

bool Cross(P2 a, P2 b, P2 c, P2 d) {
    auto orient = [](P2 p, P2 q, P2 r) {
        double x = (double(q.u) - p.u) * (double(r.v) - p.v) - (double(q.v) - p.v) * (double(r.u) - p.u);
        return x > 0 ? 1 : -1;
    };
    return orient(a, b, c) != orient(a, b, d) && orient(c, d, a) != orient(c, d, b);
}

// Random points joined in random order, then untangled by 2-opt moves until
// no two edges cross: a simple polygon of any shape. Each move shortens the
// outline, so the passes end.
std::vector<P2> UntangledPolygon(std::mt19937& rng, int n, float range) {
    std::uniform_real_distribution<float> coord(0, range);
    std::vector<P2> p;
    for (int i = 0; i < n; ++i) p.push_back({coord(rng), coord(rng)});
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i)
            for (int j = i + 2; j < n; ++j) {
                if (i == 0 && j == n - 1) continue;
                if (Cross(p[i], p[i + 1], p[j], p[(j + 1) % n])) {
                    std::reverse(p.begin() + i + 1, p.begin() + j + 1);
                    changed = true;
                }
            }
    }
    return p;
}

// Columns over a floor and under a ceiling line, integer heights: many
// diagonals of equal length and many points on one line.
std::vector<P2> Orthogonal(std::mt19937& rng, int columns) {
    std::uniform_int_distribution<int> up(1, 4), down(-3, 0);
    std::vector<P2> bottom, top;
    for (int c = 0; c < columns; ++c) {
        float y = float(down(rng));
        bottom.push_back({float(c), y});
        bottom.push_back({float(c + 1), y});
    }
    for (int c = columns - 1; c >= 0; --c) {
        float y = float(up(rng));
        top.push_back({float(c + 1), y});
        top.push_back({float(c), y});
    }
    bottom.insert(bottom.end(), top.begin(), top.end());
    return bottom;
}

// Random points in random order: outlines that cross themselves.
std::vector<P2> Tangled(std::mt19937& rng, int n) {
    std::uniform_real_distribution<float> coord(-10, 10);
    std::vector<P2> p;
    for (int i = 0; i < n; ++i) p.push_back({coord(rng), coord(rng)});
    return p;
}

// Random points of a small integer grid in random order: outlines that
// cross and overlap themselves, with many points on one line.
std::vector<P2> GridTangle(std::mt19937& rng, int n, int range) {
    std::uniform_int_distribution<int> coord(0, range);
    std::vector<P2> p;
    for (int i = 0; i < n; ++i) p.push_back({float(coord(rng)), float(coord(rng))});
    return p;
}

// A closed walk on the integer grid in axis-parallel steps of 1 to 3.
std::vector<P2> Walk(std::mt19937& rng, int n) {
    std::uniform_int_distribution<int> dir(0, 3), len(1, 3);
    std::vector<P2> p;
    int x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
        const int d = dir(rng), l = len(rng);
        (d < 2 ? x : y) += d % 2 ? -l : l;
        p.push_back({float(x), float(y)});
    }
    p.push_back({float(x), 0});
    p.push_back({0, 0});
    return p;
}

}  // namespace

TEST(OutlineReference, NamedOutlines) {
    struct Case {
        std::string name;
        std::vector<P2> pts;
    };
    std::vector<Case> cases = {
        {"convex square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"convex 12-gon", Regular(12, 5)},
        {"convex 500-gon", Regular(500, 50)},
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {"U", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
        {"T", {{1, 0}, {2, 0}, {2, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 2}, {1, 2}}},
        {"spiral", Spiral(3, 40)},
        {"comb", Comb(8, 3)},
        {"comb of long teeth", Comb(60, 40)},
        {"house with collinear and repeated points", WithCollinearAndRepeats(House(30))},
        {"comb with collinear and repeated points", WithCollinearAndRepeats(Comb(5, 3))},
        {"10-point house", House(10)},
        {"100-point house", House(100)},
        {"house on its end", OnEnd(House(100))},
        // Steps below the tolerances of the line tests, and coordinates so
        // large that single points are ten or more apart.
        {"house in millimetres of a kilometre", Scaled(House(60), 0.001f)},
        {"house of light years", Scaled(House(60), 1e16f)},
        {"three points on a line", {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        for (int axis : {1, 2, 3}) ExpectSameAsReference(c.name, c.pts, axis);
        ExpectSameAsReference(c.name + " clockwise", Reversed(c.pts), 3);
    }
    // The diagonal from the hole's corner (3, 3) to the bridge's end (0, 5)
    // belongs to the point below the bridge, not to the one above it.
    for (int axis : {1, 2, 3}) ExpectMended("keyhole", Keyhole(), axis);
    ExpectMended("keyhole clockwise", Reversed(Keyhole()), 3);
}

TEST(OutlineReference, LargeOutlines) {
    ExpectSameAsReference("1000-point jagged", Jagged(1000, 12345), 3);
    ExpectSameAsReference("1000-point house", House(1000), 2);
    ExpectSameAsReference("1000-point house on its end", OnEnd(House(1000), 3), 3);
    ExpectSameAsReference("600-point spiral", Spiral(5, 60), 1);
    // Beyond 1,700 points the inside test of the reference sums angles; the
    // comb's teeth stand across the lines through many of its midpoints.
    ExpectSameAsReference("2100-point jagged", Jagged(2100, 777, 1000), 3);
    ExpectSameAsReference("1800-point comb", Comb(450, 40), 3);
}

TEST(OutlineReference, RandomSimplePolygons) {
    std::mt19937 rng(250611);
    for (int k = 0; k < 40; ++k) {
        const int n = 4 + k * 5;
        const std::vector<P2> pts = UntangledPolygon(rng, n, k % 2 ? 10.0f : 5000.0f);
        // In the 37th the earlier algorithm takes a diagonal across an edge.
        if (k == 37)
            ExpectMended("untangled " + std::to_string(k), pts, 1 + k % 3);
        else
            ExpectSameAsReference("untangled " + std::to_string(k), pts, 1 + k % 3);
    }
    for (int k = 0; k < 20; ++k)
        ExpectSameAsReference("orthogonal " + std::to_string(k), Orthogonal(rng, 3 + k * 7), 1 + k % 3);
    for (int k = 0; k < 20; ++k)
        ExpectSameAsReference("jagged " + std::to_string(k), Jagged(5 + k * 23, 900 + k, float(1 + k)), 1 + k % 3);
}

// Outlines that cross or overlap themselves, carry points that are not
// numbers, or mark edges hidden through face records are handled the same
// way too.
TEST(OutlineReference, UnusualInput) {
    std::mt19937 rng(7);
    for (int k = 0; k < 30; ++k) ExpectSameAsReference("tangled " + std::to_string(k), Tangled(rng, 4 + k), 3);
    ExpectSameAsReference("tangled 300", Tangled(rng, 300), 3);
    for (int k = 0; k < 40; ++k) {
        ExpectSameAsReference("grid tangle " + std::to_string(k), GridTangle(rng, 15 + 3 * k, 6 + k % 10), 3);
        ExpectSameAsReference("walk " + std::to_string(k), Walk(rng, 15 + 4 * k), 2);
    }
    ExpectSameAsReference("not numbers", {{0, 0}, {2, 0}, {NAN, 1}, {1, 1}, {1, INFINITY}, {0, 2}}, 3);
    std::vector<P2> far = House(200);
    far[57].u = INFINITY;
    ExpectSameAsReference("house with a point at infinity", far, 3);
    ExpectSameAsReference("face records", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 3, {1, -2, 3, -4, 5, 6, -1, 0});
}
