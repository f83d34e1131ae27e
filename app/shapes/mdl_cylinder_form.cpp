/*
 * Passes the cylinder's values between the engine, param_ and the controls: loading fills param_
 * and its backup, fillKindControls shows param_, readKindControls takes the controls back into it,
 * and Mdl_ApplyShapeParam sends it to the engine for the current shape. The constructor makes the
 * controls that these steps use.
 */
#include "shapes/mdl_cylinder_form.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "core/app_state.h"
#include "vxeng_api.h"

Mdl_CylinderForm::Mdl_CylinderForm(QWidget* parent)
    : Mdl_ShapeForm(3, "Mdl_CylinderForm", "円柱/円錐ﾊﾟﾗﾒｰﾀ設定", Mdl_SizeLabels::DiametersHeight, parent) {
    kindArea()->addLayout(makeRatioSlider("上面半径比率"));
    hrot_ = makeDialGroup(nullptr, "DivText", "分割数", "HRotPicture", "HRotText", Mdl_DialClosing::Radii);
    kindArea()->addWidget(hrot_.frame);
    kindArea()->addWidget(makeSectionFrame());
    sectionClicked = [this] {
        if (g_cmd.g_suppressComboClick != 0) hrot_.dial->update();
    };
}

void Mdl_CylinderForm::Mdl_LoadShapeParam() {
    Vxi_GetCylinderParameter(g_sel.g_currentModel, g_sel.g_currentShape, &param_.topRatio, &param_.divisions,
                             &param_.start, &param_.end, &param_.section);
    // Backed up at once, so that a freshly loaded shape counts as unchanged.
    Mdl_BackupShapeParam();
}

void Mdl_CylinderForm::Mdl_ApplyShapeParam() {
    Vxi_SetCylinderParameter(g_sel.g_currentModel, g_sel.g_currentShape, &param_.topRatio, param_.divisions,
                             &param_.start, &param_.end, param_.section);
}

void Mdl_CylinderForm::fillKindControls() {
    hrot_.divisions->setText(QString::number(param_.divisions));
    hrot_.angle[0]->setText(Mdl_AngleText(param_.start));
    hrot_.angle[1]->setText(Mdl_AngleText(param_.end));
    showRatio(param_.topRatio);
    setSectionSwitch(param_.section, true);
    // The dial draws from the boxes and does not watch them, so it is repainted after they are
    // filled.
    hrot_.dial->update();
}

void Mdl_CylinderForm::readKindControls() {
    param_.topRatio = readRatio(param_.topRatio);
    param_.divisions = readCount(hrot_.divisions, param_.divisions, 3, 80);
    param_.start = readAngle(hrot_.angle[0], param_.start);
    param_.end = readAngle(hrot_.angle[1], param_.end);
    param_.section = sectionSwitch();
}
