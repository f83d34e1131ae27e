// The new-shape command: the kinds of the menu and tool bar, arming the
// drawing areas for creation by drag, creation at the view centre, and
// cancelling. The state lives in g_crt (app_state.h).
#ifndef DOMORA2_CORE_CRT_CREATE_H
#define DOMORA2_CORE_CRT_CREATE_H

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct CrtKind {
    const char* caption;       // menu caption
    const char* tip;           // tool tip (null: no button)
    int16_t shapeType;         // 1..11, 99 floor / ceiling
    int16_t construction;      // 0 line, 1 rectangle, 2 circle, 3 polygon; -1 none
    int16_t segments;          // -1: left as it was
    bool topRatio;
    const char* armKey;        // command-help key when armed
    const char* pointer;       // drag pointer file
    const char* centreKey;     // command-help key of the centre method
};
// Menu index 0..11.
const CrtKind& Crt_Kind(int index);

// What the command reaches of other forms; empty slots do nothing.
struct CrtHooks {
    // The main window's pointer: the kind's drag pointer, or the default.
    std::function<void(const char* file)> setPointer;
    // Opens the shape dialog of a shape kind modeless (-1: the parts
    // placement dialog); false when there is no such dialog (the selection
    // then stays as it is).
    std::function<bool(int16_t shapeType)> showShapeDialog;
    // Opens the placement dialog of the selected parts item modeless; false
    // when it is not shown. Empty: showShapeDialog(-1) is asked instead.
    std::function<bool()> showPartsDialog;
    // The plug-in list: the chosen plug-in, or nothing after Cancel.
    struct PluginChoice {
        QString program;
        int32_t id = 0;
        QString name;
    };
    std::function<std::optional<PluginChoice>()> pluginSelect;
};
extern CrtHooks g_crtHooks;

// The command (menu item array ModelCreate, the tool buttons, the pop-up
// menu and the re-arm after a made shape).
void Mai_ModelCreateClick(int16_t index);
// A tool button ModelCreateTB went down (value non-zero) or up.
void Mai_ModelCreateTBClick(int16_t index, int16_t value);
void Mai_BeginDragCreate(int16_t kind);
void Mai_CancelModelCreate(int16_t doSelectOff);
// The model of the shown level, made and added when it has none; sets
// g_modelPreexisted. -1 when the engine cannot make one.
int32_t Crt_LevelModel();

// Runs a modelling plug-in and makes its shape (kind 11) in the shown level.
void Mai_PluginModelCreate();
// Opens the dialog that suits the selection; nothing when it has none.
void Mai_AllocateObject(int32_t parts, int32_t model, int32_t shape, int32_t shapeType);
// The handle lock of the current shape (all three switches 0).
int16_t Crt_IsShapeHandleLocked();
void Crt_SetShapeHandleLock(int16_t lock);

// Registers the command's handler in Ui().
void Crt_RegisterCommands();

#endif
