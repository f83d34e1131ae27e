/*
 * Turns the mouse events of the drawing areas into presses, drags and releases, routed by the
 * current edit state. An event filter scales positions to device pixels and calls the down, move
 * or up handler, which share one press record. A press stores the start point and the engine's
 * display modes, a move of more than one pixel makes it a drag, and the release restores the modes
 * and sets the record to Idle. Picking and creation start here, while other work goes through
 * hooks. The window must be attached before events arrive.
 */
#include "mainwindow/draw_area_mouse.h"

#include <QAbstractButton>
#include <QMouseEvent>

#include <cmath>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/crt_make.h"
#include "core/crt_rubber.h"
#include "core/install_info.h"
#include "core/sel_seam.h"
#include "core/sel_selection.h"
#include "mainwindow/draw_area.h"
#include "core/mai_pick.h"
#include "mainwindow/main_window.h"
#include "materials/clr_color_table.h"
#include "vxeng_api.h"

namespace {

MaiPressRecord& g_press = Mai_PressRecord();

bool WallHoleMode() { return Ui()[QStringLiteral("OpenWindowMode")].checked(); }

// With no hook set the event is dropped silently, so the callers need no check of their own.
void Other(MaiMousePhase phase, int16_t area, int16_t button, int16_t shift, float x, float y) {
    if (g_maiMouseHooks.otherState) g_maiMouseHooks.otherState(phase, area, button, shift, x, y);
}

// States 1 to 5: the pick and what the drag starts from. False when the
// press is refused.
bool PressSelect(int16_t area, int16_t shift, float x, float y) {
    const int16_t state = g_cmd.g_editState;
    const float mode = state == 3 || state == 5 ? 1.0f : 2.0f;
    const bool wallHole = WallHoleMode();
    // In wall hole mode the pick point moves by the hot spot: a press at (100, 80) picks at (88,
    // 68).
    const float off = wallHole ? kWallHoleHotSpot : 0;
    g_press.selectionChanged = false;
    int32_t result = Mai_PickObject(area, x - off, y - off, mode, shift, &g_press.selectionChanged);
    // A pick that may not change the selection (under the timeline editor)
    // and found nothing selected has nothing to drag.
    if (result == 0 && g_sel.g_currentParts == -1 && !Sel_ShapeSelected()) result = -1;
    // The non-zero start values let a press through when neither branch below asks the engine. Of
    // the three, move alone decides here.
    int32_t move = 7, rotate = 7, resize = 7;
    // A shape counts only while no parts item is selected; otherwise the parts item's switches
    // apply.
    if (Sel_ShapeSelected() && g_sel.g_currentParts == -1) {
        Vxi_GetShapeHandleControlSW(g_sel.g_currentModel, g_sel.g_currentShape, &move, &rotate, &resize);
        if (move == 0) result = -1;
    } else if (g_sel.g_currentParts != -1) {
        Vxi_GetPartsHandleControlSW(g_sel.g_currentParts, &move, &rotate, &resize);
        if (move == 0) result = -1;
    }
    // Refused before the drag data below is touched. A result of 0 goes on as long as something is
    // selected.
    if (result == -1 || result == -2) return false;
    // Read after the pick, so the undo offset and the handles belong to the object selected now,
    // not to the one before it.
    auto& u = g_sel.g_pressUndo;
    Sel_ReadSelectionOffset(u[0], u[1], u[2]);
    auto& c = g_sel.g_handleCorners;
    auto& a = g_sel.g_handleAxes;
    Vxi_GetHandleInfo(c[0], c[1], a[0], a[1], a[2]);
    if (g_press.selectionChanged) {
        g_sel.g_dragOperation = 0;
        g_press.selectionChanged = false;
    }
    if (wallHole && g_sel.g_openPartsDialog != 1) Sel_ClearWallCache();
    return true;
}

// State 12: which area the creation is made in.
void PressCreate(int16_t area, int16_t shift, float x, float y) {
    // A creation is already under way. A press in another area finishes it there; a press in its
    // own area changes nothing and leaves the next step to the move and the release.
    if (g_crt.g_createPhase != 0) {
        if (area != g_crt.g_createArea) Crt_FinishDragCreate3D(area, g_press.pressX, g_press.pressY, x, y, shift);
        return;
    }
    if (area <= 2) {
        g_crt.g_createArea = area;
        return;
    }
    float point[3], dir[3], origin[3];
    selseam::ToVirtual(area, x - kCreateHotSpot, y - kCreateHotSpot, point, dir, origin);
    // The ray must meet the base plane in front of the eye.
    const int axis = 2 - selseam::PersMovePlane();
    const float* base = g_crt.g_allocBasePoint;
    bool ahead = false;
    // A zero component means the ray runs parallel to the plane, and the division would fail. With
    // the base at 0 and the origin at 10, a direction of -2 gives t = 5, ahead of the eye; +2
    // gives t = -5, behind it.
    if (dir[axis] != 0) {
        const float t = (base[axis] - origin[axis]) / dir[axis];
        ahead = t > 0;
        // Each step along the ray must keep the sign of its direction. With t above 0 this still
        // refuses a product so small that it rounds to zero.
        for (int i = 0; i < 3 && ahead; ++i) {
            const float d = t * dir[i];
            ahead = (d > 0) == (dir[i] > 0) && (d < 0) == (dir[i] < 0);
        }
    }
    if (ahead) {
        g_crt.g_createArea = 3;
    } else {
        Cmd_ShowMessage(QString::fromUtf8("視線方向が水平に近いため、パース図では新規形状作成できません。"));
        // No area has the number -1, so the moves of this press draw no band and ReleaseCreate
        // finishes no shape.
        g_crt.g_createArea = -1;
    }
}

void ReleaseCreate(int16_t area, int16_t shift, float x, float y, bool wasDragging) {
    // Without a band, or after a plain click before phase 3, there is nothing to build: the
    // creation is cancelled unless a shape is selected. From phase 3 on a click without a drag
    // counts as a step.
    if (g_crt.g_bandKind == -1 || (!wasDragging && g_crt.g_createPhase < 3)) {
        if (!Sel_ShapeSelected()) Mai_CancelModelCreate(-1);
        return;
    }
    if (area != g_crt.g_createArea) return;
    // Leaves state 12 before the shape is finished. Mai_AreaMouseUp reads the state anew
    // afterwards, so it does not put 12 back from its own earlier copy.
    if (g_crt.g_createPhase == 0) g_cmd.g_editState = 1;
    if (area <= 2) {
        Crt_FinishDragCreate(area, g_press.pressX, g_press.pressY, x, y, shift);
        Mai_ModelCreateClick(g_crt.g_createKind);
        return;
    }
    const int16_t type = g_crt.g_createShapeType;
    if (g_crt.g_createPhase == 1) {
        // These two types can be finished straight from the base when their default flag is set.
        // Others go on to phase 2, where the band follows the pointer with no button held.
        if ((type == 9 && g_crt.g_useDefaultOnPers[0] == 1) || (type == 99 && g_crt.g_useDefaultOnPers[1] == 1)) {
            Crt_FinishDragCreate3D(area, g_press.pressX, g_press.pressY, x, y, shift);
            Mai_ModelCreateClick(g_crt.g_createKind);
        } else {
            g_crt.g_createPhase = 2;
            // Keeps the finished base outline, apart from the band points that the later phases
            // work with.
            for (int i = 0; i < 32; ++i)
                for (int j = 0; j < 2; ++j) g_crt.g_baseBandPoints[i][j] = g_crt.g_bandPoints[i][j];
        }
    } else if ((g_crt.g_createPhase == 2 || g_crt.g_createPhase == 3) && g_crt.g_createHasTopRatio) {
        // Shapes with a top ratio need one more step: this release just moves to phase 4, and the
        // next one reaches the last branch and finishes the shape.
        g_crt.g_createPhase = 4;
    } else {
        Crt_FinishDragCreate3D(area, g_press.pressX, g_press.pressY, x, y, shift);
        Mai_ModelCreateClick(g_crt.g_createKind);
    }
}

}  // namespace

