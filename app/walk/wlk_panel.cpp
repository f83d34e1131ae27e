// The walk panel's sliders, pad, method and collision controls, eye-height
// and step-height boxes, and the walk menu's speed, field-of-view, home and
// undo commands.
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cam_drag.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/utl_input.h"
#include "platform/vx_binding.h"
#include "core/mai_menus.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"
#include "walk/walk_palette_panel.h"

namespace {

constexpr double kDegToRad = 3.14159265358979 / 180.0;

UiControl& C(const char* name, int index = -1) { return Ui()[Ctl(name, index)]; }

bool Playing() { return g_walk.g_walkPlaying != 0; }

void RedrawPerspective() {
    Drw_RefreshViews(3);
    Drw_DrawOrthoGuides();
}

QString U(const char* s) { return QString::fromUtf8(s); }

void FovyCaption(float f) {
    C("FovyMenu").setCaption(U("画角(") + Utl_FormatNumber(f, QStringLiteral("##0.00")) + U("°) (&Z)"));
}

// Exactly one of the three entries ends up checked for an index from 0 to 2; another index clears
// them all.
void SetMethodChecks(int index) {
    for (int i = 0; i <= 2; ++i) C("MethodCheck", i).setChecked(i == index);
}

// The view with the field of view f written back (while no path plays).
void ApplyFieldOfView(float f) {
    // While a path plays the camera is not written; only the flag is set. The menu caption follows
    // the new value in both cases.
    if (Playing()) {
        g_wlk.fovOverride = -1;
    } else {
        CamView v;
        Cam_ReadView(0, 0, v);
        v.fieldOfView = f;
        Cam_WriteCurrentView(v);
        Drw_RefreshViews(3);
    }
    FovyCaption(f);
}

// The menu entry and the toolbar button change together; Wlk_WalkUndo puts both back once the undo
// is done.
void MarkWalkUndo() {
    C("WalkUndoMenu").setEnabled(true);
    UiControl& tb = Ui()[QStringLiteral("UndoMenuTB")];
    tb.setEnabled(true);
    tb.setPicture(g_mai.g_bitmapDir + QStringLiteral("undo.bmp"));
}

// The pad cell under (x, y): its kind and picture.
struct PadCell {
    int16_t kind;
    const char* picture;
};
// Uses the borders that PadPicture draws. Only upper limits are tested, so a pointer dragged off
// the pad counts as the nearest outer cell: x = -20 gives column 0 and x = 200 column 2.
PadCell CellAt(float x, float y) {
    static const PadCell cells[3][3] = {
        {{4, "goleft.bmp"}, {2, "forward.bmp"}, {5, "goright.bmp"}},
        {{12, "turnleft.bmp"}, {0, ""}, {13, "turnrgt.bmp"}},
        {{14, "turnlfbc.bmp"}, {3, "backward.bmp"}, {15, "turnrgbc.bmp"}},
    };
    // Rounded to whole pixels first, so 33.5 already belongs to the middle column.
    const int ix = std::lround(x), iy = std::lround(y);
    const int col = ix < 34 ? 0 : ix < 63 ? 1 : 2;
    const int row = iy < 34 ? 0 : iy < 63 ? 1 : 2;
    return cells[row][col];
}

}  // namespace

int32_t Wlk_TrackLength() { return g_wlk.trackBottom - g_wlk.trackTop; }

// Percentage of a knob, 100 at the top and 0 at the bottom. With a track from 21 to 111 a knob at
// 66 gives 100 - 45 * 100 / 90 = 50. A track without length also gives the middle value, which
// avoids a division by zero.
float Wlk_KnobValue(int s) {
    const int32_t n = Wlk_TrackLength();
    if (n <= 0) return 50;
    return 100.0f - static_cast<float>(g_wlk.knobTop[s] - g_wlk.trackTop) * 100.0f / static_cast<float>(n);
}

void Wlk_SetKnob(int s, int32_t top) {
    // The clamp lets callers pass any position, such as that of a drag beyond the end of the
    // track.
    g_wlk.knobTop[s] = std::clamp(top, g_wlk.trackTop, g_wlk.trackBottom);
    Wlk_ApplyKnob(s);
    Wlk_RefreshPanel();
}

