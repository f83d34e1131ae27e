#include "core/utl_write_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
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

// Gives the file open as `fd` what the file `old` it replaces had: its
// group, where the user may give it that group (first: a change of group
// clears the set-id bits), and its permissions.
void TakeOver(int fd, const struct stat& old) {
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) { /* the user's own group then */ }
    (void)::fchmod(fd, old.st_mode & 07777);
}

// A new file in the folder of the target named by the bytes `to`, with the
// target's group and permissions (a new file's where there is none yet),
// locked for as long as the descriptor stays open; the descriptor (-1 with
// errno set) and the file's name in `temp`. It is named and locked as the engine's writers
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
    if (::stat(to.constData(), &old) == 0)
        TakeOver(fd, old);
    else
        ::fchmod(fd, NewFileMode());
    return fd;
}

// The file a writer of the bytes `path` puts its bytes in: where a
// symbolic link there leads (a relative link from the link's folder,
// through further links), else `path` itself.
QByteArray ThroughLinks(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) break;
        QByteArray next(buffer, n);
        if (!next.startsWith('/')) next.prepend(path.left(path.lastIndexOf('/') + 1));
        path = next;
    }
    return path;
}

// The bytes a writer of `target` puts its file under.
QByteArray WrittenName(const QString& target) {
    const QString absolute = QFileInfo(target).absoluteFilePath();
    // A document opened under a name that is not UTF-8 is written back
    // under the bytes of that name.
    return ThroughLinks(vxb::LocalName(absolute).value_or(QFile::encodeName(absolute)));
}

// errno after a call that failed, never 0.
int Failure() { return errno != 0 ? errno : EIO; }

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
        // The work folder's own files come and go; the folder gone is a
        // cause.
        if (!workFolder || !QFileInfo(folder).isDir()) return error;
        break;
    default: break;
    }
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return workFolder && QFileInfo(folder).isDir() ? 0 : ENOENT;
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
    case ENOTDIR:
        // The temporary folder stands, and the work folder in it was
        // removed (by a cleaner of the temporary folder).
        if (workFolder && QFileInfo(QFileInfo(Shown(folder)).absolutePath()).isDir())
            return U("作業フォルダ「") + Shown(folder) + U("」が") + where + U("から削除されたためです。");
        return where + U("がありません。");
    case EIO: return where + U("のディスクで読み書きのエラーが起きたためです。");
    default:
        return where + U("に書き込めませんでした。") + u'\n' + U("書き込み禁止になっていないか、") +
               U("ディスクが一杯でないか確認してください。");
    }
}

