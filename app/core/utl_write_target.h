// Where the program may write a file the user names, and what a write that
// failed says. Every command that writes such a file (scene and parts
// saves, the outputs, colour files, PDF prints, new folders, palette
// folders) asks here first and reports here; every file the program writes
// itself goes through UtlFileBeside.
#ifndef DOMORA2_CORE_UTL_WRITE_TARGET_H
#define DOMORA2_CORE_UTL_WRITE_TARGET_H

#include <QByteArray>
#include <QString>

class QFileInfo;
class QIODevice;
class QWidget;

// The installation folder holds the program's own files: a target in it is
// refused with a box naming its folder, even where the folder could be
// written. True when `target` lies elsewhere.
bool Utl_OutsideInstallation(QWidget* parent, const QString& target);

// The folder of `target` must be there and take new files; false after the
// box naming the file and the cause.
bool Utl_TargetFolderUsable(QWidget* parent, const QString& target);

// A file counts as read-only when its owner may not write it (whoever runs
// the program) or the running user may not.
bool Utl_ReadOnlyFile(const QFileInfo& info);

// A chosen target: free (nothing there), agreed to be replaced, or refused
// (in the installation folder, its folder missing or closed, the file
// read-only, or the user declined to replace it: the dialog opens again).
enum class UtlTarget { Free, Replace, Again };
UtlTarget Utl_CheckTarget(QWidget* parent, const QString& target);

// Why a write into `folder` has just failed: the system's error (`error`,
// the one a failed call or the engine gave) when it names a cause, else
// what the folder's disk says now; 0 when nothing tells. A missing file is
// a cause only outside the work folder (whose own files come and go); the
// folder missing is one everywhere.
int Utl_WriteErrorIn(const QString& folder, bool workFolder, int error);

// The line of a failure box that says why a write into `folder` failed.
QString Utl_WriteFailureCause(const QString& folder, bool workFolder, int error);
// The system's own words for the error number `error` as a box shows them
// (after a cause, in brackets): in Japanese for every error a read, a
// write or the making of a file or folder can meet; any other by its
// number.
QString Utl_SystemErrorText(int error);
// The box of a write that failed in `folder` (the target's or, with
// `workFolder`, this run's work folder): it names the user's `file` (when
// one is chosen yet) and the cause, never a temporary file.
void Utl_WriteFailed(QWidget* parent, const QString& file, const QString& folder, bool workFolder, int error);
// The same for a write into the target's own folder.
void Utl_TargetWriteFailed(QWidget* parent, const QString& file, int error);

// Removes from `folder` the temporary files that writes killed half way
// left beside their targets: the engine's streams' and this program's own,
// which share one form and one lock (see Vxi_RemoveLeftTemporaries). A
// file of a run still at work, or of any other name, stays. Every write
// into a folder of the user's comes here first; the engine's streams sweep
// the folder they write into themselves.
void Utl_SweepLeftTemporaries(const QString& folder);

// Puts the finished file `finished` in the place of `target`: renamed where
// both lie on one file system, else copied to a temporary file beside the
// target and renamed over it. A file it replaces leaves it its permissions
// and, where the user may give it that, its group. An old target is only
// ever replaced whole and stays as it was when this fails; `error` then
// holds the system's reason (0 when it gave none). What killed runs left in the target's
// folder goes first. A target that is a symbolic link is replaced where
// the link leads, as the engine's streams write through links.
bool Utl_MoveIntoPlace(const QString& finished, const QString& target, int& error);

// The one way this program writes a file of its own: a new file beside
// `target` (in its folder, named and locked as the engine's streams name
// and lock theirs, so that what a killed run leaves goes at the next
// sweep; with the permissions and, where the user may give it that, the
// group of the file it replaces), written through its own descriptor
// without a buffer, so that the system's answer to every byte is seen; commit() syncs it to the disk,
// closes it and renames it over the target. Whatever fails, the old target
// stays as it was. A target that is a symbolic link is written where the
// link leads. Removed, with what was written, when this goes away without
// commit().
// Writers that make their file by name (the PDF printer, the engine's
// colour file writer) write under path() instead; the file made here stays
// locked while this lives, so no sweep takes it; one a writer puts under
// the name in its place (the engine's streams rename theirs over it) is
// not: no other write of this run may go into the folder between such a
// writer and commit().
class UtlFileBeside {
public:
    explicit UtlFileBeside(const QString& target);
    ~UtlFileBeside();
    UtlFileBeside(const UtlFileBeside&) = delete;
    UtlFileBeside& operator=(const UtlFileBeside&) = delete;

    // Empty when no name could be made (`error` says why).
    const QString& path() const { return path_; }
    // After a writer put a file of its own under path() in place of the one
    // made here: that file is locked in its turn, so that from now on no
    // sweep takes it either.
    void hold();
    // The system's reason of the first failure so far; 0 while none.
    int error() const { return error_; }
    // Appends `size` bytes to the file made here; false once any write has
    // failed (error() says why, and commit() fails with it).
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Appends what `source` has left to read; a source that cannot be read
    // to its end fails as a write (EIO), and sourceFailed() then tells.
    bool writeFrom(QIODevice& source);
    bool sourceFailed() const { return sourceFailed_; }
    // Syncs what was written under path() to the disk, closes it and
    // renames it over the target; false (the target untouched) with the
    // system's reason in `error`.
    bool commit(int& error);

private:
    QByteArray to_;    // the target's bytes, through any link
    QByteArray temp_;  // the bytes of path()
    QString path_;
    int lock_ = -1;  // the file made here, open and locked
    int error_ = 0;
    bool sourceFailed_ = false;
};

// The whole of `bytes` as the new content of `target` (through
// UtlFileBeside): 0, or the system's reason with the target as it was.
int Utl_WriteFileWhole(const QString& target, const QByteArray& bytes);
// What `source` has left to read as the new content of `target`, the same
// way; `sourceFailed`, when given, tells whether it was the source that
// could not be read.
int Utl_WriteFileFrom(QIODevice& source, const QString& target, bool* sourceFailed = nullptr);

#endif