// Turns the percentage of slider s into its quantity: 0 eye height, 1 looking up and down, 2 field
// of view, otherwise walking speed. It does not move the knob on the panel; callers refresh that
// themselves.
void Wlk_ApplyKnob(int s) {
    const float p = Wlk_KnobValue(s);
    switch (s) {
    case 0: {
        // From half to one and a half times tallBase, with the base itself in the middle: a base
        // of 1600 gives 800 at 0, 1600 at 50 and 2400 at 100.
        const float h = p * g_wlk.tallBase / 100 + g_wlk.tallBase / 2;
        float before = 0;
        Vxi_GetTall(&before);
        Vxi_SetTall(&h);
        CamView v;
        Cam_ReadView(0, 0, v);
        // The eye is moved by the change in height instead of being set to h, so a viewer standing
        // on a raised floor stays on it.
        v.eye[2] += h - before;
        // The new height has already gone to the engine at this point; only the camera is left
        // alone during playback.
        if (Playing()) return;
        Cam_WriteCurrentView(v);
        RedrawPerspective();
        break;
    }
    case 1: {
        if (Playing()) {
            g_wlk.pitchOverride = -1;
            return;
        }
        CamView v;
        Cam_ReadView(0, 0, v);
        // The percentage covers -80 to 80 degrees, and 50 gives a level view. Only the vertical
        // component is replaced.
        v.direction[2] = static_cast<float>(std::sin((p * 1.6 - 80) * kDegToRad));
        Cam_WriteCurrentView(v);
        RedrawPerspective();
        break;
    }
    case 2:
        // Gives 20 degrees at the bottom, 80 in the middle and 140 at the top.
        ApplyFieldOfView(p * 1.2f + 20);
        break;
    default:
        // Speed is kept as a negative number from 0 to -1000, and the caption shows it as 0 to 10:
        // the middle gives -500, shown as 5.
        g_wlk.walkSpeed = -10 * p;
        C("SpeedMenu").setCaption(U("速度(") + QString::number(std::lround(-g_wlk.walkSpeed / 100)) + U(") (&V)"));
        break;
    }
}

// Moves the knob of the held button by one pixel and stops at the ends of the track, so no clamp
// is needed. The value is applied again even when the knob is already at an end.
void Wlk_SliderTimerTick() {
    const int s = g_wlk.sliderButton / 2;
    int32_t& top = g_wlk.knobTop[s];
    if (g_wlk.sliderButton % 2 == 0) {
        if (top > g_wlk.trackTop) --top;
    } else {
        if (top < g_wlk.trackBottom) ++top;
    }
    // The repeat timer sets the eye height only in walk-through.
    if (s != 0 || g_cmd.g_editState == 15) Wlk_ApplyKnob(s);
    Wlk_RefreshPanel();
}

void Wlk_SliderTimer(bool on) {
    QTimer* t = Wlk_SliderTimerObject();
    if (!t) return;
    if (on)
        t->start();
    else
        t->stop();
}

