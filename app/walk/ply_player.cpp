// Walk paths in walk-through: recording the walk as a new path, choosing,
// playing, pausing, winding and stopping a path, and drawing the chosen
// path into the plan areas.
#include <QComboBox>

#include <cmath>

#include "core/joy_state.h"
#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "platform/vx_binding.h"
#include "core/mai_input_hooks.h"
#include "core/mai_menus.h"
#include "core/mai_shell.h"
#include "platform/overlay_painter.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"
#include "walk/walk_palette_panel.h"

#include <QTimer>

namespace {

constexpr double kDegToRad = 3.14159265358979 / 180.0;

UiControl& C(const char* name, int index = -1) { return Ui()[Ctl(name, index)]; }
QString U(const char* s) { return QString::fromUtf8(s); }
QString Bmp(const char* name) { return g_mai.g_bitmapDir + QString::fromLatin1(name); }

void Refresh() { Cmd_SetEditState(g_cmd.g_editState); }

// The slider offsets of the walk panel applied to a view of the path.
void ApplySliders(CamView& v) {
    const float base = g_wlk.tallBase;
    // Knob 0 at 50 keeps the path's own eye height, and its ends shift it by half of tallBase.
    // With a base of 160, value 75 adds 75 * 160 / 100 - 80 = 40, and value 0 takes 80 away.
    v.eye[2] += Wlk_KnobValue(0) * base / 100 - base / 2;
    // Field of view and pitch replace the path's values instead of adding to them, and only while
    // their override is set. The knob's 0..100 becomes 20..140 for the field of view and -80..80
    // degrees for the pitch, whose sine is the height part of the direction.
    if (g_wlk.fovOverride != 0) v.fieldOfView = Wlk_KnobValue(2) * 1.2f + 20;
    if (g_wlk.pitchOverride != 0)
        v.direction[2] = static_cast<float>(std::sin((Wlk_KnobValue(1) * 1.6 - 80) * kDegToRad));
}

CamView ViewAt(double t) {
    CamView v;
    Vxi_GetViewByTime(g_wlk.selectedPath, t, v.eye, v.direction, &v.fieldOfView, &v.roll, &v.distance);
    return v;
}

// Reads a stored key by its column, where ViewAt asks for a time. The key's time comes back with
// the view and is dropped.
CamView KeyView(int32_t row, int32_t column) {
    CamView v;
    double time = 0;
    Vxi_GetViewWithTime(row, column, v.eye, v.direction, &v.fieldOfView, &v.roll, &v.distance, &time);
    return v;
}

void EnablePlayback() {
    for (const char* c : {"PlayWalkThrough", "RemoveLead", "WalkNameCombo", "PlayCmd", "RewCmd", "CueCmd"})
        Ui()[QString::fromLatin1(c)].setEnabled(true);
}

QComboBox* WalkNames() { return qobject_cast<QComboBox*>(C("WalkNameCombo").object()); }

}  // namespace

// ---- recording -------------------------------------------------------------

void Ply_ResetRecorder() {
    g_walk.g_walkRecording = 0;
    g_wlk.selectedPath = -1;
    g_wlk.pathPoints.clear();
    g_wlk.g_recordLead = -1;
    g_wlk.recStart = g_wlk.nextSample = g_wlk.prevSampleTime = 0;
}

void Ply_RegisterWalkThrough() {
    C("RecCmd").setPicture(Bmp("recsel.bmp"));
    Cmd_ShowMessage(U("ウォークスルーを記録中．．．"));
    g_wlk.g_recordLead = Vxi_CreateLead();
    // Recording times count from here: Ply_RecordView subtracts recStart from the clock, so the
    // new path begins near 0 whatever the clock shows.
    g_wlk.recStart = Wlk_Now();
    Vxi_SetDisplayTime(g_wlk.recStart);
    g_wlk.nextSample = 0;
    g_wlk.prevSampleTime = 0;
    g_wlk.g_sensorReset = 1;
    g_walk.g_walkRecording = -1;
    g_maiClicks.actionClickStarted = 0;
    // Drops an action left over from before the recording, which Ply_RecordView would otherwise
    // store in the new path on its first call.
    g_maiClicks.g_pendingPathActionPart = -1;
    Refresh();
}

