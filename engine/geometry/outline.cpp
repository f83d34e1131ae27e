#include "geometry/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include "base/boundary.h"

using vx::Vec3;

namespace {

constexpr double kPi = 3.141592653;
constexpr double kTwoPi = 6.283185306;
constexpr double kTol = 0.001;         // coordinate tolerance of the line tests
constexpr double kSpacingTol = 0.001;  // at most this share of the points' spacing (see scaleLineTolerance)

// Index arithmetic on a closed list of n entries.
inline int32_t nextPos(int32_t i, int32_t n) { return i + 1 == n ? 0 : i + 1; }
inline int32_t prevPos(int32_t i, int32_t n) { return i == 0 ? n - 1 : i - 1; }

// Angle of q seen from p, radians, as a single-precision float.
inline float angleFrom(Vxc_Outline::Vec2 p, Vxc_Outline::Vec2 q) {
    return static_cast<float>(std::atan2(double(q.v - p.v), double(q.u - p.u)));
}

// Slope of segment ab: tan of its angle, the angle kept as a float.
inline double slopeOf(Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b) {
    float angle = static_cast<float>(std::atan2(double(b.v - a.v), double(b.u - a.u)));
    return std::tan(double(angle));
}

// Length of (du, dv): hypot without its care for overflow, which cannot
// happen with float coordinates; it serves only padded bounds.
inline double lengthOf(double du, double dv) { return std::sqrt(du * du + dv * dv); }

// Vxc_Outline::Distance2D, inlined.
inline float distance2D(Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b) {
    double du = a.u - b.u, dv = a.v - b.v;
    return static_cast<float>(std::sqrt(du * du + dv * dv));
}

inline int32_t signOf(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

// Vxc_Outline::lineIntersection with the slopes of ab and cd given by
// slopeAB() and slopeCD() (which may return values computed before).
// tol is the coordinate tolerance (kTol, or less in a small outline); the
// slopes are compared with kTol whatever the size.
template <class SlopeAB, class SlopeCD>
int32_t intersectLines(Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b, Vxc_Outline::Vec2 c, Vxc_Outline::Vec2 d,
                       Vxc_Outline::Vec2& x, SlopeAB&& slopeAB, SlopeCD&& slopeCD, double tol) {
    if ((a.u == b.u && a.v == b.v) || (c.u == d.u && c.v == d.v)) return -1;
    const bool abVertical = std::fabs(b.u - a.u) < tol, cdVertical = std::fabs(d.u - c.u) < tol;
    const bool abHorizontal = std::fabs(b.v - a.v) < tol, cdHorizontal = std::fabs(d.v - c.v) < tol;
    if (abVertical) {
        if (cdVertical) return std::fabs(a.u - c.u) < tol ? 2 : 0;
        x.u = a.u;
        x.v = cdHorizontal ? c.v : static_cast<float>(c.v + slopeCD() * (a.u - c.u));
        return 1;
    }
    if (abHorizontal) {
        if (cdVertical) {
            x = {c.u, a.v};
        } else if (cdHorizontal) {
            return std::fabs(a.v - c.v) < tol ? 2 : 0;
        } else {
            double s = slopeCD();
            x = {static_cast<float>((c.u * s - c.v + a.v) / s), a.v};
        }
        return 1;
    }
    if (cdVertical) {
        x = {c.u, static_cast<float>(slopeAB() * (c.u - a.u) + a.v)};
        return 1;
    }
    if (cdHorizontal) {
        double s = slopeAB();
        x = {static_cast<float>((a.u * s - a.v + c.v) / s), c.v};
        return 1;
    }
    const double s1 = slopeAB(), s2 = slopeCD();
    if (std::fabs(s1 - s2) < kTol) {
        double i1 = a.v - a.u * double(b.v - a.v) / double(b.u - a.u);
        double i2 = c.v - c.u * double(d.v - c.v) / double(d.u - c.u);
        return std::fabs(i1 - i2) < tol ? 2 : 0;
    }
    const double xu = ((double(c.v) - a.v) - c.u * s2 + s1 * a.u) / (s1 - s2);
    x = {static_cast<float>(xu), static_cast<float>((xu - a.u) * s1 + a.v)};
    return 1;
}

// Vxc_Outline::positionOnSegment with the coordinate tolerance tol.
int32_t positionOn(Vxc_Outline::Vec2 x, Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b, double tol) {
    auto snap = [tol](float f) { return std::fabs(f) < tol ? 0.0f : f; };
    const float au = snap(a.u - x.u), av = snap(a.v - x.v), bu = snap(b.u - x.u), bv = snap(b.v - x.v);
    const double prodU = double(au) * bu, prodV = double(av) * bv;
    if (std::fabs(a.u - b.u) < tol) return signOf(prodV);
    if (std::fabs(a.v - b.v) < tol) return signOf(prodU);
    if (prodU < 0.0 && prodV < 0.0) return -1;
    if (prodU == 0.0 || prodV == 0.0) return 0;
    return 1;
}

// Vxc_Outline::segmentsCross with given slopes and tolerance (see intersectLines).
template <class SlopeA, class SlopeB>
int32_t crossSegments(Vxc_Outline::Vec2 a1, Vxc_Outline::Vec2 a2, Vxc_Outline::Vec2 b1, Vxc_Outline::Vec2 b2,
                      SlopeA&& slopeA, SlopeB&& slopeB, double tol) {
    if (!Vxc_Outline::boxesOverlap(a1, a2, b1, b2)) return 0;
    Vxc_Outline::Vec2 x;
    int32_t r = intersectLines(a1, a2, b1, b2, x, slopeA, slopeB, tol);
    if (r <= 0) return 0;
    if (r == 2) return 2;
    return positionOn(x, a1, a2, tol) == -1 && positionOn(x, b1, b2, tol) < 1 ? 1 : 0;
}

// Point in 3D from a record.
inline Vec3 positionOf(const Vxc_Outline::Point& p) { return {p.x, p.y, p.z}; }

// ---- exact tests on float points ----
//
// The line tests above work with fixed tolerances and slopes from rounded
// angles; near their limits they can take a diagonal that crosses an edge
// for a valid one. The tests below decide such questions exactly, so that
// they can refuse what the tolerant tests let through.

constexpr int32_t kUndecided = 2;  // a coordinate is not a finite number

// turnSign where the double determinant is too close to 0 to tell: the six
// products of float coordinates (each exact in double) are summed exactly,
// as an expansion (parts of increasing magnitude that do not overlap, so
// that the last one carries the sign).
[[gnu::noinline]] int32_t turnSignExactly(Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b, Vxc_Outline::Vec2 c) {
    // Differences that are exact (as of points on a grid) make products that
    // are exact too, and then the determinant has the right sign.
    auto exactDifference = [](double x, double y) {  // x - y has no rounding error (Knuth's two-sum)
        const double d = x - y, back = d - x;
        return (x - (d - back)) - (y + back) == 0.0;
    };
    const double du1 = double(b.u) - a.u, dv2 = double(c.v) - a.v, dv1 = double(b.v) - a.v, du2 = double(c.u) - a.u;
    if (exactDifference(b.u, a.u) && exactDifference(c.v, a.v) && exactDifference(b.v, a.v) && exactDifference(c.u, a.u)) {
        const double det = du1 * dv2 - dv1 * du2;
        if (det == det) return det > 0.0 ? 1 : det < 0.0 ? -1 : 0;
    }
    const double terms[6] = {double(a.u) * b.v, -double(a.u) * c.v, double(b.u) * c.v,
                             -double(b.u) * a.v, double(c.u) * a.v,  -double(c.u) * b.v};
    for (double t : terms)
        if (!std::isfinite(t)) return kUndecided;
    double parts[6];
    int32_t count = 0;
    for (double x : terms) {
        double q = x;
        int32_t kept = 0;
        for (int32_t k = 0; k < count; ++k) {
            const double sum = q + parts[k], back = sum - q;
            const double error = (q - (sum - back)) + (parts[k] - back);
            if (error != 0.0) parts[kept++] = error;
            q = sum;
        }
        if (q != 0.0) parts[kept++] = q;
        count = kept;
    }
    return count == 0 ? 0 : parts[count - 1] > 0.0 ? 1 : -1;
}

// Sign of the turn a -> b -> c: 1 to the left, -1 to the right, 0 on one
// line; kUndecided for coordinates that are not finite. Exact: the double
// determinant decides when it lies beyond its rounding bound.
inline int32_t turnSign(Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b, Vxc_Outline::Vec2 c) {
    const double l = (double(b.u) - a.u) * (double(c.v) - a.v);
    const double r = (double(b.v) - a.v) * (double(c.u) - a.u);
    const double det = l - r;
    const double bound = 3.3306690738754716e-16 * (std::fabs(l) + std::fabs(r));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return turnSignExactly(a, b, c);
}

// meetsOpenSegment once c and d are found not both on one side of a-b.
[[gnu::noinline]] bool meetsOpenSegmentNear(Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b, Vxc_Outline::Vec2 c,
                                            Vxc_Outline::Vec2 d, int32_t sc, int32_t sd) {
    if (sc == kUndecided || sd == kUndecided) return false;
    if (sc != 0 && sd != 0) {
        const int32_t sa = turnSign(c, d, a), sb = turnSign(c, d, b);
        return sa != kUndecided && sb != kUndecided && sa * sb < 0;
    }
    // c or d (or both) on the line of a-b: compare along its longer extent.
    const bool alongU = std::fabs(double(b.u) - a.u) >= std::fabs(double(b.v) - a.v);
    auto at = [alongU](Vxc_Outline::Vec2 p) { return alongU ? p.u : p.v; };
    const float lo = std::min(at(a), at(b)), hi = std::max(at(a), at(b));
    auto inside = [&](Vxc_Outline::Vec2 p) { return at(p) > lo && at(p) < hi; };
    if ((sc == 0 && inside(c)) || (sd == 0 && inside(d))) return true;
    // Both on the line: the edge covers the whole diagonal.
    return sc == 0 && sd == 0 && std::min(at(c), at(d)) <= lo && std::max(at(c), at(d)) >= hi && lo < hi;
}

// The open segment a-b meets the segment c-d whose ends are other points:
// they cross, c or d lies on it, or the two overlap on one line. A segment
// that only touches a or b does not meet it. Decided exactly; false when a
// coordinate is not a finite number.
inline bool meetsOpenSegment(Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b, Vxc_Outline::Vec2 c, Vxc_Outline::Vec2 d) {
    const int32_t sc = turnSign(a, b, c), sd = turnSign(a, b, d);
    return sc * sd <= 0 && meetsOpenSegmentNear(a, b, c, d, sc, sd);
}

// The diagonal a-b leaves a into the outline: between the edges a -> next
// and a -> prev, on the inner side of an outline running counter-clockwise
// (ccw) or clockwise. A diagonal that meets no edge lies wholly inside the
// outline or wholly outside; this tells which, exactly, where the midpoint
// test cannot: at the wrong one of two points in the same place (a hole
// joined by a bridge), or past a corner that turns in by less than the
// rounding of the midpoint. True when a coordinate is not a finite number.
inline bool leavesInside(Vxc_Outline::Vec2 prev, Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 next, Vxc_Outline::Vec2 b, bool ccw) {
    const int32_t s = ccw ? 1 : -1;
    const int32_t corner = turnSign(a, next, prev);
    if (corner == kUndecided) return true;
    const bool convex = corner * s >= 0;
    const int32_t t1 = turnSign(a, b, convex ? prev : next), t2 = turnSign(b, a, convex ? next : prev);
    if (t1 == kUndecided || t2 == kUndecided) return true;
    if (convex) return t1 * s > 0 && t2 * s > 0;
    return !(t1 * s >= 0 && t2 * s >= 0);
}

// The closed outline pts[0 .. n) bounds its inside once: its edges meet
// only at their ends, where points coincide, or as a bridge that runs both
// ways along one segment (a hole joined to the rim). Crossing edges, a
// point on another edge, edges overlapping in part on one line and points
// that are not finite numbers make it fail. Decided exactly, by a sweep
// from low to high u (ties by v) that keeps the edges it passes in their
// order across the sweep line: the first place where two edges meet as
// they may not is met by two edges that are neighbours in that order.
bool outlineBoundsOnce(const Vxc_Outline::Vec2* pts, int32_t n) {
    using Vec2 = Vxc_Outline::Vec2;
    for (int32_t k = 0; k < n; ++k)
        if (!std::isfinite(pts[k].u) || !std::isfinite(pts[k].v)) return false;
    auto before = [](Vec2 p, Vec2 q) { return p.u < q.u || (p.u == q.u && p.v < q.v); };
    auto same = [](Vec2 p, Vec2 q) { return p.u == q.u && p.v == q.v; };
    // Each edge from its first end in the sweep to its last; an edge that
    // repeats another (a bridge) goes once.
    struct Edge {
        Vec2 from, to;
    };
    std::vector<Edge> edges;
    edges.reserve(n);
    for (int32_t e = 0; e < n; ++e) {
        const Vec2 a = pts[e], b = pts[nextPos(e, n)];
        if (same(a, b)) return false;
        edges.push_back(before(a, b) ? Edge{a, b} : Edge{b, a});
    }
    auto edgeBefore = [&](const Edge& x, const Edge& y) {
        return before(x.from, y.from) || (same(x.from, y.from) && before(x.to, y.to));
    };
    std::sort(edges.begin(), edges.end(), edgeBefore);
    edges.erase(std::unique(edges.begin(), edges.end(),
                            [&](const Edge& x, const Edge& y) { return same(x.from, y.from) && same(x.to, y.to); }),
                edges.end());
    const int32_t count = static_cast<int32_t>(edges.size());
    // Where two edges that pass the sweep line are compared, the one whose
    // first end comes later lies above or below the other's line; on it is
    // a place where they meet as they may not.
    bool met = false;
    auto below = [&](int32_t x, int32_t y) {
        if (x == y) return false;
        const Edge &ex = edges[x], &ey = edges[y];
        int32_t side;
        if (same(ex.from, ey.from))
            side = turnSign(ex.from, ex.to, ey.to);
        else if (before(ex.from, ey.from))
            side = turnSign(ex.from, ex.to, ey.from);
        else
            side = -turnSign(ey.from, ey.to, ex.from);
        if (side == 0) {
            met = true;
            return x < y;
        }
        return side > 0;
    };
    auto meet = [&](int32_t x, int32_t y) {
        const Edge &ex = edges[x], &ey = edges[y];
        return meetsOpenSegment(ex.from, ex.to, ey.from, ey.to) || meetsOpenSegment(ey.from, ey.to, ex.from, ex.to);
    };
    // Events: the edges' last ends (leaving) before their first ends
    // (entering) at each place. The edges are sorted by their first ends
    // already: only the last ends need sorting, and the two lists merge.
    std::vector<std::pair<Vec2, int32_t>> leaving(count);
    for (int32_t e = 0; e < count; ++e) leaving[e] = {edges[e].to, e};
    std::sort(leaving.begin(), leaving.end(), [&](const auto& x, const auto& y) { return before(x.first, y.first); });
    std::vector<std::pair<int32_t, bool>> events;  // edge, entering
    events.reserve(2 * std::size_t(count));
    for (int32_t in = 0, out = 0; in < count || out < count;) {
        if (in == count || (out < count && !before(edges[in].from, leaving[out].first)))
            events.push_back({leaving[out++].second, false});
        else
            events.push_back({in++, true});
    }
    std::set<int32_t, decltype(below)> across(below);
    std::vector<std::set<int32_t, decltype(below)>::iterator> at(count);
    for (const auto& [e, entering] : events) {
        if (entering) {
            const auto it = across.insert(e).first;
            if (met) return false;
            at[e] = it;
            if (it != across.begin() && meet(*std::prev(it), e)) return false;
            if (std::next(it) != across.end() && meet(e, *std::next(it))) return false;
        } else {
            const auto it = at[e];
            if (it != across.begin() && std::next(it) != across.end() && meet(*std::prev(it), *std::next(it))) return false;
            across.erase(it);
        }
    }
    return true;
}

}  // namespace

// ---- building --------------------------------------------------------------

void Vxc_Outline::clear() {
    // Release the memory too: an outline is usually cleared to be dropped.
    std::vector<Point>().swap(points_);
    std::vector<uint16_t>().swap(outline_);
    std::vector<Triangle>().swap(triangles_);
    std::vector<Corner>().swap(corners_);
}

void Vxc_Outline::reportNoRoom() {
    if (reportedNoRoom_) return;
    reportedNoRoom_ = true;
    vx::SetLastErrorCode(vx::VXE_NOMEM);
}

uint16_t Vxc_Outline::addPoint(float x, float y, float z) {
    // Point numbers are 16-bit and kNoPoint is reserved.
    if (points_.size() >= kNoPoint) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return kNoPoint;
    }
    try {
        // Make room first, so that a failure leaves both arrays as they were.
        if (points_.size() == points_.capacity()) points_.reserve(std::max<std::size_t>(16, 2 * points_.size()));
        if (outline_.size() == outline_.capacity()) outline_.reserve(std::max<std::size_t>(16, 2 * outline_.size()));
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return kNoPoint;
    }
    uint16_t number = static_cast<uint16_t>(points_.size());
    points_.push_back({x, y, z, 0});
    outline_.push_back(number);
    return number;
}

