// Fitting the views to the scene, the fixed perspective views and the three
// families of mouse view modes; the registration of every view, viewpoint
// and display-mode command.
#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/utl_helpers.h"
#include "core/mai_menus.h"
#include "core/mai_views.h"
#include "vxeng_api.h"

// The slots start empty. After a slot is filled or emptied, Mai_RefreshViewDialogCommands has to
// run before the matching command gains or loses its handler; Mai_RegisterViewCommands runs it
// once.
MaiViewHooks g_maiViewHooks;
MaiViewGlobals g_maiViews;

namespace {

QString S(const char* text) { return QString::fromLatin1(text); }

UiControl* Entry(const char* name, int index) { return Ui().find(Ctl(name, index)); }

// A control that is not found is passed over, so the modes can change even where an entry has no
// control.
void Uncheck(const char* name, int index) {
    if (UiControl* c = Entry(name, index)) c->setChecked(false);
}

// The current view becomes the press view that the one-step view undo gives
// back.
void KeepPressView() {
    CamView v;
    // Nothing is written before this test, so a view that cannot be read leaves the earlier press
    // view whole.
    if (Cam_ReadView(0, 0, v) < 0) return;
    for (int k = 0; k < 3; ++k) {
        g_sel.g_pressUndo[0][k] = v.eye[k];
        g_sel.g_pressDir[k] = v.direction[k];
    }
    g_mai.g_fieldOfView = v.fieldOfView;
    g_sel.g_pressBank = v.roll;
    g_sel.g_pressDistance = v.distance;
}

// A view change in walk-through is undone by the walk undo; the edit state
// is not refreshed.
void OfferWalkUndo() {
    Ui()[S("WalkUndoMenu")].setEnabled(true);
    UiControl& tb = Ui()[S("UndoMenuTB")];
    tb.setEnabled(true);
    tb.setPicture(g_mai.g_bitmapDir + S("undo.bmp"));
}

// The mode commands keep a view dialog's state (14) and walk-through (15).
int16_t StateAfterModeChange() {
    const int16_t s = g_cmd.g_editState;
    return s == 14 || s == 15 ? s : 0;
}

// Mode 0 means no click zoom, so there is no entry to uncheck then. The two drag families call
// this, because a chosen drag mode replaces click zoom; choosing click zoom leaves the stored drag
// modes as they are.
void EndClickZoom() {
    if (g_viewModes.g_zoomClickMode > 0) Uncheck("BothViewChange", g_viewModes.g_zoomClickMode);
    g_viewModes.g_zoomClickMode = 0;
}

// Index 0 fits all the views, 1 only the perspective view and 2 only the orthogonal ones. Each
// half leaves its own undo kind, 7 or 6, and index 0 then replaces both with 14.
void AllViewMenu(int index) {
    if (index < 0 || index > 2) return;
    if (index == 1) Utl_ShowCommandHelp(S("AllView1"));
    if (index == 2) Utl_ShowCommandHelp(S("AllView2"));
    if (index == 0 || index == 2) {
        Cam_KeepCenter();
        Vxi_ViewWholeOrthogonal(0);
        Drw_RedrawOrtho();
        g_cmd.g_lastUndoKind = 7;
    }
    if (index == 0 || index == 1) {
        // This has to come before the fit: afterwards the current view is already the fitted one,
        // and the undo would have nothing older to give back.
        KeepPressView();
        Vxi_ViewWholePerspective(0, 0, 1);
        Drw_RedrawView(3);
        Drw_DrawOrthoGuides();
        g_cmd.g_lastUndoKind = 6;
    }
    if (index == 0) g_cmd.g_lastUndoKind = 14;
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
    // In walk-through the edit state is not set again, so the undo kind is handed over here: index
    // 0 ends with g_undoKind 14 and g_lastUndoKind 0. In other states, setting the state to its
    // own value serves as the refresh.
    if (g_cmd.g_editState == 15) {
        g_cmd.g_undoKind = g_cmd.g_lastUndoKind;
        g_cmd.g_lastUndoKind = 0;
        OfferWalkUndo();
    } else {
        Cmd_SetEditState(g_cmd.g_editState);
    }
}

// The old entry is unchecked while g_zoomClickMode still names it, and the new mode is stored
// before the edit state is set, so that the refresh meets the new value.
void BothViewChange(int index) {
    if (index != 1 && index != 2) return;
    Utl_ShowCommandHelp(S(index == 1 ? "ZoomIn" : "ZoomOut"));
    if (g_viewModes.g_zoomClickMode > 0) Uncheck("BothViewChange", g_viewModes.g_zoomClickMode);
    g_viewModes.g_zoomClickMode = static_cast<int16_t>(index);
    Cmd_SetEditState(StateAfterModeChange());
}

void OrthogonalViewChange(int index) {
    if (index != 1 && index != 2) return;
    Utl_ShowCommandHelp(S(index == 1 ? "Scroll" : "CameraDrag"));
    EndClickZoom();
    Uncheck("OrthogonalViewChange", g_viewModes.g_orthoDragMode);
    g_viewModes.g_orthoDragMode = static_cast<int16_t>(index);
    Cmd_SetEditState(StateAfterModeChange());
}

// Unlike the other two families, this one ends in edit state 0 whatever the state was, so 14 and
// 15 are not kept. It also marks the document as modified.
void PerspectiveViewChange(int index) {
    static const char* const kHelp[] = {"HorzViewChange", "VertViewChange", "Rotate",    "Move",
                                        "Look",           "Zoom",           "Bank",      "ViewRotate"};
    // The range test also protects the help table, which is read at index - 1: mode 5 shows
    // "Look", mode 8 "ViewRotate".
    if (index < 1 || index > 8) return;
    Utl_ShowCommandHelp(S(kHelp[index - 1]));
    Uncheck("PerspectiveViewChange", g_viewModes.g_persDragMode);
    g_viewModes.g_persDragMode = static_cast<int16_t>(index);
    g_mai.g_docModified = 1;
    EndClickZoom();
    Cmd_SetEditState(0);
}

// A latching tool button used as a push button springs back.
void ReleaseButton(const char* name) {
    // The flag is 0 only while the check mark is taken away. The former value is put back instead
    // of a fixed one, so a caller that had set it finds it unchanged.
    const int16_t keep = g_cmd.g_suppressComboClick;
    g_cmd.g_suppressComboClick = 0;
    Ui()[S(name)].setChecked(false);
    g_cmd.g_suppressComboClick = keep;
}

void RegisterView() {
    if (!g_maiViewHooks.registerView) return;
    ReleaseButton("RegisterViewTB");
    // The dialog is modal, so the menu and the combo are filled again only once it has closed and
    // a new viewpoint can be listed.
    g_maiViewHooks.registerView();
    Mai_ViewPointToMenu();
    Cam_FillViewNameCombo();
}

void ViewEasySetMenu() {
    if (!g_maiViewHooks.showEasyViewDialog) return;
    ReleaseButton("ViewEasySetMenuTB");
    Utl_ShowCommandHelp(S("ViewEasySet"));
    // The dialog mode and the camera mode are set before the dialog appears. As it is modeless,
    // the steps after the call run while it is still open.
    g_viewModes.g_viewDialogMode = 2;
    Vxi_SetCameraMode(1);
    g_maiViewHooks.showEasyViewDialog();
    Drw_DrawMarks();
    Edt_Open(EdtEditor::Viewpoint, 7);
    Drw_RedrawAll();
}

// Declared early because the registration below needs them; their definitions stand further down
// with the other combo code.
void ViewSpinMouseDown(int index);
void ViewSpinMouseUp(int index);

// The names Mai_UnregisterViewCommands clears. A command added to Mai_RegisterViewCommands belongs
// here too, or its handler would outlast the unregistering.
const char* const kCommands[] = {"AllViewMenu",       "BothViewChange",     "OrthogonalViewChange",
                                 "PerspectiveViewChange", "FixedViewMenu",  "ViewData",
                                 "ViewNameCombo",     "ViewSpinBtn",        "GridModeMenu",
                                 "GuideGridModeMenu", "ShadingModeMenu",    "TextureModeMenu",
                                 "PartsDispModeSelect"};
const char* const kDialogCommands[] = {"RegisterView", "OtherViewData", "DeleteViewMenu", "ViewEasySetMenu"};

}  // namespace

