/*
 * Runs walk-through on the main timer. Mai_StartWalkThrough enters the walk state, speeds up the
 * timer and starts a glide to the first position; from then on Mai_MainTimerTick calls WalkTick,
 * which moves the view from playback, a glide, keys, pad or mouse, with the joystick on top. The
 * shared state is g_wlk, whose WarpInProgress is 1 during a glide, 0 otherwise and -1 just after
 * leaving. Wlk_Attach connects all this to the commands and hooks, and Wlk_Detach takes the
 * connections away again.
 */
#include "core/joy_state.h"
#include "walk/mai_walk.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTimer>

#include <cmath>

#include "core/app_state.h"
#include "core/edt_editors.h"
#include "core/autosave.h"
#include "core/cam_camera.h"
#include "core/cam_drag.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/cmd_toolbar.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "platform/vx_binding.h"
#include "core/mai_shell.h"
#include "core/mai_input_hooks.h"
#include "core/mai_shared.h"
#include "core/mai_menus.h"
#include "platform/clock.h"
#include "vxeng_api.h"
#include "walk/walk_palette_panel.h"

WlkHooks g_wlkHooks;
WlkState g_wlk;

namespace {

constexpr int16_t kWalkState = 15;
constexpr double kDegToRad = 3.14159265358979 / 180.0;

struct View {
    float eye[3] = {}, dir[3] = {}, fov = 0, roll = 0, distance = 0;
};

View Current() {
    View v;
    Vxi_GetView(0, 0, v.eye, v.dir, &v.fov, &v.roll, &v.distance, nullptr);
    return v;
}

QTimer* MainTimer() { return Mai_MainTimer(); }

void RedrawPerspective() {
    Drw_RefreshViews(3);
    Drw_DrawOrthoGuides();
}

void HitSound(int32_t result) {
    if (result == 1) vxb::PlaySound(QStringLiteral("Hit.wav"), 0);
}

// The distance from p straight down to the first surface below the shown
// level; 0 when nothing is below.
float FloorDistance(const float* p) {
    const float down[3] = {0, 0, -1};
    int32_t parts, model, shape, face, sub1, sub2;
    float h = 0;
    if (Vxi_Select(g_sel.g_levelParts, p, down, 0, &parts, &model, &shape, &face, &sub1, &sub2, &h) != 0) return 0;
    return h;
}

// The eye at eye height above the floor below it.
void StandOnFloor(float* p) {
    const float h = FloorDistance(p);
    float tall = 0;
    Vxi_GetTall(&tall);
    // Only the height changes: at z 5 with the floor 3 below and an eye height of 1.5, the result
    // is 3.5. Without a floor the point stays as it is.
    if (h > 0 && h != tall) p[2] = p[2] - h + tall;
}

void CheckSensors(const float* eye) {
    Vxi_CheckSensor(g_sel.g_levelParts, eye, g_wlk.g_sensorReset);
    // The reset request holds for one check only, the first after it was set.
    g_wlk.g_sensorReset = 0;
}

// One engine step of a walk kind from the current view.
int32_t StepKind(int16_t kind) {
    WlkStep s{};
    // An unknown kind returns 0, which HitSound ignores.
    if (!Wlk_StepOfKind(kind, g_wlk.walkSpeed, s)) return 0;
    // The turn comes before Current(), so that the step starts from the turned view.
    if (s.turnDegrees != 0) Vxi_TurnAround(s.turnDegrees);
    const View v = Current();
    return Vxi_WalkAlong(s.engineKind, v.eye, v.dir, v.fov, v.roll, v.distance, s.turn, s.advance);
}

void TransitionStep() {
    View v = Current();
    // The share of one second that has passed since the start. Using the clock makes the glide
    // last equally long whatever the tick rate; the cap makes it end exactly on the target.
    const double f = std::min(Wlk_Now() - g_wlk.transStart, 1.0);
    for (int i = 0; i < 3; ++i) {
        v.eye[i] = static_cast<float>(g_wlk.transFromEye[i] + (g_wlk.transToEye[i] - g_wlk.transFromEye[i]) * f);
        v.dir[i] = static_cast<float>(g_wlk.transFromDir[i] + (g_wlk.transToDir[i] - g_wlk.transFromDir[i]) * f);
    }
    // A blend of two directions need not have length 1, so the pitch below divides by the length.
    const float len = std::sqrt(v.dir[0] * v.dir[0] + v.dir[1] * v.dir[1] + v.dir[2] * v.dir[2]);
    if (len > 0) {
        const double p = std::asin(std::clamp(v.dir[2] / len, -1.0f, 1.0f)) / kDegToRad;
        const int32_t n = Wlk_TrackLength();
        // Maps a pitch of -80 to 80 degrees onto the track with up at the top: 80 gives trackTop,
        // 0 the middle and -80 trackTop + n.
        g_wlk.knobTop[1] = g_wlk.trackTop + n - static_cast<int32_t>((p + 80) * n / 160);
        Wlk_RefreshPanel();
    }
    Cam_SetCurrentView(v.eye, v.dir, v.fov, v.roll, v.distance);
    RedrawPerspective();
    // Clearing the flag lets WalkTick reach the walking branches again.
    if (f >= 1) {
        g_wlk.WarpInProgress = 0;
        Drw_RedrawAll();
    }
}

void MouseWalkStep() {
    const MaiPressRecord& p = Mai_PressRecord();
    const View v = Current();
    const float s = g_wlk.walkSpeed;
    // The distance from the press point sets the pace, not the last movement: at speed 100, a
    // pointer held 50 pixels to the right turns by 25 on each tick. Y is subtracted the other way
    // round because pixels count downwards, so dragging up walks forward.
    HitSound(Vxi_WalkAlong(0, v.eye, v.dir, v.fov, v.roll, v.distance, (p.lastX - p.pressX) * s / 200,
                           (p.pressY - p.lastY) * s / 200));
    RedrawPerspective();
}

// The first condition that holds takes the tick, so playback and a glide keep out keys, pad and
// mouse. The joystick stands outside this chain and can add its own step. Recording and the last
// sensor check follow all movement, so they come after the tick's final view is set.
void WalkTick() {
    Vxi_SetCurrentTime();
    const MaiPressRecord& press = Mai_PressRecord();
    if (g_walk.g_walkPlaying != 0) {
        if (Ply_PlayStep()) RedrawPerspective();
        CheckSensors(Current().eye);
    } else if (g_wlk.WarpInProgress >= 1) {
        TransitionStep();
    } else if (g_maiClicks.walkOperation >= 1) {
        Mai_KeyWalkStep();
    } else if (g_wlk.padWalkKind != -1) {
        Mai_PadWalkStep();
    } else if (press.drag == MaiDragState::Dragging && press.area == 3 && g_maiClicks.g_orthoEyePlaced == 0) {
        MouseWalkStep();
    } else if (g_drw.ActionInProgress > 0) {
        const View v = Current();
        // With no input, a step without turn or advance still goes to the engine while an action
        // is running.
        Vxi_WalkAlong(0, v.eye, v.dir, v.fov, v.roll, v.distance, 0, 0);
        RedrawPerspective();
    }
    if (g_joy.g_joystickState > 0 && Mai_DealWithJoystick()) RedrawPerspective();
    if (g_walk.g_walkRecording != 0) Ply_RecordView();
    CheckSensors(Current().eye);
}

void Run(const QString& command, std::function<void(int)> handler) {
    Ui().commands().setHandler(command, std::move(handler));
}

// Wlk_Detach clears the handlers by this list. A command added in Wlk_Attach has to be entered
// here too, or its handler stays behind.
const char* const kCommands[] = {"StartWalkThrough", "StopWalkThrough", "WalkUndoMenu",   "WalkHomeMenu",
                                 "PollingCheck",     "MethodCheck",     "SpeedSelectMenu", "FovySelectMenu",
                                 "RegisterWalkThrough", "StopRegister", "PlayWalkThrough", "ExitPlay",
                                 "RemoveLead"};

}  // namespace

