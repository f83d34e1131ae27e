/*
 * Draws the areas and decides which of them a change reaches. The Drw_Redraw functions set
 * g_forceRedraw, send the area sizes to the engine and pass each visible area to Drw_DrawView,
 * which has the host render it and then adds the marks. The drag functions only record the area
 * and phase in g_drw and work the timer; Drw_RefreshViews reads that phase to choose the areas.
 */
#include "core/drw_redraw.h"

#include "core/app_state.h"
#include "core/drw_overlay.h"
#include "platform/vx_binding.h"
#include "platform/overlay_painter.h"
#include "vxeng_api.h"

DrwOverlayHooks g_drwOverlayHooks;
DrwRedrawTimer g_drwRedrawTimer;

namespace {

DrwAreaHost* g_host = nullptr;

constexpr int16_t kWalkThrough = 15;
constexpr int16_t kMeasure = 19;

bool Visible(int area) { return g_host && g_host->areaVisible(area); }

// With this bit set, a change in one area also redraws the areas it would otherwise leave alone;
// in the plain branch of Drw_RefreshViews kind 4 still stays with the orthographic areas.
bool ShadeAll() { return (g_mai.g_shadingFlags & 4) != 0; }

void DrawVisible(std::initializer_list<int16_t> order) {
    for (int16_t a : order)
        if (Visible(a)) Drw_DrawView(a);
}

}  // namespace

void Drw_SetHost(DrwAreaHost* host) { g_host = host; }
DrwAreaHost* Drw_Host() { return g_host; }

void Drw_SetClippingVolume() {
    // Width and height in pairs, so area 2 lies at s[4] and s[5]; without a host all eight stay 0.
    int32_t s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int a = 0; a < 4 && g_host; ++a) {
        const QSize size = g_host->areaSize(a);
        s[2 * a] = size.width();
        s[2 * a + 1] = size.height();
    }
    Vxi_SetClippingVolume(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
}

void Drw_RedrawView(int16_t area) {
    g_drw.g_forceRedraw = 0;
    Drw_SetClippingVolume();
    if (area >= 0 && area <= 3 && Visible(area)) Drw_DrawView(area);
}

void Drw_RedrawOrtho() {
    g_drw.g_forceRedraw = 0;
    Drw_SetClippingVolume();
    DrawVisible({0, 1, 2});
}

void Drw_RedrawAll() {
    g_drw.g_forceRedraw = 0;
    Drw_SetClippingVolume();
    DrawVisible({3, 0, 1, 2});
}

void Drw_RedrawAllForce() {
    // Drw_DrawView skips a clean area while this is 1, so all areas are marked dirty first. An
    // area that is hidden now keeps its mark until it is drawn.
    g_drw.g_forceRedraw = 1;
    for (int16_t& dirty : g_drw.g_viewDirty) dirty = 1;
    Drw_SetClippingVolume();
    DrawVisible({3, 0, 1, 2});
}

void Drw_RefreshViews(int16_t kind) {
    g_drw.g_forceRedraw = 0;
    // Walk-through and this pair of view modes redraw by kind even in the middle of a drag.
    const bool plain = g_drw.g_dragRedrawPhase == 0 || g_cmd.g_editState == kWalkThrough ||
                       (g_viewModes.g_zoomClickMode == 0 && g_viewModes.g_orthoDragMode == 2);
    if (plain) {
        if (kind == 4)
            Drw_RedrawOrtho();
        else if (kind == 5 || ShadeAll())
            Drw_RedrawAll();
        else if (kind == 3)
            Drw_RedrawView(3);
        else
            Drw_RedrawOrtho();
        return;
    }
    if (g_drw.g_dragRedrawPhase == 1) {
        Drw_RedrawView(g_drw.g_dragView);
        return;
    }
    // The pointer rests, and the dragged area is already up to date. After a drag in area 1 the
    // tick passes kind 1: areas 0 and 2 are drawn, and area 3 only when ShadeAll() holds.
    for (int16_t c = 0; c <= 3; ++c) {
        if (c == g_drw.g_dragView) continue;
        const bool needed = kind == 5 || ShadeAll() || (kind == 4 && c <= 2) || (kind == 3 && c == 3) ||
                            (kind >= 0 && kind <= 2 && c <= 2);
        if (needed) Drw_RedrawView(c);
    }
    g_drw.g_dragRedrawPhase = 0;
}

