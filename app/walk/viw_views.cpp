/*
 * Connects the viewpoint dialogs to the main window and routes mouse work to the camera while a
 * view dialog is open. Viw_InstallDialogs fills the hook slots for menus, overlay and clicks, and
 * keeps the earlier holder of the click slot in g_viw. Viw_EditStateMouse then takes the events of
 * edit state 7 and passes the others on to that holder. Viw_UninstallDialogs undoes this, so the
 * two must be called in pairs.
 */
#include "walk/viw_views.h"

#include <QCheckBox>

#include "core/app_state.h"
#include "core/cam_drag.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_hooks.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/sel_seam.h"
#include "platform/vx_binding.h"
#include "core/mai_input_hooks.h"
#include "core/mai_views.h"
#include "core/mai_shell.h"
#include "walk/viw_easy_form.h"
#include "walk/viw_name_form.h"
#include "walk/viw_numeric_form.h"
#include "walk/viw_other_form.h"
#include "walk/viw_remove_form.h"
#include "vxeng_api.h"

ViwHooks g_viwHooks;
ViwGlobals g_viw;

namespace {

// Hot spot of the plan areas' pointer for camera drags.
constexpr float kDragHotSpot = 4;

const QString kNumericCommand = QStringLiteral("ViewNumericSet");

}  // namespace

// The engine's walk through list 1 ends with a negative index, so an empty list gives an empty
// vector.
std::vector<ViwNamedView> Viw_RegisteredViews() {
    std::vector<ViwNamedView> views;
    vxb::EngineString name;
    for (int32_t i = Vxi_GetViewNameTop(1, name.out()); i >= 0; i = Vxi_GetViewNameNext(1, name.out()))
        views.push_back({i, name.text()});
    return views;
}

// The comparison is case-sensitive, and with equal names the first in engine order wins.
int32_t Viw_FindRegisteredView(const QString& name) {
    for (const ViwNamedView& v : Viw_RegisteredViews())
        if (v.name == name) return v.index;
    return -1;
}

void Viw_EditStateMouse(MaiMousePhase phase, int16_t area, int16_t button, int16_t shift, float x, float y) {
    if (g_cmd.g_editState != 7 || selseam::OverlayKind() == 1) {
        if (g_viw.previousOtherState) g_viw.previousOtherState(phase, area, button, shift, x, y);
        return;
    }
    // Area 3, the perspective view, has no camera drag here.
    if (area < 0 || area > 2) return;
    const MaiPressRecord& p = Mai_PressRecord();
    if (phase == MaiMousePhase::Move && p.drag == MaiDragState::Dragging) {
        Drw_DragMoved(area);
        const float o = kDragHotSpot;
        // All three points are shifted by the same hot spot, so distances between them stay as
        // they were: a pointer at 104, 54 is passed as 100, 50.
        Cam_MoveRotateOrtho(area, shift, x - o, y - o, p.lastX - o, p.lastY - o, p.pressX - o, p.pressY - o);
    } else if (phase == MaiMousePhase::Up && p.drag == MaiDragState::Dragging) {
        // The perspective area shows where the camera went.
        Drw_RedrawView(3);
    }
}

// Mode 1 marks the numeric dialog as the open one, which clearCameraModeCheck relies on to find
// it. Edit state 7 then lets Viw_EditStateMouse handle drags.
void Viw_ViewNumericSet() {
    Utl_ShowCommandHelp(kNumericCommand);
    Ui()[QStringLiteral("ViewEasySetMenu")].setEnabled(false);
    g_viewModes.g_viewDialogMode = 1;
    Vxi_SetCameraMode(1);
    Viw_NumericForm::Open();
    Drw_DrawMarks();
    Edt_Open(EdtEditor::Viewpoint, 7);
    Drw_RedrawAll();
}

void Viw_InstallDialogs() {
    g_maiViewHooks.registerView = [] { Viw_NameForm::RegisterCurrentView(Mai_Window()); };
    g_maiViewHooks.otherViews = [] { Viw_OtherForm::ShowOtherViews(Mai_Window()); };
    g_maiViewHooks.removeViews = [] { Viw_RemoveForm::RemoveView(); };
    g_maiViewHooks.showEasyViewDialog = [] { Viw_EasyForm::Open(); };
    Mai_RefreshViewDialogCommands();
    Ui().commands().setHandler(kNumericCommand, [](int) { Viw_ViewNumericSet(); });

    // The mode picks the dialog, 1 numeric and 2 easy; with another mode, or when that dialog is
    // not open, nothing happens.
    g_cmdHooks.clearCameraModeCheck = [](int dialogMode) {
        ViwViewDialog* dialog = dialogMode == 1   ? static_cast<ViwViewDialog*>(g_viw.numericForm)
                                : dialogMode == 2 ? static_cast<ViwViewDialog*>(g_viw.easyForm)
                                                  : nullptr;
        if (dialog) dialog->clearCameraModeCheck();
    };
    g_drwOverlayHooks.removalPath = [](int area) { Viw_RemoveForm::DrawPreviewPath(area); };
    // The old holder must be saved before the slot is overwritten. A second install without an
    // uninstall would save Viw_EditStateMouse as its own predecessor, and its forwarding would
    // call itself without end.
    g_viw.previousOtherState = g_maiClickHooks.otherState;
    g_maiClickHooks.otherState = Viw_EditStateMouse;
}

void Viw_UninstallDialogs() {
    // An open view dialog goes with the window.
    delete g_viw.easyForm.data();
    // Deleted at once rather than through deleteLater, so no dialog outlives the hooks removed
    // below. Deleting a null pointer is harmless when none is open.
    delete g_viw.numericForm.data();
    g_viw.easyForm = nullptr;
    g_viw.numericForm = nullptr;
    g_viw.previewKeys.clear();
    g_maiViewHooks = {};
    Mai_RefreshViewDialogCommands();
    Ui().commands().setHandler(kNumericCommand, nullptr);
    g_cmdHooks.clearCameraModeCheck = nullptr;
    g_drwOverlayHooks.removalPath = nullptr;
    g_maiClickHooks.otherState = g_viw.previousOtherState;
    g_viw.previousOtherState = nullptr;
}
