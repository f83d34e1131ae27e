/*
 * Turns mouse presses, moves and releases in the four areas into camera drags, zooms, walk steps
 * and measurements for edit states 0, 14, 15 and 19. Mai_OtherStateMouse is the way in: it passes
 * foreign events to a hook and sends its own to Down, Move or one of the Up routines. These share
 * the press record (press point, last point, drag state), the view modes, and the measuring fields
 * of g_mai. The zoom box and the measuring line are erased by drawing them again, so every draw
 * needs its match at unchanged coordinates.
 */
#include "mainwindow/mai_view_mouse.h"

#include <cmath>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cam_drag.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/control_set.h"
#include "core/drw_coords.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/sel_seam.h"
#include "core/utl_helpers.h"
#include "core/utl_input.h"
#include "mainwindow/mai_clicks.h"
#include "core/mai_menus.h"
#include "vxeng_api.h"

namespace {

// Pointer offsets: the camera-drag pointer, the scroll and zoom pointers,
// the measuring pointer.
constexpr float kCameraHotSpot = 11;
constexpr float kZoomHotSpot = 4;
constexpr float kMeasureHotSpot = 10;
// One zoom step; two steps halve or double the unit factor.
constexpr float kSqrt2 = 1.41421356f;
constexpr float kMinFactor = 1e-5f;
constexpr float kMaxFactor = 8e10f;

// The two scene axes an area shows, by area number: area 0 shows X and Z, area 1 Y and Z, area 2 X
// and Y.
constexpr int kU[3] = {0, 1, 0};
constexpr int kV[3] = {2, 2, 1};

bool ZoomOff() { return g_viewModes.g_zoomClickMode == 0; }
// Needs click zoom off, so a release in camera mode never also zooms.
bool CameraMode(int16_t area) { return area <= 2 && ZoomOff() && g_viewModes.g_orthoDragMode == 2; }
bool Playing() { return g_walk.g_walkPlaying != 0; }

int32_t I(float v) { return static_cast<int32_t>(v); }

// The zoom box from the press point to the last point (drawn again: erased).
void ZoomBox(int16_t area) {
    const MaiPressRecord& p = Mai_PressRecord();
    selseam::XorRect(area, I(p.pressX - kZoomHotSpot), I(p.pressY - kZoomHotSpot), I(p.lastX - kZoomHotSpot),
                     I(p.lastY - kZoomHotSpot), kZoomBoxColour);
}

// In camera mode the view is kept before the eye moves to the pointer, and g_orthoEyePlaced
// becomes non-zero, which Move requires before it calls Cam_OrthoWalk. Otherwise the centre is
// kept for the drag that may follow.
void PressOrtho(int16_t area, float x, float y) {
    if (CameraMode(area)) {
        Cam_KeepPressView();
        Cam_OrthoPlaceEye(area, x - kCameraHotSpot, y - kCameraHotSpot);
        Drw_DrawOrthoGuides();
        g_maiClicks.g_orthoEyePlaced = -1;
        return;
    }
    Cam_KeepCenter();
    if (g_viewModes.g_zoomClickMode == 1) ZoomBox(area);
}

void Down(int16_t area, float x, float y) {
    const int16_t state = g_cmd.g_editState;
    if (state == 0 || state == 14) {
        if (area == 3)
            Cam_KeepPressView();
        else
            PressOrtho(area, x, y);
    } else if (state == 15) {
        // While the walk plays, a press keeps no view and starts no drag of the plan areas; Move
        // then only looks around in area 3.
        if (Playing()) return;
        Cam_KeepPressView();
        Vxi_WalkAlong(1, g_sel.g_pressUndo[0], g_sel.g_pressDir, g_mai.g_fieldOfView, g_sel.g_pressBank,
                      g_sel.g_pressDistance, 0, 0);
        if (area != 3) PressOrtho(area, x, y);
    } else if (state == 19) {
        // The press of the second click takes the line off and clears measureCount, so that
        // UpMeasure can finish without drawing.
        if (g_mai.measureClickCount == 1 && g_mai.measureClickPane == area && g_mai.measureCount == 1) {
            Drw_DrawMeasureLine(area);
            g_mai.measureCount = 0;
        }
    }
}

// The same offset comes off all three points, so distances between them stay as they were: 104 to
// 114 with offset 4 becomes 100 to 110.
void DragOrtho(int16_t area, float x, float y, float offset) {
    const MaiPressRecord& p = Mai_PressRecord();
    Cam_Drag(area, x - offset, y - offset, p.lastX - offset, p.lastY - offset, p.pressX - offset, p.pressY - offset);
    Drw_DrawOrthoGuides();
}

// Turns the distance from the press point into two angles in degrees, both measured against the
// height of area 3: with a height of 400, 200 pixels give arcsin 0.5, or 30 degrees. Without a
// host the height is 0 and nothing happens, which also avoids the division. UpWalk sets the angles
// back to zero on release.
void LookAround(float x, float y) {
    const MaiPressRecord& p = Mai_PressRecord();
    const DrwAreaHost* host = Drw_Host();
    const float h = host ? static_cast<float>(host->areaSize(3).height()) : 0.0f;
    if (h <= 0) return;
    g_maiClicks.panning[0] = static_cast<float>(Utl_ArcSin((y - p.pressY) / h) * 180 / kUtlPi);
    g_maiClicks.panning[1] = static_cast<float>(Utl_ArcSin((x - p.pressX) / h) * 180 / kUtlPi);
    Vxi_SetPanning(g_maiClicks.panning[0], -g_maiClicks.panning[1]);
}

// Works only between the first and second click, in the area of the first. The old line must be
// drawn over before MeasureX and MeasureY change, since it could not be erased from the new end
// point; measureCount tells whether there is one.
void MeasureMove(int16_t area, float x, float y) {
    MaiGlobals& m = g_mai;
    if (m.measureClickCount != 1 || m.measureClickPane != area) return;
    Cmd_ShowMessage(Mai_MeasureText(area, m.oldMeasureX, m.oldMeasureY, x, y));
    if (m.measureCount == 1) Drw_DrawMeasureLine(area);
    m.MeasureX = x;
    m.MeasureY = y;
    Drw_DrawMeasureLine(area);
    m.measureCount = 1;
}

void Move(int16_t area, float x, float y) {
    const int16_t state = g_cmd.g_editState;
    const MaiPressRecord& p = Mai_PressRecord();
    if (state == 19) {
        // Measuring follows the pointer with no drag under way; the other states below need one.
        if (p.drag == MaiDragState::Idle) MeasureMove(area, x, y);
        return;
    }
    if (p.drag != MaiDragState::Dragging) return;
    if (state == 0 || state == 14) {
        if (area == 3) {
            Cam_Drag(3, x, y, p.lastX, p.lastY, p.pressX, p.pressY);
        } else {
            Drw_DragMoved(area);
            DragOrtho(area, x, y, CameraMode(area) ? kCameraHotSpot : kZoomHotSpot);
        }
    } else if (state == 15) {
        if (Playing()) {
            if (area == 3) LookAround(x, y);
        } else if (area == 3 || CameraMode(area)) {
            if (g_maiClicks.g_orthoEyePlaced != 0) Cam_OrthoWalk(area, x - kCameraHotSpot, y - kCameraHotSpot);
        } else {
            DragOrtho(area, x, y, kZoomHotSpot);
        }
    }
}

// More than 5 pixels in one direction is enough: 3 by 40 passes, 5 by 5 does not.
bool BoxLargeEnough() {
    const MaiPressRecord& p = Mai_PressRecord();
    return std::fabs(p.pressX - p.lastX) > 5 || std::fabs(p.pressY - p.lastY) > 5;
}

// Click zoom and zoom box of a release; the undo kind they record goes to
// `undo`. True when either took place.
bool ReleaseZoom(int16_t area, float x, float y, bool dragged, int16_t& undo, bool refreshState) {
    // Mode 2 zooms on any release, mode 1 only on one without a drag; a mode 1 drag in areas 0..2
    // ends a zoom box instead. A box that is too small still returns true but leaves `undo` alone,
    // so callers test `undo` before storing it.
    const int16_t zoom = g_viewModes.g_zoomClickMode;
    bool done = false;
    if ((zoom == 1 && !dragged) || zoom == 2) {
        int16_t kind;
        if (area == 3) {
            Mai_ZoomAtPoint();
            kind = 3;
            undo = 6;
        } else {
            Mai_OrthoClickZoom(area, x, y);
            kind = 4;
            undo = 7;
        }
        Drw_RefreshViews(kind);
        Drw_DrawOrthoGuides();
        if (refreshState) {
            // Stored before the current edit state is set again, so that call already finds the
            // new undo kind.
            g_cmd.g_lastUndoKind = undo;
            Cmd_SetEditState(g_cmd.g_editState);
        }
        done = true;
    }
    if (dragged && area <= 2 && zoom == 1) {
        // Erases the box before Mai_FitZoomBox changes the view under it.
        ZoomBox(area);
        if (BoxLargeEnough()) {
            Mai_FitZoomBox(area);
            Drw_RefreshViews(4);
            undo = 7;
        }
        return true;
    }
    return done;
}

void UpViewState(int16_t area, float x, float y, bool dragged) {
    g_maiClicks.g_orthoEyePlaced = 0;
    int16_t undo = 0;
    ReleaseZoom(area, x, y, dragged, undo, true);
    const bool boxed = dragged && area <= 2 && g_viewModes.g_zoomClickMode == 1;
    if (boxed) {
        // Zero means the box was too small and nothing was zoomed; the previous undo kind then
        // stands.
        if (undo) g_cmd.g_lastUndoKind = undo;
    } else if (!dragged) {
        // A camera click: the other areas follow once the pointer rests.
        if (CameraMode(area)) {
            Drw_CameraClickReleased();
            g_cmd.g_lastUndoKind = 6;
            Cmd_SetEditState(g_cmd.g_editState);
        }
    } else {
        Drw_RefreshViews(area);
        if (area == 3) {
            g_cmd.g_lastUndoKind = 6;
            Drw_DrawOrthoGuides();
        } else if (CameraMode(area)) {
            // A camera drag in a plan area changes what area 3 shows, so that is redrawn as well.
            Drw_RefreshViews(3);
            g_cmd.g_lastUndoKind = 6;
        } else {
            g_cmd.g_lastUndoKind = 7;
        }
    }
    // In state 14 the hook runs after a release in area 3 or with g_orthoDragMode 2, if one is
    // set.
    if (g_cmd.g_editState == 14 && (area == 3 || g_viewModes.g_orthoDragMode == 2) &&
        g_maiClickHooks.scheduleSetView)
        g_maiClickHooks.scheduleSetView();
}

// During play only area 3 reacts: a click may run its action, and the look-around angles return to
// zero. With the walk stopped, the release records an undo kind for the plan areas (6 for a camera
// move, 7 or the zoom's own kind otherwise), redraws area 3 and enables both undo controls.
void UpWalk(int16_t area, float x, float y, bool dragged) {
    if (Playing()) {
        if (area != 3) return;
        if (!dragged && g_mai.g_walkClickMode == 1) Mai_ClickAction();
        g_maiClicks.panning[0] = g_maiClicks.panning[1] = 0;
        Vxi_SetPanning(0, 0);
        return;
    }
    if (area == 3) {
        if (!dragged && g_mai.g_walkClickMode == 1) Mai_ClickAction();
        if (dragged) Drw_RefreshViews(3);
    } else if (CameraMode(area)) {
        g_cmd.g_undoKind = 6;
        Drw_RefreshViews(3);
    } else {
        g_maiClicks.g_orthoEyePlaced = 0;
        int16_t undo = 0;
        if (ReleaseZoom(area, x, y, dragged, undo, false)) {
            if (undo) g_cmd.g_undoKind = undo;
        } else {
            if (dragged) Drw_RefreshViews(area);
            g_cmd.g_undoKind = 7;
        }
        Drw_RefreshViews(3);
    }
    g_maiClicks.g_orthoEyePlaced = 0;
    Ui()[QStringLiteral("WalkUndoMenu")].setEnabled(true);
    UiControl& tb = Ui()[QStringLiteral("UndoMenuTB")];
    tb.setEnabled(true);
    tb.setPicture(g_mai.g_bitmapDir + QStringLiteral("undo.bmp"));
}

// The first click sets both ends to one point and draws that line, so the next move has something
// to erase. The second click in the same area shows the result and resets; a click in another area
// is ignored and the measurement goes on waiting.
void UpMeasure(int16_t area, float x, float y) {
    MaiGlobals& m = g_mai;
    if (m.measureClickCount == 0) {
        m.measureClickCount = 1;
        m.measureClickPane = area;
        m.oldMeasureX = m.MeasureX = x;
        m.oldMeasureY = m.MeasureY = y;
        Drw_DrawMeasureLine(area);
        m.measureCount = 1;
    } else if (m.measureClickPane == area) {
        m.measureClickCount = 0;
        m.measureCount = 0;
        Cmd_ShowMessage(Mai_MeasureText(area, m.oldMeasureX, m.oldMeasureY, x, y));
    }
}

// The scene point measured under a pixel (offset already taken off).
void MeasurePoint(int16_t area, float px, float py, float* out) {
    if (area <= 2) {
        Vxi_GetVirtualCoordinates(area, &px, &py, out);
        return;
    }
    // In area 3 a ray is sent into the scene. On a hit the point lies `distance` along the ray,
    // whose direction is scaled to length 1 first: direction (0, 3, 4) has length 5, so distance
    // 10 adds (0, 6, 8). A zero direction gives the origin itself.
    float point[3], dir[3], origin[3], distance = 0;
    Drw_ToVirtual(3, px, py, point, dir, origin);
    int32_t parts, model, shape, face, sub1, sub2;
    if (Vxi_Select(g_sel.g_levelParts, origin, dir, 0, &parts, &model, &shape, &face, &sub1, &sub2, &distance) == 0) {
        const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        for (int i = 0; i < 3; ++i) out[i] = origin[i] + (len > 0 ? dir[i] * distance / len : 0);
        return;
    }
    // Nothing was hit: the ray is cut with a plane through g_allocBasePoint instead.
    Vxi_LinePlaneIntersect(origin, dir, g_crt.g_allocBasePoint, 2, out);
}

}  // namespace