int32_t Vxc_Outline::addFaceCorner(int32_t corner, int32_t value) {
    if (corner < 0 || corner > 3 || (corner != 0 && corners_.empty())) {
        vx::SetLastErrorCode(vx::VXE_BAD_POSITION);
        return 0;
    }
    if (corner == 0) {
        if (corners_.size() >= 0xFFFF) {
            vx::SetLastErrorCode(vx::VXE_NOMEM);
            return 0;
        }
        try {
            corners_.push_back({{0, 0, 0, 0}});
        } catch (const std::bad_alloc&) {
            vx::SetLastErrorCode(vx::VXE_NOMEM);
            return 0;
        }
    }
    corners_.back().v[corner] = value;
    return 1;
}

int32_t Vxc_Outline::getTriangle(int32_t n, Vec3& a, Vec3& b, Vec3& c) const {
    if (n < 0 || n >= static_cast<int32_t>(triangles_.size())) return 0;
    const Triangle& t = triangles_[n];
    a = getPoint(t.a);
    b = getPoint(t.b);
    c = getPoint(t.c);
    return 1;
}

uint16_t Vxc_Outline::getTriangleEdges(int32_t n) const {
    if (n < 0 || n >= static_cast<int32_t>(triangles_.size())) return 0;
    return triangles_[n].hidden;
}

// ---- triangles ---------------------------------------------------------------

int32_t Vxc_Outline::addTriangle(uint16_t i, uint16_t j, uint16_t k) {
    if (i == j || j == k || i == k) return 0;
    if (i >= points_.size() || j >= points_.size() || k >= points_.size()) return 0;
    Vec3 a = positionOf(points_[i]), b = positionOf(points_[j]), c = positionOf(points_[k]);
    Vec3 edges[3] = {b - a, a - c, c - b};
    for (const Vec3& e : edges)
        if (std::fabs(e.x) < kShortEdge && std::fabs(e.y) < kShortEdge && std::fabs(e.z) < kShortEdge) {
            if (scaleShortEdge_) scaleShortEdge();
            if (std::fabs(e.x) < shortEdge_ && std::fabs(e.y) < shortEdge_ && std::fabs(e.z) < shortEdge_) return 0;
        }
    for (Vec3& e : edges) vx::Vec3Normalize(e);
    if (edges[0] == edges[1] || edges[1] == edges[2] || edges[0] == edges[2]) return 0;  // on a line
    if (triangles_.size() >= 0xFFFF) {
        reportNoRoom();
        return 0;
    }
    try {
        triangles_.push_back({i, j, k, 0});
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return 0;
    }
    return 1;
}

// An edge shorter than 0.0001 in every coordinate marks a degenerate
// triangle; in points spread over less than one unit that would also drop
// triangles of their own size, so there the limit shrinks with the spread
// (the largest extent of the points' box). Found when a triangulation first
// meets such an edge.
void Vxc_Outline::scaleShortEdge() {
    scaleShortEdge_ = false;
    float low[3], high[3];
    bool any = false;
    for (const Point& p : points_) {
        const float c[3] = {p.x, p.y, p.z};
        if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]))) continue;
        for (int k = 0; k < 3; ++k) {
            low[k] = any ? std::min(low[k], c[k]) : c[k];
            high[k] = any ? std::max(high[k], c[k]) : c[k];
        }
        any = true;
    }
    double spread = 0.0;
    for (int k = 0; any && k < 3; ++k) spread = std::max(spread, double(high[k]) - low[k]);
    shortEdge_ = spread > 0.0 && spread < 1.0 ? static_cast<float>(kShortEdge * spread) : kShortEdge;
}

// Adds the triangle of three point numbers that may be out of range (DXF
// data); stores its hidden-edge bits when it is accepted.
bool Vxc_Outline::addTriangleChecked(int64_t i, int64_t j, int64_t k, uint16_t hidden) {
    const int64_t count = static_cast<int64_t>(points_.size());
    if (i < 0 || j < 0 || k < 0 || i >= count || j >= count || k >= count) return false;
    if (!addTriangle(static_cast<uint16_t>(i), static_cast<uint16_t>(j), static_cast<uint16_t>(k))) return false;
    triangles_.back().hidden = hidden;
    return true;
}

// ---- dropping points -----------------------------------------------------------

void Vxc_Outline::dropRepeatedPoints() {
    // Removing entry a + 1 leaves the pairs before a unchanged, so one pass
    // that compares each entry with the last one kept removes the same entries
    // as restarting from the front after every removal.
    if (outline_.size() < 2) return;
    std::size_t kept = 1;
    for (std::size_t i = 1; i < outline_.size(); ++i) {
        const Point& last = points_[outline_[kept - 1]];
        const Point& p = points_[outline_[i]];
        if (p.x == last.x && p.y == last.y && p.z == last.z) continue;
        outline_[kept++] = outline_[i];
    }
    outline_.resize(kept);
}

void Vxc_Outline::dropCollinearPoints() {
    // After removing entry i only the entries next to it change neighbours,
    // so the search resumes just before it (from the front when the removal
    // changed the wrap-around pair) and finds the same first entry each time.
    std::size_t start = 0;
    while (outline_.size() >= 2) {
        const std::size_t n = outline_.size();
        std::size_t found = n;
        for (std::size_t i = start; i < n; ++i) {
            Vec3 a = positionOf(points_[outline_[i]]);
            Vec3 b = positionOf(points_[outline_[i + 1 == n ? 0 : i + 1]]);
            Vec3 c = positionOf(points_[outline_[i == 0 ? n - 1 : i - 1]]);
            Vec3 cross = vx::Vec3Cross(b - a, c - a);
            if (cross.x == 0.0f && cross.y == 0.0f && cross.z == 0.0f) {
                found = i;
                break;
            }
        }
        if (found == n) return;
        outline_.erase(outline_.begin() + static_cast<std::ptrdiff_t>(found));
        start = (found == 0 || found == n - 1) ? 0 : found - 1;
    }
}

// ---- triangulation of an outline --------------------------------------------------

Vxc_Outline::Vxc_Outline() = default;

Vxc_Outline::~Vxc_Outline() { clear(); }

namespace {

constexpr int32_t kSmallPart = 12;    // lists up to this size test their diagonals one by one
constexpr int32_t kLeavePart = 6;     // a Part goes on splitting until it is this small
constexpr int32_t kScannedTries = 3;  // diagonals of a small part found by a scan before it uses a heap
constexpr double kCoordLimit = 1e15;  // so do parts with larger (or non-finite) coordinates
constexpr int32_t kRebuildPart = 2048;  // larger parts are built again when half their points are gone
constexpr int32_t kMaxExactCount = 1700;
// windingStep is unsure about an edge that subtends more than 180 - 0.065
// degrees (cos^2(0.00114) below): the angles of pointInOutline, within
// 5e-7 of the true ones, then reach its band of 0.001 radians only there.
constexpr double kNearStraight2 = 0.9999987;
constexpr double kBandPad = 0.0021;  // an edge subtending over 180 - 0.11 degrees lies this close
constexpr int32_t kKdLeaf = 8;
constexpr int32_t kScanMax = 256;  // parts up to this size find near points in a sorted array, not a k-d tree
constexpr int32_t kStripsFrom = 256;  // smaller parts walk their rays on the box grid

// What an edge a-b adds to the winding number about p (0 when p is on a
// vertex or nearly on the edge: then `unsure` is set).
inline int32_t windingStep(Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b, Vxc_Outline::Vec2 p, bool& unsure) {
    if (a.u == p.u && a.v == p.v) {
        unsure = true;
        return 0;
    }
    const double ax = double(a.u) - p.u, ay = double(a.v) - p.v;
    const double bx = double(b.u) - p.u, by = double(b.v) - p.v;
    const double dot = ax * bx + ay * by;
    if (dot < 0.0 && dot * dot >= kNearStraight2 * (ax * ax + ay * ay) * (bx * bx + by * by)) {
        unsure = true;
        return 0;
    }
    const double cross = ax * by - ay * bx;
    if (ay <= 0.0) return by > 0.0 && cross > 0.0 ? 1 : 0;
    return by <= 0.0 && cross < 0.0 ? -1 : 0;
}

// Edge a -> b alone makes pointInOutline give 0 at p: p is at a, or the
// edge fails its test of subtending nearly 180 degrees (which lies inside
// the band where windingStep is unsure).
inline bool boundaryEdge(Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b, Vxc_Outline::Vec2 p) {
    if (a.u == p.u && a.v == p.v) return true;
    const float d = angleFrom(p, b) - angleFrom(p, a);
    return std::fabs(d - kPi) < 0.001 || std::fabs(d + kPi) < 0.001;
}

// Direction of the segment a -> b in degrees, as classifyTurns measures it.
inline double edgeAngle(Vxc_Outline::Vec2 a, Vxc_Outline::Vec2 b) {
    return std::atan2(double(b.v - a.v), double(b.u - a.u)) * vx::kRadToDeg;
}

// classifyTurns' test of one corner before the outline's direction is
// applied: the turn from prev -> cur to cur -> next is positive.
inline bool turnPositive(double incoming, double outgoing) {
    float d = static_cast<float>(outgoing - incoming);
    if (d < -180.0f) d += 360.0f;
    if (d > 180.0f) d -= 360.0f;
    return d > 0.0f;
}

// pointInOutline(pts, n, p) == 1, found without angles when the answer is
// certain. pointInOutline sums the angles that the edges subtend at p; away
// from its boundary band (an edge subtending nearly 180 degrees, or p on a
// vertex) that sum is 2 pi times the winding number, within a float error
// that stays far below its threshold for up to kMaxExactCount points (at
// most n * 1e-6 per term plus pi * 2^-25 * n^2 accumulated). So the winding
// number, counted exactly from the signs of cross products, gives the same
// answer; near the band pointInOutline itself decides.
bool insideByScan(const Vxc_Outline::Vec2* pts, int32_t n, Vxc_Outline::Vec2 p) {
    if (n > kMaxExactCount) return Vxc_Outline::pointInOutline(pts, n, p) == 1;
    bool unsure = false;
    int32_t winding = 0;
    for (int32_t i = 0; i < n; ++i) {
        winding += windingStep(pts[i], pts[nextPos(i, n)], p, unsure);
        if (!unsure) continue;
        if (boundaryEdge(pts[i], pts[nextPos(i, n)], p)) return false;
        return Vxc_Outline::pointInOutline(pts, n, p) == 1;
    }
    return winding != 0;
}

// The winding number also decides for more points when the angle sum of
// pointInOutline stays small in every prefix. After k edges it is the angle
// swept from the first vertex, within 2 pi (c + 4) of zero when the signed
// crossings of a ray from p by those k edges add up to at most c. So each
// of its n float additions errs by at most 2^-24 of that, and each term by
// at most 4e-7 besides: n (2.1e-6 + 3.8e-7 c) in all, against a threshold
// of 0.314. The test below keeps that under 0.15; when the winding number
// is 0, so that the partial sums are the same in every rotation of the
// list up to a spread of twice c, and parts split off only take crossings
// away, it stays under 0.29 for every later part as well.
bool windingDecides(int32_t n, int32_t prefixCrossings) {
    return n <= kMaxExactCount || double(n) * (2.5e-6 + 4e-7 * prefixCrossings) < 0.15;
}

// Sort key of the diagonal from position i to (i + k) mod n: length
// ascending, then i and k descending. Lengths are never negative, so their
// bits order as the numbers do.
uint64_t candidateKey(float len, int32_t i, int32_t k) {
    uint32_t bits;
    std::memcpy(&bits, &len, sizeof bits);
    return (uint64_t(bits) << 32) | ~((uint32_t(i) << 16) | uint32_t(k));
}

}  // namespace

