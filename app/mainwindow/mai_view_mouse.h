// The drawing areas' mouse work in view manipulation (edit states 0 and
// 14), walk-through (15) and measuring (19): camera drags, scrolling,
// click zoom and the zoom box in the plan areas, look-around during
// playback, and the distance between two clicked points.
#ifndef DOMORA2_MAINWINDOW_MAI_VIEW_MOUSE_H
#define DOMORA2_MAINWINDOW_MAI_VIEW_MOUSE_H

#include <QString>

#include <cstdint>

#include "mainwindow/draw_area_mouse.h"

// The handler of g_maiMouseHooks.otherState: the states above here, every
// other state (and the sweep route editor) to g_maiClickHooks.otherState.
void Mai_OtherStateMouse(MaiMousePhase phase, int16_t area, int16_t button, int16_t shift, float x, float y);

// Click zoom of a plan area at (x, y), and the zoom-box fit of the box
// from the press point to the last point.
void Mai_OrthoClickZoom(int16_t area, float x, float y);
void Mai_FitZoomBox(int16_t area);
// The read-out of a measurement between two pixel points of the area
// (the pointer offset is taken off here).
QString Mai_MeasureText(int16_t area, float x0, float y0, float x1, float y1);

#endif
