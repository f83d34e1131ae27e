// The camera procedures that the main window's commands share: the view-name
// list, the orthographic centre kept for undo and the saved perspective view.
#ifndef DOMORA2_CORE_CAM_CAMERA_H
#define DOMORA2_CORE_CAM_CAMERA_H

// Refills element 1 of ViewNameCombo: the current view, the seven fixed
// views and the registered viewpoints.
void Cam_FillViewNameCombo();
// Keeps / gives back the orthographic centre and unit factor (view undo).
void Cam_KeepCenter();
void Cam_RestoreCenter();
// Saves the current perspective view / makes the saved one current.
void Cam_GetView();
void Cam_SetView();

#endif
