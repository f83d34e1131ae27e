#include "core/mai_work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/mai_untaken_files.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/run_folder.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace {

// A file of the work folder that the scene names (a picture or a sound a
// loaded file carried), held so that it can be written back when a cleaner
// of the temporary folder removes it: open for reading (the bytes outlive
// the name in the open descriptor) or, once the descriptors held reach
// their bound, its bytes in memory. `name` is its path below the work
// folder ('/' between folders).
struct HeldFile {
    QString name;
    int fd = -1;
    QByteArray bytes;  // when it is not held open
    qint64 size = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// Files held open at most (each keeps a descriptor), and the bytes held in
// memory at most for the files beyond them. The largest files are held
// open, so that memory goes to the small ones. Never more than a quarter of
// the descriptors the process may have open: the rest are the program's.
constexpr std::size_t kMostOpen = 256;
constexpr qint64 kMostBytes = qint64(256) << 20;

struct WorkFolder {
    std::unique_ptr<Plt::RunFolder> folder;
    bool wanted = false;  // made at start-up: made anew whenever it is gone
    std::vector<HeldFile> held;
    std::size_t open = 0;  // of `held`, held open
    qint64 bytes = 0;      // of `held`, the bytes held in memory
    qint64 mostBytes = kMostBytes;
    std::size_t mostOpen = kMostOpen;
    // Files of the work folder found gone that could not be written back
    // (by their path below it): the system's reason.
    QHash<QString, int> lost;
    // Files the scene names in the work folder that are not held (beyond
    // the bounds): written back from the files that carry them (their
    // owners, Vxi_WriteOwnedFile), by their path below it.
    QStringList owned;
};

WorkFolder& Work() {
    static WorkFolder work;
    return work;
}

// The temporary folder that new work folders go into; empty when there is
// none this run may use, with the reason in `error`.
QString TemporaryFolder(int& error) {
    const QString base = vxb::EngineTempFolder(&error);
    if (base.isEmpty() && error == 0) error = EACCES;
    return base;
}

void Release(HeldFile& f) {
    WorkFolder& work = Work();
    if (f.fd >= 0) {
        ::close(f.fd);
        --work.open;
    } else {
        work.bytes -= f.bytes.size();
    }
    f.fd = -1;
    f.bytes.clear();
}

void ReleaseHeld() {
    for (HeldFile& f : Work().held) Release(f);
    Work().held.clear();
    Work().lost.clear();
    Work().owned.clear();
}

// errno after a call that failed, never 0.
int Failure() { return errno != 0 ? errno : EIO; }

// Opens the folder `name` (a path below the folder `base` is open as, '/'
// between folders) for making files in it, making the folders on the way
// that are missing; a link on the way is never followed. -1 with errno set
// when it cannot be opened.
int OpenSubfolder(int base, const QString& name) {
    int at = ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (at < 0) break;
        const QByteArray local = QFile::encodeName(part);
        if (::mkdirat(at, local.constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(at);
            errno = error;
            return -1;
        }
        const int next = ::openat(at, local.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(at);
        errno = error;
        at = next;
    }
    return at;
}

// Writes `n` bytes from `data` to `out`: 0, or the system's reason.
int WriteOut(int out, const char* data, qint64 n) {
    for (qint64 done = 0; done < n;) {
        const ssize_t w = ::write(out, data + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 ? Failure() : ENOSPC;
        done += w;
    }
    return 0;
}

// Copies the held file `f` into the new file `out`: 0 when it went whole,
// else the system's reason.
int CopyHeld(const HeldFile& f, int out) {
    if (f.fd < 0) return WriteOut(out, f.bytes.constData(), f.bytes.size());
    char buffer[65536];
    qint64 at = 0;
    for (;;) {
        const ssize_t n = ::pread(f.fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure();
        if (n == 0) break;
        if (const int error = WriteOut(out, buffer, n); error != 0) return error;
        at += n;
    }
    // A file cut short since it was held is not the file the scene had.
    return at == f.size ? 0 : EIO;
}

// Writes the held file `f` back into the folder open as `base` under its
// path, making the folders it lies in: 0 when it is there whole, else the
// system's reason (nothing is left under its name then).
int WriteBack(int base, const HeldFile& f) {
    const qsizetype cut = f.name.lastIndexOf(u'/');
    const int folder = OpenSubfolder(base, cut < 0 ? QString() : f.name.left(cut));
    if (folder < 0) return Failure();
    const QByteArray leaf = QFile::encodeName(f.name.mid(cut + 1));
    int error = 0;
    const int out = ::openat(folder, leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        error = Failure();
    } else {
        error = CopyHeld(f, out);
        if (::close(out) != 0 && error == 0) error = Failure();
        if (error != 0) ::unlinkat(folder, leaf.constData(), 0);
    }
    ::close(folder);
    return error;
}

// Writes every held file that is missing from the folder `into` (with a
// closing separator) back under its path; what cannot be written back is
// noted with its reason (Mai_MissingWorkFileCause).
void WriteBackMissing(const QString& into) {
    WorkFolder& work = Work();
    if (work.held.empty()) return;
    const int base = ::open(QFile::encodeName(into).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (base < 0) return;
    for (const HeldFile& f : work.held) {
        struct stat st {};
        if (::fstatat(base, QFile::encodeName(f.name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // Whatever stands there now is left alone.
            work.lost.remove(f.name);
            continue;
        }
        if (errno != ENOENT && errno != ENOTDIR) continue;
        const int error = WriteBack(base, f);
        if (error == 0) work.lost.remove(f.name);
        else work.lost.insert(f.name, error);
    }
    ::close(base);
}

// Writes every file of the work folder `into` (with a closing separator)
// that the scene names and no one holds, and that is missing there, back
// from the file that carries it (the engine names it there by now); what
// cannot be written back is noted with its reason.
void WriteBackOwned(const QString& into) {
    WorkFolder& work = Work();
    const vxb::QuietScope quiet;
    for (const QString& name : work.owned) {
        const QString path = into + name;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            work.lost.remove(name);
            continue;
        }
        if (errno != ENOENT) continue;
        // Its folder, made anew with the work folder, first.
        QDir().mkpath(QFileInfo(path).path());
        const vxb::EnginePath file(path);
        errno = 0;
        if (file.ok() && Vxi_WriteOwnedFile(file.c_str(), file.c_str()) == 0) {
            work.lost.remove(name);
            continue;
        }
        const int error = Vxi_GetLastWriteError();
        work.lost.insert(name, error != 0 ? error : ENOENT);
    }
}

// The descriptors the held files may keep open now.
std::size_t MostOpen() {
    std::size_t most = Work().mostOpen;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        most = std::min<std::size_t>(most, static_cast<std::size_t>(limit.rlim_cur / 4));
    return most;
}

// Holds the plain file `leaf` of the folder open as `folder` under the name
// `name` (its path below the work folder): open while descriptors are left,
// else its bytes while the bound in memory allows. Nothing when it is held;
// else why not (0: beyond the bounds).
std::optional<int> Hold(int folder, const QString& leaf, const QString& name) {
    WorkFolder& work = Work();
    const int fd = ::openat(folder, QFile::encodeName(leaf).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Failure();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? Failure() : EINVAL;
        ::close(fd);
        return error;
    }
    HeldFile held{name, -1, {}, qint64(st.st_size), st.st_dev, st.st_ino};
    if (work.open < MostOpen()) {
        held.fd = fd;
        ++work.open;
        work.held.push_back(std::move(held));
        return std::nullopt;
    }
    if (held.size > work.mostBytes - work.bytes) {
        ::close(fd);
        return 0;
    }
    held.bytes.resize(held.size);
    qint64 at = 0;
    int error = 0;
    while (at < held.size) {
        const ssize_t n = ::pread(fd, held.bytes.data() + at, static_cast<size_t>(held.size - at), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? Failure() : EIO;
            break;
        }
        at += n;
    }
    ::close(fd);
    if (error != 0) return error;
    work.bytes += held.size;
    work.held.push_back(std::move(held));
    return std::nullopt;
}

bool MakeFolder(int& error) {
    WorkFolder& work = Work();
    error = 0;
    const QString base = TemporaryFolder(error);
    if (base.isEmpty()) return false;
    auto made = std::make_unique<Plt::RunFolder>(base, QString::fromLatin1(kWorkFolderPrefix));
    if (!made->isValid()) {
        error = made->error();
        return false;
    }
    // A folder gone from under the old name is not this run's any more:
    // whatever stands there now is left alone.
    const bool again = work.folder != nullptr;
    const QString before = again ? work.folder->path() + u'/' : QString();
    if (work.folder) work.folder->abandon();
    work.folder = std::move(made);
    g_mai.g_workDir = work.folder->path() + u'/';
    if (again) {
        // What the scene names in the work folder comes back, and the
        // engine's names lead to it there: every writer finds it.
        WriteBackMissing(g_mai.g_workDir);
        const vxb::EnginePath from(before), to(g_mai.g_workDir);
        if (from.ok() && to.ok()) Vxi_ChangeFileFolder(from.c_str(), to.c_str());
        WriteBackOwned(g_mai.g_workDir);
    }
    return true;
}

}  // namespace

bool Mai_MakeWorkFolder() {
    // What runs that were killed or crashed left goes first (a half-written
    // save can be megabytes; a packing folder holds a picture's archive).
    int error = 0;
    const QString base = TemporaryFolder(error);
    if (!base.isEmpty()) {
        for (const char* prefix : {kWorkFolderPrefix, vxb::kAliasFolderPrefix, kPackingFolderPrefix})
            Plt::SweepLeftRunFolders(base, QString::fromLatin1(prefix));
    }
    Mai_RemoveWorkFolder();
    g_mai.g_workDir.clear();
    Work().wanted = true;
    return MakeFolder(error);
}

QString Mai_WorkFolder(int* error) {
    int ignored = 0;
    int& e = error ? *error : ignored;
    e = 0;
    // The names the engine keeps through aliases must resolve as well
    // wherever the work folder is used (a save carries the pictures).
    vxb::RestoreAliases();
    WorkFolder& work = Work();
    const QString& current = g_mai.g_workDir;
    if (work.folder && current == work.folder->path() + u'/') {
        if (work.folder->present()) {
            // A cleaner takes single files as well: what the scene holds
            // comes back where it was.
            WriteBackMissing(current);
            WriteBackOwned(current);
            return current;
        }
    } else if (!current.isEmpty()) {
        // A folder named from outside (tests): used while it stands.
        if (QFileInfo(current).isDir()) return current;
    } else if (!work.wanted) {
        return QString();
    }
    return MakeFolder(e) ? g_mai.g_workDir : QString();
}

QList<Mai_UnheldFile> Mai_HoldWorkFiles(const QString& folder, const QStringList& names) {
    WorkFolder& work = Work();
    QList<Mai_UnheldFile> unheld;
    const QString& root = g_mai.g_workDir;
    if (!work.folder || !work.folder->present() || !folder.startsWith(root) || !folder.endsWith(u'/')) return unheld;
    const QString below = folder.mid(root.size());
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        const int error = Failure();
        for (const QString& name : names) unheld.push_back({name, error});
        return unheld;
    }
    // Each name once, the largest file first: those are held open.
    struct Taken {
        QString name;
        qint64 size = 0;
    };
    std::vector<Taken> taken;
    QSet<QString> seen;
    for (const QString& name : names) {
        if (seen.contains(name)) continue;
        seen.insert(name);
        struct stat st {};
        if (::fstatat(dir, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            unheld.push_back({name, Failure()});
            continue;
        }
        taken.push_back({name, qint64(st.st_size)});
    }
    std::stable_sort(taken.begin(), taken.end(), [](const Taken& a, const Taken& b) { return a.size > b.size; });
    for (const Taken& t : taken) {
        const QString name = below + t.name;
        work.lost.remove(name);
        // Another file under a held name takes its place.
        const auto it = std::find_if(work.held.begin(), work.held.end(), [&name](const HeldFile& h) { return h.name == name; });
        if (it != work.held.end()) {
            Release(*it);
            work.held.erase(it);
        }
        work.owned.removeAll(name);
        if (const std::optional<int> error = Hold(dir, t.name, name)) {
            unheld.push_back({t.name, *error});
            // The file that carries it has it.
            work.owned << name;
        }
    }
    ::close(dir);
    return unheld;
}

void Mai_ReleaseWorkFiles() { ReleaseHeld(); }

QString Mai_MissingWorkFileCause(const QString& path) {
    const QString work = g_mai.g_workDir;
    const QString folder = QDir::cleanPath(work);
    // The whole work folder gone: that is the cause.
    if (work.isEmpty() || !QFileInfo(folder).isDir()) return Utl_WriteFailureCause(folder, true, ENOENT);
    const QString removed =
        QString::fromUtf8("作業フォルダ「") + QDir::toNativeSeparators(folder) + QString::fromUtf8("」から削除され");
    const QString name = QDir::cleanPath(path).mid(work.size());
    const auto it = Work().lost.constFind(name);
    if (it == Work().lost.constEnd()) return removed + QString::fromUtf8("たためです。");
    return removed + QString::fromUtf8("、書き戻せなかったためです。") + QStringLiteral("\n    ") +
           Utl_WriteFailureCause(folder, true, it.value());
}

void Mai_LimitHeldBytes(qint64 bytes) { Work().mostBytes = bytes >= 0 ? bytes : kMostBytes; }

void Mai_LimitHeldOpen(int files) { Work().mostOpen = files >= 0 ? std::size_t(files) : kMostOpen; }

void Mai_WorkFolderFailed(QWidget* parent, const QString& file, int error) {
    int none = 0;
    QString base = TemporaryFolder(none);
    if (base.isEmpty()) base = QDir::tempPath();
    // Told as a write into the work folder: its disk is the temporary
    // folder's.
    Utl_WriteFailed(parent, file, base + u'/' + QString::fromLatin1(kWorkFolderPrefix), true, error != 0 ? error : EIO);
}

void Mai_RemoveWorkFolder() {
    WorkFolder& work = Work();
    work.wanted = false;
    ReleaseHeld();
    Mai_ReleaseUntakenFiles();
    if (!work.folder) return;
    // Whatever cannot be deleted stays; the rest goes. A folder that is no
    // longer the one made here is not touched.
    if (work.folder->present()) work.folder->remove();
    else work.folder->abandon();
    work.folder.reset();
    g_mai.g_workDir.clear();
}
