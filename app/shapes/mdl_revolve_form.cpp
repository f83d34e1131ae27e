/*
 * Edits a profile turned about an axis. The divisions, angle range and smoothing live in param_,
 * while the outline goes to the shared g_shp.g_section and the section switch to section_. Loading
 * fills all of these and then backs them up. Filling and reading the controls, backup, restore and
 * the change test each treat param_ here first and then call the outline base class for the rest.
 */
#include "shapes/mdl_revolve_form.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

#include "core/app_state.h"
#include "core/control_set.h"
#include "vxeng_api.h"

Mdl_RevolveForm::Mdl_RevolveForm(QWidget* parent)
    : Mdl_OutlineForm(6, "Mdl_RevolveForm", "回転体パラメータ設定", Mdl_SizeLabels::DiametersHeight, parent) {
    hrot_ = makeDialGroup(nullptr, "DivText", "分割数", "HRotPicture", "HRotText", Mdl_DialClosing::Never);
    kindArea()->addWidget(hrot_.frame);

    auto* frame = new QGroupBox(QString::fromUtf8("回転方向"), this);
    frame->setObjectName(QStringLiteral("RevolveSmoothingFrame"));
    auto* row = new QHBoxLayout(frame);
    auto* label = new QLabel(QString::fromUtf8("ｽﾑｰｼﾞﾝｸﾞﾌﾗｸﾞ"), frame);
    label->setObjectName(QStringLiteral("Label1"));
    row->addWidget(label);
    smoothGroup_ = new QButtonGroup(this);
    const char* const captions[2] = {"OFF", "ON"};
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(captions[i]), frame);
        option->setObjectName(Ctl("RevolveSmoothingOption", i));
        option->installEventFilter(this);
        smoothGroup_->addButton(option, i);
        row->addWidget(option);
    }
    smoothGroup_->button(1)->setChecked(true);
    kindArea()->addWidget(frame);

    addOutlineControls();
    // The section switch never closes this dial; a click just redraws it.
    sectionClicked = [this] { hrot_.dial->update(); };
}

void Mdl_RevolveForm::Mdl_LoadShapeParam() {
    const int32_t model = g_sel.g_currentModel, shape = g_sel.g_currentShape;
    int32_t count = 0;
    Vxi_GetRevolvePointNum(model, shape, &count);
    // A negative count is treated as an empty outline, and the extra element keeps both arrays
    // from being empty. With 3 points xy holds 8 floats and flags 4 entries.
    count = std::max(count, 0);
    QVector<float> xy(2 * (count + 1));
    QVector<int32_t> flags(count + 1);
    // Each VxArray starts with the size of one element in bytes: 8 for a pair of floats, 4 for a
    // flag.
    VxArray points{8, count + 1, xy.data()}, fl{4, count + 1, flags.data()};
    Vxi_GetRevolveParameter(model, shape, &param_.divisions, &param_.start, &param_.end, &param_.smoothing,
                            &section_, count, &points, &fl);
    g_shp.g_section = SectionFromArrays(count, xy, flags);
    Mdl_BackupShapeParam();
}

void Mdl_RevolveForm::Mdl_BackupShapeParam() {
    backup_ = param_;
    backupOutline();
}

void Mdl_RevolveForm::Mdl_RestoreShapeParam() {
    param_ = backup_;
    restoreOutline();
}

bool Mdl_RevolveForm::Mdl_ShapeParamChanged() const {
    return !(param_ == backup_) || Mdl_OutlineForm::Mdl_ShapeParamChanged();
}

void Mdl_RevolveForm::fillKindControls() {
    hrot_.divisions->setText(QString::number(param_.divisions));
    hrot_.angle[0]->setText(Mdl_AngleText(param_.start));
    hrot_.angle[1]->setText(Mdl_AngleText(param_.end));
    smoothGroup_->button(param_.smoothing == 0 ? 0 : 1)->setChecked(true);
    Mdl_OutlineForm::fillKindControls();
    hrot_.dial->update();
}

void Mdl_RevolveForm::readKindControls() {
    param_.divisions = readCount(hrot_.divisions, param_.divisions, 2, 80);
    param_.start = readAngle(hrot_.angle[0], param_.start);
    param_.end = readAngle(hrot_.angle[1], param_.end);
    // checkedId gives -1 when no button is checked, so that case counts as ON together with id 1.
    param_.smoothing = smoothGroup_->checkedId() == 0 ? 0 : 1;
    Mdl_OutlineForm::readKindControls();
}

void Mdl_RevolveForm::redrawAfterRestore() { hrot_.dial->update(); }

// Takes the parameters from what the controls show at this moment, without range checks, while
// recordParams takes them from the stored record. Text that is not a number gives 0, as toInt and
// toFloat do on failure.
ShpOwnerParams Mdl_RevolveForm::controlParams() const {
    ShpOwnerParams p = Mdl_OutlineForm::controlParams();
    p.divisions = hrot_.divisions->text().trimmed().toInt();
    p.startAngle = hrot_.angle[0]->text().trimmed().toFloat();
    p.endAngle = hrot_.angle[1]->text().trimmed().toFloat();
    p.smoothing = smoothGroup_->checkedId() == 0 ? 0 : 1;
    return p;
}

ShpOwnerParams Mdl_RevolveForm::recordParams() const {
    ShpOwnerParams p = Mdl_OutlineForm::recordParams();
    p.divisions = param_.divisions;
    p.startAngle = param_.start;
    p.endAngle = param_.end;
    p.smoothing = param_.smoothing;
    return p;
}

// The null test covers events that arrive before the constructor has created smoothGroup_. Other
// keys and other widgets go on to the base class filter.
bool Mdl_RevolveForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a smoothing option is swallowed.
    if (event->type() == QEvent::KeyPress && smoothGroup_ &&
        smoothGroup_->buttons().contains(qobject_cast<QAbstractButton*>(watched))) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return Mdl_OutlineForm::eventFilter(watched, event);
}
