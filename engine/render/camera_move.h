// Camera moves and whole-scene fits: turning the current view about the
// selection, dragging the camera mark or its target in a plan window,
// turning the camera by steps, and fitting the selection or the current
// parts into the perspective window or the three plan windows.
#ifndef VX_RENDER_CAMERA_MOVE_H
#define VX_RENDER_CAMERA_MOVE_H

#include <cstdint>

#include "base/vector.h"

class Vxc_View;

namespace vx {

// The box being fitted, in the coordinates of the current parts: with
// whole 0 the selected parts (its box in its parent's coordinates), else
// the selected shape of the current parts' model, else (and with whole 1)
// the current parts' own box. False, with lo and hi untouched, when there
// is none (a selected shape without a model of the current parts, or no
// current parts).
bool SelectionBounds(int32_t whole, Vec3& lo, Vec3& hi);

// The point turned about the pivot by a yaw step and a pitch step in
// radians, the pitch kept within 89.98 degrees of the horizon; the
// remembered heading follows the new yaw.
Vec3 OrbitPoint(const Vec3& point, const Vec3& pivot, float yawStep, float pitchStep);

// The least eye distance from the box centre, back along the view's
// direction, at which all eight corners of the box lie inside the
// perspective window as the view shows it (its field of view across the
// window, its panning, roll and up vector; aspect = height / width); 0
// when every distance shows them.
float DistanceShowingBox(const Vec3& lo, const Vec3& hi, const Vxc_View& view, float aspect);

}  // namespace vx

#endif
