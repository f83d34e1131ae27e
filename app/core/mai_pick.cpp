/*
 * Turns a pointer position into a ray and selects what it meets. Mai_SelectAtPoint tests the
 * handles of the selection and then the scene, leaving the drag operation in g_sel. Mai_PickObject
 * builds on it and makes the hit the current selection, either a shape of the shown level or the
 * child item that holds it. Mai_PickColor uses one or the other, depending on whether the pick is
 * confirmed.
 */
#include "core/mai_pick.h"

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/sel_seam.h"
#include "core/sel_selection.h"
#include "vxeng_api.h"

namespace {

// The child of the shown level that holds `parts` (the parts itself when
// its parent is the level), -1 when it is not below the level.
int32_t ChildOfLevel(int32_t parts) {
    // Climbs parent by parent until the next step up is the level. With level 3 and parents 9 to 7
    // to 3, item 9 gives 7. The guard ends the climb with -1 should the parents form a loop.
    for (int guard = 0; parts >= 0 && guard < 100000; ++guard) {
        const int32_t parent = Vxi_GetParentPartsIndex(parts);
        if (parent == g_sel.g_levelParts) return parts;
        parts = parent;
    }
    return -1;
}

}  // namespace

int32_t Mai_ChildOfLevel(int32_t parts) { return ChildOfLevel(parts); }

int32_t Mai_HandleKinds(int16_t shift) {
    // The order decides when several keys are held: Shift wins over Ctrl, and Ctrl over Alt, so
    // shift 6 gives 2.
    if (shift & 1) return 1;
    if (shift & 2) return 2;
    if (shift & 4) return 4;
    return 0;
}

int32_t Mai_SelectAtPoint(int16_t area, float x, float y, PickHit* hit, float pickMode, int16_t shift,
                          int32_t filter) {
    float point[3], dir[3], origin[3];
    selseam::ToVirtual(area, x, y, point, dir, origin);
    // Handles come before the scene, so a handle wins over an object on the same ray.
    if (pickMode > 0 && Sel_SomethingSelected()) {
        int32_t kind = 0, index = 0;
        if (Vxi_SelectHandle(origin, dir, Mai_HandleKinds(shift), &kind, &index) == 0) {
            g_sel.g_dragOperation = kind;
            g_sel.g_dragHandle = index;
            return 1;
        }
        if (pickMode == 1) {
            g_sel.g_dragOperation = -1;
            return -1;
        }
    }
    PickHit h;
    float distance = 0;
    const int32_t r = Vxi_Select(g_sel.g_levelParts, origin, dir, filter, &h.parts, &h.model, &h.shape, &h.primitive,
                                 &h.sub1, &h.sub2, &distance);
    g_sel.g_dragOperation = 0;
    if (r == 0 && hit) *hit = h;
    // Engine results other than 0 and -2 become -1, and `hit` is left untouched unless the result
    // is 0.
    return r == 0 ? 0 : r == -2 ? -2 : -1;
}

int32_t Mai_PickObject(int16_t area, float x, float y, float pickMode, int16_t shift, bool* selectionChanged) {
    PickHit hit;
    const int32_t result = Mai_SelectAtPoint(area, x, y, &hit, pickMode, shift, 0);
    if (selseam::ScheduleActive()) {
        // While a schedule is active the pick selects nothing, and a drag operation of -1 is
        // turned into 0.
        if (g_sel.g_dragOperation < 0) g_sel.g_dragOperation = 0;
        return result;
    }
    const bool colourPick = g_cmd.g_editState == 9;
    if (result == 0 && hit.parts == g_sel.g_levelParts) {
        // Picking the shape that is already current skips the reselection and redraw; a selected
        // parts item counts as a change.
        if (hit.shape != g_sel.g_currentShape || hit.model != g_sel.g_currentModel || g_sel.g_currentParts != -1) {
            Sel_Deselect();
            g_sel.g_dragOperation = 0;
            g_sel.g_currentModel = hit.model;
            g_sel.g_currentShape = hit.shape;
            g_sel.g_pickedPrimitive = hit.primitive;
            Vxi_SelectShape(hit.model, hit.shape);
            Sel_ApplyShapeHandles(hit.model, hit.shape);
            g_sel.g_currentShapeType = Vxi_GetShapeType(hit.model, hit.shape);
            // Edit state 9 is kept, so that colour picking goes on after the selection changes.
            if (!colourPick) Cmd_SetEditState(4);
            selseam::RedrawAll();
            if (g_mai.g_levWindowOpen && g_selHooks.rebuildShapeNodes) g_selHooks.rebuildShapeNodes();
            if (selectionChanged) *selectionChanged = true;
        }
        g_sel.g_cycleSelect = 1;
    } else if (result == 0) {
        const int32_t child = ChildOfLevel(hit.parts);
        if (child >= 0 && child != g_sel.g_currentParts) {
            Sel_Deselect();
            g_sel.g_currentParts = child;
            Vxi_SelectParts(child);
            selseam::ApplyPartsHandles(child);
            if (!colourPick) Cmd_SetEditState(2);
            selseam::RedrawAll();
            if (g_mai.g_levWindowOpen && g_selHooks.markCurrentNodes)
                g_selHooks.markCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
            if (selectionChanged) *selectionChanged = true;
        }
        g_sel.g_cycleSelect = 1;
    } else if (result < 0 && pickMode == 2) {
        // Just mode 2 clears the selection on a miss; in the other modes it stays as it was.
        Sel_Deselect();
        if (!colourPick) Cmd_SetEditState(1);
        selseam::RedrawAll();
    }
    return result;
}

int32_t Mai_PickColor(int16_t area, float x, float y, float pickMode, int16_t shift, bool confirm) {
    Sel_Deselect();
    if (confirm) return Mai_PickObject(area, x, y, pickMode, shift);
    PickHit hit;
    const int32_t result = Mai_SelectAtPoint(area, x, y, &hit, pickMode, shift, 0);
    if (result != 0) return result;
    if (hit.parts == g_sel.g_levelParts) {
        // An unconfirmed pick just records the indices in g_sel: no engine selection, handles,
        // edit state or redraw follows, unlike the confirmed path through Mai_PickObject.
        if (hit.shape != g_sel.g_currentShape || hit.model != g_sel.g_currentModel) {
            g_sel.g_dragOperation = 0;
            g_sel.g_currentModel = hit.model;
            g_sel.g_currentShape = hit.shape;
            g_sel.g_currentShapeType = Vxi_GetShapeType(hit.model, hit.shape);
        }
    } else {
        g_sel.g_currentParts = ChildOfLevel(hit.parts);
    }
    return result;
}