// A large sub-outline being split. The diagonal chosen in a sub-outline is
// the shortest valid one from a point with the reflex mark, and among equal
// lengths the last in the order (reflex position ascending, then j = i+2 ...
// i+n-2). The Part finds it by testing candidates shortest first (latest
// first among equal lengths) and taking the first valid one, and it keeps
// its state from one split to the next: the heavier of the two parts stays
// in the Part, the lighter one leaves as a list, so every point is copied
// O(log n) times. When the first part is the lighter one, the Part waits on
// the stack of lists until that part is done.
//
// - Points keep the numbers they had when the Part was built (their list
//   order); removed ones are marked dead. The list order of the part is the
//   cyclic order of those numbers from `start`.
// - Each marked point keeps a heap of its diagonals, filled from a k-d tree
//   of the points (parts of kScanMax points or fewer: from the points
//   sorted along the longer side of the box) in rings of doubling length
//   (`reach`). The heads set holds
//   each point's shortest queued diagonal, or, when it has none, its reach
//   marked unsure: a diagonal is tested only when no point can still have a
//   shorter one, and among equal lengths the latest is taken.
// - Points on an axis-parallel line through a marked point, beyond an edge
//   of that line, are never queued (see Shadow).
// - A candidate found invalid keeps the reason, which stays true in every
//   later part until its edge or its surroundings go: crossed by an edge, or
//   its midpoint on an edge (tested again when that edge leaves the part),
//   midpoint outside by the winding number (tested again when a removed
//   piece lies around its midpoint: elsewhere the removed loop adds nothing
//   to the winding number and no crossing), or undecided by the winding
//   number (tested again after every split). Any one failed test proves a
//   candidate invalid, so the cheaper one to fail goes first.
// - Edges and those midpoints are registered in a uniform grid over the
//   part's box (an edge in every cell its box meets, as the crossing test
//   needs); larger parts have a second grid for the rays of the inside test.
//   A new diagonal edge is added to both. A Part goes on splitting until it
//   has kLeavePart points, and is built again in place when its grid fills.
struct Vxc_Outline::Part {
    enum : uint8_t { kQueued, kCrossed, kOutside, kUnsure, kGone };
    enum Inside { kIn, kOut, kOnEdge, kOutByAngles };
    struct Candidate {
        float len;
        int32_t i, j;         // from the reflex end i to j
        int32_t x;            // kCrossed: the start of the edge that crosses it
        int32_t link;         // kCrossed: next candidate crossed by the edge from x; kOutside: its midpoint node
        int32_t left, right;  // kQueued: in the (leftist) heap of i
        uint8_t rank;         // of that heap
        uint8_t state;
    };
    struct Node {  // an added edge a -> b, or the midpoint of candidate a; next in its cell
        int32_t a, b, next;
    };
    explicit Part(Vxc_Outline& owner) : o(owner) {}

    Vxc_Outline& o;
    int32_t M = 0;      // points when built
    int32_t size = 0;   // points left
    int32_t start = 0;  // first point of the list order
    std::vector<uint16_t> point;  // point numbers
    std::vector<Vec2> uv;
    std::vector<int32_t> nxt, prv;
    std::vector<uint8_t> alive, turnPos, watched;
    std::vector<double> angles;  // edgeAngle of the edge from each point
    int32_t countPos = 0;  // living points whose turn is positive
    bool ccw = true;
    int32_t lowest[3] = {-1, -1, -1};  // the point orientation() looked from last, its neighbours
    bool lowestCcw = true;
    bool allMarked[2] = {false, false};  // every living point of that turn sign is marked (but pendingMarks)
    std::vector<int32_t> pendingMarks;   // points whose turn changed since the last sync
    std::vector<int32_t> byV, rankV, skip;  // points by (v, number); next living entry of byV

    int32_t cols = 1, rows = 1;
    double u0 = 0, v0 = 0, su = 0, sv = 0;
    struct KdNode {  // box and count of the living points of its range of kdPoint
        float minU, maxU, minV, maxV;
        int32_t lo, hi, alive;
    };
    // Points on the line through a point along u (or v), beyond these bounds,
    // cannot be joined to it: an edge of the part on that line lies between
    // (segmentsCross finds the two on one line). Each bound holds while the
    // edge x -> y that proves it stays.
    struct Shadow {
        float bound[4] = {-kInf, kInf, -kInf, kInf};  // along u: low, high; along v: low, high
        int32_t x[4] = {-1, -1, -1, -1}, y[4] = {-1, -1, -1, -1};
    };
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    std::vector<Shadow> shadow;
    std::vector<int32_t> shadowHead;  // first node of the points shadowed by the edge from each point
    std::vector<Node> shadowNodes;    // a: the shadowed point
    std::vector<KdNode> kd;  // node k has children 2k+1 and 2k+2 unless it holds kKdLeaf points or fewer
    std::vector<int32_t> kdPoint, kdLeaf;  // points in tree order; the leaf holding each point
    // Parts of kScanMax points or fewer: the points by their coordinate
    // along the longer side of the box (u when scanU), instead of the tree.
    bool scanU = true;
    std::vector<int32_t> scanOrder;
    std::vector<float> scanKey;
    double scanScale = 0.0;          // buckets of the key range per unit
    std::vector<int32_t> scanFirst;  // first entry of scanKey in each bucket (and M)
    std::vector<int32_t> edgeStart, edgeCell;    // edges x -> x+1 of the built list by cell
    std::vector<int32_t> edgeEnd;                // of each cell's living ones (those gone are moved behind)
    std::vector<int32_t> edgeHead, midHead;      // added edges and midpoints by cell
    std::vector<int32_t> rowSum, colSum;         // edges of the built list in the cells before, by row and by column
    std::vector<Node> edgeNodes, midNodes;

    // A second grid for the inside test: each edge is registered only in
    // the cells that lie within kBandPad times its length of it (not in its
    // whole box), so that a ray meets only the edges near it.
    struct Strips {
        int32_t cols = 1, rows = 1;
        double u0 = 0, v0 = 0, su = 0, sv = 0;
        std::vector<int32_t> start, edges;  // edges x -> x+1 of the built list by cell
        std::vector<int32_t> end;           // of each cell's living ones
        std::vector<int32_t> head;          // added edges by cell
        std::vector<Node> nodes;
        std::vector<int32_t> rowSum, colSum;  // edges of the built list in the cells before, by row and by column
        std::vector<std::pair<int32_t, int32_t>> found;  // work space of the build
        int32_t col(double u) const { return cellOf(u, u0, su, cols); }
        int32_t row(double v) const { return cellOf(v, v0, sv, rows); }
        // Calls f(cell) for the cells near the segment a-b.
        template <class F>
        void cellsNear(Vec2 a, Vec2 b, F&& f) const;
    } strips;
    std::vector<int32_t> ranges;
    std::vector<uint32_t> seen;  // visit stamps of edges, by start point
    std::vector<double> slopes;  // slopeOf of the edge from each point to slopeEnd
    std::vector<int32_t> slopeEnd;
    uint32_t stamp = 0;

    std::vector<Candidate> cands;
    std::vector<int32_t> heap;      // of each watched point: its queued candidates
    std::vector<double> reach;      // of each watched point: its diagonals up to this length are queued
    std::vector<uint64_t> headKey;  // of each watched point: its entry in heads, or kNoKey
    // The heads, (length, point) of the shortest certain candidate of each
    // point, as a tournament tree over the points: leaf headLeaves + l holds
    // headKey[l], every inner node the least key below it.
    std::vector<uint64_t> heads;
    int32_t headLeaves = 1;
    static constexpr uint64_t kNoKey = ~uint64_t(0);
    static constexpr uint64_t kUnsureHead = uint64_t(1) << 31;
    double firstReach = 0, span = 0;
    std::vector<int32_t> crossedBy;  // first candidate crossed by the edge from each point
    std::vector<int32_t> unsureList;
    std::vector<int32_t> chain;
    std::vector<int32_t> pendingShadows;
    std::vector<Vec2> ring;
    std::vector<std::pair<int32_t, int32_t>> steps;  // crossings by list position

    static int32_t cellOf(double x, double origin, double scale, int32_t count) {
        double c = (x - origin) * scale;
        if (!(c > 0.0)) return 0;
        return c >= count - 1 ? count - 1 : static_cast<int32_t>(c);
    }
    int32_t col(double u) const { return cellOf(u, u0, su, cols); }
    int32_t row(double v) const { return cellOf(v, v0, sv, rows); }
    bool isMarked(int32_t l) const { return o.points_[point[l]].reflex != 0; }
    int32_t flagZeroCount() const { return ccw ? size - countPos : countPos; }
    int32_t rankOf(int32_t l) const { return l >= start ? l - start : l - start + M; }
    int32_t ahead(int32_t i, int32_t j) const { return j >= i ? j - i : j - i + M; }
    bool live(const Candidate& c) const {
        return alive[c.i] && alive[c.j] && c.j != nxt[c.i] && c.j != prv[c.i];
    }
    void nextStamp() {
        if (++stamp == 0) {
            std::fill(seen.begin(), seen.end(), 0u);
            stamp = 1;
        }
    }
    // Heap order of the candidates of one point: length, then the farthest other end first.
    bool before(int32_t a, int32_t b) const {
        const Candidate &p = cands[a], &q = cands[b];
        return p.len < q.len || (p.len == q.len && ahead(p.i, p.j) > ahead(q.i, q.j));
    }
    int32_t merge(int32_t a, int32_t b) {
        if (a < 0) return b;
        if (b < 0) return a;
        if (before(b, a)) std::swap(a, b);
        Candidate& c = cands[a];
        c.right = merge(c.right, b);
        const int32_t lr = c.left < 0 ? 0 : cands[c.left].rank, rr = cands[c.right].rank;
        if (lr < rr) std::swap(c.left, c.right);
        c.rank = (c.right < 0 ? 0 : cands[c.right].rank) + 1;
        return a;
    }
    void enqueue(int32_t id) {
        Candidate& c = cands[id];
        c.state = kQueued;
        c.left = c.right = -1;
        c.rank = 1;
        heap[c.i] = merge(heap[c.i], id);
    }
    int32_t popHead(int32_t l) {
        const int32_t id = heap[l];
        heap[l] = merge(cands[id].left, cands[id].right);
        return id;
    }
    void setHead(int32_t l, uint64_t key) {
        headKey[l] = key;
        std::size_t k = std::size_t(headLeaves) + l;
        heads[k] = key;
        for (k /= 2; k >= 1; k /= 2) {
            const uint64_t least = std::min(heads[2 * k], heads[2 * k + 1]);
            if (heads[k] == least) break;
            heads[k] = least;
        }
    }
    void dropHeadKey(int32_t l) {
        if (headKey[l] != kNoKey) setHead(l, kNoKey);
    }
    // The greatest point before end whose head key is below limit, or -1:
    // the blocks of the tree are visited from end leftwards.
    int32_t lastHeadBelow(int32_t end, uint64_t limit) const {
        if (end <= 0) return -1;
        std::size_t k = std::size_t(headLeaves) + end - 1;
        for (;;) {
            if (heads[k] < limit) {
                while (k < std::size_t(headLeaves)) k = heads[2 * k + 1] < limit ? 2 * k + 1 : 2 * k;
                return static_cast<int32_t>(k - headLeaves);
            }
            while ((k & 1) == 0) k /= 2;  // a left child: the block before its parent's
            if (k == 1) return -1;
            --k;
        }
    }

    // Calls f(x, y) for the living edges registered in a cell until it returns false.
    template <class F>
    bool forEachEdge(int32_t cell, F&& f) {
        // An edge of the built list that has gone never comes back either:
        // moved behind the cell's end on the way.
        int32_t& end = edgeEnd[cell];
        for (int32_t k = edgeStart[cell]; k < end;) {
            const int32_t x = edgeCell[k], y = x + 1 == M ? 0 : x + 1;
            if (!(alive[x] && nxt[x] == y)) {
                edgeCell[k] = edgeCell[--end];
                continue;
            }
            if (!f(x, y)) return false;
            ++k;
        }
        // An added edge that has gone never comes back: unlinked on the way.
        for (int32_t* link = &edgeHead[cell]; *link >= 0;) {
            const Node& node = edgeNodes[*link];
            if (!(alive[node.a] && nxt[node.a] == node.b)) {
                *link = node.next;
                continue;
            }
            if (!f(node.a, node.b)) return false;
            link = &edgeNodes[*link].next;
        }
        return true;
    }

    // Cell range of an edge's box widened by kBandPad times its length.
    void edgeCells(Vec2 a, Vec2 b, int32_t r[4]) const {
        const double pad = kBandPad * lengthOf(double(b.u) - a.u, double(b.v) - a.v);
        r[0] = col(std::min(a.u, b.u) - pad);
        r[1] = col(std::max(a.u, b.u) + pad);
        r[2] = row(std::min(a.v, b.v) - pad);
        r[3] = row(std::max(a.v, b.v) + pad);
    }

    int32_t findAlive(int32_t k) {
        int32_t r = k;
        while (skip[r] != r) r = skip[r];
        while (skip[k] != r) {
            const int32_t next = skip[k];
            skip[k] = r;
            k = next;
        }
        return r;
    }

