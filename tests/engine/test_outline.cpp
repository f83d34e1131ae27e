// Triangulation of outlines, polygon meshes and polyface records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/outline.h"
#include "support/outline_cover.h"

using vx::Vec3;
using Vec2 = Vxc_Outline::Vec2;

namespace {

struct Tri {
    int a, b, c, bits;
    bool operator==(const Tri&) const = default;
};

std::vector<Tri> TrianglesOf(const Vxc_Outline& o) {
    std::vector<Tri> out;
    for (int i = 0; i < o.triangleCount(); ++i) {
        const auto& t = o.triangle(i);
        out.push_back({t.a, t.b, t.c, t.hidden});
    }
    return out;
}

std::string Show(const std::vector<Tri>& tris) {
    std::string s;
    for (const Tri& t : tris)
        s += "(" + std::to_string(t.a) + "," + std::to_string(t.b) + "," + std::to_string(t.c) + ":" +
             std::to_string(t.bits) + ")";
    return s;
}

// Places 2-D outline points on a coordinate plane: 3 the floor (x, y), 1 the
// plane x = 7 (y, z), 2 the plane y = -3 (z, x) — so that the projection of
// that axis gives back (u, v).
Vec3 OnPlane(Vec2 p, int axis) {
    switch (axis) {
    case 1: return {7, p.u, p.v};
    case 2: return {p.v, -3, p.u};
    default: return {p.u, p.v, 2};
    }
}

Vec2 Projected(Vec3 p, int axis) {
    switch (axis) {
    case 1: return {p.y, p.z};
    case 2: return {p.z, p.x};
    default: return {p.x, p.y};
    }
}

void AddAll(Vxc_Outline& o, const std::vector<Vec2>& pts, int axis = 3) {
    for (Vec2 p : pts) {
        Vec3 q = OnPlane(p, axis);
        ASSERT_NE(o.addPoint(q.x, q.y, q.z), Vxc_Outline::kNoPoint);
    }
}

std::vector<Tri> Triangulate(const std::vector<Vec2>& pts) {
    Vxc_Outline o;
    AddAll(o, pts);
    o.triangulate();
    return TrianglesOf(o);
}

double SignedArea(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 &s = p[i], &t = p[(i + 1) % p.size()];
        a += double(s.u) * t.v - double(t.u) * s.v;
    }
    return a / 2;
}

// Signed areas of the triangles of a floor outline.
std::vector<double> FloorAreas(const Vxc_Outline& o) {
    std::vector<double> areas;
    for (int t = 0; t < o.triangleCount(); ++t) {
        Vec3 a, b, c;
        o.getTriangle(t, a, b, c);
        areas.push_back(SignedArea({{a.x, a.y}, {b.x, b.y}, {c.x, c.y}}));
    }
    return areas;
}

// Even-odd test, independent of the triangulation's own routines.
bool Inside(const std::vector<Vec2>& poly, double u, double v) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 &a = poly[i], &b = poly[j];
        if ((a.v > v) != (b.v > v) && u < (b.u - a.u) * (v - a.v) / (b.v - a.v) + a.u) in = !in;
    }
    return in;
}

// ---- outlines -------------------------------------------------------------

const std::vector<Vec2> kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
const std::vector<Vec2> kU = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
const std::vector<Vec2> kT = {{1, 0}, {2, 0}, {2, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 2}, {1, 2}};

std::vector<Vec2> Comb(int teeth) {
    std::vector<Vec2> p = {{0, 0}, {float(2 * teeth - 1), 0}};
    for (int t = teeth - 1; t >= 0; --t) {
        p.push_back({float(2 * t + 1), 3});
        p.push_back({float(2 * t), 3});
        if (t > 0) {
            p.push_back({float(2 * t), 1});
            p.push_back({float(2 * t - 1), 1});
        }
    }
    return p;
}

