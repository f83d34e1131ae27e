/*
 * Asks for a name for a recorded walk path and either writes it to the engine or deletes the path.
 * The outcome travels through result_, which starts at -1 for a named path and is set to 0 by
 * reject alone. The constructor changes the window stacking, and both ways out, registerClicked
 * and reject, change it back.
 */
#include "walk/viw_walk_name_form.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "core/cmd_edit_state.h"
#include "core/mai_shell.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

Viw_WalkNameForm::Viw_WalkNameForm(int32_t lead, QWidget* parent) : QDialog(parent), lead_(lead) {
    setObjectName(QStringLiteral("Viw_WalkNameForm"));
    setWindowTitle(QStringLiteral("導線名称"));
    auto* grid = new QGridLayout(this);
    nameText_ = new QLineEdit(this);
    nameText_->setObjectName(QStringLiteral("NameText"));
    grid->addWidget(nameText_, 0, 0, 1, 2);
    registerCmd_ = new QPushButton(QStringLiteral("登録"), this);
    registerCmd_->setObjectName(QStringLiteral("RegisterCmd"));
    registerCmd_->setEnabled(false);
    cancelCmd_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancelCmd_->setObjectName(QStringLiteral("CancelCmd"));
    cancelCmd_->setAutoDefault(false);
    grid->addWidget(registerCmd_, 1, 0);
    grid->addWidget(cancelCmd_, 1, 1);
    Fdl_LevWindowStacking(true);
    // Registering becomes possible, and the default for Enter, only while the text is usable.
    connect(nameText_, &QLineEdit::textChanged, this, [this](const QString& name) {
        // A name the engine cannot hold is refused.
        const bool usable = !name.isEmpty() && vxb::FitsCp932(name);
        registerCmd_->setEnabled(usable);
        registerCmd_->setDefault(usable);
    });
    connect(registerCmd_, &QPushButton::clicked, this, [this] { registerClicked(); });
    connect(cancelCmd_, &QPushButton::clicked, this, [this] { reject(); });
}

// The form lives on the stack, so its result is read after the modal loop and before it is
// destroyed.
int16_t Viw_WalkNameForm::showViewWalkNameForm(int32_t lead, QWidget* owner) {
    Viw_WalkNameForm form(lead, owner ? owner : Mai_Window());
    Plt::RunModal(form);
    return form.result_;
}

void Viw_WalkNameForm::registerClicked() {
    const vxb::EngineText name(nameText_->text());
    if (nameText_->text().isEmpty() || !name.ok()) return;
    float eye[3], dir[3], fov = 0, roll = 0, distance = 0;
    // The name is stored with view 0 of the path. Its other values are read first and written back
    // unchanged, because Vxi_SetView takes them all together with the name.
    if (Vxi_GetView(lead_, 0, eye, dir, &fov, &roll, &distance, nullptr) == 0)
        Vxi_SetView(lead_, 0, eye, dir, fov, roll, distance, name.c_str());
    // The recorded path stays in the scene.
    Cmd_MarkDocModified();
    Fdl_LevWindowStacking(false);
    accept();
}

// Serves the cancel button, Escape and the close box alike, so each of them deletes the path.
void Viw_WalkNameForm::reject() {
    result_ = 0;
    Vxi_DeleteLead(lead_);
    Fdl_LevWindowStacking(false);
    QDialog::reject();
}
