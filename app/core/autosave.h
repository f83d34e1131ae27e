// Auto-save: the main timer counts minutes and marks a save as due; a due
// save of a modified document is made when the user has finished an action
// (edit-state change, deselection, palette tab click) or at once. The three
// latest copies are kept in the per-user data folder and listed in "Files".
#ifndef DOMORA2_CORE_AUTOSAVE_H
#define DOMORA2_CORE_AUTOSAVE_H

#include <QDateTime>
#include <QString>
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

// The display is gone (the X server ended, as a log-out ends it): the
// modified document as the auto-saved copy that Utl_AutoSave makes, due or
// not, written without a window (the File menu's entries, the status bar
// and the pointer are left as they are). True when it was written; false
// when the document has no changes, or the copy could not be written:
// `tried` then names the file (empty when there is no folder for the
// copies) and `why` says why. A texture or sound it cannot carry does not
// stop it: the copy goes without it, and `lacking` (when given) gets the
// lines that name each such file (empty when it carries all).
bool Utl_AutoSaveWithoutDisplay(QString& tried, QString& why, QString* lacking = nullptr);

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

// The file name of a copy made at `moment`: "~qvtmp", the day number (days
// since 30 December 1899) and the seconds since midnight.
QString Utl_AutoSaveFileName(const QDateTime& moment);

// The File-menu caption of a copy: 自動保存（date time）.
QString Utl_AutoSaveCaption(const QString& date, const QString& time);

#endif
