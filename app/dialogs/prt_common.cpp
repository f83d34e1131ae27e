/*
 * Measures a parts item through the engine, hands window stacking on to Fdl_LevWindowStacking and
 * builds push buttons, with g_prtHooks as the shared set of callbacks.
 */
#include "dialogs/prt_common.h"

#include <QPushButton>

#include <cmath>

#include "dialogs/fdl_common.h"
#include "vxeng_api.h"

PrtHooks g_prtHooks;

void Prt_PartsExtent(int32_t parts, float extent[3]) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    // Both corners must be read: if either call fails, all three axes become 0 instead of mixing a
    // real corner with a zero one.
    const bool ok = Vxi_GetPartsBoundary(parts, 2, lo) >= 0 && Vxi_GetPartsBoundary(parts, 3, hi) >= 0;
    for (int i = 0; i < 3; ++i) {
        const float e = ok ? hi[i] - lo[i] : 0.0f;
        // An empty item's bounds may be turned inside out; that is no extent.
        extent[i] = std::isfinite(e) && e > 0 ? e : 0.0f;
    }
}

void Prt_LevWindowStacking(bool dialogLoading) { Fdl_LevWindowStacking(dialogLoading); }

QPushButton* Prt_Button(QWidget* parent, const char* caption, const char* name, bool isDefault) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setDefault(isDefault);
    b->setAutoDefault(isDefault);
    return b;
}
