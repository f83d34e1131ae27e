// Walk-through (edit state 15): entering and leaving it, the main timer's
// tick that performs one walk, transition or playback step at a time, the
// walk kinds shared by the keys and the walk panel's pad, the warp to a
// double-clicked point, the walk panel's sliders and menus, the joystick,
// and the recording and playback of walk paths.
#ifndef DOMORA2_WALK_MAI_WALK_H
#define DOMORA2_WALK_MAI_WALK_H

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QMainWindow;

// Forms of other modules that walk-through reaches; an empty slot leaves
// its step out.
struct WlkHooks {
    // The walk-path naming dialog for the path just recorded (row
    // g_recordLead): true when the path was kept, false when it was
    // deleted. Without the dialog the path is kept under the name the
    // engine gave it.
    std::function<bool()> nameWalkPath;
    // The walk-path removal dialog.
    std::function<void()> removeWalk;
};
extern WlkHooks g_wlkHooks;

// State of walk-through, its panel, the joystick and the player.
struct WlkState {
    // Walking.
    int32_t WarpInProgress = 0;   // 1 while a view transition runs; -1 right after leaving
    int16_t padWalkKind = -1;     // walk kind of the pressed pad, 0 its neutral centre
    float walkSpeed = -500;       // negative: -100 x level
    int16_t joyWalkEnabled = 0;
    float transFromEye[3] = {}, transToEye[3] = {};
    float transFromDir[3] = {}, transToDir[3] = {};
    double transStart = 0;        // seconds of the walk clock
    int16_t g_sensorReset = 0;    // the next sensor check runs in reset mode

    // Walk panel: knob tops (pixels of the panel), the track, the repeat.
    int32_t knobTop[4] = {66, 66, 66, 66};
    int32_t trackTop = 21, trackBottom = 111;
    int16_t sliderButton = 0;
    int16_t sliderDrag = 0;       // 1..4 the knob dragged; 4 also the play knob
    float sliderPressY = 0;
    int16_t pitchOverride = 0, fovOverride = 0;
    float tallBase = 0;           // TallText's value: the base eye height
    int16_t methodIndex = 0;      // MethodCombo's list index: 1 - walk method

    // Joystick.
    int16_t joyMoving = 0;  // the look-around angles are g_maiClicks.panning (pitch, yaw)

    // Recording.
    int32_t g_recordLead = -1;
    double recStart = 0, nextSample = 0, prevSampleTime = 0;

    // Playback.
    int16_t PlayPauseMode = 0;    // -1 playing, 0 paused or stopped
    int32_t selectedPath = -1;
    double pathTotal = 0, playPos = 0, playRef = 0, prevPos = 0, pausePos = 0;
    int16_t playSpeedMode = 0;    // 0 normal, 1/2 fast forward/rewind held, 3/4 latched
    int16_t repeatOn = 0;
    int16_t playStarted = 0;
    int16_t wasPlaying = 0;
    double fastPressTime = 0;
    double lastDragPos = -1;
    float playPressX = 0;
    std::vector<float> pathPoints;  // eye points of the chosen path, three floats each
    int32_t playKnobLeft = 0, playLeftEnd = 0, playRightEnd = 100;
};
extern WlkState g_wlk;

// Walk kinds: the engine kind and the turn and advance values of a kind
// at a speed; false for a kind not in the table (0 gives a zero step).
struct WlkStep {
    int32_t engineKind;
    float turn, advance;
    float turnDegrees;  // Vxi_TurnAround before the step (kinds 12, 13)
};
bool Wlk_StepOfKind(int16_t kind, float speed, WlkStep& step);

// The walk clock in seconds (the program's replaceable clock).
double Wlk_Now();

void Mai_StartWalkThrough();
void Mai_LeaveWalkThrough();
// Leaving walk-through from the palette: a playing path stopped first, the
// eye-height knob's offset taken out of the engine's eye height.
void Wlk_EndWalkThrough();
// The perspective area takes the keyboard (the walk keys).
void Wlk_FocusPerspective();
void Mai_PrepareWalkStart();
// One tick of the main timer (walk-through, or the auto-save minute).
void Mai_MainTimerTick();
void Mai_KeyWalkStep();
void Mai_PadWalkStep();
void Mai_WarpToPoint();

// Walk panel (WalkPalettePanel shows these values).
void Wlk_PreparePanel();
int32_t Wlk_TrackLength();
// Value 0..100 of knob s.
float Wlk_KnobValue(int s);
// Moves knob s to `top` (limited to the track) and applies its value.
void Wlk_SetKnob(int s, int32_t top);
void Wlk_ApplyKnob(int s);
// One repeat of the held slider button.
void Wlk_SliderTimerTick();
void Wlk_SliderTimer(bool on);
// Pad: press, move and release at pad pixel (x, y) on pad image 0..2.
void Wlk_PadDown(int16_t image, float x, float y);
void Wlk_PadMove(int16_t image, float x, float y);
void Wlk_PadUp(int16_t image);
// Walk method by list index (0 walk, 1 fly, 2 bird's-eye) and collision.
void Wlk_MethodComboClick(int index);
void Wlk_PollingChkClick(bool on);
// The eye-height and step-height boxes: the text typed; the text shown.
QString Wlk_TallTextEntered(const QString& text);
QString Wlk_ThreshTextEntered(const QString& text);
QString Wlk_LengthText(float value);
// Menus: collision, speed level item 1..10, field-of-view item 1..10, back
// to the start view, one-step view undo.
void Wlk_PollingMenuClick();
void Wlk_SpeedMenu(int item);
void Wlk_FovyMenu(int item);
void Wlk_WalkHome();
void Wlk_WalkUndo();
// Shows or hides the walk panel.
void Wlk_ShowPanel(bool on);
// The walk panel's edit button: walk-through ends and the timeline editor
// opens on the chosen walk path.
void Wlk_EditChosenPath();

// Joystick.
void Mai_LoadJoystickCalibration();
bool Mai_DealWithJoystick();

// Recording.
void Ply_RegisterWalkThrough();
void Ply_StopRegister();
void Ply_RecordView();
void Ply_TrimRecordedPath();
void Ply_ResetRecorder();

// Playback.
void Ply_ChoosePath(int32_t row, bool moveView);
void Ply_LoadPathPoints();
bool Ply_PlayStep();
void Ply_StartPlay();
void Ply_StopPlay();
void Ply_SetPlaySlider(double t);
double Ply_KnobTime(int32_t left);
void Ply_PlayClick();
void Ply_StopClick();
void Ply_FastDown(bool forward);
void Ply_FastUp(bool forward);
void Ply_RepeatClick();
void Ply_PlayKnobDown(float x);
void Ply_PlayKnobMove(float x);
void Ply_PlayKnobUp();
void Ply_PlayWalkThrough();
void Ply_DrawPath(int area);
// Refills WalkNameCombo with the walk paths.
void Ply_FillWalkNames();
// The path chosen is the entry WalkNameCombo shows (the view stays).
void Ply_SyncChosenPath();

// Connects walk-through to the main window: commands, hooks, the panel.
void Wlk_Attach(QMainWindow* window);
void Wlk_Detach();
// Registers the commands whose forms come through g_wlkHooks; call after
// filling the slots.
void Wlk_RefreshHookCommands();

#endif
