/*
 * Carries the state of the menu items over to the tool buttons and picks the picture that fits
 * each result. Cmd_SyncToolbar copies enabled and checked values, then turns buttons off where a
 * whole top menu is disabled, moves the undo record on and finally loads the pictures, which
 * depend on the enabled values just set. Cmd_EnableDocMenus, Cmd_ShowDocMenus and
 * Cmd_EnableViewMenus work on the menu items themselves; apart from the print button, the tool bar
 * follows them only at the next sync. Controls are reached by key through Ui().
 */
#include "core/cmd_toolbar.h"

#include <QComboBox>

#include "core/app_state.h"
#include "core/cmd_hooks.h"
#include "core/control_set.h"

namespace {

UiControl& C(const char* name, int index = -1) { return Ui()[Ctl(name, index)]; }

bool Enabled(const char* name, int index = -1) { return C(name, index).enabled(); }

// A g_levWindowOpen of -1 counts as open, any other value as closed.
bool HierarchyClosed() { return g_mai.g_levWindowOpen != -1; }

// Selected index and entry count of a combo box (-1 and 0 without one).
void ComboState(const char* name, int index, int* selected, int* count) {
    *selected = -1;
    *count = 0;
    // The cast gives null both for a control that is not bound and for one bound to something
    // else, so callers get -1 and 0 in either case.
    if (auto* combo = qobject_cast<QComboBox*>(C(name, index).object())) {
        *selected = combo->currentIndex();
        *count = combo->count();
    }
}

// Buttons whose Enabled (and pressed value) come from one menu item.
struct Mirror {
    const char* button;
    int buttonIndex;
    const char* item;
    int itemIndex;
    // When false, only the enabled value is copied and the button's checked value is left alone.
    bool pressed;
};

// The two indices are separate because a plain button can follow a numbered item: WriteMenuTB
// follows WriteMenu_0 and AllViewMenuTB follows AllViewMenu_2. Buttons fed by two items, such as
// print and undo, cannot be expressed here and are handled in Cmd_SyncToolbar.
const Mirror kMirrors[] = {
    {"InitMenuTB", -1, "InitMenu", -1, false},
    {"OpenMenuTB", -1, "OpenMenu", -1, false},
    {"WriteMenuTB", -1, "WriteMenu", 0, false},
    {"BothViewChangeTB", 1, "BothViewChange", 1, true},
    {"BothViewChangeTB", 2, "BothViewChange", 2, true},
    {"AllViewMenuTB", -1, "AllViewMenu", 2, false},
    {"AlignToGridMenuTB", -1, "AlignToGridMenu", -1, true},
    {"GravityMenuTB", -1, "GravityMenu", -1, true},
    {"GridModeMenuTB", -1, "GridModeMenu", -1, true},
    {"ShadingModeMenuTB", -1, "ShadingModeMenu", -1, true},
    {"TextureModeMenuTB", -1, "TextureModeMenu", -1, true},
    {"SplitBMenuTB", 0, "SplitBMenu", 0, true},
    {"SplitAMenuTB", 0, "SplitAMenu", 0, true},
    {"SplitAMenuTB", 1, "SplitAMenu", 1, true},
    {"CreateChildPartsMenuTB", -1, "CreateChildPartsMenu", -1, false},
    {"MoveUpMenuTB", 0, "MoveUpMenu", 0, false},
    {"MoveUpMenuTB", 1, "MoveUpMenu", 1, false},
    {"MoveDownMenuTB", -1, "MoveDownMenu", -1, false},
    {"PartsDispModeSelectTB", -1, "PartsDispModeSelectMenu", -1, false},
    {"EditModeMenuTB", -1, "EditModeMenu", -1, true},
    {"DeselectMenuTB", -1, "DeselectMenu", -1, true},
    {"OrthogonalViewChangeTB", 1, "OrthogonalViewChange", 1, true},
    {"OrthogonalViewChangeTB", 2, "OrthogonalViewChange", 2, true},
    {"PerspectiveViewChangeTB", 1, "PerspectiveViewChange", 1, true},
    {"PerspectiveViewChangeTB", 2, "PerspectiveViewChange", 2, true},
    {"PerspectiveViewChangeTB", 4, "PerspectiveViewChange", 4, true},
    {"PerspectiveViewChangeTB", 5, "PerspectiveViewChange", 5, true},
    {"PerspectiveViewChangeTB", 8, "PerspectiveViewChange", 8, true},
    {"MeasureMenuTB", -1, "MeasureMenu", -1, true},
    {"ViewEasySetMenuTB", -1, "ViewEasySetMenu", -1, false},
    {"RegisterViewTB", -1, "RegisterView", -1, false},
    {"OpenWindowModeTB", -1, "OpenWindowMode", -1, true},
};

struct PictureBase {
    const char* button;
    int index;
    const char* base;
};

// Only buttons whose picture depends on nothing but their own enabled value. Those that also
// depend on a mode or a combo position are set one by one in Cmd_LoadToolbarPictures.
const PictureBase kPictures[] = {
    {"InitMenuTB", -1, "new"},
    {"OpenMenuTB", -1, "open"},
    {"WriteMenuTB", -1, "save"},
    {"PrintMenuTB", -1, "print"},
    {"BothViewChangeTB", 1, "zoomin"},
    {"BothViewChangeTB", 2, "zoomout"},
    {"AllViewMenuTB", -1, "allviw2"},
    {"AlignToGridMenuTB", -1, "adjgrid"},
    {"GridModeMenuTB", -1, "grid"},
    {"ShadingModeMenuTB", -1, "shade"},
    {"TextureModeMenuTB", -1, "texture"},
    {"SplitBMenuTB", 0, "persv"},
    {"SplitAMenuTB", 0, "twoviw"},
    {"SplitAMenuTB", 1, "allviw"},
    {"EditModeMenuTB", -1, "select"},
    {"DeselectMenuTB", -1, "desel"},
    {"UndoMenuTB", -1, "undo"},
    {"OrthogonalViewChangeTB", 1, "scrol"},
    {"OrthogonalViewChangeTB", 2, "drag"},
    {"PerspectiveViewChangeTB", 1, "horzv"},
    {"PerspectiveViewChangeTB", 2, "vertv"},
    {"PerspectiveViewChangeTB", 4, "move"},
    {"PerspectiveViewChangeTB", 5, "look"},
    {"PerspectiveViewChangeTB", 8, "rotate"},
    {"MeasureMenuTB", -1, "measure"},
    {"ViewEasySetMenuTB", -1, "cmrload"},
    {"RegisterViewTB", -1, "cmrsave"},
};

// In the order of the ModelCreateTB indices 0 to 10, which is not the numbering of the shape types
// in the status bar: sphere is 3 here and 1 there.
const char* const kModelPictures[] = {"floor", "wall",    "roof",    "sphere", "cube", "cylindr",
                                      "pole",  "ring",    "revolve", "pull",   "sweep"};

// Reads the button's enabled value, so it has to run after setEnabled. A disabled button with base
// "print" gets "printd.bmp".
void SetButtonPicture(UiControl& button, const char* base) {
    button.setPicture(Cmd_ToolbarPictureName(button.enabled() ? -1 : 0, g_mai.g_bitmapDir, QString::fromLatin1(base)));
}

// The walk-through buttons have two full file names instead of the "d" suffix, so they cannot go
// through Cmd_ToolbarPictureName.
void WalkPicture(const char* button, const char* on, const char* off) {
    UiControl& b = C(button);
    b.setPicture(g_mai.g_bitmapDir + (b.enabled() ? on : off));
}

}  // namespace