// The step is zeroed first, so each kind sets only what differs. Kind 0 is a valid step that
// stands still; an unknown kind returns false with the step all zero.
bool Wlk_StepOfKind(int16_t kind, float v, WlkStep& s) {
    s = {0, 0, 0, 0};
    switch (kind) {
    case 0: return true;
    case 2: s.advance = v; return true;
    case 3: s.advance = -v; return true;
    case 4: s.turn = -v; s.advance = v; return true;
    case 5: s.turn = v; s.advance = v; return true;
    case 8: s.engineKind = -1; s.advance = -v; return true;
    case 9: s.engineKind = -1; s.advance = v; return true;
    // Kinds 12 and 13 turn by an angle through Vxi_TurnAround instead of a walking turn: a speed
    // of 200 gives 2 degrees.
    case 12: s.engineKind = -1; s.turnDegrees = v / -100; return true;
    case 13: s.engineKind = -1; s.turnDegrees = v / 100; return true;
    case 14: s.turn = -v; s.advance = -v; return true;
    case 15: s.turn = v; s.advance = -v; return true;
    default: return false;
    }
}

double Wlk_Now() { return static_cast<double>(Plt::TheClock().elapsedMs()) / 1000.0; }

void Mai_StartWalkThrough() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (g_walk.g_walkPlaying != 0) Ply_StopPlay();
    if (g_joy.g_joystickState > 0) g_wlk.joyWalkEnabled = 1;
    Sel_Deselect();
    Vxi_CheckProfile(0, 1);
    Vxi_SetPanning(0, 0);
    Utl_ShowCommandHelp(QStringLiteral("Walk"));
    // Outside walk-through the timer may be waiting on its one-minute interval; the restart makes
    // the first walk tick come at once.
    if (QTimer* t = MainTimer()) {
        t->stop();
        t->setInterval(1);
        t->start();
    }
    Cmd_SetEditState(kWalkState);
    Cam_GetView();
    // Has to be set before the CheckSensors call below, which uses it up.
    g_wlk.g_sensorReset = 1;
    // Both branches fill the two ends of the glide. Without the preparation they are equal, so the
    // view stands still for that second while walking input waits.
    if (Ui()[Ctl("MethodCheck", 0)].checked()) {
        Mai_PrepareWalkStart();
    } else {
        const View v = Current();
        for (int i = 0; i < 3; ++i) {
            g_wlk.transFromEye[i] = g_wlk.transToEye[i] = v.eye[i];
            g_wlk.transFromDir[i] = g_wlk.transToDir[i] = v.dir[i];
        }
    }
    g_wlk.transStart = Wlk_Now();
    g_wlk.WarpInProgress = 1;
    CheckSensors(g_wlk.transToEye);
    g_drw.g_areaPointerKind = QStringLiteral("-1");
    Ui()[Ctl("CmdColMak", 1)].setEnabled(false);
    Ui()[Ctl("CmdColMak", 2)].setEnabled(false);
    Wlk_FocusPerspective();
    QGuiApplication::restoreOverrideCursor();
}

