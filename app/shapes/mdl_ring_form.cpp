/*
 * Edits a ring through two dials, one for the tube's section and one for the turn around the ring,
 * plus an inner ratio slider and a section switch. One record carries all the values: it is loaded
 * from the engine and backed up, shown in the controls, read back from them, and written to the
 * current model and shape on apply.
 */
#include "shapes/mdl_ring_form.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "core/app_state.h"
#include "vxeng_api.h"

Mdl_RingForm::Mdl_RingForm(QWidget* parent)
    : Mdl_ShapeForm(5, "Mdl_RingForm", "輪パラメータ設定", Mdl_SizeLabels::DiametersHeight, parent) {
    kindArea()->addLayout(makeRatioSlider("内径比率"));
    srot_ = makeDialGroup("断面方向", "SDivText", "分割", "SRotPicture", "SRotText", Mdl_DialClosing::Chord);
    rrot_ = makeDialGroup("回転方向", "RDivText", "分割", "RRotPicture", "RRotText", Mdl_DialClosing::Never);
    auto* row = new QHBoxLayout;
    row->addWidget(srot_.frame);
    row->addWidget(rrot_.frame);
    kindArea()->addLayout(row);
    kindArea()->addWidget(makeSectionFrame());
    sectionClicked = [this] {
        if (g_cmd.g_suppressComboClick == 0) return;
        srot_.dial->update();
        rrot_.dial->update();
    };
}

void Mdl_RingForm::Mdl_LoadShapeParam() {
    Vxi_GetRingParameter(g_sel.g_currentModel, g_sel.g_currentShape, &param_.innerRatio, &param_.sDivisions,
                         &param_.rDivisions, &param_.sStart, &param_.sEnd, &param_.rStart, &param_.rEnd,
                         &param_.section);
    Mdl_BackupShapeParam();
}

void Mdl_RingForm::Mdl_ApplyShapeParam() {
    // The setter takes the floats by address and the integers by value, while the getter needs the
    // address of every field to fill it.
    Vxi_SetRingParameter(g_sel.g_currentModel, g_sel.g_currentShape, &param_.innerRatio, param_.sDivisions,
                         param_.rDivisions, &param_.sStart, &param_.sEnd, &param_.rStart, &param_.rEnd,
                         param_.section);
}

void Mdl_RingForm::fillKindControls() {
    showRatio(param_.innerRatio);
    setSectionSwitch(param_.section, true);
    srot_.divisions->setText(QString::number(param_.sDivisions));
    rrot_.divisions->setText(QString::number(param_.rDivisions));
    srot_.angle[0]->setText(Mdl_AngleText(param_.sStart));
    srot_.angle[1]->setText(Mdl_AngleText(param_.sEnd));
    rrot_.angle[0]->setText(Mdl_AngleText(param_.rStart));
    rrot_.angle[1]->setText(Mdl_AngleText(param_.rEnd));
    srot_.dial->update();
}

void Mdl_RingForm::readKindControls() {
    param_.innerRatio = readRatio(param_.innerRatio);
    // The section takes 3 to 40 divisions and the turn 3 to 80; three is the fewest that can
    // enclose an area.
    param_.sDivisions = readCount(srot_.divisions, param_.sDivisions, 3, 40);
    param_.rDivisions = readCount(rrot_.divisions, param_.rDivisions, 3, 80);
    param_.sStart = readAngle(srot_.angle[0], param_.sStart);
    param_.sEnd = readAngle(srot_.angle[1], param_.sEnd);
    param_.rStart = readAngle(rrot_.angle[0], param_.rStart);
    param_.rEnd = readAngle(rrot_.angle[1], param_.rEnd);
    param_.section = sectionSwitch();
}

// Mdl_RestoreShapeParam only copies the record back and repaints nothing, so both dials are
// repainted here.
void Mdl_RingForm::redrawAfterRestore() {
    rrot_.dial->update();
    srot_.dial->update();
}
