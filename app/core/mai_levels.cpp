/*
 * Switches the level that the main window shows and edits. Mai_DispSelectLevel serves the move
 * down, the layer list and its spin buttons, while Mai_MoveUpMenuClick runs its own steps because
 * it can end with the level just left selected. Both give the level to Vxi_SetCurrentParts and
 * pass its answer to ShowLevel, which redraws and sets the edit state. g_sel.g_levelParts has to
 * be set before ShowLevel, which marks the hierarchy from it. The other commands create a child
 * level, open the hierarchy window or switch flags of the selected parts item.
 */
#include "core/mai_levels.h"

#include <QComboBox>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_layer_combo.h"
#include "core/cmd_toolbar.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "core/mai_edit_hooks.h"
#include "core/mai_menus.h"
#include "vxeng_api.h"

namespace {

UiControl& C(const char* name, int index = -1) { return Ui()[Ctl(name, index)]; }

void SelectLayer(int32_t parts) {
    if (g_edmHooks.selectPartsLayer) g_edmHooks.selectPartsLayer(parts);
}

// The end of every level change: views fitted on a level's first visit
// (`kept` 0), redraw, status panels, the edit state, the hierarchy marks.
void ShowLevel(int32_t kept, int16_t state) {
    if (kept == 0) {
        Vxi_ViewInitialize();
        Vxi_ViewWholeOrthogonal(1);
        Vxi_ViewWholePerspective(1, 0, 1);
    }
    Drw_RedrawAll();
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
    Cmd_SetEditState(state);
    if (g_mai.g_levWindowOpen != 0 && g_selHooks.markCurrentNodes)
        g_selHooks.markCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
}

// Null while no combo box is bound under this name, so callers test the result before use.
QComboBox* LayerCombo() { return qobject_cast<QComboBox*>(C("PartsLayerCombo").object()); }

}  // namespace

void Mai_DispSelectLevel(int32_t parts) {
    g_crt.g_createKind = -1;
    // The engine is asked before the old level is given up: on a negative answer the level and the
    // selection stay, and just g_createKind has been reset.
    const int32_t kept = Vxi_SetCurrentParts(parts);
    if (kept < 0) return;
    g_sel.g_levelParts = parts;
    Sel_Deselect();
    ShowLevel(kept, 1);
}

void Mai_PartsLayerListToMenu() {}

void Mai_MoveDownMenuClick() {
    g_crt.g_createKind = -1;
    Utl_ShowCommandHelp(QStringLiteral("MoveDown"));
    if (g_sel.g_currentParts < 0) return;
    Mai_DispSelectLevel(g_sel.g_currentParts);
    // Reads the level and not g_currentParts: after a refused move it is still the old one, so the
    // list keeps matching the view.
    SelectLayer(g_sel.g_levelParts);
}

void Mai_MoveUpMenuClick(int16_t index) {
    if (index != 0 && index != 1) return;
    g_crt.g_createKind = -1;
    Utl_ShowCommandHelp(index == 0 ? QStringLiteral("MoveTop") : QStringLiteral("MoveUp"));
    // Remembered because the level being left becomes the selection one level up. With level 5
    // inside level 3, index 1 gives left 5 and parent 3, so level 3 is shown with item 5 selected
    // in edit state 2. Index 0 shows level 0 in edit state 1.
    const int32_t left = g_sel.g_levelParts;
    const int32_t parent = index == 1 ? Vxi_GetParentPartsIndex(left) : 0;
    // At the top there is no level above.
    if (index == 1 && parent < 0) return;
    Sel_Deselect();
    if (index == 1) {
        g_sel.g_currentParts = left;
        Vxi_SelectParts(left);
        Drw_ApplyPartsHandles(left);
    }
    g_sel.g_levelParts = parent;
    const int32_t kept = Vxi_SetCurrentParts(parent);
    SelectLayer(parent);
    ShowLevel(kept, index == 1 ? 2 : 1);
}

