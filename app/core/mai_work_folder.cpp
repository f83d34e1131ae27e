#include "core/mai_work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>

#include <unistd.h>

#include "core/app_state.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/run_folder.h"

namespace {

struct WorkFolder {
    std::unique_ptr<Plt::RunFolder> folder;
    bool wanted = false;  // made at start-up: made anew whenever it is gone
};

WorkFolder& Work() {
    static WorkFolder work;
    return work;
}

// The temporary folder that new work folders go into; empty when there is
// none this run may use, with the reason in `error`.
QString TemporaryFolder(int& error) {
    const QString base = vxb::EngineTempFolder();
    if (!base.isEmpty()) return base;
    const QByteArray system = QFile::encodeName(QDir::tempPath());
    errno = 0;
    error = ::access(system.constData(), W_OK | X_OK) != 0 && errno != 0 ? errno : EACCES;
    return QString();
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
    if (work.folder) work.folder->abandon();
    work.folder = std::move(made);
    g_mai.g_workDir = work.folder->path() + u'/';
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
    if (!work.folder) return;
    // Whatever cannot be deleted stays; the rest goes. A folder that is no
    // longer the one made here is not touched.
    if (work.folder->present()) work.folder->remove();
    else work.folder->abandon();
    work.folder.reset();
    g_mai.g_workDir.clear();
}
