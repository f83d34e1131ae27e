/*
 * Carries out the menu commands that act on the selection or switch a mode, and binds them to
 * their command names. A menu, list or button runs a name through the command registry, whose
 * handlers come from one table that also serves the level commands. The handlers work on shared
 * global state and mostly finish with Cmd_SetEditState or a redraw; those that switch a mode
 * without leaving the edit state apply the current state again. Mai_AttachEditMenu also fills the
 * gravity, wall and pop-up hooks that the drawing areas call, and Mai_DetachEditMenu empties them.
 */
#include "mainwindow/mai_edit_menu.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_hooks.h"
#include "core/cmd_status.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/sel_drag_edit.h"
#include "core/sel_gravity.h"
#include "core/sel_wall.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/mai_clicks.h"
#include "core/mai_levels.h"
#include "mainwindow/mai_popup.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

namespace {

// An index of -1 means a control that is not part of an array.
UiControl& C(const char* name, int index = -1) { return Ui()[Ctl(name, index)]; }

bool WallHoleMode() { return C("OpenWindowMode").checked(); }

void DefaultPointer() {
    if (g_cmdHooks.resetMousePointer) g_cmdHooks.resetMousePointer();
}

// The selection's handle lock: the shape's when a shape is selected, else
// the parts item's.
int16_t SelectionLocked() {
    // The shape counts just when no parts item is current; in every other case, an empty selection
    // included, the parts item's lock is asked.
    return Sel_ShapeSelected() && g_sel.g_currentParts == -1 ? Crt_IsShapeHandleLocked() : Sel_IsPartsHandleLocked();
}

void WriteEnvironment(const char* name, int32_t value) {
    setstore::Key env("Environment");
    // If the key does not open, the value is dropped silently; the mode still holds for the
    // running session.
    if (env.isOpen()) env.setNumber(name, value);
}

}  // namespace

void Mai_EditMenuOpen() { C("LockMenu").setChecked(SelectionLocked() == 1); }

void Mai_LockMenuClick() {
    if (!Sel_SomethingSelected()) return;
    // The check mark is set when the menu opens; a shortcut may come
    // without that, so the selection's own state decides.
    const bool lock = SelectionLocked() != 1;
    C("LockMenu").setChecked(lock);
    // The same test as in SelectionLocked, so the lock is written to the object it was read from.
    if (Sel_ShapeSelected() && g_sel.g_currentParts == -1)
        Crt_SetShapeHandleLock(lock ? 1 : 0);
    else
        Sel_SetPartsHandleLock(lock ? 1 : 0);
    Cmd_MarkDocModified();
    Drw_RedrawAll();
}

void Mai_DeselectMenuClick() {
    Utl_ShowCommandHelp(QStringLiteral("Deselect"));
    Sel_Deselect();
    // Wall-hole mode has its own pointer, which a deselect must not replace.
    if (!WallHoleMode()) DefaultPointer();
    Cmd_SetEditState(1);
    Drw_RedrawAll();
}

void Mai_EditModeMenuClick() {
    // A parts item wins over a shape: with g_currentParts 3 the state is 2 whatever the model;
    // with no parts item, model 2 gives 4 and model -1 gives 1.
    int16_t state = 4;
    if (g_sel.g_currentParts != -1)
        state = 2;
    else if (g_sel.g_currentModel == -1)
        state = 1;
    // An open editor keeps the window in its own state: select mode is not
    // taken, and the status bar does not say it is. Nor does it keep the
    // words of the command that ended here (a cancelled parts import).
    const bool kept = Edt_StateFor(state) != state;
    if (kept)
        Cmd_ShowMessage(QString());
    else
        Utl_ShowCommandHelp(QStringLiteral("EditMode"));
    if (!WallHoleMode()) DefaultPointer();
    Cmd_SetEditState(state);
}

