// Frozen copy of the earlier outline triangulation; see outline_reference.h.
#include "support/outline_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "base/boundary.h"

using vx::Vec3;

namespace {

constexpr double kPi = 3.141592653;
constexpr double kTwoPi = 6.283185306;
constexpr double kTol = 0.001;  // coordinate tolerance of the line tests

// Index arithmetic on a closed list of n entries.
inline int32_t nextPos(int32_t i, int32_t n) { return i + 1 == n ? 0 : i + 1; }
inline int32_t prevPos(int32_t i, int32_t n) { return i == 0 ? n - 1 : i - 1; }

// Angle of q seen from p, radians, as a single-precision float.
inline float angleFrom(OutlineReference::Vec2 p, OutlineReference::Vec2 q) {
    return static_cast<float>(std::atan2(double(q.v - p.v), double(q.u - p.u)));
}

// Slope of segment ab: tan of its angle, the angle kept as a float.
inline double slopeOf(OutlineReference::Vec2 a, OutlineReference::Vec2 b) {
    float angle = static_cast<float>(std::atan2(double(b.v - a.v), double(b.u - a.u)));
    return std::tan(double(angle));
}

inline int32_t signOf(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

// Point in 3D from a record.
inline Vec3 positionOf(const OutlineReference::Point& p) { return {p.x, p.y, p.z}; }

}  // namespace

// ---- building --------------------------------------------------------------

void OutlineReference::clear() {
    // Release the memory too: an outline is usually cleared to be dropped.
    std::vector<Point>().swap(points_);
    std::vector<uint16_t>().swap(outline_);
    std::vector<Triangle>().swap(triangles_);
    std::vector<Corner>().swap(corners_);
}

void OutlineReference::reportNoRoom() {
    if (reportedNoRoom_) return;
    reportedNoRoom_ = true;
    vx::SetLastErrorCode(vx::VXE_NOMEM);
}

uint16_t OutlineReference::addPoint(float x, float y, float z) {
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

int32_t OutlineReference::addFaceCorner(int32_t corner, int32_t value) {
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

int32_t OutlineReference::getTriangle(int32_t n, Vec3& a, Vec3& b, Vec3& c) const {
    if (n < 0 || n >= static_cast<int32_t>(triangles_.size())) return 0;
    const Triangle& t = triangles_[n];
    a = getPoint(t.a);
    b = getPoint(t.b);
    c = getPoint(t.c);
    return 1;
}

uint16_t OutlineReference::getTriangleEdges(int32_t n) const {
    if (n < 0 || n >= static_cast<int32_t>(triangles_.size())) return 0;
    return triangles_[n].hidden;
}

// ---- triangles ---------------------------------------------------------------

int32_t OutlineReference::addTriangle(uint16_t i, uint16_t j, uint16_t k) {
    if (i == j || j == k || i == k) return 0;
    if (i >= points_.size() || j >= points_.size() || k >= points_.size()) return 0;
    Vec3 a = positionOf(points_[i]), b = positionOf(points_[j]), c = positionOf(points_[k]);
    Vec3 edges[3] = {b - a, a - c, c - b};
    for (const Vec3& e : edges)
        if (std::fabs(e.x) < 0.0001f && std::fabs(e.y) < 0.0001f && std::fabs(e.z) < 0.0001f) return 0;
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

// Adds the triangle of three point numbers that may be out of range (DXF
// data); stores its hidden-edge bits when it is accepted.
bool OutlineReference::addTriangleChecked(int64_t i, int64_t j, int64_t k, uint16_t hidden) {
    const int64_t count = static_cast<int64_t>(points_.size());
    if (i < 0 || j < 0 || k < 0 || i >= count || j >= count || k >= count) return false;
    if (!addTriangle(static_cast<uint16_t>(i), static_cast<uint16_t>(j), static_cast<uint16_t>(k))) return false;
    triangles_.back().hidden = hidden;
    return true;
}

// ---- dropping points -----------------------------------------------------------

void OutlineReference::dropRepeatedPoints() {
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

void OutlineReference::dropCollinearPoints() {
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

void OutlineReference::triangulate() {
    reportedNoRoom_ = false;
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
}

void OutlineReference::triangulateOutline(const uint16_t* list, int32_t n) {
    // Sub-outlines wait on a stack in one pool: the first part of a split is
    // pushed last, so it is finished before the second, as a recursion would.
    pool_.assign(list, list + n);
    pending_.assign(1, Pending{0, static_cast<uint32_t>(n)});
    while (!pending_.empty()) {
        Pending top = pending_.back();
        pending_.pop_back();
        work_.assign(pool_.begin() + top.offset, pool_.begin() + top.offset + top.count);
        pool_.resize(top.offset);
        triangulateList(work_.data(), static_cast<int32_t>(top.count));
    }
}

void OutlineReference::triangulateList(const uint16_t* list, int32_t n) {
    if (n < 3) return;
    if (n == 3) {
        addTriangle(list[0], list[1], list[2]);
        return;
    }
    if (axis_ == 0) axis_ = chooseProjectionAxis(list, n);
    if (markReflexVertices(list, n) == 0) {
        if (!stripTriangulate(list, n)) addTriangle(list[0], list[1], list[2]);
    } else if (!splitByDiagonal(list, n)) {
        // No diagonal passed the tests (a long thin part, points on a line):
        // cut ears instead of keeping only the first three points' triangle,
        // which would leave the rest of the part uncovered.
        clipEars(list, n, axis_);
    }
}

int32_t OutlineReference::clipEars(const uint16_t* list, int32_t n, uint16_t axis) {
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

uint16_t OutlineReference::chooseProjectionAxis(const uint16_t* list, int32_t n) const {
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

void OutlineReference::project(const uint16_t* list, int32_t n) {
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

int32_t OutlineReference::classifyTurns(const Vec2* pts, int32_t n, uint8_t* flags) {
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

int32_t OutlineReference::markReflexVertices(const uint16_t* list, int32_t n) {
    if (n <= 3) return 0;
    project(list, n);
    flags_.resize(n);
    classifyTurns(uv_.data(), n, flags_.data());
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (flags_[i]) continue;
        points_[list[i]].reflex = 1;
        ++count;
    }
    return count;
}

int32_t OutlineReference::stripTriangulate(const uint16_t* list, int32_t n) {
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

// ---- splitting along a diagonal -------------------------------------------------------

float OutlineReference::Distance2D(Vec2 a, Vec2 b) {
    double du = a.u - b.u, dv = a.v - b.v;
    return static_cast<float>(std::sqrt(du * du + dv * dv));
}

// An edge crossing the diagonal (i, j) that shares no end with it, or 0.
// The bounding-box test that opens segmentsCross is done inline first.
bool OutlineReference::edgeCrosses(int32_t i, int32_t j, int32_t e, int32_t n, const float box[4]) const {
    if (e == i || e == prevPos(i, n) || e == j || e == prevPos(j, n)) return false;
    const Vec2 c = uv_[e], d = uv_[nextPos(e, n)];
    if (std::max(c.u, d.u) < box[0] || std::min(c.u, d.u) > box[1] || std::max(c.v, d.v) < box[2] ||
        std::min(c.v, d.v) > box[3])
        return false;
    return segmentsCross(uv_[i], uv_[j], c, d) != 0;
}

bool OutlineReference::diagonalValid(int32_t i, int32_t j, int32_t n) {
    const Vec2 a = uv_[i], b = uv_[j];
    const float box[4] = {std::min(a.u, b.u), std::max(a.u, b.u), std::min(a.v, b.v), std::max(a.v, b.v)};
    if (grid_.cols == 0) {
        for (int32_t e = 0; e < n; ++e)
            if (edgeCrosses(i, j, e, n, box)) return false;
    } else {
        // Only edges registered in the cells under the diagonal's box can
        // overlap it.
        ++grid_.stamp;
        const int32_t c0 = grid_.col(box[0]), c1 = grid_.col(box[1]);
        const int32_t r0 = grid_.row(box[2]), r1 = grid_.row(box[3]);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                const int32_t cell = r * grid_.cols + c;
                for (int32_t k = grid_.start[cell]; k < grid_.start[cell + 1]; ++k) {
                    const int32_t e = grid_.edges[k];
                    if (grid_.seen[e] == grid_.stamp) continue;
                    grid_.seen[e] = grid_.stamp;
                    if (edgeCrosses(i, j, e, n, box)) return false;
                }
            }
    }
    const Vec2 mid{(a.u + b.u) * 0.5f, (a.v + b.v) * 0.5f};
    return midpointInside(n, mid);
}

namespace {
constexpr int32_t kMaxExactCount = 1700;
constexpr double kNearStraight2 = 0.999996000002667;  // cos^2(0.002)
constexpr double kBandPad = 0.0021;  // an edge subtending over 180 - 0.11 degrees lies this close

// What an edge a-b adds to the winding number about p (0 when p is on a
// vertex or nearly on the edge: then `unsure` is set).
inline int32_t windingStep(OutlineReference::Vec2 a, OutlineReference::Vec2 b, OutlineReference::Vec2 p, bool& unsure) {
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
}  // namespace

// pointInOutline(uv_, n, p) == 1, found without angles when the answer is
// certain. pointInOutline sums the angles that the edges subtend at p; away
// from its boundary band (an edge subtending nearly 180 degrees, or p on a
// vertex) that sum is 2 pi times the winding number, within a float error
// that stays far below its threshold for up to kMaxExactCount points (at
// most n * 1e-6 per term plus pi * 2^-25 * n^2 accumulated). So the winding
// number, counted exactly from the signs of cross products, gives the same
// answer; near the band pointInOutline itself decides.
bool OutlineReference::midpointInside(int32_t n, Vec2 p) {
    if (n > kMaxExactCount) return pointInOutline(uv_.data(), n, p) == 1;
    bool unsure = false;
    int32_t winding = 0;
    if (grid_.cols == 0) {
        for (int32_t i = 0; i < n && !unsure; ++i) winding += windingStep(uv_[i], uv_[nextPos(i, n)], p, unsure);
    } else {
        // Edges near p are registered in its cell; edges that cross the
        // horizontal line through p to its right, in its row from its column on.
        const int32_t row = grid_.row(p.v), col = grid_.col(p.u);
        const int32_t cell = row * grid_.cols + col;
        for (int32_t k = grid_.start[cell]; k < grid_.start[cell + 1] && !unsure; ++k) {
            const int32_t e = grid_.edges[k];
            windingStep(uv_[e], uv_[nextPos(e, n)], p, unsure);
        }
        ++grid_.stamp;
        for (int32_t c = col; c < grid_.cols && !unsure; ++c) {
            const int32_t at = row * grid_.cols + c;
            for (int32_t k = grid_.start[at]; k < grid_.start[at + 1]; ++k) {
                const int32_t e = grid_.edges[k];
                if (grid_.seen[e] == grid_.stamp) continue;
                grid_.seen[e] = grid_.stamp;
                winding += windingStep(uv_[e], uv_[nextPos(e, n)], p, unsure);
            }
        }
    }
    if (unsure) return pointInOutline(uv_.data(), n, p) == 1;
    return winding != 0;
}

// Registers every edge of the projected list in the cells of a uniform grid
// that its box, widened by kBandPad times its length, overlaps. Left empty
// (cols 0) for small lists, points that are not finite, or when long slanted
// edges would fill too many cells; the tests then scan every edge.
void OutlineReference::buildEdgeGrid(int32_t n, float minU, float maxU, float minV, float maxV, bool finite) {
    grid_.cols = 0;
    if (!finite || n < 128) return;
    const double du = double(maxU) - minU, dv = double(maxV) - minV;
    int32_t cols = 1, rows = 1;
    if (du > 0.0 && dv > 0.0) {
        cols = std::clamp(static_cast<int32_t>(std::sqrt(n * du / dv)), 1, n);
        rows = std::clamp(n / cols, 1, n);
    } else if (du > 0.0) {
        cols = n;
    } else if (dv > 0.0) {
        rows = n;
    }
    grid_.u0 = minU;
    grid_.v0 = minV;
    grid_.su = du > 0.0 ? cols / du : 0.0;
    grid_.sv = dv > 0.0 ? rows / dv : 0.0;
    grid_.cols = cols;
    grid_.rows = rows;
    const int32_t cells = cols * rows;
    // Cell ranges of every edge: counted first, then filled.
    grid_.start.assign(cells + 1, 0);
    grid_.ranges.resize(4 * n);
    int64_t total = 0;
    for (int32_t e = 0; e < n; ++e) {
        const Vec2 a = uv_[e], b = uv_[nextPos(e, n)];
        const double pad = kBandPad * std::hypot(double(b.u) - a.u, double(b.v) - a.v);
        int32_t* r = &grid_.ranges[4 * e];
        r[0] = grid_.col(std::min(a.u, b.u) - pad);
        r[1] = grid_.col(std::max(a.u, b.u) + pad);
        r[2] = grid_.row(std::min(a.v, b.v) - pad);
        r[3] = grid_.row(std::max(a.v, b.v) + pad);
        total += int64_t(r[1] - r[0] + 1) * (r[3] - r[2] + 1);
    }
    if (total > 16 * int64_t(n)) {
        grid_.cols = 0;
        return;
    }
    for (int32_t e = 0; e < n; ++e) {
        const int32_t* r = &grid_.ranges[4 * e];
        for (int32_t y = r[2]; y <= r[3]; ++y)
            for (int32_t x = r[0]; x <= r[1]; ++x) ++grid_.start[y * cols + x + 1];
    }
    for (int32_t c = 0; c < cells; ++c) grid_.start[c + 1] += grid_.start[c];
    grid_.edges.resize(static_cast<std::size_t>(total));
    grid_.fill.assign(grid_.start.begin(), grid_.start.end() - 1);
    for (int32_t e = 0; e < n; ++e) {
        const int32_t* r = &grid_.ranges[4 * e];
        for (int32_t y = r[2]; y <= r[3]; ++y)
            for (int32_t x = r[0]; x <= r[1]; ++x) grid_.edges[grid_.fill[y * cols + x]++] = e;
    }
    grid_.seen.assign(n, 0);
    grid_.stamp = 0;
}

// Sort key of the diagonal from position i to (i + k) mod n: length
// ascending, then i and k descending. Lengths are never negative, so their
// bits order as the numbers do.
static uint64_t candidateKey(float len, int32_t i, int32_t k) {
    uint32_t bits;
    std::memcpy(&bits, &len, sizeof bits);
    return (uint64_t(bits) << 32) | ~((uint32_t(i) << 16) | uint32_t(k));
}

// Collects the diagonals from reflex positions whose length lies in
// (above, upTo]; with windowed, only points within upTo in u are looked at.
void OutlineReference::collectCandidates(int32_t n, double above, double upTo, bool windowed) {
    candidates_.clear();
    for (int32_t i : reflexPos_) {
        const Vec2 a = uv_[i];
        std::size_t from = 0, to = byU_.size();
        if (windowed) {
            const double margin = upTo * 1e-5 + 1e-30;
            from = std::lower_bound(sortedU_.begin(), sortedU_.end(), a.u - upTo - margin) - sortedU_.begin();
            to = std::upper_bound(sortedU_.begin(), sortedU_.end(), a.u + upTo + margin) - sortedU_.begin();
        }
        for (std::size_t s = from; s < to; ++s) {
            const int32_t j = byU_[s];
            const int32_t k = j >= i ? j - i : j - i + n;
            if (k < 2 || k > n - 2) continue;
            const float len = Distance2D(a, uv_[j]);
            if (len > above && len <= upTo) candidates_.push_back(candidateKey(len, i, k));
        }
    }
}

int32_t OutlineReference::splitByDiagonal(const uint16_t* list, int32_t n) {
    // The diagonal chosen is the shortest valid one from a reflex point, and
    // among equal lengths the last one in the order (reflex position i
    // ascending, then j = i+2 ... i+n-2). Instead of testing every diagonal
    // in that order, the candidates are tested shortest first (latest first
    // among equal lengths) and the first valid one is taken: the same
    // diagonal, found after far fewer validity tests. Candidates are gathered
    // in rings of growing length around each reflex point.
    if (n < 4) return 0;
    reflexPos_.clear();
    for (int32_t i = 0; i < n; ++i)
        if (points_[list[i]].reflex) reflexPos_.push_back(i);
    if (reflexPos_.empty()) return 0;

    bool finite = true;
    float minU = uv_[0].u, maxU = uv_[0].u, minV = uv_[0].v, maxV = uv_[0].v;
    for (int32_t i = 0; i < n; ++i) {
        const Vec2 p = uv_[i];
        if (!std::isfinite(p.u) || !std::isfinite(p.v)) finite = false;
        minU = std::min(minU, p.u);
        maxU = std::max(maxU, p.u);
        minV = std::min(minV, p.v);
        maxV = std::max(maxV, p.v);
    }
    byU_.resize(n);
    for (int32_t i = 0; i < n; ++i) byU_[i] = i;
    if (finite) {
        std::sort(byU_.begin(), byU_.end(), [&](int32_t x, int32_t y) { return uv_[x].u < uv_[y].u; });
        sortedU_.resize(n);
        for (int32_t s = 0; s < n; ++s) sortedU_[s] = uv_[byU_[s]].u;
    }
    const double span = finite ? std::hypot(double(maxU) - minU, double(maxV) - minV) : 0.0;
    buildEdgeGrid(n, minU, maxU, minV, maxV, finite);

    // The first ring reaches the shortest diagonal i -> i+2.
    double upTo = std::numeric_limits<double>::infinity();
    for (int32_t i : reflexPos_) upTo = std::min(upTo, double(Distance2D(uv_[i], uv_[(i + 2) % n])));
    double above = -1.0;
    int32_t chosenI = -1, chosenJ = -1;
    for (int round = 0; chosenI < 0; ++round) {
        const bool last = !finite || !(upTo < span * (1.0 + 1e-6)) || round > 64;
        if (last) upTo = std::numeric_limits<double>::infinity();
        collectCandidates(n, above, upTo, !last);
        std::sort(candidates_.begin(), candidates_.end());
        for (uint64_t key : candidates_) {
            const uint32_t order = ~static_cast<uint32_t>(key);
            const int32_t i = static_cast<int32_t>(order >> 16), j = (i + static_cast<int32_t>(order & 0xFFFF)) % n;
            if (diagonalValid(i, j, n)) {
                chosenI = i;
                chosenJ = j;
                break;
            }
        }
        if (last) break;
        above = upTo;
        upTo = upTo > 0.0 ? upTo * 2.0 : (span > 0.0 ? span * 1e-6 : std::numeric_limits<double>::infinity());
    }
    if (chosenI < 0) return 0;

    // First part lo..hi, second part hi..n-1, 0..lo; pushed so that the first
    // is processed first.
    const int32_t lo = std::min(chosenI, chosenJ), hi = std::max(chosenI, chosenJ);
    const uint32_t secondOffset = static_cast<uint32_t>(pool_.size());
    pool_.insert(pool_.end(), list + hi, list + n);
    pool_.insert(pool_.end(), list, list + lo + 1);
    pending_.push_back({secondOffset, static_cast<uint32_t>(n - hi + lo + 1)});
    const uint32_t firstOffset = static_cast<uint32_t>(pool_.size());
    pool_.insert(pool_.end(), list + lo, list + hi + 1);
    pending_.push_back({firstOffset, static_cast<uint32_t>(hi - lo + 1)});
    return 1;
}

// ---- two-dimensional tests ---------------------------------------------------------------

int32_t OutlineReference::pointInOutline(const Vec2* pts, int32_t n, Vec2 p) {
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

bool OutlineReference::boxesOverlap(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
    return std::max(a1.u, a2.u) >= std::min(b1.u, b2.u) && std::max(b1.u, b2.u) >= std::min(a1.u, a2.u) &&
           std::max(a1.v, a2.v) >= std::min(b1.v, b2.v) && std::max(b1.v, b2.v) >= std::min(a1.v, a2.v);
}

int32_t OutlineReference::segmentsCross(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
    if (!boxesOverlap(a1, a2, b1, b2)) return 0;
    Vec2 x;
    int32_t r = lineIntersection(a1, a2, b1, b2, x);
    if (r <= 0) return 0;
    if (r == 2) return 2;
    return positionOnSegment(x, a1, a2) == -1 && positionOnSegment(x, b1, b2) < 1 ? 1 : 0;
}

int32_t OutlineReference::lineIntersection(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2& x) {
    if ((a.u == b.u && a.v == b.v) || (c.u == d.u && c.v == d.v)) return -1;
    const bool abVertical = std::fabs(b.u - a.u) < kTol, cdVertical = std::fabs(d.u - c.u) < kTol;
    const bool abHorizontal = std::fabs(b.v - a.v) < kTol, cdHorizontal = std::fabs(d.v - c.v) < kTol;
    if (abVertical) {
        if (cdVertical) return std::fabs(a.u - c.u) < kTol ? 2 : 0;
        x.u = a.u;
        x.v = cdHorizontal ? c.v : static_cast<float>(c.v + slopeOf(c, d) * (a.u - c.u));
        return 1;
    }
    if (abHorizontal) {
        if (cdVertical) {
            x = {c.u, a.v};
        } else if (cdHorizontal) {
            return std::fabs(a.v - c.v) < kTol ? 2 : 0;
        } else {
            double s = slopeOf(c, d);
            x = {static_cast<float>((c.u * s - c.v + a.v) / s), a.v};
        }
        return 1;
    }
    if (cdVertical) {
        x = {c.u, static_cast<float>(slopeOf(a, b) * (c.u - a.u) + a.v)};
        return 1;
    }
    if (cdHorizontal) {
        double s = slopeOf(a, b);
        x = {static_cast<float>((a.u * s - a.v + c.v) / s), c.v};
        return 1;
    }
    const double s1 = slopeOf(a, b), s2 = slopeOf(c, d);
    if (std::fabs(s1 - s2) < kTol) {
        double i1 = a.v - a.u * double(b.v - a.v) / double(b.u - a.u);
        double i2 = c.v - c.u * double(d.v - c.v) / double(d.u - c.u);
        return std::fabs(i1 - i2) < kTol ? 2 : 0;
    }
    const double xu = ((double(c.v) - a.v) - c.u * s2 + s1 * a.u) / (s1 - s2);
    x = {static_cast<float>(xu), static_cast<float>((xu - a.u) * s1 + a.v)};
    return 1;
}

int32_t OutlineReference::positionOnSegment(Vec2 x, Vec2 a, Vec2 b) {
    auto snap = [](float f) { return std::fabs(f) < kTol ? 0.0f : f; };
    const float au = snap(a.u - x.u), av = snap(a.v - x.v), bu = snap(b.u - x.u), bv = snap(b.v - x.v);
    const double prodU = double(au) * bu, prodV = double(av) * bv;
    if (std::fabs(a.u - b.u) < kTol) return signOf(prodV);
    if (std::fabs(a.v - b.v) < kTol) return signOf(prodU);
    if (prodU < 0.0 && prodV < 0.0) return -1;
    if (prodU == 0.0 || prodV == 0.0) return 0;
    return 1;
}

// ---- hidden edges, meshes and face records -----------------------------------------------

void OutlineReference::markHiddenEdges() {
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

void OutlineReference::triangulateMesh() {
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

void OutlineReference::triangulateFaces() {
    reportedNoRoom_ = false;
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