// Any nonzero value counts as enabled; callers here pass -1. The parts are joined without a
// separator, so the folder has to bring its own.
QString Cmd_ToolbarPictureName(int16_t enabled, const QString& folder, const QString& base) {
    return folder + base + (enabled != 0 ? QStringLiteral(".bmp") : QStringLiteral("d.bmp"));
}

void Cmd_SyncToolbar(int16_t) {
    g_cmd.g_suppressComboClick = 0;
    // Enabled states first, then the pressed values; each new-shape button
    // takes both together.
    for (const Mirror& m : kMirrors) C(m.button, m.buttonIndex).setEnabled(Enabled(m.item, m.itemIndex));
    // Printing needs both items, so one disabled item is enough to turn the button off.
    C("PrintMenuTB").setEnabled(Enabled("PrintPersMenu") && Enabled("PrintMenu"));
    // One button serves two undo items and is live when either is. Its pressed value comes from
    // UndoMenu alone.
    C("UndoMenuTB").setEnabled(Enabled("UndoMenu") || Enabled("WalkUndoMenu"));
    for (const Mirror& m : kMirrors)
        if (m.pressed) C(m.button, m.buttonIndex).setChecked(C(m.item, m.itemIndex).checked());
    C("UndoMenuTB").setChecked(C("UndoMenu").checked());
    // The eleven buttons share the enabled value of ModelCreateMenu, but each takes its pressed
    // value from its own ModelCreate item.
    for (int i = 0; i <= 10; ++i) {
        UiControl& b = C("ModelCreateTB", i);
        b.setEnabled(Enabled("ModelCreateMenu"));
        b.setChecked(C("ModelCreate", i).checked());
    }
    g_cmd.g_suppressComboClick = -1;

    C("StopCmd").setEnabled(Enabled("StopRegister") || Enabled("ExitPlay"));
    // While a recording runs the button stays enabled even if its menu item is not.
    C("RecCmd").setEnabled(Enabled("RegisterWalkThrough") || g_walk.g_walkRecording != 0);

    // Disabling a top menu does not change the stored values of the items in it, so the copies
    // made above may still be on. This block and the ones below turn such buttons off and have to
    // come after the copying.
    if (!Enabled("FileMenu"))
        for (const char* b : {"InitMenuTB", "OpenMenuTB", "WriteMenuTB", "PrintMenuTB"}) C(b).setEnabled(false);
    if (!Enabled("EditMenu")) {
        C("EditModeMenuTB").setEnabled(false);
        C("DeselectMenuTB").setEnabled(false);
        // Undo outlives a disabled edit menu only in edit state 15, and then only for the walk
        // undo.
        C("UndoMenuTB").setEnabled(g_cmd.g_editState == 15 && Enabled("WalkUndoMenu"));
        C("AlignToGridMenuTB").setEnabled(false);
        C("GravityMenuTB").setEnabled(false);
        for (int i = 0; i <= 10; ++i) {
            C("ModelCreateTB", i).setEnabled(false);
            C("ModelCreateTB", i).setChecked(false);
        }
        C("OpenWindowModeTB").setEnabled(false);
    }
    if (!Enabled("LevelMenu")) {
        // The layer combo, its spin buttons and PartsLevelViewMenuTB are not in kMirrors. They are
        // only switched off here, and a later sync with the menu enabled does not switch them on.
        for (const char* b : {"PartsLevelViewMenuTB", "CreateChildPartsMenuTB", "MoveDownMenuTB", "PartsLayerCombo"})
            C(b).setEnabled(false);
        for (int i = 0; i <= 1; ++i) {
            C("MoveUpMenuTB", i).setEnabled(false);
            C("LayerSpinBtn", i).setEnabled(false);
        }
    }
    if (!Enabled("DispMenu")) C("PartsDispModeSelectTB").setEnabled(false);
    if (!Enabled("ViewMenu")) {
        for (int i : {1, 2}) {
            C("BothViewChangeTB", i).setEnabled(false);
            C("OrthogonalViewChangeTB", i).setEnabled(false);
        }
        C("AllViewMenuTB").setEnabled(false);
        for (int i : {1, 2, 4, 5, 8}) C("PerspectiveViewChangeTB", i).setEnabled(false);
        // The list of views stays usable with the view menu disabled, except while a walk-through
        // plays.
        const bool nav = g_walk.g_walkPlaying == 0;
        C("ViewNameCombo", 1).setEnabled(nav);
        C("ViewSpinBtn", 0).setEnabled(nav);
        C("ViewSpinBtn", 1).setEnabled(nav);
    }
    if (!Enabled("EnvironmentMenu")) {
        // Measuring keeps following its own item although the menu around it is disabled.
        C("MeasureMenuTB").setEnabled(Enabled("MeasureMenu"));
        C("ViewEasySetMenuTB").setEnabled(false);
    }

    // Hands a newly recorded undo kind over exactly once. With g_lastUndoKind 3 and g_undoSerial
    // 7, this sync leaves serial 8, g_undoKind 3 and g_lastUndoKind 0. A further sync without a
    // new record keeps serial 8 but sets g_undoKind back to 0.
    if (g_cmd.g_lastUndoKind != 0) ++g_cmd.g_undoSerial;
    g_cmd.g_undoKind = g_cmd.g_lastUndoKind;
    g_cmd.g_lastUndoKind = 0;
    Cmd_LoadToolbarPictures();
}

