/*
 * Builds a path of two views in the engine and returns its row, or -1 when a view cannot be made
 * or set.
 */
#include "support/walk_path.h"

#include "vxeng_api.h"

int32_t TwoKeyWalkPath() {
    const int32_t path = Vxi_CreateLead();
    const float eyes[2][3] = {{0, -6000, 1500}, {0, -4000, 1500}}, dir[3] = {0, 1, -0.2f};
    for (int k = 0; k < 2; ++k) {
        const int32_t key = Vxi_CreateView(path);
        if (key < 0 || Vxi_SetViewWithTime(path, key, eyes[k], dir, 40, 0, 1000, k == 0 ? 1.0 : 0.0) != 0) return -1;
    }
    return path;
}
