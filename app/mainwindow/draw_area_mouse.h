// Mouse handling of the four drawing areas by edit state: one press record,
// the 1-pixel drag threshold, picking and creation by drag; the work of
// other edit states goes to the forms that own it through hooks.
#ifndef DOMORA2_MAINWINDOW_DRAW_AREA_MOUSE_H
#define DOMORA2_MAINWINDOW_DRAW_AREA_MOUSE_H

#include <cstdint>
#include <functional>
#include "core/mai_input_hooks.h"


class MainWindow;

// Pixel offsets (hot spots of the pointers).
inline constexpr float kWallHoleHotSpot = 12;
inline constexpr float kCreateHotSpot = 10;

// Button 1 left, 2 right, 4 middle; shift bit 1 Shift, 2 Ctrl, 4 Alt;
// positions in device pixels of the area.
void Mai_AreaMouseDown(int16_t area, int16_t button, int16_t shift, float x, float y);
void Mai_AreaMouseMove(int16_t area, int16_t button, int16_t shift, float x, float y);
void Mai_AreaMouseUp(int16_t area, int16_t button, int16_t shift, float x, float y);

// Whether a mouse button pressed in a drawing area is still down.
bool Mai_AreaButtonHeld();

// A new scene starts with no press under way: no drag carries over into it.
void Mai_ResetPress();

// Connects the window's drawing areas and modelling tool buttons to the
// handlers and registers the modelling commands.
void Mai_AttachModelling(MainWindow* window);

#endif