// Loads the engine's walk settings into the controls and puts the knobs to their starting places.
// The last refresh is needed because the knob positions are set after the panel is shown.
void Wlk_PreparePanel() {
    int32_t collision = 0, method = 0;
    Vxi_GetWalkThroughMode(&collision, &method);
    // Any value but -1 makes the method and collision handlers return before they write to the
    // engine, so filling the controls is not taken for input by the user.
    g_cmd.g_suppressComboClick = 0;
    C("PollingChk").setChecked(collision == 1);
    g_wlk.methodIndex = static_cast<int16_t>(1 - method);
    g_cmd.g_suppressComboClick = -1;
    int32_t unit = 0;
    Vxi_GetUnit(&unit);
    const char* const words[] = {"mm", "cm", "m", "inch"};
    // For a unit outside the table the labels keep their present captions.
    if (unit >= 0 && unit <= 3) {
        C("UnitLabel", 1).setCaption(QString::fromLatin1(words[unit]));
        C("UnitLabel", 5).setCaption(QString::fromLatin1(words[unit]));
    }
    float tall = 0, threshold = 0;
    Vxi_GetTall(&tall);
    Vxi_GetThreshold(&threshold);
    // The present height becomes the base, so the middle position given to knob 0 below stands for
    // exactly this height.
    g_wlk.tallBase = tall;
    C("TallText").setCaption(Wlk_LengthText(tall));
    C("ThreshText").setCaption(Wlk_LengthText(threshold));
    Wlk_ShowPanel(true);
    g_wlk.walkSpeed = -500;
    const int32_t n = Wlk_TrackLength();
    // The middle is 50 percent: the height just read, a level view and the speed of -500 set
    // above.
    for (int s : {0, 1, 3}) g_wlk.knobTop[s] = g_wlk.trackTop + n / 2;
    CamView v;
    Cam_ReadView(0, 0, v);
    g_wlk.knobTop[2] = g_wlk.trackTop + static_cast<int32_t>(n * (1 - v.fieldOfView / 180));
    // -1 means that the pad is not held; Wlk_PadMove then ignores moves.
    g_wlk.padWalkKind = -1;
    g_walk.g_walkPlaying = 0;
    Ply_SyncChosenPath();
    Wlk_RefreshPanel();
}

void Wlk_PadDown(int16_t image, float x, float y) {
    if (Playing()) Ply_StopPlay();
    CamView v;
    Cam_ReadView(0, 0, v);
    Vxi_WalkAlong(0, v.eye, v.direction, v.fieldOfView, v.roll, v.distance, 0, 0);
    // Must leave -1 before the next call, or Wlk_PadMove would return at once and the press would
    // have no direction.
    g_wlk.padWalkKind = 0;
    Wlk_PadMove(image, x, y);
    // The view is kept before the first step changes it, so that Wlk_WalkUndo can return to it. A
    // press on the middle cell leaves the kind at 0 and keeps nothing.
    if (g_wlk.padWalkKind != 0) Cam_KeepPressView();
    Mai_PadWalkStep();
    Vxi_SetDragMode(1);
}

void Wlk_PadMove(int16_t image, float x, float y) {
    if (g_wlk.padWalkKind == -1) return;
    const QString dir = g_mai.g_bitmapDir;
    // The sidestep buttons have one fixed kind each, wherever the pointer is on them.
    if (image == 1 || image == 2) {
        g_wlk.padWalkKind = image == 1 ? 8 : 9;
        C("WalkJoyBtn", image).setPicture(dir + (image == 1 ? "left.bmp" : "right.bmp"));
        return;
    }
    const PadCell cell = CellAt(x, y);
    // Within the same cell nothing changes, so the picture is set only when the pointer crosses
    // into another one.
    if (cell.kind == g_wlk.padWalkKind) return;
    // The middle cell has no picture name; clearing the control's picture shows the pad with
    // nothing pressed.
    C("WalkJoyBtn", 0).setPicture(*cell.picture ? dir + QString::fromLatin1(cell.picture) : QString());
    g_wlk.padWalkKind = cell.kind;
}

void Wlk_PadUp(int16_t image) {
    g_wlk.padWalkKind = -1;
    C("WalkJoyBtn", image).setPicture(QString());
    Vxi_SetDragMode(0);
    MarkWalkUndo();
}

void Wlk_MethodComboClick(int index) {
    if (index < 0 || index > 2) return;
    g_wlk.methodIndex = static_cast<int16_t>(index);
    Wlk_RefreshPanel();
    // While suppressed, the index and the panel are still updated, but the engine, the menu and
    // the document stay as they are.
    if (g_cmd.g_suppressComboClick != -1) return;
    int32_t collision = 0, method = 0;
    Vxi_GetWalkThroughMode(&collision, &method);
    // The engine takes both settings in one call, so the collision value just read is handed back
    // unchanged. Indexes 0, 1 and 2 become methods 1, 0 and -1.
    Vxi_SetWalkThroughMode(collision, 1 - index);
    SetMethodChecks(index);
    // The scene file keeps the walk method.
    if (method != 1 - index) Cmd_MarkDocModified();
}