void Wlk_FocusPerspective() {
    if (QWidget* area = Mai_AreaWidget(3)) area->setFocus(Qt::OtherFocusReason);
}

// Works out only the ends of the glide; the caller sets the start time and the flag that make it
// run.
void Mai_PrepareWalkStart() {
    const View v = Current();
    float p[3] = {v.eye[0], v.eye[1], v.eye[2]};
    StandOnFloor(p);
    // Nothing below the eye: walking with gravity stands it on the ground
    // plane (z 0), as the engine's first step would, so the start is made
    // there and the view levelled; otherwise the walk would begin by
    // dropping to the ground still looking down at the scene's centre.
    int32_t collision = 0, gravity = 0;
    Vxi_GetWalkThroughMode(&collision, &gravity);
    if (gravity != 0 && FloorDistance(v.eye) <= 0) Vxi_GetTall(&p[2]);
    float lo[3] = {}, hi[3] = {};
    Vxi_GetCurrentBoundary(lo, hi);
    float target[3];
    // With the start height inside the scene's vertical range, the view keeps its heading and is
    // levelled. Above or below that range it is aimed at the middle of the scene.
    if (lo[2] <= p[2] && p[2] <= hi[2]) {
        const float m = std::sqrt(v.dir[0] * v.dir[0] + v.dir[1] * v.dir[1]);
        // Looking straight up or down: no heading to level, the view stays.
        if (m > 0) {
            target[0] = v.dir[0] / m;
            target[1] = v.dir[1] / m;
            target[2] = 0;
        } else {
            for (int i = 0; i < 3; ++i) target[i] = v.dir[i];
        }
        Vxi_SetPanning(0, 0);
    } else {
        for (int i = 0; i < 3; ++i) target[i] = (lo[i] + hi[i]) / 2 - p[i];
        const float len = std::sqrt(target[0] * target[0] + target[1] * target[1] + target[2] * target[2]);
        if (len > 0) {
            const double pitch = std::asin(std::clamp(target[2] / len, -1.0f, 1.0f)) / kDegToRad;
            if (pitch < -80) target[2] = -0.98481f;
            if (pitch > 80) target[2] = 0.98481f;
        }
    }
    for (int i = 0; i < 3; ++i) {
        g_wlk.transFromEye[i] = v.eye[i];
        g_wlk.transToEye[i] = p[i];
        g_wlk.transFromDir[i] = v.dir[i];
        g_wlk.transToDir[i] = target[i];
    }
}