QString Utl_SystemErrorText(int error) {
    struct Words {
        int error;
        const char* text;
    };
    // What opening, reading, writing, renaming and making a file or a
    // folder can meet, on a local disk or a network one.
    static const Words kWords[] = {
        {EPERM, "この操作は許可されていません"},
        {ENOENT, "ファイルまたはフォルダが見付かりません"},
        {EINTR, "処理が中断されました"},
        {EIO, "ディスクの読み書きでエラーが起きました"},
        {ENXIO, "装置が見付かりません"},
        {ENODEV, "装置が見付かりません"},
        {EAGAIN, "一時的に使えません"},
        {ENOMEM, "メモリが足りません"},
        {EACCES, "アクセスが拒否されました"},
        {EBUSY, "使用中です"},
        {EEXIST, "同じ名前のものがすでにあります"},
        {EXDEV, "別のディスクへは移せません"},
        {ENOTDIR, "フォルダではありません"},
        {EISDIR, "フォルダです"},
        {EINVAL, "この操作はできません"},
        {ENFILE, "システム全体で開いているファイルが多すぎます"},
        {EMFILE, "開いているファイルが多すぎます"},
        {ETXTBSY, "実行中のプログラムのファイルです"},
        {EFBIG, "ファイルが大きすぎます"},
        {ENOSPC, "ディスクの空き容量が足りません"},
        {EROFS, "書き込みのできないディスクです"},
        {EMLINK, "リンクが多すぎます"},
        {ENAMETOOLONG, "名前が長すぎます"},
        {ENOTEMPTY, "フォルダが空ではありません"},
        {ELOOP, "シンボリックリンクが多すぎます"},
        {EOVERFLOW, "ファイルが大きすぎて扱えません"},
        {ENOTSUP, "この操作には対応していません"},
        {ENOSYS, "この操作には対応していません"},
        {ESTALE, "ネットワーク上のファイルが無効になりました"},
        {EDQUOT, "ディスクの使用量の上限を超えています"},
        {ETIMEDOUT, "応答がないまま時間切れになりました"},
        {ENOTCONN, "接続が切れています"},
    };
    for (const Words& w : kWords)
        if (w.error == error) return U(w.text);
    return U("システムエラー ") + QString::number(error);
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
    const QByteArray to = WrittenName(target);
    Utl_SweepLeftTemporaries(QFile::decodeName(to.left(to.lastIndexOf('/'))));
    const QByteArray from = QFile::encodeName(finished);
    // A file it replaces leaves it its group and permissions.
    struct stat old {};
    if (::stat(to.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            TakeOver(fd, old);
            ::close(fd);
        }
    }
    if (std::rename(from.constData(), to.constData()) == 0) return true;
    error = errno;
    if (error != EXDEV) return false;
    QFile in(finished);
    if (!in.open(QIODevice::ReadOnly)) {
        error = EIO;
        return false;
    }
    error = Utl_WriteFileFrom(in, target);
    if (error != 0) return false;
    in.close();
    QFile::remove(finished);
    return true;
}

UtlFileBeside::UtlFileBeside(const QString& target) : to_(WrittenName(target)) {
    Utl_SweepLeftTemporaries(QFile::decodeName(to_.left(to_.lastIndexOf('/'))));
    errno = 0;
    lock_ = MakeBeside(to_, temp_);
    if (lock_ < 0) {
        error_ = Failure();
        temp_.clear();
        return;
    }
    path_ = QFile::decodeName(temp_);
}

UtlFileBeside::~UtlFileBeside() {
    // Removed before the close gives up the lock.
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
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

bool UtlFileBeside::write(const char* data, qint64 size) {
    if (error_ != 0) return false;
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(lock_, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? Failure() : EIO;
            return false;
        }
        done += n;
    }
    return true;
}

bool UtlFileBeside::writeFrom(QIODevice& source) {
    char buffer[1 << 16];
    for (;;) {
        if (error_ != 0) return false;
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0) {
            error_ = EIO;
            sourceFailed_ = true;
        }
        if (n <= 0) break;
        write(buffer, n);
    }
    return error_ == 0;
}

bool UtlFileBeside::commit(int& error) {
    error = error_;
    if (error_ != 0) return false;
    // What was written under the name (through the descriptor made here,
    // or a file a writer put there in its place) goes to the disk, and the
    // descriptor that synced it is closed, before it takes the target's
    // name: a disk that fills or fails at the last byte stops it here.
    errno = 0;
    const int fd = ::open(temp_.constData(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (!ok) error = Failure();
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        error = Failure();
    }
    if (ok && std::rename(temp_.constData(), to_.constData()) != 0) {
        ok = false;
        error = Failure();
    }
    if (!ok) return false;
    temp_.clear();
    path_.clear();
    return true;
}

int Utl_WriteFileWhole(const QString& target, const QByteArray& bytes) {
    UtlFileBeside file(target);
    int error = 0;
    file.write(bytes);
    file.commit(error);
    return error;
}

int Utl_WriteFileFrom(QIODevice& source, const QString& target, bool* sourceFailed) {
    UtlFileBeside file(target);
    int error = 0;
    file.writeFrom(source);
    file.commit(error);
    if (sourceFailed) *sourceFailed = file.sourceFailed();
    return error;
}
