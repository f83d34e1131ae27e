/*
 * Turns key presses, key releases and left double clicks into edits, menu commands and walking.
 * One event filter, installed on the main window and its drawing areas, converts each key to a
 * number and a modifier mask. A press goes first to the window-wide handler and then, if an area
 * had it, to the area handler, which moves the selection or cycles through picks. Walk operations
 * begin on a press and end on a release, with their state kept in g_maiClicks.
 */
#include "mainwindow/mai_keys.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_hooks.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/crt_rubber3d.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/sel_seam.h"
#include "core/sel_selection.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/mai_clicks.h"
#include "core/mai_pick.h"
#include "mainwindow/mai_view_mouse.h"
#include "mainwindow/main_window.h"
#include "vxeng_api.h"

namespace {

// The four arrows must stay consecutive, 37 to 40, because Mai_AreaKeyDown tests them as a range.
enum : int16_t {
    kEsc = 27, kSpace = 32, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40,
    kDigit0 = 48, kPad0 = 96, kPadPlus = 107, kPadMinus = 109, kPlus = 187, kMinus = 189,
    kBracketOpen = 219, kBracketClose = 221,
};

bool Digit(int16_t key, int n) { return key == kDigit0 + n || key == kPad0 + n; }

void Run(const char* command, int index = -1) { Ui().commands().run(QString::fromLatin1(command), index); }

// Runs a menu command only while its item can be chosen.
void RunIfEnabled(const char* command, int index) {
    if (Ui()[Ctl(command, index)].shownEnabled()) Run(command, index);
}

bool Walking() { return g_cmd.g_editState == 15 && g_walk.g_walkPlaying == 0; }

// A step (a along the area's horizontal, b its vertical) in the plane of an
// area; the perspective area uses the plane of moves.
void Lay(int16_t area, float a, float b, float* out) {
    // A plane of 0, 1 or 2 becomes area 2, 0 or 1, so plane 1 lays the step in x and z.
    if (area == 3) area = static_cast<int16_t>((selseam::PersMovePlane() + 2) % 3);
    out[0] = out[1] = out[2] = 0;
    switch (area) {
    case 0: out[0] = a; out[2] = b; break;
    case 1: out[1] = a; out[2] = b; break;
    default: out[0] = a; out[1] = b; break;
    }
}

// Half a grid interval, or a tenth with Shift: an interval of 10 gives steps of 5 or 1.
float GridStep(int16_t shift) {
    float interval = 0;
    Vxi_GetGridInterval(&interval);
    return interval * (shift & 1 ? 0.1f : 0.5f);
}

// Saves the old values to g_pressUndo before changing the caller's arrays, so it belongs between
// the read and the write back. The turn is added to the third angle alone, while the scale
// multiplies all three sizes.
void Apply(float* loc, float* rot, float* size, const float* offset, float turn, float scale) {
    for (int i = 0; i < 3; ++i) {
        g_sel.g_pressUndo[0][i] = loc[i];
        g_sel.g_pressUndo[1][i] = rot[i];
        g_sel.g_pressUndo[2][i] = size[i];
        loc[i] += offset[i];
        size[i] *= scale;
    }
    rot[2] += turn;
}

void ArrowKey(int16_t area, int16_t key, int16_t shift) {
    const float dx = key == kLeft ? -1.0f : key == kRight ? 1.0f : 0.0f;
    const float dy = key == kUp ? 1.0f : key == kDown ? -1.0f : 0.0f;
    // Steps are laid out for the area in the press record, not for the one that received the key;
    // the latter is only passed to the sensor hook.
    const int16_t pressArea = Mai_PressRecord().area;
    const int16_t state = g_cmd.g_editState;
    float offset[3] = {0, 0, 0}, turn = 0, scale = 1;
    // State 13 hands the change to a hook and stores nothing for undo here. Alt scales with Up and
    // Down; without Alt the arrows move, even with Ctrl held.
    if (state == 13) {
        if (shift & 4) {
            scale = key == kUp ? 2.0f : key == kDown ? 0.5f : 1.0f;
        } else {
            const float step = GridStep(shift);
            Lay(pressArea, step * dx, step * dy, offset);
        }
        if (g_maiClickHooks.adjustSensor)
            g_maiClickHooks.adjustSensor(area, offset[0], offset[1], offset[2], scale, scale, scale);
        return;
    }
    if (shift & 2) {
        float degrees = 0;
        Vxi_GetUnitDegree(&degrees);
        // Only Left and Right turn, since dx is 0 for the vertical arrows. With a unit of 10
        // degrees, Ctrl+Right adds 5 and Ctrl+Shift+Right adds 1.
        turn = degrees * (shift & 1 ? 0.1f : 0.5f) * dx;
    } else if (shift & 4) {
        scale = key == kUp ? 2.0f : 0.5f;
    } else {
        const float step = GridStep(shift);
        Lay(pressArea, step * dx, step * dy, offset);
    }
    // Only a selection is moved, and only then is there an edit to undo.
    if (state < 2 || state > 5) return;
    float loc[3], rot[3], size[3];
    // States 4 and 5 change the current shape, 2 and 3 the current parts. A negative result from
    // the read skips the write, so unfilled arrays are not stored.
    if (state >= 4) {
        if (Vxi_GetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, loc, rot, size) >= 0) {
            Apply(loc, rot, size, offset, turn, scale);
            Vxi_SetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, loc, rot, size);
        }
    } else {
        const bool wallHole = Ui()[QStringLiteral("OpenWindowMode")].checked();
        // Must come while the parts still have their old offset; the hole is opened from the new
        // one after it is set.
        if (wallHole && g_maiClickHooks.cacheCrossedWalls) g_maiClickHooks.cacheCrossedWalls();
        if (Vxi_GetPartsOffset(g_sel.g_currentParts, loc, rot, size) >= 0) {
            Apply(loc, rot, size, offset, turn, scale);
            Vxi_SetPartsOffset(g_sel.g_currentParts, loc, rot, size);
            if (wallHole && g_maiClickHooks.openWallHole) g_maiClickHooks.openWallHole(loc, rot, size);
        }
    }
    Sel_NotifyDialogs();
    Drw_RefreshViews(5);
    g_cmd.g_lastUndoKind = 3;
    Cmd_SetEditState(g_cmd.g_editState);
}

