#include "core/mai_work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/run_folder.h"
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

// The folder below the work folder that a trial load unpacks into and
// removes again: never held.
constexpr char kTrialFolder[] = "trial";

// Files held open at most (each keeps a descriptor), and the bytes held in
// memory at most for the files beyond them. The largest files are held
// open, so that memory goes to the small ones.
constexpr std::size_t kMostOpen = 256;
constexpr qint64 kMostBytes = qint64(256) << 20;

struct WorkFolder {
    std::unique_ptr<Plt::RunFolder> folder;
    bool wanted = false;  // made at start-up: made anew whenever it is gone
    std::vector<HeldFile> held;
    std::size_t open = 0;  // of `held`, held open
    qint64 bytes = 0;      // of `held`, the bytes held in memory
    qint64 mostBytes = kMostBytes;
    // Files of the work folder found gone that could not be written back
    // (by their path below it): the system's reason.
    QHash<QString, int> lost;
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

// A regular file found below the work folder, open for reading.
struct Found {
    QString name;
    int fd = -1;
    struct stat st {};
};

// The regular files below the folder open as `folder` (its path below the
// work folder in `prefix`, empty or with a closing '/'), folders within it
// as well, each opened; links and other kinds of file are passed over.
void FindFiles(int folder, const QString& prefix, std::vector<Found>& found) {
    std::vector<QString> subfolders;
    {
        const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (!dir) {
            if (listed >= 0) ::close(listed);
            return;
        }
        std::vector<QString> names;
        while (const dirent* e = ::readdir(dir)) {
            // Hidden names ("." and ".." among them) are passed over.
            if (e->d_name[0] != '.') names.push_back(QFile::decodeName(e->d_name));
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (const QString& name : names) {
            // The program's own files in the work folder itself, and the
            // folder of trial loads, are not the scene's.
            if (prefix.isEmpty() && (name.startsWith(u'~') || name == QLatin1String(kTrialFolder))) continue;
            const QByteArray local = QFile::encodeName(name);
            // Opened without waiting (a pipe), then taken only as what it is.
            const int fd = ::openat(folder, local.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                found.push_back({prefix + name, fd, st});
                continue;
            }
            ::close(fd);
            if (S_ISDIR(st.st_mode)) subfolders.push_back(name);
        }
    }
    for (const QString& name : subfolders) {
        const int sub = ::openat(folder, QFile::encodeName(name).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        FindFiles(sub, prefix + name + u'/', found);
        ::close(sub);
    }
}

// Holds the file `f` found in the work folder: open while descriptors are
// left, else its bytes while the bound in memory allows; false when it
// cannot be held (its descriptor is closed then).
bool Hold(Found& f) {
    WorkFolder& work = Work();
    HeldFile held{f.name, -1, {}, qint64(f.st.st_size), f.st.st_dev, f.st.st_ino};
    if (work.open < kMostOpen) {
        held.fd = f.fd;
        ++work.open;
    } else {
        if (held.size > work.mostBytes - work.bytes) {
            ::close(f.fd);
            return false;
        }
        held.bytes.resize(held.size);
        qint64 at = 0;
        while (at < held.size) {
            const ssize_t n = ::pread(f.fd, held.bytes.data() + at, static_cast<size_t>(held.size - at), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += n;
        }
        ::close(f.fd);
        if (at != held.size) return false;
        work.bytes += held.size;
    }
    f.fd = -1;
    work.held.push_back(std::move(held));
    return true;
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

void Mai_HoldWorkFiles() {
    WorkFolder& work = Work();
    if (!work.folder || !work.folder->present()) return;
    const int folder =
        ::open(QFile::encodeName(g_mai.g_workDir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    std::vector<Found> found;
    FindFiles(folder, QString(), found);
    ::close(folder);
    std::vector<Found> fresh;
    for (Found& f : found) {
        work.lost.remove(f.name);
        const auto it = std::find_if(work.held.begin(), work.held.end(),
                                     [&f](const HeldFile& h) { return h.name == f.name; });
        if (it != work.held.end() && it->device == f.st.st_dev && it->inode == f.st.st_ino) {
            // Held already.
            ::close(f.fd);
            continue;
        }
        // Another file under a held name takes its place.
        if (it != work.held.end()) {
            Release(*it);
            work.held.erase(it);
        }
        fresh.push_back(std::move(f));
    }
    // What is held and gone from the folder now stays held: it is written
    // back when the work folder is used next.
    std::stable_sort(fresh.begin(), fresh.end(),
                     [](const Found& a, const Found& b) { return a.st.st_size > b.st.st_size; });
    for (Found& f : fresh) Hold(f);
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
    if (!work.folder) return;
    // Whatever cannot be deleted stays; the rest goes. A folder that is no
    // longer the one made here is not touched.
    if (work.folder->present()) work.folder->remove();
    else work.folder->abandon();
    work.folder.reset();
    g_mai.g_workDir.clear();
}