    void build(const uint16_t* list, const double* edgeAngles, int32_t n);
    void buildGrid();
    void buildStrips(float minU, float maxU, float minV, float maxV);
    static void prefixSums(int32_t cols, int32_t rows, const std::vector<int32_t>& counts, std::vector<int32_t>& rowSum,
                           std::vector<int32_t>& colSum);
    // The cells of the strips, or of the box grid when the part has no strips.
    struct RayCells {
        int32_t cols, rows;
        double u0, v0, su, sv;
        const int32_t* start;
        int32_t *end, *edges;
        int32_t* head;
        const int32_t *rowSum, *colSum;
        Node* nodes;
    };
    RayCells rayCells() {
        if (M > kStripsFrom) {
            Strips& g = strips;
            return {g.cols, g.rows, g.u0, g.v0, g.su, g.sv, g.start.data(), g.end.data(), g.edges.data(), g.head.data(),
                    g.rowSum.data(), g.colSum.data(), g.nodes.data()};
        }
        return {cols, rows, u0, v0, su, sv, edgeStart.data(), edgeEnd.data(), edgeCell.data(), edgeHead.data(), rowSum.data(),
                colSum.data(), edgeNodes.data()};
    }
    template <class F>
    bool forEachRayEdge(const RayCells& g, int32_t cell, F&& f) {
        int32_t& end = g.end[cell];
        for (int32_t k = g.start[cell]; k < end;) {
            const int32_t x = g.edges[k], y = x + 1 == M ? 0 : x + 1;
            if (!(alive[x] && nxt[x] == y)) {
                g.edges[k] = g.edges[--end];
                continue;
            }
            if (!f(x, y)) return false;
            ++k;
        }
        for (int32_t* link = &g.head[cell]; *link >= 0;) {
            const Node& node = g.nodes[*link];
            if (!(alive[node.a] && nxt[node.a] == node.b)) {
                *link = node.next;
                continue;
            }
            if (!f(node.a, node.b)) return false;
            link = &g.nodes[*link].next;
        }
        return true;
    }
    void buildKd(int32_t k, int32_t lo, int32_t hi);
    void boxKd(int32_t k);
    void removeKd(int32_t l);
    template <class F>
    void nearKd(int32_t k, int32_t l, double above, double upTo, F&& f) const;
    template <class F>
    void lineKd(int32_t k, int32_t l, int32_t side, float from, float to, F&& f) const;
    void buildScan();
    // The range of scanOrder whose coordinate lies within reach of point l's
    // (with a margin for Distance2D's rounding); everything when reach is infinite.
    std::pair<int32_t, int32_t> scanRange(int32_t l, double reach) const {
        if (!(reach < std::numeric_limits<double>::infinity())) return {0, M};
        const double c = scanU ? uv[l].u : uv[l].v, margin = reach * 1e-5 + 1e-30;
        const double low = c - reach - margin, high = c + reach + margin;
        // Keys in a bucket before low's are below it, in one after high's above it.
        int32_t lo = scanFirst[scanBucket(low)], hi = scanFirst[scanBucket(high) + 1];
        while (lo < hi && scanKey[lo] < low) ++lo;
        while (hi > lo && scanKey[hi - 1] > high) --hi;
        return {lo, hi};
    }
    int32_t scanBucket(double x) const {
        const double b = (x - scanKey[0]) * scanScale;
        return !(b > 0.0) ? 0 : b >= M - 1 ? M - 1 : static_cast<int32_t>(b);
    }
    template <class F>
    void nearScan(int32_t l, double above, double upTo, F&& f) const;
    template <class F>
    void lineScan(int32_t l, int32_t side, float from, float to, F&& f) const;
    bool inShadow(int32_t l, Vec2 q) const {
        const Shadow& sh = shadow[l];
        const Vec2 a = uv[l];
        return (q.v == a.v && (q.u < sh.bound[0] || q.u > sh.bound[1])) ||
               (q.u == a.u && (q.v < sh.bound[2] || q.v > sh.bound[3]));
    }
    bool edgeAlive(int32_t x, int32_t y) const { return x >= 0 && alive[x] && nxt[x] == y; }
    double slopeFrom(int32_t x, int32_t y) {
        if (slopeEnd[x] != y) {
            slopes[x] = slopeOf(uv[x], uv[y]);
            slopeEnd[x] = y;
        }
        return slopes[x];
    }
    Shadow shadowOf(int32_t l) const;
    void setShadow(int32_t l, const Shadow& sh);
    void reshadow(int32_t l);
    void queue(int32_t l, int32_t j, float len);
    bool orientation();
    void watch(int32_t l);
    void mark(int32_t l);
    void syncMarks();
    void expand(int32_t l);
    void refresh(int32_t l);
    int32_t findDiagonal();
    bool crossing(int32_t i, int32_t j, int32_t& x, int32_t* meet = nullptr);
    bool meeting(int32_t i, int32_t j, int32_t& x);
    template <class Test>
    bool edgeUnder(int32_t i, int32_t j, int32_t& x, Test&& test);
    Inside midpointInside(Vec2 p, int32_t& x);
    bool onBoundary(Vec2 p, int32_t& x);
    bool valid(int32_t id);
    void requeue(int32_t id);
    void addEdge(int32_t a, int32_t b);
    void retune(int32_t l);
    bool split(int32_t id, std::vector<uint16_t>& out, std::vector<double>& outAngles);
    void listInto(std::vector<uint16_t>& out, std::vector<double>& outAngles) const {
        out.clear();
        outAngles.clear();
        for (int32_t k = 0, x = start; k < size; ++k, x = nxt[x]) {
            out.push_back(point[x]);
            outAngles.push_back(angles[x]);
        }
    }
};

void Vxc_Outline::Part::build(const uint16_t* list, const double* edgeAngles, int32_t n) {
    M = size = n;
    start = 0;
    point.assign(list, list + n);
    uv.resize(n);
    nxt.resize(n);
    prv.resize(n);
    for (int32_t l = 0; l < n; ++l) {
        uv[l] = o.projected(list[l]);
        nxt[l] = nextPos(l, n);
        prv[l] = prevPos(l, n);
    }
    alive.assign(n, 1);
    turnPos.resize(n);
    angles.assign(edgeAngles, edgeAngles + n);
    countPos = 0;
    for (int32_t l = 0; l < n; ++l) {
        turnPos[l] = turnPositive(angles[prv[l]], angles[l]);
        countPos += turnPos[l];
    }
    byV.resize(n);
    for (int32_t l = 0; l < n; ++l) byV[l] = l;
    std::sort(byV.begin(), byV.end(), [&](int32_t a, int32_t b) { return uv[a].v < uv[b].v || (uv[a].v == uv[b].v && a < b); });
    rankV.resize(n);
    for (int32_t k = 0; k < n; ++k) rankV[byV[k]] = k;
    skip.resize(n + 1);
    for (int32_t k = 0; k <= n; ++k) skip[k] = k;
    lowest[0] = -1;
    ccw = orientation();
    allMarked[0] = allMarked[1] = true;
    for (int32_t l = 0; l < n; ++l)
        if (!isMarked(l)) allMarked[turnPos[l]] = false;
    pendingMarks.clear();
    buildGrid();
    if (n <= kScanMax) {
        buildScan();
    } else {
        kdPoint.resize(n);
        for (int32_t l = 0; l < n; ++l) kdPoint[l] = l;
        kdLeaf.resize(n);
        kd.resize(std::size_t(n) / 2 + 8);
        buildKd(0, 0, n);
    }
    cands.clear();
    headLeaves = 1;
    while (headLeaves < n) headLeaves *= 2;
    heads.assign(2 * std::size_t(headLeaves), kNoKey);
    heap.assign(n, -1);
    reach.assign(n, -1.0);
    headKey.assign(n, kNoKey);
    unsureList.clear();
    watched.assign(n, 0);
    crossedBy.assign(n, -1);
    shadow.assign(n, Shadow());
    shadowHead.assign(n, -1);
    shadowNodes.clear();
    for (int32_t l = 0; l < n; ++l)
        if (isMarked(l)) watch(l);
}

// About one cell per point; coarser when long slanted edges would fill too
// many cells.
void Vxc_Outline::Part::buildGrid() {
    const int32_t n = M;
    float minU = uv[0].u, maxU = uv[0].u, minV = uv[0].v, maxV = uv[0].v;
    for (const Vec2& p : uv) {
        minU = std::min(minU, p.u);
        maxU = std::max(maxU, p.u);
        minV = std::min(minV, p.v);
        maxV = std::max(maxV, p.v);
    }
    const double du = double(maxU) - minU, dv = double(maxV) - minV;
    int32_t c = 1, r = 1;
    if (du > 0.0 && dv > 0.0) {
        c = std::clamp(static_cast<int32_t>(std::sqrt(n * du / dv)), 1, n);
        r = std::clamp(n / c, 1, n);
    } else if (du > 0.0) {
        c = n;
    } else if (dv > 0.0) {
        r = n;
    }
    u0 = minU;
    v0 = minV;
    // The registrations of a resolution, estimated from the sums of the
    // (widened) edge boxes: halved until they fit.
    double sumUV = 0.0, sumU = 0.0, sumV = 0.0;
    for (int32_t e = 0; e < n; ++e) {
        const Vec2 a = uv[e], b = uv[nextPos(e, n)];
        const double pad = 2.0 * kBandPad * lengthOf(double(b.u) - a.u, double(b.v) - a.v);
        const double eu = std::fabs(double(b.u) - a.u) + pad, ev = std::fabs(double(b.v) - a.v) + pad;
        sumUV += eu * ev;
        sumU += eu;
        sumV += ev;
    }
    for (;;) {
        const double scaleU = du > 0.0 ? c / du : 0.0, scaleV = dv > 0.0 ? r / dv : 0.0;
        const double estimate = sumUV * scaleU * scaleV + sumU * scaleU + sumV * scaleV + n;
        if (estimate <= 16.0 * n || (c == 1 && r == 1)) break;
        c = std::max(1, c / 2);
        r = std::max(1, r / 2);
    }
    cols = c;
    rows = r;
    su = du > 0.0 ? cols / du : 0.0;
    sv = dv > 0.0 ? rows / dv : 0.0;
    ranges.resize(4 * std::size_t(n));
    int64_t total = 0;
    for (int32_t e = 0; e < n; ++e) {
        int32_t* q = &ranges[4 * std::size_t(e)];
        edgeCells(uv[e], uv[nextPos(e, n)], q);
        total += int64_t(q[1] - q[0] + 1) * (q[3] - q[2] + 1);
    }
    span = lengthOf(du, dv);
    // About the spacing of the points.
    firstReach = du > 0.0 && dv > 0.0 ? 1.25 * std::sqrt(du * dv / n) : span / n;
    const int32_t cells = cols * rows;
    edgeStart.assign(cells + 1, 0);
    for (int32_t e = 0; e < n; ++e) {
        const int32_t* q = &ranges[4 * std::size_t(e)];
        for (int32_t y = q[2]; y <= q[3]; ++y)
            for (int32_t x = q[0]; x <= q[1]; ++x) ++edgeStart[y * cols + x + 1];
    }
    if (n <= kStripsFrom) prefixSums(cols, rows, edgeStart, rowSum, colSum);
    for (int32_t k = 0; k < cells; ++k) edgeStart[k + 1] += edgeStart[k];
    edgeCell.resize(static_cast<std::size_t>(total));
    edgeHead.assign(edgeStart.begin(), edgeStart.end() - 1);
    for (int32_t e = 0; e < n; ++e) {
        const int32_t* q = &ranges[4 * std::size_t(e)];
        for (int32_t y = q[2]; y <= q[3]; ++y)
            for (int32_t x = q[0]; x <= q[1]; ++x) edgeCell[edgeHead[y * cols + x]++] = e;
    }
    edgeEnd.assign(edgeStart.begin() + 1, edgeStart.end());
    edgeHead.assign(cells, -1);
    midHead.assign(cells, -1);
    if (n > kStripsFrom) buildStrips(minU, maxU, minV, maxV);
    edgeNodes.clear();
    midNodes.clear();
    seen.assign(n, 0);
    stamp = 0;
    slopes.resize(n);
    slopeEnd.assign(n, -1);
}

void Vxc_Outline::Part::buildKd(int32_t k, int32_t lo, int32_t hi) {
    kd[k].lo = lo;
    kd[k].hi = hi;
    if (hi - lo <= kKdLeaf) {
        for (int32_t e = lo; e < hi; ++e) kdLeaf[kdPoint[e]] = k;
        boxKd(k);
        return;
    }
    float minU = uv[kdPoint[lo]].u, maxU = minU, minV = uv[kdPoint[lo]].v, maxV = minV;
    for (int32_t e = lo; e < hi; ++e) {
        const Vec2 p = uv[kdPoint[e]];
        minU = std::min(minU, p.u);
        maxU = std::max(maxU, p.u);
        minV = std::min(minV, p.v);
        maxV = std::max(maxV, p.v);
    }
    const bool byU = maxU - minU >= maxV - minV;
    const int32_t mid = lo + (hi - lo) / 2;
    std::nth_element(kdPoint.begin() + lo, kdPoint.begin() + mid, kdPoint.begin() + hi,
                     [&](int32_t a, int32_t b) { return byU ? uv[a].u < uv[b].u : uv[a].v < uv[b].v; });
    buildKd(2 * k + 1, lo, mid);
    buildKd(2 * k + 2, mid, hi);
    boxKd(k);
}

void Vxc_Outline::Part::buildScan() {
    float minU = uv[0].u, maxU = minU, minV = uv[0].v, maxV = minV;
    for (const Vec2& p : uv) {
        minU = std::min(minU, p.u);
        maxU = std::max(maxU, p.u);
        minV = std::min(minV, p.v);
        maxV = std::max(maxV, p.v);
    }
    scanU = double(maxU) - minU >= double(maxV) - minV;
    scanOrder.resize(M);
    for (int32_t l = 0; l < M; ++l) scanOrder[l] = l;
    if (scanU)
        std::sort(scanOrder.begin(), scanOrder.end(), [&](int32_t a, int32_t b) { return uv[a].u < uv[b].u; });
    else
        std::sort(scanOrder.begin(), scanOrder.end(), [&](int32_t a, int32_t b) { return uv[a].v < uv[b].v; });
    scanKey.resize(M);
    for (int32_t k = 0; k < M; ++k) scanKey[k] = scanU ? uv[scanOrder[k]].u : uv[scanOrder[k]].v;
    const double range = double(scanKey[M - 1]) - scanKey[0];
    scanScale = range > 0.0 ? M / range : 0.0;
    scanFirst.assign(M + 1, M);
    for (int32_t k = M - 1; k >= 0; --k) scanFirst[scanBucket(scanKey[k])] = k;
    for (int32_t b = M - 1; b >= 0; --b) scanFirst[b] = std::min(scanFirst[b], scanFirst[b + 1]);
}

// nearKd for a part without the tree.
template <class F>
void Vxc_Outline::Part::nearScan(int32_t l, double above, double upTo, F&& f) const {
    const Vec2 a = uv[l];
    const auto [from, to] = scanRange(l, upTo);
    for (int32_t k = from; k < to; ++k) {
        const int32_t j = scanOrder[k];
        if (!alive[j] || inShadow(l, uv[j])) continue;
        const float len = distance2D(a, uv[j]);
        if (len > above && len <= upTo) f(j, len);
    }
}

// lineKd for a part without the tree.
template <class F>
void Vxc_Outline::Part::lineScan(int32_t l, int32_t side, float from, float to, F&& f) const {
    const Vec2 a = uv[l];
    const bool alongU = side < 2;
    const float at = alongU ? a.v : a.u;
    const auto [lo, hi] = scanRange(l, reach[l]);
    for (int32_t k = lo; k < hi; ++k) {
        const int32_t j = scanOrder[k];
        const Vec2 q = uv[j];
        if (!alive[j] || (alongU ? q.v : q.u) != at) continue;
        const float c = alongU ? q.u : q.v;
        if (!(from < to ? c > from && c <= to : c < from && c >= to)) continue;
        const float len = distance2D(a, q);
        if (len <= reach[l]) f(j, len);
    }
}

// Box and count of node k from its points (a leaf) or its children.
void Vxc_Outline::Part::boxKd(int32_t k) {
    KdNode& node = kd[k];
    node.minU = node.minV = std::numeric_limits<float>::infinity();
    node.maxU = node.maxV = -std::numeric_limits<float>::infinity();
    node.alive = 0;
    auto add = [&](float u0, float u1, float v0, float v1) {
        node.minU = std::min(node.minU, u0);
        node.maxU = std::max(node.maxU, u1);
        node.minV = std::min(node.minV, v0);
        node.maxV = std::max(node.maxV, v1);
    };
    if (node.hi - node.lo <= kKdLeaf) {
        for (int32_t e = node.lo; e < node.hi; ++e) {
            const int32_t l = kdPoint[e];
            if (!alive[l]) continue;
            add(uv[l].u, uv[l].u, uv[l].v, uv[l].v);
            ++node.alive;
        }
        return;
    }
    for (const KdNode* c : {&kd[2 * k + 1], &kd[2 * k + 2]}) {
        if (c->alive == 0) continue;
        add(c->minU, c->maxU, c->minV, c->maxV);
        node.alive += c->alive;
    }
}

