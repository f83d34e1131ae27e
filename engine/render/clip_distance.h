// Near and far distances of the perspective camera, computed from the scene:
// the current parts' box (widened by the perspective grid when it is drawn),
// the eye of a view and the current light.
#ifndef VX_RENDER_CLIP_DISTANCE_H
#define VX_RENDER_CLIP_DISTANCE_H

#include <cstdint>

class Vxc_View;

namespace vx {

// useFixed != 0 with clipping mode 1 gives fixedNear / fixedFar; otherwise
// the distances are computed for `view` (null: the current view). The
// results are always positive and finite with near below far: a degenerate
// scene (no extent, eye at the centre) falls back to the fixed distances.
float CalcNearClip(int32_t useFixed, const Vxc_View* view);
float CalcFarClip(int32_t useFixed, const Vxc_View* view);

// Installs both as the engine's clipping-distance routines (view_settings.h).
void LinkClipDistances();

}  // namespace vx

#endif
