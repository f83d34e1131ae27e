// The work folder of this run: one private folder "domora2-<process
// id>-XXXXXX" (mode 0700, see platform/run_folder.h) in the system's
// temporary folder, for the files the program writes for itself (the
// picture and thumbnail of a save, the engine's lists, the pictures a
// scene file carries, the hierarchy listing). A cleaner of the temporary
// folder, or the user, may remove it while the program runs: every use
// asks for it here, and a folder that is gone is made anew.
#ifndef DOMORA2_CORE_MAI_WORK_FOLDER_H
#define DOMORA2_CORE_MAI_WORK_FOLDER_H

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The folders that runs of the program leave in the temporary folder when
// they are killed: work folders, the folders of names (platform/
// engine_path.h) and the engine's packing folders of picture archives
// ("vxpack-<process id>-XXXXXX").
inline constexpr char kWorkFolderPrefix[] = "domora2-";
inline constexpr char kPackingFolderPrefix[] = "vxpack-";

// Start-up: sweeps what ended runs of this user left in the temporary
// folder and makes the work folder (g_mai.g_workDir). False when it could
// not be made; later uses try again.
bool Mai_MakeWorkFolder();

// The work folder with a closing separator, made anew (a new name, in
// g_mai.g_workDir) when it is missing, with every file the loads took out
// that is gone from it written back (Mai_HoldWorkFiles); empty when none can be made, with
// the system's reason in `error`. Empty without an error when the run has
// no work folder (before start-up, after shut-down).
QString Mai_WorkFolder(int* error = nullptr);

// The files that loads took out into the work folder (the pictures and
// sounds a scene file carries, which the scene names there until it is
// saved again) are held from then on: a file removed from the work folder
// (a cleaner of the temporary folder takes old files one by one), or the
// work folder with all of them, comes back whenever the work folder is
// used next (Mai_WorkFolder), in the folder it lay in, and the engine's
// names are pointed at a work folder made anew (Vxi_ChangeFileFolder): no
// save or output loses them. Called at the end of every load that took
// files out into its own folder `folder` of the work folder (with a
// closing separator), with the load's own list of them, `names` (their
// names in that folder, whatever they are); adds them to what is held
// (what is held stays held when its file is gone). Held open, the largest
// first, up to a bound of descriptors (never more than a quarter of what
// the process may open), and beyond it in memory up to a bound in bytes;
// each file is opened on its own and let go or kept before the next. The
// files that cannot be held come back, each with the system's reason, or 0
// when it lies beyond the bounds; those are written back from the file that
// carries them (their owner, Vxi_WriteOwnedFile) when they are gone.
struct Mai_UnheldFile {
    QString name;
    int error = 0;
};
QList<Mai_UnheldFile> Mai_HoldWorkFiles(const QString& folder, const QStringList& names);

// Lets go of everything held: the scene that named the files goes (a new
// scene is opened).
void Mai_ReleaseWorkFiles();

// Why the file `path` of the work folder is not there, as a full sentence:
// removed from the work folder (and not held, or written back in vain, with
// the reason), or the work folder itself gone.
QString Mai_MissingWorkFileCause(const QString& path);

// Tests: the bound in bytes of what is held in memory, and of the files
// held open (negative: the program's own).
void Mai_LimitHeldBytes(qint64 bytes);
void Mai_LimitHeldOpen(int files);

// The box of a work folder that could not be made: names the user's `file`
// (when one is chosen yet) and the cause in the temporary folder.
void Mai_WorkFolderFailed(QWidget* parent, const QString& file, int error);

// Removes the work folder with what is in it (shut-down).
void Mai_RemoveWorkFolder();

#endif