// Once a node keeps its box, so do the nodes above it: they only count one
// living point less.
void Vxc_Outline::Part::removeKd(int32_t l) {
    bool boxChanged = true;
    for (int32_t k = kdLeaf[l];; k = (k - 1) / 2) {
        KdNode& node = kd[k];
        if (boxChanged) {
            const KdNode old = node;
            boxKd(k);
            boxChanged = node.minU != old.minU || node.maxU != old.maxU || node.minV != old.minV || node.maxV != old.maxV;
        } else {
            --node.alive;
        }
        if (k == 0) break;
    }
}

// Calls f(j, length) for the living points j (l's own point included) whose
// distance from l is in (above, upTo], leaving out those in l's shadow.
template <class F>
void Vxc_Outline::Part::nearKd(int32_t, int32_t l, double above, double upTo, F&& f) const {
    const Vec2 a = uv[l];
    const Shadow& sh = shadow[l];
    // Squared distances with a margin for Distance2D's rounding.
    const double far2 = upTo * upTo / (1.0 - 3e-5), near2 = above > 0.0 ? above * above / (1.0 + 3e-5) - 1e-60 : -1.0;
    int32_t stack[64];
    int32_t top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const int32_t k = stack[--top];
        const KdNode& node = kd[k];
        if (node.alive == 0) continue;
        const double nu = std::max(std::max(double(node.minU) - a.u, double(a.u) - node.maxU), 0.0);
        const double nv = std::max(std::max(double(node.minV) - a.v, double(a.v) - node.maxV), 0.0);
        if (nu * nu + nv * nv > far2) continue;  // all farther
        const double fu = std::max(double(a.u) - node.minU, double(node.maxU) - a.u);
        const double fv = std::max(double(a.v) - node.minV, double(node.maxV) - a.v);
        if (fu * fu + fv * fv <= near2) continue;  // all queued before
        if (node.minV == a.v && node.maxV == a.v && (node.maxU < sh.bound[0] || node.minU > sh.bound[1])) continue;
        if (node.minU == a.u && node.maxU == a.u && (node.maxV < sh.bound[2] || node.minV > sh.bound[3])) continue;
        if (node.hi - node.lo > kKdLeaf) {
            stack[top++] = 2 * k + 2;
            stack[top++] = 2 * k + 1;
            continue;
        }
        for (int32_t e = node.lo; e < node.hi; ++e) {
            const int32_t j = kdPoint[e];
            if (!alive[j] || inShadow(l, uv[j])) continue;
            const float len = distance2D(a, uv[j]);
            if (len > above && len <= upTo) f(j, len);
        }
    }
}

// Calls f(j, length) for the living points j on the line through l along
// u (side 0, 1) or v (side 2, 3) whose other coordinate lies between from
// (excluded) and to (included), and whose distance is within l's reach.
template <class F>
void Vxc_Outline::Part::lineKd(int32_t k, int32_t l, int32_t side, float from, float to, F&& f) const {
    const KdNode& node = kd[k];
    if (node.alive == 0) return;
    const Vec2 a = uv[l];
    const bool alongU = side < 2;
    const float at = alongU ? a.v : a.u;
    const float lo = std::min(from, to), hi = std::max(from, to);
    if (alongU ? (node.minV > at || node.maxV < at || node.maxU < lo || node.minU > hi)
               : (node.minU > at || node.maxU < at || node.maxV < lo || node.minV > hi))
        return;
    if (node.hi - node.lo <= kKdLeaf) {
        for (int32_t e = node.lo; e < node.hi; ++e) {
            const int32_t j = kdPoint[e];
            const Vec2 q = uv[j];
            if (!alive[j] || (alongU ? q.v : q.u) != at) continue;
            const float c = alongU ? q.u : q.v;
            if (!(from < to ? c > from && c <= to : c < from && c >= to)) continue;
            const float len = distance2D(a, q);
            if (len <= reach[l]) f(j, len);
        }
        return;
    }
    lineKd(2 * k + 1, l, side, from, to, f);
    lineKd(2 * k + 2, l, side, from, to, f);
}

// The shadows that the edges next but one to l along the outline cast.
Vxc_Outline::Part::Shadow Vxc_Outline::Part::shadowOf(int32_t l) const {
    Shadow sh;
    const Vec2 a = uv[l];
    auto consider = [&](int32_t x, int32_t y) {
        if (x == l || y == l) return;
        const Vec2 p = uv[x], q = uv[y];
        auto take = [&](int32_t side, float bound) {
            if (side % 2 == 0 ? bound <= sh.bound[side] : bound >= sh.bound[side]) return;
            sh.bound[side] = bound;
            sh.x[side] = x;
            sh.y[side] = y;
        };
        // Along u: not vertical for lineIntersection, with a margin.
        if (p.v == a.v && q.v == a.v && std::fabs(q.u - p.u) >= 2.0 * o.lineTol_) {
            if (std::min(p.u, q.u) > a.u) take(1, std::max(p.u, q.u));
            if (std::max(p.u, q.u) < a.u) take(0, std::min(p.u, q.u));
        }
        if (p.u == a.u && q.u == a.u && p.v != q.v) {
            if (std::min(p.v, q.v) > a.v) take(3, std::max(p.v, q.v));
            if (std::max(p.v, q.v) < a.v) take(2, std::min(p.v, q.v));
        }
    };
    consider(nxt[l], nxt[nxt[l]]);
    consider(prv[prv[l]], prv[l]);
    return sh;
}

void Vxc_Outline::Part::setShadow(int32_t l, const Shadow& sh) {
    shadow[l] = sh;
    for (int32_t side = 0; side < 4; ++side) {
        const int32_t x = sh.x[side];
        if (x < 0 || (side > 0 && std::find(sh.x, sh.x + side, x) != sh.x + side)) continue;
        shadowNodes.push_back({l, 0, shadowHead[x]});
        shadowHead[x] = static_cast<int32_t>(shadowNodes.size()) - 1;
    }
}

// After l's neighbours or a shadowing edge changed: a shadow that shrank
// queues the points it no longer covers (within l's reach). One that grew
// only keeps later rings from queuing more; should it shrink again, points
// queued before it grew may be queued twice, which costs a second test only.
void Vxc_Outline::Part::reshadow(int32_t l) {
    Shadow sh = shadowOf(l);
    const Shadow old = shadow[l];
    for (int32_t side = 0; side < 4; ++side) {
        const bool lowSide = side % 2 == 0;
        if (edgeAlive(old.x[side], old.y[side]) &&
            (lowSide ? old.bound[side] <= sh.bound[side] : old.bound[side] >= sh.bound[side])) {
            sh.bound[side] = old.bound[side];
            sh.x[side] = old.x[side];
            sh.y[side] = old.y[side];
        }
    }
    // Unchanged: its edges are still registered (none of them went).
    if (std::equal(sh.bound, sh.bound + 4, old.bound) && std::equal(sh.x, sh.x + 4, old.x) &&
        std::equal(sh.y, sh.y + 4, old.y))
        return;
    setShadow(l, sh);
    bool queued = false;
    for (int32_t side = 0; side < 4; ++side) {
        const bool lowSide = side % 2 == 0;
        if (!(lowSide ? sh.bound[side] < old.bound[side] : sh.bound[side] > old.bound[side])) continue;
        auto add = [&](int32_t j, float len) { queue(l, j, len); };
        if (M <= kScanMax)
            lineScan(l, side, old.bound[side], sh.bound[side], add);
        else
            lineKd(0, l, side, old.bound[side], sh.bound[side], add);
        queued = true;
    }
    if (queued) refresh(l);
}

void Vxc_Outline::Part::queue(int32_t l, int32_t j, float len) {
    if (j == l || j == nxt[l] || j == prv[l]) return;
    cands.push_back({len, l, j, -1, -1, -1, -1, 0, kQueued});
    enqueue(static_cast<int32_t>(cands.size()) - 1);
}

template <class F>
void Vxc_Outline::Part::Strips::cellsNear(Vec2 a, Vec2 b, F&& f) const {
    const double du = double(b.u) - a.u, dv = double(b.v) - a.v;
    // The band, with room for rounding in the cell bounds below.
    const double pad = kBandPad * lengthOf(du, dv) +
                       1e-7 * (std::fabs(double(a.u)) + std::fabs(double(a.v)) + std::fabs(du) + std::fabs(dv)) + 1e-30;
    const double lowV = std::min(a.v, b.v), highV = std::max(a.v, b.v);
    const int32_t r0 = row(lowV - pad), r1 = row(highV + pad);
    for (int32_t r = r0; r <= r1; ++r) {
        // The points of the segment within pad of this row, widened by pad.
        double from = r == 0 ? lowV : std::max(lowV, v0 + r / sv - pad);
        double to = r == rows - 1 ? highV : std::min(highV, v0 + (r + 1) / sv + pad);
        if (r == r0) from = lowV;
        if (r == r1) to = highV;
        double u1 = std::min(a.u, b.u), u2 = std::max(a.u, b.u);
        if (dv != 0.0 && from <= to) {
            const double ua = a.u + du * ((from - a.v) / dv), ub = a.u + du * ((to - a.v) / dv);
            u1 = std::max(u1, std::min(ua, ub));
            u2 = std::min(u2, std::max(ua, ub));
        }
        const int32_t c0 = col(u1 - pad), c1 = col(u2 + pad);
        for (int32_t c = c0; c <= c1; ++c) f(r * cols + c);
    }
}

// Counts of the cells before each along its row and along its column
// (counts[cell + 1] holds the count of a cell).
void Vxc_Outline::Part::prefixSums(int32_t cols, int32_t rows, const std::vector<int32_t>& counts,
                                   std::vector<int32_t>& rowSum, std::vector<int32_t>& colSum) {
    rowSum.assign(std::size_t(rows) * (cols + 1), 0);
    colSum.assign(std::size_t(cols) * (rows + 1), 0);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < cols; ++x) {
            const int32_t count = counts[y * cols + x + 1];
            rowSum[std::size_t(y) * (cols + 1) + x + 1] = rowSum[std::size_t(y) * (cols + 1) + x] + count;
            colSum[std::size_t(x) * (rows + 1) + y + 1] = colSum[std::size_t(x) * (rows + 1) + y] + count;
        }
}

// About one cell per point.
void Vxc_Outline::Part::buildStrips(float minU, float maxU, float minV, float maxV) {
    const int32_t n = M;
    Strips& g = strips;
    const double du = double(maxU) - minU, dv = double(maxV) - minV;
    g.cols = g.rows = 1;
    if (du > 0.0 && dv > 0.0) {
        g.cols = std::clamp(static_cast<int32_t>(std::sqrt(n * du / dv)), 1, n);
        g.rows = std::clamp(n / g.cols, 1, n);
    } else if (du > 0.0) {
        g.cols = n;
    } else if (dv > 0.0) {
        g.rows = n;
    }
    g.u0 = minU;
    g.v0 = minV;
    g.su = du > 0.0 ? g.cols / du : 0.0;
    g.sv = dv > 0.0 ? g.rows / dv : 0.0;
    const int32_t cells = g.cols * g.rows;
    g.start.assign(cells + 1, 0);
    // The cells of each edge, found once: (cell, edge) in edge order.
    g.found.clear();
    for (int32_t e = 0; e < n; ++e)
        g.cellsNear(uv[e], uv[nextPos(e, n)], [&](int32_t cell) {
            ++g.start[cell + 1];
            g.found.push_back({cell, e});
        });
    prefixSums(g.cols, g.rows, g.start, g.rowSum, g.colSum);
    for (int32_t k = 0; k < cells; ++k) g.start[k + 1] += g.start[k];
    g.edges.resize(static_cast<std::size_t>(g.start[cells]));
    g.head.assign(g.start.begin(), g.start.end() - 1);
    for (const auto& [cell, e] : g.found) g.edges[g.head[cell]++] = e;
    g.end.assign(g.start.begin() + 1, g.start.end());
    g.head.assign(cells, -1);
    g.nodes.clear();
}

// classifyTurns' direction of the outline: seen from its lowest point (the
// first in list order among equals), the edge back rises more steeply than
// the edge on.
bool Vxc_Outline::Part::orientation() {
    const int32_t k0 = findAlive(0);
    const float low = uv[byV[k0]].v;
    const auto runBegin = byV.begin() + k0;
    const auto runEnd = std::upper_bound(runBegin, byV.end(), low, [&](float v, int32_t l) { return v < uv[l].v; });
    const int32_t end = static_cast<int32_t>(runEnd - byV.begin());
    const int32_t k1 = static_cast<int32_t>(std::lower_bound(runBegin, runEnd, start) - byV.begin());
    const int32_t k2 = k1 < end ? findAlive(k1) : end;
    const int32_t s = k2 < end ? byV[k2] : byV[k0];
    // angles[s] is the edge on; the answer stays while s and its neighbours do.
    if (s != lowest[0] || prv[s] != lowest[1] || nxt[s] != lowest[2]) {
        lowest[0] = s;
        lowest[1] = prv[s];
        lowest[2] = nxt[s];
        lowestCcw = edgeAngle(uv[s], uv[prv[s]]) > angles[s];
    }
    return lowestCcw;
}

void Vxc_Outline::Part::watch(int32_t l) {
    if (watched[l]) return;
    watched[l] = 1;
    setShadow(l, shadowOf(l));
    refresh(l);
}

void Vxc_Outline::Part::mark(int32_t l) {
    o.points_[point[l]].reflex = 1;
    watch(l);
}

// markReflexVertices for the part: marks every point whose turn flag is 0.
void Vxc_Outline::Part::syncMarks() {
    const uint8_t flagZero = ccw ? 0 : 1;
    for (int32_t l : pendingMarks) {
        if (!alive[l]) continue;
        if (isMarked(l))
            watch(l);  // perhaps marked meanwhile by a part split off earlier
        else if (turnPos[l] == flagZero)
            mark(l);
        else
            allMarked[turnPos[l]] = false;
    }
    pendingMarks.clear();
    if (allMarked[flagZero]) return;
    for (int32_t k = 0, x = start; k < size; ++k, x = nxt[x])
        if (turnPos[x] == flagZero && !isMarked(x)) mark(x);
    allMarked[flagZero] = true;
}

// Queues the diagonals from l longer than its reach, up to twice that.
void Vxc_Outline::Part::expand(int32_t l) {
    const double above = reach[l];
    double upTo = above < 0.0 ? firstReach : 2.0 * above;
    if (!(upTo > 0.0) || !(upTo < span * (1.0 + 1e-6))) upTo = std::numeric_limits<double>::infinity();
    auto add = [&](int32_t j, float len) { queue(l, j, len); };
    if (M <= kScanMax)
        nearScan(l, above, upTo, add);
    else
        nearKd(0, l, above, upTo, add);
    reach[l] = upTo;
}

