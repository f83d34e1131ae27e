/*
 * Lets the user pick a folder, if wanted only below a base folder, and returns its path with a
 * result of 1 or 0. Show prepares the shared State, sets the lists to their starting place, runs
 * the dialog and reads the outcome back. While the dialog is open, folderChanged either takes a
 * new folder as the last good one or returns to the one before. Since all dialogs use the same
 * State, AllowNewFolder has to be called before each dialog that shall offer the button, and two
 * dialogs must not be open at once.
 */
#include "dialogs/dir_select_form.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "dialogs/dir_new_form.h"
#include "dialogs/fdl_common.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"

// Paints the picture twice, in colour for the normal state and in grey for the disabled one: a
// folder of two rectangles with a star of four crossing lines at its upper right.
QIcon Fdl_NewFolderIcon() {
    QIcon icon;
    for (const bool enabled : {true, false}) {
        QPixmap pm(20, 20);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = enabled ? QColor(60, 50, 20) : QColor(150, 150, 150);
        const QColor fill = enabled ? QColor(240, 200, 80) : QColor(215, 215, 215);
        p.setPen(QPen(ink, 1));
        p.setBrush(fill);
        // The half coordinates put the pen, one pixel wide, exactly on pixel rows and columns, so
        // the edges stay sharp under antialiasing.
        p.drawRect(QRectF(1.5, 7.5, 14, 10));
        p.drawRect(QRectF(1.5, 5.5, 6, 2));
        const QColor star = enabled ? QColor(230, 40, 30) : QColor(170, 170, 170);
        p.setPen(QPen(star, 1.6));
        p.drawLine(QPointF(15, 1), QPointF(15, 9));
        p.drawLine(QPointF(11, 5), QPointF(19, 5));
        p.drawLine(QPointF(12.2, 2.2), QPointF(17.8, 7.8));
        p.drawLine(QPointF(12.2, 7.8), QPointF(17.8, 2.2));
        // Painting has to end before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pm, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    return icon;
}

DirSelectForm::State& DirSelectForm::state() {
    static State s;
    return s;
}

DirSelectForm::DirSelectForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("DirSelectForm"));
    setWindowTitle(QStringLiteral("フォルダ選択"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("ドライブ："), this), 0, 0);
    drive_ = new FdlDriveList(this);
    drive_->setObjectName(QStringLiteral("Drive"));
    grid->addWidget(drive_, 1, 0);
    auto* folderLabel = new QLabel(QStringLiteral("フォルダ："), this);
    grid->addWidget(folderLabel, 2, 0);
    directoryText_ = new QLabel(this);
    directoryText_->setObjectName(QStringLiteral("directoryText"));
    grid->addWidget(directoryText_, 3, 0);
    dirView_ = new FdlFolderList(this);
    dirView_->setObjectName(QStringLiteral("DirView"));
    // A folder opened through a symbolic link is shown where it is, not
    // inside the folder that holds the link.
    dirView_->setFollowLinks(true);
    grid->addWidget(dirView_, 4, 0, 3, 1);
    ok_ = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok_->setObjectName(QStringLiteral("OKCmd"));
    ok_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel_->setObjectName(QStringLiteral("CancelCmd"));
    // Enter therefore cancels unless another control takes it.
    cancel_->setDefault(true);
    newFolder_ = new QToolButton(this);
    newFolder_->setObjectName(QStringLiteral("NewFolderCmd"));
    newFolder_->setIcon(Fdl_NewFolderIcon());
    newFolder_->setToolTip(QStringLiteral("新規フォルダ作成"));
    newFolder_->setVisible(false);
    grid->addWidget(ok_, 0, 1);
    grid->addWidget(cancel_, 1, 1);
    grid->addWidget(newFolder_, 2, 1);

    connect(dirView_, &FdlFolderList::pathChanged, this, &DirSelectForm::folderChanged);
    connect(drive_, &FdlDriveList::driveChosen, this, &DirSelectForm::driveChosen);
    connect(ok_, &QPushButton::clicked, this, &DirSelectForm::okClicked);
    // Nothing has to be recorded for Cancel, as Show has already set the result to 0.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(newFolder_, &QToolButton::clicked, this, &DirSelectForm::newFolderClicked);
}

void DirSelectForm::folderChanged(const QString& folder) {
    State& s = state();
    // Folder changes made by the code under this flag are neither checked against the base nor
    // recorded as last good.
    if (reverting_) return;
    // The test uses the resolved base, because the folder list follows links and reports the real
    // place of a folder.
    if (s.limitFlag == 1 && !Fdl_IsBelow(folder, s.realBaseFolder)) {
        Plt::ShowMessage(this, QStringLiteral("フォルダの指定"),
                         QStringLiteral("データを保存するフォルダ（") + s.baseFolder + QStringLiteral("）\n") +
                             QStringLiteral("より下のフォルダを指定して下さい。"),
                         Plt::MsgIcon::Warning);
        // Keeps the way back from being checked again, which could otherwise bring up the same
        // message from within this call.
        reverting_ = true;
        dirView_->setPath(s.lastGoodFolder);
        reverting_ = false;
        directoryText_->setText(Fdl_ShortFolder(s.lastGoodFolder));
        return;
    }
    s.lastGoodFolder = folder;
    drive_->follow(folder);
    directoryText_->setText(Fdl_ShortFolder(folder));
}

