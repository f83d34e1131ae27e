#include "core/sel_seam.h"

#include <cmath>

#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "vxeng_api.h"

namespace selseam {

void RedrawAll() {
    if (MainWindow* w = MainWindow::instance())
        for (int a : {3, 0, 1, 2})
            if (DrawArea* d = w->drawArea(a); d && d->isVisible()) d->redraw();
}

void RefreshViews(int16_t) { RedrawAll(); }

void ToVirtual(int16_t area, float x, float y, float* point, float* direction, float* origin) {
    Vxi_GetVirtualCoordinates(area, &x, &y, point);
    static const float kDirs[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}};
    for (int i = 0; i < 3; ++i) {
        origin[i] = point[i];
        direction[i] = area >= 0 && area < 3 ? kDirs[area][i] : 0.0f;
    }
}

void SnapToGrid(int16_t mode, int16_t axis, float* point) {
    if (mode != 0) return;
    float interval = 0;
    if (Vxi_GetGridInterval(&interval) < 0 || interval <= 0) return;
    for (int i = 0; i < 3; ++i)
        if (axis & (1 << i)) point[i] = std::round(point[i] / interval) * interval;
}

int16_t PersMovePlane() { return 0; }

int32_t AreaPixelWidth(int16_t area) {
    MainWindow* w = MainWindow::instance();
    DrawArea* d = w ? w->drawArea(area) : nullptr;
    return d ? d->deviceSize().width() : 0;
}

void ApplyPartsHandles(int32_t parts) {
    int32_t a = 7, b = 7, c = 7;
    Vxi_GetPartsHandleControlSW(parts, &a, &b, &c);
    Vxi_SetHandleControlSW(a, b, c);
}

int16_t OverlayKind() { return 0; }
bool ScheduleActive() { return false; }
bool PressIgnored(int16_t) { return false; }
void SetButtonHeld(bool) {}
void DragMoved(int16_t) {}
void PressOrRelease(int16_t) {}
void XorLine(int16_t, int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void XorRect(int16_t, int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void XorEllipse(int16_t, int32_t, int32_t, float, float, uint32_t) {}
void XorPolyline(int16_t, const int32_t (*)[2], int32_t, uint32_t) {}

}  // namespace selseam