// View 1 is written back as it was kept, without a fit, so Mai_KeepFileView must have run for the
// document. For the others only the direction is replaced; eye, field of view and roll come from
// the current view until the fit that follows.
void Mai_FixedViewChange(int16_t n) {
    if (n == 1) {
        Cam_WriteCurrentView(g_maiViews.g_fileView);
        return;
    }
    const float* direction = Cam_FixedViewDirection(n);
    // A number without a fixed direction changes nothing.
    if (!direction) return;
    CamView v;
    if (Cam_ReadView(0, 0, v) < 0) return;
    for (int k = 0; k < 3; ++k) v.direction[k] = direction[k];
    Cam_WriteCurrentView(v);
    Vxi_ViewWholePerspective(1, 0, 0.7f);
}

void Mai_KeepFileView() { Cam_ReadView(0, 0, g_maiViews.g_fileView); }

void Mai_RegisterViewCommands() {
    CommandRegistry& r = Ui().commands();
    r.setHandler(S("AllViewMenu"), [](int i) {
        // The tool button is a push button; the menu entries have an index.
        if (i == 0) ReleaseButton("AllViewMenuTB");
        AllViewMenu(i);
    });
    r.setHandler(S("BothViewChange"), BothViewChange);
    r.setHandler(S("OrthogonalViewChange"), OrthogonalViewChange);
    r.setHandler(S("PerspectiveViewChange"), PerspectiveViewChange);
    // Fixed view numbers are also their combo entries, since entry 0 stands for no view.
    r.setHandler(S("FixedViewMenu"), [](int i) {
        if (i >= 1 && i <= kCamFixedViews) Mai_SelectViewEntry(i);
    });
    r.setHandler(S("ViewData"), [](int i) {
        // The registered viewpoints follow entry 0 and the seven fixed views: ViewData 1 is entry
        // 8 and ViewData 10 is entry 17. Mai_SelectViewEntry ignores an entry the combo does not
        // have.
        if (i >= 1 && i <= 10) Mai_SelectViewEntry(i + 7);
    });
    r.setHandler(S("ViewNameCombo"), [](int) { Mai_ViewNameComboClick(); });
    r.setHandler(S("ViewSpinBtn"), ViewSpinMouseUp);
    r.setHandler(S("GridModeMenu"), [](int) { Mai_GridModeMenu(); });
    r.setHandler(S("GuideGridModeMenu"), [](int) { Mai_GuideGridModeMenu(); });
    r.setHandler(S("ShadingModeMenu"), [](int) { Mai_ShadingModeMenu(); });
    r.setHandler(S("TextureModeMenu"), [](int) { Mai_TextureModeMenu(); });
    r.setHandler(S("PartsDispModeSelect"), Mai_PartsDispModeSelect);
    Mai_RefreshViewDialogCommands();

    // The user's choice in the view-name combo is its Click; code selects
    // through Mai_SelectViewEntry. The spin buttons show their pressed
    // picture while held; their click is the release.
    if (auto* combo = qobject_cast<QComboBox*>(Ui()[Ctl("ViewNameCombo", 1)].object()))
        QObject::connect(combo, &QComboBox::activated, combo,
                         [] { Ui().commands().run(S("ViewNameCombo"), 1); });
    // The index is captured by value because the lambda outlives the loop. The button is also the
    // context object, so the connection ends with it.
    for (int i = 0; i <= 1; ++i)
        if (auto* spin = qobject_cast<QAbstractButton*>(Ui()[Ctl("ViewSpinBtn", i)].object()))
            QObject::connect(spin, &QAbstractButton::pressed, spin, [i] { ViewSpinMouseDown(i); });
}

