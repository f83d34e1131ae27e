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

// The exact turn, against integer arithmetic on coordinates that are
// multiples of 2^-28 below 2^33 (their products of differences fit 128 bits).
int IntegerTurn(Vec2 a, Vec2 b, Vec2 c) {
    auto fixed = [](float f) { return static_cast<__int128>(std::ldexp(double(f), 28)); };
    const __int128 d = (fixed(b.u) - fixed(a.u)) * (fixed(c.v) - fixed(a.v)) - (fixed(b.v) - fixed(a.v)) * (fixed(c.u) - fixed(a.u));
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

float OnGrid(double x) { return float(std::ldexp(std::round(std::ldexp(x, 28)), -28)); }

TEST(Outline, TurnSignIsExact) {
    struct Case {
        Vec2 a, b, c;
        int want;
    } cases[] = {
        // Off the line from a point near the origin to one 2^32 away by less
        // than the double determinant can tell: it gives 0.
        {{0x1.2cp-19f, 0x1.5dp-19f}, {0x1.64dd3p+32f, 0x1.9d70a4p+32f}, {0x1.a7c6f4p-1f, 0x1.eaf61ap-1f}, 1},
        {{0x1.eap-18f, 0x1.b68p-18f}, {0x1.80418ap+32f, 0x1.560418p+32f}, {0x1.804932p-4f, 0x1.560af2p-4f}, 1},
        {{0x1.7ap-19f, 0x1.47p-19f}, {0x1.5851ecp+31f, 0x1.2e5604p+31f}, {0x1.5857d4p-5f, 0x1.2e5b2p-5f}, -1},
        {{0x1.638p-18f, 0x1.e1p-18f}, {0x1.239582p+29f, 0x1.8c8b44p+29f}, {0x1.b5630ap-3f, 0x1.296a54p-2f}, -1},
        {{0x1.dap-20f, 0x1.6p-21f}, {0x1.a72b02p+32f, 0x1.656042p+32f}, {0x1.a72eb6p-5f, 0x1.6561a2p-5f}, -1},
        // On one line.
        {{0, 0}, {3, 1}, {6, 2}, 0},
        {{1, 1}, {1, 5}, {1, -3}, 0},
        {{-2, 7}, {0.5f, 7}, {1e6f, 7}, 0},
        // A hair above a unit segment.
        {{0, 0}, {1, 0}, {0.5f, 1e-30f}, 1},
        // Not numbers.
        {{0, 0}, {1, 0}, {NAN, 1}, 2},
        {{0, 0}, {INFINITY, 0}, {1, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.c.u) + ", " + std::to_string(c.c.v) + ")");
        EXPECT_EQ(Vxc_Outline::turnSign(c.a, c.b, c.c), c.want);
        EXPECT_EQ(Vxc_Outline::turnSign(c.b, c.c, c.a), c.want);
        if (c.want != 2) {
            EXPECT_EQ(Vxc_Outline::turnSign(c.b, c.a, c.c), -c.want);
        }
    }
    // Points next to the line through two others, near the origin and far
    // from it, and points on such a line (integer steps along a direction).
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> step(-50, 50), start(-(1 << 19), 1 << 19), times(-3000, 3000);
    int decided[3] = {0, 0, 0};
    for (int k = 0; k < 20000; ++k) {
        Vec2 a, b, c;
        if (k % 3) {
            const double reach = std::ldexp(1.0, int(rng() % 50) - 20);
            a = {OnGrid(unit(rng) * reach), OnGrid(unit(rng) * reach)};
            b = {OnGrid(unit(rng) * 0x1p32), OnGrid(unit(rng) * 0x1p32)};
            const double t = unit(rng);
            c = {OnGrid(a.u + t * (double(b.u) - a.u)), OnGrid(a.v + t * (double(b.v) - a.v))};
        } else {
            const int e = int(rng() % 28) - 20, p = step(rng), q = step(rng), ia = start(rng), ja = start(rng);
            const int s = times(rng), t = times(rng);
            a = {std::ldexp(float(ia), e), std::ldexp(float(ja), e)};
            b = {std::ldexp(float(ia + s * p), e), std::ldexp(float(ja + s * q), e)};
            c = {std::ldexp(float(ia + t * p), e), std::ldexp(float(ja + t * q), e)};
        }
        const int want = IntegerTurn(a, b, c);
        ++decided[want + 1];
        ASSERT_EQ(Vxc_Outline::turnSign(a, b, c), want) << k;
    }
    // (All three answers occur.)
    EXPECT_GT(decided[0], 0);
    EXPECT_GT(decided[1], 0);
    EXPECT_GT(decided[2], 0);
}

// The definition of outlineBoundsOnce, pair by pair: two edges other than
// one segment run both ways meet only where points coincide.
bool BoundsOnceByPairs(const std::vector<Vec2>& p) {
    const size_t n = p.size();
    for (Vec2 q : p)
        if (!std::isfinite(q.u) || !std::isfinite(q.v)) return false;
    auto same = [](Vec2 a, Vec2 b) { return a.u == b.u && a.v == b.v; };
    // The open segment a-b holds point c, or crosses c-d.
    auto meets = [&](Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
        const int sc = Vxc_Outline::turnSign(a, b, c), sd = Vxc_Outline::turnSign(a, b, d);
        const int sa = Vxc_Outline::turnSign(c, d, a), sb = Vxc_Outline::turnSign(c, d, b);
        if (sc * sd < 0 && sa * sb < 0) return true;
        auto within = [](Vec2 a, Vec2 b, Vec2 x) {
            return std::min(a.u, b.u) <= x.u && x.u <= std::max(a.u, b.u) && std::min(a.v, b.v) <= x.v &&
                   x.v <= std::max(a.v, b.v) && !(x.u == a.u && x.v == a.v) && !(x.u == b.u && x.v == b.v);
        };
        return (sc == 0 && within(a, b, c)) || (sd == 0 && within(a, b, d));
    };
    for (size_t i = 0; i < n; ++i) {
        if (same(p[i], p[(i + 1) % n])) return false;
        for (size_t j = i + 1; j < n; ++j) {
            const Vec2 a = p[i], b = p[(i + 1) % n], c = p[j], d = p[(j + 1) % n];
            if ((same(a, c) && same(b, d)) || (same(a, d) && same(b, c))) continue;
            if (meets(a, b, c, d) || meets(c, d, a, b)) return false;
        }
    }
    return true;
}

TEST(Outline, OutlineBoundsOnce) {
    const std::vector<Vec2> keyhole = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {3, 5},
                                       {3, 7}, {7, 7}, {7, 3}, {3, 3}, {3, 5}, {0, 5}};
    struct Case {
        const char* name;
        std::vector<Vec2> pts;
        bool want;
    } cases[] = {
        {"L", kL, true},
        {"star", Star(7, 3, 1), true},
        {"hole joined by a bridge", keyhole, true},
        {"two squares touching at a corner", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}, true},
        {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false},
        {"a point on another edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 3}}, false},
        {"an edge running back over the one before", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 0}}, false},
        {"edges overlapping in part", {{0, 0}, {4, 0}, {4, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 2}, {0, 2}}, false},
        {"two points in one place one after the other", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}, false},
        {"a point that is not a number", {{0, 0}, {1, 0}, {NAN, 1}, {0, 1}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vxc_Outline::outlineBoundsOnce(c.pts.data(), int32_t(c.pts.size())), c.want) << c.name;
        EXPECT_EQ(BoundsOnceByPairs(c.pts), c.want) << c.name << " (pairs)";
    }
    // Random walks and scatters on small grids, where points coincide, lie
    // on edges and edges overlap often: the sweep agrees with the pairs.
    std::mt19937 rng(17);
    int bounding = 0;
    for (int k = 0; k < 4000; ++k) {
        const int n = 3 + int(rng() % 14);
        std::vector<Vec2> p;
        if (k % 2) {
            std::uniform_int_distribution<int> coord(0, 3);
            for (int i = 0; i < n; ++i) p.push_back({float(coord(rng)), float(coord(rng))});
        } else {
            int x = 0, y = 0;
            for (int i = 0; i < n; ++i) {
                const int dir = int(rng() % 4), len = 1 + int(rng() % 2);
                (dir < 2 ? x : y) += dir % 2 ? -len : len;
                p.push_back({float(x), float(y)});
            }
        }
        const bool want = BoundsOnceByPairs(p);
        bounding += want;
        ASSERT_EQ(Vxc_Outline::outlineBoundsOnce(p.data(), n), want) << "outline " << k;
    }
    EXPECT_GT(bounding, 400);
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