// Meant to be called on every tick while recording. It thins the ticks to about five keys a
// second, but stores a pending action at once, before the sampling test, so that its time is not
// rounded to a sample.
void Ply_RecordView() {
    if (g_walk.g_walkRecording == 0) return;
    const double e = Wlk_Now() - g_wlk.recStart;
    // An action a click started goes into the path at its recording time.
    if (int32_t& parts = g_maiClicks.g_pendingPathActionPart; parts != -1) {
        const int32_t c = Vxi_CreatePathAction(g_wlk.g_recordLead);
        if (c >= 0) Vxi_SetPathAction(g_wlk.g_recordLead, c, e, parts);
        parts = -1;
    }
    // Samples are due on a fixed 0.2 s grid, not 0.2 s after the last one. Calls at 0.05, 0.25 and
    // 0.41 s all store a key, as the due times are 0, 0.2 and 0.4.
    if (!(e > g_wlk.nextSample)) return;
    CamView v;
    Cam_ReadView(0, 0, v);
    const int32_t c = Vxi_CreateView(g_wlk.g_recordLead);
    // A failed creation leaves the due time alone, so the next call tries again.
    if (c < 0) return;
    if (c == 0) g_wlk.prevSampleTime = 0;
    // A key is given the time since the key before it, not since the start: keys taken at 0.05,
    // 0.25 and 0.41 s get 0.05, 0.20 and 0.16.
    Vxi_SetViewWithTime(g_wlk.g_recordLead, c, v.eye, v.direction, v.fieldOfView, v.roll, v.distance,
                        e - g_wlk.prevSampleTime);
    g_wlk.prevSampleTime = e;
    g_wlk.nextSample += 0.2;
}

// Shortens the standstill at the end of a recording to a single key. Eye and direction must match
// the last key exactly; a change in field of view, roll or distance does not count as movement.
void Ply_TrimRecordedPath() {
    const int32_t row = g_wlk.g_recordLead;
    const int32_t n = Vxi_GetLeadPointNum(row);
    if (n < 4) return;
    float last[6], key[6];
    float fov, roll, distance;
    double time;
    Vxi_GetViewWithTime(row, n - 1, last, last + 3, &fov, &roll, &distance, &time);
    // Runs backwards so that a deletion does not shift the columns still to be read. Of six keys
    // with 3, 4 and 5 alike, it deletes 5, then 4, and stops at 2. Key 0 is not compared, so at
    // least two keys remain.
    for (int32_t k = n - 2; k >= 1; --k) {
        Vxi_GetViewWithTime(row, k, key, key + 3, &fov, &roll, &distance, &time);
        bool same = true;
        for (int i = 0; i < 6; ++i) same = same && key[i] == last[i];
        if (!same) break;
        Vxi_DeleteView(row, k + 1);
    }
}

void Ply_StopRegister() {
    g_walk.g_walkRecording = 0;
    const bool kept = g_wlkHooks.nameWalkPath ? g_wlkHooks.nameWalkPath() : true;
    // A path deleted in the naming dialog must not be touched again, so only a kept one is
    // trimmed.
    if (kept && g_maiClicks.actionClickStarted != -1) Ply_TrimRecordedPath();
    if (Vxi_GetPathNum() > 0) {
        EnablePlayback();
        Mai_ViewPointToMenu();
        Ply_FillWalkNames();
        Cam_FillViewNameCombo();
        // Chooses the last entry of the refilled list and moves the view to its first key. This
        // also happens after the recorded path was deleted, as long as other paths are left.
        if (QComboBox* names = WalkNames(); names && names->count() > 0) {
            names->setCurrentIndex(names->count() - 1);
            Ply_ChoosePath(names->currentData().toInt(), true);
        }
    }
    Cmd_ShowMessage(U("ウォークスルーの記録を終了しました"));
    Cmd_SetEditState(15);
    C("RecCmd").setPicture(Bmp("recdef.bmp"));
}

