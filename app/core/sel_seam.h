// What the modelling interaction uses of the drawing areas' redraw road,
// coordinates, grid snap and exclusive-or marks, in one place.
#ifndef DOMORA2_CORE_SEL_SEAM_H
#define DOMORA2_CORE_SEL_SEAM_H

#include <cstdint>

namespace selseam {

void RedrawAll();
void RefreshViews(int16_t kind);
// The scene point under pixel (x, y) of the area and the pick ray through it.
void ToVirtual(int16_t area, float x, float y, float* point, float* direction, float* origin);
// Mode 0: `axis` is a mask (1 X, 2 Y, 4 Z) of the coordinates snapped.
void SnapToGrid(int16_t mode, int16_t axis, float* point);
// The move plane of the perspective area: 0 X-Y, 1 X-Z, 2 Y-Z.
int16_t PersMovePlane();
// Width of the area in pixels (0 without one).
int32_t AreaPixelWidth(int16_t area);
// The parts item's handle switches become the engine's active ones.
void ApplyPartsHandles(int32_t parts);
// 1 while a sweep route is edited in the areas.
int16_t OverlayKind();
// True while the timeline editor draws its routes.
bool ScheduleActive();
// True while a forced redraw is marked and the area has not been drawn by
// it: presses and releases there are ignored.
bool PressIgnored(int16_t area);
// The button-held flag that keeps the areas' paint handler from redrawing.
void SetButtonHeld(bool held);
// A drag move in `area` redraws that area only; a press or release ends it.
void DragMoved(int16_t area);
void PressOrRelease(int16_t area);
// Exclusive-or marks in an area (colour 0x00BBGGRR): a line, the outline of
// a rectangle, an ellipse (centre, radius along the longer axis, aspect
// height / width) and a polyline of `count` points (closed above 2).
void XorLine(int16_t area, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
void XorRect(int16_t area, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
void XorEllipse(int16_t area, int32_t cx, int32_t cy, float radius, float aspect, uint32_t colour);
void XorPolyline(int16_t area, const int32_t (*points)[2], int32_t count, uint32_t colour);

}  // namespace selseam

#endif