// ---- coverage --------------------------------------------------------------

// The outline of bench_triangulate: a star around the origin whose radius
// jumps between `low` and 1 of `radius` at every point, centred on (cu, cv).
std::vector<Vec2> JaggedStar(int n, uint32_t seed, double radius, double cu = 0, double cv = 0, double low = 0.3) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> r(low, 1.0);
    std::vector<Vec2> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, k = r(rng);
        p.push_back({float(cu + radius * k * std::cos(a)), float(cv + radius * k * std::sin(a))});
    }
    return p;
}

std::vector<FlatPoint> Flat(const std::vector<Vec2>& pts) {
    std::vector<FlatPoint> out;
    for (Vec2 p : pts) out.push_back({p.u, p.v});
    return out;
}

// Triangulates pts on the plane of `axis` and checks that the triangles
// cover the outline once, with the area GLU finds for it.
void ExpectCoveredOnce(const std::vector<Vec2>& pts, int axis, const std::string& name) {
    SCOPED_TRACE(name + " on axis " + std::to_string(axis));
    Vxc_Outline o;
    AddAll(o, pts, axis);
    o.triangulate();
    const OutlineCover cover = MeasureCover(o);
    EXPECT_TRUE(CoversOnce(cover));
    const GluCover glu = GluTessellate(Flat(pts));
    EXPECT_EQ(glu.errors, 0);
    EXPECT_NEAR(cover.covered, glu.area, 1e-9 * glu.area);
}

