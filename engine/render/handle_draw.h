// Drawing the selection handles of the handle frame (geometry/handle_frame.h)
// into the current drawing window.
#ifndef VX_RENDER_HANDLE_DRAW_H
#define VX_RENDER_HANDLE_DRAW_H

#include "base/vector.h"

namespace vx {

// Draws the frame and the enabled handles into the current drawing window:
// the edges in red, the axis lines in blue, rotation marks in cyan, resize
// marks in yellow, the centre mark in magenta (when any move switch is on).
void DrawSelectionHandles();
// One handle mark at the point, turned like the frame, scaled to the mark
// size.
void DrawHandleMark(const Vec3& point);

// The eye and field of view of the current view (a default view's without
// one): the lookup the view table gives the handle frame.
void CurrentPerspectiveEye(Vec3& eye, float& fieldOfView);

}  // namespace vx

#endif
