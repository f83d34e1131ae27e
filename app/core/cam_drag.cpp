/*
 * Turns pointer movement over the drawing areas into calls that change the engine's current view
 * or the plan areas' centre. In area 3 a drag step works from the view stored by
 * Cam_KeepPressView, which must therefore run at the press. In areas 0 to 2 Cam_Drag draws the
 * zoom box, scrolls, or hands over to Cam_OrthoWalk. That walk relies on the distance left in
 * g_walkDistance by Cam_OrthoPlaceEye, so the eye has to be placed before it is walked.
 */
#include "core/cam_drag.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/sel_seam.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

CamDragHooks g_camDragHooks;

namespace {

// The hook may be empty, and calling an empty std::function throws, hence the test.
void RefreshViewDialog() {
    if (g_camDragHooks.refreshViewDialog) g_camDragHooks.refreshViewDialog();
}

// Axes an orthographic area shows: X-Z, Y-Z, X-Y.
constexpr int kU[3] = {0, 1, 0};
constexpr int kV[3] = {2, 2, 1};

// The eye-to-point distance kept by the last eye placement.
float g_walkDistance = 0;

struct View {
    float eye[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
    float fov = 0, roll = 0, distance = 0;
};

View CurrentView() {
    View v;
    Vxi_GetView(0, 0, v.eye, v.dir, &v.fov, &v.roll, &v.distance, nullptr);
    return v;
}

void SetView(const View& v) { Cam_SetCurrentView(v.eye, v.dir, v.fov, v.roll, v.distance); }

void ScenePoint(int16_t area, float x, float y, float* point) { Vxi_GetVirtualCoordinates(area, &x, &y, point); }

// Turns v's direction, in the area's plane, toward p; the direction's
// length in that plane is kept.
void TurnToward(int16_t area, View& v, const float* p) {
    const int u = kU[area], w = kV[area];
    const float du = p[u] - v.eye[u], dw = p[w] - v.eye[w];
    const float reach = std::hypot(du, dw);
    // A point exactly at the eye gives no direction and would divide by zero, so the view stays as
    // it is.
    if (reach <= 0) return;
    // The component across the plane is untouched, so the overall length and tilt survive. In area
    // 2, direction (0.6, 0, 0.8) turned toward an offset of (3, 4) becomes (0.36, 0.48, 0.8).
    const float length = std::hypot(v.dir[u], v.dir[w]);
    v.dir[u] = du / reach * length;
    v.dir[w] = dw / reach * length;
}

}  // namespace

void Cam_KeepPressView() {
    Vxi_GetView(0, 0, g_sel.g_pressUndo[0], g_sel.g_pressDir, &g_mai.g_fieldOfView, &g_sel.g_pressBank,
                &g_sel.g_pressDistance, nullptr);
}

void Cam_SetCurrentView(const float* eye, const float* direction, float fieldOfView, float roll, float distance) {
    const vxb::EngineText name(QString::fromUtf8("現在の視点"));
    Vxi_SetView(0, 0, eye, direction, fieldOfView, roll, distance, name.c_str());
}

void Cam_Drag(int16_t area, float x, float y, float lastX, float lastY, float pressX, float pressY) {
    const ViewModeGlobals& modes = g_viewModes;
    if (area == 3) {
        if (modes.g_zoomClickMode != 0) return;
        const float* eye = g_sel.g_pressUndo[0];
        const float* dir = g_sel.g_pressDir;
        // Each step passes the press view with the whole offset since the press, so rounding does
        // not add up from step to step.
        const float fov = g_mai.g_fieldOfView, roll = g_sel.g_pressBank, distance = g_sel.g_pressDistance;
        if (modes.g_persDragMode == 8) {
            float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, pivot[3];
            Vxi_GetCurrentBoundary(lo, hi);
            // The pivot is the middle of the boundary box: from 2 to 10 on an axis gives 6.
            for (int i = 0; i < 3; ++i) pivot[i] = (lo[i] + hi[i]) / 2;
            Vxi_RotateViewAgainstSelection(eye, dir, distance, pivot, x - pressX, y - pressY);
        } else if (modes.g_persDragMode == 6) {
            // The engine zooms; the field of view is then held to its limits.
            Vxi_WalkAlong(6, eye, dir, fov, roll, distance, x - pressX, y - pressY);
            View v = CurrentView();
            if (v.fov < kCamMinFieldOfView || v.fov > kCamMaxFieldOfView) {
                v.fov = std::clamp(v.fov, kCamMinFieldOfView, kCamMaxFieldOfView);
                SetView(v);
            }
        } else {
            Vxi_WalkAlong(modes.g_persDragMode, eye, dir, fov, roll, distance, x - pressX, y - pressY);
        }
        Drw_RedrawView(3);
        RefreshViewDialog();
        return;
    }
    if (area < 0 || area > 2) return;
    if (modes.g_zoomClickMode == 1) {
        // Exclusive-or drawing undoes itself: the first call removes the box of the last position,
        // the second draws the new one.
        selseam::XorRect(area, static_cast<int32_t>(pressX), static_cast<int32_t>(pressY),
                         static_cast<int32_t>(lastX), static_cast<int32_t>(lastY), kZoomBoxColour);
        selseam::XorRect(area, static_cast<int32_t>(pressX), static_cast<int32_t>(pressY), static_cast<int32_t>(x),
                         static_cast<int32_t>(y), kZoomBoxColour);
        return;
    }
    if (modes.g_zoomClickMode == 2) return;
    if (modes.g_orthoDragMode == 2) {
        // The eye walks freely here: no collision or gravity for this call.
        int32_t collision = 0, gravity = 0;
        // The settings are read before they are switched off so that they can be put back after
        // the walk.
        Vxi_GetWalkThroughMode(&collision, &gravity);
        Vxi_SetWalkThroughMode(0, 0);
        Cam_OrthoWalk(area, x, y);
        Vxi_SetWalkThroughMode(collision, gravity);
        return;
    }
    // Scrolling: the scene point under the last position comes under the
    // pointer.
    float before[3], now[3], centre[3] = {0, 0, 0};
    // Both points must be read before the centre changes, as they are compared under the same
    // mapping. If the pointer went from scene X 10 to 12, the centre moves by -2; the axis the
    // area does not show keeps its value.
    ScenePoint(area, lastX, lastY, before);
    ScenePoint(area, x, y, now);
    Vxi_GetTheCenter(centre);
    for (int i : {kU[area], kV[area]}) centre[i] += before[i] - now[i];
    Vxi_SetTheCenter(centre);
    Drw_RefreshViews(4);
}

void Cam_OrthoPlaceEye(int16_t area, float x, float y) {
    if (area < 0 || area > 2) return;
    float p[3], factor = 1;
    ScenePoint(area, x, y, p);
    Vxi_GetUnitFactor(&factor);
    View v = CurrentView();
    const int u = kU[area], w = kV[area];
    const float du = p[u] - v.eye[u], dw = p[w] - v.eye[w];
    // Closer than this on both axes counts as a press on the eye: with a unit factor of 100 that
    // is under 6 scene units. The view is then not turned, and the zero distance lets
    // Cam_OrthoWalk bring the eye right to the pointer.
    if (std::fabs(du) < 0.06f * factor && std::fabs(dw) < 0.06f * factor) {
        g_walkDistance = 0;
        return;
    }
    g_walkDistance = std::hypot(du, dw);
    TurnToward(area, v, p);
    SetView(v);
}

void Cam_OrthoWalk(int16_t area, float x, float y) {
    if (area < 0 || area > 2) return;
    float p[3];
    ScenePoint(area, x, y, p);
    // Aimed at the pointer first (when the press was not on the eye).
    View v = CurrentView();
    if (g_walkDistance > 0) {
        TurnToward(area, v, p);
        SetView(v);
    }
    // The eye stands the kept distance behind the pointer along the aim,
    // nearer or farther as the pointer moved: a camera on a leash.
    const int u = kU[area], w = kV[area];
    // Dividing by this length makes the aim a unit vector within the plane. With a kept distance
    // of 4 and the pointer 10 ahead along U, the eye goes to 6; with the pointer only 3 ahead it
    // backs off to -1.
    const float h = std::hypot(v.dir[u], v.dir[w]);
    float to[3] = {v.eye[0], v.eye[1], v.eye[2]};
    if (h > 0) {
        to[u] = p[u] - v.dir[u] * g_walkDistance / h;
        to[w] = p[w] - v.dir[w] * g_walkDistance / h;
    } else if (g_walkDistance <= 0) {
        // The view looks straight across the plane, so there is no aim to stand back along; with
        // no distance kept, the eye goes to the pointer itself.
        to[u] = p[u];
        to[w] = p[w];
    }
    Vxi_WalkOrthogonal(area, v.eye, to);
    Drw_RedrawView(3);
    Drw_DrawOrthoGuides();
    // Comes after the walk, so the recorder takes the view just reached.
    if (g_walk.g_walkRecording != 0 && g_camDragHooks.recordView) g_camDragHooks.recordView();
}

float Cam_OrthoWalkDistance() { return g_walkDistance; }

void Cam_MoveRotateOrtho(int16_t area, int16_t shift, float x, float y, float lastX, float lastY, float pressX,
                         [[maybe_unused]] float pressY) {
    if (area < 0 || area > 2) return;
    if (shift & 2) {
        // Only the horizontal offset turns the camera: pressed at 100 and now at 130 gives 30,
        // whatever the vertical movement.
        const float amount = x - pressX;
        Vxi_RotateCamera(area, &amount);
    } else {
        float now[3], before[3];
        ScenePoint(area, x, y, now);
        ScenePoint(area, lastX, lastY, before);
        Vxi_MoveCamera(area, now, before);
    }
    Drw_RefreshViews(4);
    RefreshViewDialog();
}
