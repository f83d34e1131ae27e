// What the main window shares with the forms: the product's name, the
// steps of the main window's commands that forms supply through hooks, the
// start panel's answer, and the few document steps forms run themselves.
// The main window fills the hooks it runs and the forms fill theirs; an
// empty slot leaves its step out.
#ifndef DOMORA2_CORE_MAI_SHARED_H
#define DOMORA2_CORE_MAI_SHARED_H

#include <QString>

#include <cstdint>
#include <functional>

inline constexpr char kProductName[] = "ドモラ２";
inline constexpr char kProductVersion[] = "2.02";

// ---- start-up and document steps ----------------------------------------------

struct MaiHooks {
    // Saves the scene (index 0 save, 1 save as); -1 when it was not saved.
    std::function<int16_t(int16_t index)> writeQvFile;
    // Opens a file by the road of the recent-file entries (kinds below),
    // asking about unsaved changes first.
    std::function<void(const QString& path, int16_t kind)> openFileByPath;
    // Starts the walk-through of a loaded scene.
    std::function<void()> startWalkThrough;
};
extern MaiHooks g_maiHooks;

// Kinds of file openFileByPath opens: a recent file (one that begins with
// its bitmap), an auto-saved copy (opened untitled), a file a later start
// handed over (given the start's own check).
inline constexpr int16_t kOpenRecentFile = 0;
inline constexpr int16_t kOpenAutoSavedFile = 1;
inline constexpr int16_t kOpenHandedOverFile = 2;

// The start panel's answer: 0 an empty scene; 1 run a wizard (its program,
// id and name); 2 open a file (folder, name and data offset).
struct WizSelection {
    int16_t choice = 0;
    QString path;       // choice 1: the wizard program; 2: the folder
    QString fileName;   // choice 2: the file
    int32_t dataOffset = 0;
    int32_t wizardId = 0;
    QString wizardName;
};

// Steps that forms of other subsystems supply; an empty slot leaves the
// step out.
struct FilHooks {
    // The start panel of the New command: 1 after OK, 0 after Cancel.
    std::function<int16_t(WizSelection&)> wizardSelect;
    // Asks the user about one texture image the last load could not find
    // (replace the image or discard the texture).
    std::function<void(int32_t texture, const QString& fileName)> queryUnloadedTexture;
    // The hierarchy window (while open): rebuild its whole tree; add the
    // nodes of the current parts under the shown level.
    std::function<void()> rebuildTree;
    std::function<void()> addCurrentPartsNodes;
    // Selects a parts item in the tool bar's parts-layer list.
    std::function<void(int32_t parts)> selectPartsLayer;
    // Reloads the program's colour list from the engine.
    std::function<void()> reloadColorList;
    // Sets the walk-path recorder's count of recorded points to 0.
    std::function<void()> resetWalkRecorder;
};
extern FilHooks g_filHooks;

struct FilGlobals {
    // A drag onto a drawing area comes from the file browser (set by the
    // import commands; the palette clears it when its own drag starts).
    int16_t dragFromBrowser = 0;
};
extern FilGlobals g_fil;

// Carries the wall and floor values of the last wizard script into the
// creation defaults and the stored settings; the grid interval goes either
// way between engine and settings.
void Mai_CheckHouseParameter();
// Asks about each texture image that the last load could not find.
void Mai_QueryUnloadedTexture();

// ---- the Settings menu's dialogs ----------------------------------------------

struct MaiDialogHooks {
    // The environment settings dialog (modal). Empty: the command stays
    // disabled.
    std::function<void()> showEnvironmentDialog;
};
extern MaiDialogHooks g_maiDialogHooks;

// Registers the commands whose dialogs came through g_maiDialogHooks.
void Mai_RefreshDialogCommands();

// ---- numbers of the length boxes -------------------------------------------------

// Format and step of the length boxes by unit 0..3; false for other units.
bool Mai_UnitNumberFormat(int32_t unit, QString& format, float& step);
// The leading number of a stored text ("1000mm" 1000, "abc" 0).
double Mai_LeadingNumber(const QString& text);

#endif
