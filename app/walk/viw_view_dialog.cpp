/*
 * Builds the controls common to both view dialogs and carries out the work that does not depend on
 * the kind of view. Button, combo and field events end in the virtual steps ok, cancel, preview,
 * comboClick and takeField, which the subclass fills in. Changes to the viewpoint list go to the
 * engine first; the combo, the main menu and the camera name list are then refilled from it. A
 * subclass calls buildFrame before fillCombo or clearCameraModeCheck, since these use the controls
 * made there.
 */
#include "walk/viw_view_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cmd_edit_state.h"
#include "core/drw_redraw.h"
#include "platform/vx_binding.h"
#include "core/edt_editors.h"
#include "core/mai_menus.h"
#include "platform/modal_forms.h"
#include "walk/viw_name_form.h"
#include "walk/viw_views.h"
#include "vxeng_api.h"

// Closing does not destroy the dialog; its end is left to unload.
ViwViewDialog::ViwViewDialog(const QString& objectName, QWidget* parent) : QDialog(parent) {
    setObjectName(objectName);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// Fields added under a negative index are not found here, though their events still reach
// takeField with that index.
QLineEdit* ViwViewDialog::viewDataText(int index) const {
    for (const auto& [edit, at] : fields_)
        if (at == index && index >= 0) return edit;
    return nullptr;
}

QLineEdit* ViwViewDialog::addField(int index) { return addNamedField(QStringLiteral("ViewDataText_%1").arg(index), index); }

// Joins the edit to fields_ and installs the event filter. Both are needed: eventFilter ignores an
// edit that is not in the list.
QLineEdit* ViwViewDialog::addNamedField(const QString& name, int index) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(110);
    edit->installEventFilter(this);
    fields_.emplace_back(edit, index);
    return edit;
}

