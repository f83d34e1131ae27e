// Mouse handling of the four drawing areas by edit state: one press record,
// the 1-pixel drag threshold, picking and creation by drag; the work of
// other edit states goes to the forms that own it through hooks.
#ifndef DOMORA2_MAINWINDOW_DRAW_AREA_MOUSE_H
#define DOMORA2_MAINWINDOW_DRAW_AREA_MOUSE_H

#include <cstdint>
#include <functional>

class MainWindow;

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

// Pixel offsets (hot spots of the pointers).
inline constexpr float kWallHoleHotSpot = 12;
inline constexpr float kCreateHotSpot = 10;

// Button 1 left, 2 right, 4 middle; shift bit 1 Shift, 2 Ctrl, 4 Alt;
// positions in device pixels of the area.
void Mai_AreaMouseDown(int16_t area, int16_t button, int16_t shift, float x, float y);
void Mai_AreaMouseMove(int16_t area, int16_t button, int16_t shift, float x, float y);
void Mai_AreaMouseUp(int16_t area, int16_t button, int16_t shift, float x, float y);

// Connects the window's drawing areas and modelling tool buttons to the
// handlers and registers the modelling commands.
void Mai_AttachModelling(MainWindow* window);

#endif