void Mai_MeasureMenuClick() {
    UiControl& item = C("MeasureMenu");
    if (item.checked()) {
        item.setChecked(false);
        // Goes back to the state in force when measuring began, not to plain select mode.
        Cmd_SetEditState(g_edm.measureSavedState);
        g_mai.measureClickCount = 0;
        DefaultPointer();
    } else {
        item.setChecked(true);
        g_mai.measureClickCount = 0;
        // Must be saved before Cmd_SetEditState(19) below replaces the current state.
        g_edm.measureSavedState = g_cmd.g_editState;
        g_cmd.g_syncToolbar = -1;
        Cmd_SetEditState(19);
    }
    g_drw.g_areaPointerKind = QStringLiteral("-1");
}

void Mai_PersAxisSetMenuClick(int16_t index) {
    // Guards both the help table and the menu array, which have the entries 0 to 2.
    if (index < 0 || index > 2) return;
    static const char* const kHelp[] = {"AxisXY", "AxisXZ", "AxisYZ"};
    Utl_ShowCommandHelp(QString::fromLatin1(kHelp[index]));
    // The old entry is unchecked before the new one is checked, so choosing the current plane
    // again still leaves it checked.
    C("PersAxisSetMenu", g_sel.g_persMovePlane).setChecked(false);
    g_sel.g_persMovePlane = index;
    C("PersAxisSetMenu", index).setChecked(true);
    Drw_RedrawView(3);
}

void Mai_PartsOriginMenuClick() {
    if (g_edmHooks.showOriginForm) g_edmHooks.showOriginForm();
}

void Mai_AllocateMenuClick() {
    if (!Sel_SomethingSelected()) return;
    g_crt.g_createKind = -1;
    Utl_ShowCommandHelp(QStringLiteral("Allocate"));
    // The indices that do not apply are passed as -1, so either the parts item or the model and
    // shape are given, never both.
    if (Sel_ShapeSelected() && g_sel.g_currentParts == -1)
        Mai_AllocateObject(-1, g_sel.g_currentModel, g_sel.g_currentShape, g_sel.g_currentShapeType);
    else
        Mai_AllocateObject(g_sel.g_currentParts, -1, -1, -1);
    g_sel.g_cycleSelect = 0;
}

void Mai_SetTextureMenuClick() {
    // Without the dialog the command is left out whole: the edit state of
    // the dialog would have nothing to end it.
    if (!g_edmHooks.showTextureDialog) return;
    g_crt.g_createKind = -1;
    Utl_ShowCommandHelp(QStringLiteral("SetTexture"));
    // The state is set before the dialog is shown, so it is already in force when the dialog
    // starts.
    Cmd_SetEditState(8);
    g_edmHooks.showTextureDialog();
}

void Mai_SetColorMenuClick() {
    if (!g_edmHooks.editColor) return;
    g_crt.g_createKind = -1;
    Utl_ShowCommandHelp(QStringLiteral("SetColor"));
    // Has no starting value: both branches that go on assign it, and the third returns before
    // state 8 is entered.
    int32_t colour;
    if (Sel_ShapeSelected() && g_sel.g_currentParts == -1)
        colour = Vxi_GetShapeColor(g_sel.g_currentModel, g_sel.g_currentShape);
    else if (g_sel.g_currentParts != -1)
        colour = Vxi_GetPartsColor(g_sel.g_currentParts);
    else
        return;
    Cmd_SetEditState(8);
    g_edmHooks.editColor(colour);
    // Runs after the colour edit, so the page is refreshed from the result.
    if (g_edmHooks.refreshColorPage) g_edmHooks.refreshColorPage();
}

void Mai_OpenWindowModeClick() {
    // Runs while the check mark still has its old value. On leaving the mode it therefore keeps
    // the wall-hole pointer, and the last line of this function resets it instead.
    Mai_EditModeMenuClick();
    UiControl& item = C("OpenWindowMode");
    item.setChecked(!item.checked());
    g_drw.g_areaPointerKind = QStringLiteral("-1");
    Cmd_SetEditState(g_cmd.g_editState);
    if (!item.checked()) DefaultPointer();
}

