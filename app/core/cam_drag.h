// Camera drags of the drawing areas: the perspective camera turned, zoomed
// or walked from the view kept at the press, and the plan areas scrolled,
// zoom-boxed or used to walk the eye toward the pointer.
#ifndef DOMORA2_CORE_CAM_DRAG_H
#define DOMORA2_CORE_CAM_DRAG_H

#include <cstdint>
#include <functional>

// Limits of the field of view that a zoom drag gives, in degrees.
inline constexpr float kCamMinFieldOfView = 20.0f;
inline constexpr float kCamMaxFieldOfView = 140.0f;
// Colour of the zoom box (exclusive-or pen).
inline constexpr uint32_t kZoomBoxColour = 0xFFFFFF;

struct CamDragHooks {
    // The walk-through recorder takes the current view while a walk path is
    // recorded.
    std::function<void()> recordView;
    // Shows the current view in the open viewpoint dialog (filled when one
    // opens).
    std::function<void()> refreshViewDialog;
};
extern CamDragHooks g_camDragHooks;

// Keeps the current perspective view as the press view (g_pressUndo's
// location, g_pressDir, g_fieldOfView, g_pressBank, g_pressDistance).
void Cam_KeepPressView();
// The current perspective view is set to eye, direction, field of view,
// roll and distance, under the current view's name.
void Cam_SetCurrentView(const float* eye, const float* direction, float fieldOfView, float roll, float distance);

// One drag step; positions in pixels of the area (offsets of the pointer's
// hot spot already taken off by the caller).
void Cam_Drag(int16_t area, float x, float y, float lastX, float lastY, float pressX, float pressY);
// Turns the perspective view, in the plane of orthographic area 0..2,
// toward the scene point under (x, y), and keeps the eye's distance to it
// for Cam_OrthoWalk.
void Cam_OrthoPlaceEye(int16_t area, float x, float y);
// Walks the eye in the area's plane toward the scene point under (x, y),
// stopping at the distance Cam_OrthoPlaceEye kept.
void Cam_OrthoWalk(int16_t area, float x, float y);
// The distance Cam_OrthoPlaceEye kept (0 when the point was at the eye).
float Cam_OrthoWalkDistance();

// One drag step in orthographic area 0..2 while a viewpoint dialog lets the
// camera be dragged (edit state 7): with Ctrl (shift bit 2) the camera
// turns by the whole offset from the press, otherwise the engine moves the
// eye, the target or both by the pointer's step. Refreshes the open
// viewpoint dialog.
void Cam_MoveRotateOrtho(int16_t area, int16_t shift, float x, float y, float lastX, float lastY, float pressX,
                         float pressY);

#endif