// ---- choosing and drawing ----------------------------------------------------

void Ply_FillWalkNames() {
    QComboBox* names = WalkNames();
    if (!names) return;
    // The flag is held at 0 while the list is cleared and refilled, then gets the caller's value
    // back instead of a fixed one.
    const int16_t suppress = g_cmd.g_suppressComboClick;
    g_cmd.g_suppressComboClick = 0;
    names->clear();
    vxb::EngineString name;
    for (int32_t row = Vxi_GetViewNameTop(2, name.out()); row >= 0; row = Vxi_GetViewNameNext(2, name.out()))
        names->addItem(name.text(), row);
    g_cmd.g_suppressComboClick = suppress;
}

void Ply_SyncChosenPath() {
    QComboBox* names = WalkNames();
    const int32_t row = names && names->currentIndex() >= 0 ? names->currentData().toInt() : -1;
    // A negative key count means the row no longer holds a path, so the choice is dropped as if
    // the list were empty.
    if (row >= 0 && Vxi_GetLeadPointNum(row) >= 0) {
        Ply_ChoosePath(row, false);
    } else {
        g_wlk.selectedPath = -1;
        g_wlk.pathPoints.clear();
        g_wlk.pathTotal = 0;
    }
}

void Ply_ChoosePath(int32_t row, bool moveView) {
    g_wlk.selectedPath = row;
    if (row < 0) {
        g_wlk.pathPoints.clear();
        return;
    }
    Ply_LoadPathPoints();
    // Cleared before the query so that the length of the path chosen earlier cannot remain if the
    // call writes nothing.
    g_wlk.pathTotal = 0;
    Vxi_GetPathTime(row, &g_wlk.pathTotal);
    if (!moveView) return;
    if (Vxi_GetLeadPointNum(row) < 1) return;
    Cam_WriteCurrentView(KeyView(row, 0));
    Drw_RedrawAll();
}

void Ply_LoadPathPoints() {
    const int32_t n = std::max(Vxi_GetLeadPointNum(g_wlk.selectedPath), 0);
    // The buffer gets its full size before the loop, since the engine writes each eye point
    // straight into it: key i fills floats i * 3 to i * 3 + 2. A negative key count is taken as an
    // empty path.
    g_wlk.pathPoints.assign(static_cast<std::size_t>(n) * 3, 0.0f);
    for (int32_t i = 0; i < n; ++i) {
        float dir[3], fov, roll, distance;
        double time;
        Vxi_GetViewWithTime(g_wlk.selectedPath, i, &g_wlk.pathPoints[static_cast<std::size_t>(i) * 3], dir, &fov,
                            &roll, &distance, &time);
    }
}

void Ply_DrawPath(int area) {
    if (area < 0 || area > 2) return;
    const int32_t n = static_cast<int32_t>(g_wlk.pathPoints.size() / 3);
    if (n < 2) return;
    Plt::OverlayPainter* painter = Drw_AreaPainter(area);
    if (!painter) return;
    const float* p = g_wlk.pathPoints.data();
    // Each stretch between two keys is drawn as five short lines through points at 0.2, 0.4 and so
    // on up to 1.0, so four keys give 15 lines. The pen is Xor: drawing the same lines a second
    // time takes them off again.
    for (int32_t i = 0; i + 1 < n; ++i) {
        QPointF from = Drw_ProjectToArea(area, p + i * 3);
        for (int step = 1; step <= 5; ++step) {
            float q[3];
            if (Drw_Complete(p, n, i, step * 0.2, q) < 0) break;
            const QPointF to = Drw_ProjectToArea(area, q);
            painter->line(from, to, kMarkColour, Plt::PenMode::Xor);
            from = to;
        }
    }
}

