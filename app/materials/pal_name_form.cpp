/*
 * Adds, renames or deletes a palette folder through one dialog whose fields depend on the command.
 * Mai_TabEdit takes the right-clicked tab's folder from g_pal, Execute shows the form and does the
 * file work, and a result of 1 makes Mai_TabEdit rebuild the tabs. A step that fails while adding
 * or renaming reports it and shows the same form again with the user's input kept. The tab name
 * lives in a small text file inside the folder, written by SetTabName and read by the palette
 * code.
 */
#include "materials/pal_name_form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>

#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "core/mai_shell.h"
#include "core/utl_write_target.h"
#include "materials/pal_palette.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

QString TabNameFile(const QString& folder) { return folder + QStringLiteral("/tabname.txt"); }

}  // namespace

Pal_NameForm::Pal_NameForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Pal_NameForm"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    tabName_ = new QLineEdit(this);
    tabName_->setObjectName(QStringLiteral("TabName"));
    dirName_ = new QLineEdit(this);
    dirName_->setObjectName(QStringLiteral("DirName"));
    grid->addWidget(new QLabel(U("ﾀﾌﾞ名："), this), 0, 0);
    grid->addWidget(tabName_, 0, 1);
    grid->addWidget(new QLabel(U("ﾌｫﾙﾀﾞ名："), this), 1, 0);
    grid->addWidget(dirName_, 1, 1);
    lists_ = new QWidget(this);
    auto* l = new QGridLayout(lists_);
    l->setContentsMargins(0, 0, 0, 0);
    drive_ = new FdlDriveList(lists_);
    drive_->setObjectName(QStringLiteral("Drive"));
    dirView_ = new FdlFolderList(lists_);
    dirView_->setObjectName(QStringLiteral("DirView"));
    directoryText_ = new QLabel(lists_);
    directoryText_->setObjectName(QStringLiteral("directoryText"));
    l->addWidget(new QLabel(U("ﾄﾞﾗｲﾌﾞ："), lists_), 0, 0);
    l->addWidget(drive_, 0, 1);
    l->addWidget(new QLabel(U("ﾊﾟｽ："), lists_), 1, 0);
    l->addWidget(directoryText_, 1, 1);
    l->addWidget(dirView_, 2, 0, 1, 2);
    grid->addWidget(lists_, 2, 0, 1, 2);
    auto* ok = new QPushButton(U("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OkCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(U("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    grid->addWidget(ok, 3, 0);
    grid->addWidget(cancel, 3, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The label changes only through this signal. A path over 21 characters keeps its first three
    // and continues from the first slash within its last 16: the 34 characters of
    // "C:/Users/me/Documents/palette/wood" are searched from position 18, the slash at 21 is
    // found, and "C:/.../palette/wood" is shown.
    connect(dirView_, &FdlFolderList::pathChanged, this, [this](const QString& path) {
        QString shown = path;
        if (shown.size() > 21) {
            qsizetype cut = shown.indexOf(u'/', shown.size() - 16);
            if (cut < 0) cut = shown.size() - 1;
            shown = shown.left(3) + QStringLiteral("...") + shown.mid(cut);
        }
        directoryText_->setText(shown);
    });
}

// Each pass of the loop is one showing of the dialog: `continue` brings it back for another try, a
// return ends it. The folder lists stay visible only for adding, since the other commands work on
// the given folder.
int16_t Pal_NameForm::Execute(int16_t exectype, const QString& pathname) {
    QString dirname, parent;
    SplitName(pathname, dirname, parent);
    Pal_NameForm form(Mai_Window());
    if (exectype == 1) {
        form.setWindowTitle(U("ﾌｫﾙﾀﾞの追加"));
        form.tabName_->setText(U("新規タブ"));
        form.dirName_->setText(MakeNewDirName(parent));
    } else {
        form.setWindowTitle(exectype == 2 ? U("名前の変更") : U("ﾌｫﾙﾀﾞの削除"));
        form.tabName_->setEnabled(exectype == 2);
        form.dirName_->setEnabled(false);
        form.dirName_->setText(dirname);
        form.tabName_->setText(GetTabName(pathname));
        form.lists_->hide();
    }
    form.dirView_->setPath(parent);
    for (;;) {
        if (Plt::RunModal(form) != QDialog::Accepted) return 0;
        if (exectype == 1) {
            const QString name = form.dirName_->text();
            // An empty folder name counts as done: nothing is created, yet the caller still
            // refreshes the tabs.
            if (name.isEmpty()) return 1;
            QString base = form.dirView_->path();
            // A path that already ends in a slash, such as a root, must not get a second one.
            if (!base.endsWith(u'/')) base += u'/';
            const QString folder = base + name;
            if (QFileInfo::exists(folder)) {
                Plt::ShowMessage(&form, U("確認"), U("入力されたﾌｫﾙﾀﾞ名は既に存在しています"), Plt::MsgIcon::Warning);
                continue;
            }
            if (!Utl_OutsideInstallation(&form, folder)) continue;
            Utl_SweepLeftTemporaries(base);
            // Cleared so that a failure is not reported with the reason of some earlier call.
            errno = 0;
            if (!QDir().mkpath(folder)) {
                Utl_TargetWriteFailed(&form, folder, errno);
                continue;
            }
            // A folder whose tab name could not be written is not kept: the
            // dialog comes back as it was.
            if (!form.tabName_->text().isEmpty()) {
                if (const int error = SetTabName(folder, form.tabName_->text()); error != 0) {
                    // Left in place, the new folder would make the next OK with the same name stop
                    // at the check for an existing folder.
                    QDir().rmdir(folder);
                    Utl_TargetWriteFailed(&form, TabNameFile(folder), error);
                    continue;
                }
            }
        } else if (!Utl_OutsideInstallation(&form, TabNameFile(pathname))) {
            // The folder is fixed for renaming and deleting, so showing the dialog again could not
            // help; adding goes back instead, because another place can be chosen there.
            return 0;
        } else if (exectype == 2) {
            // An empty tab name leaves the name file as it is and still ends with 1.
            if (!form.tabName_->text().isEmpty()) {
                if (const int error = SetTabName(pathname, form.tabName_->text()); error != 0) {
                    Utl_TargetWriteFailed(&form, TabNameFile(pathname), error);
                    continue;
                }
            }
        } else {
            const auto answer = Plt::ShowMessage(
                &form, U("確認"),
                U("[") + form.tabName_->text() + U("] のすべてのファイルとフォルダを削除します。") + u'\n' + U("よろしいですか。"),
                Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo, Plt::MsgAnswer::No);
            if (answer == Plt::MsgAnswer::Yes) ClearFiles(pathname);
        }
        return 1;
    }
}

// "/lib/texture/01wood" gives dirname "01wood" and pathname "/lib/texture". Without a slash both
// outputs keep what they held, and after a trailing slash dirname does.
void Pal_NameForm::SplitName(const QString& inputpath, QString& dirname, QString& pathname) {
    const qsizetype slash = inputpath.lastIndexOf(u'/');
    if (slash < 0) return;
    pathname = inputpath.left(slash);
    if (slash + 1 < inputpath.size()) dirname = inputpath.mid(slash + 1);
}

// Empty when the folder has no name file; unlike Pal_TabName, this does not fall back to the
// folder's name.
QString Pal_NameForm::GetTabName(const QString& pathname) { return Pal_ReadTabNameFile(pathname); }

// The name goes out in CP932 with a line end, which Pal_ReadTabNameFile strips again.
int Pal_NameForm::SetTabName(const QString& pathname, const QString& tabname) {
    // The old name stays until the new one is whole.
    return Utl_WriteFileWhole(TabNameFile(pathname), vxb::ToCp932(tabname).value_or(QByteArray()) + "\r\n");
}

// Files go before the folder that holds them because rmdir removes only an empty directory; hidden
// entries are listed too, as they would keep it from being empty.
void Pal_NameForm::ClearFiles(const QString& pathname) {
    QDir dir(pathname);
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden)) dir.remove(f);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QDir s(dir.filePath(sub));
        for (const QString& f : s.entryList(QDir::Files | QDir::Hidden)) s.remove(f);
        dir.rmdir(sub);
    }
    QDir().rmdir(pathname);
}

// With "01wood" and "02user" present the result is "03user". Files count as well as folders, and
// if all 99 numbers are taken the loop runs out with "99user".
QString Pal_NameForm::MakeNewDirName(const QString& parent) {
    const QDir dir(parent);
    QString name;
    for (int n = 1; n <= 99; ++n) {
        const QString nn = QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
        name = nn + QStringLiteral("user");
        if (dir.entryList({nn + u'*'}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty()) break;
    }
    return name;
}

// rightClickedTab counts from 1. Strip index 0 names no kind, so the first click reloads the
// current one; it must come before the second, which takes the last tab from the rebuilt list.
void Mai_TabEdit(int16_t exectype) {
    const int32_t tab = g_pal.rightClickedTab;
    if (tab < 1 || tab > g_pal.tabFolders.size()) return;
    if (Pal_NameForm::Execute(exectype, g_pal.tabFolders[tab - 1]) != 1) return;
    Pal_TabStrip1Click(0);
    if (exectype == 1 && !g_pal.tabFolders.isEmpty()) Pal_TabStrip2Click(int32_t(g_pal.tabFolders.size()));
}