void Cmd_LoadToolbarPictures() {
    const QString& dir = g_mai.g_bitmapDir;
    for (const PictureBase& p : kPictures) SetButtonPicture(C(p.button, p.index), p.base);

    int selected = 0, count = 0;
    ComboState("ViewNameCombo", 1, &selected, &count);
    if (Enabled("ViewNameCombo", 1)) {
        // The spin buttons show the ends of the list. With 4 entries, index 0 gives spnupds.bmp
        // for up, and index 3 gives spndwnds.bmp for down because 3 + 1 equals 4.
        C("ViewSpinBtn", 0).setPicture(dir + (selected == 0 ? "spnupds.bmp" : "spnupdf.bmp"));
        C("ViewSpinBtn", 1).setPicture(dir + (selected + 1 == count ? "spndwnds.bmp" : "spndwndf.bmp"));
    } else {
        C("ViewSpinBtn", 0).setPicture(dir + "spnupds.bmp");
        C("ViewSpinBtn", 1).setPicture(dir + "spndwnds.bmp");
    }

    static const char* const kDisp[] = {"selall", "smtrnsp", "selpart"};
    // The range check guards the table access; a mode outside 0 to 2 leaves the picture unchanged.
    if (g_mai.g_partsDispMode >= 0 && g_mai.g_partsDispMode <= 2)
        C("PartsDispModeSelectTB")
            .setPicture(Cmd_ToolbarPictureName(Enabled("PartsDispModeSelectMenu") ? -1 : 0, dir,
                                               QString::fromLatin1(kDisp[g_mai.g_partsDispMode])));

    Cmd_LoadSpinPictures();
    for (int i = 0; i <= 10; ++i) SetButtonPicture(C("ModelCreateTB", i), kModelPictures[i]);
    C("OpenWindowModeTB").setPicture(Cmd_ToolbarPictureName(Enabled("OpenWindowMode") ? -1 : 0, dir, "wallhol"));

    WalkPicture("PlayCmd", "playdef.bmp", "playdsl.bmp");
    WalkPicture("StopCmd", "stopdef.bmp", "stopdsl.bmp");
    WalkPicture("CueCmd", "fwddef.bmp", "fwddsl.bmp");
    WalkPicture("RewCmd", "backdef.bmp", "backdsl.bmp");
    // The recording picture shows only while the button is enabled; otherwise WalkPicture takes
    // recdsl.bmp.
    WalkPicture("RecCmd", g_walk.g_walkRecording != 0 ? "recsel.bmp" : "recdef.bmp", "recdsl.bmp");
}

