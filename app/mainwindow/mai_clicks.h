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

void Mai_AreaDblClick(int16_t area);
// The zoom click at the last point of the press record in area 3.
void Mai_ZoomAtPoint();
// True when the object under (x, y) in area 3, or a parts item above it
// below the shown level, has an action, action routes or linked objects.
bool Mai_HoverAction(float x, float y);
// Starts, stops or opens what the object under the press point carries.
void Mai_ClickAction();

#endif
