/*
 * Converts between axis and angle, Euler angles and quaternions, and finds the rotation that
 * orients a viewer. Quaternions hold x, y, z and then the scalar w, and in a product the
 * right-hand factor turns first. Euler angles and view directions are both composed as quaternions
 * and turned into an axis and an angle in radians at the end.
 */
#include "geometry/orient.h"

#include <algorithm>
#include <cmath>

namespace vx {

// acos of a quaternion's scalar part; rounding can push |w| a hair past 1.
static double acosClamped(float w) { return std::acos(std::clamp(double(w), -1.0, 1.0)); }

// The axis must have unit length for the result to be a unit quaternion. The angle comes from its
// cosine and so lies between 0 and pi; c = 0 gives a scale and a w of about 0.7071.
Quat& QuatFromAxisCos(Quat& out, float x, float y, float z, float c) {
    double theta = std::acos(std::clamp(double(c), -1.0, 1.0));
    float s = static_cast<float>(std::sin(theta * 0.5));
    out = {x * s, y * s, z * s, static_cast<float>(std::cos(theta * 0.5))};
    return out;
}

void QuatFromAxisAngle(float x, float y, float z, float angle, Quat& out) {
    float s = static_cast<float>(std::sin(angle * 0.5));
    out = {x * s, y * s, z * s, static_cast<float>(std::cos(angle * 0.5))};
}

Quat& QuatMultiply(Quat& out, const Quat& p, const Quat& q) {
    Vec3 pv{p.x, p.y, p.z}, qv{q.x, q.y, q.z};
    Vec3 v = qv * p.w + pv * q.w + Vec3Cross(pv, qv);
    float w = p.w * q.w - Vec3Dot(pv, qv);
    out = {v.x, v.y, v.z, w};
    return out;
}

// Forms b times a, so a turns first. The local result lets out be the same object as a or b, which
// EulerToAxisAngle relies on.
void QuatPremultiply(const Quat& a, const Quat& b, Quat& out) {
    Quat r;
    QuatMultiply(r, b, a);
    out = r;
}

void QuatToAxisAngle(const Quat& q, Vec3& axis, float& angle) {
    double half = acosClamped(q.w);
    angle = static_cast<float>(2.0 * half);
    double s = std::sin(half);
    // Hardly any turn, or almost a full one: dividing by s would only magnify rounding, so X
    // serves as the axis.
    if (s > -1e-8 && s < 1e-8) {
        axis = {1.0f, 0.0f, 0.0f};
        return;
    }
    axis = {static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s)};
}

void QuatToAxisAngleDirect(const Quat& q, Vec3& axis, float& angle) {
    angle = static_cast<float>(2.0 * acosClamped(q.w));
    double s = std::sin(angle * 0.5);
    Vec3 a{static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s)};
    // No turn at all (720 degrees about X, say): any finite axis serves.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z)) a = {1.0f, 0.0f, 0.0f};
    axis = a;
}

void EulerToAxisAngle(float rx, float ry, float rz, Vec3& axis, float& angle) {
    if (rx == 0.0f && ry == 0.0f && rz == 0.0f) {
        axis = {0.0f, 0.0f, 0.0f};
        angle = 0.0f;
        return;
    }
    Quat qx, qy, qz, q;
    QuatFromAxisAngle(1, 0, 0, static_cast<float>(rx * kDegToRad), qx);
    QuatFromAxisAngle(0, 1, 0, static_cast<float>(ry * kDegToRad), qy);
    QuatFromAxisAngle(0, 0, 1, static_cast<float>(rz * kDegToRad), qz);
    QuatPremultiply(qx, qy, q);  // qy (x) qx: X first, then Y
    QuatPremultiply(q, qz, q);   // then Z
    QuatToAxisAngleDirect(q, axis, angle);
}

void ViewOrientationAxisAngle(const Vec3& eye, const Vec3& target, Vec3& up, Vec3& axis, float& angle) {
    Vec3 d = Vec3Normalized(target - eye);
    Vec3Normalize(up);
    // Keeps only the part of up that lies across the view direction, since only that part can
    // determine the roll.
    Vec3 u = Vec3Normalized(up - d * Vec3Dot(up, d));

    // q1 carries (0, 0, -1) onto d.
    Quat q1;
    float across = d.x * d.x + d.y * d.y;
    if (across >= 1e-8f) {
        float len = std::sqrt(across);
        // The axis is (0, 0, -1) x d scaled to unit length, and the cosine between the two vectors
        // is -d.z.
        QuatFromAxisCos(q1, d.y / len, -d.x / len, 0.0f, -d.z);
    } else {
        // Along the Z axis that cross product vanishes: looking up takes a half turn about Y,
        // looking down no turn at all.
        q1 = d.z > 0.0f ? Quat{0, 1, 0, 0} : Quat{0, 0, 0, 1};
    }

    Quat q = q1;
    if (Vec3Dot(u, u) > 0.0f) {  // an up vector along the view gives no roll
        // The default up (0, 1, 0) turned by q1.
        Quat conj{-q1.x, -q1.y, -q1.z, q1.w}, tmp, turned;
        QuatMultiply(turned, QuatMultiply(tmp, q1, Quat{0, 1, 0, 0}), conj);
        Vec3 t{turned.x, turned.y, turned.z};

        Vec3 r = Vec3Cross(t, u);
        if (Vec3Dot(r, r) < 1e-8f) {
            r = {0.0f, -u.z, u.y};
            if (Vec3Dot(r, r) < 1e-8f) r = {u.z, 0.0f, -u.x};
        }
        Vec3Normalize(r);
        Quat q2;
        QuatFromAxisCos(q2, r.x, r.y, r.z, Vec3Dot(t, u));
        // q1 stands on the right so that the view is aimed first and the roll correction follows.
        QuatMultiply(q, q2, q1);
    }
    QuatToAxisAngle(q, axis, angle);
}

}  // namespace vx