void Mai_AreaMouseDown(int16_t area, int16_t button, int16_t shift, float x, float y) {
    if (selseam::PressIgnored(area)) return;
    selseam::PressOrRelease(area);
    // A right press leaves the record alone, so a left drag under way keeps its start point. The
    // popup menu waits for the release.
    if (button == 2) return;
    // Saved because a drag may switch both modes off; Mai_AreaMouseUp sets them back from here.
    Vxi_GetShadingMode(&g_press.shadingMode);
    Vxi_GetTextureMode(&g_press.textureMode);
    g_press.movePlane = selseam::PersMovePlane();
    g_press.area = area;
    // The last point starts at the press, so the first drag step is measured from there.
    g_press.pressX = g_press.lastX = x;
    g_press.pressY = g_press.lastY = y;
    g_press.drag = MaiDragState::Pressed;
    if (selseam::OverlayKind() == 1) {
        Other(MaiMousePhase::Down, area, button, shift, x, y);
        return;
    }
    const int16_t state = g_cmd.g_editState;
    if (state >= 1 && state <= 5) {
        if (!PressSelect(area, shift, x, y)) {
            // Back to Idle, so that the moves that follow a refused press do not grow into a drag.
            g_press.drag = MaiDragState::Idle;
            return;
        }
    } else if (state == 9) {
        // Asked before colouring: the object is selected with its handles
        // first, so that the user sees what the question is about.
        Mai_PickColor(area, x, y, 2, shift, g_clr.g_confirmColorChange == 1);
        if (g_maiMouseHooks.applyColor) g_maiMouseHooks.applyColor();
    } else if (state == 12) {
        PressCreate(area, shift, x, y);
    } else {
        Other(MaiMousePhase::Down, area, button, shift, x, y);
        // The hook can refuse the press by setting the shared record to Idle; the button is then
        // not marked as held.
        if (state == 13 && g_press.drag == MaiDragState::Idle) return;
    }
    g_press.buttonHeld = true;
    selseam::SetButtonHeld(true);
}

