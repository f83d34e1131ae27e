#include "core/utl_failed_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/mai_file_support.h"
#include "core/mai_untaken_files.h"
#include "core/mai_work_folder.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Why a file could not be read, told by what is at its name now.
QString ReadCause(const QString& file, int error) {
    const QFileInfo info(file);
    if (!info.exists())
        return info.isSymLink() ? U("リンク先のファイルが見付かりません。") : U("ファイルが見付かりません。");
    if (info.isDir()) return U("ファイルではなくフォルダのため読み込めません。");
    if (!info.isFile()) return U("通常のファイルではないため読み込めません。");
    return U("読み込めません（") + Utl_SystemErrorText(error != 0 ? error : EIO) + U("）。");
}

QString WriteCause(const UtlFailedCopy& f) {
    if (f.error == EISDIR) return U("コピー先に同じ名前のフォルダがあるためです。");
    QString text = Utl_WriteFailureCause(f.folder, false, f.error);
    if (f.error != 0) text += U("（") + Utl_SystemErrorText(f.error) + U("）");
    return text;
}

QString PackCause(const UtlFailedCopy& f) {
    if (f.error == 0) return U("名前に拡張子がないため、ファイルに埋め込めません。");
    return U("ファイルに埋め込めません（") + Utl_SystemErrorText(f.error) + U("）。");
}

// The name a box gives a file that a scene carries (one in the work folder,
// in the folder of its load, under its own name, or one not taken out yet),
// and why it cannot be read (`code` the engine's, when a save could not
// have it from the file that carries it); false for any other file.
bool CarriedFile(const QString& file, int error, QString& shown, QString& why, int32_t code = 0) {
    if (Mai_UntakenFolders().contains(fil::FolderOf(file))) {
        shown = U("ファイルに埋め込まれた「") + fil::NameOf(file) + U("」");
        constexpr int32_t kChanged = -2000;
        // Not taken out yet: the file that carries it holds it no more as
        // it did when it was read, or holds it still.
        why = code == kChanged ? U("埋め込んでいたファイルが、読み込んだ後で変更されたためです。")
              : code != 0      ? U("埋め込んでいたファイルを読み込めなかったためです。")
                               : U("埋め込んでいたファイルから、まだ取り出せていないためです。");
        return true;
    }
    if (!fil::InWorkFolder(file)) return false;
    shown = U("ファイルに埋め込まれた「") + file.mid(file.lastIndexOf(u'/') + 1) + U("」");
    // One that is gone was removed from the work folder (or the work folder
    // with it): never a fault of the disk.
    why = QFileInfo::exists(file) || QFileInfo(file).isSymLink() ? ReadCause(file, error) : Mai_MissingWorkFileCause(file);
    return true;
}

}  // namespace

int Utl_ReadError(const QString& path) {
    if (path.isEmpty()) return ENOENT;
    // Opened without waiting: a FIFO's open would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno != 0 ? errno : EIO;
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno != 0 ? errno : EIO;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    ::close(fd);
    return error;
}

int Utl_CopyWriteError(int error, const QString& source, const QString& target) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EPERM:
    case EIO:
    case EFBIG:
    case EISDIR:
        return error;
    default: break;
    }
    if (QFileInfo(target).isDir()) return EISDIR;
    // The failed copy is gone and has given its room back: a disk with
    // less room than the file takes is full for it.
    const QString folder = QFileInfo(target).absolutePath();
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && !(disk.f_flag & ST_RDONLY)) {
        const qint64 room = qint64(disk.f_bavail) * qint64(disk.f_frsize);
        if (room < QFileInfo(source).size()) return ENOSPC;
    }
    return Utl_WriteErrorIn(folder, false, 0);
}

void Utl_SourceReadFailed(QWidget* parent, const QString& file, const QString& source, int error) {
    Plt::ShowMessage(parent, U("確認"),
                     U("「") + Shown(file) + U("」を保存できませんでした。\n「") + Shown(source) + U("」\n    ") +
                         ReadCause(source, error),
                     Plt::MsgIcon::Critical);
}

