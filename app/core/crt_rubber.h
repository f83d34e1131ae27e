// The rubber band of a creation drag in the orthographic areas (0 front
// X-Z, 1 side Y-Z, 2 top X-Y): grid snap, a square under Shift, the
// read-out in the status bar and the exclusive-or band of the base outline.
#ifndef DOMORA2_CORE_CRT_RUBBER_H
#define DOMORA2_CORE_CRT_RUBBER_H

#include <QString>

#include <cstdint>

inline constexpr uint32_t kBandColour = 0x00A0A050;

void Crt_DragRubberBand(int16_t area, float downX, float downY, float x, float y, int16_t shift);
// Raises the smaller extent in the plane (0 X-Z, 1 Y-Z, 2 X-Y) to the
// larger one, each coordinate keeping its direction; `end` changes.
void Crt_MakeSquare(int16_t plane, const float* start, float* end);
// The model point used for a pixel of an orthographic area: 10 pixels up
// and left of it, snapped to the grid when snapping is on.
void Crt_ModelPoint(int16_t area, float px, float py, float* point);
// The read-out of a dragged base (the status text of a later move).
QString Crt_BaseReadOut(int16_t area, const float* c0, const float* c1);
// Name of a length unit: "mm", "cm", "m", "inch" ("m" for any other).
QString Crt_UnitName(int32_t unit);
// Draws the band that g_bandKind and g_bandPoints describe (again: erases).
void Crt_DrawBand(int16_t area);

#endif