// Enters l among the heads: by its shortest living candidate (every
// shorter one is queued), or when it has none, as unsure by its reach.
void Vxc_Outline::Part::refresh(int32_t l) {
    dropHeadKey(l);
    if (reach[l] < 0.0) expand(l);
    while (heap[l] >= 0 && !live(cands[heap[l]])) cands[popHead(l)].state = kGone;
    float len;
    uint64_t unsure = 0;
    if (heap[l] >= 0) {
        len = cands[heap[l]].len;
    } else {
        if (reach[l] == std::numeric_limits<double>::infinity()) return;
        len = static_cast<float>(reach[l]);
        if (double(len) > reach[l]) len = std::nextafter(len, 0.0f);
        unsure = kUnsureHead;
    }
    uint32_t bits;
    std::memcpy(&bits, &len, sizeof bits);
    setHead(l, (uint64_t(bits) << 32) | unsure | uint64_t(l));
}

int32_t Vxc_Outline::Part::findDiagonal() {
    while (heads[1] != kNoKey) {
        const uint64_t first = heads[1];
        if (first & kUnsureHead) {  // it may have a shorter candidate beyond its reach
            const int32_t l = static_cast<int32_t>(first & 0x7FFFFFFF);
            setHead(l, kNoKey);
            if (!alive[l]) continue;
            expand(l);
            refresh(l);
            continue;
        }
        // Among the shortest, the latest in the list order: the greatest
        // reflex end before start if any, else the greatest.
        const uint64_t limit = ((first >> 32) << 32) | kUnsureHead;
        int32_t l = lastHeadBelow(start, limit);
        if (l < 0) l = lastHeadBelow(headLeaves, limit);
        setHead(l, kNoKey);
        if (!alive[l]) continue;
        const int32_t id = popHead(l);
        const bool ok = live(cands[id]) && valid(id);
        if (!live(cands[id])) cands[id].state = kGone;
        refresh(l);
        if (ok) return id;
    }
    return -1;
}

// The first living edge x -> y (not at i or j) whose box overlaps the box
// of i-j and for which test(x, y) holds; its start goes to bx.
template <class Test>
bool Vxc_Outline::Part::edgeUnder(int32_t i, int32_t j, int32_t& bx, Test&& test) {
    const Vec2 a = uv[i], b = uv[j];
    const float box[4] = {std::min(a.u, b.u), std::max(a.u, b.u), std::min(a.v, b.v), std::max(a.v, b.v)};
    auto hits = [&](int32_t x, int32_t y) {
        if (x == i || y == i || x == j || y == j) return false;
        const Vec2 p = uv[x], q = uv[y];
        if (std::max(p.u, q.u) < box[0] || std::min(p.u, q.u) > box[1] || std::max(p.v, q.v) < box[2] ||
            std::min(p.v, q.v) > box[3])
            return false;
        return test(x, y);
    };
    const int32_t c0 = col(box[0]), c1 = col(box[1]), r0 = row(box[2]), r1 = row(box[3]);
    if (M <= kStripsFrom) {
        // The edges of the built list registered under the box: when they
        // outnumber the living edges, the list is shorter to walk.
        int32_t registered = 0;
        for (int32_t r = r0; r <= r1; ++r)
            registered += rowSum[std::size_t(r) * (cols + 1) + c1 + 1] - rowSum[std::size_t(r) * (cols + 1) + c0];
        if (registered > size) {
            for (int32_t k = 0, x = start; k < size; ++k, x = nxt[x])
                if (hits(x, nxt[x])) {
                    bx = x;
                    return true;
                }
            return false;
        }
    }
    nextStamp();
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            const bool clear = forEachEdge(r * cols + c, [&](int32_t x, int32_t y) {
                if (seen[x] == stamp) return true;
                seen[x] = stamp;
                if (!hits(x, y)) return true;
                bx = x;
                return false;
            });
            if (!clear) return true;
        }
    return false;
}

// An edge (not at i or j) that crosses the diagonal i-j: the cells under
// the diagonal's box hold every edge whose box can overlap it. With meet
// given, the first edge met by the exact test goes there (or -1) when no
// edge crosses.
bool Vxc_Outline::Part::crossing(int32_t i, int32_t j, int32_t& bx, int32_t* meet) {
    const Vec2 a = uv[i], b = uv[j];
    double slope = 0.0;
    bool sloped = false;
    auto slopeAB = [&] {
        if (!sloped) slope = slopeOf(a, b);
        sloped = true;
        return slope;
    };
    if (!meet)
        return edgeUnder(i, j, bx, [&](int32_t x, int32_t y) {
            return crossSegments(a, b, uv[x], uv[y], slopeAB, [&] { return slopeFrom(x, y); }, o.lineTol_) != 0;
        });
    *meet = -1;
    return edgeUnder(i, j, bx, [&](int32_t x, int32_t y) {
        if (crossSegments(a, b, uv[x], uv[y], slopeAB, [&] { return slopeFrom(x, y); }, o.lineTol_) != 0) return true;
        if (*meet < 0 && meetsOpenSegment(a, b, uv[x], uv[y])) *meet = x;
        return false;
    });
}

// An edge (not at i or j) that meets the open diagonal i-j by the exact test.
bool Vxc_Outline::Part::meeting(int32_t i, int32_t j, int32_t& bx) {
    const Vec2 a = uv[i], b = uv[j];
    return edgeUnder(i, j, bx, [&](int32_t x, int32_t y) { return meetsOpenSegment(a, b, uv[x], uv[y]); });
}

// pointInOutline of the part == 1: edges near p (where windingStep is
// unsure) are registered in its cell of the strips, edges that cross a ray
// from p in the cells along it (from p's cell on).
Vxc_Outline::Part::Inside Vxc_Outline::Part::midpointInside(Vec2 p, int32_t& bx) {
    bool unsure = false;
    int32_t winding = 0;
    steps.clear();
    const RayCells g = rayCells();
    const int32_t r = cellOf(p.v, g.v0, g.sv, g.rows), c = cellOf(p.u, g.u0, g.su, g.cols);
    // The ray goes to the side of the grid with the fewest edges registered
    // on the way (its own edges counted); turning the points so
    // that it points along u (exactly: by swapping and negating) lets
    // windingStep count its crossings.
    const int32_t toSide[4] = {g.cols - 1 - c, c, g.rows - 1 - r, r};
    const int32_t* across = &g.rowSum[std::size_t(r) * (g.cols + 1)];
    const int32_t* along = &g.colSum[std::size_t(c) * (g.rows + 1)];
    const int32_t load[4] = {across[g.cols] - across[c], across[c + 1], along[g.rows] - along[r], along[r + 1]};
    const int32_t dir = int32_t(std::min_element(load, load + 4) - load);
    auto turned = [dir](Vec2 q) -> Vec2 {
        switch (dir) {
        case 0: return q;
        case 1: return {-q.u, -q.v};
        case 2: return {q.v, -q.u};
        default: return {-q.v, q.u};
        }
    };
    const Vec2 tp = turned(p);
    const int32_t stepCell = dir == 0 ? 1 : dir == 1 ? -1 : dir == 2 ? g.cols : -g.cols;
    nextStamp();
    for (int32_t k = 0, cell = r * g.cols + c; k <= toSide[dir] && !unsure; ++k, cell += stepCell)
        forEachRayEdge(g, cell, [&](int32_t x, int32_t y) {
            if (seen[x] == stamp) return true;
            seen[x] = stamp;
            const int32_t step = windingStep(turned(uv[x]), turned(uv[y]), tp, unsure);
            winding += step;
            if (step != 0) steps.push_back({rankOf(x), step});
            return !unsure;
        });
    if (!unsure && size > kMaxExactCount) {
        // The largest partial sum of the crossings in list order.
        std::sort(steps.begin(), steps.end());
        int32_t sum = 0, most = 0;
        for (const auto& st : steps) most = std::max(most, std::abs(sum += st.second));
        if (!windingDecides(size, most)) unsure = true;
    }
    if (!unsure) return winding != 0 ? kIn : kOut;
    if (unsure && onBoundary(p, bx)) return kOnEdge;
    ring.clear();
    for (int32_t k = 0, x = start; k < size; ++k, x = nxt[x]) ring.push_back(uv[x]);
    return pointInOutline(ring.data(), size, p) == 1 ? kIn : kOutByAngles;
}

// Tests candidate id in the part; an invalid one keeps its reason.
bool Vxc_Outline::Part::valid(int32_t id) {
    // Both tests decide alone; the inside test usually comes first as it
    // rejects more often (a crossing diagonal mostly has its midpoint
    // outside too).
    Candidate& c = cands[id];
    int32_t x;
    auto keepCrossed = [&](int32_t edge) {
        c.state = kCrossed;
        c.x = edge;
        c.link = crossedBy[edge];
        crossedBy[edge] = id;
        return false;
    };
    // (Beyond kMaxExactCount points the inside test may sum angles: there
    // the crossing test goes first.)
    // What the tolerant tests pass must not meet an edge either, nor leave
    // an end outside the part (such a diagonal is refused for good: splits
    // only narrow the corners of a part), in an outline that bounds its
    // inside once. Once that outline is known to, the cheaper test of the
    // ends goes first.
    const bool exact = o.boundsOnce_ != 0, endsFirst = o.boundsOnce_ == 1;
    auto leavesEndsInside = [&] {
        return leavesInside(uv[prv[c.i]], uv[c.i], uv[nxt[c.i]], uv[c.j], ccw) &&
               leavesInside(uv[prv[c.j]], uv[c.j], uv[nxt[c.j]], uv[c.i], ccw);
    };
    if (endsFirst && !leavesEndsInside()) {
        c.state = kGone;
        return false;
    }
    const bool crossingFirst = size > kMaxExactCount;
    if (crossingFirst && crossing(c.i, c.j, x)) return keepCrossed(x);
    const Vec2 a = uv[c.i], b = uv[c.j];
    const Vec2 mid{(a.u + b.u) * 0.5f, (a.v + b.v) * 0.5f};
    switch (midpointInside(mid, x)) {
    case kIn: {
        // What the tolerant tests passed must not meet an edge either, nor
        // leave its ends outside the part.
        int32_t meet = -1;
        if (!crossingFirst && crossing(c.i, c.j, x, exact ? &meet : nullptr)) return keepCrossed(x);
        if (exact && (crossingFirst ? meeting(c.i, c.j, meet) : meet >= 0) && o.boundsOnce()) return keepCrossed(meet);
        if (exact && !endsFirst && !leavesEndsInside() && o.boundsOnce()) {
            c.state = kGone;
            return false;
        }
        return true;
    }
    case kOut: {
        const int32_t cell = row(mid.v) * cols + col(mid.u);
        c.state = kOutside;
        c.link = static_cast<int32_t>(midNodes.size());
        midNodes.push_back({id, 0, midHead[cell]});
        midHead[cell] = c.link;
        return false;
    }
    case kOnEdge:  // on the boundary by an edge, as long as that edge stays
        return keepCrossed(x);
    default:
        if (!crossingFirst && crossing(c.i, c.j, x)) return keepCrossed(x);  // a reason that lasts longer
        c.state = kUnsure;
        unsureList.push_back(id);
        return false;
    }
}

// An edge x -> y of the part that alone makes pointInOutline give 0 at p:
// every outline holding that edge has p on its boundary.
bool Vxc_Outline::Part::onBoundary(Vec2 p, int32_t& bx) {
    bool found = false;
    forEachEdge(row(p.v) * cols + col(p.u), [&](int32_t x, int32_t y) {
        // Only an edge windingStep is unsure about (or one ending at p) can
        // be in the band of boundaryEdge: the angles are left for those.
        bool unsure = uv[y].u == p.u && uv[y].v == p.v;
        windingStep(uv[x], uv[y], p, unsure);
        found = unsure && boundaryEdge(uv[x], uv[y], p);
        if (found) bx = x;
        return !found;
    });
    return found;
}

void Vxc_Outline::Part::requeue(int32_t id) {
    if (!live(cands[id])) {
        cands[id].state = kGone;
        return;
    }
    enqueue(id);
    refresh(cands[id].i);
}

void Vxc_Outline::Part::addEdge(int32_t a, int32_t b) {
    int32_t q[4];
    edgeCells(uv[a], uv[b], q);
    for (int32_t y = q[2]; y <= q[3]; ++y)
        for (int32_t x = q[0]; x <= q[1]; ++x) {
            const int32_t cell = y * cols + x;
            edgeNodes.push_back({a, b, edgeHead[cell]});
            edgeHead[cell] = static_cast<int32_t>(edgeNodes.size()) - 1;
        }
    if (M > kStripsFrom)
        strips.cellsNear(uv[a], uv[b], [&](int32_t cell) {
            strips.nodes.push_back({a, b, strips.head[cell]});
            strips.head[cell] = static_cast<int32_t>(strips.nodes.size()) - 1;
        });
}

void Vxc_Outline::Part::retune(int32_t l) {
    const uint8_t t = turnPositive(angles[prv[l]], angles[l]);
    countPos += int32_t(t) - int32_t(turnPos[l]);
    turnPos[l] = t;
    pendingMarks.push_back(l);
}

