/*
 * Places the selection against its surroundings by casting engine rays. Sel_ApplyGravity adjusts a
 * location its caller is still working out and writes nothing to the engine, while
 * Sel_AlignToNeighbour reads the offsets, saves them for undo, writes the moved ones and redraws.
 * Both treat a negative ray distance as no hit. Lengths are in the engine's current unit, so
 * gravity's distances in metres are divided by Sel_UnitFactor.
 */
#include "core/sel_gravity.h"

#include <algorithm>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "core/sel_wall.h"
#include "vxeng_api.h"

namespace {

// A ray through the shown level: the distance to the nearest hit, or a
// negative value when nothing is hit.
float LevelRay(const float* origin, const float* direction) {
    float d = 0;
    return Vxi_Select(g_sel.g_levelParts, origin, direction, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, &d) == 0
               ? d
               : -1;
}

// The same leaving the selection out.
float RayWithoutSelection(const float* origin, const float* direction) {
    float d = 0;
    int32_t rc;
    if (g_sel.g_currentParts >= 0)
        rc = Vxi_SelectWithout(g_sel.g_currentParts, origin, direction, 0, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, &d);
    else
        rc = Vxi_SelectWithoutShape(g_sel.g_currentModel, g_sel.g_currentShape, origin, direction, 0, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, &d);
    return rc == 0 ? d : -1;
}

}  // namespace

double Sel_UnitFactor() {
    int32_t unit = 0;
    // A failed query counts as unit 0, which the default case treats as millimetres.
    if (Vxi_GetUnit(&unit) != 0) unit = 0;
    switch (unit) {
    case 1: return 0.01;
    case 2: return 1.0;
    case 3: return 0.0254;
    case 4: return 1.0 / 3.3;  // shaku, which a file may bring
    default: return 0.001;
    }
}

void Sel_ApplyGravity(float* p) {
    if (!Sel_SomethingSelected()) return;
    const double u = Sel_UnitFactor();
    float lowZ = 0;
    if (g_sel.g_currentParts >= 0) {
        float lo[3] = {};
        Vxi_GetPartsBoundary(g_sel.g_currentParts, 2, lo);
        // A parts item whose own lower bound lies more than 1 above its origin keeps the height it
        // was given.
        if (lo[2] > 1) return;
        lowZ = lo[2];
    }
    const float down[3] = {0, 0, -1}, up[3] = {0, 0, 1};
    float s[3] = {p[0], p[1], p[2]};
    // With nothing below the location, the search starts from the lower bound instead, or from 0
    // for a shape.
    if (LevelRay(p, down) < 0) s[2] = lowZ;
    const float above = LevelRay(s, up);
    const double margin = 0.1 / u;
    // The downward ray starts just under the ceiling: at a factor of 0.001 the margin is 100, so a
    // ceiling 2500 above gives a start 2400 up. With no ceiling, or one within the margin, it
    // starts 2 m up.
    if (above >= 0 && above > margin)
        s[2] = static_cast<float>(s[2] + above - margin);
    else
        s[2] = static_cast<float>(s[2] + 2 / u);
    // The selection is left out, or the object could come to rest on itself. Without a hit the
    // height stays as it was.
    const float below = RayWithoutSelection(s, down);
    if (below >= 0) p[2] = s[2] - below;
}

int32_t Sel_AlignToNeighbour(int16_t index) {
    if (index < 0 || index > 5 || !Sel_SomethingSelected()) return -2;
    const bool shape = Sel_ShapeSelected();
    float loc[3], rot[3], size[3], lo[3] = {}, hi[3] = {};
    Sel_ReadSelectionOffset(loc, rot, size);
    if (shape) {
        Vxi_GetShapeBoundary(g_sel.g_currentModel, g_sel.g_currentShape, 0, lo);
        Vxi_GetShapeBoundary(g_sel.g_currentModel, g_sel.g_currentShape, 1, hi);
    } else {
        Vxi_GetPartsBoundary(g_sel.g_currentParts, 0, lo);
        Vxi_GetPartsBoundary(g_sel.g_currentParts, 1, hi);
    }
    // The ray leaves the centre of the bounds from the face that looks in
    // the chosen direction: Y+, Y-, X+, X-, Z+, Z-.
    const int axis = index < 2 ? 1 : index < 4 ? 0 : 2;
    const float sign = index % 2 == 0 ? 1.0f : -1.0f;
    float start[3], dir[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) start[i] = (lo[i] + hi[i]) / 2;
    // Starting on the face makes the distance the gap itself: 30 free units towards X- lower the X
    // location by 30.
    start[axis] = sign > 0 ? hi[axis] : lo[axis];
    dir[axis] = sign;
    const float d = LevelRay(start, dir);
    if (d < 0) return -1;

    // Saved only once a hit is certain, so a miss leaves the earlier undo offsets alone.
    std::copy(loc, loc + 3, g_sel.g_pressUndo[0]);
    std::copy(rot, rot + 3, g_sel.g_pressUndo[1]);
    std::copy(size, size + 3, g_sel.g_pressUndo[2]);
    loc[axis] += sign * d;
    if (shape) {
        Vxi_SetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, loc, rot, size);
    } else {
        Vxi_SetPartsOffset(g_sel.g_currentParts, loc, rot, size);
        // The turn the walls would give is not applied here.
        float turned[3] = {rot[0], rot[1], rot[2]};
        if (Ui()[QStringLiteral("OpenWindowMode")].checked()) Sel_OpenWallHole(loc, turned, size);
    }
    if (g_selHooks.updatePasteOffset) g_selHooks.updatePasteOffset();
    Drw_RedrawAll();
    g_mai.g_docModified = 1;
    g_cmd.g_lastUndoKind = 3;
    Cmd_SetEditState(g_cmd.g_editState);
    return 0;
}
