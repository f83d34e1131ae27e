// Auto-save: the main timer counts minutes and marks a save as due; a due
// save of a modified document is made when the user has finished an action
// (edit-state change, deselection, palette tab click) or at once. The three
// latest copies are kept in the per-user data folder and listed in "Files".
#ifndef DOMORA2_CORE_AUTOSAVE_H
#define DOMORA2_CORE_AUTOSAVE_H

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Writes the whole scene to `path` as a scene file without a thumbnail,
// textures and sounds embedded, with `comment`; 0 on success, otherwise the
// engine's negative code with the lines that say why in `why` (empty when
// nothing told). A texture or sound it cannot carry fails the save; given
// `lacking`, the scene is written without it, and `lacking` gets the lines
// that name each such file (empty when none). The writer shows no box of
// its own.
using AutoSaveSceneWriter =
    std::function<int32_t(const QString& path, const QString& comment, QString& why, QString* lacking)>;

struct AutoSaveHooks {
    AutoSaveSceneWriter saveScene;       // supplied by the scene-file commands
    std::function<bool()> docModified;   // the document has unsaved changes
};

// Module state; start-up sets the settings and clears the count.
struct AutoSaveState {
    int32_t g_autoSaveInterval = 0;    // minutes between saves, 0 off
    int32_t g_autoSaveExecTiming = 0;  // 0 save when due, else at the next finished action
    int32_t g_autoSaveMinutes = 0;     // minutes since start-up or the last save
    int16_t g_autoSaveDue = 0;         // non-zero when a save is due
    int32_t g_systemAbend = 0;         // the previous run ended abnormally
    // Why the saves fail, as the one box of this run of failures told it;
    // empty since the last save that succeeded.
    QString toldFailure;
    // The copy the last checkpoint of the session wrote in this run (it
    // goes at the run's normal end).
    QStringList checkpointCopies;
    // The files the copies go without, as the one box told them; empty
    // since the last copy that carried every file.
    QString toldLacking;
    AutoSaveHooks hooks;
};
AutoSaveState& AutoSave();

void Utl_SetAutoSaveHooks(AutoSaveHooks hooks);

// Makes a due save of a modified document; does nothing otherwise. A failed
// save leaves everything as it was and stays due; it is told in one box
// that names the file and why, and then, while the saves fail for that same
// reason, in the status bar only. A texture or sound the copy cannot carry
// does not stop it: the copy goes without it and names it, in one box while
// the same files are missing, and always in the status bar.
void Utl_AutoSave();

// What a copy kept at an end or a checkpoint came to.
struct UtlKeptCopy {
    QString path;          // the copy; empty when it could be written nowhere
    QString lacking;       // the files it goes without, named as a save names them; empty when none
    QStringList failures;  // each folder that could not take it: the file tried and why, on one line
};

// The modified document as the newest copy of the list, written without a
// box or a wait: with what it can carry (a picture or sound it cannot read
// stays out of it and is named in `lacking`), into the auto-save folder or,
// where that cannot take it (full, not writable, something else in its
// place), into the recovery folder, which the next start offers from as
// well. `kind` heads the copy's comment. With `onScreen` the File menu's
// entries move down with the list (the program goes on); without, no window
// is touched. Nothing is written without a scene writer.
UtlKeptCopy Utl_KeepCopy(const QString& kind, bool onScreen);

// A checkpoint of the session that may not ask the user: the modified
// document as a recovery copy of the list (as Utl_KeepCopy writes it),
// which replaces the one an earlier checkpoint of this run wrote and goes
// at the run's normal end (Utl_DropCheckpointCopies). True when it was
// written or nothing was to be written.
bool Utl_SaveCheckpointCopy();
// The normal end: the checkpoint's copy of this run leaves the list and the
// disk (the user has had the last word about the changes).
void Utl_DropCheckpointCopies();

// After an unexpected error: the scene, modified or not, as the newest
// auto-save copy, so that the next start offers it. Its path, or empty when
// it could not be written (`why` then says why, when given). A texture or
// sound it cannot carry does not stop it: the copy goes without it, and
// `lacking` (when given) names each such file. The user's own file is never
// touched.
QString Utl_SaveRecoveryCopy(QString* why = nullptr, QString* lacking = nullptr);

// One minute of the main timer outside walk-through: counts, marks the save
// due at the interval and, with exec timing 0, saves at once.
void Utl_AutoSaveTimerTick();

// The folder of the auto-save copies, ending with '/':
// $XDG_DATA_HOME/domora2/autosave/ (~/.local/share/domora2/autosave/).
QString Utl_AutoSaveDir();

// The folder a copy goes to when the auto-save folder cannot take it,
// ending with '/': $XDG_STATE_HOME/domora2/recovery/
// (~/.local/state/domora2/recovery/).
QString Utl_RecoveryDir();

// The file name of a copy made at `moment`: "~qvtmp", the day number (days
// since 30 December 1899) and the seconds since midnight. A copy takes it
// with "-2", "-3", ... after it where a copy of that second is there
// already.
QString Utl_AutoSaveFileName(const QDateTime& moment);

// The File-menu caption of a copy: 自動保存（date time）.
QString Utl_AutoSaveCaption(const QString& date, const QString& time);

#endif
