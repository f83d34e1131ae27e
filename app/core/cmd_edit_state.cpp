#include "core/cmd_edit_state.h"

#include "core/app_state.h"
#include "core/cmd_hooks.h"
#include "core/cmd_status.h"
#include "core/cmd_toolbar.h"
#include "core/control_set.h"
#include "core/drw_mode_menu.h"
#include "core/edt_editors.h"
#include "platform/vx_binding.h"

CmdHooks g_cmdHooks;

namespace {

UiControl& C(const char* name, int index = -1) { return Ui()[Ctl(name, index)]; }

void En(std::initializer_list<const char*> names, bool on) {
    for (const char* n : names) C(n).setEnabled(on);
}

bool HierarchyClosed() { return g_mai.g_levWindowOpen != -1; }

// The entry of a menu array, if the array has that index.
UiControl* Entry(const char* name, int index) { return Ui().find(Ctl(name, index)); }

void PasteRule() {
    const bool on = (g_sel.g_bufferKind == 2 && Vxi_CheckPartsBuffer() == 1) ||
                    (g_sel.g_bufferKind == 1 && Vxi_CheckShapeBuffer() == 1);
    C("PasteMenu").setEnabled(on);
}

void LevelUpRule() {
    if (g_sel.g_levelParts == 0) return;
    C("MoveUpMenu", 0).setEnabled(true);
    C("MoveUpMenu", 1).setEnabled(true);
    if (!HierarchyClosed() && g_cmdHooks.hierarchyMoveUpEnabled) g_cmdHooks.hierarchyMoveUpEnabled(true);
}

void NavigationSet() {
    C("ViewNameCombo", 1).setEnabled(true);
    C("ViewSpinBtn", 0).setEnabled(true);
    C("ViewSpinBtn", 1).setEnabled(true);
    C("PartsLayerCombo").setEnabled(true);
    C("LayerSpinBtn", 0).setEnabled(true);
    C("LayerSpinBtn", 1).setEnabled(true);
    C("PartsDispModeSelectMenu").setEnabled(true);
}

void ModeChecks() {
    if (g_viewModes.g_zoomClickMode < 1) {
        if (UiControl* c = Entry("OrthogonalViewChange", g_viewModes.g_orthoDragMode)) c->setChecked(true);
        if (UiControl* c = Entry("PerspectiveViewChange", g_viewModes.g_persDragMode)) c->setChecked(true);
    } else if (UiControl* c = Entry("BothViewChange", g_viewModes.g_zoomClickMode)) {
        c->setChecked(true);
    }
}

const int kPersEntries[] = {1, 2, 4, 5, 6, 8};

void BaseSet() {
    En({"FileMenu", "EditMenu", "LevelMenu", "DispMenu", "ViewMenu", "EnvironmentMenu"}, true);
    Drw_CheckModeMenu(-1);

    const bool closed = HierarchyClosed();
    En({"InitMenu", "OpenMenu", "ImageWriteMenu", "OutputFileMenu", "PartsLevelViewMenu", "WalkThroughMenu"}, closed);
    // Saving a scene without a file asks for a name, so Ctrl+S is there
    // for it too.
    for (int i = 0; i <= 2; ++i) C("WriteMenu", i).setEnabled(closed);
    C("TabStrip1", 4).setEnabled(closed);

    const QString undo = Cmd_UndoCaption(g_cmd.g_lastUndoKind);
    if (!undo.isEmpty()) {
        C("UndoMenu").setCaption(undo);
        C("UndoMenu").setEnabled(g_cmd.g_lastUndoKind != 0);
    }

    C("EditModeMenu").setChecked(false);
    C("DeselectMenu").setEnabled(false);
    Cmd_EnableViewMenus();
    En({"ModelCreateMenu", "AllocateMenu", "LockMenu", "CutMenu", "PasteMenu", "DeleteMenu", "SetColorMenu",
        "SetTextureMenu"},
       false);
    C("CopyMenu", 0).setEnabled(false);
    C("CopyMenu", 1).setEnabled(false);

    // A failing grid-mode read is negative and leaves the item unchecked.
    const int32_t grid = Vxi_GetGridMode();
    C("AlignToGridMenu").setChecked(grid >= 0 && (grid & 1) != 0);
    C("GravityMenu").setChecked(g_mai.g_gravityMode != 0);

    C("AlignModelMenu").setEnabled(false);
    C("MoveUpMenu", 0).setEnabled(false);
    C("MoveUpMenu", 1).setEnabled(false);
    if (!closed && g_cmdHooks.hierarchyMoveUpEnabled) g_cmdHooks.hierarchyMoveUpEnabled(false);
    En({"MoveDownMenu", "SetTransparentToPartsMenu", "AddPartsToListMenu"}, false);

    if (g_viewModes.g_zoomClickMode > 0)
        if (UiControl* c = Entry("BothViewChange", g_viewModes.g_zoomClickMode)) c->setChecked(false);
    if (UiControl* c = Entry("OrthogonalViewChange", g_viewModes.g_orthoDragMode)) c->setChecked(false);
    if (UiControl* c = Entry("PerspectiveViewChange", g_viewModes.g_persDragMode)) c->setChecked(false);
    for (int i : {1, 2}) {
        C("BothViewChange", i).setEnabled(true);
        C("OrthogonalViewChange", i).setEnabled(true);
    }
    for (int i : kPersEntries) C("PerspectiveViewChange", i).setEnabled(true);

    C("StartWalkThrough").setEnabled(true);
    En({"StopWalkThrough", "RegisterWalkThrough", "StopRegister", "ExitPlay", "WalkUndoMenu"}, false);
    C("SpeedMenu").setEnabled(false);
    C("SpeedMenu").setCaption(QString::fromUtf8("速度(5) (&V)"));
    C("FovyMenu").setEnabled(false);
    C("FovyMenu").setCaption(QString::fromUtf8("画角(") + QString::number(g_mai.g_fieldOfView, 'f', 2) +
                             QString::fromUtf8("°) (&F)"));

    const bool paths = Vxi_GetPathNum() >= 1;
    En({"PlayWalkThrough", "AVIOutputMenu", "RemoveLead", "PlayCmd", "RewCmd", "CueCmd", "WalkPlaySlider"}, paths);
    En({"ViewDatabase", "RegisterView"}, true);
    C("DeleteViewMenu").setEnabled(vxb::GetViewNameTop(1, nullptr) >= 0);
    En({"PartsOriginMenu", "OpenWindowMode"}, false);
    C("MeasureMenu").setEnabled(true);
    C("MeasureMenu").setChecked(false);

    C("ViewNameCombo", 1).setEnabled(false);
    C("ViewSpinBtn", 0).setEnabled(false);
    C("ViewSpinBtn", 1).setEnabled(false);
    C("PartsLayerCombo").setEnabled(false);
    C("LayerSpinBtn", 0).setEnabled(false);
    C("LayerSpinBtn", 1).setEnabled(false);
    C("PartsDispModeSelectMenu").setEnabled(false);
    En({"WalkNameCombo", "MethodCombo", "TallText", "ThreshText", "PollingChk"}, true);
}

void SelectedEditItems() {
    En({"DeselectMenu", "ModelCreateMenu", "AllocateMenu", "CutMenu", "LockMenu", "DeleteMenu"}, true);
    C("CopyMenu", 0).setEnabled(true);
}

void WalkThroughState() {
    C("MeasureMenu").setEnabled(false);
    const bool recording = g_walk.g_walkRecording != 0;
    const bool playing = !recording && g_walk.g_walkPlaying != 0;
    const bool walking = !recording && !playing;
    if (recording) C("FileMenu").setEnabled(false);
    else Cmd_EnableDocMenus(0);
    En({"EditMenu", "LevelMenu", "EnvironmentMenu"}, false);
    En({"DispMenu", "ViewMenu"}, walking);
    if (walking) {
        for (int i : kPersEntries) C("PerspectiveViewChange", i).setEnabled(false);
        ModeChecks();
        C("ViewDatabase").setEnabled(true);
    }
    if (!walking) C("RegisterView").setEnabled(recording);
    C("ViewNameCombo", 1).setEnabled(!playing);
    if (walking) {
        C("ViewSpinBtn", 0).setEnabled(true);
        C("ViewSpinBtn", 1).setEnabled(true);
    }
    if (!playing) C("StartWalkThrough").setEnabled(false);
    if (!playing) C("StopWalkThrough").setEnabled(walking);
    C("RegisterWalkThrough").setEnabled(walking);
    if (recording) C("StopRegister").setEnabled(true);
    if (!walking) En({"PlayWalkThrough", "AVIOutputMenu"}, false);
    if (!recording) C("ExitPlay").setEnabled(playing);
    En({"RemoveLead", "WalkUndoMenu"}, false);
    C("WalkHomeMenu").setEnabled(!playing);
    C("SpeedMenu").setEnabled(!playing);
    C("FovyMenu").setEnabled(true);
    if (recording) {
        En({"PlayCmd", "RewCmd", "CueCmd"}, false);
        C("StopCmd").setEnabled(true);
    }
    // Editing a path is a document edit: not in the walk-through-only mode.
    C("PathEditCmd").setEnabled(!recording && Vxi_GetPathNum() >= 1 && g_mai.g_runMode != 1);
    if (playing) En({"WalkNameCombo", "MethodCombo", "TallText", "ThreshText", "PollingChk"}, false);
    if (!recording) {
        const QString& dir = g_mai.g_bitmapDir;
        C("WalkPaletteBtn", 6).setEnabled(walking);
        C("WalkPaletteBtn", 6).setPicture(dir + (walking ? "fastdef.bmp" : "fastdsl.bmp"));
        C("WalkPaletteBtn", 7).setEnabled(walking);
        C("WalkPaletteBtn", 7).setPicture(dir + (walking ? "slowdef.bmp" : "slowdsl.bmp"));
        C("WalkSlider", 3).setEnabled(walking);
    }
    if (walking) Drw_SetViewCursor();
}

// The dialogs of views, walk paths, part actions, sensors, routes, linked
// files and VRML nodes open from the states without a dialog: the ones of a
// selection need a parts item (or, for the VRML nodes, a shape) selected.
void InteractionItems(int16_t state) {
    const bool free = state == 0 || state == 1 || state == 2 || state == 4;
    const bool noViewDialog = g_viewModes.g_viewDialogMode <= 0;
    C("ViewNumericSet").setEnabled(free && noViewDialog);
    En({"NewPath", "SensorSet"}, free && noViewDialog);
    C("Path").setEnabled(free && noViewDialog && Vxi_GetPathNum() >= 1);
    const bool parts = state == 2 && g_sel.g_currentParts > 0;
    const bool shape = state == 4 && g_sel.g_currentModel != -1 && g_sel.g_currentShape != -1;
    En({"ModelAction", "RouteSet", "SetObject"}, parts);
    // The colour selector and its pick in the drawing areas.
    C("ColorPickMenu").setEnabled(free && noViewDialog);
    // The walk panel's edit button opens the timeline editor where the menu
    // item does; in walk-through it is walk-through's own.
    if (state != 15)
        C("PathEditCmd").setEnabled(free && noViewDialog && Vxi_GetPathNum() >= 1 && g_mai.g_runMode != 1);
    En({"Anchor", "Inline"}, parts || shape);
}

void StateChanges(int16_t state) {
    switch (state) {
    case 0:
        Cmd_EnableDocMenus(-1);
        C("DeselectMenu").setEnabled(g_sel.g_currentParts != -1 || g_sel.g_currentModel != -1);
        C("ModelCreateMenu").setEnabled(true);
        PasteRule();
        LevelUpRule();
        ModeChecks();
        if (g_viewModes.g_viewDialogMode == 1 || g_viewModes.g_viewDialogMode == 2) {
            if (g_cmdHooks.clearCameraModeCheck) g_cmdHooks.clearCameraModeCheck(g_viewModes.g_viewDialogMode);
            En({"FileMenu", "EditMenu", "LevelMenu", "WalkThroughMenu"}, false);
        }
        NavigationSet();
        C("OpenWindowMode").setEnabled(true);
        Drw_SetViewCursor();
        break;
    case 1:
        C("EditModeMenu").setChecked(true);
        C("ModelCreateMenu").setEnabled(true);
        PasteRule();
        LevelUpRule();
        C("OpenWindowMode").setEnabled(true);
        NavigationSet();
        break;
    case 2: {
        C("EditModeMenu").setChecked(true);
        SelectedEditItems();
        C("CopyMenu", 1).setEnabled(true);
        PasteRule();
        C("AlignModelMenu").setEnabled(true);
        LevelUpRule();
        En({"MoveDownMenu", "SetTransparentToPartsMenu", "AddPartsToListMenu"}, true);
        // With nothing selected (a dialog that deselected its part on
        // closing) there is no switch to read: the engine is not asked
        // about parts -1.
        int32_t sw = 0;
        if (g_sel.g_currentParts < 0 || Vxi_GetPartsLayerDispSW(g_sel.g_currentParts, &sw) < 0) sw = 0;
        C("AddPartsToListMenu").setChecked(sw == 1);
        En({"PartsOriginMenu", "OpenWindowMode"}, true);
        NavigationSet();
        break;
    }
    case 3:
    case 5:
        C("EditMenu").setEnabled(false);
        C("EditModeMenu").setChecked(true);
        En({"FileMenu", "LevelMenu", "ViewMenu", "WalkThroughMenu", "EnvironmentMenu", "MeasureMenu"}, false);
        break;
    case 4:
        C("EditModeMenu").setChecked(true);
        SelectedEditItems();
        PasteRule();
        En({"SetColorMenu", "SetTextureMenu", "AlignModelMenu"}, true);
        LevelUpRule();
        C("OpenWindowMode").setEnabled(true);
        NavigationSet();
        break;
    case 6:
        En({"FileMenu", "EditMenu", "LevelMenu", "ViewMenu", "WalkThroughMenu", "EnvironmentMenu", "MeasureMenu"},
           false);
        break;
    case 7:
        En({"FileMenu", "EditMenu", "LevelMenu", "WalkThroughMenu", "EnvironmentMenu", "MeasureMenu", "RegisterView"},
           false);
        break;
    case 8:
        En({"FileMenu", "EditMenu", "ViewMenu", "WalkThroughMenu", "EnvironmentMenu", "MeasureMenu"}, false);
        break;
    case 9:
        C("EditModeMenu").setChecked(true);
        En({"DeselectMenu", "FileMenu", "EditMenu", "ViewMenu", "LevelMenu", "WalkThroughMenu", "EnvironmentMenu"},
           false);
        break;
    case 10:
        En({"FileMenu", "EditMenu", "ViewMenu", "DispMenu", "LevelMenu"}, false);
        C("WalkThroughMenu").setEnabled(true);
        En({"PlayCmd", "CueCmd", "RewCmd", "StopWalkThrough", "RegisterWalkThrough", "RecCmd", "RemoveLead",
            "PlayWalkThrough", "EnvironmentMenu", "MeasureMenu", "AVIOutputMenu"},
           false);
        break;
    case 11:
        En({"FileMenu", "EditMenu", "ViewMenu", "DispMenu", "LevelMenu", "WalkThroughMenu", "EnvironmentMenu",
            "MeasureMenu"},
           false);
        break;
    case 12:
        C("FileMenu").setEnabled(false);
        C("EditMenu").setEnabled(true);
        C("EditModeMenu").setChecked(false);
        En({"ViewMenu", "ModelCreateMenu", "EnvironmentMenu", "OpenWindowMode"}, true);
        Drw_CheckModeMenu(g_crt.g_createShapeType);
        if (g_sel.g_currentParts != -1 || (g_sel.g_currentModel != -1 && g_sel.g_currentShape != -1)) {
            En({"DeselectMenu", "AllocateMenu", "CutMenu", "LockMenu", "DeleteMenu", "SetColorMenu", "SetTextureMenu",
                "AlignModelMenu"},
               true);
            C("CopyMenu", 0).setEnabled(true);
        }
        PasteRule();
        LevelUpRule();
        NavigationSet();
        C("MeasureMenu").setEnabled(false);
        break;
    case 13:
        En({"FileMenu", "EditMenu", "ViewMenu", "LevelMenu", "WalkThroughMenu", "EnvironmentMenu", "MeasureMenu"},
           false);
        break;
    case 15:
        WalkThroughState();
        break;
    case 19:
        C("MeasureMenu").setChecked(true);
        En({"ViewDatabase", "RegisterView"}, false);
        break;
    default:  // 14 and the unused codes keep the base set
        break;
    }
}

// The File menu's items that replace the open scene besides New and Open
// (which the state gives their value): the script, the recent files and
// the auto-saved copies.
void OtherReplacingItems(bool on) {
    C("OpenScriptMenu").setEnabled(on);
    for (int i = 0; i <= 7; ++i) C("OpenFileName", i).setEnabled(on);
    for (int i = 0; i <= 2; ++i) C("AutoSaveFile", i).setEnabled(on);
}

}  // namespace

