/*
 * Keeps the two mesh switches of a polygon shape in one record: loading fills it from the engine,
 * the check boxes show it and are read back into it, and applying writes it to the current model
 * and shape.
 */
#include "shapes/mdl_polygon_form.h"

#include <QBoxLayout>
#include <QCheckBox>

#include "core/app_state.h"
#include "vxeng_api.h"

Mdl_PolygonForm::Mdl_PolygonForm(QWidget* parent)
    : Mdl_ShapeForm(0, "Mdl_PolygonForm", "多面体パラメータ設定", Mdl_SizeLabels::WidthDepthHeight, parent) {
    smooth_ = new QCheckBox(QStringLiteral("スムーズ化"), this);
    smooth_->setObjectName(QStringLiteral("SmoothSwitch"));
    backculling_ = new QCheckBox(QStringLiteral("裏向き面を表示しない"), this);
    backculling_->setObjectName(QStringLiteral("BackcullingSwitch"));
    kindArea()->addWidget(smooth_);
    kindArea()->addWidget(backculling_);
}

void Mdl_PolygonForm::Mdl_LoadShapeParam() {
    Vxi_GetPolygonParameter(g_sel.g_currentModel, g_sel.g_currentShape, &param_.smoothing, &param_.hideBackFaces);
    // The backup is taken right after loading, so Mdl_ShapeParamChanged reports no change until a
    // check box is read back with another state.
    Mdl_BackupShapeParam();
}

void Mdl_PolygonForm::Mdl_ApplyShapeParam() {
    Vxi_SetPolygonParameter(g_sel.g_currentModel, g_sel.g_currentShape, param_.smoothing, param_.hideBackFaces);
}

void Mdl_PolygonForm::fillKindControls() {
    smooth_->setChecked(param_.smoothing != 0);
    backculling_->setChecked(param_.hideBackFaces != 0);
}

void Mdl_PolygonForm::readKindControls() {
    param_.smoothing = smooth_->isChecked() ? 1 : 0;
    param_.hideBackFaces = backculling_->isChecked() ? 1 : 0;
}
