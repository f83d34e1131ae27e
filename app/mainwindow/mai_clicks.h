// Double clicks in the drawing areas, the click zoom of the perspective
// area, the walk-through's action clicks, and the slots through which the
// drawing areas' mouse and key handling reaches forms that live elsewhere
// (walk-through panel, sensors, timeline editor, palettes, lights).
#ifndef DOMORA2_MAINWINDOW_MAI_CLICKS_H
#define DOMORA2_MAINWINDOW_MAI_CLICKS_H

#include <QString>

#include <cstdint>
#include <functional>

#include "mainwindow/draw_area_mouse.h"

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

void Mai_AreaDblClick(int16_t area);
// The zoom click at the last point of the press record in area 3.
void Mai_ZoomAtPoint();
// True when the object under (x, y) in area 3, or a parts item above it
// below the shown level, has an action, action routes or linked objects.
bool Mai_HoverAction(float x, float y);
// Starts, stops or opens what the object under the press point carries.
void Mai_ClickAction();

#endif