QString Cmd_CaptionDocumentPart(const QString& docPath) {
    if (docPath.isEmpty()) return QString::fromUtf8("新規");
    const qsizetype length = docPath.size();
    if (length <= 49) return docPath;
    // From the first folder separator among the last 31 characters; paths
    // here may use either separator.
    qsizetype from = length - 31;
    for (qsizetype i = length - 31; i < length; ++i) {
        if (docPath[i] == QLatin1Char('\\') || docPath[i] == QLatin1Char('/')) {
            from = i;
            break;
        }
    }
    return docPath.left(3) + QStringLiteral("...") + docPath.mid(from);
}

QString Cmd_WindowCaption(const QString& docPath, int16_t docModified, int32_t runMode) {
    QString caption = QString::fromUtf8("ドモラ２") + QStringLiteral(" ") + QString::fromUtf8(" －［") +
                      Cmd_CaptionDocumentPart(docPath);
    caption += QString::fromUtf8(docModified >= 1 && runMode == 0 ? "（変更）］" : "］");
    if (runMode == 1) caption += QString::fromUtf8(" ＜ウォークスルー専用モード＞");
    if (runMode == 2) caption += QString::fromUtf8(" ＜ウォークスルー起動モード＞");
    return caption;
}

QString Cmd_UndoCaption(int16_t undoKind) {
    const char* tail = nullptr;
    switch (undoKind) {
    case 0: tail = ""; break;
    case 1: case 4: tail = "貼り付け"; break;
    case 2: case 5: tail = "切り取り"; break;
    case 3: tail = "配置"; break;
    case 6: case 7: case 14: tail = "視点変更"; break;
    case 8: case 9: tail = "ﾃｸｽﾁｬ"; break;
    case 11: case 15: tail = "削除"; break;
    case 12: case 13: tail = "色"; break;
    default: return QString();
    }
    return QString::fromUtf8("元に戻す(&U)") + QString::fromUtf8(tail);
}