std::vector<Vec2> Star(int arms, float outer, float inner) {
    std::vector<Vec2> p;
    for (int i = 0; i < 2 * arms; ++i) {
        double a = M_PI * i / arms;
        float r = i % 2 ? inner : outer;
        p.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
    }
    return p;
}

// Columns of integer heights over a floor: many diagonals of equal length.
std::vector<Vec2> Skyline(std::mt19937& rng, int columns) {
    std::uniform_int_distribution<int> h(1, 4);
    std::vector<Vec2> p = {{0, 0}, {float(columns), 0}};
    for (int c = columns - 1; c >= 0; --c) {
        float y = float(h(rng));
        p.push_back({float(c + 1), y});
        p.push_back({float(c), y});
    }
    return p;
}

// A star-shaped outline with jagged radii.
std::vector<Vec2> Jagged(std::mt19937& rng, int n) {
    std::uniform_real_distribution<float> r(0.3f, 1.0f);
    std::vector<Vec2> p;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        float k = r(rng);
        p.push_back({float(k * std::cos(a)), float(k * std::sin(a))});
    }
    return p;
}

// Inserts the midpoint of every second axis-parallel edge (exactly on the line).
std::vector<Vec2> WithCollinear(const std::vector<Vec2>& p) {
    std::vector<Vec2> out;
    for (size_t i = 0; i < p.size(); ++i) {
        out.push_back(p[i]);
        const Vec2 &a = p[i], &b = p[(i + 1) % p.size()];
        if (i % 2 == 0 && (a.u == b.u || a.v == b.v)) out.push_back({(a.u + b.u) / 2, (a.v + b.v) / 2});
    }
    return out;
}

// Repeats every third point and closes the outline with its first point.
std::vector<Vec2> WithRepeats(const std::vector<Vec2>& p) {
    std::vector<Vec2> out;
    for (size_t i = 0; i < p.size(); ++i) {
        out.push_back(p[i]);
        if (i % 3 == 1) out.push_back(p[i]);
    }
    out.push_back(p[0]);
    return out;
}

std::vector<Vec2> Reversed(std::vector<Vec2> p) {
    std::reverse(p.begin(), p.end());
    return p;
}

// ---- a literal model of the triangulation --------------------------------

// The triangulation in its plain form: point drops restarting from the
// front, recursion, and every diagonal tested in order with the length
// pruning. Triangles go through `sink`, which holds the same points, so the
// rejection of degenerate triangles is the same.
struct Reference {
    Vxc_Outline& sink;
    std::vector<int> reflex;
    uint16_t axis = 0;

    Vec3 P(uint16_t i) const { return sink.getPoint(i); }

    void run(std::vector<uint16_t> e) {
        reflex.assign(sink.pointCount(), 0);
        for (bool again = true; again && e.size() >= 2;) {
            again = false;
            for (size_t a = 0; a + 1 < e.size(); ++a)
                if (P(e[a]) == P(e[a + 1])) {
                    e.erase(e.begin() + a + 1);
                    again = true;
                    break;
                }
        }
        for (bool again = true; again && e.size() >= 2;) {
            again = false;
            const size_t n = e.size();
            for (size_t i = 0; i < n; ++i) {
                Vec3 A = P(e[i]), B = P(e[(i + 1) % n]), C = P(e[(i + n - 1) % n]);
                Vec3 x = vx::Vec3Cross(B - A, C - A);
                if (x.x == 0 && x.y == 0 && x.z == 0) {
                    e.erase(e.begin() + i);
                    again = true;
                    break;
                }
            }
        }
        tri(e);
    }

