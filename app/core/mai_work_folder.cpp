#include "core/mai_work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// A file of the work folder, open for reading while it is held: `name` is
// its path below the work folder ('/' between folders).
struct HeldFile {
    QString name;
    int fd = -1;
};

// The folder below the work folder that a trial load unpacks into and
// removes again: never held.
constexpr char kTrialFolder[] = "trial";

struct WorkFolder {
    std::unique_ptr<Plt::RunFolder> folder;
    bool wanted = false;  // made at start-up: made anew whenever it is gone
    std::vector<HeldFile> held;
};

// Files held at most: each keeps a descriptor open.
constexpr std::size_t kMostHeld = 256;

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

void ReleaseHeld() {
    for (const HeldFile& f : Work().held) ::close(f.fd);
    Work().held.clear();
}

// Opens the folder `name` (a path below the folder `base` is open as, '/'
// between folders) for making files in it, making the folders on the way
// that are missing; a link on the way is never followed. -1 when it cannot
// be opened.
int OpenSubfolder(int base, const QString& name) {
    int at = ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (at < 0) break;
        const QByteArray local = QFile::encodeName(part);
        if (::mkdirat(at, local.constData(), 0700) != 0 && errno != EEXIST) {
            ::close(at);
            return -1;
        }
        const int next = ::openat(at, local.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(at);
        at = next;
    }
    return at;
}

// Copies the held file `from` into the new file `out`; false when it could
// not be copied whole.
bool CopyHeld(int from, int out) {
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
        at += n;
    }
}

// Writes the held files into the folder `into` (with a closing separator)
// under their paths, making the folders they lie in; a file that cannot be
// written back is left out.
void RestoreHeld(const QString& into) {
    const int base = ::open(QFile::encodeName(into).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (base < 0) return;
    for (const HeldFile& f : Work().held) {
        const qsizetype cut = f.name.lastIndexOf(u'/');
        const int folder = OpenSubfolder(base, cut < 0 ? QString() : f.name.left(cut));
        if (folder < 0) continue;
        const QByteArray leaf = QFile::encodeName(f.name.mid(cut + 1));
        const int out = ::openat(folder, leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out >= 0) {
            bool whole = CopyHeld(f.fd, out);
            if (::close(out) != 0) whole = false;
            if (!whole) ::unlinkat(folder, leaf.constData(), 0);
        }
        ::close(folder);
    }
    ::close(base);
}

// Holds the regular files below the folder open as `folder` (its path
// below the work folder in `prefix`, empty or with a closing '/'), folders
// within it as well; links and other kinds of file are passed over.
void HoldFolder(int folder, const QString& prefix) {
    WorkFolder& work = Work();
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
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && work.held.size() < kMostHeld) {
                work.held.push_back({prefix + name, fd});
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
        HoldFolder(sub, prefix + name + u'/');
        ::close(sub);
    }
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
        RestoreHeld(g_mai.g_workDir);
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
        if (work.folder->present()) return current;
    } else if (!current.isEmpty()) {
        // A folder named from outside (tests): used while it stands.
        if (QFileInfo(current).isDir()) return current;
    } else if (!work.wanted) {
        return QString();
    }
    return MakeFolder(e) ? g_mai.g_workDir : QString();
}

void Mai_HoldWorkFiles() {
    ReleaseHeld();
    WorkFolder& work = Work();
    if (!work.folder || !work.folder->present()) return;
    const int folder =
        ::open(QFile::encodeName(g_mai.g_workDir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    HoldFolder(folder, QString());
    ::close(folder);
}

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