void Mai_AreaMouseMove(int16_t area, int16_t button, int16_t shift, float x, float y) {
    // For a move, button is a mask of the buttons held, so left and right together (3) are left
    // out as well.
    if (button & 2) return;
    const int16_t state = g_cmd.g_editState;
    // Moves with no press under way. From phase 2 on, a creation in the perspective area still has
    // its band follow the pointer.
    if (g_press.drag == MaiDragState::Idle) {
        if (state == 12 && g_crt.g_createArea == 3 && area == 3 && g_crt.g_createPhase > 1 &&
            g_maiMouseHooks.rubberBand3D)
            g_maiMouseHooks.rubberBand3D(area, g_press.pressX, g_press.pressY, x, y, shift);
        else if (state == 19)
            Other(MaiMousePhase::Move, area, button, shift, x, y);
        return;
    }
    if (g_press.drag == MaiDragState::Pressed) {
        // Measured from the press point, not the last one, so slow moves add up. After a press at
        // (100, 100), (101, 101) is still a click and (102, 100) starts the drag.
        if (std::fabs(x - g_press.pressX) <= 1 && std::fabs(y - g_press.pressY) <= 1) return;
        g_press.drag = MaiDragState::Dragging;
        const bool off = ((state == 0 || state == 14) && g_viewModes.g_zoomClickMode == 0) ||
                         (state >= 1 && state <= 5) || state == 7 || (state == 15 && (g_mai.g_shadingFlags & 8));
        // Runs once per drag, at the step over the threshold. Bit 1 of the flags drops shading and
        // bit 2 textures; bit 8 above lets state 15 take part.
        if (off) {
            if (g_mai.g_shadingFlags & 1) Vxi_SetShadingMode(0);
            if (g_mai.g_shadingFlags & 2) Vxi_SetTextureMode(0);
        }
    }
    if (selseam::OverlayKind() == 1) {
        Other(MaiMousePhase::Move, area, button, shift, x, y);
        return;
    }
    Vxi_SetDragMode(1);
    if (state >= 2 && state <= 5) {
        selseam::DragMoved(area);
        if (g_maiMouseHooks.dragEdit)
            g_maiMouseHooks.dragEdit(area, shift, x, y, g_press.lastX, g_press.lastY, g_press.pressX, g_press.pressY);
    } else if (state == 12) {
        if (area == g_crt.g_createArea) {
            if (area == 3) {
                if (g_maiMouseHooks.rubberBand3D)
                    g_maiMouseHooks.rubberBand3D(area, g_press.pressX, g_press.pressY, x, y, shift);
            } else {
                Crt_DragRubberBand(area, g_press.pressX, g_press.pressY, x, y, shift);
            }
        }
    } else if (state != 1) {
        Other(MaiMousePhase::Move, area, button, shift, x, y);
    }
    // Updated after the handlers, which need the previous position. With a press at x = 100 and
    // moves to 105 and 112, the second call gets 105 as last and can tell a step of 7 from a total
    // of 12.
    g_press.lastX = x;
    g_press.lastY = y;
    if (state != 15) Cmd_MarkDocModified();
    g_sel.g_cycleSelect = 0;
}