    void tri(const std::vector<uint16_t>& L) {
        const int n = int(L.size());
        if (n < 3) return;
        if (n == 3) {
            sink.addTriangle(L[0], L[1], L[2]);
            return;
        }
        if (axis == 0) axis = sink.chooseProjectionAxis(L.data(), n);
        std::vector<Vec2> uv;
        for (uint16_t i : L) uv.push_back(Projected(P(i), axis));
        std::vector<uint8_t> flags(n);
        Vxc_Outline::classifyTurns(uv.data(), n, flags.data());
        int r = 0;
        for (int i = 0; i < n; ++i)
            if (!flags[i]) reflex[L[i]] = 1, ++r;
        if (r == 0) {
            strip(L);
            return;
        }
        int ci = -1, cj = -1;
        float best = 0;
        for (int i = 0; i < n; ++i) {
            if (!reflex[L[i]]) continue;
            for (int k = 2; k <= n - 2; ++k) {
                int j = (i + k) % n;
                float len = Vxc_Outline::Distance2D(uv[i], uv[j]);
                if (ci >= 0 && len > best) continue;
                Vec2 mid{(uv[i].u + uv[j].u) * 0.5f, (uv[i].v + uv[j].v) * 0.5f};
                bool ok = Vxc_Outline::pointInOutline(uv.data(), n, mid) == 1;
                for (int e = 0; ok && e < n; ++e) {
                    int e1 = (e + 1) % n;
                    if (e == i || e1 == i || e == j || e1 == j) continue;
                    if (Vxc_Outline::segmentsCross(uv[i], uv[j], uv[e], uv[e1]) != 0) ok = false;
                }
                if (ok) ci = i, cj = j, best = len;
            }
        }
        if (ci < 0) {
            sink.clipEars(L.data(), n, axis);
            return;
        }
        int lo = std::min(ci, cj), hi = std::max(ci, cj);
        std::vector<uint16_t> first(L.begin() + lo, L.begin() + hi + 1), second(L.begin() + hi, L.end());
        second.insert(second.end(), L.begin(), L.begin() + lo + 1);
        tri(first);
        tri(second);
    }

    void strip(const std::vector<uint16_t>& L) {
        const int n = int(L.size());
        auto len = [&](int i) { return vx::Vec3Length(P(L[(i + 1) % n]) - P(L[i])); };
        int s = 0;
        float best = 0;
        for (int i = 0; i < n; ++i) {
            float sum = len((i + n - 1) % n) + len(i);
            if (i == 0 || sum < best) best = sum, s = i;
        }
        int f = (s + 1) % n, b = (s + n - 1) % n;
        sink.addTriangle(L[s], L[f], L[b]);
        for (int t = 1; t < n - 2; ++t) {
            if (t % 2) {
                int b1 = (b + n - 1) % n;
                sink.addTriangle(L[b], L[f], L[b1]);
                b = b1;
            } else {
                int f1 = (f + 1) % n;
                sink.addTriangle(L[f], L[f1], L[b]);
                f = f1;
            }
        }
    }
};

std::vector<Tri> ReferenceTriangles(const std::vector<Vec2>& pts, int axis) {
    Vxc_Outline sink;
    AddAll(sink, pts, axis);
    std::vector<uint16_t> entries(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) entries[i] = uint16_t(i);
    Reference ref{sink, {}, 0};
    ref.run(entries);
    std::vector<Tri> out = TrianglesOf(sink);
    for (Tri& t : out) t.bits = 0;
    return out;
}

}  // namespace

// ---- known results ---------------------------------------------------------