// ---- playback ------------------------------------------------------------------

double Ply_KnobTime(int32_t left) {
    const int32_t span = g_wlk.playRightEnd - g_wlk.playLeftEnd;
    if (span <= 0) return 0;
    return (left - g_wlk.playLeftEnd) * g_wlk.pathTotal / span;
}

void Ply_SetPlaySlider(double t) {
    // A path of one key has no length: the knob stays at the left end.
    const double f = g_wlk.pathTotal > 0 ? t / g_wlk.pathTotal : 0;
    // The cast drops the fraction, so the knob is coarser than the time it shows: on a 20 s path
    // over 100 pixels, 5.1 s lands on pixel 25, which reads back as 5.0 s.
    g_wlk.playKnobLeft = g_wlk.playLeftEnd + static_cast<int32_t>((g_wlk.playRightEnd - g_wlk.playLeftEnd) * f);
    Wlk_RefreshPanel();
}

// Starts from wherever the play knob stands, so callers that want the beginning must put the knob
// there first. Resuming after a pause does not come through here; it uses the exact pausePos.
void Ply_StartPlay() {
    Vxi_StopAction(0);
    const double now = Wlk_Now();
    const double t = Ply_KnobTime(g_wlk.playKnobLeft);
    g_wlk.prevPos = t;
    // playRef is the clock reading at which the path would have been at 0, so the position is the
    // clock minus playRef. Starting at 5 s when the clock shows 100 gives 95, and at 102 the path
    // is at 7.
    g_wlk.playRef = now - t;
    Vxi_SetDisplayTime(g_wlk.playRef);
    g_wlk.g_sensorReset = 1;
    g_wlk.pausePos = 0;
    g_wlk.pitchOverride = g_wlk.fovOverride = 0;
    g_walk.g_walkPlaying = -1;
    Refresh();
}

// Ends playback and any winding but leaves the knob and the view where they are. With playStarted
// cleared, the next Ply_PlayClick starts from the knob instead of resuming.
void Ply_StopPlay() {
    g_walk.g_walkPlaying = 0;
    g_wlk.PlayPauseMode = 0;
    g_wlk.playSpeedMode = 0;
    g_wlk.playStarted = 0;
    Vxi_StopAction(0);
    C("PlayCmd").setPicture(Bmp("playdef.bmp"));
    Refresh();
    C("CueCmd").setPicture(Bmp("fwddef.bmp"));
    C("RewCmd").setPicture(Bmp("backdef.bmp"));
}

// One button for play, pause and back to normal speed. Not playing, it resumes a started path or
// starts a new one; playing at normal speed, it pauses; while winding, it drops to normal speed
// and keeps playing.
void Ply_PlayClick() {
    if (g_walk.g_walkRecording != 0 || g_wlk.selectedPath < 0) return;
    const double now = Wlk_Now();
    if (g_wlk.PlayPauseMode != -1) {
        if (g_wlk.playStarted != 0) {
            // Moves playRef on by the length of the pause: paused at 7 s and resumed at clock 110,
            // it becomes 103. A latched wind has kept playRef up to date itself, so there it must
            // stay.
            if (g_wlk.playSpeedMode < 3) g_wlk.playRef = now - g_wlk.pausePos;
            g_wlk.pausePos = 0;
            g_wlk.playSpeedMode = 0;
            // Paused by the end of a long wind that had started the path.
            if (g_walk.g_walkPlaying == 0) {
                g_walk.g_walkPlaying = -1;
                Refresh();
            }
        } else {
            Vxi_SetupPathAction(g_wlk.selectedPath);
            g_wlk.playSpeedMode = 0;
            C("StopCmd").setEnabled(true);
            Ply_StartPlay();
            g_wlk.playStarted = -1;
        }
        g_wlk.PlayPauseMode = -1;
        g_wlk.g_sensorReset = 1;
    } else if (g_wlk.playSpeedMode == 0) {
        g_wlk.pausePos = now - g_wlk.playRef;
        g_wlk.PlayPauseMode = 0;
    } else {
        g_wlk.playSpeedMode = 0;
        C("CueCmd").setPicture(Bmp("fwddef.bmp"));
        C("RewCmd").setPicture(Bmp("backdef.bmp"));
    }
    C("PlayCmd").setPicture(Bmp(g_wlk.PlayPauseMode == -1 ? "pausedef.bmp" : "playdef.bmp"));
}