void Cmd_SetEditState(int16_t state) {
    // While an editor holds the window the state stays the editor's.
    state = Edt_StateFor(state);

    // 1. A measuring line left on screen is drawn once more, which removes it.
    if (g_cmd.g_editState == 19 && g_mai.measureCount == 1 && g_cmdHooks.eraseMeasureLine)
        g_cmdHooks.eraseMeasureLine();

    // 2. Wall-hole mode ends outside the selection states.
    if (state != 1 && state != 2 && state != 3 && state != 4 && state != 5 && state != 11) {
        C("OpenWindowMode").setChecked(false);
        g_cmd.g_suppressComboClick = 0;
        C("OpenWindowModeTB").setChecked(false);
        g_cmd.g_suppressComboClick = -1;
    }

    // 3, 4.
    if (g_cmdHooks.autoSave) g_cmdHooks.autoSave();
    if (g_crt.g_createKind == -1 && !C("OpenWindowMode").checked() && state != 19 && g_cmdHooks.resetMousePointer)
        g_cmdHooks.resetMousePointer();

    // 5, 6.
    C("MainWindow").setCaption(Cmd_WindowCaption(g_mai.g_docPath, g_mai.g_docModified, g_mai.g_runMode));
    g_cmd.g_editState = state;

    // 7, 8, 9.
    BaseSet();
    // Select mode is given back when the last editor has closed.
    C("EditModeMenu").setEnabled(!Edt_AnyOpen());
    StateChanges(state);
    InteractionItems(state);
    // An editor works on the open scene until its OK or Cancel: nothing
    // replaces the scene meanwhile, whatever the state lets the menus do.
    if (Edt_AnyOpen()) {
        En({"InitMenu", "OpenMenu"}, false);
        // The timeline editor lists every walk path and edits one of them.
        if (Edt_HoldsPaths()) C("RemoveLead").setEnabled(false);
    }
    // The File menu's commands that replace the scene are on or off
    // together, as Open is (off while the hierarchy window or an editor is
    // open, and where the state turns the document commands off).
    OtherReplacingItems(C("OpenMenu").enabled());
    if (g_mai.g_runMode == 1) Cmd_ShowDocMenus(0);

    // 10 to 12.
    Cmd_UpdateStatusPanels(state);
    g_sel.g_cycleSelect = 0;
    if (g_cmd.g_syncToolbar != 0) Cmd_SyncToolbar(0);
    // The areas show the pointer of the new state at once, not only at the
    // next move over them.
    if (g_cmdHooks.refreshAreaPointers) g_cmdHooks.refreshAreaPointers();
    if (g_cmdHooks.stateApplied) g_cmdHooks.stateApplied();
}

void Cmd_MarkDocModified() {
    g_mai.g_docModified = 1;
    C("MainWindow").setCaption(Cmd_WindowCaption(g_mai.g_docPath, g_mai.g_docModified, g_mai.g_runMode));
}
