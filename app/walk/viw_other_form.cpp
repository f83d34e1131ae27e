/*
 * Lists registered viewpoints and fixed views together and shows the clicked one right away. The
 * sign of the item data tells the two apart: 0 or more is an engine index, a negative value is a
 * fixed view's number negated. Clicks change the real current view, so opening_ is kept for
 * reject(). okClicked() turns the item into a position in the main window's combo.
 */
#include "walk/viw_other_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

#include "core/control_set.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "dialogs/fdl_common.h"
#include "core/mai_views.h"
#include "platform/modal_forms.h"
#include "walk/viw_views.h"

namespace {

// The fixed views as this list names them.
const char* const kOtherTexts[kCamFixedViews] = {"保存時の視点", "真上から",       "正面から20°",  "左側から20°",
                                                 "右側から20°",  "斜め左から45°", "斜め右から45°"};

}  // namespace

Viw_OtherForm::Viw_OtherForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Viw_OtherForm"));
    setWindowTitle(QStringLiteral("その他の視点"));
    auto* grid = new QGridLayout(this);
    viewNameList_ = new QListWidget(this);
    viewNameList_->setObjectName(QStringLiteral("ViewNameList"));
    grid->addWidget(viewNameList_, 0, 0, 3, 1);
    okCmd_ = new QPushButton(QStringLiteral("ＯＫ"), this);
    okCmd_->setObjectName(QStringLiteral("OKCmd"));
    okCmd_->setDefault(true);
    cancelCmd_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancelCmd_->setObjectName(QStringLiteral("CancelCmd"));
    cancelCmd_->setAutoDefault(false);
    grid->addWidget(okCmd_, 0, 1);
    grid->addWidget(cancelCmd_, 1, 1);

    // Must come before entryClicked() below, which may already replace the current view; read
    // later, opening_ would hold the first registered viewpoint.
    Cam_ReadView(0, 0, opening_);
    for (const ViwNamedView& v : Viw_RegisteredViews()) {
        auto* item = new QListWidgetItem(v.name, viewNameList_);
        item->setData(Qt::UserRole, v.index);
    }
    // Only registered viewpoints are in the list so far, so the first of them is selected and
    // previewed. With none registered nothing is selected and the view stays.
    if (viewNameList_->count() > 0) {
        viewNameList_->setCurrentRow(0);
        entryClicked();
    }
    for (int n = 1; n <= kCamFixedViews; ++n) {
        auto* item = new QListWidgetItem(QString::fromUtf8(kOtherTexts[n - 1]), viewNameList_);
        // Numbers start at 1 because 0 can be a registered viewpoint's index: the first text gets
        // -1, the seventh -7.
        item->setData(Qt::UserRole, -n);
    }
    Fdl_LevWindowStacking(true);

    connect(viewNameList_, &QListWidget::itemClicked, this, [this] { entryClicked(); });
    connect(viewNameList_, &QListWidget::itemDoubleClicked, this, [this] { okClicked(); });
    connect(okCmd_, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancelCmd_, &QPushButton::clicked, this, [this] { reject(); });
}

void Viw_OtherForm::ShowOtherViews(QWidget* owner, const QString& caption) {
    Viw_OtherForm form(owner);
    if (!caption.isEmpty()) form.setWindowTitle(caption);
    Plt::RunModal(form);
}

void Viw_OtherForm::done(int result) {
    Fdl_LevWindowStacking(false);
    QDialog::done(result);
}

void Viw_OtherForm::entryClicked() {
    QListWidgetItem* item = viewNameList_->currentItem();
    if (!item) return;
    const int32_t data = item->data(Qt::UserRole).toInt();
    if (data < 0) {
        Mai_FixedViewChange(static_cast<int16_t>(-data));
    } else {
        CamView v;
        // If the viewpoint cannot be read the current view is kept.
        if (Cam_ReadView(1, data, v) >= 0) Cam_WriteCurrentView(v);
    }
    Drw_RefreshViews(3);
    Drw_DrawOrthoGuides();
}

void Viw_OtherForm::okClicked() {
    if (QListWidgetItem* item = viewNameList_->currentItem()) {
        const int32_t data = item->data(Qt::UserRole).toInt();
        int entry = -1;
        if (data < 0) {
            entry = -data;
        } else if (auto* combo = qobject_cast<QComboBox*>(Ui()[Ctl("ViewNameCombo", 1)].object())) {
            // In that combo fixed view n sits at entry n, so data -3 means entry 3. Registered
            // viewpoints are looked for behind the fixed ones, from entry 8 on, and the search
            // ends at the first match.
            for (int i = kCamFixedViews + 1; i < combo->count() && entry < 0; ++i)
                if (combo->itemData(i).toInt() == data) entry = i;
        }
        // Without a matching entry the dialog just closes on the view as previewed.
        if (entry >= 0) Mai_SelectViewEntry(entry);
    }
    accept();
}

void Viw_OtherForm::reject() {
    // Written back before the refresh so that the redrawn views show it.
    Cam_WriteCurrentView(opening_);
    Drw_RefreshViews(3);
    Drw_DrawOrthoGuides();
    QDialog::reject();
}
