// Registration of the output commands, the target-file questions they
// share, the image command and the Help menu.
#include "mainwindow/mai_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include "core/app_state.h"
#include "core/cmd_status.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_picture.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/mai_shared.h"
#include "core/mai_scratch_folder.h"
#include "core/mai_work_folder.h"
#include "core/utl_fatal.h"
#include "core/utl_write_target.h"
#include "mainwindow/main_window.h"
#include "mainwindow/version_info.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"
#include "platform/run_folder.h"
#include "vxeng_api.h"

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

UtlTarget Mai_CheckTarget(const QString& path) { return Utl_CheckTarget(MainWindow::instance(), path); }

void Mai_OutputFailed(const QString& file, UtlEngineBoxesHeld& held) {
    const int error = Vxi_GetLastWriteError();
    if (error == 0 && !held.texts().isEmpty()) {
        held.showKept();
        return;
    }
    Utl_TargetWriteFailed(MainWindow::instance(), file, error);
}

// ---- files the engine names -----------------------------------------------------

namespace {

// The folder of images an engine writer puts beside a file: its name
// without the extension.
QString ImageFolderOf(const QString& file) {
    const QFileInfo info(file);
    return info.absolutePath() + u'/' + info.completeBaseName();
}

// Rewrites the quoted names in a text file that start with the folder
// `from` ("\"from/...") to start with `to`; false when the file could not be
// read or written (errno says why), the file then as it was.
bool RenameFolderInText(const QString& file, const QString& from, const QString& to) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        errno = EIO;
        return false;
    }
    QByteArray text = in.readAll();
    in.close();
    const QByteArray old = '"' + from.toUtf8() + '/';
    if (!text.contains(old)) return true;
    text.replace(old, '"' + to.toUtf8() + '/');
    errno = Utl_WriteFileWhole(file, text);
    return errno == 0;
}

}  // namespace

namespace {

// The name the file takes in a stand-in folder, without its extension;
// its images go into the folder of that name there.
constexpr char kStandInName[] = "output";

}  // namespace

MaiOutputName::MaiOutputName(const QString& target) : target_(QFileInfo(target).absoluteFilePath()) {
    const QFileInfo info(target_);
    if (vxb::UnfitCharacter(info.fileName()).isEmpty()) {
        const vxb::EnginePath name(target_);
        ok_ = name.ok();
        name_ = name.bytes();
        return;
    }
    const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    if (!vxb::UnfitCharacter(extension).isEmpty()) return;
    // What a killed run leaves goes with the next write into the folder.
    Utl_SweepLeftTemporaries(info.absolutePath());
    standIn_ = std::make_unique<Plt::RunFolder>(info.absolutePath(), QString::fromLatin1(kStandInFolderPrefix));
    if (!standIn_->isValid()) return;
    written_ = standIn_->path() + u'/' + QLatin1String(kStandInName) + extension;
    const vxb::EnginePath name(written_);
    ok_ = name.ok();
    name_ = name.bytes();
}

MaiOutputName::~MaiOutputName() = default;

bool MaiOutputName::finish(int& error, UtlFailedCopies& failed) {
    error = 0;
    if (!standIn_) return true;
    // A DirectX file names its images by their path from it, through their
    // folder: the stand-in's folder name in it becomes the target's.
    if (QFileInfo(target_).suffix().compare(QLatin1String("x"), Qt::CaseInsensitive) == 0 &&
        !RenameFolderInText(written_, QString::fromLatin1(kStandInName), QFileInfo(target_).completeBaseName())) {
        error = errno;
        return false;
    }
    // Then the file takes its name, and only then do the images go beside
    // it, under their own names (as the engine copies them once its file is
    // written): a file that cannot take its name leaves the folder beside
    // the target as it was. An image that cannot be put there is told.
    if (!Utl_MoveIntoPlace(written_, target_, error)) return false;
    const QString images = ImageFolderOf(written_);
    if (QFileInfo(images).isDir() && !QFileInfo(images).isSymLink()) {
        const QString into = ImageFolderOf(target_);
        const QDir from(images);
        for (const QString& name : from.entryList(QDir::Files | QDir::Hidden)) {
            const QString to = into + u'/' + name;
            int moved = 0;
            if (QFileInfo(into).isDir() || QDir().mkpath(into)) {
                if (Utl_MoveIntoPlace(from.filePath(name), to, moved)) continue;
            } else {
                moved = errno;
            }
            failed.append({to, UtlFailedCopy::Unwritten, Utl_CopyWriteError(moved, from.filePath(name), to), into});
        }
    }
    standIn_.reset();
    return true;
}

// ---- image output -------------------------------------------------------------

void Mai_WriteImageFile() {
    Utl_ShowCommandHelp(QStringLiteral("ImageWrite"));
    if (!Drw_ViewUsable(3)) {
        Plt::ShowMessage(MainWindow::instance(), U("確認"), U("パース図が表示されていないので保存できません。"),
                         Plt::MsgIcon::Critical);
        return;
    }
    const int16_t showAxes = g_drw.g_showAxes;
    g_drw.g_showAxes = 0;
    Drw_RedrawView(3);
    // The picture as the area shows it now, written at the target the user
    // names; without a picture there is nothing to offer for saving.
    const QImage picture = Drw_PersPicture();
    if (!picture.isNull()) {
        BmpFileRequest request;
        request.width = picture.width();
        request.height = picture.height();
        // The dialog's preview, in the work folder where it has room (the
        // picture is saved all the same where it has none).
        const QString work = Mai_WorkFolder();
        QString preview = work.isEmpty() ? QString() : work + QStringLiteral("~tvlimg.tmp");
        if (!preview.isEmpty() && !Drw_WriteBmp24(picture, preview)) preview.clear();
        request.preview = preview;
        while (Fdl_BmpFileInput(request) == 1 && !request.file.isEmpty()) {
            if (Mai_CheckTarget(request.file) == UtlTarget::Again) continue;
            if (!Drw_WriteBmp24(picture, request.file))
                Utl_TargetWriteFailed(MainWindow::instance(), request.file, errno);
            break;
        }
        if (!preview.isEmpty()) QFile::remove(preview);
    }
    g_drw.g_showAxes = showAxes;
}

// ---- Help menu -------------------------------------------------------------------

void Mai_OpenHelp() {
    const QString folder = g_installInfo.HelpDir();
    const QString manual = FindInFolder(folder, QStringLiteral("REFERENCE.PDF"));
    const QString index = FindInFolder(folder, QStringLiteral("index.htm"));
    if (manual.isEmpty() && index.isEmpty()) {
        Cmd_ShowMessage(U("ヘルプファイルが見つかりません"));
        return;
    }
    Cmd_ShowMessage(U("ヘルプファイルを開きます"));
    // The manual first, else the index page; without a program for either
    // (no browser) the user is told where the index page is.
    const QString shown = index.isEmpty() ? manual : index;
    const auto tellWhere = [shown] {
        Plt::ShowMessage(MainWindow::instance(), U(kProductName),
                         U("ヘルプファイルを表示するプログラムが見つかりませんでした。") + u'\n' +
                             U("マニュアルは次の場所にあります：") + u'\n' + QDir::toNativeSeparators(shown),
                         Plt::MsgIcon::Information);
    };
    const auto instead = [manual, index, tellWhere] {
        if (manual.isEmpty() || index.isEmpty() || !Plt::Processes().openDocument(index, tellWhere)) tellWhere();
    };
    if (!Plt::Processes().openDocument(manual.isEmpty() ? index : manual, instead)) instead();
}

void Mai_ShowVersionInfo() {
    VersionInfo box(MainWindow::instance());
    box.exec();
}