void Wlk_PollingChkClick(bool on) {
    if (g_cmd.g_suppressComboClick != -1) return;
    int32_t collision = 0, method = 0;
    Vxi_GetWalkThroughMode(&collision, &method);
    Vxi_SetWalkThroughMode(on ? 1 : 0, method);
    // The panel's box and the menu entry are separate controls for one setting and are kept equal
    // here.
    C("PollingChk").setChecked(on);
    C("PollingCheck").setChecked(on);
    // The scene file keeps the collision switch.
    if (collision != (on ? 1 : 0)) Cmd_MarkDocModified();
}

void Wlk_PollingMenuClick() {
    const bool on = !C("PollingCheck").checked();
    C("PollingCheck").setChecked(on);
    int32_t collision = 0, method = 0;
    Vxi_GetWalkThroughMode(&collision, &method);
    Vxi_SetWalkThroughMode(on ? 1 : 0, method);
    if (collision != (on ? 1 : 0)) Cmd_MarkDocModified();
    // The engine already has the new value, so the box's own handler is muted while the box is
    // brought into line. The flag must return to -1 afterwards, or the handlers would stay mute.
    g_cmd.g_suppressComboClick = 0;
    C("PollingChk").setChecked(on);
    Wlk_RefreshPanel();
    g_cmd.g_suppressComboClick = -1;
}

QString Wlk_LengthText(float value) { return Utl_FormatNumber(value, g_mai.g_numberFormat); }

QString Wlk_TallTextEntered(const QString& text) {
    float h = 0;
    Vxi_GetTall(&h);
    const std::optional<double> t = Utl_ParseNumber(text);
    QString shown;
    // Accepts a positive number of fewer than 10 characters; anything else falls to the branch
    // that shows the engine's height again.
    if (text.size() < 10 && t && *t > 0) {
        const float base = static_cast<float>(*t);
        g_wlk.tallBase = base;
        shown = Wlk_LengthText(base);
        // The same formula as for knob 0, so the knob keeps its place and its offset applies to
        // the new base: 1600 entered with the knob at 75 gives 1600 + 0.25 * 1600 = 2000.
        const float now = base + (Wlk_KnobValue(0) / 100 - 0.5f) * base;
        Vxi_SetTall(&now);
        CamView v;
        Cam_ReadView(0, 0, v);
        v.eye[2] += now - h;
        Cam_WriteCurrentView(v);
        Drw_RefreshViews(3);
        // The scene file keeps the eye height (the step height it does not);
        // it is compared as the engine keeps it, in metres.
        float kept = 0;
        Vxi_GetTall(&kept);
        // A relative limit of one millionth, so that rounding in the engine's storage does not
        // count as a change of the document.
        if (std::fabs(kept - h) > 1e-6f * std::max(std::fabs(kept), std::fabs(h))) Cmd_MarkDocModified();
    } else {
        shown = Wlk_LengthText(h);
    }
    C("TallText").setCaption(shown);
    return shown;
}

// v starts as the engine's value and is replaced only by an accepted entry, so a refused text is
// answered with the step height still in force.
QString Wlk_ThreshTextEntered(const QString& text) {
    float v = 0;
    Vxi_GetThreshold(&v);
    const std::optional<double> t = Utl_ParseNumber(text);
    if (text.size() < 10 && t && *t > 0) {
        v = static_cast<float>(*t);
        Vxi_SetThreshold(v);
    }
    const QString shown = Wlk_LengthText(v);
    C("ThreshText").setCaption(shown);
    return shown;
}

