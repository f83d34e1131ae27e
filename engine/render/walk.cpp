// Walking exports: the walk kinds with collision and gravity, the straight
// move from a plan view and the turn on the spot.
#include "render/walk.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "geometry/matrix.h"
#include "base/vector.h"
#include "platform/fpflags.h"
#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "render/view_settings.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/select.h"
#include "vxeng_api.h"

namespace vx {

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

WalkClockFn g_walkClock = MonotonicSeconds;

namespace {

struct WalkTimes {
    double slice = 0.0;       // of Vxi_WalkAlong
    double last = 0.0;        // last timed call of Vxi_WalkAlong
    double lastWithin = 0.0;  // the same for Vxi_WalkAlongWithin
};
WalkTimes g_walkTimes;

constexpr Vec3 kDown{0.0f, 0.0f, -1.0f};

// The rays of one walk call: picks in the current parts' subtree, or within
// the current parts' own model and one child's subtree.
struct Rays {
    bool within = false;
    int32_t parts = -1;

    // The distance to the nearest face along the ray; false for no hit (a
    // failing pick counts as none).
    bool cast(const Vec3& origin, const Vec3& direction, float& distance) const {
        PickHit hit;
        int32_t rc = within ? PickSelectWithin(parts, origin, direction, 0, hit)
                            : PickSelect(parts, origin, direction, 0, hit);
        if (rc != 0) return false;
        distance = hit.distance;
        return true;
    }
};

// What a walk call reads of the engine state.
struct Settings {
    float eyeHeight;     // scene units
    float stepHeight;    // scene units
    float eyeMetres;     // as stored
    float nearMargin;    // collision margin
    float sceneSize;     // half the diagonal of the current parts' box
    float width, height; // of the perspective window, 0 without a size
    bool collision, gravity;
};

Settings ReadSettings() {
    const EngineStateBlock& st = EngineState;
    Settings s{};
    s.eyeHeight = MetresToLength(st.eyeHeight, st.unit);
    s.stepHeight = MetresToLength(st.stepHeight, st.unit);
    s.eyeMetres = st.eyeHeight;
    s.nearMargin = st.fixedNear;
    float diagonal = 0.0f;
    if (Vxc_Parts* p = PartsAt(st.currentParts))
        diagonal = Vec3Length(p->getBoundVector(3, 0) - p->getBoundVector(2, 0));
    s.sceneSize = diagonal > 0.0f ? diagonal * 0.5f : st.walkFallbackSize * 0.5f;
    s.width = st.pixelWidth[3] >= 1 ? float(st.pixelWidth[3]) : 0.0f;
    s.height = st.pixelHeight[3] >= 1 ? float(st.pixelHeight[3]) : 0.0f;
    s.collision = st.collision != 0;
    s.gravity = st.gravity != 0;
    return s;
}

float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// A mouse movement as a fraction of the window, times 16; none in a window
// without a size.
float WindowFraction(float movement, float size) { return size > 0.0f ? movement / size * 3200.0f : 0.0f; }

Vec3 TurnAboutVertical(const Vec3& v, double radians) {
    return Vec3RotateByMatrix(v, MakeRotationMatrix(0.0f, 0.0f, static_cast<float>(radians * kRadToDeg)));
}

enum class Clearance { Free, Shortened, Blocked };

// A step of `step` along `direction` from `origin`: free when no obstacle
// lies within the margin beyond the step; shortened to stop 1.5 margins
// before a farther obstacle; blocked when the obstacle is nearer than that.
Clearance CheckStep(const Rays& rays, const Settings& s, const Vec3& origin, const Vec3& direction, float& step) {
    float h = 0.0f;
    if (!rays.cast(origin, direction, h) || !(s.nearMargin + step > h)) return Clearance::Free;
    if (1.5f * s.nearMargin < h) {
        step = h - 1.5f * s.nearMargin;
        return Clearance::Shortened;
    }
    return Clearance::Blocked;
}

// Brings the eye p to eye height above the floor below o (a point at step
// height above the feet), else below p, else above the ground plane.
// The floor test without its first ray: eye height above the floor below
// p, else above the ground plane.
void FloorBelowEye(const Rays& rays, const Settings& s, Vec3& p) {
    float h = 0.0f;
    if (rays.cast(p, kDown, h))
        p.z -= h - s.eyeHeight;
    else
        p.z = s.eyeHeight;
}

void FloorTest(const Rays& rays, const Settings& s, const Vec3& o, Vec3& p) {
    float h = 0.0f;
    if (rays.cast(o, kDown, h))
        p.z -= h - s.stepHeight;
    else
        FloorBelowEye(rays, s, p);
}

struct WalkInput {
    int32_t kind;
    Vec3 eye, direction;
    float fieldOfView, roll, distance;  // degrees, degrees, length
    float d, e;                          // mouse movements in pixels
};

// Kinds 0 and -1: turn and walk, or walk sideways.
int32_t WalkOnFloor(const Rays& rays, const Settings& s, const WalkInput& in, double slice, Vxc_View& view) {
    const float d5 = in.d * 0.005f, e5 = in.e * 0.005f;
    const float t = rays.within ? d5 * 16.0f : WindowFraction(d5, s.width);
    const float a = rays.within ? e5 * 16.0f : WindowFraction(e5, s.height);
    const double angle = in.kind == 0 ? Sign(t) * slice * (t / 18.0) * (t / 18.0) * 0.2 : -90.0 * kDegToRad;
    const Vec3 r = TurnAboutVertical(in.direction, angle);
    if (in.kind == 0) view.setDirection(r.x, r.y, r.z);
    Vec3 m = r * -Sign(a);
    if (s.gravity) {
        const float h = std::sqrt(r.x * r.x + r.y * r.y);
        if (h > 0.0001f) {
            m.x /= h;
            m.y /= h;
        }
        m.z = 0.0f;
    }
    float step = static_cast<float>(s.eyeHeight * (0.05 * a) * (0.05 * a) * slice);
    int32_t result = 0;
    const float lift = s.gravity ? s.eyeHeight - s.stepHeight : 0.0f;
    if (s.collision) {
        const Vec3 origin{in.eye.x, in.eye.y, in.eye.z - lift};
        if (CheckStep(rays, s, origin, m, step) == Clearance::Blocked) {
            // Too close: step back, as far as the way behind allows.
            m = -m;
            result = 1;
            if (CheckStep(rays, s, origin, m, step) == Clearance::Blocked) step = 0.0f;
        }
    }
    Vec3 p = in.eye + m * step;
    if (s.gravity) {
        const Vec3 o{in.eye.x + m.x * step, in.eye.y + m.y * step, in.eye.z - lift + m.z * step};
        FloorTest(rays, s, o, p);
    }
    view.eye = p;
    return result;
}

// Kind -2: up or down.
void WalkVertical(const Rays& rays, const Settings& s, const WalkInput& in, Vxc_View& view) {
    const float e5 = in.e * 0.005f;
    const float v = rays.within ? e5 * 16.0f : WindowFraction(e5, s.height);
    const float sign = Sign(v);
    const Vec3 up{0.0f, 0.0f, sign};
    const Vec3 origin = sign < 0.0f ? Vec3{in.eye.x, in.eye.y, in.eye.z - s.eyeHeight} : in.eye;
    const float q = (v / 16.0f) * (v / 16.0f);
    float step = rays.within ? s.eyeHeight * q * 0.5f : s.eyeMetres * s.sceneSize * q / 32.0f;
    if (s.collision && CheckStep(rays, s, origin, up, step) == Clearance::Blocked) return;
    Vec3 p = in.eye + up * step;
    if (s.gravity) {
        const Vec3 o{in.eye.x, in.eye.y, in.eye.z - (s.eyeHeight - s.stepHeight) + sign * step};
        FloorTest(rays, s, o, p);
    }
    view.eye = p;
}

// Kinds 1 to 7: moves without collision or gravity.
void Fly(const Settings& s, const WalkInput& in, Vxc_View& view) {
    const float d5 = in.d * 0.005f, e5 = in.e * 0.005f;
    const Vec3& eye = in.eye;
    const Vec3& dir = in.direction;
    const float horizontal = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    switch (in.kind) {
    case 1: {  // along the heading in the horizontal plane
        Vec3 n = std::fabs(dir.x) < 0.01f && std::fabs(dir.y) < 0.01f ? Vec3{0.0f, 1.0f, 0.0f}
                                                                       : Vec3Normalized({dir.x, dir.y, 0.0f});
        Vec3 p = eye + n * (e5 * s.sceneSize);
        p.z = eye.z;
        view.eye = p + Vec3{-n.y, n.x, 0.0f} * (d5 * s.sceneSize);
        break;
    }
    case 2: {  // up or down and sideways (no sideways move for a vertical direction)
        Vec3 p = eye;
        p.z += e5 * s.sceneSize;
        if (horizontal > 0.0f) p = p + Vec3{-dir.y / horizontal, dir.x / horizontal, 0.0f} * (d5 * s.sceneSize);
        view.eye = p;
        break;
    }
    case 3: {  // orbit the target point
        float pitch = 0.0f, yaw = 0.0f;
        Vec3 target{};
        ViewAnglesOf(eye, dir, in.distance, pitch, yaw, target);
        pitch = std::clamp(static_cast<float>(pitch + e5 * kRadToDeg), -89.99f, 89.99f);
        yaw = static_cast<float>(yaw - d5 * kRadToDeg);
        Vec3 newDirection{}, newEye{};
        ViewFromAnglesSetHeading(pitch, yaw, target, in.distance, newDirection, newEye);
        view.eye = newEye;
        view.setDirection(newDirection.x, newDirection.y, newDirection.z);
        break;
    }
    case 4:  // along the line of sight
        view.eye = eye - dir * (e5 * s.sceneSize);
        break;
    case 5: {  // look around
        Vec3 r = TurnAboutVertical(dir, d5 * 0.25);
        r.z += e5 * 0.25f;
        view.setDirection(r.x, r.y, r.z);
        break;
    }
    case 6: {  // zoom
        const float f = static_cast<float>(in.fieldOfView * kDegToRad + e5);
        if (f > 0.0f && f < 3.141592653f) view.fieldOfView = f;
        break;
    }
    default:  // 7: bank
        view.roll = static_cast<float>(in.roll * kDegToRad + d5);
        break;
    }
}

int32_t WalkCall(const Rays& rays, WalkInput in, const float* eye, const float* direction) {
    if (in.kind < -3 || in.kind > 7) return ReturnError(VXE_WALK_KIND);
    if (!eye || !direction) return ReturnError(VXE_NONE);
    if (!AllFinite(Floats(eye), Floats(direction), in.fieldOfView, in.roll, in.distance, in.d, in.e))
        return ReturnError(VXE_NOT_FINITE);
    in.eye = {eye[0], eye[1], eye[2]};
    in.direction = {direction[0], direction[1], direction[2]};

    const double now = g_walkClock();
    double& last = rays.within ? g_walkTimes.lastWithin : g_walkTimes.last;
    double slice = g_walkTimes.slice;
    if (in.kind == -3) {
        in.kind = 0;  // the last walk again, with the slice it had
    } else {
        if (EngineState.dragMode == 0) {
            if (!rays.within) g_walkTimes.slice = 0.0;
            last = now;
            ClearFpFlags();
            return ReturnOk(0);
        }
        slice = std::clamp(now - last, 0.0, kMaxWalkSlice);
        last = now;
        if (!rays.within) g_walkTimes.slice = slice;
    }

    Vxc_View* view = g_viewIndex.currentView();
    int32_t result = 0;
    if (view) {
        const Settings s = ReadSettings();
        if (in.kind == 0 || in.kind == -1)
            result = WalkOnFloor(rays, s, in, slice, *view);
        else if (in.kind == -2)
            WalkVertical(rays, s, in, *view);
        else
            Fly(s, in, *view);
    }
    ClearFpFlags();
    return ReturnOk(result);
}

}  // namespace

double WalkSlice() { return g_walkTimes.slice; }

}  // namespace vx