void Mai_AreaMouseUp(int16_t area, int16_t button, int16_t shift, float x, float y) {
    // Cleared before the checks below, so a release that is ignored cannot leave the button marked
    // as held.
    g_press.buttonHeld = false;
    selseam::SetButtonHeld(false);
    selseam::PressOrRelease(area);
    if (selseam::PressIgnored(area)) return;
    const int16_t state = g_cmd.g_editState;
    if (button == 2) {
        if (state == 0) Other(MaiMousePhase::Up, area, button, shift, x, y);
        // The menu opens only when no left press or drag is under way, and not in states 3 and 5.
        if (g_press.drag == MaiDragState::Idle && state != 3 && state != 5 && g_maiMouseHooks.popupMenu)
            g_maiMouseHooks.popupMenu(area, x, y);
        return;
    }
    // Set back before the work below, so that views refreshed after the drag are drawn in the
    // user's own modes.
    Vxi_SetShadingMode(g_press.shadingMode);
    Vxi_SetTextureMode(g_press.textureMode);
    Vxi_SetDragMode(0);
    // Kept in a local because ReleaseCreate and the state change below still need it, whatever a
    // handler does to the record.
    const bool wasDragging = g_press.drag == MaiDragState::Dragging;
    if (selseam::OverlayKind() == 1) {
        Other(MaiMousePhase::Up, area, button, shift, x, y);
        g_press.drag = MaiDragState::Idle;
        return;
    }
    if (state >= 2 && state <= 5) {
        if (wasDragging) {
            selseam::RefreshViews(5);
            g_cmd.g_lastUndoKind = 3;
        }
    } else if (state == 12) {
        ReleaseCreate(area, shift, x, y, wasDragging);
    } else if (state != 1) {
        Other(MaiMousePhase::Up, area, button, shift, x, y);
    }
    // Uses the current state, not the copy taken above: a creation may have gone from 12 to 1
    // meanwhile.
    if (g_cmd.g_editState != 15 && wasDragging) Cmd_SetEditState(g_cmd.g_editState);
    // Reset after the handlers, so that they can still see whether the release ends a click or a
    // drag.
    g_press.drag = MaiDragState::Idle;
    g_sel.g_dragOperation = -1;
}

namespace {

// Buttons other than right and middle count as the left one.
int16_t ButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 1;
    }
}