// Space: the next candidate of the last pick that is not the selection.
void CycleSelection() {
    // Limits the search to one pass: if each candidate is skipped, the selection stays as it was.
    const int32_t n = Vxi_SelectNum();
    for (int32_t i = 0; i < n; ++i) {
        int32_t parts = -1, model = -1, shape = -1, face = -1, sub1 = -1, sub2 = -1;
        float distance = 0;
        if (Vxi_NextSelection(&parts, &model, &shape, &face, &sub1, &sub2, &distance) != 0) return;
        if (parts == g_sel.g_levelParts) {
            // The test on g_currentParts is needed because matching model and shape indices alone
            // do not show that a shape, rather than a parts, is selected.
            if (shape == g_sel.g_currentShape && model == g_sel.g_currentModel && g_sel.g_currentParts == -1) continue;
            Sel_Deselect();
            g_sel.g_dragOperation = 0;
            g_sel.g_currentModel = model;
            g_sel.g_currentShape = shape;
            Vxi_SelectShape(model, shape);
            Sel_ApplyShapeHandles(model, shape);
            g_sel.g_currentShapeType = Vxi_GetShapeType(model, shape);
            Cmd_SetEditState(4);
            Drw_RedrawAll();
            if (g_mai.g_levWindowOpen && g_selHooks.rebuildShapeNodes) g_selHooks.rebuildShapeNodes();
        } else {
            const int32_t child = Mai_ChildOfLevel(parts);
            if (child < 0 || child == g_sel.g_currentParts) continue;
            Sel_Deselect();
            g_sel.g_currentParts = child;
            Vxi_SelectParts(child);
            selseam::ApplyPartsHandles(child);
            Cmd_SetEditState(2);
            Drw_RedrawAll();
            if (g_mai.g_levWindowOpen && g_selHooks.markCurrentNodes)
                g_selHooks.markCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
        }
        // Mai_AreaKeyDown accepts Space only while this is 1, so setting it here lets the next
        // Space go on cycling.
        g_sel.g_cycleSelect = 1;
        return;
    }
}

