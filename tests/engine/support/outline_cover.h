// How the triangles of an outline triangulation cover their outline,
// measured without the triangulation's own routines: the signed area of the
// outline it kept, the triangles whose corners turn against it and the sum
// of the triangles' areas; and, as an outside reference, the same region
// tessellated by GLU.
#ifndef VX_TEST_OUTLINE_COVER_H
#define VX_TEST_OUTLINE_COVER_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/vector.h"

// A point of an outline in its projection plane.
struct FlatPoint {
    double u, v;
};

// Twice the signed area of a, b, c. Its sign is exact for float
// coordinates whose differences are exact in double (coordinates within a
// factor of 2^29 of one another, as in every test outline): the products
// then are exact too, and the last subtraction keeps the sign.
inline double TwiceArea(FlatPoint a, FlatPoint b, FlatPoint c) {
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// Signed area of a closed outline (positive counter-clockwise).
double OutlineArea(const std::vector<FlatPoint>& pts);

struct OutlineCover {
    double area = 0;     // signed area of the outline the triangulation kept
    double covered = 0;  // sum of the triangles' areas, each taken positive
    int reversed = 0;    // triangles that turn against the outline
    int triangles = 0;
};

// The point p seen along the projection axis of a triangulation: 1 (y, z), 2 (z, x), 3 (x, y).
inline FlatPoint Flat(vx::Vec3 p, int axis) {
    switch (axis) {
    case 1: return {p.y, p.z};
    case 2: return {p.z, p.x};
    default: return {p.x, p.y};
    }
}

// Outline: Vxc_Outline or the frozen OutlineReference, after triangulate().
template <class Outline>
OutlineCover MeasureCover(const Outline& o) {
    OutlineCover c;
    const int axis = o.projectionAxis();
    std::vector<FlatPoint> kept;
    for (int i = 0; i < o.outlineCount(); ++i) kept.push_back(Flat(o.getPoint(o.outlineEntry(i)), axis));
    c.area = OutlineArea(kept);
    c.triangles = o.triangleCount();
    for (int t = 0; t < o.triangleCount(); ++t) {
        const auto& tri = o.triangle(t);
        const double twice = TwiceArea(Flat(o.getPoint(tri.a), axis), Flat(o.getPoint(tri.b), axis),
                                       Flat(o.getPoint(tri.c), axis));
        if (twice * c.area < 0) ++c.reversed;
        c.covered += std::fabs(twice) / 2;
    }
    return c;
}

// No triangle turns against the outline and their areas add up to the
// outline's, within `tolerance` of it: every part of the outline is covered
// once.
testing::AssertionResult CoversOnce(const OutlineCover& c, double tolerance = 1e-9);

// The region of a closed outline (odd winding rule) as GLU tessellates it.
struct GluCover {
    double area = 0;  // sum of the triangles' areas, each taken positive
    int triangles = 0;
    int errors = 0;
};
GluCover GluTessellate(const std::vector<FlatPoint>& pts);

#endif
