// Three-component vectors and the scalar helpers every geometric part of the
// engine uses. Z points up. Everything here is a plain value routine: no
// state, no allocation.
#ifndef VX_GEOMETRY_VECTOR_H
#define VX_GEOMETRY_VECTOR_H

#include <cmath>

namespace vx {

// Degrees to radians and back; these exact values, not pi/180 computed anew.
inline constexpr double kDegToRad = 0.017453292516666667;
inline constexpr double kRadToDeg = 57.29577952383886;

// A point or a direction: three single-precision floats.
struct Vec3 {
    float x, y, z;
};

// Component-wise sum.
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// Component-wise difference.
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Negation.
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
// Scaling by a number.
inline Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Scaling by a number.
inline Vec3 operator*(float s, const Vec3& a) { return {a.x * s, a.y * s, a.z * s}; }
// Exact equality of all three components.
inline bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// Component-wise product (a point times a size).
inline Vec3 Vec3Scale(const Vec3& a, const Vec3& s) { return {a.x * s.x, a.y * s.y, a.z * s.z}; }
// Dot product.
inline float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Length, computed in double precision.
inline float Vec3Length(const Vec3& v) {
    return static_cast<float>(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
}

// a x b = (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline Vec3 Vec3Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// out = v / |v| and returns |v|; a length of 1e-7 or less gives out = 0 and
// returns 0. out may be v itself.
inline float Vec3Normalize(const Vec3& v, Vec3& out) {
    double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    if (len > 1e-7) {
        out = {static_cast<float>(v.x / len), static_cast<float>(v.y / len), static_cast<float>(v.z / len)};
        return static_cast<float>(len);
    }
    out = {0.0f, 0.0f, 0.0f};
    return 0.0f;
}
// Normalises v in place; returns its former length (0 for a null vector).
inline float Vec3Normalize(Vec3& v) { return Vec3Normalize(v, v); }
// Unit copy of v, (0, 0, 0) for a null vector.
inline Vec3 Vec3Normalized(const Vec3& v) {
    Vec3 out;
    Vec3Normalize(v, out);
    return out;
}

// (a + b) * 0.5.
inline Vec3 Vec3Midpoint(const Vec3& a, const Vec3& b) { return (a + b) * 0.5f; }
// (1 - t) a + t b, per component.
inline Vec3 Vec3Lerp(const Vec3& a, const Vec3& b, float t) { return a * (1.0f - t) + b * t; }

// asin in degrees; 90 for x >= 0.999999, -90 for x <= -0.999999.
inline float AsinDegrees(double x) {
    if (x >= 0.999999) return 90.0f;
    if (x <= -0.999999) return -90.0f;
    return static_cast<float>(std::asin(x) * kRadToDeg);
}
// acos in degrees; 0 for x >= 0.999999, 180 for x <= -0.999999.
inline float AcosDegrees(double x) {
    if (x >= 0.999999) return 0.0f;
    if (x <= -0.999999) return 180.0f;
    return static_cast<float>(std::acos(x) * kRadToDeg);
}
// 0 for a number that is not finite, above 1e6 or below 1e-6 in magnitude;
// otherwise the number itself (used for every number the VRML writers print).
inline float SanitizeFloat(float x) {
    if (!std::isfinite(x)) return 0.0f;
    double a = std::fabs(double(x));
    if (a > 1e6 || a < 1e-6) return 0.0f;
    return x;
}

// Wall-clock time: whole seconds of the calendar time plus milliseconds * 0.001.
double NowSeconds();

// The point at t (0..1) on the smooth cubic segment from p1 to p2 whose
// tangents follow the neighbours p0 and p3 (walk paths).
Vec3 CurveInterpolate(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t);

}  // namespace vx

#endif
