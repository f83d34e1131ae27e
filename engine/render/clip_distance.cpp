/*
 * Encloses the current parts' box in a sphere and derives the near and far distances from how far
 * the eye is from its middle. Compute does this in double precision for both routines, which
 * repeat the calculation on each call and narrow one half of the pair to float. A light outside
 * the sphere takes over as its radius, and fixed distances step in where the result could not be
 * used for a projection.
 */
#include "render/clip_distance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/vector.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "render/view_settings.h"
#include "scene/parts.h"
#include "scene/parts_index.h"

namespace vx {
namespace {

constexpr int32_t kPerspective = 3;

struct ClipPair {
    double nearDistance, farDistance;
};

// Falls back from the given view to the current one and then to a default-constructed view, so
// Compute has a view to work with even when none exists.
const Vxc_View& ViewOrCurrent(const Vxc_View* view) {
    static const Vxc_View fallback;
    if (view) return *view;
    const Vxc_View* current = g_viewIndex.currentView();
    return current ? *current : fallback;
}

ClipPair Compute(const Vxc_View& view) {
    const EngineStateBlock& st = EngineState;
    Vec3 lo{0, 0, 0}, hi{0, 0, 0};
    if (Vxc_Parts* parts = PartsAt(st.currentParts)) {
        lo = parts->getBoundVector(2, 0);
        hi = parts->getBoundVector(3, 0);
    }
    const double fov = view.fieldOfView;
    if (st.gridMode & 2) {
        // The perspective grid lies in z = 0 around the orthographic centre.
        const double t = std::tan(fov / 2.0) * view.distance;
        const double pw = st.pixelWidth[kPerspective], ph = st.pixelHeight[kPerspective];
        const double u = pw > 0 && ph > 0 ? t * ph / pw : t;  // a window without a size counts as square
        const EngineStateBlock::Point3& c = st.orthoCentre;
        // Reaches 1.5 times the half width seen at the view's distance: with t = 100 the box
        // extends at least 150 to each side of the centre. The box only grows here, never shrinks.
        lo = {std::min(lo.x, float(c.x - 1.5 * t)), std::min(lo.y, float(c.y - 1.5 * u)), std::min(lo.z, 0.0f)};
        hi = {std::max(hi.x, float(c.x + 1.5 * t)), std::max(hi.y, float(c.y + 1.5 * u)), std::max(hi.z, 0.0f)};
    }
    const Vec3 m = (lo + hi) * 0.5f;
    const double d = Vec3Length(m - view.eye);
    // Half the diagonal, so the sphere about m passes through the corners of the box.
    const double r = Vec3Length(hi - m);

    ClipPair out{};
    const Vxc_Light* light = g_lightIndex.light(g_lightIndex.currentLight);
    const double l = light ? Vec3Length(light->location - m) : 0.0;
    if (light && l > r) {
        out.farDistance = d + l;
        // With the eye nearer to m than the light is, d - l would be negative and put the plane
        // behind the eye.
        out.nearDistance = d >= l ? d - l : st.fixedNear;
    } else {
        out.farDistance = d + r;
        const double near0 = r <= d ? d - r : st.fixedNear;
        // The near distance is held to at least 1% of the far one, then scaled by 15 degrees over
        // the field of view. For d = 100, r = 20 and 30 degrees: max(80, 1.2) * 0.5 = 40, with far
        // at 120.
        out.nearDistance = std::max(near0, 0.01 * (d + r)) * (std::numbers::pi / 12.0) / fov;
    }
    // A projection needs 0 < near < far, both finite: an empty scene seen
    // from its centre (d = r = 0) would give zero distances.
    if (!(out.nearDistance > 0.0) || !std::isfinite(out.nearDistance)) out.nearDistance = st.fixedNear;
    // Runs after the near distance is settled, since it compares against it. The negated
    // comparison also catches a value that is not a number.
    if (!(out.farDistance > out.nearDistance) || !std::isfinite(out.farDistance))
        out.farDistance = std::max(double(st.fixedFar), 2.0 * out.nearDistance);
    return out;
}

}  // namespace

// The fixed value is taken only when the caller allows it and the clipping mode is 1; it is
// returned as stored, without looking at the scene.
float CalcNearClip(int32_t useFixed, const Vxc_View* view) {
    if (useFixed && EngineState.clippingMode == 1) return EngineState.fixedNear;
    return static_cast<float>(Compute(ViewOrCurrent(view)).nearDistance);
}

float CalcFarClip(int32_t useFixed, const Vxc_View* view) {
    if (useFixed && EngineState.clippingMode == 1) return EngineState.fixedFar;
    return static_cast<float>(Compute(ViewOrCurrent(view)).farDistance);
}

void LinkClipDistances() {
    g_calcNearClip = CalcNearClip;
    g_calcFarClip = CalcFarClip;
}

}  // namespace vx
