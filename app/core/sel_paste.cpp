/*
 * Keeps the spacing of pasted copies in g_selPaste as a base, a last offset and the step between
 * them. Sel_BeginPasteOffset sets all three from the copied object and has to come first;
 * Sel_ApplyPasteOffset then moves a pasted object one step on, and Sel_UpdatePasteOffset measures
 * the step again after a move. Locations and rotations are added and subtracted, sizes multiplied
 * and divided.
 */
#include "core/sel_paste.h"

#include "core/app_state.h"
#include "core/sel_selection.h"
#include "vxeng_api.h"

SelPasteGlobals g_selPaste;

namespace {

// The selected object: a shape when no parts item is selected.
int32_t SelectedParts() { return g_sel.g_currentParts; }

void WriteSelected(const SelOffset& o) {
    if (SelectedParts() == -1)
        Vxi_SetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, o.location, o.rotation, o.size);
    else
        Vxi_SetPartsOffset(SelectedParts(), o.location, o.rotation, o.size);
}

}  // namespace

SelOffset Sel_ReadOffset(int32_t parts, int32_t model, int32_t shape) {
    SelOffset o;
    if (parts == -1)
        Vxi_GetShapeOffset(model, shape, o.location, o.rotation, o.size);
    else
        Vxi_GetPartsOffset(parts, o.location, o.rotation, o.size);
    return o;
}

void Sel_BeginPasteOffset(int32_t parts, int32_t model, int32_t shape) {
    SelPasteGlobals& p = g_selPaste;
    p.g_pasteBase = Sel_ReadOffset(parts, model, shape);
    p.g_pasteLast = p.g_pasteBase;
    float grid = 0;
    Vxi_GetGridInterval(&grid);
    float w = p.g_pasteBase.size[0], d = p.g_pasteBase.size[1];
    if (parts != -1) {
        // A parts item's size is a scale of its own bounds.
        float lower[3] = {}, upper[3] = {};
        Vxi_GetPartsBoundary(parts, 2, lower);
        Vxi_GetPartsBoundary(parts, 3, upper);
        w *= upper[0] - lower[0];
        d *= upper[1] - lower[1];
    }
    // The defaults give no rotation and size ratios of 1, so the first paste keeps the turn and
    // scale.
    SelOffset step;
    // One side above the interval is enough for a full grid step: with a grid of 100, an object of
    // 300 by 50 steps by 100 both ways, one of 40 by 50 by 40 and 50.
    if (w > grid || d > grid) {
        step.location[0] = step.location[1] = grid;
    } else {
        step.location[0] = w;
        step.location[1] = d;
    }
    p.g_pasteStep = step;
    g_sel.g_pasteOffsetState = 1;
}

void Sel_UpdatePasteOffset() {
    if (g_sel.g_pasteOffsetState < 1 || !Sel_SomethingSelected()) return;
    SelPasteGlobals& p = g_selPaste;
    p.g_pasteLast = Sel_ReadOffset(SelectedParts(), g_sel.g_currentModel, g_sel.g_currentShape);
    for (int i = 0; i < 3; ++i) {
        p.g_pasteStep.location[i] = p.g_pasteLast.location[i] - p.g_pasteBase.location[i];
        p.g_pasteStep.rotation[i] = p.g_pasteLast.rotation[i] - p.g_pasteBase.rotation[i];
        const float base = p.g_pasteBase.size[i];
        // A base size of 0 has no ratio, so 1 stands for no change.
        p.g_pasteStep.size[i] = base != 0 ? p.g_pasteLast.size[i] / base : 1.0f;
    }
}

void Sel_ApplyPasteOffset() {
    SelPasteGlobals& p = g_selPaste;
    // The base moves up first, so that a later move is measured from the neighbouring copy: with a
    // step of 100, base 0 and last 100 become 100 and 200.
    p.g_pasteBase = p.g_pasteLast;
    for (int i = 0; i < 3; ++i) {
        p.g_pasteLast.location[i] = p.g_pasteBase.location[i] + p.g_pasteStep.location[i];
        p.g_pasteLast.rotation[i] = p.g_pasteBase.rotation[i] + p.g_pasteStep.rotation[i];
        p.g_pasteLast.size[i] = p.g_pasteBase.size[i] * p.g_pasteStep.size[i];
    }
    WriteSelected(p.g_pasteLast);
    g_sel.g_pasteOffsetState = 2;
}

void Sel_RewindPasteOffset() {
    SelPasteGlobals& p = g_selPaste;
    for (int i = 0; i < 3; ++i) {
        p.g_pasteBase.location[i] = p.g_pasteLast.location[i] - p.g_pasteStep.location[i];
        p.g_pasteBase.rotation[i] = p.g_pasteLast.rotation[i] - p.g_pasteStep.rotation[i];
        const float ratio = p.g_pasteStep.size[i];
        p.g_pasteBase.size[i] = ratio != 0 ? p.g_pasteLast.size[i] / ratio : p.g_pasteLast.size[i];
    }
    // The next paste then lands where the cut object was: last 200 less step 100 gives 100, and
    // the paste adds 100 again.
    p.g_pasteLast = p.g_pasteBase;
}