// The bits add up: left and middle together give 5. Further buttons are left out.
int16_t ButtonsOf(Qt::MouseButtons b) {
    return static_cast<int16_t>((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
                                (b & Qt::MiddleButton ? 4 : 0));
}

int16_t ShiftOf(Qt::KeyboardModifiers m) {
    return static_cast<int16_t>((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                                (m & Qt::AltModifier ? 4 : 0));
}

// The buttons held down in the drawing areas.
Qt::MouseButtons g_areaButtons;

// Forwards the mouse events of the drawing areas.
class AreaMouseFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* area = qobject_cast<DrawArea*>(watched);
        const QEvent::Type t = event->type();
        if (!area || (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease))
            return QObject::eventFilter(watched, event);
        auto* me = static_cast<QMouseEvent*>(event);
        // Qt reports logical positions while the engine works in device pixels: at a ratio of 1.5,
        // (200, 100) becomes (300, 150).
        const qreal ratio = area->devicePixelRatioF();
        const float x = static_cast<float>(me->position().x() * ratio);
        const float y = static_cast<float>(me->position().y() * ratio);
        const int16_t n = static_cast<int16_t>(area->area());
        const int16_t shift = ShiftOf(me->modifiers());
        // A move from the window system tells which buttons are still down
        // (a release may have gone elsewhere); the moves Qt makes up itself
        // may not know.
        if (t == QEvent::MouseButtonPress)
            g_areaButtons |= me->button();
        else if (t == QEvent::MouseButtonRelease)
            g_areaButtons &= ~me->button();
        else if (me->spontaneous())
            g_areaButtons &= me->buttons();
        // The set of held buttons is already up to date here, so Mai_AreaButtonHeld answers
        // correctly from inside the handlers.
        if (t == QEvent::MouseButtonPress)
            Mai_AreaMouseDown(n, ButtonOf(me->button()), shift, x, y);
        else if (t == QEvent::MouseMove)
            Mai_AreaMouseMove(n, ButtonsOf(me->buttons()), shift, x, y);
        else
            Mai_AreaMouseUp(n, ButtonOf(me->button()), shift, x, y);
        // The event goes on to the area, whose own mouseMoveEvent still has to set the pointer.
        return false;
    }
};

}  // namespace

bool Mai_AreaButtonHeld() { return g_areaButtons != Qt::NoButton; }

// Clears the held mark in both places that keep it. Positions and saved modes stay, as the next
// press overwrites them, and g_areaButtons still tells of a button that is physically down.
void Mai_ResetPress() {
    MaiPressRecord& press = Mai_PressRecord();
    press.drag = MaiDragState::Idle;
    press.buttonHeld = false;
    press.selectionChanged = false;
    selseam::SetButtonHeld(false);
}

void Mai_AttachModelling(MainWindow* window) {
    g_areaButtons = Qt::NoButton;
    // The window is the filter's parent and deletes it.
    auto* filter = new AreaMouseFilter(window);
    for (int i = 0; i < 4; ++i)
        if (DrawArea* a = window->drawArea(i)) a->installEventFilter(filter);
    for (int i = 0; i <= 10; ++i) {
        auto* button = qobject_cast<QAbstractButton*>(Ui()[Ctl("ModelCreateTB", i)].object());
        if (!button) continue;
        // Drops earlier click connections to this window, so attaching again does not run a click
        // twice.
        QObject::disconnect(button, &QAbstractButton::clicked, window, nullptr);
        QObject::connect(button, &QAbstractButton::clicked, window, [i](bool checked) {
            Mai_ModelCreateTBClick(static_cast<int16_t>(i), checked ? 1 : 0);
        });
    }
    // The creation pointer shows over the drawing areas (the window's own
    // pointer would be hidden by theirs).
    g_crtHooks.setPointer = [window](const char* file) {
        g_drw.g_createCursorFile = file ? g_installInfo.ProgramDir() + QString::fromLatin1(file) : QString();
        window->refreshAreaPointers();
    };
    Crt_RegisterCommands();
    // The pointer hook holds the window's address, so it must be cleared before anything calls it
    // after the window is gone.
    QObject::connect(window, &QObject::destroyed, [] {
        g_crtHooks.setPointer = nullptr;
        Ui().commands().setHandler(QStringLiteral("ModelCreate"), nullptr);
    });
}
