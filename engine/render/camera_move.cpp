/*
 * Turns the current view about a pivot or its own eye, drags its eye or target in a plan window,
 * and fits a box into the perspective window or the plan windows. The exported functions check
 * their arguments first and then change the current view or the shared engine state; without a
 * current view the camera moves do nothing and return 0. A view is held as eye, direction and
 * distance, so its target is worked out as eye + direction * distance and turned back into those
 * three after a move. Both fits take their box from FitBox, which builds on SelectionBounds. Drags
 * also depend on state kept between calls.
 */
#include "render/camera_move.h"

#include <algorithm>
#include <cmath>

#include "geometry/matrix.h"
#include "platform/fpflags.h"
#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "vxeng_api.h"

namespace vx {

namespace {

// The camera drag of the plan windows: the last mouse point handled and
// what the drag under way moves.
enum : int32_t { kDragEye = 0, kDragTarget = 1, kDragBoth = 2 };
// Outlives a single call, because a drag arrives as a series of separate Vxi_MoveCamera calls and
// the choice of what to move must hold until the series ends.
struct CameraDrag {
    Vec3 lastPoint{0.0f, 0.0f, 0.0f};
    int32_t handle = kDragEye;
};
CameraDrag g_cameraDrag;

constexpr int32_t kPerspectiveWindow = 3;

// The two coordinates of a plan window's plane: x and z, y and z, x and y.
struct PlaneAxes {
    // Pointers to members let the same drag code both read and write the two coordinates, while
    // the third, which the window does not show, stays as it is.
    float Vec3::*first;
    float Vec3::*second;
};
PlaneAxes AxesOf(int32_t window) {
    switch (window) {
    case 0: return {&Vec3::x, &Vec3::z};
    case 1: return {&Vec3::y, &Vec3::z};
    // Window 2 lands here; Vxi_MoveCamera turns away numbers outside 0 to 2 before asking.
    default: return {&Vec3::x, &Vec3::y};
    }
}

// The hit area is a square of half side `tolerance`, and depth is ignored, since a plan window
// cannot tell points apart along it. The comparison is strict, so a tolerance of 0 hits nothing.
bool Near(const Vec3& a, const Vec3& b, PlaneAxes ax, float tolerance) {
    return std::fabs(a.*ax.first - b.*ax.first) < tolerance && std::fabs(a.*ax.second - b.*ax.second) < tolerance;
}

// Any coordinate differs by more than 0.001.
bool Apart(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) > 0.001f || std::fabs(a.y - b.y) > 0.001f || std::fabs(a.z - b.z) > 0.001f;
}

// The box of a fit: the selection's, or +-2 grid intervals about the origin
// for a box that is zero in all six values.
void FitBox(int32_t whole, Vec3& lo, Vec3& hi) {
    // The zeros must come first: SelectionBounds leaves lo and hi alone when it finds no box, and
    // the test below then sees zeros and supplies the grid box. With a grid interval of 10 that
    // box runs from -20 to 20 on each axis.
    lo = hi = {0.0f, 0.0f, 0.0f};
    SelectionBounds(whole, lo, hi);
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    if (lo == zero && hi == zero) {
        const float g = 2.0f * EngineState.gridInterval;
        lo = {-g, -g, -g};
        hi = {g, g, g};
    }
}

float Largest(const Vec3& v) { return std::max({v.x, v.y, v.z}); }

}  // namespace