void Mai_UnregisterViewCommands() {
    for (const char* c : kCommands) Ui().commands().setHandler(S(c), nullptr);
    for (const char* c : kDialogCommands) Ui().commands().setHandler(S(c), nullptr);
}

void Mai_RefreshViewDialogCommands() {
    CommandRegistry& r = Ui().commands();
    // An empty slot sets a null handler, which also removes one given earlier, so this can run
    // again whenever the slots change.
    auto offer = [&r](const char* command, bool present, CommandRegistry::Handler handler) {
        r.setHandler(S(command), present ? std::move(handler) : nullptr);
    };
    offer("RegisterView", bool(g_maiViewHooks.registerView), [](int) { RegisterView(); });
    offer("OtherViewData", bool(g_maiViewHooks.otherViews), [](int) {
        // The slot is tested again at the call, as it may have been emptied since the command was
        // registered.
        if (g_maiViewHooks.otherViews) g_maiViewHooks.otherViews();
    });
    offer("DeleteViewMenu", bool(g_maiViewHooks.removeViews), [](int) {
        if (g_maiViewHooks.removeViews) g_maiViewHooks.removeViews();
    });
    offer("ViewEasySetMenu", bool(g_maiViewHooks.showEasyViewDialog), [](int) { ViewEasySetMenu(); });
}

// ---- view-name combo and spin buttons ---------------------------------------------

namespace {

QComboBox* ViewCombo() { return qobject_cast<QComboBox*>(Ui()[Ctl("ViewNameCombo", 1)].object()); }

// The pressed picture shows only when the step will not land on an end of the list. With 10
// entries, button 1 shows it at entry 7 (going to 8) but not at 8 (going to 9, the last); button 0
// shows it from entry 2 up.
void ViewSpinMouseDown(int index) {
    QComboBox* combo = ViewCombo();
    if (!combo || combo->count() == 0) return;
    const int last = combo->count() - 1, at = combo->currentIndex();
    if (index == 1) {
        if (std::min(at + 1, last) != last) Ui()[Ctl("ViewSpinBtn", 1)].setPicture(g_mai.g_bitmapDir + S("spndwnsl.bmp"));
    } else if (at >= 2) {
        Ui()[Ctl("ViewSpinBtn", 0)].setPicture(g_mai.g_bitmapDir + S("spnupsl.bmp"));
    }
}

// Steps one entry and applies it, stopping at the ends. With 10 entries, button 0 goes from 5 to 4
// and from 1 to 0; button 1 at entry 9 selects 9 again, which applies that view once more.
void ViewSpinMouseUp(int index) {
    QComboBox* combo = ViewCombo();
    if (!combo || combo->count() == 0 || (index != 0 && index != 1)) return;
    const int last = combo->count() - 1, at = combo->currentIndex();
    Mai_SelectViewEntry(index == 0 ? (at >= 2 ? at - 1 : 0) : std::min(at + 1, last));
}

}  // namespace