// Depends only on the layer combo, so the combo routines can call it alone after a change. It sets
// pictures and leaves the enabled values of the spin buttons alone.
void Cmd_LoadSpinPictures() {
    const QString& dir = g_mai.g_bitmapDir;
    int selected = -1, count = 0;
    ComboState("PartsLayerCombo", -1, &selected, &count);
    const char* up = "spnupdf.bmp";
    const char* down = "spndwndf.bmp";
    // With one entry or none there is nowhere to step, so both arrows change. With 5 entries,
    // index 0 changes only up and index 4 only down; no selection (-1) changes neither.
    if (!Enabled("PartsLayerCombo") || count <= 1) {
        up = "spnupds.bmp";
        down = "spndwnds.bmp";
    } else if (selected == 0) {
        up = "spnupds.bmp";
    } else if (selected == count - 1) {
        down = "spndwnds.bmp";
    }
    C("LayerSpinBtn", 0).setPicture(dir + up);
    C("LayerSpinBtn", 1).setPicture(dir + down);
}

// Besides the flag, items such as new, open and image output need the hierarchy window closed.
// With flag 1 and that window open, ReadMenu is enabled but InitMenu is not.
void Cmd_EnableDocMenus(int16_t flag) {
    const bool f = flag != 0;
    const bool closed = HierarchyClosed();
    C("InitMenu").setEnabled(f && closed);
    C("OpenMenu").setEnabled(f && closed);
    for (const char* m : {"ReadMenu", "ReadQvMenu", "ReadDxfMenu"}) C(m).setEnabled(f);
    C("WriteMenu", 0).setEnabled(f);
    C("AutoSaveFile", 0).setEnabled(f);
    C("WriteMenu", 1).setEnabled(f && closed);
    C("WriteMenu", 2).setEnabled(f && closed);
    C("AutoSaveFile", 1).setEnabled(f);
    C("AutoSaveFile", 2).setEnabled(f);
    // Takes back the value set above, so WriteMenu_0 follows the same rule as WriteMenu_1 and
    // WriteMenu_2. The AutoSaveFile items follow the flag alone.
    if (!closed) C("WriteMenu", 0).setEnabled(false);
    C("ImageWriteMenu").setEnabled(f && closed);
    C("OutputFileMenu").setEnabled(f && closed);
    C("CopyClipboardMenu").setEnabled(f);
    C("PrintMenu").setEnabled(f);
    for (int i = 0; i <= 7; ++i) C("OpenFileName", i).setEnabled(f);
}

