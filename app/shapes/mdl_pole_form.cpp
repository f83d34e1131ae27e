/*
 * Edits the top ratio, corner count and section switch of the current shape. Values travel from
 * the engine into param_, from there into the controls, back through readKindControls and out
 * again with Mdl_ApplyShapeParam. Leaving the corner box or pressing Enter in it triggers a
 * reading of all controls.
 */
#include "shapes/mdl_pole_form.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "core/app_state.h"
#include "core/utl_input.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

Mdl_PoleForm::Mdl_PoleForm(QWidget* parent)
    : Mdl_ShapeForm(4, "Mdl_PoleForm", "角柱/角錐ﾊﾟﾗﾒｰﾀ設定", Mdl_SizeLabels::WidthDepthHeight, parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("角数"), this));
    squareValue_ = numberBox(QStringLiteral("SquareValue"));
    row->addWidget(squareValue_);
    row->addStretch(1);
    kindArea()->addLayout(row);
    kindArea()->addLayout(makeRatioSlider("上面比率"));
    kindArea()->addWidget(makeSectionFrame());
    onEnterOrLeave(squareValue_, [this] { Mdl_ReadControls(); });
}

// The backup is taken straight after loading, so change detection and restore refer to the values
// the engine delivered.
void Mdl_PoleForm::Mdl_LoadShapeParam() {
    Vxi_GetPoleParameter(g_sel.g_currentModel, g_sel.g_currentShape, &param_.topRatio, &param_.corners,
                         &param_.section);
    Mdl_BackupShapeParam();
}

void Mdl_PoleForm::Mdl_ApplyShapeParam() {
    Vxi_SetPoleParameter(g_sel.g_currentModel, g_sel.g_currentShape, &param_.topRatio, param_.corners,
                         param_.section);
}

void Mdl_PoleForm::fillKindControls() {
    showRatio(param_.topRatio);
    squareValue_->setText(QString::number(param_.corners));
    setSectionSwitch(param_.section, false);
}

void Mdl_PoleForm::readKindControls() {
    param_.topRatio = readRatio(param_.topRatio);
    // The limits 3 and 100 go to readCount together with the present count; validate checks only
    // the lower one.
    param_.corners = readCount(squareValue_, param_.corners, 3, 100);
    param_.section = sectionSwitch();
}

// Judges the typed text itself, not param_.corners. "6abc" is cut to "6" and passes, "2.9" fails
// because nothing is rounded first, and an empty box counts as 0 and fails.
bool Mdl_PoleForm::validate(bool ok) {
    // The number at the start of the text; none counts as 0.
    const QString text = squareValue_->text().trimmed();
    qsizetype n = 0;
    // A sign is accepted only as the first character, so "5-3" is read as 5.
    while (n < text.size() && (text[n].isDigit() || (n == 0 && (text[n] == u'-' || text[n] == u'+')) ||
                               text[n] == u'.'))
        ++n;
    const double corners = Utl_ParseNumber(text.left(n)).value_or(0.0);
    if (corners >= 3) return true;
    // `ok` changes only the wording. Whichever button is pressed, validation fails and the box
    // gets the focus with its text selected for retyping.
    Plt::ShowMessage(this, QStringLiteral("確認"),
                     ok ? QStringLiteral("角数は３以上を指定して下さい") : QStringLiteral("角数は3以上を指定して下さい"),
                     Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo, Plt::MsgAnswer::Yes);
    squareValue_->setFocus();
    squareValue_->selectAll();
    return false;
}
