/*
 * Works on 2-D outlines held as a count, a point array and a flag array owned by the caller:
 * copying one in, dropping repeats, scaling, finding edge normals, saving and loading. Assigning
 * and loading build their result in local vectors and swap it in last, so the three fields change
 * together or stay as they were. SegmentNormalAngles does not test the points for closure itself;
 * it takes the answer OutlineClosed gives as an argument. TriangulateOutline stands apart and
 * hands 3-D points to a Vxc_Outline.
 */
#include "geometry/flagged_outline.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/file.h"
#include "geometry/outline.h"
#include "base/boundary.h"

namespace vx {

int32_t AssignOutline(FlaggedOutlineRef o, int32_t count, const OutlinePoint* points, const int32_t* flags) {
    if (count < 0 || !points || !flags) count = 0;
    std::vector<OutlinePoint> p;
    std::vector<int32_t> f;
    try {
        // Both copies are finished before o is touched, so the source arrays may even be o's own.
        p.assign(points, points + count);
        f.assign(flags, flags + count);
    } catch (const std::bad_alloc&) {
        return SetLastErrorCode(VXE_NOMEM);
    }
    o.points.swap(p);
    o.flags.swap(f);
    o.count = count;
    return 0;
}

void RemoveRepeatedPoints(FlaggedOutlineRef o) {
    // Taking the smallest of the count and both array sizes keeps every index below within bounds
    // when the three disagree.
    const int32_t n = std::min<int32_t>(o.count, static_cast<int32_t>(std::min(o.points.size(), o.flags.size())));
    if (n < 2) return;
    int32_t kept = 1;
    for (int32_t i = 1; i < n; ++i) {
        // Compared with point i - 1 as it stood before anything was dropped.
        if (o.points[static_cast<std::size_t>(i)] == o.points[static_cast<std::size_t>(i - 1)]) continue;
        // With A A B B C, B moves to slot 1 and C to slot 2, leaving A B C. kept never exceeds i,
        // so a write never lands on a point still to be read.
        o.points[static_cast<std::size_t>(kept)] = o.points[static_cast<std::size_t>(i)];
        o.flags[static_cast<std::size_t>(kept)] = o.flags[static_cast<std::size_t>(i)];
        ++kept;
    }
    // Moving forwards leaves every point not yet read in place, so the
    // comparison above always sees the original neighbours.
    o.points.resize(static_cast<std::size_t>(kept));
    o.flags.resize(static_cast<std::size_t>(kept));
    o.count = kept;
}

bool OutlineClosed(const std::vector<OutlinePoint>& points) {
    return points.size() >= 2 && points.front() == points.back();
}

std::vector<OutlinePoint> NormalizedToUnitBox(const std::vector<OutlinePoint>& points) {
    std::vector<OutlinePoint> out(points);
    if (out.empty()) return out;
    // Starting from the first point instead of 0 keeps the origin out of the box when no point
    // lies there.
    float minX = out[0].x, maxX = out[0].x, minY = out[0].y, maxY = out[0].y;
    for (const OutlinePoint& p : out) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const float width = maxX - minX, height = maxY - minY;
    for (OutlinePoint& p : out) {
        // Only the extent becomes 1, not the position: x from 2 to 6 has width 4 and comes out as
        // 0.5 to 1.5.
        if (width != 0.0f) p.x /= width;
        if (height != 0.0f) p.y /= height;
    }
    return out;
}

namespace {

// Direction in degrees pointing back from point `to` to point `from`.
float BackAngle(const OutlinePoint& from, const OutlinePoint& to) {
    return static_cast<float>(std::atan2(from.y - to.y, from.x - to.x) * kRadToDeg);
}

// The mean of two edge directions in degrees. Directions on both sides of
// the +-180 cut (a difference above 180) are averaged across the cut, so
// the mean lies between them and not opposite them.
float MeanAngle(float a, float b) {
    // For 170 and -170, d is -340 and becomes 20, giving 180, where the plain mean would be 0.
    // With the arguments exchanged the result is -180, so callers must keep one order.
    float d = b - a;
    if (d >= -180.0f && d <= 180.0f) return (a + b) / 2.0f;
    d += d > 0.0f ? -360.0f : 360.0f;
    return a + d / 2.0f;
}

}  // namespace

// Needs 0 <= i <= n - 2, which is not checked. At a smooth point, the end of one segment and the
// start of the next pass the same two edges to MeanAngle in the same order, following edge first,
// so both get the identical angle and not values 360 apart.
SegmentAngles SegmentNormalAngles(const std::vector<OutlinePoint>& points, const std::vector<int32_t>& flags,
                                  bool closed, int32_t i, float turn) {
    const int32_t n = static_cast<int32_t>(points.size());
    auto P = [&](int32_t k) { return points[static_cast<std::size_t>(k)]; };
    auto smooth = [&](int32_t k) { return k < static_cast<int32_t>(flags.size()) && flags[static_cast<std::size_t>(k)] == 1; };
    const bool endsSmooth = closed && (smooth(0) || smooth(n - 1));
    // An edge from (0, 0) to (1, 0) gives 180; a turn of 90 makes that 270, a normal pointing
    // down, to the right of travel.
    const float own = BackAngle(P(i), P(i + 1));

    SegmentAngles r{own + turn, own + turn};
    if (i > 0 && smooth(i))
        r.start = MeanAngle(own, BackAngle(P(i - 1), P(i))) + turn;
    else if (i == 0 && endsSmooth && n >= 3)
        r.start = MeanAngle(own, BackAngle(P(n - 2), P(n - 1))) + turn;

    // In a closed outline of five points, segment 3 ends at the repeated first point, so its
    // neighbour is the edge from point 0 to 1. Likewise segment 0 starts after the edge from point
    // 3 to 4.
    if (i + 1 < n - 1 && smooth(i + 1))
        r.end = MeanAngle(BackAngle(P(i + 1), P(i + 2)), own) + turn;
    else if (i + 1 == n - 1 && endsSmooth && n >= 3)
        r.end = MeanAngle(BackAngle(P(0), P(1)), own) + turn;
    return r;
}

std::vector<std::array<Vec3, 3>> TriangulateOutline(const std::vector<Vec3>& points) {
    std::vector<std::array<Vec3, 3>> out;
    Vxc_Outline outline;
    for (const Vec3& p : points)
        if (outline.addPoint(p.x, p.y, p.z) == Vxc_Outline::kNoPoint) return out;
    // Must follow the last addPoint and precede the triangle count, which is read from its result.
    outline.triangulate();
    try {
        out.reserve(outline.triangleCount());
        for (int32_t k = 0; k < outline.triangleCount(); ++k) {
            std::array<Vec3, 3> t;
            // A triangle that cannot be fetched is skipped, so the list may be shorter than
            // triangleCount().
            if (outline.getTriangle(k, t[0], t[1], t[2])) out.push_back(t);
        }
    } catch (const std::bad_alloc&) {
        SetLastErrorCode(VXE_NOMEM);
        // Clearing drops the triangles gathered so far, so a caller gets an empty list and not
        // part of a surface.
        out.clear();
    }
    return out;
}

int32_t SaveFlaggedOutline(Vxc_File& f, const std::vector<OutlinePoint>& points, const std::vector<int32_t>& flags) {
    // The shorter array sets the count, so the number written fits both the points and the flags
    // that follow.
    const int32_t n = static_cast<int32_t>(std::min(points.size(), flags.size()));
    f.writeInt32(n);
    if (n > 0) {
        std::vector<float> xy;
        try {
            xy.reserve(static_cast<std::size_t>(n) * 2);
        } catch (const std::bad_alloc&) {
            return SetLastErrorCode(VXE_NOMEM);
        }
        // Coordinates are interleaved: (1, 2) and (3, 4) are written as 1, 2, 3, 4.
        // LoadFlaggedOutline relies on this layout and on points coming before flags.
        for (int32_t i = 0; i < n; ++i) xy.push_back(points[static_cast<std::size_t>(i)].x), xy.push_back(points[static_cast<std::size_t>(i)].y);
        f.writeFloats(xy.data(), 2 * n);
        f.writeInt32s(flags.data(), n);
    }
    // The single writes are not checked one by one; the file's status is the result for all of
    // them.
    return f.status();
}

int32_t LoadFlaggedOutline(Vxc_File& f, FlaggedOutlineRef o) {
    int32_t n = 0;
    int32_t rc = f.readCount(n, 12);  // two floats and a flag per point
    if (rc < 0) return rc;
    std::vector<float> xy;
    std::vector<int32_t> flags;
    try {
        xy.resize(static_cast<std::size_t>(n) * 2);
        flags.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return SetLastErrorCode(VXE_NOMEM);
    }
    if (n > 0) {
        rc = f.readFloats(xy.data(), 2 * n);
        // The flags are read only if the points were, so the first error code is the one returned.
        if (rc >= 0) rc = f.readInt32s(flags.data(), n);
        if (rc < 0) return rc;
    }
    std::vector<OutlinePoint> points;
    try {
        points.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return SetLastErrorCode(VXE_NOMEM);
    }
    for (int32_t i = 0; i < n; ++i)
        points[static_cast<std::size_t>(i)] = {xy[2 * static_cast<std::size_t>(i)], xy[2 * static_cast<std::size_t>(i) + 1]};
    // Nothing past this point can fail, so an error on any earlier path leaves the old outline
    // whole.
    o.points.swap(points);
    o.flags.swap(flags);
    o.count = n;
    return 0;
}

}  // namespace vx
