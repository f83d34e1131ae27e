/*
 * Keeps the edit fields in g_sel (name, location, rotation, size) in step with the selected object
 * in the engine. The selection is a parts index or a model and shape pair, -1 meaning none, and a
 * parts item takes precedence where the two are told apart. Loading fills the fields and takes a
 * backup; edits are then compared with that backup or undone from it, and storing writes the
 * fields to the engine. Other windows are reached through g_selHooks, whose slots are tested
 * before they are called.
 */
#include "core/sel_selection.h"

#include <algorithm>

#include "core/app_state.h"
#include "core/cmd_hooks.h"
#include "core/sel_seam.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

SelHooks g_selHooks;

namespace {

void Copy3(const float* from, float* to) { std::copy(from, from + 3, to); }

// Reads the offsets of the selection into the object fields; the name too
// when `withName`.
void ReadFields(bool withName) {
    // The indices go to the engine unchecked, so the caller needs a selection: without a parts
    // item, model and shape are used as they stand.
    if (g_sel.g_currentParts == -1) {
        Vxi_GetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, g_sel.g_objLocation, g_sel.g_objRotation,
                           g_sel.g_objSize);
        if (withName) {
            // The status of the name read is not looked at; clearing first keeps the previous
            // object's name from staying if nothing is written.
            g_sel.g_objName.clear();
            vxb::GetShapeName(g_sel.g_currentModel, g_sel.g_currentShape, &g_sel.g_objName);
        }
    } else {
        Vxi_GetPartsOffset(g_sel.g_currentParts, g_sel.g_objLocation, g_sel.g_objRotation, g_sel.g_objSize);
        if (withName) {
            g_sel.g_objName.clear();
            vxb::GetPartsName(g_sel.g_currentParts, &g_sel.g_objName);
        }
    }
}

}  // namespace

// Does not look at the parts index, so code that wants a shape alone tests g_currentParts as well,
// as Sel_ReadSelectionOffset does.
bool Sel_ShapeSelected() { return g_sel.g_currentModel != -1 && g_sel.g_currentShape != -1; }
bool Sel_SomethingSelected() { return g_sel.g_currentParts != -1 || Sel_ShapeSelected(); }

void Sel_LoadObjectFields() {
    ReadFields(true);
    Sel_SnapshotFields();
}

// Leaves the backup as it was: Sel_FieldsChanged still reports the edit after a store, and
// Sel_RestoreFields followed by another store takes it back.
void Sel_StoreObjectFields() {
    // A name CP932 cannot hold is not handed to the engine; the offsets are.
    const vxb::EngineText name(g_sel.g_objName);
    if (g_sel.g_currentParts == -1) {
        Vxi_SetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, g_sel.g_objLocation, g_sel.g_objRotation,
                           g_sel.g_objSize);
        if (name.ok()) Vxi_SetShapeName(g_sel.g_currentModel, g_sel.g_currentShape, name.c_str());
    } else {
        Vxi_SetPartsOffset(g_sel.g_currentParts, g_sel.g_objLocation, g_sel.g_objRotation, g_sel.g_objSize);
        if (name.ok()) Vxi_SetPartsName(g_sel.g_currentParts, name.c_str());
    }
    // Runs after the writes, so a hook that asks the engine finds the new offsets.
    if (g_selHooks.updatePasteOffset) g_selHooks.updatePasteOffset();
}

void Sel_SnapshotFields() {
    auto& b = g_sel.g_objBackup;
    b.name = g_sel.g_objName;
    Copy3(g_sel.g_objLocation, b.location);
    Copy3(g_sel.g_objRotation, b.rotation);
    Copy3(g_sel.g_objSize, b.size);
}

bool Sel_FieldsChanged() {
    const auto& b = g_sel.g_objBackup;
    // The comparison is exact, without a tolerance: a location changed from 1.0 to 1.001 counts as
    // an edit.
    const auto differ = [](const float (&x)[3], const float (&y)[3]) {
        return x[0] != y[0] || x[1] != y[1] || x[2] != y[2];
    };
    return g_sel.g_objName != b.name || differ(g_sel.g_objLocation, b.location) ||
           differ(g_sel.g_objRotation, b.rotation) || differ(g_sel.g_objSize, b.size);
}

// Changes the fields only; the engine keeps its values until Sel_StoreObjectFields is called.
void Sel_RestoreFields() {
    const auto& b = g_sel.g_objBackup;
    g_sel.g_objName = b.name;
    Copy3(b.location, g_sel.g_objLocation);
    Copy3(b.rotation, g_sel.g_objRotation);
    Copy3(b.size, g_sel.g_objSize);
}