void Mai_GravityMenuClick() {
    // On is stored as -1 and off as 0; any value other than 0 counts as on.
    g_mai.g_gravityMode = g_mai.g_gravityMode != 0 ? 0 : -1;
    WriteEnvironment("GravityMode", g_mai.g_gravityMode);
    Cmd_SetEditState(g_cmd.g_editState);
}

void Mai_AlignToGridMenuClick() {
    Utl_ShowCommandHelp(QStringLiteral("AlignToGrid"));
    int32_t m = Vxi_GetGridMode();
    // A negative mode is a failure; nothing is then set or stored.
    if (m < 0) return;
    // Flips bit 0 and keeps just bits 0, 1 and 3 of the result: 2 becomes 3, 3 becomes 2, and 5
    // becomes 4, which the mask turns into 0.
    m = ((m & 1) ? m - 1 : m + 1) & 11;
    Vxi_SetGridMode(m);
    WriteEnvironment("GridMode", m);
    Cmd_SetEditState(g_cmd.g_editState);
}

void Mai_AlignModelToMenuClick(int16_t index) {
    // -1 means that no object lies in the chosen direction, and the user is told so; other results
    // pass without a message.
    if (Sel_AlignToNeighbour(index) == -1)
        Plt::ShowMessage(MainWindow::instance(), QString::fromUtf8("確認"),
                         QString::fromUtf8("指定した方向にオブジェクトがありません"), Plt::MsgIcon::Information);
}

namespace {

using Handler = CommandRegistry::Handler;

// The name is kept as a bare pointer, so it must be a string literal or live as long as the table.
struct Command {
    const char* name;
    Handler handler;
};

const std::vector<Command>& Commands() {
    // Built on first use and then shared by attach and detach, so a command added here is
    // registered and removed without further changes. Handlers of array controls narrow the index
    // to int16_t; the others ignore it.
    static const std::vector<Command> commands = {
        {"EditMenu", [](int) { Mai_EditMenuOpen(); }},
        {"LockMenu", [](int) { Mai_LockMenuClick(); }},
        {"DeselectMenu", [](int) { Mai_DeselectMenuClick(); }},
        {"EditModeMenu", [](int) { Mai_EditModeMenuClick(); }},
        {"MeasureMenu", [](int) { Mai_MeasureMenuClick(); }},
        {"PersAxisSetMenu", [](int i) { Mai_PersAxisSetMenuClick(static_cast<int16_t>(i)); }},
        {"PartsOriginMenu", [](int) { Mai_PartsOriginMenuClick(); }},
        {"AllocateMenu", [](int) { Mai_AllocateMenuClick(); }},
        {"SetTextureMenu", [](int) { Mai_SetTextureMenuClick(); }},
        {"SetColorMenu", [](int) { Mai_SetColorMenuClick(); }},
        {"OpenWindowMode", [](int) { Mai_OpenWindowModeClick(); }},
        {"GravityMenu", [](int) { Mai_GravityMenuClick(); }},
        {"AlignToGridMenu", [](int) { Mai_AlignToGridMenuClick(); }},
        {"AlignModelToMenu", [](int i) { Mai_AlignModelToMenuClick(static_cast<int16_t>(i)); }},
        {"LevelMenu", [](int) { Mai_LevelMenuOpen(); }},
        {"MoveDownMenu", [](int) { Mai_MoveDownMenuClick(); }},
        {"MoveUpMenu", [](int i) { Mai_MoveUpMenuClick(static_cast<int16_t>(i)); }},
        {"CreateChildPartsMenu", [](int) { Mai_CreateChildPartsMenuClick(); }},
        {"SetTransparentToPartsMenu", [](int) { Mai_SetTransparentToPartsMenuClick(); }},
        {"AddPartsToListMenu", [](int) { Mai_AddPartsToListMenuClick(); }},
        {"PartsLevelViewMenu", [](int) { Mai_PartsLevelViewMenuClick(); }},
        {"PartsLayerCombo", [](int) { Mai_PartsLayerComboClick(); }},
        {"LayerSpinBtn", [](int i) { Mai_LayerSpinBtnUp(static_cast<int16_t>(i)); }},
        {"DemandMenuEntry", [](int i) { Mai_DemandMenuEntryClick(static_cast<int16_t>(i)); }},
    };
    return commands;
}

}  // namespace

