#include "core/utl_write_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/install_info.h"
#include "platform/message_box.h"
#include "platform/engine_path.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QString Shown(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

// Mode bits a new file gets from the process's file-creation mask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new file in the folder of the target named by the bytes `to`, with the
// target's permissions (a new file's where there is none yet), locked for as
// long as the descriptor stays open; the descriptor (-1 with errno set) and
// the file's name in `temp`. It is named and locked as the engine's writers
// name and lock theirs (".vxtmp-<process id>-XXXXXX"): what a run killed
// half way leaves goes by the same sweep (Utl_SweepLeftTemporaries), and
// nothing takes a file of a run still at work.
int MakeBeside(const QByteArray& to, QByteArray& temp) {
    temp = to.left(to.lastIndexOf('/') + 1) + ".vxtmp-" + QByteArray::number(::getpid()) + "-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Where the file system has no locks nobody can take one either, so no
    // sweeper removes the file.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    struct stat old {};
    ::fchmod(fd, ::stat(to.constData(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode());
    return fd;
}

// Writes the whole of `from` to the descriptor; false with errno set.
bool CopyInto(int fd, const QString& from) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        errno = EIO;
        return false;
    }
    for (;;) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty()) break;
        for (qsizetype done = 0; done < chunk.size();) {
            const ssize_t n = ::write(fd, chunk.constData() + done, static_cast<size_t>(chunk.size() - done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += n;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        errno = EIO;
        return false;
    }
    return true;
}

// Copies `finished` to a new file beside the target named by the bytes
// `to` and renames the copy over it; false (the target untouched, errno
// set) when that fails.
bool CopyBeside(const QString& finished, const QByteArray& to) {
    QByteArray temp;
    const int fd = MakeBeside(to, temp);
    if (fd < 0) return false;
    // Renamed while still open: the copy keeps its lock until it has its
    // final name. Everything was synced before: the target is whole
    // whatever the close says.
    bool ok = CopyInto(fd, finished) && ::fsync(fd) == 0 && std::rename(temp.constData(), to.constData()) == 0;
    const int saved = errno;
    if (!ok) ::unlink(temp.constData());
    ::close(fd);
    errno = saved;
    return ok;
}

}  // namespace

bool Utl_OutsideInstallation(QWidget* parent, const QString& target) {
    if (!Inst_IsInstallPath(target)) return true;
    Plt::ShowMessage(parent, U("確認"),
                     U("フォルダ「") + Shown(QFileInfo(target).absolutePath()) +
                         U("」はプログラムのインストールフォルダのため、保存できません。") + u'\n' +
                         U("別のフォルダを指定してください。"),
                     Plt::MsgIcon::Warning);
    return false;
}

bool Utl_TargetFolderUsable(QWidget* parent, const QString& target) {
    const QString folder = QFileInfo(target).absolutePath();
    int error = 0;
    if (!QFileInfo(folder).isDir())
        error = ENOENT;
    else if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        error = errno == ENOENT || errno == EROFS ? errno : EACCES;
    if (error == 0) return true;
    Utl_WriteFailed(parent, target, folder, false, error);
    return false;
}

bool Utl_ReadOnlyFile(const QFileInfo& info) {
    return info.exists() && (!(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable());
}

UtlTarget Utl_CheckTarget(QWidget* parent, const QString& target) {
    if (target.isEmpty()) return UtlTarget::Again;
    if (!Utl_OutsideInstallation(parent, target) || !Utl_TargetFolderUsable(parent, target)) return UtlTarget::Again;
    const QFileInfo info(target);
    if (!info.exists()) return UtlTarget::Free;
    if (Utl_ReadOnlyFile(info)) {
        Plt::ShowMessage(parent, U("ドモラ２"),
                         U("「") + QDir::toNativeSeparators(target) + U("」は、") + u'\n' +
                             U("読み取り専用ファイルのため保存ができません。"),
                         Plt::MsgIcon::Warning);
        return UtlTarget::Again;
    }
    const Plt::MsgAnswer answer = Plt::ShowMessage(parent, U("確認"), U("同名ファイルが存在します。上書きしますか？"),
                                                   Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo, Plt::MsgAnswer::No);
    return answer == Plt::MsgAnswer::Yes ? UtlTarget::Replace : UtlTarget::Again;
}

int Utl_WriteErrorIn(const QString& folder, bool workFolder, int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EPERM:
    case EIO:
    case EFBIG:
        return error;
    case ENOENT:
    case ENOTDIR:
        if (!workFolder) return error;
        break;
    default: break;
    }
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0) return workFolder ? 0 : ENOENT;
    if (disk.f_flag & ST_RDONLY) return EROFS;
    if (disk.f_bavail == 0 || (disk.f_files > 0 && disk.f_favail == 0)) return ENOSPC;
    return 0;
}