void Mai_CreateChildPartsMenuClick() {
    // The naming dialog makes the child; without it nothing is made.
    if (!g_edmHooks.createChildLevel) return;
    Utl_ShowCommandHelp(QStringLiteral("CreateChildParts"));
    Sel_Deselect();
    // The dialog marks the scene changed when it makes the level.
    g_edmHooks.createChildLevel();
}

void Mai_LevelMenuOpen() {
    if (g_sel.g_currentParts == -1) return;
    C("SetTransparentToPartsMenu").setChecked(Sel_GetPartsDisp() != 0);
    C("AddPartsToListMenu").setChecked(Sel_GetLayerDisp() != 0);
}

void Mai_SetTransparentToPartsMenuClick() {
    if (g_sel.g_currentParts == -1) return;
    // The switch of the selected item decides, whether or not the menu was
    // opened since it was selected.
    const bool show = Sel_GetPartsDisp() == 0;
    C("SetTransparentToPartsMenu").setChecked(show);
    Sel_SetPartsDisp(show ? 1 : 0);
    Drw_RedrawAll();
}

void Mai_AddPartsToListMenuClick() {
    const int32_t parts = g_sel.g_currentParts;
    if (parts == -1) return;
    UiControl& item = C("AddPartsToListMenu");
    if (Sel_GetLayerDisp() != 0) {
        item.setChecked(false);
        Vxi_SetPartsLayerDispSW(parts, 0);
        Cmd_FillPartsLayerCombo();
    } else {
        item.setChecked(true);
        Vxi_SetPartsLayerDispSW(parts, 1);
        if (g_edmHooks.addPartsLayer) g_edmHooks.addPartsLayer(parts);
        SelectLayer(parts);
    }
    // Whichever branch ran, the list goes back to the shown level and does not stay on the item
    // just added.
    SelectLayer(g_sel.g_levelParts);
}

void Mai_PartsLevelViewMenuClick() {
    // The open flag belongs to the window; without it nothing opens.
    if (!g_edmHooks.showHierarchyWindow) return;
    Utl_ShowCommandHelp(QStringLiteral("PartsLevelView"));
    g_mai.g_levWindowOpen = -1;
    g_edmHooks.showHierarchyWindow();
    Cmd_SetEditState(g_cmd.g_editState);
}

void Mai_PartsLayerComboClick() {
    QComboBox* combo = LayerCombo();
    // The flag works the other way round from its name: the level changes while it is nonzero, and
    // at zero just the spin pictures are refreshed.
    if (combo && combo->currentIndex() >= 0 && g_cmd.g_suppressComboClick != 0)
        Mai_DispSelectLevel(combo->currentData().toInt());
    Cmd_LoadSpinPictures();
}

// Pressing changes just the button's picture; the level moves on release, in Mai_LayerSpinBtnUp.
void Mai_LayerSpinBtnDown(int16_t index) {
    QComboBox* combo = LayerCombo();
    if (!combo || combo->count() == 0) return;
    const int at = combo->currentIndex();
    const QString& dir = g_mai.g_bitmapDir;
    if (index == 1 && at != combo->count() - 1) C("LayerSpinBtn", 1).setPicture(dir + QStringLiteral("spndwnsl.bmp"));
    if (index == 0 && at >= 2) C("LayerSpinBtn", 0).setPicture(dir + QStringLiteral("spnupsl.bmp"));
}

void Mai_LayerSpinBtnUp(int16_t index) {
    QComboBox* combo = LayerCombo();
    if (!combo || combo->count() == 0) return;
    const int at = combo->currentIndex();
    // Kept inside the list: with 4 entries, down from row 3 stays at 3, and up from row 0 stays at
    // 0.
    const int to = index == 1 ? qMin(at + 1, combo->count() - 1) : qMax(at - 1, 0);
    combo->setCurrentIndex(to);
    Cmd_LoadSpinPictures();
    if (g_cmd.g_suppressComboClick != 0) Mai_DispSelectLevel(combo->itemData(to).toInt());
}