void Mai_OtherStateMouse(MaiMousePhase phase, int16_t area, int16_t button, int16_t shift, float x, float y) {
    const int16_t state = g_cmd.g_editState;
    const bool mine = state == 0 || state == 14 || state == 15 || state == 19;
    if (selseam::OverlayKind() == 1 || !mine || area < 0 || area > 3) {
        if (g_maiClickHooks.otherState) g_maiClickHooks.otherState(phase, area, button, shift, x, y);
        return;
    }
    const bool dragged = Mai_PressRecord().drag == MaiDragState::Dragging;
    switch (phase) {
    case MaiMousePhase::Down: Down(area, x, y); break;
    case MaiMousePhase::Move: Move(area, x, y); break;
    case MaiMousePhase::Up:
        // The right button only takes the zoom box of a left drag away; the
        // pop-up menu is the caller's.
        if (button == 2) {
            if (state == 0 && area <= 2 && dragged && g_viewModes.g_zoomClickMode == 1) ZoomBox(area);
            break;
        }
        if (state == 15)
            UpWalk(area, x, y, dragged);
        else if (state == 19)
            UpMeasure(area, x, y);
        else
            UpViewState(area, x, y, dragged);
        break;
    }
}

// Makes the clicked point the centre, then changes the unit factor by one step: mode 1 divides (1
// to 0.707), mode 2 multiplies (1 to 1.414). The limits are tested before the step, so the result
// can pass them by one step at most.
void Mai_OrthoClickZoom(int16_t area, float x, float y) {
    if (area < 0 || area > 2) return;
    float p[3], c[3] = {0, 0, 0};
    Vxi_GetVirtualCoordinates(area, &x, &y, p);
    Vxi_GetTheCenter(c);
    // The axis the area does not show keeps its old centre value, as a click says nothing about
    // depth.
    const int across = area == 0 ? 1 : area == 1 ? 0 : 2;
    p[across] = c[across];
    Vxi_SetTheCenter(p);
    float f = 1;
    Vxi_GetUnitFactor(&f);
    if (g_viewModes.g_zoomClickMode == 1 && f > kMinFactor) f /= kSqrt2;
    if (g_viewModes.g_zoomClickMode == 2 && f < kMaxFactor) f *= kSqrt2;
    Vxi_SetUnitFactor(&f);
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
}