TEST(Outline, KnownTriangles) {
    const std::vector<Vec2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        const char* name;
        std::vector<Vec2> pts;
        std::vector<Tri> want;
    } cases[] = {
        {"square", square, {{0, 1, 3, 2}, {3, 1, 2, 1}}},
        {"square closed by its first point", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{1, 2, 4, 2}, {4, 2, 3, 1}}},
        {"L split at its reflex point", kL, {{1, 2, 3, 4}, {4, 5, 3, 2}, {3, 5, 0, 5}, {0, 1, 3, 6}}},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2, 0}}},
        {"three points on a line", {{0, 0}, {1, 0}, {2, 0}}, {}},
        {"two points", {{0, 0}, {1, 0}}, {}},
        {"one point", {{0, 0}}, {}},
        {"no points", {}, {}},
        {"all points equal", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, {}},
        // Edges shorter than 0.0001 drop a triangle only in outlines spread
        // over a unit or more (see ShortEdgesFollowTheOutlineSpread).
        {"a triangle 0.00005 across", {{0, 0}, {0.00005f, 0}, {0, 0.00005f}}, {{0, 1, 2, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(Triangulate(c.pts)), Show(c.want)) << c.name;
}

// A square of side `side` whose top edge has a bump 0.00005 from its
// corner (0, side): the edge from the bump to that corner is shorter than
// 0.0001 in both coordinates.
std::vector<Vec2> BumpedSquare(float side) {
    return {{0, 0}, {side, 0}, {side, side}, {0.00005f, side + 0.00003f}, {0, side}};
}

TEST(Outline, ShortEdgesFollowTheOutlineSpread) {
    // Spread over a unit: the triangle on the short edge is degenerate.
    {
        Vxc_Outline o;
        AddAll(o, BumpedSquare(1));
        o.triangulate();
        EXPECT_EQ(o.triangleCount(), 2);
        for (int t = 0; t < o.triangleCount(); ++t) {
            const auto& tri = o.triangle(t);
            EXPECT_FALSE((tri.a == 3 || tri.b == 3 || tri.c == 3) && (tri.a == 4 || tri.b == 4 || tri.c == 4))
                << "triangle " << t << " has the short edge";
        }
    }
    // Spread over 5 cm (in metres): the same edge is a thousandth of the
    // outline and its triangle stays; all three cover the outline once.
    for (int axis : {1, 2, 3}) {
        Vxc_Outline o;
        AddAll(o, BumpedSquare(0.05f), axis);
        o.triangulate();
        EXPECT_EQ(o.triangleCount(), 3) << "axis " << axis;
        EXPECT_TRUE(CoversOnce(MeasureCover(o))) << "axis " << axis;
    }
}

TEST(Outline, ProjectionAxisFollowsTheOutlinePlane) {
    const int axes[] = {1, 2, 3};
    for (int axis : axes) {
        Vxc_Outline o;
        AddAll(o, kL, axis);
        o.triangulate();
        EXPECT_EQ(o.projectionAxis(), axis);
        EXPECT_EQ(o.triangleCount(), 4);
    }
    // A slanted outline closest to the floor still projects on the floor.
    Vxc_Outline o;
    for (Vec2 p : kU) o.addPoint(p.u, p.v, 0.3f * p.u);
    o.triangulate();
    EXPECT_EQ(o.projectionAxis(), 3);
}

TEST(Outline, AddTriangleRejectsDegenerateTriangles) {
    Vxc_Outline o;
    o.addPoint(0, 0, 0);
    o.addPoint(1, 0, 0);
    o.addPoint(2, 0, 0);
    o.addPoint(0.00005f, 0.00005f, 0);
    o.addPoint(0, 1, 0);
    EXPECT_EQ(o.addTriangle(0, 0, 1), 0);
    EXPECT_EQ(o.addTriangle(0, 1, 2), 0);  // on a line
    EXPECT_EQ(o.addTriangle(0, 3, 4), 0);  // two corners within 0.0001
    EXPECT_EQ(o.addTriangle(0, 1, 99), 0); // no such point
    EXPECT_EQ(o.addTriangle(0, 1, 4), 1);
    EXPECT_EQ(o.triangleCount(), 1);
    Vec3 a, b, c;
    EXPECT_EQ(o.getTriangle(0, a, b, c), 1);
    EXPECT_EQ(c, (Vec3{0, 1, 0}));
    EXPECT_EQ(o.getTriangle(1, a, b, c), 0);
    EXPECT_EQ(o.getTriangle(-1, a, b, c), 0);
    EXPECT_EQ(o.getTriangleEdges(5), 0);
}

TEST(Outline, PointInOutline) {
    const Vec2 sq[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        Vec2 p;
        int want;
    } cases[] = {{{0.5f, 0.5f}, 1}, {{1, 1}, 0}, {{0.5f, 0}, 0}, {{1, 0.3f}, 0}, {{2, 0.5f}, 2}, {{-0.5f, -0.5f}, 2}};
    for (const Case& c : cases) EXPECT_EQ(Vxc_Outline::pointInOutline(sq, 4, c.p), c.want) << c.p.u << "," << c.p.v;
    // Clockwise outlines too.
    const Vec2 cw[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    EXPECT_EQ(Vxc_Outline::pointInOutline(cw, 4, {0.5f, 0.5f}), 1);
}

TEST(Outline, SegmentTests) {
    struct Case {
        Vec2 a1, a2, b1, b2;
        int want;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1},      // crossing
        {{0, 0}, {2, 2}, {3, 0}, {4, 1}, 0},      // apart
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 1},     // horizontal and vertical
        {{0, 0}, {2, 0}, {1, 0}, {1, 1}, 1},      // edge ending on the diagonal
        {{0, 0}, {2, 0}, {2, 0}, {3, 1}, 0},      // touching at an end of the diagonal
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 2},      // on one line
        {{0, 0}, {0, 2}, {0, 1}, {0, 3}, 2},      // on one vertical line
        {{0, 0}, {2, 1}, {0, 1}, {2, 2}, 0},      // parallel, overlapping boxes
        {{0, 0}, {0, 0}, {0, 0}, {1, 1}, 0},      // zero length
        {{0, 0}, {3, 1}, {1, 0}, {1, 5}, 1},      // general and vertical
        {{1, 1}, {3, 4}, {0, 2}, {4, 2}, 1},      // general and horizontal
    };
    for (const Case& c : cases) EXPECT_EQ(Vxc_Outline::segmentsCross(c.a1, c.a2, c.b1, c.b2), c.want);
    EXPECT_EQ(Vxc_Outline::positionOnSegment({1, 1}, {0, 0}, {2, 2}), -1);
    EXPECT_EQ(Vxc_Outline::positionOnSegment({2, 2}, {0, 0}, {2, 2}), 0);
    EXPECT_EQ(Vxc_Outline::positionOnSegment({3, 3}, {0, 0}, {2, 2}), 1);
}