void DirSelectForm::driveChosen(const QString& drive) {
    State& s = state();
    for (;;) {
        // The folder is opened only after the drive has been taken; a failure of either one leads
        // to the retry question.
        if (drive_->setDrive(drive) && dirView_->setPath(dirView_->folderOnDrive(drive))) {
            s.lastGoodDrive = drive;
            return;
        }
        if (!Fdl_AskDriveRetry(this, drive)) break;
    }
    // The user gave up on the drive, so both lists go back to where they last worked.
    drive_->setDrive(s.lastGoodDrive);
    dirView_->setPath(s.lastGoodFolder);
}

void DirSelectForm::okClicked() {
    State& s = state();
    if (s.saveMode && !Fdl_FolderAllowsNewFolder(this, dirView_->path())) {
        // The dialog stays open for another choice, and the result stays 0 in case it is then
        // closed.
        s.result = 0;
        return;
    }
    s.result = 1;
    accept();
}

void DirSelectForm::closeEvent(QCloseEvent* event) {
    state().result = 0;
    QDialog::closeEvent(event);
}

void DirSelectForm::newFolderClicked() {
    const QString current = dirView_->path();
    // Tested here whether or not the dialog is for saving, before a name is asked for.
    if (!Fdl_FolderAllowsNewFolder(this, current)) return;
    QString name;
    Dir_NewForm::SetNewDirName(current, name, this);
    // An empty name means that no folder was made, and the list stays where it is. Otherwise the
    // list moves into the new folder.
    if (!name.isEmpty()) dirView_->setPath(Fdl_JoinPath(current, name));
}

// Holds for one dialog only, since Show clears it at the end.
void DirSelectForm::AllowNewFolder(bool flag) { state().allowNewFolder = flag; }

void DirSelectForm::GetDir(QString& newPath, int16_t flg, int16_t& ret, QWidget* owner) {
    Show(newPath, flg, ret, false, owner);
}

void DirSelectForm::GetSaveDir(QString& newPath, int16_t flg, int16_t& ret, QWidget* owner) {
    Show(newPath, flg, ret, true, owner);
}

void DirSelectForm::Show(QString& newPath, int16_t flg, int16_t& ret, bool saveMode, QWidget* owner) {
    State& s = state();
    ret = 0;
    s.result = 0;
    s.saveMode = saveMode;
    DirSelectForm form(owner);
    form.newFolder_->setVisible(s.allowNewFolder);
    // Where the lists start: the drive and folder of the load.
    const QString start = QDir::currentPath();
    form.drive_->setDrive(Fdl_DriveOf(start));
    // The working directory may lie outside the base, and State still holds the limit of the
    // dialog before, so this first move must not be checked.
    form.reverting_ = true;
    form.dirView_->setPath(start);
    form.reverting_ = false;
    s.limitFlag = flg;
    if (flg == 1) {
        // With a limit, newPath is the base folder itself, and the drive is fixed to match.
        form.drive_->setEnabled(false);
        s.baseFolder = newPath;
        // canonicalFilePath resolves links and is empty for a path that does not exist; the path
        // as given is the base in that case.
        const QString real = QFileInfo(newPath).canonicalFilePath();
        s.realBaseFolder = real.isEmpty() ? newPath : real;
    }
    if (!newPath.isEmpty() && form.drive_->setDrive(Fdl_DriveOf(newPath))) {
        form.reverting_ = true;
        form.dirView_->setPath(newPath);
        form.reverting_ = false;
    }
    // Read back from the lists and not from newPath, so the place to return to is one they really
    // show.
    s.lastGoodDrive = form.drive_->drive();
    s.lastGoodFolder = form.dirView_->path();
    form.directoryText_->setText(Fdl_ShortFolder(s.lastGoodFolder));
    Plt::RunModal(form);
    // Replaced after Cancel as well, so callers must go by `ret`. Example for the mapping below:
    // the base "/data" is a link to "/mnt/d" and "/mnt/d/x" is chosen; cutting 6 characters leaves
    // "/x", which joined to the base and cleaned gives "/data/x".
    newPath = form.dirView_->path();
    // A folder below the base comes back below the base as it was given,
    // through the same links.
    if (flg == 1 && s.realBaseFolder != s.baseFolder && Fdl_IsBelow(newPath, s.realBaseFolder))
        newPath = QDir::cleanPath(s.baseFolder + u'/' + newPath.mid(s.realBaseFolder.size()));
    ret = s.result;
    // Both switches are cleared so that they do not carry over into the next dialog.
    s.saveMode = false;
    s.allowNewFolder = false;
}