void Wlk_SpeedMenu(int item) {
    if (item < 1 || item > 10) return;
    // Items 1 to 10 give -1000 to -100, the fastest first. Item 6 gives -500, a knob at 21 + 45 =
    // 66 and the caption 5.
    g_wlk.walkSpeed = static_cast<float>(item * 100 - 1100);
    g_wlk.knobTop[3] = g_wlk.trackTop + static_cast<int32_t>(Wlk_TrackLength() * (1 + g_wlk.walkSpeed / 1000));
    C("SpeedMenu").setCaption(U("速度(") + QString::number(11 - item) + U(") (&V)"));
    Wlk_RefreshPanel();
}

void Wlk_FovyMenu(int item) {
    if (item < 1 || item > 10) return;
    const float f = static_cast<float>(item * 10 + 20);
    ApplyFieldOfView(f);
    const int32_t n = Wlk_TrackLength();
    // The reverse of the formula for knob 2: item 6 is 80 degrees, so the knob goes to 21 + 90 -
    // 60 * 90 / 120 = 66, the middle.
    g_wlk.knobTop[2] = g_wlk.trackTop + n - static_cast<int32_t>((f - 20) * n / 120);
    Wlk_RefreshPanel();
}

void Wlk_WalkHome() {
    CamView v;
    Cam_ReadView(0, 0, v);
    // Only position and direction come from the saved view; field of view, roll and distance stay
    // as they are now.
    for (int i = 0; i < 3; ++i) {
        v.eye[i] = g_cam.savedView.eye[i];
        v.direction[i] = g_cam.savedView.direction[i];
    }
    Cam_WriteCurrentView(v);
    // In walk-through with the first method, the walk start is prepared after the saved view is
    // written, and the target eye and direction it leaves in g_wlk become the final view.
    if (g_cmd.g_editState == 15 && g_wlk.methodIndex == 0) {
        Mai_PrepareWalkStart();
        for (int i = 0; i < 3; ++i) {
            v.eye[i] = g_wlk.transToEye[i];
            v.direction[i] = g_wlk.transToDir[i];
        }
        Cam_WriteCurrentView(v);
    }
    RedrawPerspective();
}

void Wlk_WalkUndo() {
    // Collects the view kept at the press. Only some kinds of undo use it; kind 7 restores the
    // centre alone.
    CamView press;
    for (int i = 0; i < 3; ++i) {
        press.eye[i] = g_sel.g_pressUndo[0][i];
        press.direction[i] = g_sel.g_pressDir[i];
    }
    press.fieldOfView = g_mai.g_fieldOfView;
    press.roll = g_sel.g_pressBank;
    press.distance = g_sel.g_pressDistance;
    switch (g_cmd.g_undoKind) {
    case 7:
        Cam_RestoreCenter();
        Drw_RefreshViews(4);
        break;
    case 14:
        Cam_WriteCurrentView(press);
        Cam_RestoreCenter();
        Drw_RefreshViews(5);
        Drw_DrawOrthoGuides();
        Mai_PrintBaseSize();
        Mai_PrintGridInterval();
        break;
    default: {
        CamView now;
        Cam_ReadView(0, 0, now);
        bool differs = false;
        for (int i = 0; i < 3; ++i)
            differs = differs || now.eye[i] != press.eye[i] || now.direction[i] != press.direction[i];
        // The view is written only if eye or direction changed; a difference in the other values
        // alone does not count.
        if (differs) Cam_WriteCurrentView(press);
        RedrawPerspective();
        break;
    }
    }
    // The undo is used up: both controls are disabled and the kind is cleared until another action
    // sets them again.
    C("WalkUndoMenu").setEnabled(false);
    UiControl& tb = Ui()[QStringLiteral("UndoMenuTB")];
    tb.setEnabled(false);
    tb.setPicture(g_mai.g_bitmapDir + QStringLiteral("undod.bmp"));
    g_cmd.g_undoKind = 0;
    Cmd_SetEditState(g_cmd.g_editState);
}

// Brings the menu's check marks in line with the engine; method 1 checks entry 0, 0 checks entry 1
// and -1 checks entry 2.
void Mai_WalkModeToMenu() {
    int32_t collision = 0, method = 0;
    Vxi_GetWalkThroughMode(&collision, &method);
    SetMethodChecks(1 - method);
    C("PollingCheck").setChecked(collision == 1);
}