// The outlines of the benchmark: the earlier diagonal search took diagonals
// across edges in them (5 triangles turned against the 10,000-point one).
TEST(Outline, JaggedStarsAreCoveredOnce) {
    for (int n : {5000, 10000}) {
        SCOPED_TRACE(std::to_string(n) + " points");
        const std::vector<Vec2> pts = JaggedStar(n, 12345, 100);
        Vxc_Outline o;
        AddAll(o, pts);
        o.triangulate();
        const GluCover glu = GluTessellate(Flat(pts));
        EXPECT_EQ(o.triangleCount(), n - 2);
        EXPECT_EQ(glu.triangles, n - 2);
        const OutlineCover cover = MeasureCover(o);
        EXPECT_TRUE(CoversOnce(cover));
        EXPECT_NEAR(cover.covered, glu.area, 1e-9 * glu.area);
    }
}

// The same kinds of outline from 2 mm across in a scene in metres to
// 200 km, around the origin and away from it, on every projection plane.
TEST(Outline, OutlinesAreCoveredOnceAtEveryScale) {
    std::mt19937 rng(4711);
    const double radii[] = {0.001, 0.01, 1, 1000, 100000};
    for (double radius : radii) {
        for (int seed : {1, 2, 3}) {
            const std::string name = "radius " + std::to_string(radius) + " seed " + std::to_string(seed);
            const int axis = 1 + seed % 3;
            ExpectCoveredOnce(JaggedStar(400, seed, radius), axis, "400-point star, " + name);
            ExpectCoveredOnce(JaggedStar(400, seed, radius, 3 * radius, -2 * radius), axis, "star off the origin, " + name);
            ExpectCoveredOnce(Reversed(JaggedStar(150, seed, radius)), axis, "clockwise star, " + name);
            // Far from the origin, where the rounding of a diagonal's
            // midpoint exceeds the dents of corners that turn in slightly.
            ExpectCoveredOnce(JaggedStar(722, seed, radius, 50 * radius, 50 * radius, 0.9), axis,
                              "fine star far off the origin, " + name);
        }
        std::vector<Vec2> comb = Comb(12);
        for (Vec2& p : comb) p = {float(p.u * radius / 12), float(p.v * radius / 12)};
        ExpectCoveredOnce(comb, 3, "comb, radius " + std::to_string(radius));
        std::vector<Vec2> skyline = Skyline(rng, 60);
        for (Vec2& p : skyline) p = {float(p.u * radius / 60), float(p.v * radius / 60)};
        ExpectCoveredOnce(skyline, 2, "skyline, radius " + std::to_string(radius));
    }
}