QString Utl_WriteFailureCause(const QString& folder, bool workFolder, int error) {
    // The work folder is this run's private one: the disk is that of the
    // temporary folder it lies in.
    const QString where = workFolder ? U("一時フォルダ「") + Shown(QFileInfo(Shown(folder)).absolutePath()) + U("」")
                                     : U("フォルダ「") + Shown(folder) + U("」");
    switch (Utl_WriteErrorIn(folder, workFolder, error)) {
    case ENOSPC:
    case EDQUOT: return where + U("のディスクの空き容量が足りないためです。");
    case EFBIG: return where + U("には、これほど大きなファイルを書き込めないためです。");
    case EROFS: return where + U("が書き込みのできないディスクにあるためです。");
    case EACCES:
    case EPERM: return where + U("に書き込む権限がないためです。");
    case ENOENT:
    case ENOTDIR: return where + U("がありません。");
    case EIO: return where + U("のディスクで読み書きのエラーが起きたためです。");
    default:
        return where + U("に書き込めませんでした。") + u'\n' + U("書き込み禁止になっていないか、") +
               U("ディスクが一杯でないか確認してください。");
    }
}

void Utl_WriteFailed(QWidget* parent, const QString& file, const QString& folder, bool workFolder, int error) {
    const QString head = file.isEmpty() ? U("保存できませんでした。")
                                        : U("「") + QDir::toNativeSeparators(file) + U("」を保存できませんでした。");
    Plt::ShowMessage(parent, U("確認"), head + u'\n' + Utl_WriteFailureCause(folder, workFolder, error),
                     Plt::MsgIcon::Critical);
}

void Utl_TargetWriteFailed(QWidget* parent, const QString& file, int error) {
    Utl_WriteFailed(parent, file, QFileInfo(file).absolutePath(), false, error);
}

void Utl_SweepLeftTemporaries(const QString& folder) {
    if (folder.isEmpty()) return;
    const vxb::EnginePath name(QDir(folder).absolutePath() + u'/');
    if (name.ok()) Vxi_RemoveLeftTemporaries(name.c_str());
}

bool Utl_MoveIntoPlace(const QString& finished, const QString& target, int& error) {
    error = 0;
    Utl_SweepLeftTemporaries(QFileInfo(target).absolutePath());
    // A document opened under a name that is not UTF-8 is written back under
    // the bytes of that name.
    const QByteArray to = vxb::LocalName(target).value_or(QFile::encodeName(target));
    if (std::rename(QFile::encodeName(finished).constData(), to.constData()) == 0) return true;
    error = errno;
    if (error != EXDEV) return false;
    errno = 0;
    if (CopyBeside(finished, to)) {
        QFile::remove(finished);
        error = 0;
        return true;
    }
    error = errno;
    return false;
}

UtlFileBeside::UtlFileBeside(const QString& target) : target_(QFileInfo(target).absoluteFilePath()) {
    Utl_SweepLeftTemporaries(QFileInfo(target_).absolutePath());
    QByteArray temp;
    lock_ = MakeBeside(QFile::encodeName(target_), temp);
    if (lock_ < 0) {
        error_ = errno;
        return;
    }
    path_ = QFile::decodeName(temp);
}

UtlFileBeside::~UtlFileBeside() {
    // Removed before the close gives up the lock.
    if (!path_.isEmpty()) QFile::remove(path_);
    if (lock_ >= 0) ::close(lock_);
}

void UtlFileBeside::hold() {
    if (path_.isEmpty()) return;
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    if (lock_ >= 0) ::close(lock_);
    lock_ = fd;
}

bool UtlFileBeside::commit(int& error) {
    error = 0;
    if (path_.isEmpty()) {
        error = error_;
        return false;
    }
    // What was written under the name (maybe a file put there in place of
    // the one made here) goes to the disk before it takes the target's
    // name.
    const QByteArray temp = QFile::encodeName(path_);
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (!ok) error = errno;
    if (fd >= 0) ::close(fd);
    if (ok && std::rename(temp.constData(), QFile::encodeName(target_).constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) path_.clear();
    return ok;
}
