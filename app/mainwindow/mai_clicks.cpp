/*
 * Carries out what a click or double click in a drawing area asks for: moving the eye, zooming at
 * a point, ending a creation, or starting and stopping actions and opening linked files. The
 * position comes from the shared press record, so a press must have been recorded first. View
 * changes read the engine's current view, alter the eye and set it again; actions look for the
 * nearest parts item that carries one.
 */
#include "mainwindow/mai_clicks.h"

#include <cmath>

#include "core/app_state.h"
#include "core/cam_drag.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "platform/vx_binding.h"
#include "core/mai_pick.h"
#include "mainwindow/main_window.h"
#include "platform/pictures.h"
#include "vxeng_api.h"

namespace {

constexpr float kSqrt2 = 1.41421356f;
constexpr float kEyeHotSpot = 10;    // pointer offset of the double-click eye move
constexpr int32_t kActionFilter = 38;  // attribute, action and action-route carriers

// Double clicks move the eye only in areas 0 to 2, with no zoom mode chosen and drag mode 2 set.
bool CameraDragMode(int16_t area) {
    return area <= 2 && g_viewModes.g_zoomClickMode == 0 && g_viewModes.g_orthoDragMode == 2;
}

// The eye takes the two coordinates the area shows of the point under the
// press (less the pointer's offset).
void MoveEyeToPress(int16_t area) {
    const MaiPressRecord& press = Mai_PressRecord();
    float x = press.pressX - kEyeHotSpot, y = press.pressY - kEyeHotSpot, p[3];
    Vxi_GetVirtualCoordinates(area, &x, &y, p);
    float eye[3], dir[3], fov = 0, roll = 0, distance = 0;
    // The whole view is read first, so that direction, angle, roll and distance go back unchanged.
    Vxi_GetView(0, 0, eye, dir, &fov, &roll, &distance, nullptr);
    // The axis the area looks along has no position under the pointer and keeps its value. In area
    // 0, an eye at (1, 2, 3) and a point (7, 8, 9) give (7, 2, 9).
    const int keep = area == 0 ? 1 : area == 1 ? 0 : 2;
    for (int i = 0; i < 3; ++i)
        if (i != keep) eye[i] = p[i];
    Cam_SetCurrentView(eye, dir, fov, roll, distance);
}

// No attribute or a negative count gives 0, so callers can loop over the result directly.
int32_t LinkedObjectCount(int32_t model) {
    const int32_t attribute = Vxi_GetAttributeIndex(model);
    if (attribute < 0) return 0;
    return std::max(Vxi_GetObjectNum(attribute), 0);
}

bool Qualifies(int32_t parts) {
    const bool routes = Vxi_GetActionRouteNum(parts) > 0;
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    // Without a model there is no status or link to ask for; action routes alone decide.
    if (model < 0) return routes;
    return Vxi_GetActionStatus(parts) != -1 || routes || LinkedObjectCount(model) > 0;
}

// The first parts item from the hit up to (not including) the shown level
// that carries something a click acts on; -1 none.
int32_t ActionCarrier(float x, float y) {
    PickHit hit;
    if (Mai_SelectAtPoint(3, x, y, &hit, 0, 0, kActionFilter) != 0) return -1;
    // Climbs from the hit towards the root, so an item inside a group finds the action set on the
    // group. The guard ends the climb should the parent links form a loop.
    for (int32_t parts = hit.parts, guard = 0; parts >= 0 && parts != g_sel.g_levelParts && guard < 100000;
         parts = Vxi_GetParentPartsIndex(parts), ++guard)
        if (Qualifies(parts)) return parts;
    return -1;
}

void StartAction(int32_t parts) {
    Vxi_QueAction(parts);
    g_drw.ActionInProgress += 1;
    // While a walk is recorded, the item is noted so that the action can become part of the path.
    if (g_walk.g_walkRecording != 0) g_maiClicks.g_pendingPathActionPart = parts;
    g_maiClicks.actionClickStarted = -1;
}

void OpenLinkedObjects(int32_t model) {
    const int32_t attribute = Vxi_GetAttributeIndex(model);
    const int32_t n = LinkedObjectCount(model);
    for (int32_t i = 0; i < n; ++i) {
        vxb::EngineString s;
        // An entry that cannot be read is skipped and the others still open.
        if (Vxi_GetObject(attribute, i, s.out()) < 0) continue;
        QByteArray bytes = s.bytes();
        // Cuts at the first zero byte before decoding, so that bytes after the end of the text do
        // not get into the name.
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0) bytes.truncate(nul);
        const QString object = vxb::FromCp932(bytes).trimmed();
        if (g_maiClickHooks.runObjectFile) g_maiClickHooks.runObjectFile(object);
    }
}

}  // namespace