// Advances the path by one tick and writes the view for it. Returns false when no view was
// written: paused, the play knob held, or the end reached without repeat.
bool Ply_PlayStep() {
    // A latched wind runs even while PlayPauseMode says paused; normal play and a held button need
    // it at -1.
    if (g_wlk.playSpeedMode < 3 && g_wlk.PlayPauseMode != -1) return false;
    if (g_wlk.sliderDrag == 4) return false;
    const double now = Wlk_Now();
    double t = now - g_wlk.playRef;
    // A path of one key has no length: it shows its key and does not
    // restart on every tick.
    if (g_wlk.pathTotal <= 0 && g_wlk.repeatOn != 0) t = 0;
    // Common part of a repeat: stops running actions, asks for a sensor reset and hands back the
    // time to go on from.
    auto restart = [&](double at) {
        Vxi_StopAction(0);
        g_wlk.g_sensorReset = 1;
        return at;
    };
    switch (g_wlk.playSpeedMode) {
    case 1:
    case 3: {
        // Adds five times the time since the last tick to the tick itself, so the path runs at six
        // times normal speed. From 2.0 with t at 2.1, x is 0.5 and t becomes 2.6. Shifting playRef
        // by the same amount makes the gain last.
        const double x = (t - g_wlk.prevPos) * 5;
        g_wlk.playRef -= x;
        t += x;
        if (t > g_wlk.pathTotal) {
            if (g_wlk.repeatOn == 0) {
                Ply_StopPlay();
                C("CueCmd").setPicture(Bmp("fwddef.bmp"));
                return false;
            }
            g_wlk.playRef = now;
            t = restart(0);
        }
        break;
    }
    case 2:
    case 4: {
        // Six times the tick is taken off, one of them to cancel normal play, so the path runs
        // back at five times normal speed: from 2.0 with t at 2.1, t becomes 1.5.
        const double x = (t - g_wlk.prevPos) * 6;
        g_wlk.playRef += x;
        t -= x;
        if (t < 0) {
            if (g_wlk.repeatOn == 0) {
                C("RewCmd").setPicture(Bmp("backdef.bmp"));
                Ply_StopPlay();
                Refresh();
                return false;
            }
            g_wlk.playRef -= g_wlk.pathTotal;
            t = restart(g_wlk.pathTotal);
        }
        break;
    }
    default:
        if (t > g_wlk.pathTotal) {
            if (g_wlk.repeatOn == 0) {
                Ply_StopPlay();
                Refresh();
                return false;
            }
            g_wlk.playRef = now;
            t = restart(0);
        }
        break;
    }
    // The next wind step measures its tick from this value, so it must be the time after winding
    // and repeat.
    g_wlk.prevPos = t;
    // The loops need a length above 0; with 0 they could run forever.
    if (g_wlk.pathTotal > 0) {
        while (t > g_wlk.pathTotal) t -= g_wlk.pathTotal;
        while (t < 0) t += g_wlk.pathTotal;
    } else {
        t = 0;
    }
    g_wlk.playPos = t;
    Vxi_SetDisplayTime(t);
    CamView v = ViewAt(t);
    Vxi_DealWithPathAction(g_wlk.selectedPath, t);
    // Applied after the path's view is read and before it is written, so the panel's knobs also
    // act during playback.
    ApplySliders(v);
    Cam_WriteCurrentView(v);
    Ply_SetPlaySlider(t);
    // Runs once after a start, resume or repeat. It checks the sensors in reset mode from the eye
    // point just shown, slider offsets included.
    if (g_wlk.g_sensorReset == 1) {
        Vxi_SetupPathAction(g_wlk.selectedPath);
        Vxi_CheckSensor(g_sel.g_levelParts, v.eye, 1);
        g_wlk.g_sensorReset = 0;
    }
    return true;
}