// Takes the next candidate without checking whether it is already selected, and uses only the
// first index. The handle geometry is read after the hook has run, so that it follows the new
// choice.
void CycleSensor() {
    int32_t sensor = -1, a, b, c, d, e;
    float distance = 0;
    if (Vxi_NextSelection(&sensor, &a, &b, &c, &d, &e, &distance) != 0) return;
    if (g_maiClickHooks.selectSensor) g_maiClickHooks.selectSensor(sensor);
    for (float& r : g_sel.g_pressUndo[1]) r = 0;
    auto& h = g_sel.g_handleCorners;
    auto& x = g_sel.g_handleAxes;
    Vxi_GetHandleInfo(h[0], h[1], x[0], x[1], x[2]);
    g_sel.g_cycleSelect = 1;
}

// Forwards keys and double clicks of the areas, and the keys the window
// itself receives from its other controls.
class AreaInputFilter : public QObject {
public:
    AreaInputFilter(MainWindow* window) : QObject(window), window_(window) {}

protected:
    // Returning true stops an event, false lets the watched widget have it too. Double clicks go
    // on, keys from an area do not, and the window's own keys are handled here and then passed on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, event);
        auto* area = qobject_cast<DrawArea*>(watched);
        if (t == QEvent::MouseButtonDblClick) {
            if (!area) return false;
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton) return false;
            // Qt gives logical pixels but the record holds device pixels: x = 100 at a ratio of
            // 1.5 is stored as 150. The record is filled first because Mai_AreaDblClick receives
            // only the area number.
            const qreal ratio = area->devicePixelRatioF();
            MaiPressRecord& press = Mai_PressRecord();
            press.pressX = static_cast<float>(me->position().x() * ratio);
            press.pressY = static_cast<float>(me->position().y() * ratio);
            Mai_AreaDblClick(static_cast<int16_t>(area->area()));
            return false;
        }
        if (!area && watched != window_) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        const int16_t key = Mai_KeyCode(ke->key(), ke->modifiers());
        const int16_t shift = Mai_ShiftCode(ke->modifiers());
        if (t == QEvent::KeyPress) {
            Mai_FormKeyDown(key, shift);
            if (area) Mai_AreaKeyDown(static_cast<int16_t>(area->area()), key, shift);
        } else if (!ke->isAutoRepeat()) {
            // Auto-repeat also sends releases; without the test above, holding a key would end the
            // walk at each repeat.
            Mai_FormKeyUp(key, shift);
        }
        // A key an area had is not passed on to the window again.
        return area != nullptr;
    }

private:
    MainWindow* window_;
};

}  // namespace

// The keypad flag separates the two sets of digits: 5 gives 101 on the pad and 53 on the main row.
// Shifted and plain forms, such as _ and -, share a code, leaving Shift to the modifier mask.
// Unlisted keys give 0, which no key test matches.
int16_t Mai_KeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool pad = modifiers & Qt::KeypadModifier;
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<int16_t>((pad ? kPad0 : kDigit0) + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<int16_t>(65 + (qtKey - Qt::Key_A));
    switch (qtKey) {
    case Qt::Key_Escape: return kEsc;
    case Qt::Key_Space: return kSpace;
    case Qt::Key_Home: return kHome;
    case Qt::Key_Left: return kLeft;
    case Qt::Key_Up: return kUp;
    case Qt::Key_Right: return kRight;
    case Qt::Key_Down: return kDown;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Plus: return pad ? kPadPlus : kPlus;
    case Qt::Key_Equal: return kPlus;
    case Qt::Key_Minus: return pad ? kPadMinus : kMinus;
    case Qt::Key_Underscore: return kMinus;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return kBracketOpen;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return kBracketClose;
    // Digits typed with Shift arrive as their shifted characters.
    case Qt::Key_Exclam: return kDigit0 + 1;
    case Qt::Key_At: case Qt::Key_QuoteDbl: return kDigit0 + 2;
    case Qt::Key_NumberSign: return kDigit0 + 3;
    // Needed for walking with Shift: on a US keyboard Shift+4 arrives as $, becomes 52 and selects
    // operation 8.
    case Qt::Key_Dollar: return kDigit0 + 4;
    case Qt::Key_Percent: return kDigit0 + 5;
    case Qt::Key_AsciiCircum: case Qt::Key_Ampersand: return kDigit0 + 6;
    default: return 0;
    }
}