// Every outline, in every projection plane, either winding, with collinear and
// repeated points: the triangles cover the outline exactly, lie inside it and
// keep its winding.
TEST(Outline, TrianglesCoverOutlines) {
    struct Shape {
        std::string name;
        std::vector<Vec2> pts;
    };
    std::vector<Shape> shapes = {{"L", kL}, {"U", kU}, {"T", kT}, {"comb", Comb(6)}, {"star", Star(7, 3, 1)}};
    std::vector<Shape> all;
    for (const Shape& s : shapes) {
        all.push_back(s);
        all.push_back({s.name + " clockwise", Reversed(s.pts)});
        all.push_back({s.name + " with repeats", WithRepeats(s.pts)});
        if (s.name != "star") all.push_back({s.name + " with collinear points", WithCollinear(s.pts)});
    }
    for (const Shape& s : all)
        for (int axis : {1, 2, 3}) {
            SCOPED_TRACE(s.name + " axis " + std::to_string(axis));
            Vxc_Outline o;
            AddAll(o, s.pts, axis);
            o.triangulate();
            std::vector<Vec2> kept;
            for (int i = 0; i < o.outlineCount(); ++i) kept.push_back(Projected(o.getPoint(o.outlineEntry(i)), axis));
            const double area = SignedArea(kept);
            // Points on a line inside a part (left by a diagonal through them)
            // give fewer than n - 2 triangles; the area stays covered.
            ASSERT_GE(o.triangleCount(), 1);
            EXPECT_LE(o.triangleCount(), o.outlineCount() - 2);
            double sum = 0;
            for (int t = 0; t < o.triangleCount(); ++t) {
                Vec3 a, b, c;
                o.getTriangle(t, a, b, c);
                std::vector<Vec2> tri = {Projected(a, axis), Projected(b, axis), Projected(c, axis)};
                double ta = SignedArea(tri);
                EXPECT_GT(ta * area, 0) << "triangle " << t << " turns against the outline";
                sum += ta;
                double cu = (double(tri[0].u) + tri[1].u + tri[2].u) / 3, cv = (double(tri[0].v) + tri[1].v + tri[2].v) / 3;
                EXPECT_TRUE(Inside(kept, cu, cv)) << "triangle " << t << " outside";
            }
            EXPECT_NEAR(sum, area, 1e-5 * std::fabs(area));
        }
}

