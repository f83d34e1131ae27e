/*
 * Shows the scene's parts items in a modal list and gives back the index of the one the user
 * chose. Both public calls go through run(), which builds a new dialog each time, so the list is
 * read afresh from the engine. indices_ runs parallel to the list rows: fill() adds to both
 * together, and the row handler turns a row back into a parts index through it.
 */
#include "dialogs/parts_list_form.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/vx_binding.h"
#include "dialogs/prt_common.h"
#include "platform/fonts.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

QString PartsListForm::LineText(int32_t parts, const QString& name) {
    // Padding to seven places before cutting to four keeps short numbers right-aligned: 12 gives "
    // 12 | name", 12345 gives "2345 | name".
    return QStringLiteral("%1").arg(parts, 7).right(4) + QStringLiteral(" | ") + name;
}

PartsListForm::PartsListForm(bool withoutRoot, QWidget* owner) : QDialog(owner), withoutRoot_(withoutRoot) {
    setObjectName(QStringLiteral("PartsListForm"));
    setWindowTitle(QStringLiteral("パーツ選択"));
    auto* top = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("PartsList"));
    list_->setFont(Plt::FixedPitchFont());
    top->addWidget(list_);
    select_ = Prt_Button(this, "選択", "Command_1", true);
    QPushButton* cancel = Prt_Button(this, "ｷｬﾝｾﾙ", "Command_0");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(select_);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    select_->setEnabled(false);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= int(indices_.size())) return;
        picked_ = indices_[size_t(row)];
        select_->setEnabled(true);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { select_->click(); });
    connect(select_, &QPushButton::clicked, this, [this] {
        pressed_ = 1;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        pressed_ = 0;
        reject();
    });
    fill();
}

void PartsListForm::fill() {
    list_->clear();
    indices_.clear();
    int32_t n = Vxi_GetPartsNum();
    if (withoutRoot_) --n;
    // The walk has to start at the top item, so this call steps onto the root without listing it
    // and the loop goes on from there.
    if (n > 0 && withoutRoot_) Vxi_GetTopPartsIndex();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t parts = (i == 0 && !withoutRoot_) ? Vxi_GetTopPartsIndex() : Vxi_GetNextPartsIndex();
        if (parts < 0) break;
        QString name;
        vxb::GetPartsName(parts, &name);
        indices_.push_back(parts);
        list_->addItem(LineText(parts, name));
    }
    picked_ = -1;
}

void PartsListForm::run(int32_t& index, bool withoutRoot, QWidget* owner) {
    index = 0;
    PartsListForm form(withoutRoot, owner);
    Plt::RunModal(form);
    // pressed_ is still 0 when the window is closed without a button, so that gives -1 too.
    index = form.pressed_ == 1 ? form.picked_ : -1;
}

void PartsListForm::selectPartsIndex(int32_t& index, QWidget* owner) { run(index, false, owner); }

void PartsListForm::selectPartsIndexWithoutRoot(int32_t& index, QWidget* owner) { run(index, true, owner); }