void Mai_LeaveWalkThrough() {
    g_wlk.joyWalkEnabled = 0;
    Vxi_SetPanning(0, 0);
    {
        setstore::Key env("Environment");
        env.setNumber("WalkThroughPanel", 1);
    }
    Vxi_StopAction(0);
    if (g_mai.g_runMode == 2) Cmd_ShowDocMenus(-1);
    Cmd_SetEditState(0);
    // Makes the next timer tick do nothing but reset this flag.
    g_wlk.WarpInProgress = -1;
    Wlk_ShowPanel(false);
    // The walk hint goes with walk-through.
    if (UiControl* message = Ui().find(QStringLiteral("Message"));
        message && message->caption() == Utl_CommandHelpText(QStringLiteral("Walk")))
        Cmd_ShowMessage(QString());
    Drw_RefreshViews(4);
}

void Wlk_EndWalkThrough() {
    if (g_walk.g_walkPlaying != 0) Ply_StopClick();
    Mai_LeaveWalkThrough();
    // The base eye height goes back into the engine.
    float tall = 0;
    Vxi_GetTall(&tall);
    // The knob's middle, 50, means no change. At 75 with a tallBase of 1.6, the 0.4 that the knob
    // stands for is taken off again.
    tall -= (Wlk_KnobValue(0) / 100 - 0.5f) * g_wlk.tallBase;
    Vxi_SetTall(&tall);
    Wlk_RefreshPanel();
}

void Wlk_EditChosenPath() {
    if (g_walk.g_walkRecording != 0 || g_wlk.selectedPath < 2) return;
    // Copied before the stop command runs, so a change of selection on the way cannot alter which
    // path opens.
    const int32_t row = g_wlk.selectedPath;
    if (g_cmd.g_editState == kWalkState) Ui().commands().run(QStringLiteral("StopWalkThrough"), 0);
    // The stop command can leave the walk state in place; the path is then not opened.
    if (g_cmd.g_editState == kWalkState) return;
    // The paths start at row 2 of the list, so row 2 opens path 0.
    Ui().commands().run(QStringLiteral("PathBy"), row - 2);
}