// Splits the part along candidate id: the lighter part's list goes to out,
// the heavier one stays. Returns true when the lighter part is the first
// (lo .. hi), which must then be triangulated before the rest.
bool Vxc_Outline::Part::split(int32_t id, std::vector<uint16_t>& out, std::vector<double>& outAngles) {
    Candidate& chosen = cands[id];
    chosen.state = kGone;
    const bool iFirst = rankOf(chosen.i) < rankOf(chosen.j);
    const int32_t lo = iFirst ? chosen.i : chosen.j, hi = iFirst ? chosen.j : chosen.i;
    // The first part runs lo .. hi, the second hi .. lo: walk both until one ends.
    bool lightFirst;
    for (int32_t a = lo, b = hi;;) {
        a = nxt[a];
        if (a == hi) {
            lightFirst = true;
            break;
        }
        b = nxt[b];
        if (b == lo) {
            lightFirst = false;
            break;
        }
    }
    const int32_t from = lightFirst ? lo : hi, to = lightFirst ? hi : lo;
    // The lighter part's list, box and longest edge (its closing diagonal included).
    float minU = uv[from].u, maxU = minU, minV = uv[from].v, maxV = minV;
    double longest = 0.0;
    chain.clear();
    for (int32_t x = from;; x = nxt[x]) {
        out.push_back(point[x]);
        // (A triangle goes out as it is: its angles are never read.)
        outAngles.push_back(x != to ? angles[x] : chain.size() == 2 ? 0.0 : edgeAngle(uv[to], uv[from]));
        chain.push_back(x);
        minU = std::min(minU, uv[x].u);
        maxU = std::max(maxU, uv[x].u);
        minV = std::min(minV, uv[x].v);
        maxV = std::max(maxV, uv[x].v);
        const int32_t y = x == to ? from : nxt[x];
        longest = std::max(longest, lengthOf(double(uv[y].u) - uv[x].u, double(uv[y].v) - uv[x].v));
        if (x == to) break;
    }
    // It leaves this part: its inner points and its edges go, the diagonal
    // closes the rest.
    for (std::size_t k = 1; k + 1 < chain.size(); ++k) {
        const int32_t x = chain[k];
        alive[x] = 0;
        --size;
        countPos -= turnPos[x];
        skip[rankV[x]] = rankV[x] + 1;
        if (M > kScanMax) removeKd(x);
    }
    nxt[from] = to;
    prv[to] = from;
    angles[from] = edgeAngle(uv[from], uv[to]);
    start = to;
    addEdge(from, to);
    retune(from);
    retune(to);
    ccw = orientation();
    // Candidates crossed by the edges that went are tested again.
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
        const int32_t x = chain[k];
        for (int32_t c = crossedBy[x]; c >= 0;) {
            const int32_t next = cands[c].link;
            if (cands[c].state == kCrossed && cands[c].x == x) requeue(c);
            c = next;
        }
        crossedBy[x] = -1;
    }
    // Points shadowed by those edges, the ends of the diagonal and their
    // other neighbours (whose edges next but one changed) get their shadows
    // again.
    std::vector<int32_t>& again = pendingShadows;
    again.clear();
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
        const int32_t x = chain[k];
        for (int32_t node = shadowHead[x]; node >= 0; node = shadowNodes[node].next) again.push_back(shadowNodes[node].a);
        shadowHead[x] = -1;
    }
    again.insert(again.end(), {from, to, prv[from], nxt[to]});
    for (int32_t l : again)
        if (alive[l] && watched[l]) reshadow(l);
    // So are those whose midpoint lies near the piece that went, and those
    // the winding number left undecided.
    const double pad = kBandPad * longest * (1.0 + 1e-6) + 1e-30;
    const double boxMinU = minU - pad - 1e-6 * std::fabs(double(minU)), boxMaxU = maxU + pad + 1e-6 * std::fabs(double(maxU));
    const double boxMinV = minV - pad - 1e-6 * std::fabs(double(minV)), boxMaxV = maxV + pad + 1e-6 * std::fabs(double(maxV));
    for (int32_t r = row(boxMinV); r <= row(boxMaxV); ++r)
        for (int32_t c = col(boxMinU); c <= col(boxMaxU); ++c)
            for (int32_t* link = &midHead[r * cols + c]; *link >= 0;) {
                const Node& node = midNodes[*link];
                Candidate& cand = cands[node.a];
                if (cand.state != kOutside || cand.link != *link) {
                    *link = node.next;  // stale
                    continue;
                }
                const Vec2 a = uv[cand.i], b = uv[cand.j];
                const Vec2 mid{(a.u + b.u) * 0.5f, (a.v + b.v) * 0.5f};
                if (mid.u >= boxMinU && mid.u <= boxMaxU && mid.v >= boxMinV && mid.v <= boxMaxV) {
                    *link = node.next;
                    requeue(node.a);
                    continue;
                }
                link = &midNodes[*link].next;
            }
    for (int32_t c : unsureList)
        if (cands[c].state == kUnsure) requeue(c);
    unsureList.clear();
    return lightFirst;
}

Vxc_Outline::Vec2 Vxc_Outline::projected(uint16_t number) const {
    const Point& p = points_[number];
    switch (axis_) {
    case 1: return {p.y, p.z};
    case 2: return {p.z, p.x};
    default: return {p.x, p.y};
    }
}

// The exact tests refuse diagonals only in an outline that bounds its inside
// once (outlineBoundsOnce): no set of triangles covers a crossing or
// overlapping outline once, and there the triangles stay those of the
// tolerant tests. Found out when an exact test first objects.
bool Vxc_Outline::boundsOnce() {
    if (boundsOnce_ < 0) {
        std::vector<Vec2> pts(outline_.size());
        for (std::size_t k = 0; k < outline_.size(); ++k) pts[k] = projected(outline_[k]);
        boundsOnce_ = outlineBoundsOnce(pts.data(), static_cast<int32_t>(pts.size())) ? 1 : 0;
    }
    return boundsOnce_ == 1;
}

// The line tests' coordinate tolerance of 0.001 suits outlines whose points
// lie a unit or more apart. Where they lie closer it grows coarse against
// the outline's own detail: it takes short edges for vertical and
// horizontal at once, refuses valid diagonals and makes the search test
// many more. There it shrinks to a thousandth of the points' spacing (the
// side of the share of the projected box that falls to each point), in an
// outline that bounds its inside once; a crossing one keeps the fixed
// tolerance and the triangles it gave.
void Vxc_Outline::scaleLineTolerance(const uint16_t* list, int32_t n) {
    lineTol_ = kTol;
    float low[2] = {0, 0}, high[2] = {0, 0};
    bool any = false;
    for (int32_t k = 0; k < n; ++k) {
        const Vec2 p = projected(list[k]);
        if (!(std::isfinite(p.u) && std::isfinite(p.v))) continue;
        low[0] = any ? std::min(low[0], p.u) : p.u;
        high[0] = any ? std::max(high[0], p.u) : p.u;
        low[1] = any ? std::min(low[1], p.v) : p.v;
        high[1] = any ? std::max(high[1], p.v) : p.v;
        any = true;
    }
    const double du = double(high[0]) - low[0], dv = double(high[1]) - low[1];
    const double spacing = du > 0.0 && dv > 0.0 ? std::sqrt(du * dv / n) : std::max(du, dv) / n;
    if (spacing > 0.0 && kSpacingTol * spacing < kTol && boundsOnce()) lineTol_ = kSpacingTol * spacing;
}

void Vxc_Outline::triangulate() {
    reportedNoRoom_ = false;
    boundsOnce_ = -1;
    scaleShortEdge_ = true;
    try {
        if (kind_ == kFace || kind_ == kPolyline) {
            dropRepeatedPoints();
            dropCollinearPoints();
            axis_ = 0;
            triangulateOutline(outline_.data(), static_cast<int32_t>(outline_.size()));
            markHiddenEdges();
        } else if (kind_ == kMesh) {
            triangulateMesh();
        }
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    parts_.clear();
}

void Vxc_Outline::pushList(const uint16_t* list, const double* angles, int32_t n) {
    const uint32_t offset = static_cast<uint32_t>(pool_.size());
    pool_.insert(pool_.end(), list, list + n);
    poolAngles_.insert(poolAngles_.end(), angles, angles + n);
    pending_.push_back({offset, static_cast<uint32_t>(n)});
}

void Vxc_Outline::triangulateOutline(const uint16_t* list, int32_t n) {
    // Sub-outlines wait on a stack in one pool: the first part of a split is
    // pushed last, so it is finished before the second, as a recursion would.
    // A Part whose first part is triangulated first waits on the same stack.
    // Each entry comes with the edgeAngle of the edge from it to the next
    // (known once the projection axis is).
    pool_.assign(list, list + n);
    poolAngles_.assign(n, 0.0);
    pending_.assign(1, Pending{0, static_cast<uint32_t>(n)});
    partDepth_ = 0;
    while (!pending_.empty()) {
        const Pending top = pending_.back();
        pending_.pop_back();
        if (top.count == kSuspended) {
            --partDepth_;
            runPart(*parts_[partDepth_]);
            continue;
        }
        const int32_t m = static_cast<int32_t>(top.count);
        work_.assign(pool_.begin() + top.offset, pool_.begin() + top.offset + m);
        workAngles_.assign(poolAngles_.begin() + top.offset, poolAngles_.begin() + top.offset + m);
        pool_.resize(top.offset);
        poolAngles_.resize(top.offset);
        if (m < 3) continue;
        if (m == 3) {
            addTriangle(work_[0], work_[1], work_[2]);
            continue;
        }
        if (axis_ == 0) {
            axis_ = chooseProjectionAxis(work_.data(), m);
            for (int32_t k = 0; k < m; ++k) workAngles_[k] = edgeAngle(projected(work_[k]), projected(work_[nextPos(k, m)]));
            scaleLineTolerance(work_.data(), m);
        }
        bool small = m <= kSmallPart;
        for (int32_t k = 0; k < m && !small; ++k) {
            const Vec2 p = projected(work_[k]);
            small = !(std::fabs(p.u) <= kCoordLimit && std::fabs(p.v) <= kCoordLimit);
        }
        if (small) {
            triangulateSmall(work_.data(), workAngles_.data(), m);
            continue;
        }
        if (parts_.size() <= partDepth_) parts_.push_back(std::make_unique<Part>(*this));
        Part& part = *parts_[partDepth_];
        part.build(work_.data(), workAngles_.data(), m);
        runPart(part);
    }
}

// Splits a Part until it is done, has become small (its list then waits on
// the stack), or waits itself for its first part, which is then on the stack.
void Vxc_Outline::runPart(Part& part) {
    for (;;) {
        const int32_t m = part.size;
        // Small: split by the plain search (later than a new list, as the
        // Part keeps what it found out about its candidates). Built again:
        // when half the points are gone, or when the diagonals added fill the
        // grid more than its own edges did.
        if (m <= kLeavePart) {
            part.listInto(work_, workAngles_);
            pushList(work_.data(), workAngles_.data(), m);
            return;
        }
        if ((2 * m < part.M && part.M > kRebuildPart) ||
            part.edgeNodes.size() > part.edgeCell.size() + 2 * std::size_t(part.M)) {
            part.listInto(work_, workAngles_);
            part.build(work_.data(), workAngles_.data(), m);
            continue;
        }
        part.syncMarks();
        if (part.flagZeroCount() == 0) {
            part.listInto(work_, workAngles_);
            if (!stripTriangulate(work_.data(), m)) addTriangle(work_[0], work_[1], work_[2]);
            return;
        }
        const int32_t chosen = part.findDiagonal();
        if (chosen < 0) {
            part.listInto(work_, workAngles_);
            clipEars(work_.data(), m, axis_);
            return;
        }
        const uint32_t offset = static_cast<uint32_t>(pool_.size());
        const bool lightFirst = part.split(chosen, pool_, poolAngles_);
        const uint32_t count = static_cast<uint32_t>(pool_.size() - offset);
        if (lightFirst) {
            pending_.push_back({offset, kSuspended});
            ++partDepth_;
            pending_.push_back({offset, count});
            return;
        }
        pending_.push_back({offset, count});
    }
}

void Vxc_Outline::triangulateSmall(const uint16_t* list, const double* angles, int32_t n) {
    if (markReflexVertices(list, angles, n) == 0) {
        if (!stripTriangulate(list, n)) addTriangle(list[0], list[1], list[2]);
    } else if (!splitSmall(list, angles, n)) {
        // No diagonal passed the tests (a long thin part, points on a line):
        // cut ears instead of keeping only the first three points' triangle,
        // which would leave the rest of the part uncovered.
        clipEars(list, n, axis_);
    }
}

int32_t Vxc_Outline::clipEars(const uint16_t* list, int32_t n, uint16_t axis) {
    if (n < 3) return 0;
    const uint16_t saved = axis_;
    axis_ = axis;
    project(list, n);
    axis_ = saved;
    // Twice the signed area of p, q, r; exact in sign for float coordinates.
    auto turn = [&](int32_t p, int32_t q, int32_t r) {
        const Vec2 a = uv_[p], b = uv_[q], c = uv_[r];
        return (double(b.u) - a.u) * (double(c.v) - a.v) - (double(c.u) - a.u) * (double(b.v) - a.v);
    };
    double area = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = nextPos(i, n);
        area += double(uv_[i].u) * uv_[j].v - double(uv_[j].u) * uv_[i].v;
    }
    if (area == 0.0) return 0;
    const double sign = area > 0.0 ? 1.0 : -1.0;
    std::vector<int32_t> left(n);
    for (int32_t i = 0; i < n; ++i) left[i] = i;
    int32_t added = 0;
    while (left.size() > 3) {
        const int32_t m = static_cast<int32_t>(left.size());
        int32_t ear = -1, convex = -1, flat = -1;
        for (int32_t t = 0; t < m && ear < 0; ++t) {
            const int32_t p = left[prevPos(t, m)], c = left[t], q = left[nextPos(t, m)];
            const double tr = turn(p, c, q) * sign;
            if (tr == 0.0 && flat < 0) flat = t;
            if (tr <= 0.0) continue;
            if (convex < 0) convex = t;
            bool empty = true;  // no other point inside or on the triangle
            for (int32_t r : left) {
                if (r == p || r == c || r == q) continue;
                if (turn(p, c, r) * sign >= 0 && turn(c, q, r) * sign >= 0 && turn(q, p, r) * sign >= 0) {
                    empty = false;
                    break;
                }
            }
            if (empty) ear = t;
        }
        if (ear < 0 && flat >= 0) {  // a point on a line: drop it, it spans nothing
            left.erase(left.begin() + flat);
            continue;
        }
        if (ear < 0) ear = convex;
        if (ear < 0) break;
        added += addTriangle(list[left[prevPos(ear, m)]], list[left[ear]], list[left[nextPos(ear, m)]]);
        left.erase(left.begin() + ear);
    }
    if (left.size() == 3) added += addTriangle(list[left[0]], list[left[1]], list[left[2]]);
    return added;
}

uint16_t Vxc_Outline::chooseProjectionAxis(const uint16_t* list, int32_t n) const {
    if (n < 2) return 1;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const Point& c = points_[list[i]];
        const Point& d = points_[list[nextPos(i, n)]];
        nx += (c.z + d.z) * (c.y - d.y);
        ny += (c.x + d.x) * (c.z - d.z);
        nz += (c.y + d.y) * (c.x - d.x);
    }
    nx = std::fabs(nx);
    ny = std::fabs(ny);
    nz = std::fabs(nz);
    if (nx > ny && nz < nx) return 1;
    if (nz < ny) return 2;
    return 3;
}

void Vxc_Outline::project(const uint16_t* list, int32_t n) {
    uv_.resize(n);
    for (int32_t i = 0; i < n; ++i) {
        const Point& p = points_[list[i]];
        switch (axis_) {
        case 1: uv_[i] = {p.y, p.z}; break;
        case 2: uv_[i] = {p.z, p.x}; break;
        default: uv_[i] = {p.x, p.y}; break;
        }
    }
}