// Stops whichever of the two is running. Playback also goes back to the first key, with knob and
// view together, while a recording is closed through Ply_StopRegister.
void Ply_StopClick() {
    if (g_walk.g_walkPlaying != 0) {
        Ply_StopPlay();
        Ply_SetPlaySlider(0);
        CamView v = KeyView(g_wlk.selectedPath, 0);
        ApplySliders(v);
        Cam_WriteCurrentView(v);
        Drw_RefreshViews(3);
        Drw_DrawOrthoGuides();
        Cmd_ShowMessage(U("ウォークスルーの再生を終了しました"));
    } else if (g_walk.g_walkRecording != 0) {
        Ply_StopRegister();
        Cmd_ShowMessage(U("ウォークスルーの記録を終了しました"));
    }
    C("RegisterWalkThrough").setEnabled(true);
    C("RecCmd").setEnabled(true);
    if (Vxi_GetPathNum() >= 1) C("PlayCmd").setEnabled(true);
}

// Press of a wind button. It sets the held mode, and Ply_FastUp decides by the length of the press
// whether winding stays on. If nothing plays, the chosen path is started first.
void Ply_FastDown(bool forward) {
    const int16_t own = forward ? 3 : 4, other = forward ? 4 : 3;
    const char* sel = forward ? "fwdsel.bmp" : "backsel.bmp";
    // Already latched in this direction: the press does nothing, and its release ends the winding.
    if (g_wlk.playSpeedMode == own) return;
    if (g_wlk.playSpeedMode == other) {
        C(forward ? "RewCmd" : "CueCmd").setPicture(Bmp(forward ? "backdef.bmp" : "fwddef.bmp"));
    } else {
        // Remembered for Ply_FastUp, which must know whether to go on playing afterwards. A switch
        // from the opposite latched direction keeps the value of the first press.
        g_wlk.wasPlaying = g_walk.g_walkPlaying;
        if (g_walk.g_walkPlaying == 0) {
            if (g_wlk.selectedPath < 0 || g_walk.g_walkRecording != 0) return;
            C("StopCmd").setEnabled(true);
            Ply_StartPlay();
            g_wlk.PlayPauseMode = -1;
            g_wlk.playStarted = -1;
        }
    }
    C(forward ? "CueCmd" : "RewCmd").setPicture(Bmp(sel));
    g_wlk.playSpeedMode = forward ? 1 : 2;
    g_wlk.fastPressTime = Wlk_Now();
}

void Ply_FastUp(bool forward) {
    const int16_t own = forward ? 3 : 4;
    if (g_wlk.playSpeedMode == own) {
        C("CueCmd").setPicture(Bmp("fwddef.bmp"));
        C("RewCmd").setPicture(Bmp("backdef.bmp"));
        if (g_wlk.wasPlaying != 0) {
            C("PlayCmd").setPicture(Bmp("pausedef.bmp"));
            g_wlk.playSpeedMode = 0;
        } else {
            Ply_StopPlay();
        }
        return;
    }
    // The mode is already 0 if the press was refused or the path ended while the button was down;
    // the release then has nothing to do.
    if (g_wlk.playSpeedMode != 1 && g_wlk.playSpeedMode != 2) return;
    // A press under half a second latches the winding until the next press and release; a longer
    // one winds only while held.
    if (Wlk_Now() - g_wlk.fastPressTime < 0.5) {
        g_wlk.playSpeedMode = own;
        C("PlayCmd").setPicture(Bmp("playdef.bmp"));
        C(forward ? "RewCmd" : "CueCmd").setPicture(Bmp(forward ? "backdef.bmp" : "fwddef.bmp"));
        return;
    }
    g_wlk.playSpeedMode = 0;
    C(forward ? "CueCmd" : "RewCmd").setPicture(Bmp(forward ? "fwddef.bmp" : "backdef.bmp"));
    if (g_wlk.wasPlaying == 0) {
        // A long press that started the path leaves it paused at the
        // reached time; the walk keys work again.
        g_wlk.pausePos = Wlk_Now() - g_wlk.playRef;
        g_wlk.PlayPauseMode = 0;
        g_walk.g_walkPlaying = 0;
        Refresh();
    }
}

