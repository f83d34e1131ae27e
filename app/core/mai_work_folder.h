// The work folder of this run: one private folder "domora2-<process
// id>-XXXXXX" (mode 0700, see platform/run_folder.h) in the system's
// temporary folder, for the files the program writes for itself (the
// picture and thumbnail of a save, the engine's lists, the pictures a
// scene file carries, the hierarchy listing). A cleaner of the temporary
// folder, or the user, may remove it while the program runs: every use
// asks for it here, and a folder that is gone is made anew.
#ifndef DOMORA2_CORE_MAI_WORK_FOLDER_H
#define DOMORA2_CORE_MAI_WORK_FOLDER_H

#include <QString>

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
// g_mai.g_workDir) when it is missing; empty when none can be made, with
// the system's reason in `error`. Empty without an error when the run has
// no work folder (before start-up, after shut-down).
QString Mai_WorkFolder(int* error = nullptr);

// The files that loads took out into the work folder (the pictures and
// sounds a scene file carries, which the scene names there until it is
// saved again) are held open from then on: a work folder removed from
// under the run gets them back when it is made anew, the engine's names
// are pointed at them there (Vxi_ChangeFileFolder), and no save or output
// loses them. Files in folders below the work folder are held by their
// path below it, and come back in the same folders. Called at the end of
// every load; takes the place of what was held. The program's own files
// there ("~...") and the folder of trial loads ("trial") are not held, nor
// hidden files nor anything that is not a plain file (links, pipes).
void Mai_HoldWorkFiles();

// The box of a work folder that could not be made: names the user's `file`
// (when one is chosen yet) and the cause in the temporary folder.
void Mai_WorkFolderFailed(QWidget* parent, const QString& file, int error);

// Removes the work folder with what is in it (shut-down).
void Mai_RemoveWorkFolder();

#endif
