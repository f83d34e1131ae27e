#include "core/mai_scratch_folder.h"

#include <QDir>
#include <QStringList>

#include "core/autosave.h"
#include "core/mai_file_support.h"
#include "core/mai_work_folder.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "core/utl_write_target.h"
#include "platform/run_folder.h"

void Mai_SweepLeftWriteFolders(const QString& opened) {
    QStringList files = Set_RecentFiles();
    if (!opened.isEmpty()) files.prepend(opened);
    QStringList folders;
    // A file reached through a link is saved where the link leads.
    for (const QString& file : files) folders << fil::SceneFolderOf(file);
    if (setstore::KeyExists("Directories")) folders << setstore::Key("Directories").path("LastQvmPath");
    folders << Utl_AutoSaveDir();
    QStringList swept;
    for (const QString& folder : folders) {
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) continue;
        const QString clean = QDir::cleanPath(folder);
        if (swept.contains(clean)) continue;
        swept << clean;
        Plt::SweepLeftRunFolders(clean, QString::fromLatin1(kStandInFolderPrefix));
    }
}

MaiScratchFolder::MaiScratchFolder() = default;

MaiScratchFolder::~MaiScratchFolder() = default;

void MaiScratchFolder::setTargetFolder(const QString& folder) { target_ = folder; }

bool MaiScratchFolder::waitsForTarget() const { return left_ && target_.isEmpty(); }

QString MaiScratchFolder::folder(int& error) {
    error = 0;
    if (!left_) {
        // Made anew when a cleaner took it away.
        work_ = Mai_WorkFolder(&error);
        if (!work_.isEmpty()) return work_;
        // None can be made (or the run has none): beside the target.
        left_ = true;
    }
    if (beside_) return beside_->path() + u'/';
    if (target_.isEmpty()) return QString();
    // What killed runs left there goes first.
    Utl_SweepLeftTemporaries(target_);
    auto made = std::make_unique<Plt::RunFolder>(target_, QString::fromLatin1(kStandInFolderPrefix));
    if (!made->isValid()) {
        error = made->error();
        return QString();
    }
    beside_ = std::move(made);
    return beside_->path() + u'/';
}

bool MaiScratchFolder::leaveWorkFolder(int error) {
    if (left_) return false;
    // A write that told no reason: what the work folder's disk says now.
    const int cause = error != 0 ? error : Utl_WriteErrorIn(work_, true, 0);
    if (cause == 0) return false;
    left_ = true;
    return true;
}

void MaiScratchFolder::failed(QWidget* parent, const QString& file, int error) const {
    // Beside the target once the work folder did not take the files.
    if (left_) Utl_WriteFailed(parent, file, target_, false, error);
    else Utl_WriteFailed(parent, file, work_, true, error);
}

QString MaiScratchFolder::write(QWidget* parent, const QString& file,
                                const std::function<bool(const QString&, int&)>& write) {
    for (;;) {
        int error = 0;
        const QString into = folder(error);
        if (into.isEmpty()) {
            if (!waitsForTarget()) failed(parent, file, error);
            return QString();
        }
        if (write(into, error)) return into;
        if (!leaveWorkFolder(error)) {
            failed(parent, file, error);
            return QString();
        }
        if (waitsForTarget()) return QString();
    }
}
