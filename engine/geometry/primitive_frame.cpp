#include "geometry/primitive_frame.h"

#include <cmath>

namespace vx {

Vec3 UnitFrame::curvedNormal(const Vec3& n) const {
    const float* nc[3] = {&n.x, &n.y, &n.z};
    const float* sc[3] = {&t.size.x, &t.size.y, &t.size.z};
    float out[3];
    bool flattened = false;
    for (int k = 0; k < 3; ++k)
        if (*sc[k] == 0.0f && *nc[k] != 0.0f) flattened = true;
    for (int k = 0; k < 3; ++k) {
        if (flattened)
            out[k] = *sc[k] == 0.0f && *nc[k] != 0.0f ? std::copysign(1.0f, *nc[k]) : 0.0f;
        else
            out[k] = *sc[k] == 0.0f ? 0.0f : *nc[k] / *sc[k];
    }
    Vec3 d{out[0], out[1], out[2]};
    Vec3Normalize(d);
    return Vec3RotateByMatrix(d, r);
}

namespace {

// Turns beyond which a value is first reduced by fmod (exact). Below it the
// stepping is done as written, so every ordinary value gives exactly the
// float result of the step-by-step rule.
constexpr float kFarTurns = 360.0f * 1024.0f;

}  // namespace

float StepAngleDown(float v, float limit) {
    if (v > limit + kFarTurns) {
        v = std::fmod(v, 360.0f);
        while (v <= limit - 360.0f) v += 360.0f;
    }
    while (v > limit) v -= 360.0f;
    return v;
}

float StepAngleUp(float v, float limit) {
    if (v < limit - kFarTurns) {
        v = std::fmod(v, 360.0f);
        while (v >= limit + 360.0f) v -= 360.0f;
    }
    while (v < limit) v += 360.0f;
    return v;
}

void NormalizeAngleRange(float& start, float& end) {
    // Nothing sensible to step: a range that is not finite stays as it is.
    if (!std::isfinite(start) || !std::isfinite(end)) return;
    // While start > 360: start -= 360.
    if (start > 360.0f) start = StepAngleDown(start, 360.0f);
    // While start <= -360: start += 360.
    if (start <= -360.0f) {
        start = StepAngleUp(start, -360.0f);
        if (start == -360.0f) start += 360.0f;
    }
    // While start > end: end += 360.
    if (start > end) end = StepAngleUp(end, start);
    // While end - start > 360: end -= 360.
    if (end - start > kFarTurns) {
        end = std::fmod(end, 360.0f);
        while (end < start) end += 360.0f;
    }
    while (end - start > 360.0f) end -= 360.0f;
}

int32_t AddCap(Vxc_FaceMesh& mesh, const Vec3& centre, const Vec3& normal, const Vec3* rim, int32_t steps) {
    if (steps < 0 || (steps > 0 && !rim)) return VXE_BAD_POSITION;
    for (int32_t j = 1; j <= steps; ++j) {
        int32_t rc = mesh.beginRun();
        for (const Vec3* p : {&centre, &rim[j - 1], &rim[j]}) {
            if (rc < 0) break;
            rc = mesh.findOrAddVertex(*p, normal);
            if (rc >= 0) rc = mesh.addIndex(rc);
        }
        if (rc < 0) return rc;
    }
    return 0;
}

}  // namespace vx