void Cmd_ShowDocMenus(int16_t flag) {
    const bool f = flag != 0;
    static const char* const kGroup[] = {"EditMenu",       "LevelMenu",    "EnvMenu",       "AlignToGridMenu",
                                         "ModelCreateDefaultMenu", "AllocateBaseSet", "PersAxisMenu", "InitMenu",
                                         "Path",           "NewPath",      "ModelAction",   "RunEnvSet"};
    for (const char* m : kGroup) C(m).setVisible(f);
    C("ReadQvMenu").setEnabled(f);
    C("ReadDxfMenu").setEnabled(f);
    C("ReadMenu").setVisible(f);
    C("CopyClipboardMenu").setVisible(f);
    for (int i = 0; i <= 2; ++i) {
        C("WriteMenu", i).setVisible(f);
        C("PersAxisSetMenu", i).setEnabled(f);
    }
    C("ImageWriteMenu").setVisible(f);
    C("OutputFileMenu").setVisible(f);
    for (int i = 0; i <= 3; ++i) C("CopyClipboard", i).setEnabled(f);
    C("separator11").setVisible(f);
    C("separator12").setVisible(f);

    // Hidden items are disabled as well. Except for WriteMenu_0 the flag alone decides here, while
    // Cmd_EnableDocMenus also looks at the hierarchy window for InitMenu and others; when both are
    // called, the later call wins.
    for (const char* m : kGroup) C(m).setEnabled(f);
    for (const char* m : {"ReadQvMenu", "ReadDxfMenu", "ReadMenu", "CopyClipboardMenu"}) C(m).setEnabled(f);
    for (int i = 0; i <= 2; ++i) C("WriteMenu", i).setEnabled(f);
    if (!HierarchyClosed()) C("WriteMenu", 0).setEnabled(false);
    C("ImageWriteMenu").setEnabled(f);
    C("OutputFileMenu").setEnabled(f);
    for (int i = 0; i <= 3; ++i) C("CopyClipboard", i).setEnabled(f);
}

void Cmd_EnableViewMenus() {
    // Without the hook every area counts as having no size, so the copy and print items set below
    // are all disabled.
    auto hasSize = [](int area) { return g_cmdHooks.areaHasSize && g_cmdHooks.areaHasSize(area); };
    const int mode = g_mai.g_splitMode;
    if (mode == 5) {
        C("CopyClipboard", 0).setEnabled(false);
        C("CopyClipboard", 1).setEnabled(false);
        C("CopyClipboard", 2).setEnabled(hasSize(2));
        C("CopyClipboard", 3).setEnabled(hasSize(3));
    } else {
        // Modes 0 to 3 stand for the one area of that number and mode 4 for all four. In mode 2
        // only CopyClipboard_2 can be enabled; mode 5, handled above, has areas 2 and 3.
        for (int i = 0; i <= 3; ++i) C("CopyClipboard", i).setEnabled((mode == 4 || mode == i) && hasSize(i));
    }
    C("PrintPersMenu").setEnabled(mode >= 3 && hasSize(3));
    C("PrintTopMenu").setEnabled((mode == 2 || mode == 4 || mode == 5) && hasSize(2));
    UiControl& tb = C("PrintMenuTB");
    // Repeats the rule of Cmd_SyncToolbar so that the print button is right without a full sync.
    // The picture comes second because it reads the new enabled value.
    tb.setEnabled(Enabled("PrintPersMenu") && Enabled("PrintMenu"));
    SetButtonPicture(tb, "print");
}

void Cmd_Nop1() {}
void Cmd_Nop2() {}
