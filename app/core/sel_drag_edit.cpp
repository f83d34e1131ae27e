/*
 * Turns a pointer drag into a new location, size or rotation of the selected shape or parts item.
 * Sel_DragEdit casts a pick ray at the press and another at the pointer, loads the offsets kept in
 * g_sel.g_pressUndo and lets Move, Resize or Turn change them, so each step is worked out afresh
 * from the press and rounding does not pile up. The result goes to the engine first, then to the
 * dialogs, the paste step and the views. The press offsets and the drag operation, with its handle
 * and axes, must be set before the first step. Sel_DrawBaseMarks is separate and only paints.
 */
#include "core/sel_drag_edit.h"

#include <cstdlib>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/drw_coords.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/sel_paste.h"
#include "core/sel_selection.h"
#include "platform/overlay_painter.h"
#include "vxeng_api.h"

SelDragHooks g_selDragHooks;

namespace {

// Result of the plane intersections that makes a step fail, as the ray then has no usable hit.
constexpr int32_t kParallel = -1812;
constexpr int16_t kWalkThrough = 15;
constexpr uint32_t kBaseMarkColour = 0x000000FF;  // red

struct Ray {
    float point[3], direction[3], origin[3];
};

Ray RayAt(int16_t area, float x, float y) {
    Ray r{};
    Drw_ToVirtual(area, x, y, r.point, r.direction, r.origin);
    return r;
}

// In these two edit states the drag acts on a shape of the current model, otherwise on the
// selected parts item.
bool ShapeState() { return g_cmd.g_editState == 4 || g_cmd.g_editState == 5; }

// Bit 0 of the grid mode: snap to the grid and to the unit angle.
bool Snapping() {
    const int32_t grid = Vxi_GetGridMode();
    // A negative mode is ruled out first because its bit 0 can be set too: -1 & 1 is 1.
    return grid >= 0 && (grid & 1);
}

// The move: the selection follows the pointer's hit in the drag plane.
bool Move(int16_t area, const Ray& press, const Ray& now, SelOffset& o) {
    // The axis at right angles to the drag plane: Y for area 0, X for area 1, Z for area 2. In the
    // perspective area, plane 0 (X-Y) gives 2 (Z), 1 (X-Z) gives Y and 2 (Y-Z) gives X.
    const int axis = area == 0 ? 1 : area == 1 ? 0 : area == 2 ? 2 : 2 - g_sel.g_persMovePlane;
    if (axis < 0 || axis > 2) return false;
    float plane[3] = {o.location[0], o.location[1], o.location[2]};
    if (area == 3) {
        // Pressed from below an object's top or above its bottom: the plane
        // through that face of its bounds.
        int32_t selector = -1;
        // In both cases the ray starts past the location and points away from it, so the plane
        // through the location lies behind the ray and the face ahead has to serve instead.
        if (press.direction[axis] > 0 && press.origin[axis] > o.location[axis]) selector = 1;
        else if (press.direction[axis] < 0 && o.location[axis] > press.origin[axis]) selector = 0;
        if (selector >= 0) {
            if (ShapeState())
                Vxi_GetShapeBoundary(g_sel.g_currentModel, g_sel.g_currentShape, selector, plane);
            else
                Vxi_GetPartsBoundary(g_sel.g_currentParts, selector, plane);
        }
    }
    float hit0[3], hit1[3];
    if (Vxi_LinePlaneIntersect(press.origin, press.direction, plane, axis, hit0) == kParallel) return false;
    if (Vxi_LinePlaneIntersect(now.origin, now.direction, plane, axis, hit1) == kParallel) return false;
    // Adding the difference of the hits keeps the grip on the object: pressed at 2 and now at 5, a
    // location of 1 becomes 4 and does not jump to the pointer.
    for (int i = 0; i < 3; ++i) o.location[i] += hit1[i] - hit0[i];
    if (Snapping()) Drw_SnapToGrid(2, static_cast<int16_t>(axis), o.location);
    // Comes after the snap, so that the height gravity finds is not rounded to the grid.
    if (g_mai.g_gravityMode != 0 && g_selDragHooks.applyGravity) g_selDragHooks.applyGravity(o.location);
    return true;
}

// The resize: the dragged face follows the pointer along its handle axis.
bool Resize(const Ray& now, SelOffset& o) {
    const int32_t handle = g_sel.g_dragHandle;
    // The handle's size picks the axis and its sign goes on to the engine: 3 and -3 both give 2,
    // while 0 gives -1 and is refused.
    const int k = std::abs(handle) - 1;
    if (k < 0 || k > 2) return false;
    float step = 0;
    if (Snapping()) Vxi_GetGridInterval(&step);
    const float* axis = g_sel.g_handleAxes[k];
    float point[3];
    if (Vxi_LineLineIntersect(o.location, axis, now.origin, now.direction, point) != 0) return false;
    // The engine call writes into o, so the pressed values are read from a copy.
    const SelOffset pressed = o;
    Vxi_RelocateBySize(pressed.location, pressed.size, axis, g_sel.g_handleCorners[0], g_sel.g_handleCorners[1],
                       handle, point, step, o.location, o.size);
    return true;
}

// The turn about one handle axis, measured in the plane of the other two.
bool Turn(const Ray& press, const Ray& now, SelOffset& o) {
    const int32_t handle = g_sel.g_dragHandle;
    if (handle < 1 || handle > 3) return false;
    float step = 0;
    if (Snapping()) Vxi_GetUnitDegree(&step);
    const auto& axes = g_sel.g_handleAxes;
    // The two axes that follow the turning one span the plane: handle 1 turns about axes[0] and
    // takes axes[1] and axes[2], handle 3 turns about axes[2] and wraps round to axes[0] and
    // axes[1].
    const float* a = axes[handle % 3];
    const float* b = axes[(handle + 1) % 3];
    float hit0[3], hit1[3];
    if (Vxi_LinePlaneIntersectEx(press.origin, press.direction, o.location, a, b, hit0) == kParallel) return false;
    if (Vxi_LinePlaneIntersectEx(now.origin, now.direction, o.location, a, b, hit1) == kParallel) return false;
    float angle = 0;
    Vxi_GetAngle(o.location, axes[handle - 1], hit0, hit1, &angle);
    const SelOffset pressed = o;
    Vxi_CalcRotAngle(pressed.rotation, axes[0], axes[1], axes[2], handle - 1, angle, step, o.rotation);
    return true;
}

// Keeps the row order in which Sel_DragEdit reads the press offsets back.
void CopyOffset(const SelOffset& from, float (&to)[3][3]) {
    for (int i = 0; i < 3; ++i) {
        to[0][i] = from.location[i];
        to[1][i] = from.rotation[i];
        to[2][i] = from.size[i];
    }
}

}  // namespace

