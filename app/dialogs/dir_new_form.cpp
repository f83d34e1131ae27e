/*
 * Asks for a folder name and makes that folder. okClicked only tests the text and closes the
 * dialog; SetNewDirName runs the dialog and calls mkdir after it has been accepted. The new name
 * is handed back only when the folder is really there, so an empty name stands for both Cancel and
 * failure.
 */
#include "dialogs/dir_new_form.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <sys/stat.h>

#include "dialogs/fdl_common.h"
#include "core/mai_shared.h"
#include "core/utl_write_target.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"

namespace {

void ShowError(QWidget* parent, const char* text) {
    Plt::ShowMessage(parent, QStringLiteral("エラー"), QString::fromUtf8(text), Plt::MsgIcon::Warning);
}

void ShowPlain(QWidget* parent, const QString& text) {
    Plt::ShowMessage(parent, QString::fromUtf8(kProductName), text);
}

}  // namespace

Dir_NewForm::Dir_NewForm(const QString& parent, QWidget* owner) : QDialog(owner), parent_(parent) {
    setObjectName(QStringLiteral("Dir_NewForm"));
    setWindowTitle(QStringLiteral("新規フォルダ作成"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("新規ﾌｫﾙﾀﾞ名："), this), 0, 0);
    newName_ = new QLineEdit(this);
    newName_->setObjectName(QStringLiteral("NewName"));
    grid->addWidget(newName_, 0, 1);
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OkCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    cancel->setAutoDefault(false);
    grid->addWidget(ok, 0, 2);
    grid->addWidget(cancel, 1, 2);
    connect(ok, &QPushButton::clicked, this, &Dir_NewForm::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Dir_NewForm::okClicked() {
    const QString name = newName_->text();
    if (name.isEmpty()) {
        ShowError(this, "新規ﾌｫﾙﾀﾞ名を入力してください");
        return;
    }
    // Names the file system refuses fail the test itself.
    if (name.contains(u'/') || name.contains(QChar(0)) || name == QLatin1String(".") || name == QLatin1String("..")) {
        ShowError(this, "フォルダを作成できません");
        // Unlike an empty or existing name, this one ends the dialog, and SetNewDirName returns
        // with an empty name.
        reject();
        return;
    }
    // Checked while the dialog is open so that another name can be typed. A folder made by someone
    // else after this is still caught by mkdir.
    if (QFileInfo::exists(parent_ + u'/' + name)) {
        ShowError(this, "入力されたﾌｫﾙﾀﾞ名は既に存在しています");
        return;
    }
    accept();
}

void Dir_NewForm::SetNewDirName(const QString& parentPathName, QString& newDirName, QWidget* owner) {
    newDirName.clear();
    QString parent = parentPathName;
    // One trailing slash is dropped, but the root stays whole: "/data/" becomes "/data" and "/"
    // stays "/".
    if (parent.size() > 1 && parent.endsWith(u'/')) parent.chop(1);
    Dir_NewForm form(parent, owner);
    if (Plt::RunModal(form) != QDialog::Accepted) return;
    const QString name = form.newName_->text();
    // The root already ends in a slash, so "/" and "new" give "/new".
    const QString path = (parent == QLatin1String("/") ? parent : parent + u'/') + name;
    if (!Utl_OutsideInstallation(&form, path)) return;
    Utl_SweepLeftTemporaries(parent);
    const QByteArray native = QFile::encodeName(path);
    // The process's umask narrows the mode. Only one level is made, so a parent that has vanished
    // gives ENOENT.
    if (::mkdir(native.constData(), 0777) != 0) {
        // Saved at once, because the calls that build the message may change errno.
        const int error = errno;
        if (error == ENOENT)
            ShowPlain(&form, path + QStringLiteral("を作成できませんでした"));
        else
            ShowPlain(&form, Utl_SystemErrorText(error) + QStringLiteral("Error ") +
                                 QString::number(error));
        return;
    }
    if (QFileInfo(path).isDir())
        newDirName = name;
    else
        ShowPlain(&form, path + QStringLiteral("を作成できませんでした"));
}