void ViwViewDialog::buildFrame(const char* comboLabel, const char* registerName, QWidget* fields) {
    auto* top = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QString::fromUtf8(comboLabel), this));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("ViewNameCombo"));
    combo_->setMinimumWidth(160);
    nameRow->addWidget(combo_, 1);
    top->addLayout(nameRow);
    top->addWidget(fields);

    databaseFrame_ = new QGroupBox(QStringLiteral("視点ＤＢ"), this);
    databaseFrame_->setObjectName(QStringLiteral("DatabaseFrame"));
    auto* db = new QHBoxLayout(databaseFrame_);
    registerCmd_ = new QPushButton(QStringLiteral("登録"), databaseFrame_);
    registerCmd_->setObjectName(QString::fromLatin1(registerName));
    deleteCmd_ = new QPushButton(QStringLiteral("削除"), databaseFrame_);
    deleteCmd_->setObjectName(QStringLiteral("DeleteCmd"));
    db->addWidget(registerCmd_);
    db->addWidget(deleteCmd_);
    top->addWidget(databaseFrame_);

    cameraCheck_ = new QCheckBox(QStringLiteral("カメラをドラッグできるようにする"), this);
    cameraCheck_->setObjectName(QStringLiteral("CameraModeCheck"));
    cameraCheck_->setChecked(true);
    top->addWidget(cameraCheck_);

    auto* buttons = new QHBoxLayout;
    okCmd_ = new QPushButton(QStringLiteral("ＯＫ"), this);
    okCmd_->setObjectName(QStringLiteral("OKCmd"));
    okCmd_->setDefault(true);
    previewCmd_ = new QPushButton(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"), this);
    previewCmd_->setObjectName(QStringLiteral("PreviewCmd"));
    cancelCmd_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancelCmd_->setObjectName(QStringLiteral("CancelCmd"));
    for (QPushButton* b : {okCmd_, previewCmd_, cancelCmd_}) buttons->addWidget(b);
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter would press whichever
    // of these has the focus instead of OK.
    for (QPushButton* b : {previewCmd_, cancelCmd_, registerCmd_, deleteCmd_}) b->setAutoDefault(false);
    top->addLayout(buttons);

    connect(okCmd_, &QPushButton::clicked, this, [this] { ok(); });
    connect(previewCmd_, &QPushButton::clicked, this, [this] { preview(); });
    connect(cancelCmd_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(registerCmd_, &QPushButton::clicked, this, [this] { registerView(); });
    connect(deleteCmd_, &QPushButton::clicked, this, [this] { deleteView(); });
    // clicked is not emitted by setChecked, so setting the box from code leaves the edit state
    // alone. State 7 is the one in which Viw_EditStateMouse turns mouse moves into camera drags.
    connect(cameraCheck_, &QCheckBox::clicked, this, [](bool on) { Edt_SetState(EdtEditor::Viewpoint, on ? 7 : 0); });
    // activated reports the user's choice only; code that selects an entry must call comboClick
    // itself, as deleteView does.
    connect(combo_, &QComboBox::activated, this, [this] { comboClick(); });
    // Unlike activated, this also follows selections made from code. Entry 0 stands for the
    // current view and cannot be deleted.
    connect(combo_, &QComboBox::currentIndexChanged, this,
            [this](int at) { deleteCmd_->setEnabled(at > 0); });
}

void ViwViewDialog::clearCameraModeCheck() {
    const QSignalBlocker block(cameraCheck_);
    cameraCheck_->setChecked(false);
}

// The blocked signals keep the index handler from running during the refill, so the delete button
// is set by hand at the end.
void ViwViewDialog::fillCombo() {
    const QSignalBlocker block(combo_);
    combo_->clear();
    QString name;
    const int32_t current = vxb::GetViewNameTop(0, &name);
    if (current >= 0) combo_->addItem(name, current);
    for (const ViwNamedView& v : Viw_RegisteredViews()) combo_->addItem(v.name, v.index);
    if (combo_->count() > 0) combo_->setCurrentIndex(0);
    deleteCmd_->setEnabled(false);
}

int32_t ViwViewDialog::selectedViewpoint() const {
    const int at = combo_->currentIndex();
    return at > 0 ? combo_->itemData(at).toInt() : -1;
}

// The centre and factor are read before the fit, which replaces them in the engine.
void ViwViewDialog::keepCenter() {
    Vxi_GetTheCenter(keptCenter_);
    Vxi_GetUnitFactor(&keptFactor_);
    Vxi_ViewWholeOrthogonal(1);
    Drw_RedrawOrtho();
}

// Sets the engine values without redrawing the plan areas. It needs an earlier keepCenter; before
// that the members hold centre 0, 0, 0 and factor 1.
void ViwViewDialog::restoreCenter() {
    Vxi_SetTheCenter(keptCenter_);
    Vxi_SetUnitFactor(&keptFactor_);
}

// The flag goes up before hide, because hiding can take the focus from a changed field and
// eventFilter would then still call takeField. deleteLater lets a button handler of this dialog
// that is still running return first.
void ViwViewDialog::unload() {
    unloading_ = true;
    hide();
    deleteLater();
}

// QDialog::reject is not called, so the window stays until cancel closes it. Once unload has
// begun, a further close request does nothing.
void ViwViewDialog::reject() {
    if (!unloading_) cancel();
}

// The lists are refilled however the name dialog ended.
void ViwViewDialog::registerView() {
    Viw_NameForm form(this);
    form.setName(combo_->currentText());
    Plt::RunModal(form);
    fillCombo();
    Mai_ViewPointToMenu();
    Cam_FillViewNameCombo();
}

void ViwViewDialog::deleteView() {
    const int at = combo_->currentIndex();
    if (at <= 0) return;
    // The engine index is read while the combo still holds the entry; the combo position is a
    // different number.
    const int32_t view = combo_->itemData(at).toInt();
    Vxi_DeleteView(1, view);
    if (g_mai.g_levWindowOpen && g_viwHooks.removeViewNode) g_viwHooks.removeViewNode(view);
    // The entry before the deleted one is chosen and applied.
    combo_->setCurrentIndex(at - 1);
    // Selecting from code does not emit activated, so the step is run here. Deleting entry 3
    // applies entry 2, and deleting entry 1 applies entry 0. This comes before fillCombo, which
    // selects entry 0 again and would lose the neighbour.
    comboClick();
    fillCombo();
    Mai_ViewPointToMenu();
    Cam_FillViewNameCombo();
    Cmd_MarkDocModified();
}

// Takes a field on Enter, or on focus loss if the user changed it.
bool ViwViewDialog::eventFilter(QObject* watched, QEvent* event) {
    QLineEdit* edit = nullptr;
    int index = 0;
    for (const auto& [field, at] : fields_)
        if (field == watched) {
            edit = field;
            index = at;
        }
    if (!edit || unloading_) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            takeField(index);
            // With the mark cleared, leaving the field later does not take the same value twice.
            edit->setModified(false);
            okCmd_->setDefault(true);
            // Swallowing the key keeps the dialog from also pressing its default button.
            return true;
        }
        // While a value is being typed OK is not the default button; it becomes so again once the
        // field is taken.
        okCmd_->setDefault(false);
    } else if (event->type() == QEvent::FocusOut && edit->isModified()) {
        takeField(index);
        edit->setModified(false);
        okCmd_->setDefault(true);
    }
    return QDialog::eventFilter(watched, event);
}
