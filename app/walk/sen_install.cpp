/*
 * Connects the sensor, route, linked-file, anchor and inline dialogs to the rest of the program
 * through the command registry, g_maiClickHooks and g_levHooks. Sen_InstallForms fills the entries
 * and Sen_RemoveForms clears them again. Mouse events of the drawing areas arrive at
 * Sen_EditStateMouse, which works the open SensorDefineForm in edit state 13 and otherwise passes
 * them to the handler saved at installation. The start values of a drag travel in g_sel and the
 * press record, so a press must be handled before its moves.
 */
#include "walk/sen_install.h"

#include <QMainWindow>

#include <functional>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/sel_seam.h"
#include "core/utl_run_object.h"
#include "core/form_hooks.h"
#include "core/mai_input_hooks.h"
#include "core/mai_shell.h"
#include "vxeng_api.h"
#include "walk/route_form.h"
#include "walk/run_env_set_form.h"
#include "walk/run_object_rel_set_form.h"
#include "walk/sensor_define_form.h"
#include "walk/vrm_anchor_form.h"
#include "walk/vrm_inline_form.h"

namespace {

using MouseSlot = std::function<void(MaiMousePhase, int16_t, int16_t, int16_t, float, float)>;
MouseSlot g_previousOtherState;

// Sen_RemoveForms clears the handlers of these names, so a command registered in Sen_InstallForms
// must be listed here too or its handler stays behind.
const char* const kCommands[] = {"SensorSet", "RouteSet", "SetObject", "Anchor", "Inline", "RunEnvSet"};

void OpenSensors() {
    Utl_ShowCommandHelp(QStringLiteral("SensorDef"));
    Edt_Open(EdtEditor::Sensors, 13);
    SensorDefineForm::Open();
}

// The modal dialogs of the selection; a parts item is needed where the
// dialog edits one.
void Modal(const char* help, bool shapeToo, void (*show)(QWidget*)) {
    // A selected shape can stand in for a part only where shapeToo is set: with no part but a
    // model and a shape selected, Anchor and Inline open while RouteSet and SetObject do nothing.
    const bool shape = g_sel.g_currentModel != -1 && g_sel.g_currentShape != -1;
    if (g_sel.g_currentParts == -1 && !(shapeToo && shape)) return;
    Utl_ShowCommandHelp(QString::fromLatin1(help));
    show(nullptr);
}

}  // namespace

void Sen_EditStateMouse(MaiMousePhase phase, int16_t area, int16_t button, int16_t shift, float x, float y) {
    SensorDefineForm* form = SensorDefineForm::instance();
    if (g_cmd.g_editState != 13 || area < 0 || area > 3) {
        if (g_previousOtherState) g_previousOtherState(phase, area, button, shift, x, y);
        return;
    }
    MaiPressRecord& press = Mai_PressRecord();
    // A press that cannot act on a sensor is set idle, so that the mouse moves after it are not
    // taken for a drag.
    if (!form || button != 1) {
        if (phase == MaiMousePhase::Down) press.drag = MaiDragState::Idle;
        return;
    }
    switch (phase) {
    case MaiMousePhase::Down: {
        if (form->Sen_SelectSensor(area, x, y, shift) == -1) {
            press.drag = MaiDragState::Idle;
            return;
        }
        // Taken after the selection, since Sen_SelectSensor may just have loaded another sensor
        // into edited_. Sen_MoveSensor computes each later position from these start values and
        // from the handle geometry read below.
        form->Sen_GetSensorOffset();
        for (float& r : g_sel.g_pressUndo[1]) r = 0;
        auto& c = g_sel.g_handleCorners;
        auto& a = g_sel.g_handleAxes;
        Vxi_GetHandleInfo(c[0], c[1], a[0], a[1], a[2]);
        break;
    }
    case MaiMousePhase::Move:
        selseam::DragMoved(area);
        form->Sen_MoveSensor(area, shift, x, y, press.lastX, press.lastY, press.pressX, press.pressY);
        break;
    case MaiMousePhase::Up:
        // Moves refresh with their own area number; a press that became a drag ends with this
        // further refresh, a plain click does not.
        if (press.drag == MaiDragState::Dragging) Drw_RefreshViews(5);
        break;
    }
}

