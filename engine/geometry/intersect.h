// Ray and line tests of picking, walking and handle dragging.
#ifndef VX_GEOMETRY_INTERSECT_H
#define VX_GEOMETRY_INTERSECT_H

#include "geometry/matrix.h"

namespace vx {

// The twelve triangles over the six faces of an axis-aligned box. Corner c
// takes the maximum x when bit 0 is set, the maximum y for bit 1, z for bit 2.
inline constexpr int BoxCornerTriangles[12][3] = {{0, 2, 1}, {1, 2, 3}, {0, 1, 4}, {1, 5, 4}, {0, 4, 2}, {2, 4, 6},
                                                  {1, 3, 5}, {3, 7, 5}, {2, 6, 3}, {3, 6, 7}, {4, 5, 6}, {5, 7, 6}};

// Rows u, v, w: w the unit direction, u and v unit vectors across it (a
// zero direction gives zero rows).
Matrix3 RayBasis(const Vec3& direction);
// 1 and the barycentric weights when the w axis passes through the triangle
// given in ray coordinates (x, y used; either winding, edges inside); else 0.
int RayTriangleWeights(const Vec3& p0, const Vec3& p1, const Vec3& p2, float weights[3]);
// 1 when the ray meets the box in front of its origin, with the nearest
// positive distance along the unit direction stored in distance; else 0.
int RayHitBox(const Vec3& origin, const Vec3& direction, const Vec3& boxMin, const Vec3& boxMax, float& distance);
// The same without the quick rejection of rays that surely miss (which
// RayHitBox makes first; both always agree).
int RayHitBoxExact(const Vec3& origin, const Vec3& direction, const Vec3& boxMin, const Vec3& boxMax,
                   float& distance);
// 1 and the unsigned distance along line 1 (p1 + s d1) to where it meets line 2; 0 for parallel lines.
int LineLineDistance(const Vec3& p1, const Vec3& d1, const Vec3& p2, const Vec3& d2, float& distance);
// The same with the sign: negative when the crossing lies behind p1 (against d1).
int LineLineSignedDistance(const Vec3& p1, const Vec3& d1, const Vec3& p2, const Vec3& d2, float& distance);
// 1 and the signed distance s along the unit direction of the line (p, d) to the
// plane q + a a1 + b a2; 0 when the plane contains the direction.
int LinePlaneDistance(const Vec3& p, const Vec3& d, const Vec3& q, const Vec3& a1, const Vec3& a2, float& s);

}  // namespace vx

#endif
