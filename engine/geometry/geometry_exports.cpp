// Geometry exports for interactive editing: line and plane intersections
// for dragging handles, angles and rotations for turning, grid snapping,
// resizing by a dragged face, walk-path interpolation, and two small
// services (a text out of a caller's memory block, the render-process test).
// They keep no state. Every export but Vxi_IsRenderRunning clears the
// pending floating-point flags before it returns.
#include <cmath>

#include "geometry/intersect.h"
#include "geometry/matrix.h"
#include "geometry/primitive_frame.h"
#include "base/vector.h"
#include "platform/fpflags.h"
#include "platform/render_process.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

Vec3 In(const float* v) { return {v[0], v[1], v[2]}; }

void Out(float* out, const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

float& Component(Vec3& v, int32_t i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float Component(const Vec3& v, int32_t i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

int32_t Done() {
    ClearFpFlags();
    return ReturnOk(0);
}

// A point, direction, angle or step that is not finite.
int32_t NotFinite() {
    ClearFpFlags();
    return ReturnError(VXE_NOT_FINITE);
}

int32_t NoIntersection() {
    ClearFpFlags();
    return SetLastErrorCode(VXE_NO_INTERSECTION);
}

// An angle brought into [-360, 360].
float WithinTurn(float a) {
    if (a > 360.0f) return StepAngleDown(a, 360.0f);
    if (a < -360.0f) return StepAngleUp(a, -360.0f);
    return a;
}

float Degrees(double radians) { return static_cast<float>(radians * kRadToDeg); }

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_LineLineIntersect(const float* p1, const float* d1, const float* p2, const float* d2,
                                       float* out) {
    if (!AllFinite(Floats(p1), Floats(d1), Floats(p2), Floats(d2))) return NotFinite();
    const Vec3 e = Vec3Normalized(In(d1));
    float s = 0.0f;
    // The signed distance: a crossing behind p1 comes out behind it.
    if (!LineLineSignedDistance(In(p1), e, In(p2), In(d2), s)) return NoIntersection();
    Out(out, In(p1) + e * s);
    return Done();
}

VXEXPORT int32_t Vxi_LinePlaneIntersect(const float* pp, const float* dp, const float* qp, int32_t axis,
                                        float* out) {
    if (!AllFinite(Floats(pp), Floats(dp), Floats(qp))) return NotFinite();
    const Vec3 p = In(pp), d = In(dp), q = In(qp);
    Vec3 r = q;
    if (axis < 0 || axis > 2) {
        Out(out, r);
        return NoIntersection();
    }
    const float dc = Component(d, axis);
    if (dc != 0.0f) {
        const float t = (Component(q, axis) - Component(p, axis)) / dc;
        Out(out, p + d * t);
        return Done();
    }
    // Parallel: one coordinate of q is moved onto the line, along the larger
    // of the two other direction components (none for a null direction).
    const int32_t a = axis == 0 ? 1 : 0;  // the first other axis
    const int32_t b = axis == 2 ? 1 : 2;  // the second
    const float da = Component(d, a), db = Component(d, b);
    if (std::fabs(da) > std::fabs(db)) {
        Component(r, b) = Component(p, b) + db * (Component(q, a) - Component(p, a)) / da;
    } else if (db != 0.0f) {
        Component(r, a) = Component(p, a) + da * (Component(q, b) - Component(p, b)) / db;
    }
    Out(out, r);
    return NoIntersection();
}

VXEXPORT int32_t Vxi_LinePlaneIntersectEx(const float* p, const float* d, const float* q, const float* a1,
                                          const float* a2, float* out) {
    if (!AllFinite(Floats(p), Floats(d), Floats(q), Floats(a1), Floats(a2))) return NotFinite();
    float s = 0.0f;
    if (!LinePlaneDistance(In(p), In(d), In(q), In(a1), In(a2), s)) return NoIntersection();
    Out(out, In(p) + Vec3Normalized(In(d)) * s);
    return Done();
}

VXEXPORT int32_t Vxi_GetAngle(const float* o, const float* n, const float* a, const float* b, float* angle) {
    if (!AllFinite(Floats(o), Floats(n), Floats(a), Floats(b))) return NotFinite();
    const Vec3 u = Vec3Normalized(In(a) - In(o)), w = Vec3Normalized(In(b) - In(o));
    const float c = Vec3Dot(u, w);
    float result = 0.0f;
    if (c <= 0.99999f) {
        result = AcosDegrees(c);
        if (Vec3Dot(Vec3Cross(In(n), u), w) < 0.0f) result = -result;
    }
    *angle = result;
    return Done();
}

VXEXPORT int32_t Vxi_AdjustToGrid(const float* p, float g, float* out) {
    if (!AllFinite(Floats(p), g)) return NotFinite();
    Vec3 r = In(p);
    if (g != 0.0f) {
        for (int32_t i = 0; i < 3; ++i) {
            float& c = Component(r, i);
            c = g * std::trunc(c / g + (c > 0.0f ? 0.5f : -0.5f));
        }
    }
    Out(out, r);
    return Done();
}

VXEXPORT int32_t Vxi_RelocateBySize(const float* o, const float* s, const float* d, const float* low,
                                    const float* high, int32_t k, const float* point, float g, float* position,
                                    float* size) {
    if (!AllFinite(Floats(o), Floats(s), Floats(d), Floats(low), Floats(high), Floats(point), g, Floats(size)))
        return NotFinite();
    const int32_t i = std::abs(k) - 1;
    if (i < 0 || i > 2) {
        // No axis: nothing moves.
        Out(position, In(o));
        return Done();
    }
    const Vec3 origin = In(o), dir = In(d), rel = In(point) - origin;
    const float lo = low[i] * s[i], hi = high[i] * s[i], e = hi - lo;
    float m = Vec3Length(rel);
    if (Vec3Dot(rel, dir) < 0.0f) m = -m;
    float f = 1.0f;
    // A box flat along the axis (extent below 1e-6) has no size to scale:
    // it keeps its place and size.
    if (e >= 1e-6f) {
        f = k > 0 ? (m - lo) / e : (hi - m) / e;
        if (e * f < 0.00001f) f = 0.00001f / e;
        if (g != 0.0f) f = g * std::trunc(e * f / g + 0.5f) / e;
        if (f == 0.0f) f = 0.0001f / e;
    }
    const float shift = (1.0f - f) * (k > 0 ? lo : hi);
    Out(position, origin + dir * shift);
    size[i] *= f;
    return Done();
}

VXEXPORT int32_t Vxi_CalcRotAngle(const float* r0, const float* a0, const float* a1, const float* a2, int32_t k,
                                  float a, float u, float* out) {
    if (!AllFinite(Floats(r0), Floats(a0), Floats(a1), Floats(a2), a, u)) return NotFinite();
    if (u != 0.0f) a = u * std::trunc(a / u + 0.5f);
    if (k != 1 && k != 2) {
        // Turning about the object's own x axis adds to the first angle.
        Out(out, {WithinTurn(r0[0] + a), r0[1], r0[2]});
        return Done();
    }
    const Matrix3 axes{{a0[0], a0[1], a0[2], a1[0], a1[1], a1[2], a2[0], a2[1], a2[2]}};
    const Matrix3 n = Matrix3Multiply(k == 1 ? RotationMatrixY(a) : RotationMatrixZ(a), axes);
    // Rows of n as doubles, turned step by step back to the x rotation.
    double row[3][3];
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) row[r][c] = n.m[3 * r + c];
    const double z = std::atan2(row[0][1], row[0][0]);
    const double cz = std::cos(z), sz = std::sin(z);
    for (double* v : row) {
        const double x = v[0], y = v[1];
        v[0] = x * cz + y * sz;
        v[1] = -x * sz + y * cz;
    }
    const double y = std::atan2(-row[0][2], row[0][0]);
    const double cy = std::cos(y), sy = std::sin(y);
    for (double* v : row) {
        const double x = v[0], zz = v[2];
        v[0] = x * cy - zz * sy;
        v[2] = zz * cy + x * sy;
    }
    const double x = std::atan2(row[1][2], row[1][1]);
    Out(out, {WithinTurn(Degrees(x)), WithinTurn(Degrees(y)), WithinTurn(Degrees(z))});
    return Done();
}

VXEXPORT int32_t Vxi_Complete(const float* p0, const float* p1, const float* p2, const float* p3, float t,
                              float* out) {
    if (!AllFinite(Floats(p0), Floats(p1), Floats(p2), Floats(p3), t)) return NotFinite();
    Out(out, CurveInterpolate(In(p0), In(p1), In(p2), In(p3), t));
    return Done();
}

VXEXPORT int32_t Vxi_GetRotatedVector(const float* rotation, float* vector) {
    if (!AllFinite(Floats(rotation), Floats(vector))) return NotFinite();
    Out(vector, Vec3RotateByMatrix(In(vector), MakeRotationMatrix(In(rotation))));
    return Done();
}

VXEXPORT int32_t Vxi_GetStringFromLPSTR(const char* block, char** text, int32_t offset) {
    StrToCallerBstr(text, block ? block + offset : "");
    return Done();
}

VXEXPORT int32_t Vxi_IsRenderRunning(void) { return RenderProcessRunning() ? 1 : 0; }

}  // extern "C"
