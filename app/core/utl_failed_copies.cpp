#include "core/utl_failed_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/utl_write_target.h"
#include "platform/message_box.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The system's own words for an error number.
QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why a file could not be read, told by what is at its name now.
QString ReadCause(const QString& file, int error) {
    const QFileInfo info(file);
    if (!info.exists())
        return info.isSymLink() ? U("リンク先のファイルが見付かりません。") : U("ファイルが見付かりません。");
    if (info.isDir()) return U("ファイルではなくフォルダのため読み込めません。");
    if (!info.isFile()) return U("通常のファイルではないため読み込めません。");
    return U("読み込めません（") + SystemText(error != 0 ? error : EIO) + U("）。");
}

QString WriteCause(const UtlFailedCopy& f) {
    if (f.error == EISDIR) return U("コピー先に同じ名前のフォルダがあるためです。");
    QString text = Utl_WriteFailureCause(f.folder, false, f.error);
    if (f.error != 0) text += U("（") + SystemText(f.error) + U("）");
    return text;
}

QString PackCause(const UtlFailedCopy& f) {
    if (f.error == 0) return U("名前に拡張子がないため、ファイルに埋め込めません。");
    return U("ファイルに埋め込めません（") + SystemText(f.error) + U("）。");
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

void Utl_ShowFailedCopies(QWidget* parent, const UtlFailedCopies& failed) {
    if (failed.isEmpty()) return;
    QString text = U("いくつかのファイルを保存できませんでした。\n");
    for (const UtlFailedCopy& f : failed) {
        text += U("\n「") + Shown(f.file) + U("」\n    ");
        switch (f.why) {
        case UtlFailedCopy::Unreadable: text += ReadCause(f.file, f.error); break;
        case UtlFailedCopy::Unwritten: text += WriteCause(f); break;
        case UtlFailedCopy::Unpacked: text += PackCause(f); break;
        }
    }
    Plt::ShowMessage(parent, U("確認"), text, Plt::MsgIcon::Critical);
}
