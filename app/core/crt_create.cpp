/*
 * Starts and cancels the making of a new shape, and makes it at once when drag creation is not in
 * use. Menu and tool button both lead to Mai_ModelCreateClick, which arms a drag, runs the plug-in
 * route or creates the shape at the view centre. Arming copies one row of kKinds into g_crt, where
 * MakeShape finds the shape type and construction when the drag ends. g_createKind holds the
 * chosen menu index and returns to -1 on cancel.
 */
#include "core/crt_create.h"

#include <QString>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/edt_editors.h"
#include "core/sel_seam.h"
#include "core/sel_selection.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

CrtHooks g_crtHooks;

namespace {

// The row number is the menu index, not the engine's shape type: index 3 is shape type 1. Rows
// must stay in menu order, since Crt_Kind and g_createKind index by it. Row 11 has no keys or
// pointer because Mai_ModelCreateClick leaves for the plug-in route before it reads the row.
const CrtKind kKinds[12] = {
    {"床／天井(&0)", "床／天井", 99, 1, -1, false, "FloorDrag", "bitmap/DrgFloor.ico", "Floor"},
    {"壁(&1)", "壁", 9, 0, -1, false, "WallDrag", "bitmap/DrgWall.ico", "Wall"},
    {"屋根(&2)", "屋根", 10, 1, -1, false, "RoofDrag", "bitmap/DrgRoof.ico", "Roof"},
    {"球体(&3)", "球", 1, 2, 24, false, "SphereDrag", "bitmap/DrgSpher.ico", "Sphere"},
    {"直方体(&4)", "直方体", 2, 1, -1, false, "CubeDrag", "bitmap/DrgCube.ico", "Cube"},
    {"円柱／円錐(&5)", "円柱／円錐", 3, 2, 24, true, "CylinderDrag", "bitmap/DrgCylin.ico", "Cylinder"},
    {"角柱／角錐(&6)", "角柱／角錐", 4, 3, 8, true, "PoleDrag", "bitmap/DrgPole.ico", "Pole"},
    {"輪(&7)", "輪", 5, 2, 24, false, "RingDrag", "bitmap/DrgRing.ico", "Ring"},
    {"回転体(&8)", "回転体", 6, 2, 24, false, "RevolveDrag", "bitmap/DrgRevol.ico", "Revolve"},
    {"押し出し(&9)", "押し出し", 7, 1, -1, false, "PullDrag", "bitmap/DrgPull.ico", "Pull"},
    {"掃引体(&A)", "掃引体", 8, 1, -1, false, "SweepDrag", "bitmap/DrgSweep.ico", "Sweep"},
    {"プラグイン...(&P)", nullptr, 11, -1, -1, false, nullptr, nullptr, nullptr},
};

const QString kCancelled = QString::fromUtf8("形状作成を中止しました");

void SetPointer(const char* file) {
    if (g_crtHooks.setPointer) g_crtHooks.setPointer(file);
}

}  // namespace

// An index outside 0 to 11 yields row 4, the box, so the reference is valid for any argument.
const CrtKind& Crt_Kind(int index) { return kKinds[index < 0 || index > 11 ? 4 : index]; }

// g_modelPreexisted tells MakePluginShape whether to delete the model again after a failure: 0
// means that it was made here just now.
int32_t Crt_LevelModel() {
    int32_t model = Vxi_GetPartsModelIndex(g_sel.g_levelParts);
    if (model >= 0) {
        g_crt.g_modelPreexisted = 1;
        return model;
    }
    model = Vxi_CreateModel();
    if (model < 0) return -1;
    Vxi_AddModel(g_sel.g_levelParts, model);
    g_crt.g_modelPreexisted = 0;
    return model;
}

