// Placeholders until the camera module is in place: nothing is kept and
// nothing is restored.
#include "core/cam_camera.h"

void Cam_FillViewNameCombo() {}
void Cam_KeepCenter() {}
void Cam_RestoreCenter() {}
void Cam_GetView() {}
void Cam_SetView() {}
