// The camera procedures that the main window's commands share: the view-name
// list, the orthographic centre kept for undo and the saved perspective view.
#ifndef DOMORA2_CORE_CAM_CAMERA_H
#define DOMORA2_CORE_CAM_CAMERA_H

#include <cstdint>

// A view record without its name: eye, unit direction, field of view and
// roll in degrees, distance to the target.
struct CamView {
    float eye[3] = {};
    float direction[3] = {};
    float fieldOfView = 0;
    float roll = 0;
    float distance = 0;
};

// State of the camera procedures.
struct CamGlobals {
    CamView savedView;            // Cam_GetView / Cam_SetView
    float keptCenter[3] = {};     // Cam_KeepCenter / Cam_RestoreCenter
    float keptUnitFactor = 1;
};
extern CamGlobals g_cam;

// Reads view (row, column) of the engine; the engine's code.
int32_t Cam_ReadView(int32_t row, int32_t column, CamView& view);
// Writes the view as the current view (row 0, column 0) named "現在の視点".
int32_t Cam_WriteCurrentView(const CamView& view);

// Refills element 1 of ViewNameCombo: the current view, the seven fixed
// views and the registered viewpoints.
void Cam_FillViewNameCombo();
// Keeps / gives back the orthographic centre and unit factor (view undo).
void Cam_KeepCenter();
void Cam_RestoreCenter();
// Saves the current perspective view / makes the saved one current.
void Cam_GetView();
void Cam_SetView();

// The seven fixed views: their texts in the view-name combo (entries 1..7,
// item data -1..-7) and the directions of views 2..7 (view 1 is the view
// kept when the document was opened).
inline constexpr int kCamFixedViews = 7;
const char* Cam_FixedViewText(int n);  // n 1..7, UTF-8
const float* Cam_FixedViewDirection(int n);  // n 2..7; null for others

#endif