void Mai_FitZoomBox(int16_t area) {
    if (area < 0 || area > 2) return;
    const MaiPressRecord& p = Mai_PressRecord();
    float x1 = p.pressX - kZoomHotSpot, y1 = p.pressY - kZoomHotSpot;
    float x2 = p.lastX - kZoomHotSpot, y2 = p.lastY - kZoomHotSpot;
    float p1[3], p2[3], c[3] = {0, 0, 0};
    Vxi_GetVirtualCoordinates(area, &x1, &y1, p1);
    Vxi_GetVirtualCoordinates(area, &x2, &y2, p2);
    Vxi_GetTheCenter(c);
    for (int i : {kU[area], kV[area]}) c[i] = (p1[i] + p2[i]) / 2;
    Vxi_SetTheCenter(c);
    // Plain press and last points will do here, as the pointer offset cancels out in a difference.
    const float w = std::round(std::fabs(p.pressX - p.lastX)), h = std::round(std::fabs(p.pressY - p.lastY));
    const DrwAreaHost* host = Drw_Host();
    const QSize size = host ? host->areaSize(area) : QSize();
    const float W = static_cast<float>(size.width()), H = static_cast<float>(size.height());
    float f = 1;
    Vxi_GetUnitFactor(&f);
    // Without a host the size is -1 by -1, so the factor stays as it is. Otherwise the direction
    // with fewer pixels left over sets the ratio: a 200 by 60 box in a 400 by 300 area leaves 200
    // and 240, so the factor is multiplied by 200 / 400 = 0.5.
    if (f > kMinFactor && f < kMaxFactor && W > 0 && H > 0) {
        // A box flat in one axis is fitted by the other, never to a zero scale.
        float ratio = H - h > W - w ? w / W : h / H;
        // A 40 by 0 box in that area first gives 0 / 300, then falls back to 40 / 400 = 0.1.
        if (ratio <= 0) ratio = w > 0 ? w / W : h / H;
        if (ratio > 0) f *= ratio;
    }
    Vxi_SetUnitFactor(&f);
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
}