// The diagonal search tests candidates shortest first; it must choose the same
// diagonals, in the same order, as testing every one in turn.
TEST(Outline, SameTrianglesAsLiteralSearch) {
    std::mt19937 rng(20240611);
    std::vector<std::vector<Vec2>> outlines = {kL, kU, kT, Reversed(kT), Reversed(kU), Comb(9), Star(12, 3, 1), WithRepeats(Comb(4)),
                                               WithCollinear(kU)};
    for (int i = 0; i < 30; ++i) outlines.push_back(Skyline(rng, 3 + i % 12));
    for (int i = 0; i < 30; ++i) outlines.push_back(Jagged(rng, 5 + 3 * i));
    // Large enough for the edge grid of the diagonal tests.
    outlines.push_back(Skyline(rng, 90));
    std::vector<Vec2> wide = Jagged(rng, 240);
    for (Vec2& p : wide) p = {p.u * 40, p.v * 40};
    outlines.push_back(wide);
    for (size_t k = 0; k < outlines.size(); ++k) {
        const int axis = 1 + int(k % 3);
        Vxc_Outline o;
        AddAll(o, outlines[k], axis);
        o.triangulate();
        std::vector<Tri> got = TrianglesOf(o);
        for (Tri& t : got) t.bits = 0;
        EXPECT_EQ(Show(got), Show(ReferenceTriangles(outlines[k], axis))) << "outline " << k;
    }
}

// A part that no diagonal can split (a long thin triangle with points on its
// long side) is cut into ears rather than left uncovered.
TEST(Outline, PartsWithoutDiagonalStayCovered) {
    Vxc_Outline o;
    AddAll(o, {{95, 4}, {91, 4}, {90, 4}, {0, 0}});
    const uint16_t list[] = {0, 1, 2, 3};
    EXPECT_EQ(o.clipEars(list, 4, 3), 2);
    double sum = 0;
    for (double ta : FloorAreas(o)) {
        EXPECT_GT(ta, 0);
        sum += ta;
    }
    EXPECT_DOUBLE_EQ(sum, 10.0);

    // A floor plan of 186 bays whose splitting leaves such parts.
    std::vector<Vec2> plan = {{0, 0}, {186, 0}};
    for (int c = 185; c >= 0; --c) {
        float depth = 4.0f + float((c * 7) % 5) * 0.5f;
        plan.push_back({float(c + 1), depth});
        plan.push_back({float(c), depth});
    }
    Vxc_Outline whole;
    AddAll(whole, plan);
    whole.triangulate();
    double total = 0;
    for (double ta : FloorAreas(whole)) {
        EXPECT_GT(ta, 0);
        total += ta;
    }
    EXPECT_NEAR(total, SignedArea(plan), 1e-6);
    EXPECT_EQ(whole.triangleCount(), 372);
}

