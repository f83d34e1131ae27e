/*
 * Edits the list of files linked to the model of one parts item and opens a linked file on
 * request. The constructor finds the model, or makes one, and fills the list from the attribute
 * attached to it; adding and deleting then touch the list alone. OK runs store(), which deletes
 * the old attribute and writes the rows again from index 0. ShowLinkedFiles() compares the
 * engine's names before and after the modal run, so the document is marked as modified when they
 * differ and not merely because OK was pressed.
 */
#include "walk/run_object_rel_set_form.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/utl_run_object.h"
#include "core/utl_stored_names.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "dialogs/etc_file_form.h"
#include "dialogs/fdl_common.h"
#include "core/mai_shell.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

Run_ObjectRelSetForm::Run_ObjectRelSetForm(int32_t parts, QWidget* parent) : QDialog(parent), parts_(parts) {
    setObjectName(QStringLiteral("Run_ObjectRelSetForm"));
    setWindowTitle(QStringLiteral("リンクファイルの設定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    auto* grid = new QGridLayout(this);
    fileList_ = new QListWidget(this);
    fileList_->setObjectName(QStringLiteral("FileList"));
    grid->addWidget(fileList_, 0, 0, 5, 1);
    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* ok = button("OKCmd", "ＯＫ");
    QPushButton* cancel = button("CancelCmd", "ｷｬﾝｾﾙ");
    QPushButton* add = button("ADDCmd", "追加");
    QPushButton* del = button("DELCmd", "削除");
    QPushButton* run = button("RunCmd", "確認");
    grid->addWidget(ok, 0, 1);
    grid->addWidget(cancel, 1, 1);
    grid->addWidget(add, 2, 1);
    grid->addWidget(del, 3, 1);
    grid->addWidget(run, 4, 1);

    Fdl_LevWindowStacking(true);
    model_ = Vxi_GetPartsModelIndex(parts_);
    // A part without a model gets a new one here, since the linked files hang on an attribute of a
    // model.
    if (model_ < 0 && parts_ >= 0) {
        model_ = Vxi_CreateModel();
        Vxi_AddModel(parts_, model_);
    }
    // -2 stands for no usable model, while -1 means a model that has no attribute yet, which
    // store() creates when there are files to keep.
    attribute_ = model_ < 0 ? -2 : Vxi_GetAttributeIndex(model_);
    if (attribute_ == -2) {
        Plt::ShowMessage(parent, QStringLiteral("ドモラ２"), QStringLiteral("モデルインデックスが不正です。"));
        // Cancel stays enabled so that the dialog can still be left.
        for (QPushButton* b : {ok, add, del, run}) b->setEnabled(false);
    } else {
        // store() uses this count to decide whether there is an old attribute content to delete.
        oldCount_ = attribute_ == -1 ? 0 : std::max(0, Vxi_GetObjectNum(attribute_));
        Run_FillFileList();
    }

    connect(add, &QPushButton::clicked, this, [this] { addFile(); });
    connect(del, &QPushButton::clicked, this, [this] {
        // takeItem() passes ownership of the row to the caller, so it is deleted here. The engine
        // does not hear of it before OK.
        if (fileList_->currentRow() >= 0 && fileList_->currentItem()->isSelected())
            delete fileList_->takeItem(fileList_->currentRow());
    });
    connect(run, &QPushButton::clicked, this, [this] { Run_OpenSelectedFile(); });
    connect(fileList_, &QListWidget::itemDoubleClicked, this, [this] { Run_OpenSelectedFile(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // If store() fails, the dialog stays open with its list intact.
        if (store()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void Run_ObjectRelSetForm::ShowLinkedFiles(QWidget* owner) {
    Run_ObjectRelSetForm form(g_sel.g_currentParts, owner ? owner : Mai_Window());
    // Taken after the constructor has run, so a model created there does not count as a change.
    const QList<QByteArray> before = form.linkedState();
    Plt::RunModal(form);
    if (form.linkedState() != before) Cmd_MarkDocModified();
}

QList<QByteArray> Run_ObjectRelSetForm::linkedState() const {
    QList<QByteArray> names;
    // Asked from the engine again instead of read from attribute_, because store() may have
    // replaced the attribute in the meantime.
    const int32_t attribute = model_ < 0 ? -1 : Vxi_GetAttributeIndex(model_);
    const int32_t count = attribute < 0 ? 0 : Vxi_GetObjectNum(attribute);
    for (int32_t i = 0; i < count; ++i) {
        vxb::EngineString name;
        if (Vxi_GetObject(attribute, i, name.out()) == 0) names.append(name.bytes());
    }
    return names;
}

void Run_ObjectRelSetForm::Run_FillFileList() {
    for (int32_t i = 0; i < oldCount_; ++i) {
        vxb::EngineString name;
        // A name that cannot be read gets no row.
        if (Vxi_GetObject(attribute_, i, name.out()) != 0) continue;
        // The name the engine keeps goes back as it is.
        auto* row = new QListWidgetItem(vxb::PathFromEngine(name.bytes()).trimmed(), fileList_);
        // The raw bytes travel with the row because the shown text is converted and trimmed;
        // store() writes the bytes back unchanged.
        row->setData(Qt::UserRole, name.bytes());
    }
}

void Run_ObjectRelSetForm::Run_OpenSelectedFile() {
    QListWidgetItem* row = fileList_->currentItem();
    if (row && row->isSelected()) Utl_RunObjectFile(row->text().trimmed());
}

void Run_ObjectRelSetForm::addFile() {
    QString path;
    if (Etc_FileForm::EtcFileSelect(path) == 0 || path.trimmed().isEmpty()) return;
    path = path.trimmed();
    // The scene keeps the names: one it cannot keep is refused.
    if (!Utl_CheckStoredName(this, path)) return;
    // The comparison is exact, so names that differ only in case count as two files.
    for (int i = 0; i < fileList_->count(); ++i)
        if (fileList_->item(i)->text().trimmed() == path) return;
    // This row carries no user data, which tells store() to convert its text to CP932.
    fileList_->addItem(path);
}

// Replaces the whole set instead of patching it, so deleted rows leave no gap in the numbering.
// Returns false when no attribute could be created.
bool Run_ObjectRelSetForm::store() {
    const int rows = fileList_->count();
    if (rows == 0) {
        // An empty list removes the old links and attaches nothing new.
        if (oldCount_ != 0) Vxi_DelObejectInf(attribute_);
        return true;
    }
    if (oldCount_ != 0) {
        Vxi_DelObejectInf(attribute_);
        // The index held before the deletion may no longer be valid, so it is read again; -1 leads
        // to a new attribute below.
        attribute_ = Vxi_GetAttributeIndex(model_);
    }
    if (attribute_ == -1) {
        attribute_ = Vxi_CreateAttribute();
        if (attribute_ < 0) return false;
    }
    Vxi_AddAttribute(model_, attribute_);
    for (int i = 0; i < rows; ++i) {
        const QListWidgetItem* row = fileList_->item(i);
        const QByteArray kept = row->data(Qt::UserRole).toByteArray();
        // Names that came from the engine go back byte for byte, and those added in this dialog
        // are converted.
        const QByteArray name = !kept.isEmpty() ? kept : vxb::ToCp932(row->text()).value_or(QByteArray());
        Vxi_SetObject(attribute_, i, name.constData());
    }
    return true;
}

void Run_ObjectRelSetForm::done(int result) {
    // Undoes the constructor's call on OK and on Cancel alike.
    Fdl_LevWindowStacking(false);
    QDialog::done(result);
}
