// The main program's marks in the drawing areas: the eye mark of the
// perspective camera in each orthographic area, the titles and axis marks,
// the measuring line, and the curve rubber bands of route editing. Marks
// drawn with the exclusive-or pen are erased by drawing them again.
#ifndef DOMORA2_CORE_DRW_OVERLAY_H
#define DOMORA2_CORE_DRW_OVERLAY_H

#include <QPointF>

#include <cstdint>

namespace Plt {
class OverlayPainter;
}

// Colour of the eye marks and route curves (0x00BBGGRR).
inline constexpr uint32_t kMarkColour = 0x50A0A0;

// The painter of an area's current picture; null when there is none.
Plt::OverlayPainter* Drw_AreaPainter(int area);

// Pixel position of a scene point in orthographic area 0..2.
QPointF Drw_ProjectToArea(int area, const float* point);

void Drw_DrawViewFrame(int16_t area);
// The eye mark of one orthographic area, stored in g_eyeMarks.
void Drw_DrawOrthoGuide(int16_t area);
// Draws the stored eye marks again, which erases them.
void Drw_DrawMarks();
// The eye marks follow a camera change without a redraw of the areas.
void Drw_DrawOrthoGuides();
// An axis mark of the perspective area: axis 1..3 (X, Y, Z).
void Drw_AxisMark(int16_t axis, float ox, float oy, float ax, float ay, float length, uint32_t colour);
// The line between the two measured points of the measure state.
void Drw_DrawMeasureLine(int16_t area);

// The curve segment from p1 to p2 (neighbours p0 and p3) as n pieces.
void Drw_CurveRubber(int16_t area, int32_t n, const float* p0, const float* p1, const float* p2, const float* p3);
// Segment i of a row of `count` points (three floats each).
void Drw_SegmentRubber(int16_t area, int32_t n, const float* points, int32_t count, int32_t i);
// The point at t of segment i; the engine's code (negative: out untouched).
int32_t Drw_Complete(const float* points, int32_t count, int32_t i, double t, float* out);

// Hands the parts item's handle switches to the engine: rotation about Z
// only and no resize handles unless parts sizes may change.
void Drw_ApplyPartsHandles(int32_t parts);

#endif