TEST(Outline, DxfFaceRecordsAndMeshes) {
    // 3DFACE: the third corner stored negative hides the edge from the third
    // point to the fourth.
    {
        Vxc_Outline o;
        AddAll(o, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        const int corners[] = {1, 2, -3, 4};
        for (int c = 0; c < 4; ++c) ASSERT_EQ(o.addFaceCorner(c, corners[c]), 1);
        o.triangulate();
        EXPECT_EQ(Show(TrianglesOf(o)), "(0,1,3:2)(3,1,2:5)");
    }
    // Polyface records: a quadrilateral and a triangle; bad point numbers are skipped.
    {
        Vxc_Outline o;
        o.setEntityKind(Vxc_Outline::kPolyface);
        AddAll(o, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        const int records[][4] = {{1, -2, 3, 4}, {1, 2, -3, 0}, {0, 1, 2, 0}, {1, 2, 3, 70000}, {1, 2, 3, -5}};
        for (const auto& r : records)
            for (int c = 0; c < 4; ++c) ASSERT_EQ(o.addFaceCorner(c, r[c]), 1);
        o.triangulate();  // kind 3: nothing
        EXPECT_EQ(o.triangleCount(), 0);
        o.triangulateFaces();
        EXPECT_EQ(Show(TrianglesOf(o)), "(0,1,3:2)(1,2,3:5)(0,1,2:4)");
    }
    // Polygon meshes.
    struct Mesh {
        int m, n, closedM, closedN, points;
        const char* want;
    } meshes[] = {
        {2, 2, 0, 0, 4, "(0,2,1:2)(1,2,3:1)"},
        {2, 3, 0, 0, 6, "(0,3,1:2)(1,3,4:1)(1,4,2:3)(2,4,5:1)"},
        {3, 2, 0, 0, 6, "(0,2,1:2)(1,2,3:1)(2,4,3:6)(3,4,5:1)"},
        {3, 3, 1, 1, 9, nullptr},  // closed both ways: checked by count
        {3, 3, 0, 0, 5, ""},       // fewer points than the grid needs
        {0, 3, 1, 1, 6, ""},
    };
    for (const Mesh& m : meshes) {
        Vxc_Outline o;
        o.setEntityKind(Vxc_Outline::kMesh);
        o.setMeshCountM(uint16_t(m.m));
        o.setMeshCountN(uint16_t(m.n));
        o.setClosedInM(uint16_t(m.closedM));
        o.setClosedInN(uint16_t(m.closedN));
        // A wavy grid, so that no triangle of the closing rows is degenerate.
        for (int i = 0; i < m.points; ++i) {
            int r = i / std::max(m.n, 1), c = i % std::max(m.n, 1);
            o.addPoint(float(c) + 0.1f * r * r, float(r) + 0.2f * c * c, 0.3f * float(r * c));
        }
        o.triangulate();
        if (m.want)
            EXPECT_EQ(Show(TrianglesOf(o)), m.want) << m.m << "x" << m.n;
        else
            EXPECT_EQ(o.triangleCount(), 2 * 3 * 3);
    }
}

TEST(Outline, FailurePaths) {
    Vxc_Outline o;
    EXPECT_EQ(o.addFaceCorner(1, 5), 0);  // no record started
    EXPECT_EQ(o.addFaceCorner(4, 5), 0);
    EXPECT_EQ(o.addFaceCorner(0, 5), 1);
    EXPECT_EQ(o.addFaceCorner(-1, 5), 0);
    // Unknown kinds do nothing.
    o.setEntityKind(9);
    AddAll(o, kL);
    o.triangulate();
    EXPECT_EQ(o.triangleCount(), 0);
    // Points that are not numbers give no crash.
    Vxc_Outline bad;
    AddAll(bad, {{0, 0}, {2, 0}, {NAN, 1}, {1, 1}, {1, INFINITY}, {0, 2}});
    bad.triangulate();
    EXPECT_LE(bad.triangleCount(), 4);
    // Point numbers stay 16-bit: the 65,536th point is refused.
    Vxc_Outline big;
    for (int i = 0; i < 0xFFFF; ++i) ASSERT_EQ(big.addPoint(float(i), 0, 0), i);
    EXPECT_EQ(big.addPoint(1, 1, 1), Vxc_Outline::kNoPoint);
    EXPECT_EQ(big.pointCount(), 0xFFFF);
    big.clear();
    EXPECT_EQ(big.pointCount(), 0);
    EXPECT_EQ(big.outlineCount(), 0);
}