void Mai_AttachEditMenu(MainWindow* window) {
    for (const Command& c : Commands()) Ui().commands().setHandler(QString::fromLatin1(c.name), c.handler);
    // Gravity and wall openings during drags and arrow-key moves.
    g_selDragHooks.applyGravity = [](float* location) { Sel_ApplyGravity(location); };
    // Rotation and size are passed on as the caller's own arrays, so changes made to them during a
    // drag reach the caller, as does the result.
    g_selDragHooks.openWallHole = [](float* location, float* rotation, float* size) {
        return Sel_OpenWallHole(location, rotation, size);
    };
    g_selDragHooks.keepPressOffsets = [] { Sel_KeepPressUndoForWalls(); };
    g_selDragHooks.restoreWallParameters = [] { Sel_RestoreWallParameters(); };
    g_maiClickHooks.cacheCrossedWalls = [] { Sel_CacheCrossedWalls(); };
    g_maiClickHooks.openWallHole = [](const float* location, const float* rotation, const float* size) {
        // Sel_OpenWallHole wants a writable rotation, but this hook receives a const one. It works
        // on a copy, and both the copy and the result are dropped.
        float turned[3] = {rotation[0], rotation[1], rotation[2]};
        Sel_OpenWallHole(location, turned, size);
    };
    // Opening a menu is its Click.
    for (const char* menu : {"EditMenu", "LevelMenu"})
        if (auto* m = qobject_cast<QMenu*>(C(menu).object()))
            QObject::connect(m, &QMenu::aboutToShow, window,
                             [name = QString::fromLatin1(menu)] { Ui().commands().run(name, -1); });
    // Qt emits currentIndexChanged for changes made by code too, so the handler can also run while
    // the list is being refilled, unless signals are blocked. A control that is missing or of
    // another type gives a null cast and is skipped.
    if (auto* combo = qobject_cast<QComboBox*>(C("PartsLayerCombo").object()))
        QObject::connect(combo, &QComboBox::currentIndexChanged, window,
                         [] { Ui().commands().run(QStringLiteral("PartsLayerCombo"), -1); });
    // The press of a spin button calls its function directly, while the release goes through the
    // "LayerSpinBtn" command. With the window as context, these connections end when it is
    // destroyed.
    for (int i = 0; i <= 1; ++i)
        if (auto* spin = qobject_cast<QAbstractButton*>(C("LayerSpinBtn", i).object()))
            QObject::connect(spin, &QAbstractButton::pressed, window,
                             [i] { Mai_LayerSpinBtnDown(static_cast<int16_t>(i)); });
    // The pop-up needs just the area; the point passed by the hook is ignored.
    g_maiMouseHooks.popupMenu = [](int16_t area, float, float) { Mai_PopupMenu(area); };
}

void Mai_DetachEditMenu() {
    // The signal connections stay until the window goes, so a menu opened after this runs a
    // command with an empty handler.
    for (const Command& c : Commands()) Ui().commands().setHandler(QString::fromLatin1(c.name), nullptr);
    // This struct is emptied whole, so users such as UndoMove test a hook before calling it. The
    // click and mouse hooks are cleared one by one, because other code fills members of the same
    // structs: dragEdit belongs to Mai_AttachEditing.
    g_selDragHooks = {};
    g_maiClickHooks.cacheCrossedWalls = nullptr;
    g_maiClickHooks.openWallHole = nullptr;
    g_maiMouseHooks.popupMenu = nullptr;
}