void Mai_ModelCreateClick(int16_t index) {
    if (index < 0 || index > 11) return;
    g_crt.g_createKind = index;
    if (g_crt.g_createMethod == 1 && index < 11) {
        Mai_BeginDragCreate(index);
        return;
    }
    Sel_Deselect();
    if (index == 11) {
        Mai_PluginModelCreate();
        return;
    }
    const CrtKind& k = kKinds[index];
    const int32_t model = Crt_LevelModel();
    if (model < 0) {
        Cmd_SetEditState(1);
        return;
    }
    g_sel.g_currentModel = model;
    Utl_ShowCommandHelp(QString::fromLatin1(k.centreKey));
    // The engine is not given 99: a floor is created as shape type 2 and gets its height and name
    // below.
    g_sel.g_currentShapeType = index == 0 ? 2 : k.shapeType;
    const int32_t shape = Vxi_CreateShape(model, g_sel.g_currentShapeType);
    if (shape < 0) {
        // Nothing to address: the level keeps what it had.
        g_sel.g_currentModel = -1;
        g_sel.g_currentShapeType = -1;
        Cmd_SetEditState(1);
        return;
    }
    g_sel.g_currentShape = shape;
    Vxi_SelectShape(model, shape);
    Sel_ApplyShapeHandles(model, shape);
    float location[3], rotation[3], size[3];
    Vxi_GetShapeOffset(model, shape, location, rotation, size);
    Vxi_GetTheCenter(location);
    Vxi_SetShapeOffset(model, shape, location, rotation, size);
    g_crt.g_shapeJustCreated = 1;
    // State 5 is reached only when the hook reports an open dialog; with an empty hook or no
    // dialog the new shape stays selected in state 4.
    int16_t next = 4;
    if (index == 0) {
        size[2] = g_crt.g_floorDefaultHeight;
        Vxi_SetShapeOffset(model, shape, location, rotation, size);
        const vxb::EngineText name(QString::fromUtf8("床／天井"));
        Vxi_SetShapeName(model, shape, name.c_str());
    } else if (k.shapeType == 9) {
        size[1] = g_crt.g_wallDefaultThickness;
        size[2] = g_crt.g_wallDefaultHeight;
        Vxi_SetShapeOffset(model, shape, location, rotation, size);
        if (g_crtHooks.showShapeDialog && g_crtHooks.showShapeDialog(9)) next = 5;
    } else if (k.shapeType >= 6 && k.shapeType <= 8) {
        if (g_crtHooks.showShapeDialog && g_crtHooks.showShapeDialog(k.shapeType)) next = 5;
    }
    g_sel.g_dragOperation = -1;
    g_mai.g_docModified = 1;
    if (next == 5)
        Edt_Open(EdtEditor::Shape, next);
    else
        Cmd_SetEditState(next);
    selseam::RedrawAll();
}

// A kind outside 0 to 10 is armed as the box. Segments of -1 leave g_createSegments alone: the
// cylinder sets 24, and a box armed next keeps that 24.
void Mai_BeginDragCreate(int16_t kind) {
    const CrtKind& k = kKinds[kind < 0 || kind > 10 ? 4 : kind];
    g_crt.g_createHasTopRatio = 0;
    Utl_ShowCommandHelp(QString::fromLatin1(k.armKey));
    g_crt.g_createShapeType = k.shapeType;
    g_crt.g_createConstruction = k.construction;
    if (k.segments > 0) g_crt.g_createSegments = k.segments;
    g_crt.g_createHasTopRatio = k.topRatio ? 1 : 0;
    Cmd_SetEditState(12);
    SetPointer(k.pointer);
    g_crt.g_createPhase = 0;
}

void Mai_ModelCreateTBClick(int16_t index, int16_t value) {
    // Mai_CancelModelCreate holds the flag at 0 while it releases the button, so a click caused by
    // that release ends here and does not cancel a second time.
    if (g_cmd.g_suppressComboClick == 0) return;
    if (value != 0) {
        Mai_ModelCreateClick(index);
        return;
    }
    // A button going up matters only for the current kind. If kind 4 has just been chosen, the
    // release of button 3 is ignored and the new creation stays armed.
    if (index != g_crt.g_createKind) return;
    SetPointer(nullptr);
    Cmd_ShowMessage(kCancelled);
    Sel_Deselect();
    g_crt.g_createKind = -1;
    Cmd_SetEditState(1);
    selseam::RedrawAll();
}

void Mai_CancelModelCreate(int16_t doSelectOff) {
    // Kind 11 has no tool button, so only kinds 0 to 10 have one to release.
    if (g_crt.g_createKind >= 0 && g_crt.g_createKind <= 10) {
        g_cmd.g_suppressComboClick = 0;
        Ui()[Ctl("ModelCreateTB", g_crt.g_createKind)].setChecked(false);
        g_cmd.g_suppressComboClick = -1;
    }
    if (!Ui()[QStringLiteral("OpenWindowMode")].checked()) SetPointer(nullptr);
    Cmd_SetEditState(1);
    Cmd_ShowMessage(kCancelled);
    if (doSelectOff) Sel_Deselect();
    selseam::RefreshViews(5);
    g_crt.g_createKind = -1;
}

void Crt_RegisterCommands() {
    Ui().commands().setHandler(QStringLiteral("ModelCreate"),
                               [](int index) { Mai_ModelCreateClick(static_cast<int16_t>(index)); });
}
