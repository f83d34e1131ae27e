/*
 * Tests rays and lines against triangles, boxes, other lines and planes by moving the problem into
 * a frame whose third axis is the ray or, for two lines, their common normal. RayBasis builds that
 * frame; for a ray, a hit then becomes a two-dimensional question about the origin, and the third
 * coordinate gives the distance. The box test tries a cheap slab rejection before it walks the
 * box's triangles. Results are written only when a test returns 1.
 */
#include "geometry/intersect.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx {

Matrix3 RayBasis(const Vec3& direction) {
    Vec3 w;
    Vec3Normalize(direction, w);
    // The helper axis must stay well away from w, or the cross product would shrink towards zero.
    // Past 0.7 in z it switches from Z to Y: w = (0, 0, 1) gives u = (1, 0, 0) and v = (0, 1, 0).
    Vec3 aux = w.z > 0.7f ? Vec3{0, 1, 0} : (w.z < -0.7f ? Vec3{0, -1, 0} : Vec3{0, 0, 1});
    Vec3 u = Vec3Normalized(Vec3Cross(aux, w));
    Vec3 v = Vec3Normalized(Vec3Cross(w, u));
    return {{u.x, u.y, u.z, v.x, v.y, v.z, w.x, w.y, w.z}};
}

int RayTriangleWeights(const Vec3& p0, const Vec3& p1, const Vec3& p2, float weights[3]) {
    // Each entry is twice the signed area spanned by the origin and the other two corners. Corners
    // (-1, -1), (1, -1), (0, 1) give 1, 1 and 2, hence weights 0.25, 0.25 and 0.5.
    double w[3] = {double(p1.x) * p2.y - double(p1.y) * p2.x, double(p2.x) * p0.y - double(p2.y) * p0.x,
                   double(p0.x) * p1.y - double(p0.y) * p1.x};
    bool positive = false, negative = false;
    for (double& wi : w) {
        if (wi > 0.0) positive = true;
        if (wi < 0.0) {
            negative = true;
            wi = -wi;
        }
    }
    if (positive && negative) return 0;  // the axis passes outside
    double sum = w[0] + w[1] + w[2];
    if (sum > -1e-8 && sum < 1e-8) return 0;  // no area
    for (int i = 0; i < 3; ++i) weights[i] = static_cast<float>(w[i] / sum);
    return 1;
}

namespace {

// False only when the ray surely misses the box in front of its origin: a
// slab test in double precision against the box widened by a margin far
// above the rounding of the exact test (which works in single precision
// relative to the origin). True leaves the answer to the exact test.
bool MayHitBox(const Vec3& origin, const Vec3& direction, const Vec3& boxMin, const Vec3& boxMax) {
    const double d[3] = {direction.x, direction.y, direction.z};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The negated comparison also sends a NaN length to the exact test.
    if (!(length > 1e-7)) return true;
    const double o[3] = {origin.x, origin.y, origin.z};
    const double a[3] = {boxMin.x, boxMin.y, boxMin.z}, b[3] = {boxMax.x, boxMax.y, boxMax.z};
    double reach = 0.0;
    for (int i = 0; i < 3; ++i) reach = std::max({reach, std::fabs(a[i] - o[i]), std::fabs(b[i] - o[i])});
    const double margin = 1e-4 * reach + 1e-30;
    double enter = -HUGE_VAL, exit = HUGE_VAL;
    for (int i = 0; i < 3; ++i) {
        const double lo = std::min(a[i], b[i]) - margin, hi = std::max(a[i], b[i]) + margin;
        const double di = d[i] / length;
        // The ray runs parallel to this pair of planes, so instead of dividing by almost zero it
        // is enough that the origin lies between them.
        if (std::fabs(di) < 1e-12) {
            if (o[i] < lo || o[i] > hi) return false;
            continue;
        }
        double t1 = (lo - o[i]) / di, t2 = (hi - o[i]) / di;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        exit = std::min(exit, t2);
        if (enter > exit) return false;
    }
    // An exit at or before 0 puts the whole box behind the origin: along +X from 0, a box from x =
    // -3 to -1 is left at about -0.9997.
    return !(exit <= 0.0);
}

}  // namespace

int RayHitBox(const Vec3& origin, const Vec3& direction, const Vec3& boxMin, const Vec3& boxMax, float& distance) {
    if (!MayHitBox(origin, direction, boxMin, boxMax)) return 0;
    return RayHitBoxExact(origin, direction, boxMin, boxMax, distance);
}

