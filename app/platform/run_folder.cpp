#include "platform/run_folder.h"

#include "platform/folder_removal.h"

#include <QFile>

#include <cerrno>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plt {

namespace {

constexpr int kRandomLength = 6;  // the XXXXXX of mkdtemp

// The process id in `name` when it is "<prefix><digits>-XXXXXX"; 0 when
// the name is not of that form.
pid_t PidInName(const QByteArray& name, const QByteArray& prefix) {
    if (!name.startsWith(prefix)) return 0;
    const QByteArray rest = name.mid(prefix.size());
    const qsizetype dash = rest.indexOf('-');
    if (dash <= 0 || dash > 10 || rest.size() - dash - 1 != kRandomLength) return 0;
    for (qsizetype i = dash + 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
    }
    long long pid = 0;
    for (qsizetype i = 0; i < dash; ++i) {
        const char c = rest[i];
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

RunFolder::RunFolder(const QString& base, const QString& prefix) {
    error_ = ENOENT;
    if (base.isEmpty()) return;
    QByteArray pattern = QFile::encodeName(base + u'/' + prefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    errno = 0;
    if (!::mkdtemp(pattern.data())) {  // mode 0700
        error_ = errno != 0 ? errno : EIO;
        return;
    }
    error_ = 0;
    // Until the lock is taken the process id in the name keeps the folder
    // from a sweeper: this process runs.
    lock_ = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Where the file system has no locks, nobody can take one either, and
    // no sweeper removes the folder.
    if (lock_ >= 0) (void)::flock(lock_, LOCK_EX | LOCK_NB);
    path_ = QFile::decodeName(pattern);
}

RunFolder::~RunFolder() { remove(); }

bool RunFolder::present() const {
    if (path_.isEmpty()) return false;
    struct stat named;
    if (::lstat(QFile::encodeName(path_).constData(), &named) != 0 || !S_ISDIR(named.st_mode)) return false;
    // The folder this run holds open is the one under the name: a removed
    // folder lives on only in the open descriptor, and one made anew under
    // the same name is another.
    struct stat held;
    if (lock_ < 0) return named.st_uid == ::geteuid();
    return ::fstat(lock_, &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool RunFolder::makeAgain() {
    if (path_.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(path_);
    // A name another took in the meantime is not entered.
    if (::mkdir(name.constData(), 0700) != 0) return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    if (lock_ >= 0) ::close(lock_);
    lock_ = fd;
    return true;
}

void RunFolder::abandon() {
    path_.clear();
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

void RunFolder::remove() {
    if (!path_.isEmpty()) RemoveFolderTree(path_);
    path_.clear();
    // Given up only once it is gone.
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

int SweepLeftRunFolders(const QString& base, const QString& prefix) {
    if (base.isEmpty() || prefix.isEmpty()) return 0;
    const QByteArray folder = QFile::encodeName(base);
    const QByteArray stem = QFile::encodeName(prefix);
    const int baseFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0) return 0;
    const int scanFd = ::dup(baseFd);
    DIR* dir = scanFd >= 0 ? ::fdopendir(scanFd) : nullptr;
    if (!dir) {
        if (scanFd >= 0) ::close(scanFd);
        ::close(baseFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        const pid_t pid = PidInName(name, stem);
        if (pid == 0 || ProcessRuns(pid)) continue;
        const int fd = ::openat(baseFd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // Ours, and no run holds it: a run in another process namespace
        // (whose id means nothing here) still holds its lock.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && RemoveFolderTreeAt(baseFd, e->d_name))
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    ::close(baseFd);
    return removed;
}

}  // namespace Plt
