/*
 * Passes views to and from the engine, fills the view-name combo, and parks a view, or a centre
 * with its unit factor, in g_cam to be put back later. Cam_GetView must run before Cam_SetView,
 * and Cam_KeepCenter before Cam_RestoreCenter; each pair shares one slot, so a second save
 * overwrites the first.
 */
#include "core/cam_camera.h"

#include <QComboBox>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/utl_input.h"
#include "platform/vx_binding.h"

CamGlobals g_cam;

namespace {

const char* const kFixedTexts[kCamFixedViews] = {"保存時の視点", "真上から",       "正面から20°",   "左側から20°",
                                                 "右側から20°",  "斜め 左から 45°", "斜め 右から 45°"};

// The slight asymmetries of the diagonal views are as the views were always
// stored.
const float kFixedDirections[kCamFixedViews][3] = {
    {0, 0, 0},
    {0, 0.01f, -0.9f},
    {0, 4.5557f, -1.6581f},
    {4.5557f, 0, -1.6581f},
    {-4.5557f, 0, -1.6581f},
    {2.424f, 2.4241f, -3.4281f},
    {-2.4241f, 2.424f, -3.4281f},
};

}  // namespace

const char* Cam_FixedViewText(int n) { return n >= 1 && n <= kCamFixedViews ? kFixedTexts[n - 1] : ""; }

// Counts from 1, so 3 gives the row at index 2. View 1 has a text but no direction: it yields null
// like a number out of range, and callers must test for that.
const float* Cam_FixedViewDirection(int n) {
    return n >= 2 && n <= kCamFixedViews ? kFixedDirections[n - 1] : nullptr;
}

int32_t Cam_ReadView(int32_t row, int32_t column, CamView& v) {
    return Vxi_GetView(row, column, v.eye, v.direction, &v.fieldOfView, &v.roll, &v.distance, nullptr);
}

int32_t Cam_WriteCurrentView(const CamView& v) {
    const vxb::EngineText name(QString::fromUtf8("現在の視点"));
    return Vxi_SetView(0, 0, v.eye, v.direction, v.fieldOfView, v.roll, v.distance, name.c_str());
}

void Cam_FillViewNameCombo() {
    auto* combo = qobject_cast<QComboBox*>(Ui()[Ctl("ViewNameCombo", 1)].object());
    if (!combo) return;
    // The combo's handler listens to the user's choices only, so the refill
    // applies no view (entry 0 is the view already shown).
    combo->clear();
    {
        vxb::EngineString name;
        // On a negative index no current entry is added, and the list starts with fixed view 1.
        const int32_t current = Vxi_GetViewNameTop(0, name.out());
        if (current >= 0) combo->addItem(name.text(), current);
    }
    // The item data is the negated number, -3 for view 3, while engine views carry their index of
    // 0 or more; the sign tells the two apart.
    for (int n = 1; n <= kCamFixedViews; ++n) combo->addItem(QString::fromUtf8(Cam_FixedViewText(n)), -n);
    vxb::EngineString name;
    for (int32_t i = Vxi_GetViewNameTop(1, name.out()); i >= 0; i = Vxi_GetViewNameNext(1, name.out()))
        combo->addItem(name.text(), i);
    if (combo->count() > 0) combo->setCurrentIndex(0);
}

void Cam_KeepCenter() {
    Vxi_GetTheCenter(g_cam.keptCenter);
    Vxi_GetUnitFactor(&g_cam.keptUnitFactor);
}

void Cam_RestoreCenter() {
    Vxi_SetTheCenter(g_cam.keptCenter);
    Vxi_SetUnitFactor(&g_cam.keptUnitFactor);
}

void Cam_GetView() { Cam_ReadView(0, 0, g_cam.savedView); }

// Rewrites the menu caption as well, since the restored field of view may differ from the one
// shown.
void Cam_SetView() {
    Cam_WriteCurrentView(g_cam.savedView);
    Ui()[QStringLiteral("FovyMenu")].setCaption(QString::fromUtf8("画角(") +
                                               Utl_FormatNumber(g_cam.savedView.fieldOfView, QStringLiteral("##0.00")) +
                                               QString::fromUtf8("°) (&F)"));
}