void Mai_MainTimerTick() {
    // The first tick after leaving is dropped, so autosave does not run at once.
    if (g_wlk.WarpInProgress < 0) {
        g_wlk.WarpInProgress = 0;
        return;
    }
    if (g_cmd.g_editState == kWalkState) {
        WalkTick();
        return;
    }
    Utl_AutoSaveTimerTick();
    // Undoes the one-millisecond interval of walk-through. It is set here, on the first ordinary
    // tick, and not on leaving.
    if (QTimer* t = MainTimer()) t->setInterval(60000);
}

void Mai_KeyWalkStep() {
    HitSound(StepKind(g_maiClicks.walkOperation));
    RedrawPerspective();
}

void Mai_PadWalkStep() {
    Vxi_SetDragMode(1);
    HitSound(StepKind(g_wlk.padWalkKind));
    Vxi_SetDragMode(0);
    RedrawPerspective();
}

// Sends a ray from the eye through the pressed point and glides towards the surface it hits. If
// the ray has no length or hits nothing, the view and the glide state stay untouched.
void Mai_WarpToPoint() {
    const View v = Current();
    const MaiPressRecord& press = Mai_PressRecord();
    float x = press.pressX, y = press.pressY, q[3];
    Vxi_GetVirtualCoordinates(3, &x, &y, q);
    float u[3] = {q[0] - v.eye[0], q[1] - v.eye[1], q[2] - v.eye[2]};
    const float len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (len <= 0) return;
    for (float& c : u) c /= len;
    int32_t parts, model, shape, face, sub1, sub2;
    float d = 0;
    if (Vxi_Select(g_sel.g_levelParts, v.eye, u, 0, &parts, &model, &shape, &face, &sub1, &sub2, &d) != 0 || d <= 0)
        return;
    // Called only once a target is certain, and before the glide starts.
    Cam_KeepPressView();
    float p[3];
    // Stops at four fifths of the way, so a wall 10 away is approached to 2. StandOnFloor then
    // corrects the height alone.
    for (int i = 0; i < 3; ++i) p[i] = v.eye[i] + u[i] * 0.8f * d;
    StandOnFloor(p);
    for (int i = 0; i < 3; ++i) {
        g_wlk.transFromEye[i] = v.eye[i];
        g_wlk.transToEye[i] = p[i];
        // Equal directions at both ends: the eye travels without turning.
        g_wlk.transFromDir[i] = g_wlk.transToDir[i] = v.dir[i];
    }
    g_wlk.transStart = Wlk_Now();
    g_wlk.WarpInProgress = 1;
    vxb::PlaySound(QStringLiteral("Warp.wav"), 0);
}