// Where the points lie less than a unit apart, the tolerances follow the
// outline's size: the same star 2 units across and at a quarter, 1/1,024
// and 1/65,536 of that (scaled by powers of two, so that every float scales
// exactly) gives the same triangles.
TEST(Outline, SmallOutlinesGiveTheSameTrianglesAtEveryScale) {
    for (int seed : {5, 6}) {
        const std::vector<Vec2> star = JaggedStar(1000, seed, 1);
        const std::vector<Tri> want = Triangulate(star);
        EXPECT_EQ(int(want.size()), 998);
        for (float scale : {0.25f, 1.0f / 1024, 1.0f / 65536}) {
            std::vector<Vec2> small = star;
            for (Vec2& p : small) p = {p.u * scale, p.v * scale};
            EXPECT_EQ(Show(Triangulate(small)), Show(want)) << "seed " << seed << " scale " << scale;
        }
    }
}

// Near 500, where floats lie u = 2^-15 apart, the bottom edge runs from A
// over B, which turns in by a fraction of u, to C. The diagonal A-C passes
// just outside B, but the rounding of its midpoint (1000 + 3u halves to
// 500 + 2u) puts that inside: the ends of a diagonal tell where it runs.
TEST(Outline, DentsFinerThanTheRoundingOfAMidpointStayOutside) {
    const float u = std::ldexp(1.0f, -15), x = 500;
    for (int arc : {0, 14}) {  // 7 points, and 21 for the search of large parts
        std::vector<Vec2> pts = {{x, 500 + u}, {x + 72 * u, 500 + 2 * u}, {x + 128 * u, 500 + 2 * u}, {x + 128 * u + 1, 499},
                                 {x + 128 * u + 1, 502}};
        for (int k = 1; k <= arc; ++k) {
            const double t = double(k) / (arc + 1);
            pts.push_back({float(x + 128 * u + 1 - t * (128 * u + 2)), float(502 + 0.5 * std::sin(M_PI * t))});
        }
        pts.push_back({x - 1, 502});
        pts.push_back({x - 1, 499});
        ASSERT_EQ(Vxc_Outline::turnSign(pts[0], pts[1], pts[2]), -1);  // B turns in
        ExpectCoveredOnce(pts, 3, std::to_string(pts.size()) + " points");
    }
}

// A square with square holes, each joined to the rim by a bridge whose two
// sides share their points: diagonals that end at one of two points in the
// same place must leave into the outline on that point's side.
TEST(Outline, HolesJoinedByBridgesAreCoveredOnce) {
    const std::vector<Vec2> keyhole = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {3, 5},
                                       {3, 7}, {7, 7}, {7, 3}, {3, 3}, {3, 5}, {0, 5}};
    // Two holes on one bridge line, the second reached through the first.
    const std::vector<Vec2> twoHoles = {{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 5},  {2, 5},   {2, 8},  {6, 8},
                                        {6, 5}, {12, 5}, {12, 8}, {16, 8}, {16, 2}, {12, 2},  {12, 5}, {6, 5},
                                        {6, 2}, {2, 2},  {2, 5},  {0, 5}};
    // The keyhole turned by 30 degrees and moved off the origin.
    std::vector<Vec2> turned;
    for (Vec2 p : keyhole) {
        const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
        turned.push_back({float(100 + c * p.u - s * p.v), float(-40 + s * p.u + c * p.v)});
    }
    for (int axis : {1, 2, 3}) {
        ExpectCoveredOnce(keyhole, axis, "keyhole");
        ExpectCoveredOnce(twoHoles, axis, "two holes");
        ExpectCoveredOnce(turned, axis, "turned keyhole");
    }
    ExpectCoveredOnce(Reversed(keyhole), 3, "keyhole clockwise");
    ExpectCoveredOnce(Reversed(twoHoles), 3, "two holes clockwise");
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
