// The mouse and key handling of the drawing areas as the forms see it: the
// press record of the last button press, and the slots through which the
// areas' handling reaches the forms that own an edit state, a dialog or a
// panel (walk-through, sensors, lights, timeline editor, palettes). The
// forms fill their slots; empty slots leave their step out.
#ifndef DOMORA2_CORE_MAI_INPUT_HOOKS_H
#define DOMORA2_CORE_MAI_INPUT_HOOKS_H

#include <QString>

#include <cstdint>
#include <functional>

enum class MaiDragState { Idle, Pressed, Dragging };

struct MaiPressRecord {
    float pressX = 0, pressY = 0;
    float lastX = 0, lastY = 0;
    int16_t area = 0;
    MaiDragState drag = MaiDragState::Idle;
    bool buttonHeld = false;
    bool selectionChanged = false;
    int32_t shadingMode = 1, textureMode = 1;
    int16_t movePlane = 0;
};
MaiPressRecord& Mai_PressRecord();

enum class MaiMousePhase { Down, Move, Up };
struct MaiMouseHooks {
    // Edit states handled elsewhere (view manipulation, walk-through,
    // lights, view dialog, sensors, measuring) and the sweep-route overlay.
    std::function<void(MaiMousePhase, int16_t area, int16_t button, int16_t shift, float x, float y)> otherState;
    // Drag editing of the selection (states 2 to 5).
    std::function<void(int16_t area, int16_t shift, float x, float y, float lastX, float lastY, float pressX,
                       float pressY)>
        dragEdit;
    // The perspective area's rubber band of a creation.
    std::function<void(int16_t area, float pressX, float pressY, float x, float y, int16_t shift)> rubberBand3D;
    // Applies the colour of the colour selector to the picked object (state 9).
    std::function<void()> applyColor;
    // The pop-up menu of an area.
    std::function<void(int16_t area, float x, float y)> popupMenu;
};
extern MaiMouseHooks g_maiMouseHooks;

// Empty slots leave their step out.
// Empty slots leave their step out.
struct MaiClickHooks {
    // Mouse work of the edit states other forms own (6 lights, 7 camera
    // dragging from a viewpoint dialog, 13 sensors, ...) and of the sweep
    // route being edited.
    std::function<void(MaiMousePhase, int16_t area, int16_t button, int16_t shift, float x, float y)> otherState;
    // Sensor definition: moves and scales the current sensor
    // (Sen_AdjustSensor); makes a sensor of the hit list current
    // (Sen_SelectList) and puts its position and size into g_pressUndo
    // (Sen_GetSensorOffset).
    std::function<void(int16_t area, float dx, float dy, float dz, float sx, float sy, float sz)> adjustSensor;
    std::function<void(int32_t sensor)> selectSensor;
    // Walk-through: the warp toward the point under the last press in the
    // perspective area, and whether a view transition is running.
    std::function<void()> warpToPoint;
    std::function<bool()> warpInProgress;
    // The timeline editor takes the current view as a key (SetViewParamater).
    std::function<void()> scheduleSetView;
    // The palette's tab strip TabStrip1 (1 parts, 2 textures, 3 colours, 4
    // walk-through panel).
    std::function<void(int16_t tab)> paletteTab;
    // The walk panel's repeat timer SliderTimer (50 ms) for the stored
    // walk-panel button.
    std::function<void(bool enabled)> sliderTimer;
    // Opens a file or program linked to a part (Utl_RunObjectFile).
    std::function<void(const QString& object)> runObjectFile;
    // Wall openings: before and after a parts item moves by key.
    std::function<void()> cacheCrossedWalls;
    std::function<void(const float* location, const float* rotation, const float* size)> openWallHole;
};
extern MaiClickHooks g_maiClickHooks;

// State of the view mouse handling and the walk keys.
struct MaiClickState {
    int16_t g_orthoEyePlaced = 0;  // -1 while a press placed the eye in a plan area
    float panning[2] = {0, 0};     // look-around angles during playback (vertical, horizontal)
    int16_t walkOperation = -1;    // walk operation of the held walk key, -1 none
    int16_t walkKeyHeld = 0;       // -1 while a walk key is held
    int16_t walkPanelButton = 0;   // 0..7, repeated by SliderTimer
    // Walk-through recorder: the parts item whose action a click started
    // while recording, -1 none; and the flag a click-started action sets.
    int32_t g_pendingPathActionPart = -1;
    int16_t actionClickStarted = 0;
};
extern MaiClickState g_maiClicks;

#endif