// A shape dialog goes before a parts dialog. The name is not read again, so an edited name that is
// not yet stored stays in the fields, and the backup is not renewed either.
void Sel_NotifyDialogs() {
    if (g_sel.g_openShapeDialog == -1) {
        if (g_sel.g_openPartsDialog != 1 && g_sel.g_openPartsDialog != 2) return;
        ReadFields(false);
        if (g_selHooks.refreshPartsDialog) g_selHooks.refreshPartsDialog(g_sel.g_openPartsDialog);
        return;
    }
    ReadFields(false);
    const int16_t kind = g_sel.g_openShapeDialog;
    // For a kind outside this set, such as 11, the fields are still read again but no dialog is
    // refreshed.
    const bool hasDialog = (kind >= 0 && kind <= 10) || kind == 99;
    if (hasDialog && g_selHooks.refreshShapeDialog) g_selHooks.refreshShapeDialog(kind);
}

// The tree and the engine are dealt with while the indices still name the old selection; they are
// set to -1 only afterwards, since the calls and tests before that need them.
void Sel_Deselect() {
    if (g_mai.g_levWindowOpen && g_selHooks.unmarkTree) g_selHooks.unmarkTree();
    if (Sel_ShapeSelected()) Vxi_FixShape(g_sel.g_currentModel, g_sel.g_currentShape);
    if (g_sel.g_currentParts >= 0) {
        Vxi_SelectParts(-1);
        // Sets the active switches to 7, the value used here for unlocked handles, so that the
        // lock of the old item does not stay in force.
        Vxi_SetHandleControlSW(7, 7, 7);
    }
    g_sel.g_currentParts = g_sel.g_currentModel = g_sel.g_currentShape = -1;
    g_sel.g_currentShapeType = -1;
    g_sel.g_dragOperation = -1;
    g_sel.g_pasteOffsetState = 0;
    g_sel.g_cycleSelect = 0;
    // The hook finds an empty selection but still the old edit state, which is reset in the next
    // step.
    if (g_cmdHooks.autoSave) g_cmdHooks.autoSave();
    if (g_cmd.g_editState == 2 || g_cmd.g_editState == 4) g_cmd.g_editState = 1;
}

int16_t Sel_GetLayerDisp() {
    if (g_sel.g_currentParts == -1) return 0;
    int32_t sw = 0;
    // A negative status counts as off, as does having no parts item.
    if (Vxi_GetPartsLayerDispSW(g_sel.g_currentParts, &sw) < 0) return 0;
    return sw != 0 ? 1 : 0;
}

void Sel_SetLayerDisp(int16_t flag) {
    if (g_sel.g_currentParts != -1) Vxi_SetPartsLayerDispSW(g_sel.g_currentParts, flag ? 1 : 0);
}

void Sel_SetPartsDisp(int16_t flag) {
    if (g_sel.g_currentParts != -1) Vxi_SetPartsDisp(g_sel.g_currentParts, flag ? 1 : 0);
}

int16_t Sel_GetPartsDisp() {
    // Defaults to 1 where Sel_GetLayerDisp defaults to 0: without an item, or when the read fails,
    // the display counts as on.
    if (g_sel.g_currentParts == -1) return 1;
    int32_t on = 1;
    if (Vxi_GetPartsDisp(g_sel.g_currentParts, &on) < 0) return 1;
    return on != 0 ? 1 : 0;
}

void Sel_SetPartsHandleLock(int16_t lock) {
    if (g_sel.g_currentParts == -1) return;
    const int32_t s = lock ? 0 : 7;
    Vxi_SetPartsHandleControlSW(g_sel.g_currentParts, s, s, s);
    // Comes after the item's own switches are set, because it is given only the index and not the
    // new values.
    selseam::ApplyPartsHandles(g_sel.g_currentParts);
}

int16_t Sel_IsPartsHandleLocked() {
    if (g_sel.g_currentParts == -1) return 0;
    int32_t a = 7, b = 7, c = 7;
    if (Vxi_GetPartsHandleControlSW(g_sel.g_currentParts, &a, &b, &c) < 0) return 0;
    // Locked means all three switches are 0; a mixed state such as 0, 0, 7 counts as unlocked.
    return a == 0 && b == 0 && c == 0 ? 1 : 0;
}

// Resets only the two marks. The records stay in g_wallCache until the wall code next cuts them to
// this count.
void Sel_ClearWallCache() {
    g_sel.g_wallCacheCount = 0;
    g_sel.g_wallCacheSaved = 0;
}

void Sel_ReadSelectionOffset(float* location, float* rotation, float* size) {
    if (Sel_ShapeSelected() && g_sel.g_currentParts == -1)
        Vxi_GetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, location, rotation, size);
    else
        Vxi_GetPartsOffset(g_sel.g_currentParts, location, rotation, size);
}

void Sel_ApplyShapeHandles(int32_t model, int32_t shape) {
    // The read status is not tested; a switch the engine does not fill in stays at 7.
    int32_t move = 7, rotate = 7, resize = 7;
    Vxi_GetShapeHandleControlSW(model, shape, &move, &rotate, &resize);
    Vxi_SetHandleControlSW(move, rotate, resize);
}