int RayHitBoxExact(const Vec3& origin, const Vec3& direction, const Vec3& boxMin, const Vec3& boxMax,
                   float& distance) {
    Matrix3 basis = RayBasis(direction);
    Vec3 u = Matrix3Row(basis, 0), v = Matrix3Row(basis, 1), w = Matrix3Row(basis, 2);
    Vec3 corners[8];
    for (int c = 0; c < 8; ++c) {
        Vec3 p = Vec3{(c & 1) ? boxMax.x : boxMin.x, (c & 2) ? boxMax.y : boxMin.y, (c & 4) ? boxMax.z : boxMin.z} -
                 origin;
        corners[c] = {Vec3Dot(p, u), Vec3Dot(p, v), Vec3Dot(p, w)};
    }
    bool found = false;
    float best = 0.0f;
    for (const auto& tri : BoxCornerTriangles) {
        const Vec3 &a = corners[tri[0]], &b = corners[tri[1]], &c = corners[tri[2]];
        float wt[3];
        if (!RayTriangleWeights(a, b, c, wt)) continue;
        float depth = wt[0] * a.z + wt[1] * b.z + wt[2] * c.z;
        // Of the faces crossed, the nearest one ahead wins; from inside the box that is the face
        // the ray leaves through.
        if (depth > 0.0f && (!found || depth < best)) {
            best = depth;
            found = true;
        }
    }
    if (found) distance = best;
    return found ? 1 : 0;
}

int LineLineDistance(const Vec3& p1, const Vec3& d1, const Vec3& p2, const Vec3& d2, float& distance) {
    if (!LineLineSignedDistance(p1, d1, p2, d2, distance)) return 0;
    distance = std::fabs(distance);
    return 1;
}

int LineLineSignedDistance(const Vec3& p1, const Vec3& d1, const Vec3& p2, const Vec3& d2, float& distance) {
    // Seen along the common normal even skew lines cross, so the two-dimensional solution is their
    // point of closest approach. Parallel lines have a zero cross product, which makes the rows
    // and therefore det zero.
    Matrix3 basis = RayBasis(Vec3Cross(d2, d1));
    Vec3 u = Matrix3Row(basis, 0), v = Matrix3Row(basis, 1);
    Vec3 r = p2 - p1;
    double ru = Vec3Dot(r, u), rv = Vec3Dot(r, v);
    double au = Vec3Dot(d1, u), av = Vec3Dot(d1, v);
    double bu = Vec3Dot(d2, u), bv = Vec3Dot(d2, v);
    double det = av * bu - bv * au;
    if (det == 0.0) return 0;
    // p1 + s d1 meets line 2 at s = -k.
    double k = (bv * ru - bu * rv) / det;
    // s counts lengths of d1, hence the scaling: d1 = (2, 0, 0) from the origin reaches the line x
    // = 4 at s = 2, a distance of 4.
    distance = static_cast<float>(-k * Vec3Length(d1));
    return 1;
}

int LinePlaneDistance(const Vec3& p, const Vec3& d, const Vec3& q, const Vec3& a1, const Vec3& a2, float& s) {
    Matrix3 basis = RayBasis(d);
    Vec3 u = Matrix3Row(basis, 0), v = Matrix3Row(basis, 1), w = Matrix3Row(basis, 2);
    Vec3 r = q - p;
    double ru = Vec3Dot(r, u), rv = Vec3Dot(r, v), rw = Vec3Dot(r, w);
    double a1u = Vec3Dot(a1, u), a1v = Vec3Dot(a1, v), a1w = Vec3Dot(a1, w);
    double a2u = Vec3Dot(a2, u), a2v = Vec3Dot(a2, v), a2w = Vec3Dot(a2, w);
    double det = a1u * a2v - a2u * a1v;
    if (det == 0.0) return 0;
    // alpha and beta are chosen so that r + alpha a1 + beta a2 has no u or v part, which places
    // that point of the plane on the line.
    double beta = (a1v * ru - a1u * rv) / det;
    // Dividing by the larger component limits rounding error; a nonzero det guarantees that a1u
    // and a1v are not both zero.
    double alpha = std::fabs(a1u) > std::fabs(a1v) ? (-ru - beta * a2u) / a1u : (-rv - beta * a2v) / a1v;
    s = static_cast<float>(rw + alpha * a1w + beta * a2w);
    return 1;
}

}  // namespace vx
