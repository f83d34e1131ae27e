#include "core/mai_work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/run_folder.h"
#include "vxeng_api.h"

namespace {

// A file of the work folder, open for reading while it is held.
struct HeldFile {
    QString name;
    int fd = -1;
};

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

// Writes the held files into the folder `into` (with a closing separator)
// under their names; a file that cannot be written back is left out.
void RestoreHeld(const QString& into) {
    for (const HeldFile& f : Work().held) {
        const int out = ::open(QFile::encodeName(into + f.name).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) continue;
        bool whole = true;
        char buffer[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(f.fd, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                whole = n == 0;
                break;
            }
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    whole = false;
                    break;
                }
                done += w;
            }
            if (!whole) break;
            at += n;
        }
        if (::close(out) != 0) whole = false;
        if (!whole) ::unlink(QFile::encodeName(into + f.name).constData());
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
    const QDir folder(g_mai.g_workDir);
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        if (name.startsWith(u'~') || work.held.size() >= kMostHeld) continue;
        const int fd = ::open(QFile::encodeName(folder.filePath(name)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) work.held.push_back({name, fd});
    }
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