using namespace vx;

extern "C" {

VXEXPORT int32_t Vxi_WalkAlong(int32_t kind, const float* eye, const float* direction, float fieldOfView,
                               float roll, float distance, float d, float e) {
    return WalkCall({false, EngineState.currentParts}, {kind, {}, {}, fieldOfView, roll, distance, d, e}, eye,
                    direction);
}

VXEXPORT int32_t Vxi_WalkAlongWithin(int32_t parts, int32_t kind, const float* eye, const float* direction,
                                     float fieldOfView, float roll, float distance, float d, float e) {
    return WalkCall({true, parts}, {kind, {}, {}, fieldOfView, roll, distance, d, e}, eye, direction);
}

VXEXPORT int32_t Vxi_WalkOrthogonal(int32_t /*window*/, const float* from, const float* to) {
    if (!from || !to) return ReturnError(VXE_NONE);
    if (!AllFinite(Floats(from), Floats(to))) return ReturnError(VXE_NOT_FINITE);
    const Vec3 a{from[0], from[1], from[2]}, b{to[0], to[1], to[2]};
    const Rays rays{false, EngineState.currentParts};
    const Settings s = ReadSettings();
    Vec3 u{};
    float length = Vec3Normalize(b - a, u);
    Vec3 p = b;
    if (s.collision) {
        switch (CheckStep(rays, s, a, u, length)) {
        case Clearance::Blocked:
            ClearFpFlags();
            return ReturnOk(0);
        case Clearance::Shortened:
            p = a + u * length;
            break;
        case Clearance::Free:
            break;
        }
    }
    if (s.gravity) {
        float h = 0.0f;
        const Vec3 o{a.x + u.x * length, a.y + u.y * length, a.z - (s.eyeHeight - s.stepHeight)};
        if (rays.cast(o, kDown, h))
            p.z = a.z - h + s.stepHeight;
        else
            FloorBelowEye(rays, s, p);
    }
    if (Vxc_View* view = g_viewIndex.currentView()) view->eye = p;
    ClearFpFlags();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetWalkSlice(double* slice) {
    if (!slice) return ReturnError(VXE_NONE);
    *slice = g_walkTimes.slice;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_TurnAround(float degrees) {
    if (!AllFinite(degrees)) return ReturnError(VXE_NOT_FINITE);
    if (Vxc_View* view = g_viewIndex.currentView()) {
        Vec3 r = Vec3RotateByMatrix(view->direction, MakeRotationMatrix(0.0f, 0.0f, degrees));
        view->setDirection(r.x, r.y, r.z);
    }
    ClearFpFlags();
    return ReturnOk(0);
}

}  // extern "C"