int32_t Vxc_Outline::classifyTurns(const Vec2* pts, int32_t n, uint8_t* flags) {
    if (n <= 0) return 1;
    const double k = vx::kRadToDeg;
    int32_t s = 0;
    for (int32_t i = 1; i < n; ++i)
        if (pts[i].v < pts[s].v) s = i;
    auto edgeAngle = [&](int32_t from, int32_t to) {
        return std::atan2(double(pts[to].v - pts[from].v), double(pts[to].u - pts[from].u)) * k;
    };
    double alphaNext = edgeAngle(s, nextPos(s, n));
    double alphaPrev = edgeAngle(s, prevPos(s, n));
    bool ccw = alphaPrev > alphaNext;
    // Each edge's direction is needed twice; compute it once.
    double incoming = edgeAngle(n - 1, 0);
    int32_t result = 1;
    for (int32_t i = 0; i < n; ++i) {
        double outgoing = edgeAngle(i, nextPos(i, n));
        float d = static_cast<float>(outgoing - incoming);
        if (d < -180.0f) d += 360.0f;
        if (d > 180.0f) d -= 360.0f;
        bool convex = d > 0.0f;
        if (!ccw) convex = !convex;
        flags[i] = convex ? 1 : 0;
        if (!convex) result = 0;
        incoming = outgoing;
    }
    return result;
}

// classifyTurns with the edge angles given (angles[i] that of the edge from
// entry i to the next): marks the points whose flag is 0 and counts them.
int32_t Vxc_Outline::markReflexVertices(const uint16_t* list, const double* angles, int32_t n) {
    if (n <= 3) return 0;
    project(list, n);
    int32_t s = 0;
    for (int32_t i = 1; i < n; ++i)
        if (uv_[i].v < uv_[s].v) s = i;
    const bool ccw = smallCcw_ = edgeAngle(uv_[s], uv_[prevPos(s, n)]) > angles[s];
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (turnPositive(angles[prevPos(i, n)], angles[i]) == ccw) continue;
        points_[list[i]].reflex = 1;
        ++count;
    }
    return count;
}

int32_t Vxc_Outline::stripTriangulate(const uint16_t* list, int32_t n) {
    if (n <= 3) return 0;
    // Length in space of the edge from each entry to the next.
    lengths_.resize(n);
    for (int32_t i = 0; i < n; ++i)
        lengths_[i] = vx::Vec3Length(positionOf(points_[list[nextPos(i, n)]]) - positionOf(points_[list[i]]));
    int32_t s = 0;
    float best = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        float sum = lengths_[prevPos(i, n)] + lengths_[i];
        if (i == 0 || sum < best) {
            best = sum;
            s = i;
        }
    }
    int32_t f = nextPos(s, n), b = prevPos(s, n);
    addTriangle(list[s], list[f], list[b]);
    for (int32_t t = 1; t < n - 2; ++t) {
        if (t % 2 == 1) {
            int32_t b1 = prevPos(b, n);
            addTriangle(list[b], list[f], list[b1]);
            b = b1;
        } else {
            int32_t f1 = nextPos(f, n);
            addTriangle(list[f], list[f1], list[b]);
            f = f1;
        }
    }
    return 1;
}


// ---- splitting a small part ------------------------------------------------------------

float Vxc_Outline::Distance2D(Vec2 a, Vec2 b) { return distance2D(a, b); }

int32_t Vxc_Outline::turnSign(Vec2 a, Vec2 b, Vec2 c) { return ::turnSign(a, b, c); }

bool Vxc_Outline::outlineBoundsOnce(const Vec2* pts, int32_t n) { return ::outlineBoundsOnce(pts, n); }

bool Vxc_Outline::diagonalValidSmall(int32_t i, int32_t j, int32_t n) {
    const Vec2 a = uv_[i], b = uv_[j];
    const float box[4] = {std::min(a.u, b.u), std::max(a.u, b.u), std::min(a.v, b.v), std::max(a.v, b.v)};
    double slope = 0.0;
    bool sloped = false;
    auto slopeAB = [&] {
        if (!sloped) slope = slopeOf(a, b);
        sloped = true;
        return slope;
    };
    int32_t under[kSmallPart];  // the edges whose box overlaps the diagonal's, while they fit
    int32_t count = 0;
    bool listed = true;
    for (int32_t e = 0; e < n; ++e) {
        if (e == i || e == prevPos(i, n) || e == j || e == prevPos(j, n)) continue;
        const Vec2 c = uv_[e], d = uv_[nextPos(e, n)];
        if (std::max(c.u, d.u) < box[0] || std::min(c.u, d.u) > box[1] || std::max(c.v, d.v) < box[2] ||
            std::min(c.v, d.v) > box[3])
            continue;
        auto slopeCD = [&] {  // kept per edge while the list is split
            if (std::isnan(slopes_[e])) slopes_[e] = slopeOf(c, d);
            return slopes_[e];
        };
        if (crossSegments(a, b, c, d, slopeAB, slopeCD, lineTol_) != 0) return false;
        if (count < kSmallPart)
            under[count++] = e;
        else
            listed = false;
    }
    if (!insideByScan(uv_.data(), n, {(a.u + b.u) * 0.5f, (a.v + b.v) * 0.5f})) return false;
    // What the tolerant tests passed must not meet an edge either, nor
    // leave its ends outside the part.
    if (boundsOnce_ == 0) return true;
    auto meets = [&](int32_t e) { return meetsOpenSegment(a, b, uv_[e], uv_[nextPos(e, n)]); };
    if (listed) {
        for (int32_t k = 0; k < count; ++k)
            if (meets(under[k])) return !boundsOnce();
    } else {
        for (int32_t e = 0; e < n; ++e)
            if (e != i && e != prevPos(i, n) && e != j && e != prevPos(j, n) && meets(e)) return !boundsOnce();
    }
    if (!(leavesInside(uv_[prevPos(i, n)], a, uv_[nextPos(i, n)], b, smallCcw_) &&
          leavesInside(uv_[prevPos(j, n)], b, uv_[nextPos(j, n)], a, smallCcw_)))
        return !boundsOnce();
    return true;
}

int32_t Vxc_Outline::splitSmall(const uint16_t* list, const double* angles, int32_t n) {
    // Every diagonal from a marked point, shortest first and latest first
    // among equal lengths (see Part); the first valid one is taken. uv_
    // holds the projected points. A length that is not a number is never
    // the shortest.
    if (n < 4) return 0;
    candidates_.clear();
    for (int32_t i = 0; i < n; ++i) {
        if (!points_[list[i]].reflex) continue;
        for (int32_t k = 2; k <= n - 2; ++k) {
            const float len = distance2D(uv_[i], uv_[(i + k) % n]);
            if (!std::isnan(len)) candidates_.push_back(candidateKey(len, i, k));
        }
    }
    slopes_.assign(n, std::numeric_limits<double>::quiet_NaN());
    // Usually one of the first few is valid: those are found by a scan for
    // the least key, the rest are taken from a heap.
    for (int32_t tries = 0; !candidates_.empty(); ++tries) {
        uint64_t key;
        if (tries < kScannedTries) {
            const auto least = std::min_element(candidates_.begin(), candidates_.end());
            key = *least;
            *least = candidates_.back();
        } else {
            if (tries == kScannedTries) std::make_heap(candidates_.begin(), candidates_.end(), std::greater<uint64_t>());
            std::pop_heap(candidates_.begin(), candidates_.end(), std::greater<uint64_t>());
            key = candidates_.back();
        }
        candidates_.pop_back();
        const uint32_t order = ~static_cast<uint32_t>(key);
        const int32_t i = static_cast<int32_t>(order >> 16), j = (i + static_cast<int32_t>(order & 0xFFFF)) % n;
        if (!diagonalValidSmall(i, j, n)) continue;
        // First part lo..hi, second part hi..n-1, 0..lo (each closed by the
        // diagonal); pushed so that the first is processed first.
        const int32_t lo = std::min(i, j), hi = std::max(i, j);
        const uint32_t secondOffset = static_cast<uint32_t>(pool_.size());
        pool_.insert(pool_.end(), list + hi, list + n);
        pool_.insert(pool_.end(), list, list + lo + 1);
        poolAngles_.insert(poolAngles_.end(), angles + hi, angles + n);
        poolAngles_.insert(poolAngles_.end(), angles, angles + lo);
        poolAngles_.push_back(edgeAngle(uv_[lo], uv_[hi]));
        pending_.push_back({secondOffset, static_cast<uint32_t>(n - hi + lo + 1)});
        const uint32_t firstOffset = static_cast<uint32_t>(pool_.size());
        pool_.insert(pool_.end(), list + lo, list + hi + 1);
        poolAngles_.insert(poolAngles_.end(), angles + lo, angles + hi);
        poolAngles_.push_back(edgeAngle(uv_[hi], uv_[lo]));
        pending_.push_back({firstOffset, static_cast<uint32_t>(hi - lo + 1)});
        return 1;
    }
    return 0;
}

// ---- two-dimensional tests ---------------------------------------------------------------

int32_t Vxc_Outline::pointInOutline(const Vec2* pts, int32_t n, Vec2 p) {
    if (n <= 0) return 2;
    for (int32_t i = 0; i < n; ++i)
        if (pts[i].u == p.u && pts[i].v == p.v) return 0;
    // Each vertex's angle is needed by the edges on both sides of it.
    const float first = angleFrom(p, pts[0]);
    float from = first;
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float to = i + 1 < n ? angleFrom(p, pts[i + 1]) : first;
        float d = to - from;
        if (std::fabs(d - kPi) < 0.001 || std::fabs(d + kPi) < 0.001) return 0;
        if (d > kPi)
            d = static_cast<float>(d - kTwoPi);
        else if (d < -kPi)
            d = static_cast<float>(d + kTwoPi);
        sum += d;
        from = to;
    }
    return std::fabs(sum) < 0.31415926530000005 ? 2 : 1;
}

bool Vxc_Outline::boxesOverlap(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
    return std::max(a1.u, a2.u) >= std::min(b1.u, b2.u) && std::max(b1.u, b2.u) >= std::min(a1.u, a2.u) &&
           std::max(a1.v, a2.v) >= std::min(b1.v, b2.v) && std::max(b1.v, b2.v) >= std::min(a1.v, a2.v);
}

int32_t Vxc_Outline::segmentsCross(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
    return crossSegments(a1, a2, b1, b2, [&] { return slopeOf(a1, a2); }, [&] { return slopeOf(b1, b2); }, kTol);
}

int32_t Vxc_Outline::lineIntersection(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2& x) {
    return intersectLines(a, b, c, d, x, [&] { return slopeOf(a, b); }, [&] { return slopeOf(c, d); }, kTol);
}

int32_t Vxc_Outline::positionOnSegment(Vec2 x, Vec2 a, Vec2 b) { return positionOn(x, a, b, kTol); }

// ---- hidden edges, meshes and face records -----------------------------------------------

void Vxc_Outline::markHiddenEdges() {
    const int32_t count = static_cast<int32_t>(outline_.size());
    if (triangles_.empty() || count == 0) return;
    // Outline position of every point (entries are distinct point numbers),
    // and the sign of the first corner value naming each point.
    std::vector<int32_t> position(points_.size(), -1);
    for (int32_t j = 0; j < count; ++j)
        if (position[outline_[j]] < 0) position[outline_[j]] = j;
    std::vector<int8_t> cornerHides;
    if (!corners_.empty()) {
        cornerHides.assign(points_.size(), -1);
        for (const Corner& rec : corners_)
            for (int32_t h : rec.v) {
                int64_t number = std::llabs(int64_t(h)) - 1;
                if (number >= 0 && number < int64_t(points_.size()) && cornerHides[number] < 0)
                    cornerHides[number] = h < 0 ? 1 : 0;
            }
    }
    // Outline position whose edge to the next entry joins p and q, or -1.
    auto edgeStart = [&](uint16_t p, uint16_t q) -> int32_t {
        int32_t pp = position[p], pq = position[q];
        if (pp >= 0 && outline_[nextPos(pp, count)] == q) return pp;
        if (pq >= 0 && outline_[nextPos(pq, count)] == p) return pq;
        return -1;
    };
    for (Triangle& t : triangles_) {
        const uint16_t ends[3][2] = {{t.a, t.b}, {t.b, t.c}, {t.c, t.a}};
        uint16_t bits = 0;
        for (int k = 0; k < 3; ++k) {
            int32_t j = edgeStart(ends[k][0], ends[k][1]);
            if (j < 0)
                bits |= uint16_t(1u << k);  // an inner diagonal
            else if (!cornerHides.empty() && cornerHides[outline_[j]] == 1)
                bits |= uint16_t(1u << k);
        }
        t.hidden = bits;
    }
}

void Vxc_Outline::triangulateMesh() {
    const int64_t m = meshM_, n = meshN_;
    // A mesh needs its M x N points; a damaged count gives nothing.
    if (m == 0 || n == 0 || m * n > int64_t(outline_.size())) return;
    auto v = [&](int64_t i, int64_t j) -> int64_t { return outline_[i * n + j]; };
    for (int64_t i = 0; i + 1 < m; ++i)
        for (int64_t j = 0; j + 1 < n; ++j) {
            uint16_t bits = i == 0 ? (j == 0 ? 2 : 3) : (j == 0 ? 6 : 7);
            addTriangleChecked(v(i, j), v(i + 1, j), v(i, j + 1), bits);
            addTriangleChecked(v(i, j + 1), v(i + 1, j), v(i + 1, j + 1), 1);
        }
    if (closedN_ == 1)
        for (int64_t i = 0; i + 1 < m; ++i) {
            addTriangleChecked(v(i, n - 1), v(i + 1, n - 1), v(i, 0), i == 0 ? 3 : 7);
            addTriangleChecked(v(i, 0), v(i + 1, n - 1), v(i + 1, 0), 5);
        }
    if (closedM_ == 1)
        for (int64_t j = 0; j + 1 < n; ++j) {
            addTriangleChecked(v(m - 1, j), v(0, j), v(m - 1, j + 1), j == 0 ? 6 : 7);
            addTriangleChecked(v(m - 1, j + 1), v(0, j), v(0, j + 1), 3);
        }
    if (closedM_ == 1 && closedN_ == 1) {
        addTriangleChecked(v(m - 1, n - 1), v(0, n - 1), v(m - 1, 0), 0);
        addTriangleChecked(v(m - 1, 0), v(0, n - 1), v(0, 0), 0);
    }
}

void Vxc_Outline::triangulateFaces() {
    reportedNoRoom_ = false;
    scaleShortEdge_ = true;
    for (const Corner& rec : corners_) {
        const int32_t a = rec.v[0], b = rec.v[1], c = rec.v[2], d = rec.v[3];
        const int64_t e = std::llabs(int64_t(a)) - 1, f = std::llabs(int64_t(b)) - 1, g = std::llabs(int64_t(c)) - 1;
        if (d == 0) {
            addTriangleChecked(e, f, g, uint16_t((a < 0 ? 1 : 0) | (b < 0 ? 2 : 0) | (c < 0 ? 4 : 0)));
        } else {
            const int64_t l = std::llabs(int64_t(d)) - 1;
            addTriangleChecked(e, f, l, uint16_t(2 | (a < 0 ? 1 : 0) | (d < 0 ? 4 : 0)));
            addTriangleChecked(f, g, l, uint16_t(4 | (b < 0 ? 1 : 0) | (c < 0 ? 2 : 0)));
        }
    }
}