// Ctrl+Shift gives 3. The keypad flag is left out, as it would spoil the exact matches on this
// value in the key handlers.
int16_t Mai_ShiftCode(Qt::KeyboardModifiers m) {
    return static_cast<int16_t>((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                                (m & Qt::AltModifier ? 4 : 0));
}

void Mai_AreaKeyDown(int16_t area, int16_t key, int16_t shift) {
    if (key >= kLeft && key <= kDown) {
        // While walking, in state 15, ArrowKey returns without changing anything, so the arrows
        // then act only through Mai_FormKeyDown.
        ArrowKey(area, key, shift);
    } else if (key == kSpace && g_sel.g_cycleSelect == 1) {
        const int16_t state = g_cmd.g_editState;
        if (state == 1 || state == 2 || state == 4)
            CycleSelection();
        else if (state == 13)
            CycleSensor();
    }
}

// The exact modifier value and the key either run a command at once or choose one walk operation
// or panel button, which is started at the end. None is -1, because button 0 is a real choice.
void Mai_FormKeyDown(int16_t key, int16_t shift) {
    const bool walking = Walking();
    const int16_t state = g_cmd.g_editState;
    MaiClickState& k = g_maiClicks;
    // Once an operation starts, walkKeyHeld stays -1 until a release, so auto-repeated presses do
    // not come through here again.
    if (walking && k.walkKeyHeld == 0 && shift <= 2) {
        float eye[3], dir[3], fov = 0, roll = 0, distance = 0;
        Vxi_GetView(0, 0, eye, dir, &fov, &roll, &distance, nullptr);
        Vxi_WalkAlong(0, eye, dir, fov, roll, distance, 0, 0);
    }
    int16_t op = -1, button = -1;
    switch (shift) {
    case 0:
        if (!walking) break;
        if (key == kLeft) op = 8;
        else if (key == kUp || Digit(key, 8)) op = 2;
        else if (key == kRight) op = 9;
        else if (key == kDown || Digit(key, 2)) op = 3;
        else if (Digit(key, 1)) op = 14;
        else if (Digit(key, 3)) op = 15;
        else if (Digit(key, 4)) op = 12;
        else if (Digit(key, 6)) op = 13;
        else if (Digit(key, 7)) op = 4;
        else if (Digit(key, 9)) op = 5;
        else if (key == kPadPlus) button = 6;
        else if (key == kPadMinus || key == kMinus) button = 7;
        break;
    case 1:
        if (!walking) break;
        if (Digit(key, 4)) op = 8;
        else if (Digit(key, 6)) op = 9;
        else if (key == kPlus) button = 6;
        break;
    case 2:
        if (walking) {
            if (key == kUp) button = 0;
            else if (key == kDown) button = 1;
            else if (Digit(key, 4)) op = 8;
            else if (Digit(key, 6)) op = 9;
        } else if (state != 0) {
            if (key == kPadPlus) RunIfEnabled("BothViewChange", 1);
            else if (key == kPadMinus || key == kMinus) RunIfEnabled("BothViewChange", 2);
        }
        break;
    case 3:
        if (state != 0 && !walking) {
            if (key == 'G') Run("GridModeMenu");
            else if (key == 'J') Run("MoveUpMenu", 0);
            else if (key == 'M') Run("MeasureMenu");
            else if (key == kPlus) RunIfEnabled("BothViewChange", 1);
        } else {
            if (key == kUp) button = 2;
            else if (key == kDown) button = 3;
        }
        break;
    case 4:
        if (Digit(key, 0)) Run("ResetSplitMenu");
        for (int16_t tab = 1; tab <= 3; ++tab)
            if (Digit(key, tab) && g_maiClickHooks.paletteTab) g_maiClickHooks.paletteTab(tab);
        if (Digit(key, 4) && !g_mai.g_levWindowOpen && g_maiClickHooks.paletteTab) g_maiClickHooks.paletteTab(4);
        break;
    default:
        break;
    }
    if (op != -1) {
        k.walkOperation = op;
        Vxi_SetDragMode(1);
        k.walkKeyHeld = -1;
    }
    if (button != -1) {
        k.walkPanelButton = button;
        // The timer keeps going after this press; Mai_FormKeyUp stops it on the next release.
        if (g_maiClickHooks.sliderTimer) g_maiClickHooks.sliderTimer(true);
    }
}

// Commands here run on release, so a held key does not repeat them. Esc does one thing at a time,
// taking the first case that applies: measuring, window opening, selection, then model creation.
void Mai_FormKeyUp(int16_t key, int16_t shift) {
    if (shift == 0 && key == kEsc && g_cmd.g_editState != 10) {
        if (Ui()[QStringLiteral("MeasureMenu")].checked())
            Run("MeasureMenu");
        else if (Ui()[QStringLiteral("OpenWindowMode")].checked())
            Run("OpenWindowMode");
        else if (Ui()[QStringLiteral("DeselectMenu")].shownEnabled())
            Run("DeselectMenu");
        else if (g_crt.g_createKind != -1)
            Mai_CancelModelCreate(-1);
    } else if (shift == 0 && key == kHome) {
        Run("AllViewMenu", 0);
    } else if (shift == 2 && (key == kBracketOpen || key == kBracketClose)) {
        Run("ViewSpinBtn", key == kBracketOpen ? 0 : 1);
    }
    if (g_maiClickHooks.sliderTimer) g_maiClickHooks.sliderTimer(false);
    // Tested after the commands above, which may have changed the state. Any key's release ends
    // the operation, and clearing walkKeyHeld makes the next press read the view anew.
    if (Walking()) {
        g_maiClicks.walkOperation = -1;
        Vxi_SetDragMode(0);
        g_maiClicks.walkKeyHeld = 0;
    }
}

void Mai_AttachAreaInput(MainWindow* window) {
    // The window is the filter's QObject parent and deletes it.
    auto* filter = new AreaInputFilter(window);
    window->installEventFilter(filter);
    for (int i = 0; i < 4; ++i) {
        DrawArea* a = window->drawArea(i);
        if (!a) continue;
        // A widget with NoFocus does not get keyboard focus, so its keys would not reach the
        // filter. Other policies are kept.
        if (a->focusPolicy() == Qt::NoFocus) a->setFocusPolicy(Qt::ClickFocus);
        a->installEventFilter(filter);
    }
    g_maiMouseHooks.otherState = Mai_OtherStateMouse;
    g_maiMouseHooks.rubberBand3D = Crt_DragRubberBand3D;
    g_cmdHooks.eraseMeasureLine = [] { Drw_DrawMeasureLine(g_mai.measureClickPane); };
    // The hooks are global and can outlive the window, so they are cleared when it is destroyed.
    // The lambda captures nothing and so does not touch the dying window.
    QObject::connect(window, &QObject::destroyed, [] {
        g_maiMouseHooks.otherState = nullptr;
        g_maiMouseHooks.rubberBand3D = nullptr;
        g_cmdHooks.eraseMeasureLine = nullptr;
    });
}