void Sen_InstallForms(QMainWindow*) {
    CommandRegistry& commands = Ui().commands();
    commands.setHandler(QStringLiteral("SensorSet"), [](int) { OpenSensors(); });
    commands.setHandler(QStringLiteral("RouteSet"),
                        [](int) { Modal("ModelRoute", false, [](QWidget* o) { RouteForm::ShowRoutes(o); }); });
    commands.setHandler(QStringLiteral("SetObject"), [](int) {
        Modal("SetObject", false, [](QWidget* o) { Run_ObjectRelSetForm::ShowLinkedFiles(o); });
    });
    commands.setHandler(QStringLiteral("Anchor"),
                        [](int) { Modal("Anchor", true, [](QWidget* o) { Vrm_AnchorForm::ShowAnchor(o); }); });
    commands.setHandler(QStringLiteral("Inline"),
                        [](int) { Modal("Inline", true, [](QWidget* o) { Vrm_InlineForm::ShowInline(o); }); });

    // The association table; no menu of the main window carries it yet.
    commands.setHandler(QStringLiteral("RunEnvSet"), [](int) { Run_EnvSetForm::ShowAssociations(); });

    // Must not run twice without Sen_RemoveForms between: the second run would save
    // Sen_EditStateMouse as its own predecessor, and an event outside state 13 would make it call
    // itself without end.
    g_previousOtherState = g_maiClickHooks.otherState;
    g_maiClickHooks.otherState = Sen_EditStateMouse;
    g_maiClickHooks.adjustSensor = [](int16_t area, float dx, float dy, float dz, float sx, float sy, float sz) {
        if (SensorDefineForm* form = SensorDefineForm::instance()) form->Sen_AdjustSensor(area, dx, dy, dz, sx, sy, sz);
    };
    g_maiClickHooks.selectSensor = [](int32_t sensor) {
        SensorDefineForm* form = SensorDefineForm::instance();
        if (!form) return;
        form->Sen_SelectList(sensor);
        form->Sen_GetSensorOffset();
        Drw_RedrawAll();
    };
    g_maiClickHooks.runObjectFile = [](const QString& object) { Utl_RunObjectFile(object); };

    // These slots open the dialogs directly, without the selection test and the help call the
    // commands make.
    g_levHooks.showSensorDialog = [] { SensorDefineForm::Open(); };
    g_levHooks.showRouteDialog = [] { RouteForm::ShowRoutes(); };
    g_levHooks.showLinkedFileDialog = [] { Run_ObjectRelSetForm::ShowLinkedFiles(); };
    g_levHooks.showAnchorDialog = [] { Vrm_AnchorForm::ShowAnchor(); };
    g_levHooks.showInlineDialog = [] { Vrm_InlineForm::ShowInline(); };
    g_levHooks.sensorDialogOpen = [] { return g_sen.g_sensorDialogOpen != 0; };
}

void Sen_RemoveForms() {
    // The destructor of a dialog still open takes the engine out of sensor mode; with none open
    // this deletes null, which does nothing.
    delete SensorDefineForm::instance();
    for (const char* command : kCommands) Ui().commands().setHandler(QString::fromLatin1(command), nullptr);
    g_maiClickHooks.otherState = g_previousOtherState;
    g_previousOtherState = nullptr;
    g_maiClickHooks.adjustSensor = nullptr;
    g_maiClickHooks.selectSensor = nullptr;
    g_maiClickHooks.runObjectFile = nullptr;
    g_levHooks.showSensorDialog = nullptr;
    g_levHooks.showRouteDialog = nullptr;
    g_levHooks.showLinkedFileDialog = nullptr;
    g_levHooks.showAnchorDialog = nullptr;
    g_levHooks.showInlineDialog = nullptr;
    g_levHooks.sensorDialogOpen = nullptr;
}