void Drw_DrawView(int16_t area) {
    if (!g_host || area < 0 || area > 3 || g_host->windowMinimized()) return;
    // A half-read scene is never drawn; the area is drawn after the load.
    if (vxb::SceneLoading()) {
        g_drw.g_viewDirty[area] = 1;
        return;
    }
    const QPoint pos = g_host->windowPos();
    if (pos.x() != g_drw.g_lastWindowPos[0] || pos.y() != g_drw.g_lastWindowPos[1]) {
        // A move concerns all four surfaces, but each is put back only when its own area is next
        // drawn, so the marks outlive this call.
        for (int16_t& mark : g_drw.g_areaReshow) mark = 1;
        g_drw.g_lastWindowPos[0] = pos.x();
        g_drw.g_lastWindowPos[1] = pos.y();
    }
    if (g_drw.g_areaReshow[area] == 1) {
        g_host->reshowArea(area);
        g_drw.g_areaReshow[area] = 0;
    }
    // Tested after the reshow, so that a clean area still gets its surface back in place.
    if (g_drw.g_forceRedraw == 1 && g_drw.g_viewDirty[area] == 0) return;

    const int32_t result = g_host->renderArea(area);
    Drw_DrawViewFrame(area);
    g_drw.g_viewDirty[area] = 0;

    if (area <= 2) {
        const DrwOverlayHooks& h = g_drwOverlayHooks;
        if (g_drw.g_overlayKind == 1 && h.sweepRoute) h.sweepRoute(area);
        if (g_drw.g_overlayKind == 4 && h.removalPath) h.removalPath(area);
        if (g_cmd.g_editState == kWalkThrough && h.recordedPath) h.recordedPath(area);
        if (g_drw.g_scheduleActive != 0 && h.schedulePaths) h.schedulePaths(area);
        if (h.baseMarks) h.baseMarks(area);
    }
    if (g_cmd.g_editState == kMeasure && g_mai.measureClickCount == 1 && g_mai.measureClickPane == area)
        Drw_DrawMeasureLine(area);
    // When several areas are drawn in a row, the result of the last one remains.
    g_drw.ActionInProgress = result;
    if (g_drwOverlayHooks.targetCross) g_drwOverlayHooks.targetCross();
    if (Plt::OverlayPainter* p = g_host->overlay(area)) p->flush();
}

bool Drw_ViewUsable(int32_t area) {
    if (!g_host || area < 0 || area > 3 || !g_host->areaVisible(area)) return false;
    const QSize s = g_host->areaSize(area);
    return s.width() > 0 && s.height() > 0;
}

void Drw_DragMoved(int16_t area) {
    g_drw.g_dragView = area;
    g_drw.g_dragRedrawPhase = 1;
    if (g_drwRedrawTimer.start) g_drwRedrawTimer.start(kDragRestMs);
}

void Drw_PressOrRelease(int16_t area) {
    // Stopping the timer and going back to phase 0 makes the next Drw_RefreshViews redraw by kind
    // again.
    if (g_drwRedrawTimer.stop) g_drwRedrawTimer.stop();
    g_drw.g_dragView = area;
    g_drw.g_dragRedrawPhase = 0;
}

void Drw_CameraClickReleased() {
    // Treated like a drag in the perspective area, with a shorter rest before the tick.
    g_drw.g_dragView = 3;
    g_drw.g_dragRedrawPhase = 1;
    if (g_drwRedrawTimer.start) g_drwRedrawTimer.start(kCameraClickRestMs);
}

void Drw_RedrawTimerTick() {
    if (g_drwRedrawTimer.stop) g_drwRedrawTimer.stop();
    // A tick that comes after a press or release has ended the drag does nothing.
    if (g_drw.g_dragRedrawPhase != 1) return;
    g_drw.g_dragRedrawPhase = 2;
    // The area number serves as the change kind, as kinds 0 to 3 name single areas.
    Drw_RefreshViews(g_drw.g_dragView);
}