void Sel_DragEdit(int16_t area, int16_t, float x, float y, float, float, float& pressX, float& pressY) {
    const Ray press = RayAt(area, pressX, pressY);
    const Ray now = RayAt(area, x, y);
    SelOffset o;
    const auto& u = g_sel.g_pressUndo;
    for (int i = 0; i < 3; ++i) {
        o.location[i] = u[0][i];
        o.rotation[i] = u[1][i];
        o.size[i] = u[2][i];
    }
    bool changed = false;
    switch (g_sel.g_dragOperation) {
    case 0:
    case 3: changed = Move(area, press, now, o); break;
    case 1: changed = Resize(now, o); break;
    case 2: changed = Turn(press, now, o); break;
    default: break;
    }
    // A failed step leaves the object where the last good one put it, without notice or redraw.
    if (!changed) return;

    if (ShapeState()) {
        Vxi_SetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, o.location, o.rotation, o.size);
    } else {
        Vxi_SetPartsOffset(g_sel.g_currentParts, o.location, o.rotation, o.size);
        if (Ui()[QStringLiteral("OpenWindowMode")].checked() && g_selDragHooks.openWallHole) {
            // The wall may turn the object; the turn counts only when the
            // drag goes on in the wall's plane from here.
            SelOffset turned = o;
            if (g_selDragHooks.openWallHole(turned.location, turned.rotation, turned.size)) {
                // Hits in the old and the new plane cannot be compared, so the next step measures
                // from this pointer position and from the turned offsets.
                pressX = x;
                pressY = y;
                // Must run before the copy below, which replaces the offsets of the real press
                // that undo needs. Once the saved mark is set, a later switch of plane does not
                // save again.
                if (g_sel.g_wallCacheSaved == 0 && g_selDragHooks.keepPressOffsets) g_selDragHooks.keepPressOffsets();
                CopyOffset(turned, g_sel.g_pressUndo);
            }
        }
    }
    Sel_NotifyDialogs();
    // Reads the offsets back from the engine, so it has to follow the set calls above.
    Sel_UpdatePasteOffset();
    Drw_RefreshViews(area);
}

void Sel_DrawBaseMarks(int16_t area) {
    if (g_cmd.g_editState == kWalkThrough || Vxi_GetDragMode() != 0 || area < 0 || area > 2) return;
    DrwAreaHost* host = Drw_Host();
    Plt::OverlayPainter* painter = Drw_AreaPainter(area);
    if (!host || !painter) return;
    int32_t p = 0, q = 0;
    Vxi_GetPosInWindow(area, g_crt.g_allocBasePoint, &p, &q);
    // Horizontal and vertical axis of the area: front X-Z, side Y-Z, top X-Y.
    static constexpr int kAxes[3][2] = {{0, 2}, {1, 2}, {0, 1}};
    // The marks reach five pixels towards the base direction. The vertical one is negated because
    // window rows count downwards: a direction of 1 gives d = 5 and e = -5.
    const int32_t d = 5 * g_crt.g_allocBaseDir[kAxes[area][0]];
    const int32_t e = -5 * g_crt.g_allocBaseDir[kAxes[area][1]];
    const int32_t height = host->areaSize(area).height();
    auto triangle = [painter](QPointF a, QPointF b, QPointF c) {
        painter->line(a, b, kBaseMarkColour, Plt::PenMode::Copy);
        painter->line(b, c, kBaseMarkColour, Plt::PenMode::Copy);
        painter->line(c, a, kBaseMarkColour, Plt::PenMode::Copy);
    };
    // Along the bottom edge; with height 100, p = 40 and d = 5 the corners are (40, 97), (40, 92)
    // and (45, 97). Positions far outside the window are left out.
    if (p > -2000 && p < 2000) triangle(QPointF(p, height - 3), QPointF(p, height - 8), QPointF(p + d, height - 3));
    if (q > -2000 && q < 2000) triangle(QPointF(0, q), QPointF(5, q), QPointF(0, q + e));
    painter->flush();
}
