/*
 * Selects a parts item or a shape in a fixed order: the old selection is dropped, `g_sel` is
 * filled, the engine is told, and the edit state is set last, 2 for parts and 4 for a shape.
 */
#include "support/scene_selection.h"

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/sel_selection.h"
#include "vxeng_api.h"

void SelectParts(int32_t parts) {
    Sel_Deselect();
    g_sel.g_currentParts = parts;
    Vxi_SelectParts(parts);
    Cmd_SetEditState(2);
}

void SelectShape(int32_t model, int32_t shape) {
    Sel_Deselect();
    g_sel.g_currentModel = model;
    g_sel.g_currentShape = shape;
    g_sel.g_currentShapeType = Vxi_GetShapeType(model, shape);
    Vxi_SelectShape(model, shape);
    Cmd_SetEditState(4);
}
