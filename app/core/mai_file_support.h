// Small helpers shared by the document commands.
#ifndef DOMORA2_CORE_MAI_FILE_SUPPORT_H
#define DOMORA2_CORE_MAI_FILE_SUPPORT_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace fil {

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The hourglass pointer while it lives (or until release()).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    void release();
    void again();

private:
    bool on_ = false;
};

// The document's folder and then the folder the engine takes out into what
// the file carries pushed at the head of the engine's first search-path row
// (that folder ends up first), removed again when this goes away. That
// folder is one of the load's own, made in the work folder (LoadFolders),
// so that what two loads carry never shares a file and a load finds none
// of what another one carried; `extractInto` takes its place when given.
// What the load took out into its own folder is held (Mai_HoldWorkFiles)
// when this goes; what cannot be held the file it read gives again. With
// `takeOut` false nothing is taken out anywhere:
// the engine names each carried file as not taken out (Vxi_GetUnreadImage,
// error -11). When no such folder can be made (no usable temporary folder),
// or its disk refuses some of the files, those are not taken out either,
// NothingTakenOutCause() tells why, and the scene names them in a folder
// that is never made (Mai_UntakenFolder). Given the file the load reads
// (reading()), that file owns what it carries from then on, and what it
// carries that was not taken out is taken out of it later
// (core/mai_untaken_files.h).
class SearchPathScope {
public:
    explicit SearchPathScope(const QString& folder, const QString& extractInto = QString(), bool takeOut = true);
    ~SearchPathScope();
    SearchPathScope(const SearchPathScope&) = delete;
    SearchPathScope& operator=(const SearchPathScope&) = delete;

    // The load failed: the engine took back all it read, so nothing names
    // what it took out, which goes with the load's folder, unheld.
    void loadFailed() { failed_ = true; }

    // The load reads `file` from `offset` on.
    void reading(const QString& file, int32_t offset);

private:
    int pushed_ = 0;
    QString loadFolder_;
    bool failed_ = false;
    bool nowhere_ = false;  // nothing can be taken out
    QString untaken_;       // where what is not taken out is named
    int source_ = -1;       // the file read, open from reading() on
    QString sourcePath_;
    int32_t sourceOffset_ = 0;
};

// Every load of a scene or parts file into the scene: `read` (the engine's
// code back, 0 or more when it loaded) runs inside a SearchPathScope on
// `folder`, so that what the file carries goes into a load folder of its
// own, held when it loaded and gone at once when it failed.
int32_t ReadIn(const QString& folder, const QString& file, int32_t offset, const std::function<int32_t()>& read);

// A load that only checks a file: `read` runs with what the file carries
// taken out into the folder of trial loads in the work folder, which goes
// again after it; the engine takes back what it read, or `read` does.
int32_t TrialRead(const QString& folder, const std::function<int32_t()>& read);

// While this lives, each parts file that a script being read names is read
// as every parts file is read into the scene (ReadIn on the file's own
// folder), or, while the script is only checked (`trial`), as a check
// (TrialRead): what it carries never goes anywhere else.
class ScriptPartsFiles {
public:
    explicit ScriptPartsFiles(bool trial = false);
    ~ScriptPartsFiles();
    ScriptPartsFiles(const ScriptPartsFiles&) = delete;
    ScriptPartsFiles& operator=(const ScriptPartsFiles&) = delete;

private:
    bool trial_;
};

// A new folder of its own for a load in the work folder ("load-<n>/", made
// anew when a cleaner took the work folder away); empty when none can be
// made, with the system's reason in `error`.
QString NewLoadFolder(int& error);

// Why the last load that had nowhere to take out what its file carries
// could not (the temporary folder's fault, a full sentence); empty after a
// load that had a folder for it.
QString NothingTakenOutCause();

// The cause of a work folder that cannot be made (the system's `error`), in
// the temporary folder's words: a full sentence.
QString WorkFolderCause(int error);

// The work folder (made anew when a cleaner took it away): true when there
// is one; else false after a box that says `what` could not be done and
// names the cause in the temporary folder (no box before the start-up
// made the run's work folder, or after the shut-down removed it).
bool WorkFolderAt(QWidget* owner, const QString& what);

// The folders of the loads in the work folder ("load-<n>/", each with a
// closing separator), where the pictures and sounds of the open scene's
// files lie. RemoveLoadFolders takes them away with what is in them.
QStringList LoadFolders();
void RemoveLoadFolders();

// The folders of the loads, and those what loads could not take out is
// named in (Mai_UntakenFolders), name the files in them while this lives
// (Vxi_AddNamingFolder): a save or an output names a file that a file
// carried by its own name (the name it is carried under), never by a path
// into the work folder, and no name is looked up in them (a load's folder
// answers only the names of its own files, by their whole paths).
class LoadFoldersNamed {
public:
    LoadFoldersNamed();
    ~LoadFoldersNamed();
    LoadFoldersNamed(const LoadFoldersNamed&) = delete;
    LoadFoldersNamed& operator=(const LoadFoldersNamed&) = delete;

private:
    QList<QByteArray> named_;
};

// True when `path` lies in the work folder (where only this run finds it).
bool InWorkFolder(const QString& path);

// The folder part of a path, up to and including its last '/' (empty when
// it has none), and the name after it.
QString FolderOf(const QString& path);
QString NameOf(const QString& path);

// The folder in which the pictures and sounds a scene or parts file names
// are sought, and which its saves name them relative to: the folder of the
// file that `path` leads to when `path` is a symbolic link (through every
// link), else the folder of `path` itself. The document keeps the path the
// user opened.
QString SceneFolderOf(const QString& path);

// The size stated in the header of the bitmap a file begins with; 0 when it
// does not begin with one.
int32_t LeadingBitmapSize(const QString& path);
// True when a file begins as the data of a scene or parts file does behind
// its picture (as an auto-saved copy begins): with a header of 64 bytes of
// text without a control character.
bool BeginsWithSceneData(const QString& path);

// Reads a scene or parts file into a new parts under the root and takes it
// out again: a check that the file loads, which leaves the scene as it was
// (the engine takes back a failed read itself). What the file carries is
// unpacked into a folder of its own in the work folder, not over the files
// the open scene unpacked. The engine's code: 0 or more when it loaded.
int32_t TrialLoad(const QString& folder, const QString& path, int32_t dataOffset);

// Selects a parts item in the parts-layer list (when the list offers it).
void SelectPartsLayer(int32_t parts);

// Puts a path at the top of the recent list and refills the File menu.
void AddRecentFile(const QString& path);

inline constexpr char kLoading[] = "データ読み込み中．．．しばらくお待ち下さい";
inline constexpr char kLoadFailed[] = "読み込みに失敗しました";
inline constexpr char kLoadDone[] = "読み込みが終了しました";

}  // namespace fil

#endif
