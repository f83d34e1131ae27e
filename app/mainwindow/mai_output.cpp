// Registration of the output commands, the target-file questions they
// share, the image command and the Help menu.
#include "mainwindow/mai_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/app_state.h"
#include "core/cmd_status.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_picture.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "mainwindow/main_window.h"
#include "mainwindow/version_info.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kCommands[] = {"VrmlWrite",     "VrmlWriteMenu",   "RayWriteMenu",   "XFileWriteMenu",
                                 "ImageWriteMenu", "AVIOutputMenu",  "HelpKeywordMenu", "VersionInfoMenu"};

// A file of that name in the folder, its letter case aside (the manual's
// names are stored in capitals on some installations); empty when none.
QString FindInFolder(const QString& folder, const QString& name) {
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo(exact).isFile()) return exact;
    const QStringList found = QDir(folder).entryList({name}, QDir::Files);
    return found.isEmpty() ? QString() : QDir(folder).filePath(found.first());
}

}  // namespace

void Mai_AttachOutput(MainWindow*) {
    CommandRegistry& c = Ui().commands();
    c.setHandler(QStringLiteral("VrmlWrite"), [](int) { Mai_WriteVrmlFile(); });
    c.setHandler(QStringLiteral("VrmlWriteMenu"), [](int) { Mai_WriteVrmlFile(); });
    c.setHandler(QStringLiteral("RayWriteMenu"), [](int) { Mai_WriteRayFile(); });
    c.setHandler(QStringLiteral("XFileWriteMenu"), [](int) { Mai_WriteXFile(); });
    c.setHandler(QStringLiteral("ImageWriteMenu"), [](int) { Mai_WriteImageFile(); });
    c.setHandler(QStringLiteral("AVIOutputMenu"), [](int) { Mai_WriteAviFile(); });
    c.setHandler(QStringLiteral("HelpKeywordMenu"), [](int) { Mai_OpenHelp(); });
    c.setHandler(QStringLiteral("VersionInfoMenu"), [](int) { Mai_ShowVersionInfo(); });
}

void Mai_DetachOutput() {
    for (const char* name : kCommands) Ui().commands().setHandler(QString::fromLatin1(name), nullptr);
}

MaiTarget Mai_CheckTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return MaiTarget::Free;
    if (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner)) {
        Plt::ShowMessage(MainWindow::instance(), U("ドモラ２"),
                         U("「") + QDir::toNativeSeparators(path) + U("」は、\n読み取り専用ファイルのため保存ができません。"),
                         Plt::MsgIcon::Warning);
        return MaiTarget::Again;
    }
    const Plt::MsgAnswer answer =
        Plt::ShowMessage(MainWindow::instance(), U("確認"), U("同名ファイルが存在します。上書きしますか？"),
                         Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo, Plt::MsgAnswer::No);
    return answer == Plt::MsgAnswer::Yes ? MaiTarget::Replace : MaiTarget::Again;
}

bool Mai_MoveOver(const QString& from, const QString& to) {
    if (!QFileInfo::exists(from)) return false;
    if (QFileInfo::exists(to) && !QFile::remove(to)) return false;
    return QFile::rename(from, to);
}

// ---- image output -------------------------------------------------------------

void Mai_WriteImageFile() {
    Utl_ShowCommandHelp(QStringLiteral("ImageWrite"));
    if (!Drw_ViewUsable(3)) {
        Plt::ShowMessage(MainWindow::instance(), U("確認"), U("パース図が表示されていないので保存できません。"),
                         Plt::MsgIcon::Critical);
        return;
    }
    if (g_mai.g_workDir.isEmpty()) return;
    const int16_t showAxes = g_drw.g_showAxes;
    g_drw.g_showAxes = 0;
    Drw_RedrawView(3);
    const QString picture = g_mai.g_workDir + QStringLiteral("~tvlimg.tmp");
    BmpFileRequest request;
    request.preview = picture;
    const QSize size = Drw_Host() ? Drw_Host()->areaSize(3) : QSize();
    request.width = size.width();
    request.height = size.height();
    // Without a picture there is nothing to offer for saving.
    if (Drw_SavePersBmp(picture) == 0) {
        while (Fdl_BmpFileInput(request) == 1) {
            const MaiTarget target = Mai_CheckTarget(request.file);
            if (target == MaiTarget::Again) continue;
            Mai_MoveOver(picture, request.file);
            break;
        }
    }
    if (QFileInfo::exists(picture)) QFile::remove(picture);
    g_drw.g_showAxes = showAxes;
}

// ---- Help menu -------------------------------------------------------------------

void Mai_OpenHelp() {
    const QString folder = g_installInfo.HelpDir();
    const QString manual = FindInFolder(folder, QStringLiteral("REFERENCE.PDF"));
    const QString index = FindInFolder(folder, QStringLiteral("index.htm"));
    if (!manual.isEmpty()) {
        Cmd_ShowMessage(U("ヘルプファイルを開きます"));
        if (Plt::Processes().openDocument(manual) || index.isEmpty()) return;
    } else if (index.isEmpty()) {
        Cmd_ShowMessage(U("ヘルプファイルが見つかりません"));
        return;
    } else {
        Cmd_ShowMessage(U("ヘルプファイルを開きます"));
    }
    Plt::Processes().openDocument(index);
}

void Mai_ShowVersionInfo() {
    VersionInfo box(MainWindow::instance());
    box.exec();
}
