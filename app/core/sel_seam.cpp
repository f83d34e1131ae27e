/*
 * Gathers calls into the drawing areas' state and redraw functions under one namespace and adds
 * marks drawn in exclusive-or mode. The mark functions fetch the area's painter, do nothing
 * without one, draw in pixels and flush. Drawing a mark a second time with the same arguments
 * erases it, so a caller must repeat the old coordinates and colour before it draws the mark
 * elsewhere.
 */
#include "core/sel_seam.h"

#include <cmath>

#include "core/app_state.h"
#include "core/drw_coords.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "platform/overlay_painter.h"

namespace selseam {

void RedrawAll() { Drw_RedrawAll(); }
void RefreshViews(int16_t kind) { Drw_RefreshViews(kind); }

void ToVirtual(int16_t area, float x, float y, float* point, float* direction, float* origin) {
    Drw_ToVirtual(area, x, y, point, direction, origin);
}

void SnapToGrid(int16_t mode, int16_t axis, float* point) { Drw_SnapToGrid(mode, axis, point); }

int16_t PersMovePlane() { return g_sel.g_persMovePlane; }

int32_t AreaPixelWidth(int16_t area) {
    DrwAreaHost* host = Drw_Host();
    return host ? host->areaSize(area).width() : 0;
}

void ApplyPartsHandles(int32_t parts) { Drw_ApplyPartsHandles(parts); }

int16_t OverlayKind() { return g_drw.g_overlayKind; }
bool ScheduleActive() { return g_drw.g_scheduleActive != 0; }

// The area indexes the dirty marks directly, so it must be that of a real drawing area.
bool PressIgnored(int16_t area) { return g_drw.g_forceRedraw == 1 && g_drw.g_viewDirty[area] == 0; }
void SetButtonHeld(bool held) { g_drw.g_buttonHeld = held ? 1 : 0; }
void DragMoved(int16_t area) { Drw_DragMoved(area); }
void PressOrRelease(int16_t area) { Drw_PressOrRelease(area); }

namespace {

void Line(Plt::OverlayPainter* p, double x0, double y0, double x1, double y1, uint32_t colour) {
    p->line(QPointF(x0, y0), QPointF(x1, y1), colour, Plt::PenMode::Xor);
}

}  // namespace

void XorLine(int16_t area, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
    if (Plt::OverlayPainter* p = Drw_AreaPainter(area)) {
        Line(p, x0, y0, x1, y1, colour);
        p->flush();
    }
}

void XorRect(int16_t area, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
    if (Plt::OverlayPainter* p = Drw_AreaPainter(area)) {
        p->box(QPointF(x0, y0), QPointF(x1, y1), colour, Plt::PenMode::Xor);
        p->flush();
    }
}

void XorEllipse(int16_t area, int32_t cx, int32_t cy, float radius, float aspect, uint32_t colour) {
    Plt::OverlayPainter* p = Drw_AreaPainter(area);
    if (!p) return;
    if (aspect == 1.0f) {
        p->circle(QPointF(cx, cy), radius, colour, Plt::PenMode::Xor);
    } else {
        // The radius lies along the longer axis.
        const double rx = aspect > 1 ? radius / aspect : radius;
        // A radius of 100 gives half axes of 50 across and 100 down at aspect 2, and of 100 across
        // and 50 down at aspect 0.5.
        const double ry = aspect > 1 ? radius : radius * aspect;
        constexpr int kSteps = 48;
        // Straight pieces of 7.5 degrees each; a piece ends at the angle where the next begins, so
        // the outline closes.
        for (int i = 0; i < kSteps; ++i) {
            const double t0 = 2 * M_PI * i / kSteps, t1 = 2 * M_PI * (i + 1) / kSteps;
            Line(p, cx + rx * std::cos(t0), cy + ry * std::sin(t0), cx + rx * std::cos(t1), cy + ry * std::sin(t1),
                 colour);
        }
    }
    p->flush();
}

void XorPolyline(int16_t area, const int32_t (*points)[2], int32_t count, uint32_t colour) {
    Plt::OverlayPainter* p = Drw_AreaPainter(area);
    if (!p || count < 2) return;
    for (int32_t i = 0; i + 1 < count; ++i) Line(p, points[i][0], points[i][1], points[i + 1][0], points[i + 1][1], colour);
    // Two points make a single line, and closing it would draw that line again and so erase it.
    if (count > 2) Line(p, points[count - 1][0], points[count - 1][1], points[0][0], points[0][1], colour);
    p->flush();
}

}  // namespace selseam
