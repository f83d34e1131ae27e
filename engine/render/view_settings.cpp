/*
 * Relates the pixels of four drawing windows to scene coordinates, and keeps the state this needs
 * in EngineState. SetClippingVolume stores the pixel sizes and derives the orthographic extents
 * and depths, with SceneRadius as the lower bound of each depth; WindowToScene and SceneToWindow
 * then read them, so they return an error code while a window has no size. The perspective window
 * stores only its pixel size, and its camera frame is rebuilt from the current view on each
 * conversion. SetCurrentParts swaps the view, orthographic centre and scale between parts.
 */
#include "render/view_settings.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "geometry/handle_frame.h"
#include "geometry/matrix.h"
#include "render/handle_draw.h"
#include "render/light.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"

namespace vx {

ClipDistanceFn g_calcNearClip = nullptr;
ClipDistanceFn g_calcFarClip = nullptr;

namespace {

constexpr int32_t kWindowCount = 4;
constexpr int32_t kPerspective = 3;

// NaN fails the comparison with zero, so zero, negative, NaN and infinite values are all rejected.
bool PositiveFinite(double v) { return v > 0.0 && std::isfinite(v); }

// The current view, or a default camera when the view rows do not exist.
const Vxc_View& CurrentViewOrDefault() {
    static const Vxc_View fallback;
    const Vxc_View* v = g_viewIndex.currentView();
    return v ? *v : fallback;
}

// The perspective camera of the conversions: eye, panned unit direction,
// up, right = direction x up normalised, far distance and the width of the
// view at the far distance.
struct PerspectiveFrame {
    Vec3 eye, direction, up, right;
    double farDistance, width;
};

PerspectiveFrame MakePerspectiveFrame() {
    const Vxc_View& view = CurrentViewOrDefault();
    PerspectiveFrame f{};
    view.cameraVectors(f.eye, f.direction, f.up);
    Vec3Normalize(f.direction);
    f.right = Vec3Normalized(Vec3Cross(f.direction, f.up));
    f.farDistance = FarClipDistance(1);
    // Both pixel conversions measure on the far plane, and this is its full visible width: a far
    // distance of 100 and a field of 90 degrees give 2 * 100 * tan(45 degrees) = 200.
    f.width = 2.0 * f.farDistance * std::tan(double(view.fieldOfView) / 2.0);
    return f;
}

// A pixel coordinate truncated toward zero, kept within the int32 range.
int32_t PixelOf(double v) {
    // NaN would pass both range tests below, and casting it or an out-of-range double to int32_t
    // is undefined, so all three cases are settled before the cast.
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The window's pixel size, or the code of the side that has none.
int32_t CheckWindow(int32_t window, double& pw, double& ph) {
    if (window < 0 || window >= kWindowCount) return VXE_WINDOW_NUMBER;
    pw = EngineState.pixelWidth[window];
    ph = EngineState.pixelHeight[window];
    if (!(pw >= 1.0)) return VXE_WIDTH;
    if (!(ph >= 1.0)) return VXE_HEIGHT;
    return 0;
}

// The own-view words of a parts: the orthographic centre and scale.
void PackCentreAndScale(int32_t words[4]) {
    const EngineStateBlock& st = EngineState;
    words[0] = std::bit_cast<int32_t>(st.orthoCentre.x);
    words[1] = std::bit_cast<int32_t>(st.orthoCentre.y);
    words[2] = std::bit_cast<int32_t>(st.orthoCentre.z);
    words[3] = std::bit_cast<int32_t>(st.orthoScale);
}

void UnpackCentreAndScale(const int32_t words[4]) {
    EngineStateBlock& st = EngineState;
    st.orthoCentre = {std::bit_cast<float>(words[0]), std::bit_cast<float>(words[1]), std::bit_cast<float>(words[2])};
    st.orthoScale = std::bit_cast<float>(words[3]);
}

Vec3 OrthoCentre() {
    const EngineStateBlock::Point3& c = EngineState.orthoCentre;
    return {c.x, c.y, c.z};
}

}  // namespace

// The null view asks the hook for the current view. Without a hook useFixed has no effect.
float NearClipDistance(int32_t useFixed) {
    return g_calcNearClip ? g_calcNearClip(useFixed, nullptr) : EngineState.fixedNear;
}

float FarClipDistance(int32_t useFixed) {
    return g_calcFarClip ? g_calcFarClip(useFixed, nullptr) : EngineState.fixedFar;
}

// Entry 2 of the table is the metre, so dividing by it turns centimetres into metres: 250 in unit
// 1 gives 250 * 1 / 100 = 2.5. MetresToLength is the inverse and treats bad units the same way, so
// a round trip stays consistent.
float LengthToMetres(float value, int32_t unit) {
    if (unit < 0 || unit >= kUnitCount) unit = 0;
    return static_cast<float>(double(value) * UnitCentimetres[unit] / UnitCentimetres[2]);
}

float MetresToLength(float metres, int32_t unit) {
    if (unit < 0 || unit >= kUnitCount) unit = 0;
    return static_cast<float>(double(metres) * UnitCentimetres[2] / UnitCentimetres[unit]);
}

// Takes the largest candidate, and 0 when there is no view, no parts and no lit light. An eye 100
// from the centre counts as 110, while a box of 3 x 4 x 12 counts as its plain diagonal of 13.
float SceneRadius() {
    Vec3 c = OrthoCentre();
    double r = 0.0;
    if (const Vxc_View* view = g_viewIndex.currentView()) {
        r = std::max(r, 1.1 * Vec3Length(c - view->eye));
        r = std::max(r, 1.1 * Vec3Length(c - view->target()));
    }
    if (Vxc_Parts* parts = PartsAt(EngineState.currentParts)) {
        Vec3 lo = parts->getBoundVector(0, 0);
        Vec3 hi = parts->getBoundVector(1, 0);
        r = std::max(r, double(Vec3Length(hi - lo)));
    }
    // Slots can be empty, so the whole capacity is scanned and null entries are skipped.
    for (int32_t slot = 0; slot < g_lightIndex.capacity(); ++slot) {
        const Vxc_Light* light = g_lightIndex.light(slot);
        if (light && light->on == 1) r = std::max(r, 1.1 * Vec3Length(c - light->location));
    }
    return static_cast<float>(r);
}

int32_t SetClippingVolume(const int32_t sizes[8]) {
    EngineStateBlock& st = EngineState;
    if (st.initialised == 0) return 0;
    // Every width and height divides an extent (or the perspective frustum),
    // so a window must be at least one pixel each way.
    for (int i = 0; i < kWindowCount; ++i)
        if (sizes[2 * i] < 1) return VXE_WIDTH;
    // A second pass, so that a bad width in any window is reported before a bad height, and both
    // passes end before anything is stored.
    for (int i = 0; i < kWindowCount; ++i)
        if (sizes[2 * i + 1] < 1) return VXE_HEIGHT;

    for (int i = 0; i < kWindowCount; ++i) {
        st.pixelWidth[i] = sizes[2 * i];
        st.pixelHeight[i] = sizes[2 * i + 1];
    }
    // Doubles keep the side ratios below from becoming integer divisions. The fourth window needs
    // no extents here, as its width comes from the camera.
    const double w0 = sizes[0], h0 = sizes[1], w1 = sizes[2], h1 = sizes[3], w2 = sizes[4], h2 = sizes[5];
    // The shorter side of the front window spans baseExtent; the side window
    // shares its height, the top window its width.
    if (h0 > w0) {
        st.virtualWidth[0] = st.baseExtent;
        st.virtualHeight[0] = static_cast<float>(st.baseExtent * h0 / w0);
    } else {
        // With baseExtent 10 and a front window of 800 x 600, the height is 10 and the width
        // 13.33.
        st.virtualHeight[0] = st.baseExtent;
        st.virtualWidth[0] = static_cast<float>(st.baseExtent * w0 / h0);
    }
    // Continuing that example, a side window of 300 x 600 gets height 10 and width 5, and a top
    // window of 800 x 400 gets width 13.33 and height 6.67.
    st.virtualHeight[1] = st.virtualHeight[0];
    st.virtualWidth[1] = static_cast<float>(st.virtualHeight[0] * w1 / h1);
    st.virtualWidth[2] = st.virtualWidth[0];
    st.virtualHeight[2] = static_cast<float>(st.virtualWidth[0] * h2 / w2);
    st.currentWindow = 2;

    // Half extents in scene units; they use the virtual sizes, which must therefore be set first.
    const double k = st.orthoScale / 2.0;
    double hw[3], hh[3];
    for (int i = 0; i < 3; ++i) {
        hw[i] = k * st.virtualWidth[i];
        hh[i] = k * st.virtualHeight[i];
    }
    const double r = SceneRadius();
    // Depth runs along Y in the front window, X in the side window and Z in
    // the top window: each takes the extent the other two windows show along
    // that axis.
    const double depth[3] = {std::max({hw[1], hh[2], r}), std::max({hw[0], hw[2], r}),
                             std::max({hh[0], hh[1], r})};
    for (int i = 0; i < 3; ++i) {
        // A window whose depth comes out as zero or not finite keeps its previous range.
        if (!PositiveFinite(depth[i])) continue;
        st.orthoDepthNear[i] = static_cast<float>(depth[i]);
        st.orthoDepthFar[i] = static_cast<float>(depth[i]);
    }
    return 0;
}

int32_t SetCurrentParts(int32_t parts) {
    EngineStateBlock& st = EngineState;
    Vxc_Parts* next = PartsAt(parts);
    if (!next) return VXE_BAD_INDEX;
    if (parts == st.currentParts) return 1;

    Vxc_View* view = g_viewIndex.currentView();
    // Saving has to come before the restore below, which overwrites the same view object, centre
    // and scale. Without a current view nothing is saved, the centre and scale included.
    if (Vxc_Parts* old = PartsAt(st.currentParts)) {
        int32_t words[4];
        PackCentreAndScale(words);
        if (view) old->setOwnView(view, words);
    }
    // The switch stands even when 0 is returned below; the view, centre and scale then carry over
    // from the parts left.
    st.currentParts = parts;

    const Vxc_View* kept = nullptr;
    int32_t words[4] = {};
    if (!next->getOwnView(&kept, words) || !kept) return 0;
    // Without a current view the centre and scale are still restored, and the result is still 1.
    if (view) view->copy(*kept);
    UnpackCentreAndScale(words);
    return 1;
}

float RoundBaseSize(float value) {
    const EngineStateBlock& st = EngineState;
    if (st.baseSizeMode == 0) return value;
    // With a grid interval of 0.5 the step m is 2.5: 4.0 gives trunc(5.25 / 2.5) = 2 steps, so
    // 5.0, and 3.0 gives trunc(4.25 / 2.5) = 1 step, so 2.5.
    double m = 5.0 * st.gridInterval;
    if (!PositiveFinite(m)) return value;  // no grid to round to
    return static_cast<float>(m * std::trunc((value + m / 2.0) / m));
}

int32_t WindowToScene(int32_t window, float px, float py, Vec3& out) {
    double pw = 0, ph = 0;
    if (int32_t code = CheckWindow(window, pw, ph)) return code;
    const EngineStateBlock& st = EngineState;
    const double fx = px / pw - 0.5;  // -0.5 left edge .. 0.5 right edge
    const double fy = 0.5 - py / ph;  // 0.5 top edge .. -0.5 bottom edge
    const Vec3 c = OrthoCentre();
    if (window == kPerspective) {
        PerspectiveFrame f = MakePerspectiveFrame();
        const double across = f.width * fx;
        // f.width / pw is the size of one pixel on the far plane, the same in both directions. A
        // width of 200 in an 800 x 600 window makes the plane 150 high, so the top edge lies 75
        // above the centre.
        const double upward = ph * (f.width / pw) * fy;
        out = f.eye + f.direction * static_cast<float>(f.farDistance) + f.right * static_cast<float>(across) +
              f.up * static_cast<float>(upward);
        return 0;
    }
    const double w = double(st.virtualWidth[window]) * st.orthoScale;
    const double h = double(st.virtualHeight[window]) * st.orthoScale;
    const float horizontal = static_cast<float>(w * fx);
    const float vertical = static_cast<float>(h * fy);
    // The offset points toward the viewer, against each window's line of sight, hence minus Y in
    // the front window but plus X and plus Z in the others.
    const float depth = st.orthoDepthNear[window];
    switch (window) {
    case 0:
        out = {c.x + horizontal, c.y - depth, c.z + vertical};
        break;
    case 1:
        out = {c.x + depth, c.y + horizontal, c.z + vertical};
        break;
    default:
        out = {c.x + horizontal, c.y + vertical, c.z + depth};
        break;
    }
    return 0;
}

int32_t SceneToWindow(int32_t window, const Vec3& p, int32_t& x, int32_t& y) {
    double pw = 0, ph = 0;
    if (int32_t code = CheckWindow(window, pw, ph)) return code;
    const EngineStateBlock& st = EngineState;
    const Vec3 c = OrthoCentre();
    if (window == kPerspective) {
        PerspectiveFrame f = MakePerspectiveFrame();
        Vec3 v = Vec3Normalized(p - f.eye);
        double m = Vec3Dot(v, f.direction);
        // Written as a negated test so that NaN is refused too. It also has to precede the
        // division by m below.
        if (!(m > 0.0)) return VXE_INTERSECTION_BEHIND;
        // Where the ray from the eye through the point meets the far plane,
        // relative to the plane's centre.
        Vec3 q = v * static_cast<float>(f.farDistance / m) - f.direction * static_cast<float>(f.farDistance);
        x = PixelOf(pw * (Vec3Dot(q, f.right) / f.width + 0.5));
        y = PixelOf(ph * (0.5 - Vec3Dot(q, f.up) / (ph * f.width / pw)));
        return 0;
    }
    const double w = double(st.virtualWidth[window]) * st.orthoScale;
    const double h = double(st.virtualHeight[window]) * st.orthoScale;
    // Vertical differences are taken as centre minus point because pixel y grows downwards. The
    // coordinate along the line of sight is ignored, so points at different depths share a pixel.
    double horizontal, vertical;
    switch (window) {
    case 0:
        horizontal = p.x - c.x;
        vertical = c.z - p.z;
        break;
    case 1:
        horizontal = p.y - c.y;
        vertical = c.z - p.z;
        break;
    default:
        horizontal = p.x - c.x;
        vertical = c.y - p.y;
        break;
    }
    // The centre maps to the middle, and a point a quarter of the width to its right lands at 800
    // * 0.75 = 600 in an 800 pixel window. Points outside the window get pixels outside it, not
    // clamped to its edges.
    x = PixelOf(pw * (horizontal / w + 0.5));
    y = PixelOf(ph * (vertical / h + 0.5));
    return 0;
}

void PerspectiveScreenAxes(float out[6]) {
    const Vxc_View& view = CurrentViewOrDefault();
    // The up vector is built from this normalised direction, and the right axis is their cross
    // product in the same order as in MakePerspectiveFrame; swapping the operands would mirror the
    // screen.
    Vec3 d = Vec3Normalized(view.direction);
    Vec3 u = ViewUpVector(d, view.roll, g_viewHeading);
    Vec3 s = Vec3Cross(d, u);
    const float axes[6] = {s.x, u.x, s.y, u.y, s.z, u.z};
    std::copy(axes, axes + 6, out);
}

void LinkViewSettingsSeams() {
    // Clone and destroy belong together: a view obtained through the first hook is released with
    // delete by the second. Null gives null in one and does nothing in the other.
    g_partsSeams.viewClone = [](const Vxc_View* view) -> Vxc_View* { return view ? view->clone() : nullptr; };
    g_partsSeams.viewDestroy = [](Vxc_View* view) { delete view; };
    g_partsSeams.calcHandleFrame = CalcHandleFrame;
    g_partsSeams.drawSelectionHandles = DrawSelectionHandles;
}

}  // namespace vx
