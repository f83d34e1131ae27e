/*
 * Runs a modal dialog over four object palette settings and copies them back when it is accepted.
 * SetPaletteMdl builds the form, whose constructor fills the widgets from g_palSettings.dxf, and
 * okClicked stores them again. Slots 0 to 2 of that array hold 0 or 1 for the check boxes and slot
 * 3 holds the unit's list index, so the captions must keep the order of the slots.
 */
#include "materials/pal_mdl_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/drw_redraw.h"
#include "core/mai_shell.h"
#include "platform/modal_forms.h"
#include "platform/window_place.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Cancel and the close button in the title bar both reject the dialog, which leaves the settings
// alone and leads to the forced redraw.
void Pal_MdlForm::SetPaletteMdl(int16_t& result) {
    result = 0;
    Pal_MdlForm form(Mai_Window());
    if (Plt::RunModal(form) == QDialog::Accepted) {
        result = 1;
    } else {
        Drw_RedrawAllForce();
    }
}

Pal_MdlForm::Pal_MdlForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Pal_MdlForm"));
    setWindowTitle(U("パレット設定－オブジェクト"));
    setMinimumWidth(Plt::TitleWidth(this));  // the whole caption in the title bar
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(U("ＤＸＦファイル設定"), this));
    auto* types = new QGroupBox(U("読込みデータ"), this);
    types->setObjectName(QStringLiteral("DxfTypeFrame"));
    auto* tl = new QVBoxLayout(types);
    const char* const captions[3] = {"３ＤＦＡＣＥ", "３Ｄ多角形", "３Ｄメッシュ"};
    for (int i = 0; i < 3; ++i) {
        dxfType_[i] = new QCheckBox(U(captions[i]), types);
        dxfType_[i]->setObjectName(QStringLiteral("DxfType_%1").arg(i));
        // A stored value other than 1 shows as unchecked, and OK then replaces it with 0.
        dxfType_[i]->setChecked(g_palSettings.dxf[i] == 1);
        tl->addWidget(dxfType_[i]);
    }
    l->addWidget(types);
    auto* units = new QGroupBox(U("単位系"), this);
    units->setObjectName(QStringLiteral("DXFUnitFrame"));
    auto* ul = new QVBoxLayout(units);
    unit_ = new QComboBox(units);
    unit_->setObjectName(QStringLiteral("DXFUnit"));
    const char* const words[4] = {" ｍｍ", " ｃｍ", " ｍ", " ｉｎｃｈ"};
    for (int i = 0; i < 4; ++i) unit_->addItem(U(words[i]), i);
    // A stored index outside the list is clamped: 7 selects entry 3, -1 selects entry 0.
    unit_->setCurrentIndex(qBound(0, g_palSettings.dxf[3], 3));
    ul->addWidget(unit_);
    l->addWidget(units);
    auto* ok = new QPushButton(U("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(U("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    l->addWidget(ok);
    l->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The settings are written before accept(), so they are in place when SetPaletteMdl reports 1.
void Pal_MdlForm::okClicked() {
    for (int i = 0; i < 3; ++i) g_palSettings.dxf[i] = dxfType_[i]->isChecked() ? 1 : 0;
    g_palSettings.dxf[3] = unit_->currentIndex();
    accept();
}