// Tries the selected parts, then the selected shape, then the current parts. Bound vectors 0 and 1
// are the low and high corners in the parent's coordinates, 2 and 3 those of the parts' own box.
bool SelectionBounds(int32_t whole, Vec3& lo, Vec3& hi) {
    const EngineStateBlock& st = EngineState;
    if (whole == 0) {
        if (Vxc_Parts* selected = PartsAt(st.selectedParts)) {
            lo = selected->getBoundVector(0, 0);
            hi = selected->getBoundVector(1, 0);
            return true;
        }
        // A negative index means no shape is selected. Once one is selected, failing to find it
        // ends the search with false instead of falling through to the current parts' box.
        if (st.selectedShape >= 0) {
            Vxc_Parts* current = PartsAt(st.currentParts);
            Vxc_Model* model = current ? ModelAt(current->modelIndex()) : nullptr;
            Vxc_Shape* shape = model ? model->shape(st.selectedShape) : nullptr;
            if (!shape) return false;
            lo = shape->getBoundVector(0, 0);
            hi = shape->getBoundVector(1, 0);
            return true;
        }
    }
    Vxc_Parts* current = PartsAt(st.currentParts);
    if (!current) return false;
    lo = current->getBoundVector(2, 0);
    hi = current->getBoundVector(3, 0);
    return true;
}

// Splits the offset from the pivot into a length and two angles, steps the angles and rebuilds the
// offset with the same length, so repeated turns do not drift towards or away from the pivot.
Vec3 OrbitPoint(const Vec3& point, const Vec3& pivot, float yawStep, float pitchStep) {
    Vec3 u{};
    const float r = Vec3Normalize(point - pivot, u);
    // A point on the pivot has no direction to take angles from; it comes back unchanged and the
    // remembered heading is not touched.
    if (r == 0.0f) return point;
    float pitch = 0.0f, yaw = 0.0f;
    Vec3 unused{};
    ViewAnglesOf(pivot, u, 0.0f, pitch, yaw, unused);
    // At exactly 90 degrees the cosine below would be 0 and the yaw would no longer affect the
    // result, so the pitch stops just short of the vertical.
    pitch = std::clamp(static_cast<float>(pitch + pitchStep * kRadToDeg), -89.98f, 89.98f);
    yaw = static_cast<float>(yaw - yawStep * kRadToDeg);
    // The rebuilt offset points against the yaw: pitch 0 and yaw 0 give (-1, 0, 0), a heading of
    // 180. When one rotation orbits both eye and target, the later call decides the heading.
    g_viewHeading = yaw + 180.0f;
    const double p = pitch * kDegToRad, y = yaw * kDegToRad;
    const Vec3 turned = Vec3Normalized({static_cast<float>(-std::cos(p) * std::cos(y)),
                                        static_cast<float>(-std::cos(p) * std::sin(y)),
                                        static_cast<float>(-std::sin(p))});
    ClearFpFlags();
    return pivot + turned * r;
}

// Turns each corner and window side into a lower limit on the distance and returns the largest.
// With the direction straight ahead, a tangent of 0.5 and a corner 10 nearer than the centre and
// 10 to the right, the limit is (0.5 * -10 - 10) / -0.5 = 30: the corner then lies 20 ahead, where
// half the window spans 10.
float DistanceShowingBox(const Vec3& lo, const Vec3& hi, const Vxc_View& view, float aspect) {
    Vec3 eye{}, forward{}, up{};
    view.cameraVectors(eye, forward, up);
    Vec3Normalize(forward);
    const Vec3 right = Vec3Normalized(Vec3Cross(forward, up));
    const Vec3 centre = Vec3Midpoint(lo, hi);
    const double across = std::tan(double(view.fieldOfView) / 2.0);
    // Same order as the axes below: the field of view spans the width, so the upward tangent is
    // scaled by height / width.
    const double tangents[2] = {across, across * aspect};
    const Vec3 axes[2] = {right, up};
    // A corner k (from the centre) seen from centre - direction * dist lies
    // at k + direction * dist from the eye; for each side of the window,
    // s * (that . axis) <= tangent * (that . forward) bounds dist below
    // when dist's factor is negative.
    const double directionForward = Vec3Dot(view.direction, forward);
    // Starting at 0 keeps the result from going negative when no side demands any distance.
    double need = 0.0;
    // The three low bits of c choose low or high for x, y and z, which runs through all eight
    // corners.
    for (int32_t c = 0; c < 8; ++c) {
        const Vec3 k = Vec3{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z} - centre;
        const double kForward = Vec3Dot(k, forward);
        for (int32_t a = 0; a < 2; ++a) {
            const double kSide = Vec3Dot(k, axes[a]), directionSide = Vec3Dot(view.direction, axes[a]);
            for (double s : {-1.0, 1.0}) {
                const double factor = s * directionSide - tangents[a] * directionForward;
                // A factor of 0 or more means that backing off does not bring the corner inside
                // this side, so it sets no lower limit.
                if (factor < 0.0) need = std::max(need, (tangents[a] * kForward - s * kSide) / factor);
            }
        }
    }
    return static_cast<float>(need);
}

}  // namespace vx

