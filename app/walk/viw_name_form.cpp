/*
 * Stores a view among the engine's registered viewpoints under a typed name. Each edit of the name
 * decides which of the two store buttons is enabled, and the button pressed picks the index: a
 * newly created one, or that of an existing viewpoint. storeView() then writes to that index. What
 * it writes follows g_viewDialogMode: the working values of the numeric dialog, the angles of the
 * easy dialog, or else the current view.
 */
#include "walk/viw_name_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cmd_edit_state.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "core/mai_menus.h"
#include "platform/modal_forms.h"
#include "walk/viw_easy_form.h"
#include "walk/viw_numeric_form.h"
#include "walk/viw_views.h"
#include "vxeng_api.h"

namespace {

QString CurrentViewName() { return QStringLiteral("現在の視点"); }

}  // namespace

Viw_NameForm::Viw_NameForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Viw_NameForm"));
    setWindowTitle(QStringLiteral("視点登録"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("視点名を入力してください"), this), 0, 0, 1, 3);
    nameText_ = new QLineEdit(this);
    nameText_->setObjectName(QStringLiteral("NameText"));
    grid->addWidget(nameText_, 1, 0, 1, 3);
    newCmd_ = new QPushButton(QStringLiteral("追加"), this);
    newCmd_->setObjectName(QStringLiteral("NewCmd"));
    newCmd_->setEnabled(false);
    overwriteCmd_ = new QPushButton(QStringLiteral("上書き"), this);
    overwriteCmd_->setObjectName(QStringLiteral("OverwriteCmd"));
    cancelCmd_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancelCmd_->setObjectName(QStringLiteral("CancelCmd"));
    for (QPushButton* b : {newCmd_, overwriteCmd_, cancelCmd_}) b->setAutoDefault(false);
    grid->addWidget(newCmd_, 2, 0);
    grid->addWidget(overwriteCmd_, 2, 1);
    grid->addWidget(cancelCmd_, 2, 2);
    connect(nameText_, &QLineEdit::textChanged, this, [this] { nameChanged(); });
    connect(newCmd_, &QPushButton::clicked, this, [this] { newClicked(); });
    connect(overwriteCmd_, &QPushButton::clicked, this, [this] { overwriteClicked(); });
    connect(cancelCmd_, &QPushButton::clicked, this, &QDialog::reject);
    Fdl_LevWindowStacking(true);
}

// A changed text runs nameChanged() at once, with renaming_ still at its initial 0; showEvent()
// settles renaming_ later.
void Viw_NameForm::setName(const QString& name) { nameText_->setText(name); }

void Viw_NameForm::RegisterCurrentView(QWidget* owner) {
    Viw_NameForm form(owner);
    form.overwriteCmd_->setEnabled(false);
    Plt::RunModal(form);
}

void Viw_NameForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Renaming needs an open view dialog and a name other than the placeholder for the current
    // view. In the other case both buttons stay off until the name is edited.
    if (nameText_->text() != CurrentViewName() && g_viewModes.g_viewDialogMode != 0) {
        renaming_ = 0;
        overwriteCmd_->setEnabled(true);
    } else {
        renaming_ = -1;
        newCmd_->setEnabled(false);
        overwriteCmd_->setEnabled(false);
    }
}

// accept() and reject() both end here, so the stacking call of the constructor is matched on
// either way out.
void Viw_NameForm::done(int result) {
    Fdl_LevWindowStacking(false);
    QDialog::done(result);
}

void Viw_NameForm::nameChanged() {
    const QString name = nameText_->text();
    bool overwrite = false, add = false;
    // A name the engine cannot hold is refused.
    if (!name.isEmpty() && vxb::FitsCp932(name)) {
        // A registered name can only be overwritten. An unknown name can be added, and with
        // renaming_ 0 it can also be given to the selected viewpoint, so both buttons are on; with
        // -1 only adding is left. The placeholder name is never offered for adding.
        if (Viw_FindRegisteredView(name) >= 0) {
            overwrite = true;
        } else {
            overwrite = renaming_ == 0;
            add = name != CurrentViewName();
        }
    }
    overwriteCmd_->setEnabled(overwrite);
    newCmd_->setEnabled(add);
    newCmd_->setDefault(add);
}

void Viw_NameForm::storeView(int32_t index, bool addToCombo) {
    const QString name = nameText_->text();
    const vxb::EngineText text(name);
    if (!text.ok()) return;
    const int16_t mode = g_viewModes.g_viewDialogMode;
    ViwViewDialog* dialog = nullptr;
    // The mode alone is not enough: the dialog must exist too. Mode 1 without a numeric form falls
    // through to the current view, and dialog then stays null, so no combo gets the name.
    if (mode == 1 && g_viw.numericForm) {
        CamView v;
        g_viw.numericForm->getViewData(v);
        Vxi_SetView(1, index, v.eye, v.direction, v.fieldOfView, v.roll, v.distance, text.c_str());
        dialog = g_viw.numericForm;
    } else if (mode == 2 && g_viw.easyForm) {
        ViwAngleView a;
        g_viw.easyForm->getViewData(a);
        Vxi_SetView2(1, index, a.elevation, a.direction, a.target, a.fieldOfView, a.tilt, a.distance, text.c_str());
        dialog = g_viw.easyForm;
    } else {
        CamView v;
        Cam_ReadView(0, 0, v);
        Vxi_SetView(1, index, v.eye, v.direction, v.fieldOfView, v.roll, v.distance, text.c_str());
    }
    if (addToCombo && dialog) dialog->viewNameCombo()->addItem(name, index);
}

void Viw_NameForm::newClicked() {
    // Checked before the viewpoint is created, because storeView() returns early on text it cannot
    // convert and the new viewpoint would be left without its view.
    if (!vxb::FitsCp932(nameText_->text())) return;
    const int32_t index = Vxi_CreateView(1);
    if (index < 0) return;
    storeView(index, true);
    accept();
    Mai_ViewPointToMenu();
    Cam_FillViewNameCombo();
    Cmd_MarkDocModified();
}

void Viw_NameForm::overwriteClicked() {
    // The typed name is looked up first, so entering the name of another viewpoint replaces that
    // one; only an unknown name falls back to the selection.
    int32_t index = Viw_FindRegisteredView(nameText_->text());
    if (index < 0) {
        // Renaming the viewpoint selected in the open view dialog.
        ViwViewDialog* dialog = g_viewModes.g_viewDialogMode == 1   ? static_cast<ViwViewDialog*>(g_viw.numericForm)
                                : g_viewModes.g_viewDialogMode == 2 ? static_cast<ViwViewDialog*>(g_viw.easyForm)
                                                                    : nullptr;
        if (dialog) index = dialog->selectedViewpoint();
    }
    // With neither a matching name nor a selection nothing is stored and the dialog stays open.
    if (index < 0) return;
    storeView(index, false);
    accept();
    Cmd_MarkDocModified();
}
