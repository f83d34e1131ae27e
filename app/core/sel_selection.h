// The selection of the main window (parts item or shape, by engine index),
// the object fields that the drawing areas and the open dialog edit
// together, and the display and handle-lock switches of the selected parts
// item. The state lives in g_sel (app_state.h).
#ifndef DOMORA2_CORE_SEL_SELECTION_H
#define DOMORA2_CORE_SEL_SELECTION_H

#include <cstdint>
#include <functional>

// What the selection reaches of other forms; a form sets its slot while it
// is open, an empty slot does nothing.
struct SelHooks {
    // Refreshes the open shape dialog of that kind (0..10, 99).
    std::function<void(int16_t kind)> refreshShapeDialog;
    // Refreshes the open parts dialog: 1 placement, 2 timeline editor.
    std::function<void(int16_t which)> refreshPartsDialog;
    // The hierarchy window: selected nodes get their normal images; the
    // shape nodes are rebuilt; the current nodes are marked.
    std::function<void()> unmarkTree;
    std::function<void()> rebuildShapeNodes;
    std::function<void(int32_t level, int32_t parts)> markCurrentNodes;
    // The difference to the paste base becomes the next paste step.
    std::function<void()> updatePasteOffset;
};
extern SelHooks g_selHooks;

// True when a shape is selected (both model and shape are not -1).
bool Sel_ShapeSelected();
bool Sel_SomethingSelected();

void Sel_LoadObjectFields();
void Sel_StoreObjectFields();
void Sel_SnapshotFields();
void Sel_RestoreFields();
// True when the object fields differ from the backup of the snapshot.
bool Sel_FieldsChanged();
void Sel_NotifyDialogs();
void Sel_Deselect();

int16_t Sel_GetLayerDisp();
void Sel_SetLayerDisp(int16_t flag);
void Sel_SetPartsDisp(int16_t flag);
int16_t Sel_GetPartsDisp();
void Sel_SetPartsHandleLock(int16_t lock);
int16_t Sel_IsPartsHandleLocked();
void Sel_ClearWallCache();

// The selected shape's or parts item's offsets (location, rotation, size).
void Sel_ReadSelectionOffset(float* location, float* rotation, float* size);
// The shape's own handle switches become the engine's active ones.
void Sel_ApplyShapeHandles(int32_t model, int32_t shape);

#endif