void Wlk_Attach(QMainWindow* window) {
    // Starts from default values, so nothing from an earlier attachment is carried over.
    g_wlk = WlkState{};
    auto* dock = new QDockWidget(window);
    dock->setObjectName(QStringLiteral("WalkPaletteDock"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget in place of the title bar hides it.
    dock->setTitleBarWidget(new QWidget(dock));
    dock->setWidget(new WalkPalettePanel(dock));
    window->addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->hide();

    // The StartWalkThrough command below also goes through this hook, so the panel is prepared
    // after the start on either way in.
    g_maiHooks.startWalkThrough = [] {
        Mai_StartWalkThrough();
        Wlk_PreparePanel();
    };
    g_filHooks.resetWalkRecorder = [] { Ply_ResetRecorder(); };
    g_camDragHooks.recordView = [] { Ply_RecordView(); };
    g_drwOverlayHooks.recordedPath = [](int area) { Ply_DrawPath(area); };
    g_drwOverlayHooks.targetCross = [] {};  // no walk input state draws the target cross
    g_maiClickHooks.warpToPoint = [] { Mai_WarpToPoint(); };
    // Also true for -1, the short time between leaving and the next tick.
    g_maiClickHooks.warpInProgress = [] { return g_wlk.WarpInProgress != 0; };
    g_maiClickHooks.sliderTimer = [](bool on) {
        // The button is taken over on switching on only; switching off leaves the last one in
        // place.
        if (on) g_wlk.sliderButton = g_maiClicks.walkPanelButton;
        Wlk_SliderTimer(on);
    };

    Run(QStringLiteral("StartWalkThrough"), [](int) {
        if (g_walk.g_walkPlaying != 0) Ply_StopPlay();
        if (g_maiHooks.startWalkThrough) g_maiHooks.startWalkThrough();
    });
    // "終了" chooses the palette's first tab, which ends walk-through (a
    // later "開始" then finds the palette off its walk tab).
    Run(QStringLiteral("StopWalkThrough"), [](int) {
        // A running recording has to be stopped first; until then the command does nothing.
        if (g_walk.g_walkRecording != 0) return;
        if (g_maiClickHooks.paletteTab)
            g_maiClickHooks.paletteTab(1);
        else if (g_cmd.g_editState == kWalkState)
            Wlk_EndWalkThrough();
    });
    Run(QStringLiteral("WalkUndoMenu"), [](int) { Wlk_WalkUndo(); });
    Run(QStringLiteral("WalkHomeMenu"), [](int) { Wlk_WalkHome(); });
    Run(QStringLiteral("PollingCheck"), [](int) { Wlk_PollingMenuClick(); });
    Run(QStringLiteral("MethodCheck"), [](int i) { Wlk_MethodComboClick(i); });
    Run(QStringLiteral("SpeedSelectMenu"), [](int i) { Wlk_SpeedMenu(i); });
    Run(QStringLiteral("FovySelectMenu"), [](int i) { Wlk_FovyMenu(i); });
    Run(QStringLiteral("RegisterWalkThrough"), [](int) { Ply_RegisterWalkThrough(); });
    Run(QStringLiteral("StopRegister"), [](int) { Ply_StopRegister(); });
    Run(QStringLiteral("PlayWalkThrough"), [](int) { Ply_PlayWalkThrough(); });
    Run(QStringLiteral("ExitPlay"), [](int) { Ply_StopClick(); });
    Wlk_RefreshHookCommands();
}

// RemoveLead has a handler only while the removeWalk hook is set, so this has to be called again
// whenever that hook is set or cleared.
void Wlk_RefreshHookCommands() {
    if (!g_wlkHooks.removeWalk) {
        Ui().commands().setHandler(QStringLiteral("RemoveLead"), nullptr);
        return;
    }
    Run(QStringLiteral("RemoveLead"), [](int) {
        // Not under the timeline editor, which lists every walk path.
        if (Edt_HoldsPaths()) return;
        g_drw.g_overlayKind = 4;
        // Tested again because the hook may have been cleared since the handler was registered.
        if (g_wlkHooks.removeWalk) g_wlkHooks.removeWalk();
        // With the last path gone, the commands that need one are disabled.
        if (Vxi_GetPathNum() < 1)
            for (const char* c : {"RemoveLead", "PlayWalkThrough", "AVIOutputMenu"})
                Ui()[QString::fromLatin1(c)].setEnabled(false);
    });
}

void Wlk_Detach() {
    Wlk_SliderTimer(false);
    // An empty handler takes the command out of use; the hooks below are cleared so that no caller
    // reaches the walk code after detaching.
    for (const char* c : kCommands) Ui().commands().setHandler(QString::fromLatin1(c), nullptr);
    g_maiHooks.startWalkThrough = nullptr;
    g_filHooks.resetWalkRecorder = nullptr;
    g_camDragHooks.recordView = nullptr;
    g_drwOverlayHooks.recordedPath = nullptr;
    g_drwOverlayHooks.targetCross = nullptr;
    g_maiClickHooks.warpToPoint = nullptr;
    g_maiClickHooks.warpInProgress = nullptr;
    g_maiClickHooks.sliderTimer = nullptr;
}