void Mai_SelectViewEntry(int entry) {
    QComboBox* combo = ViewCombo();
    if (!combo || entry < 0 || entry >= combo->count()) return;
    combo->setCurrentIndex(entry);
    // Setting the index from code does not emit the combo's activated signal, so the click has to
    // be run by hand.
    Mai_ViewNameComboClick();
}

void Mai_ViewNameComboClick() {
    QComboBox* combo = ViewCombo();
    if (!combo) return;
    const int at = combo->currentIndex();
    // Entry 0 changes no view and leaves the undo state alone; only the spin button pictures below
    // may follow it.
    if (at > 0) {
        KeepPressView();
        // The sign of the item data tells the two sorts apart: -3 is fixed view 3, while 0 or more
        // is the engine index of a registered viewpoint.
        const int32_t data = combo->itemData(at).toInt();
        if (data < 0) {
            Mai_FixedViewChange(static_cast<int16_t>(-data));
        } else {
            CamView v;
            if (Cam_ReadView(1, data, v) >= 0) Cam_WriteCurrentView(v);
        }
        if (g_cmd.g_editState == 15) {
            OfferWalkUndo();
        } else {
            g_cmd.g_lastUndoKind = 6;
            // The undo kind is handed over at the next refresh.
            g_cmd.g_syncToolbar = 0;
            Cmd_SetEditState(g_cmd.g_editState);
            g_cmd.g_syncToolbar = -1;
        }
        Mai_PlaceWalkSliders();
        Drw_RedrawAll();
    }
    // With the flag at 0 the pictures stay as they are. Otherwise button 0 gets its end picture at
    // entry 0 and button 1 at the last entry; a combo with a single entry gives both.
    if (g_cmd.g_suppressComboClick != 0) {
        const QString& dir = g_mai.g_bitmapDir;
        Ui()[Ctl("ViewSpinBtn", 0)].setPicture(dir + S(at == 0 ? "spnupds.bmp" : "spnupdf.bmp"));
        Ui()[Ctl("ViewSpinBtn", 1)].setPicture(dir + S(at == combo->count() - 1 ? "spndwnds.bmp" : "spndwndf.bmp"));
    }
}

// ---- the walk panel's sliders ----------------------------------------------------------

int32_t Mai_ElevationSliderTop(double elevation, int32_t top, int32_t length) {
    return top + length - static_cast<int32_t>(std::lround(length * (80.0 + elevation) / 160.0));
}

// The same for the 120 degrees from 20 to 140: with top 10 and length 120, 140 gives 10, 80 gives
// 70 and 20 gives 130.
int32_t Mai_FovSliderTop(double fieldOfView, int32_t top, int32_t length) {
    return top + length - static_cast<int32_t>(std::lround((fieldOfView - 20.0) * length / 120.0));
}

void Mai_PlaceWalkSliders() {
    CamView v;
    if (Cam_ReadView(0, 0, v) < 0) return;
    const double length = std::sqrt(double(v.direction[0]) * v.direction[0] + double(v.direction[1]) * v.direction[1] +
                                    double(v.direction[2]) * v.direction[2]);
    // The direction need not have length 1, so its height is divided by the length first: (3, 0,
    // 4) has length 5 and gives the arc sine of 0.8, about 53 degrees. A zero direction counts as
    // level, which avoids dividing by zero.
    const double elevation = length > 0 ? Utl_ArcSinDeg(static_cast<float>(v.direction[2] / length)) : 0.0;
    const int32_t top = g_maiViews.walkSliderTop, span = g_maiViews.walkSliderLength;
    // The walk panel's sliders, once the panel has bound them.
    auto place = [](int index, int32_t y) {
        // Only the vertical position changes; a slider that is not bound yet is skipped.
        if (auto* slider = qobject_cast<QWidget*>(Ui()[Ctl("WalkSlider", index)].object()))
            slider->move(slider->x(), y);
    };
    place(1, Mai_ElevationSliderTop(elevation, top, span));
    place(2, Mai_FovSliderTop(v.fieldOfView, top, span));
}