using namespace vx;

extern "C" {

// Orbits the eye and the target about the pivot separately and takes the new direction from one to
// the other. The eye, direction and distance come from the caller, not from the view; the view
// receives the new eye and direction, while its stored distance is not written.
VXEXPORT int32_t Vxi_RotateViewAgainstSelection(const float* eye, const float* direction, float distance,
                                                const float* pivot, float dx, float dy) {
    if (!eye || !direction || !pivot) return ReturnError(VXE_NONE);
    if (!AllFinite(Floats(eye), Floats(direction), distance, Floats(pivot), dx, dy)) return ReturnError(VXE_NOT_FINITE);
    Vxc_View* view = g_viewIndex.currentView();
    if (!view) return ReturnOk(0);
    const Vec3 e{eye[0], eye[1], eye[2]}, d{direction[0], direction[1], direction[2]};
    const Vec3 c{pivot[0], pivot[1], pivot[2]};
    // Radians per unit of movement: dx = 100 gives 0.5, about 28.6 degrees. The sign of dy is
    // reversed.
    const float a = dx * 0.005f, b = dy * -0.005f;
    const float reach = Vec3Length(c - e);
    const Vec3 target = e + d * distance;
    // An eye within 0.001 of the pivot on every axis stays put, as its tiny offset would give
    // meaningless angles; the target is treated alike.
    const Vec3 newEye = Apart(e, c) ? OrbitPoint(e, c, a, b) : e;
    view->eye = newEye;
    // A target beyond the pivot turns the other way up.
    const Vec3 newTarget = Apart(target, c) ? OrbitPoint(target, c, a, distance <= reach ? b : -b) : target;
    const Vec3 look = newTarget - newEye;
    view->setDirection(look.x, look.y, look.z);
    ClearFpFlags();
    return ReturnOk(0);
}

// Continues the drag under way when `previous` equals the point handled last, and otherwise starts
// a new one. Callers must therefore pass each call's `point` unchanged as `previous` of the next.
VXEXPORT int32_t Vxi_MoveCamera(int32_t window, const float* point, const float* previous) {
    if (window < 0 || window > 2) return ReturnError(VXE_WINDOW_NUMBER);
    if (!point || !previous) return ReturnError(VXE_NONE);
    if (!AllFinite(Floats(point), Floats(previous))) return ReturnError(VXE_NOT_FINITE);
    Vxc_View* view = g_viewIndex.currentView();
    if (!view) return ReturnOk(0);
    const PlaneAxes ax = AxesOf(window);
    const Vec3 p1{point[0], point[1], point[2]}, p0{previous[0], previous[1], previous[2]};
    // The reach of a grab grows with the plan scale: at an orthoScale of 100 it is 9 units.
    const float tolerance = EngineState.orthoScale * 0.09f;
    Vec3 e = view->eye;
    Vec3 t = e + view->direction * view->distance;
    CameraDrag& drag = g_cameraDrag;
    // Compared exactly, and only in the window's plane, so a differing depth does not break a
    // drag.
    if (p0.*ax.first != drag.lastPoint.*ax.first || p0.*ax.second != drag.lastPoint.*ax.second) {
        // A new drag: grab the target, else the eye, else both.
        drag.handle = Near(t, p0, ax, tolerance) ? kDragTarget : Near(e, p0, ax, tolerance) ? kDragEye : kDragBoth;
    }
    const float m1 = p1.*ax.first - p0.*ax.first, m2 = p1.*ax.second - p0.*ax.second;
    // The two tests are written as exclusions so that kDragBoth passes both and moves the whole
    // camera without changing its direction or distance.
    if (drag.handle != kDragTarget) {
        e.*ax.first += m1;
        e.*ax.second += m2;
    }
    if (drag.handle != kDragEye) {
        t.*ax.first += m1;
        t.*ax.second += m2;
    }
    view->eye = e;
    Vec3 look{};
    // Either end may have moved, so the distance is measured afresh; Vec3Normalize returns the
    // length and leaves the unit vector in look.
    view->distance = Vec3Normalize(t - e, look);
    // An eye dragged onto the target keeps the direction it had.
    if (view->distance > 0.0f) view->setDirection(look.x, look.y, look.z);
    drag.lastPoint = p1;
    ClearFpFlags();
    return ReturnOk(0);
}

// Turns only the direction. The eye and distance stay, so the target swings round the eye.
VXEXPORT int32_t Vxi_RotateCamera(int32_t kind, const float* amount) {
    if (kind < 0 || kind > 3) return ReturnError(VXE_WINDOW_NUMBER);
    if (!amount) return ReturnError(VXE_NONE);
    if (!AllFinite(*amount)) return ReturnError(VXE_NOT_FINITE);
    Vxc_View* view = g_viewIndex.currentView();
    if (!view) return ReturnOk(0);
    // One unit of amount is 0.01 radian, about 0.573 degrees.
    const float degrees = static_cast<float>(*amount * 0.01 * kRadToDeg);
    // Kind 3 passes the range check but sets no angle, so its rotation is by zero.
    Vec3 angles{0.0f, 0.0f, 0.0f};
    if (kind == 0) angles.y = degrees;  // front window: about Y
    if (kind == 1) angles.x = degrees;  // side window: about X
    if (kind == 2) angles.z = degrees;  // top window: about Z
    const Vec3 r = Vec3RotateByMatrix(view->direction, MakeRotationMatrix(angles));
    view->setDirection(r.x, r.y, r.z);
    ClearFpFlags();
    return ReturnOk(0);
}

// Resets the direction alone; the eye that ViewFromAngles also computes is dropped, and the view
// keeps its own eye and distance.
VXEXPORT int32_t Vxi_ViewInitialize(void) {
    if (Vxc_View* view = g_viewIndex.currentView()) {
        Vec3 direction{}, eye{};
        ViewFromAngles(45.0f, -45.0f, {0.0f, 0.0f, 0.0f}, 0.0f, direction, eye);
        view->setDirection(direction.x, direction.y, direction.z);
    }
    ClearFpFlags();
    return ReturnOk(0);
}

// Places the eye by a quick estimate from the largest half extent, then moves it further back if
// the exact corner test asks for more. The direction is kept and the box centre becomes the
// target.
VXEXPORT int32_t Vxi_ViewWholePerspective(int32_t whole, float fieldOfView, float factor) {
    if (!AllFinite(fieldOfView, factor)) return ReturnError(VXE_NOT_FINITE);
    Vxc_View* view = g_viewIndex.currentView();
    if (!view) return ReturnOk(0);
    // The argument is in degrees while the view stores radians; 0 means keep the view's present
    // angle.
    if (fieldOfView == 0.0f) fieldOfView = static_cast<float>(view->fieldOfView * kRadToDeg);
    if (!(fieldOfView > 0.0f && fieldOfView < 180.0f)) return ReturnError(VXE_FIELD_OF_VIEW);
    Vec3 lo{}, hi{};
    FitBox(whole, lo, hi);
    const Vec3 centre = Vec3Midpoint(lo, hi);
    float m = Largest((hi - lo) * 0.5f);
    const EngineStateBlock& st = EngineState;
    const float w = float(st.pixelWidth[kPerspectiveWindow]), h = float(st.pixelHeight[kPerspectiveWindow]);
    // The field of view spans the width, so a window wider than high shows less vertically. At 800
    // by 400 a half extent of 5 counts as 10.
    if (h >= 1.0f && h < w) m = m * w / h;
    // Must be stored before DistanceShowingBox runs, which reads the angle from the view.
    view->fieldOfView = static_cast<float>(fieldOfView * kDegToRad);
    // For a half extent of 10, a field of view of 90 degrees and factor 1 this gives 10 / 1 * 1.6
    // = 16.
    float distance = static_cast<float>(m / std::tan(view->fieldOfView / 2.0) * 1.6 * factor);
    // The margin above is too small for a box seen across its corners: the
    // view backs off until the whole box shows (with a hair to spare).
    if (w >= 1.0f && h >= 1.0f)
        distance = std::max(distance, DistanceShowingBox(lo, hi, *view, h / w) * 1.02f * factor);
    view->eye = centre - view->direction * distance;
    view->distance = distance;
    ClearFpFlags();
    return ReturnOk(0);
}

// Gives the three plan windows one common centre and scale, using the largest scale any of them
// needs.
VXEXPORT int32_t Vxi_ViewWholeOrthogonal(int32_t whole) {
    EngineStateBlock& st = EngineState;
    Vec3 lo{}, hi{};
    FitBox(whole, lo, hi);
    // In this mode the box is stretched to take in the eye, so that the camera stays within the
    // fitted area.
    if (st.cameraMode == 1) {
        if (const Vxc_View* view = g_viewIndex.currentView()) {
            const Vec3& e = view->eye;
            lo = {std::min(lo.x, e.x), std::min(lo.y, e.y), std::min(lo.z, e.z)};
            hi = {std::max(hi.x, e.x), std::max(hi.y, e.y), std::max(hi.z, e.z)};
        }
    }
    const Vec3 centre = Vec3Midpoint(lo, hi);
    st.orthoCentre = {centre.x, centre.y, centre.z};
    const Vec3 extent = hi - lo;
    // Extents along each window's horizontal and vertical, in the same axis order as AxesOf.
    const float across[3] = {extent.x, extent.y, extent.x};
    const float upward[3] = {extent.z, extent.z, extent.y};
    float scale = 0.0f;
    for (int32_t w = 0; w < 3; ++w) {
        const float vw = st.virtualWidth[w], vh = st.virtualHeight[w];
        // A window without a size has no say, and skipping it also avoids a division by zero.
        if (!(vw > 0.0f && vh > 0.0f)) continue;
        // up / across > vh / vw, without dividing by a zero extent.
        const float s = upward[w] * vw > across[w] * vh ? upward[w] / vh * 1.8f : across[w] / vw * 1.8f;
        // The side that fills its window more decides, with a margin of 1.8: an extent of 10 over
        // a virtual width of 1 asks for a scale of 18.
        scale = std::max(scale, s);
    }
    // A box without extent, no usable window or an overflow leaves the previous scale standing.
    if (scale > 0.0f && std::isfinite(scale)) st.orthoScale = scale;
    st.currentWindow = 2;
    // Has to follow the scale update, because the automatic interval is derived from the new
    // visible size of window 0.
    if (st.cameraMode == 0 && (st.gridMode & 4) != 0)
        st.gridInterval = AutoGridInterval(st.orthoScale * std::min(st.virtualWidth[0], st.virtualHeight[0]));
    ClearFpFlags();
    return ReturnOk(0);
}

// The arrays are read as well as written: they seed lo and hi, so when there is no box the caller
// gets its own values back, still with 0 as the return.
VXEXPORT int32_t Vxi_GetCurrentBoundary(float* minimum, float* maximum) {
    if (!minimum || !maximum) return ReturnError(VXE_NONE);
    Vec3 lo{minimum[0], minimum[1], minimum[2]}, hi{maximum[0], maximum[1], maximum[2]};
    SelectionBounds(0, lo, hi);
    minimum[0] = lo.x, minimum[1] = lo.y, minimum[2] = lo.z;
    maximum[0] = hi.x, maximum[1] = hi.y, maximum[2] = hi.z;
    return ReturnOk(0);
}

}  // extern "C"