void Mai_AreaDblClick(int16_t area) {
    const int16_t state = g_cmd.g_editState;
    switch (state) {
    case 12:
        Mai_CancelModelCreate(0);
        g_crt.g_createKind = -1;
        break;
    case 2:
    case 4:
        Ui().commands().run(QStringLiteral("AllocateMenu"), -1);
        break;
    case 0:
        if (!CameraDragMode(area)) break;
        // Must come before MoveEyeToPress, which replaces the view being kept.
        Cam_KeepPressView();
        if (g_drwRedrawTimer.stop) g_drwRedrawTimer.stop();
        MoveEyeToPress(area);
        Drw_RefreshViews(3);
        Drw_DrawOrthoGuides();
        g_cmd.g_lastUndoKind = 6;
        Cmd_SetEditState(g_cmd.g_editState);
        if (MainWindow* w = MainWindow::instance(); w && !g_drw.g_orthoCursorFile.isEmpty())
            w->setCursor(Plt::LoadPointer(g_drw.g_orthoCursorFile));
        break;
    case 15:
        if (area == 3) {
            // Click mode 0 works on actions. The other modes warp, unless a warp is still running.
            if (g_mai.g_walkClickMode == 0)
                Mai_ClickAction();
            else if (!(g_maiClickHooks.warpInProgress && g_maiClickHooks.warpInProgress()) &&
                     g_maiClickHooks.warpToPoint)
                g_maiClickHooks.warpToPoint();
        } else if (CameraDragMode(area)) {
            MoveEyeToPress(area);
            Drw_RefreshViews(3);
            Drw_DrawOrthoGuides();
            g_cmd.g_lastUndoKind = 6;
            Cmd_SetEditState(g_cmd.g_editState);
        }
        break;
    default:
        break;
    }
}

void Mai_ZoomAtPoint() {
    const int16_t mode = g_viewModes.g_zoomClickMode;
    if (mode != 1 && mode != 2) return;
    const MaiPressRecord& press = Mai_PressRecord();
    float eye[3], dir[3], fov = 0, roll = 0, distance = 0;
    Vxi_GetView(0, 0, eye, dir, &fov, &roll, &distance, nullptr);
    float x = press.lastX, y = press.lastY, p[3];
    Vxi_GetVirtualCoordinates(3, &x, &y, p);
    float u[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
    const float len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // The point lies on the eye itself, which gives no direction and would divide by zero.
    if (len <= 0) return;
    for (float& c : u) c /= len;
    float t = 0;
    int32_t parts, model, shape, face, sub1, sub2;
    // A result other than 0 means nothing was hit. The distance to the centre of the scene's
    // bounds is used instead: for bounds from 0 to 4 on each axis and an eye at (2, 2, 12), t is
    // 10.
    if (Vxi_Select(g_sel.g_levelParts, eye, u, 0, &parts, &model, &shape, &face, &sub1, &sub2, &t) != 0) {
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        Vxi_GetCurrentBoundary(lo, hi);
        float d2 = 0;
        for (int i = 0; i < 3; ++i) d2 += ((lo[i] + hi[i]) / 2 - eye[i]) * ((lo[i] + hi[i]) / 2 - eye[i]);
        t = std::sqrt(d2);
    }
    const float back = mode == 1 ? t / kSqrt2 : t * kSqrt2;
    float neweye[3];
    // Goes to the point hit, then back along the view direction. With t = 10 and the point
    // straight ahead, mode 1 backs off 7.07 and ends 2.93 nearer; mode 2 backs off 14.14 and ends
    // 4.14 farther away.
    for (int i = 0; i < 3; ++i) neweye[i] = eye[i] + u[i] * t - dir[i] * back;
    Cam_SetCurrentView(neweye, dir, fov, roll, distance);
}

// Uses the same search as Mai_ClickAction, so the action pointer shows just where a click would
// find something.
bool Mai_HoverAction(float x, float y) { return ActionCarrier(x, y) >= 0; }

void Mai_ClickAction() {
    const MaiPressRecord& press = Mai_PressRecord();
    const int32_t parts = ActionCarrier(press.pressX, press.pressY);
    if (parts < 0) return;
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    const bool routes = Vxi_GetActionRouteNum(parts) > 0;
    // An item without a model got through the search by its routes alone, so it starts without a
    // look at its status.
    if (model < 0) {
        StartAction(parts);
        return;
    }
    // Status 1 and 3 stop the action and 0 and 2 start it, so clicks can switch it on and off.
    // With another status, routes come before linked files.
    switch (Vxi_GetActionStatus(parts)) {
    case 1:
    case 3:
        Vxi_StopAction(parts);
        return;
    case 0:
    case 2:
        StartAction(parts);
        return;
    default:
        if (routes)
            StartAction(parts);
        else
            OpenLinkedObjects(model);
        return;
    }
}
