// The File menu's document commands: new scene, opening scene files (the
// browser, recent and auto-saved files, a path handed over), importing
// parts and DXF files, and saving scene and parts files. The save routine
// Mai_WriteQvFile is the one road every save takes (menus, the question
// before opening or quitting, the fatal-error path).
#ifndef DOMORA2_MAINWINDOW_MAI_FILE_H
#define DOMORA2_MAINWINDOW_MAI_FILE_H

#include <QString>

#include <cstdint>
#include <functional>
#include "core/mai_shared.h"


// Registers the handlers of the File-menu document commands and fills the
// main window's save and open hooks and the auto-save writer; Unregister
// takes them away again.
void Fil_RegisterCommands();
void Fil_UnregisterCommands();

// ---- new scene ---------------------------------------------------------------
void Mai_NewFile();
// The New command (with the start panel when "WizardMenuShow" is on).
void Mai_InitMenuClick();

// ---- opening -------------------------------------------------------------------
// Offers to save unsaved changes of a non-empty scene: 1 go on, 0 stop.
int16_t Mai_AskSaveBeforeOpen();
// Replaces the scene with a scene or parts file; `folder` ends with '/'.
// 1 when the engine loaded it, else 0 (the scene is then empty). An open
// scene is given up only for a file that is first read beside it, unless
// `loadsWhole` says the caller has just done so with the file as it is.
int16_t Mai_LoadSceneFile(const QString& folder, const QString& fileName, int32_t dataOffset,
                          bool loadsWhole = false);
// Opens a file by its path (kOpenRecentFile, kOpenAutoSavedFile or
// kOpenHandedOverFile); a handed-over file that the start would refuse or
// that would not load asks nothing about unsaved changes.
void Mai_OpenFileByPath(const QString& path, int16_t kind);
// The steps after every successful open: texture queries, lights, layout,
// menus and lists, the file view, plan views fitted, all areas redrawn.
void Mai_AfterOpen();
// The end of every replacement of the scene (open, New, a wizard's scene,
// a failed open that left it empty): the lists that mirror the scene's
// tables are loaded again and the palette's page is drawn anew.
void Mai_SceneReplaced();
// Keeps the perspective area's current view as the file view (fixed view 1).
void Mai_ReadFileView();
// Opens the file that entry `index` of a list in "Files" names ("OpenFile"
// kind 0, "AutoSaveFile" kind 1).
void Mai_OpenListedFile(const char* stem, int index, int16_t kind);
// Deletes every file in the work folder (errors ignored).
void Mai_ClearWorkFolder();
// The Open command with the thumbnail browser.
void Mai_OpenMenuClick();

// ---- importing -----------------------------------------------------------------
// Reads a scene or parts file as a new parts under the shown level and
// selects it; called by the browser's OK after the parts import opened it.
void Mai_ReadQvFile(const QString& folder, const QString& fileName, int32_t dataOffset);
void Mai_ReadQvMenuClick();
void Mai_ReadDxfMenuClick();

// ---- saving ----------------------------------------------------------------------
// Mode 0 over-write, 1 save as, 2 the shown level as a file of its own.
// 0 when the file was written; -1 when nothing was written (a refusal, a
// cancelled dialog, a failed copy, write or move).
int16_t Mai_WriteQvFile(int16_t mode);
// Thumbnail reduction of a perspective picture: max(width, height) / 100
// to the nearest integer, a half to the even neighbour.
int32_t Mai_ThumbnailFactor(int32_t width, int32_t height);
// Makes the perspective area visible (four areas) when it is not, as a
// save needs its picture.
void Mai_ShowPerspectiveForSave();
// The auto-save writer: the whole scene to `path` without a thumbnail,
// textures and sounds embedded; 0, or the engine's negative code with why
// in `why` (the engine's boxes are not shown). A file to carry that cannot
// be fails the save; with `lacking`, the scene is written without it and
// `lacking` names each such file (empty when none).
int32_t Mai_AutoSaveScene(const QString& path, const QString& comment, QString& why, QString* lacking = nullptr);

#endif