void Ply_RepeatClick() {
    C("RepeatImage").setPicture(Bmp(g_wlk.repeatOn != 0 ? "repetdef.bmp" : "repetsel.bmp"));
    g_wlk.repeatOn = g_wlk.repeatOn != 0 ? 0 : -1;
}

void Ply_PlayKnobDown(float x) {
    g_wlk.sliderDrag = 4;
    g_wlk.playPressX = x;
}

void Ply_PlayKnobMove(float x) {
    if (g_wlk.sliderDrag != 4) return;
    // playPressX stays fixed during the drag, so x must be measured from the knob, which moves
    // along: pressed at 3 and now at 8 moves it by 5 pixels.
    g_wlk.playKnobLeft = std::clamp(g_wlk.playKnobLeft + static_cast<int32_t>(x - g_wlk.playPressX),
                                    g_wlk.playLeftEnd, g_wlk.playRightEnd);
    Wlk_RefreshPanel();
    const double t = Ply_KnobTime(g_wlk.playKnobLeft);
    // Skips the redraw when the knob has not changed the time, for instance when pushed against an
    // end of the track.
    if (t == g_wlk.lastDragPos || g_wlk.selectedPath < 0) return;
    Cam_WriteCurrentView(ViewAt(t));
    Drw_RefreshViews(3);
    g_wlk.lastDragPos = t;
    // Makes playback go on from the dragged time. When nothing plays, Ply_StartPlay reads the knob
    // instead.
    if (g_walk.g_walkPlaying != 0) g_wlk.playRef = Wlk_Now() - t;
}

void Ply_PlayKnobUp() { g_wlk.sliderDrag = 0; }

void Ply_PlayWalkThrough() {
    if (g_joy.g_joystickState > 0) g_wlk.joyWalkEnabled = 1;
    Sel_Deselect();
    Vxi_CheckProfile(0, 1);
    Vxi_SetPanning(0, 0);
    Utl_ShowCommandHelp(QStringLiteral("Walk"));
    if (QTimer* timer = Mai_MainTimer()) {
        timer->stop();
        timer->setInterval(1);
        timer->start();
    }
    Cmd_SetEditState(15);
    Cam_GetView();
    g_wlk.g_sensorReset = 1;
    // The walk panel takes the palette's place, as the walk tab shows it.
    if (g_maiClickHooks.paletteTab)
        g_maiClickHooks.paletteTab(4);
    else
        Wlk_PreparePanel();
    C("WalkNameCombo").setEnabled(true);
    Ply_FillWalkNames();
    g_cmd.g_suppressComboClick = 0;
    if (QComboBox* names = WalkNames(); names && names->count() > 0) {
        names->setCurrentIndex(0);
        Ply_ChoosePath(names->currentData().toInt(), false);
    }
    g_cmd.g_suppressComboClick = -1;
    // Must come before Ply_PlayClick, since a new start takes its time from the knob.
    Ply_SetPlaySlider(0);
    for (const char* c : {"PlayCmd", "RewCmd", "CueCmd"}) Ui()[QString::fromLatin1(c)].setEnabled(true);
    Drw_RefreshViews(5);
    Ply_PlayClick();
}
