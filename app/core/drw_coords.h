// Window points of the drawing areas and scene points: the point and pick
// ray under a pixel, the pixel of a point in the perspective area, and
// snapping a point to the grid on chosen axes.
#ifndef DOMORA2_CORE_DRW_COORDS_H
#define DOMORA2_CORE_DRW_COORDS_H

#include <cstdint>

// The scene point under pixel (x, y) of the area, and a pick ray through it
// (origin and direction, not normalised).
void Drw_ToVirtual(int16_t area, float x, float y, float* point, float* direction, float* origin);
// The pixel of a scene point in the perspective area.
void Drw_PosInPers(float x, float y, float z, int32_t* windowX, int32_t* windowY);
// Mode 0: `axis` is a mask (1 X, 2 Y, 4 Z) of the coordinates snapped;
// mode 1: only axis 0..2 is snapped; mode 2: every axis but that one. Any
// other mode leaves the point.
void Drw_SnapToGrid(int16_t mode, int16_t axis, float* point);

#endif
