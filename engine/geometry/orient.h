// Unit quaternions that turn the engine's rotations (three angles in degrees,
// or a view's eye, target and up) into the axis-and-angle form of VRML.
#ifndef VX_GEOMETRY_ORIENT_H
#define VX_GEOMETRY_ORIENT_H

#include "base/vector.h"

namespace vx {

// (x, y, z) the vector part, w the scalar part; a turn by t about the unit
// axis a is (a sin(t/2), cos(t/2)).
struct Quat {
    float x, y, z, w;
};

// out = turn about the unit axis by acos(c), c clamped to [-1, 1]; returns out.
Quat& QuatFromAxisCos(Quat& out, float x, float y, float z, float c);
// out = turn about the unit axis by angle radians.
void QuatFromAxisAngle(float x, float y, float z, float angle, Quat& out);
// out = p (x) q (Hamilton product: turns by q first, then by p); returns out.
Quat& QuatMultiply(Quat& out, const Quat& p, const Quat& q);
// out = b (x) a; out may be a.
void QuatPremultiply(const Quat& a, const Quat& b, Quat& out);
// Axis and angle (radians) of q; axis (1, 0, 0) when the turn is (nearly) none.
void QuatToAxisAngle(const Quat& q, Vec3& axis, float& angle);
// Axis and angle (radians) of q, the axis q.v / sin(angle/2) (a finite axis even for no turn).
void QuatToAxisAngleDirect(const Quat& q, Vec3& axis, float& angle);
// Axis and angle (radians) of the turn about X by rx, then Y by ry, then Z by
// rz (degrees); axis (0, 0, 0) and angle 0 when all three are zero.
void EulerToAxisAngle(float rx, float ry, float rz, Vec3& axis, float& angle);
// Axis and angle (radians) of the turn that carries the default VRML view
// (looking along -Z, +Y up) onto the view from eye to target with the given
// up vector. up receives its unit form.
void ViewOrientationAxisAngle(const Vec3& eye, const Vec3& target, Vec3& up, Vec3& axis, float& angle);

}  // namespace vx

#endif
