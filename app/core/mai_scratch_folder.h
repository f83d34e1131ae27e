// The folder a write keeps its own temporary files in (the picture and
// thumbnail of a save, the engine's lists of the files a save or an output
// copies): the work folder while its disk takes them. Where it does not
// (full, over its quota, read-only, or no work folder to be had), a folder
// of the write's own beside its target, on the disk the target goes to:
// a full temporary folder never stops a write to a disk with room. That
// folder (".vxdir-<process id>-XXXXXX", named and locked as the stand-in
// folders of outputs, so that a later write into its folder sweeps it when
// this run is killed on its way) goes, with what is in it, when this goes.
#ifndef DOMORA2_CORE_MAI_SCRATCH_FOLDER_H
#define DOMORA2_CORE_MAI_SCRATCH_FOLDER_H

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace Plt {
class RunFolder;
}

// The prefix of the folders a write makes for itself beside its target
// (this one's and the stand-ins of outputs), which Vxi_RemoveLeftTemporaries
// sweeps when a run killed on its way left one.
inline constexpr char kStandInFolderPrefix[] = ".vxdir-";

// Removes the folders of writes of the user's files (this kind's and the
// stand-ins of outputs) that runs killed on their way left in the folders
// a start knows such writes go to: those of the files of the recent-file
// list and of `opened` (the file the start opens; empty for none), where
// saves of them go, the folder the scene file dialogs last showed, and the
// folder of the auto-saved copies. Only real folders of this user named so
// whose run no longer goes and which nothing holds locked go
// (Plt::SweepLeftRunFolders); anything else there stays.
void Mai_SweepLeftWriteFolders(const QString& opened);

class MaiScratchFolder {
public:
    MaiScratchFolder();
    ~MaiScratchFolder();
    MaiScratchFolder(const MaiScratchFolder&) = delete;
    MaiScratchFolder& operator=(const MaiScratchFolder&) = delete;

    // The folder the target is written into, beside which the files go once
    // the work folder does not take them; empty while no target is chosen.
    void setTargetFolder(const QString& folder);

    // Calls `write` with the folder to write into (with a closing
    // separator) until it writes its files there: it gives true, or false
    // with the system's reason in `error` (0 when it gave none) after
    // removing what it wrote. Where the work folder's disk refused them,
    // `write` is called again with the folder beside the target. The folder
    // it wrote into; empty after the box that names the user's `file`
    // (when one is chosen yet) and the cause, or without a box when the
    // work folder refused them before a target was chosen (waitsForTarget()).
    QString write(QWidget* parent, const QString& file, const std::function<bool(const QString&, int&)>& write);

    // True when the work folder did not take the files and no target is
    // chosen yet to write them beside.
    bool waitsForTarget() const;

private:
    QString folder(int& error);
    bool leaveWorkFolder(int error);
    void failed(QWidget* parent, const QString& file, int error) const;

    QString target_;
    QString work_;       // the work folder while the files go there
    bool left_ = false;  // the work folder did not take them
    std::unique_ptr<Plt::RunFolder> beside_;
};

#endif
