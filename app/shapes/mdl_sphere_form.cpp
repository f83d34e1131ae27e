/*
 * The sphere's divisions, angle ranges and section switch are kept in param_, which the frame's
 * steps fill from the engine, show, read back and apply. The two dials draw from the same boxes
 * the user types into, so a changed value has to be followed by a dial update. backup_ holds the
 * opening state for Restore and for the change test at OK.
 */
#include "shapes/mdl_sphere_form.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "core/app_state.h"
#include "vxeng_api.h"

Mdl_SphereForm::Mdl_SphereForm(QWidget* parent)
    : Mdl_ShapeForm(1, "Mdl_SphereForm", "球パラメータ設定", Mdl_SizeLabels::Diameters, parent) {
    vrot_ = makeDialGroup("縦断面", "VDivText", "分割", "VRotPicture", "VRotText", Mdl_DialClosing::Latitude);
    // Leaving this division box does not read it by itself, but its text is still taken when
    // another box triggers Mdl_ReadControls.
    hrot_ = makeDialGroup("横断面", "HDivText", "分割", "HRotPicture", "HRotText", Mdl_DialClosing::Radii,
                          /*divOnLeave=*/false);
    auto* row = new QHBoxLayout;
    row->addWidget(vrot_.frame);
    row->addWidget(hrot_.frame);
    kindArea()->addLayout(row);
    kindArea()->addWidget(makeSectionFrame());
    // Both dials ask the section switch whether to draw closed, so a click on it has to repaint
    // both.
    sectionClicked = [this] {
        vrot_.dial->update();
        hrot_.dial->update();
    };
}

void Mdl_SphereForm::Mdl_LoadShapeParam() {
    Vxi_GetSphereParameter(g_sel.g_currentModel, g_sel.g_currentShape, &param_.vDivisions, &param_.hDivisions,
                           &param_.upper, &param_.lower, &param_.start, &param_.end, &param_.section);
    // The backup must follow the engine call, or Restore would bring back the default values.
    Mdl_BackupShapeParam();
}

void Mdl_SphereForm::Mdl_ApplyShapeParam() {
    Vxi_SetSphereParameter(g_sel.g_currentModel, g_sel.g_currentShape, param_.vDivisions, param_.hDivisions,
                           &param_.upper, &param_.lower, &param_.start, &param_.end, param_.section);
}

void Mdl_SphereForm::fillKindControls() {
    vrot_.divisions->setText(QString::number(param_.vDivisions));
    hrot_.divisions->setText(QString::number(param_.hDivisions));
    vrot_.angle[0]->setText(Mdl_AngleText(param_.upper));
    vrot_.angle[1]->setText(Mdl_AngleText(param_.lower));
    hrot_.angle[0]->setText(Mdl_AngleText(param_.start));
    hrot_.angle[1]->setText(Mdl_AngleText(param_.end));
    // Unsuppressed, so a changed switch also runs sectionClicked and repaints both dials.
    setSectionSwitch(param_.section, false);
    vrot_.dial->update();
}

void Mdl_SphereForm::readKindControls() {
    // At least 2 divisions are asked for in both directions, with upper limits of 50 and 80.
    param_.vDivisions = readCount(vrot_.divisions, param_.vDivisions, 2, 50);
    param_.hDivisions = readCount(hrot_.divisions, param_.hDivisions, 2, 80);
    param_.upper = readAngle(vrot_.angle[0], param_.upper);
    param_.lower = readAngle(vrot_.angle[1], param_.lower);
    param_.start = readAngle(hrot_.angle[0], param_.start);
    param_.end = readAngle(hrot_.angle[1], param_.end);
    param_.section = sectionSwitch();
}

void Mdl_SphereForm::redrawAfterRestore() {
    vrot_.dial->update();
    hrot_.dial->update();
}

void Mdl_SphereForm::beforeCreatedShapeDeleted() { Vxi_SetHandleControlSW(7, 7, 7); }
