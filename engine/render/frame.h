// One frame of a drawing area: camera and projection from the current view
// (area 3) or the orthographic extents (areas 0..2), clear, lights, grid
// and axes, the perspective camera's marks in the plan views, background
// picture, selection handles, sensor and light marks, fog, then the current
// parts' subtree, and the swap.
//
// Drawings that belong to other tables are reached through the hooks below;
// a hook left null draws nothing.
#ifndef VX_RENDER_FRAME_H
#define VX_RENDER_FRAME_H

#include <cstdint>

#include "base/gl_context.h"

namespace vx {

// Texturing off before the frame's marks (the texture layer: no image bound).
extern void (*g_textureOffHook)();
// Draws the background picture into area 3 (its context is current).
extern void (*g_drawBackImageHook)();
// The background picture's zoom changed (Vxi_SetZoomFactor): its half-size
// copy follows zoomX.
extern void (*g_backImageZoomHook)(float zoomX);
// Draws the sensor marks of a parts while sensors are being defined.
extern void (*g_drawSensorMarksHook)(int32_t parts);
// The sensors of a parts rebuild their mark geometry when it is out of date.
extern void (*g_refreshSensorMarksHook)(int32_t parts);
// Draws the current light's mark.
extern void (*g_drawLightMarkHook)();

// Draws one frame of an area (4 counts as 2). The result of the parts draw
// (the number of parts whose action runs), 0 before the engine state is
// initialised (nothing drawn), or: -1801 for a number outside 0..4 or an
// area without a context (nothing drawn, no other context touched). Until
// Vxi_SetClippingVolume gives the area a size, the size of its picture or
// window is used. `end` Keep leaves a window's picture in its back buffer
// (not shown).
int32_t DrawFrame(int32_t area, FrameEnd end = FrameEnd::Swap);

// Parts of the frame, for the frame and its tests: the camera and
// projection, and the grid of an area (EngineState.currentWindow = area,
// its context current).
void DrawSetProjection(int32_t area);
void DrawGrid(int32_t area);
void DrawViewFrustumMark();
void DrawCameraIcon();

// ReadAreaPixels (avi.h) is defined with the frame: it reads what an area
// shows after its last frame (a window's front buffer, an offscreen area's
// picture) without drawing.

}  // namespace vx

#endif