QString Utl_UncarriedFilesText() {
    const QString lines = Utl_UncarriedFilesLines();
    return lines.isEmpty() ? lines : U("ファイルに埋め込むファイルを読み込めませんでした。\n") + lines;
}

QString Utl_UnreadFileLines(const QString& file, int error, int32_t code) {
    QString shown, why;
    constexpr int32_t kNotWhole = -2000;
    if (!CarriedFile(file, error, shown, why, code)) {
        shown = Shown(file);
        // No error told: not the whole file of its kind (cut short), or
        // its size changed while it was read.
        why = code == kNotWhole && QFileInfo(file).isFile()
                  ? U("壊れているか途中で切れているため、埋め込めません。")
              : error == 0 && QFileInfo(file).isFile()
                  ? U("読み込んでいる間にファイルの大きさが変わったため、読み込めません。")
                  : ReadCause(file, error);
    }
    return U("\n「") + shown + U("」\n    ") + why;
}

QString Utl_UncarriedFilesLines() {
    QString text;
    for (int32_t i = 0;; ++i) {
        vxb::EngineString name;
        int32_t error = 0, code = 0;
        if (Vxi_GetUncarriedFile(i, name.out(), &error, &code) != 0) break;
        text += Utl_UnreadFileLines(QDir::fromNativeSeparators(vxb::PathFromEngine(name.bytes())), error, code);
    }
    return text;
}

UtlOwned Utl_OwnedBytes(const QByteArray& name, QByteArray& bytes, int32_t* code) {
    bytes.clear();
    vxb::EngineString had;
    int32_t unread = 0;
    // A file no owner has is the caller's to name.
    const vxb::QuietScope quiet;
    const int32_t r = Vxi_ReadOwnedFile(name.constData(), had.out(), &unread);
    if (code) *code = r;
    if (r == 0) {
        bytes = had.bytes();
        return UtlOwned::Had;
    }
    return unread != 0 ? UtlOwned::Unread : UtlOwned::Lacking;
}

UtlOwned Utl_OwnedBytes(const QString& file, QByteArray& bytes, int32_t* code) {
    const vxb::EnginePath name(file);
    if (!name.ok()) {
        bytes.clear();
        if (code) *code = -11;
        return UtlOwned::Lacking;
    }
    return Utl_OwnedBytes(name.bytes(), bytes, code);
}

namespace {

// Each file of `failed` and why it was not copied, each on lines of its own
// after an empty line.
QString FailedCopiesLines(const UtlFailedCopies& failed) {
    QString text;
    for (const UtlFailedCopy& f : failed) {
        QString shown, carriedWhy;
        const bool carried = CarriedFile(f.file, f.error, shown, carriedWhy);
        text += U("\n「") + (carried ? shown : Shown(f.file)) + U("」\n    ");
        switch (f.why) {
        case UtlFailedCopy::Unreadable: text += carried ? carriedWhy : ReadCause(f.file, f.error); break;
        case UtlFailedCopy::Unwritten: text += WriteCause(f); break;
        case UtlFailedCopy::Unpacked: text += PackCause(f); break;
        case UtlFailedCopy::Unfound: text += carried ? carriedWhy : U("ファイルが見付かりません。"); break;
        }
    }
    return text;
}

}  // namespace

void Utl_ShowFailedCopies(QWidget* parent, const UtlFailedCopies& failed) {
    if (failed.isEmpty()) return;
    Plt::ShowMessage(parent, U("確認"), U("いくつかのファイルを保存できませんでした。\n") + FailedCopiesLines(failed),
                     Plt::MsgIcon::Critical);
}

void Utl_ShowUncarriedOutput(QWidget* parent, const QString& file, const UtlFailedCopies& failed) {
    Plt::ShowMessage(parent, U("確認"),
                     U("「") + Shown(file) + U("」を保存できませんでした。\n") +
                         U("次のファイルを埋め込めなかったためです。\n") + FailedCopiesLines(failed),
                     Plt::MsgIcon::Critical);
}