QString Mai_MeasureText(int16_t area, float x0, float y0, float x1, float y1) {
    float a[3], b[3];
    MeasurePoint(area, x0 - kMeasureHotSpot, y0 - kMeasureHotSpot, a);
    MeasurePoint(area, x1 - kMeasureHotSpot, y1 - kMeasureHotSpot, b);
    const float dx = std::fabs(b[0] - a[0]), dy = std::fabs(b[1] - a[1]), dz = std::fabs(b[2] - a[2]);
    auto F = [](float v) { return Utl_FormatNumber(v, g_mai.g_numberFormat); };
    const QString sep = QString::fromUtf8("：");
    const QString X = QString::fromUtf8("Ｘ軸方向="), Y = QString::fromUtf8("Ｙ軸方向="), Z = QString::fromUtf8("Ｚ軸方向=");
    switch (area) {
    case 0: return QString::fromUtf8("対角(XZ)=") + F(std::hypot(dx, dz)) + sep + X + F(dx) + sep + Z + F(dz);
    case 1: return QString::fromUtf8("対角(YZ)=") + F(std::hypot(dy, dz)) + sep + Y + F(dy) + sep + Z + F(dz);
    case 2: return QString::fromUtf8("対角(XY)=") + F(std::hypot(dx, dy)) + sep + X + F(dx) + sep + Y + F(dy);
    default:
        return QString::fromUtf8("対角(3D)=") + F(std::sqrt(dx * dx + dy * dy + dz * dz)) + sep +
               QString::fromUtf8("対角(XY)=") + F(std::hypot(dx, dy)) + sep + X + F(dx) + sep + Y + F(dy) + sep + Z +
               F(dz);
    }
}
