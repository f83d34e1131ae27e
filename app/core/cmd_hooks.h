// What the edit-state refresh reaches outside the menus and tool bar: other
// modules and forms install these when they exist; without one the step
// does nothing.
#ifndef DOMORA2_CORE_CMD_HOOKS_H
#define DOMORA2_CORE_CMD_HOOKS_H

#include <functional>

struct CmdHooks {
    // Runs a due auto-save (Utl_AutoSave).
    std::function<void()> autoSave;
    // Draws the measuring line once more with the exclusive-or pen, which
    // removes it from the measure area.
    std::function<void()> eraseMeasureLine;
    // Puts the main window's mouse pointer back to the default.
    std::function<void()> resetMousePointer;
    // Clears CameraModeCheck of the open viewpoint dialog (1 numeric, 2 easy).
    std::function<void(int dialogMode)> clearCameraModeCheck;
    // Enables or disables the hierarchy window's TopWindow and MoveUpMenu.
    std::function<void(bool enabled)> hierarchyMoveUpEnabled;
    // Loads the pointer of the current state on every drawing area.
    std::function<void()> refreshAreaPointers;
    // True when the drawing area (0..3) has a width and height above 0.
    std::function<bool(int area)> areaHasSize;
    // Runs last, once the window is in step with the new state.
    std::function<void()> stateApplied;
};

extern CmdHooks g_cmdHooks;

#endif
