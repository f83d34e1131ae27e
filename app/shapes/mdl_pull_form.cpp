/*
 * Loads the outline of an extruded shape from the engine into the shared g_shp.g_section and then
 * backs it up.
 */
#include "shapes/mdl_pull_form.h"

#include <algorithm>

#include "core/app_state.h"
#include "vxeng_api.h"

Mdl_PullForm::Mdl_PullForm(QWidget* parent)
    : Mdl_OutlineForm(7, "Mdl_PullForm", "押し出しパラメータ設定", Mdl_SizeLabels::WidthDepthHeight, parent) {
    addOutlineControls();
}

void Mdl_PullForm::Mdl_LoadShapeParam() {
    const int32_t model = g_sel.g_currentModel, shape = g_sel.g_currentShape;
    int32_t count = 0;
    Vxi_GetPullPointNum(model, shape, &count);
    count = std::max(count, 0);
    // One spare element keeps the arrays from being empty: a count of 0 still gives two floats and
    // one flag.
    QVector<float> xy(2 * (count + 1));
    QVector<int32_t> flags(count + 1);
    VxArray points{8, count + 1, xy.data()}, fl{4, count + 1, flags.data()};
    section_ = 0;
    Vxi_GetPullParameter(model, shape, &section_, count, &points, &fl);
    g_shp.g_section = SectionFromArrays(count, xy, flags);
    Mdl_BackupShapeParam();
}
