/*
 * Converts between window pixels and scene points through the engine and snaps points to its grid.
 * In the perspective area a pick ray starts at the eye; in the orthographic ones it starts at the
 * point itself and follows the fixed view direction.
 */
#include "core/drw_coords.h"

#include "platform/vx_binding.h"
#include "vxeng_api.h"

void Drw_ToVirtual(int16_t area, float x, float y, float* point, float* direction, float* origin) {
    Vxi_GetVirtualCoordinates(area, &x, &y, point);
    if (area == 3) {
        float eye[3] = {0, 0, 0};
        Vxi_GetView(0, 0, eye, nullptr, nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 3; ++i) {
            origin[i] = eye[i];
            direction[i] = point[i] - eye[i];
        }
        return;
    }
    // For any other area number only the point has been requested; origin and direction are not
    // written.
    if (area < 0 || area > 2) return;
    // The front view looks along +Y, the side view along -X, the top view down.
    static constexpr float kLook[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}};
    for (int i = 0; i < 3; ++i) {
        origin[i] = point[i];
        direction[i] = kLook[area][i];
    }
}

void Drw_PosInPers(float x, float y, float z, int32_t* windowX, int32_t* windowY) {
    const float point[3] = {x, y, z};
    Vxi_GetPosInWindow(3, point, windowX, windowY);
}

void Drw_SnapToGrid(int16_t mode, int16_t axis, float* point) {
    if (mode < 0 || mode > 2) return;
    float interval = 0;
    Vxi_GetGridInterval(&interval);
    float snapped[3];
    // When the adjustment fails the point keeps its coordinates.
    if (vxb::AdjustToGrid(point, interval, snapped) < 0) return;
    for (int i = 0; i < 3; ++i) {
        // In mode 0 an axis value of 5 (1 + 4) snaps X and Z; in mode 2 an axis value of 1 snaps
        // the same two.
        const bool take = mode == 0 ? (axis & (1 << i)) != 0 : mode == 1 ? axis == i : axis != i;
        if (take) point[i] = snapped[i];
    }
}
