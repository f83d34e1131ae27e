// Settings helpers shared by the main program: 32-bit values with a default
// written on first read, the user's search folders, and the recent-file and
// auto-save items of the File menu. Every access goes through the engine's
// settings store, per-user root.
#ifndef DOMORA2_CORE_SET_SETTINGS_H
#define DOMORA2_CORE_SET_SETTINGS_H

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QAction;

// The File-menu items these helpers fill. The main window hands in its own
// actions; a null entry is skipped.
struct SetFileMenuItems {
    std::array<QAction*, 8> OpenFileName{};  // recent scene files, 0 the newest
    QAction* separatorSFile = nullptr;
    std::array<QAction*, 3> AutoSaveFile{};  // copies of a run that ended abnormally
    QAction* separatorAFile = nullptr;
};

// Module state.
struct SetState {
    SetFileMenuItems menus;
};
SetState& Set_State();

// Binds the File-menu items (called once by the main window).
void Set_BindFileMenus(const SetFileMenuItems& items);
// Shows or hides one of the items, with a new caption when one is given.
// An item that the main window's controls hold is changed through its
// control, so that the state the menus are refreshed from keeps it.
void Set_ShowFileMenuItem(QAction* item, bool visible, const QString* caption = nullptr);

// Reads a 32-bit value of an open key into `value`, writing `defaultValue`
// first when the value is missing. The status of the read (0 when read).
int32_t Set_GetLongDefault(int32_t key, const char* name, int32_t& value, int32_t defaultValue);

// Loads the engine's search-folder row 1 from "Directories".
void Set_LoadSearchPaths();

// The palette's library folders, kind 1 colours, 2 textures, 3 parts: the
// stem of their values in "Directories" ("ColorLibDir", "TextureLibDir",
// "PartsLibDir", followed by the slot 0 to 9).
const char* Set_LibraryStem(int16_t kind);
// The installation's sample library of a kind: the resources folder's
// palette/color, palette/texture or palette/parts.
QString Set_InstallLibrary(int16_t kind);
// Gives the user the installation's first library folder of a kind when
// the user's "Directories" has no folder of that kind: the machine-wide
// setting when there is one, else the sample library when it is there.
// The palette and the settings dialog both start from it, so that they
// list the same folders.
void Set_TakeInstallationLibrary(int16_t kind);

// Puts a path at the top of a recent list (0 "OpenFile", else "SaveFile"):
// an entry with the same path moves up, the eighth distinct path falls out.
// Paths are kept in the form of setstore::StoredPath.
void Set_AddRecentFile(int16_t list, const QString& path);

// The paths of the recent-file list, the newest first.
QStringList Set_RecentFiles();

// The menu captions of recent files: each path shortened to 30 characters
// (Utl_ShortPath); paths that come out alike are shown from the folder where
// they part, that folder kept and the middle left out when the rest would
// make the caption long ("/.../b/.../house/house.vxs").
QStringList Set_RecentCaptions(const QStringList& paths);

// Fills the recent-file items, and after an abnormal end the auto-save
// items, from "Files".
void Set_LoadFileMenus();

#endif
