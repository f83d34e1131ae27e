/*
 * Edits the attribute record of one parts item, reached in the engine by index from item to model
 * to attribute. Mdl_AttrSetLoad builds the dialog, load() looks up the indexes and fills the
 * controls, and ok() or remove() writes to the engine. loaded_ stays -1 until a record has been
 * read, which is how the later steps tell a new record from an existing one.
 */
#include "hierarchy/atr_set_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "platform/vx_binding.h"
#include "dialogs/prt_common.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

namespace {

// Each start is the sum of the widths before it (48 + 48 = 96, 96 + 16 = 112), and the record ends
// at 112 + 144 = 256. Change both tables together: BuildRecord uses only the widths, SplitRecord
// both.
constexpr int kStart[4] = {0, 48, 96, 112};
constexpr int kWidth[4] = {48, 48, 16, 144};

}  // namespace

// Cutting before filling keeps every field at its exact width, so an amount "1200" takes 96 to 99
// and spaces fill up to 111. Widths count QString characters, not CP932 bytes.
QString Atr_SetForm::BuildRecord(const std::array<QString, 4>& fields) {
    QString record;
    for (int i = 0; i < 4; ++i) record += fields[size_t(i)].left(kWidth[i]).leftJustified(kWidth[i], u' ');
    return record;
}

// A record shorter than 256 is accepted: fields past its end come out empty. Spaces at either end
// of a field are lost.
std::array<QString, 4> Atr_SetForm::SplitRecord(const QString& record) {
    std::array<QString, 4> fields;
    for (int i = 0; i < 4; ++i) fields[size_t(i)] = record.mid(kStart[i], kWidth[i]).trimmed();
    return fields;
}

Atr_SetForm::Atr_SetForm(int32_t parts, QWidget* owner) : QDialog(owner), parts_(parts) {
    setObjectName(QStringLiteral("Atr_SetForm"));
    setWindowTitle(QStringLiteral("属性設定"));
    auto* grid = new QGridLayout(this);
    static const char* const kNames[4] = {"AtrNameText", "AtrNoText", "AtrMnyText", "AtrBikouText"};
    static const char* const kLabels[4] = {"名称", "型番", "金額", "備考"};
    for (int i = 0; i < 4; ++i) {
        box_[size_t(i)] = new QLineEdit(this);
        box_[size_t(i)]->setObjectName(QString::fromLatin1(kNames[i]));
        box_[size_t(i)]->setMaxLength(kWidth[i]);
        grid->addWidget(new QLabel(QString::fromUtf8(kLabels[i]), this), i, 0);
        grid->addWidget(box_[size_t(i)], i, 1);
    }
    totals_ = new QCheckBox(QStringLiteral("集計対象"), this);
    totals_->setObjectName(QStringLiteral("AtrSw"));
    grid->addWidget(totals_, 4, 1);
    okCmd_ = Prt_Button(this, "ＯＫ", "OKCmd", true);
    restoreCmd_ = Prt_Button(this, "元に戻す", "RestoreCmd");
    deleteCmd_ = Prt_Button(this, "削除", "DeleteCmd");
    cancelCmd_ = Prt_Button(this, "ｷｬﾝｾﾙ", "CancelCmd");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {okCmd_, restoreCmd_, deleteCmd_, cancelCmd_}) buttons->addWidget(b);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(okCmd_, &QPushButton::clicked, this, &Atr_SetForm::ok);
    connect(restoreCmd_, &QPushButton::clicked, this, &Atr_SetForm::restore);
    connect(deleteCmd_, &QPushButton::clicked, this, &Atr_SetForm::remove);
    connect(cancelCmd_, &QPushButton::clicked, this, &QDialog::reject);
}

// With no model yet, model_ and attribute_ both become -1 and ok() creates what is needed; -2 in
// attribute_ makes ok() do nothing.
void Atr_SetForm::Vxb_GetAttrInf(int32_t Pindex) {
    model_ = Vxi_GetPartsModelIndex(Pindex);
    if (model_ == -2) {
        attribute_ = -2;  // the engine refused the parts index
    } else {
        attribute_ = model_ == -1 ? -1 : Vxi_GetAttributeIndex(model_);
        if (model_ < 0) model_ = -1;
    }
    flag_ = 0;
}

void Atr_SetForm::load() {
    Vxb_GetAttrInf(parts_);
    loaded_ = -1;
    record_.clear();
    if (attribute_ == -2) {
        deleteCmd_->setEnabled(false);
        return;
    }
    if (attribute_ >= 0) {
        vxb::EngineString text;
        int32_t flag = 0;
        const int32_t r = Vxi_GetAttribute(attribute_, text.out(), &flag);
        if (r >= 0) {
            // Later code only compares loaded_ with -1; the number itself is not used.
            loaded_ = r;
            record_ = text.text();
            flag_ = flag;
        }
    }
    totals_->setChecked(flag_ == 1);
    if (loaded_ == -1)
        deleteCmd_->setEnabled(false);
    else
        ShowRecord(record_);
}

void Atr_SetForm::ShowRecord(const QString& record) {
    const std::array<QString, 4> fields = SplitRecord(record);
    for (size_t i = 0; i < 4; ++i) box_[i]->setText(fields[i]);
}

void Atr_SetForm::ok() {
    std::array<QString, 4> fields;
    for (size_t i = 0; i < 4; ++i) fields[i] = box_[i]->text();
    const int32_t flag = totals_->isChecked() ? 1 : 0;
    // A text CP932 cannot hold is not stored; the dialog stays open.
    const vxb::EngineText text(BuildRecord(fields));
    if (!text.ok() || attribute_ == -2) return;
    // Reached only once the text has proved storable, so a refused text creates nothing in the
    // engine. A negative index from either create call leaves the dialog open.
    if (model_ < 0) {
        model_ = Vxi_CreateModel();
        if (model_ < 0) return;
        Vxi_AddModel(parts_, model_);
    }
    if (attribute_ < 0) {
        attribute_ = Vxi_CreateAttribute();
        if (attribute_ < 0) return;
    }
    // Only a record that differs from the loaded one changes the scene.
    const bool changed = loaded_ == -1 || BuildRecord(fields) != BuildRecord(SplitRecord(record_)) || flag != flag_;
    // The record is written even when unchanged; `changed` only governs the modified mark.
    // Splitting and rebuilding the loaded text gives both sides the same padding, so an unpadded
    // "Desk" equals the box text "Desk".
    Vxi_AddAttribute(model_, attribute_);
    Vxi_SetAttribute(attribute_, text.c_str(), flag);
    accept();
    if (changed) Cmd_MarkDocModified();
}

// Puts the controls back as load() left them; the engine is not touched and the dialog stays open.
void Atr_SetForm::restore() {
    if (loaded_ == -1) {
        for (QLineEdit* b : box_) b->clear();
    } else {
        ShowRecord(record_);
    }
    totals_->setChecked(flag_ == 1);
}

// load() disables the Delete button when no record was read, so a click finds a loaded attribute.
void Atr_SetForm::remove() {
    if (attribute_ >= 0) Vxi_DelAttributeInf(attribute_);
    accept();
    if (loaded_ != -1) Cmd_MarkDocModified();
}

void Atr_SetForm::Mdl_AttrSetLoad(int32_t Pindex, QWidget* owner) {
    Atr_SetForm form(Pindex, owner);
    Prt_LevWindowStacking(true);
    // Must come before the modal run, because the constructor only builds empty controls.
    form.load();
    Plt::RunModal(form);
    Prt_LevWindowStacking(false);
}
