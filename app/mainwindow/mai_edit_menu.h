// The Edit-menu and "その他" commands that act on the selection or on how
// the drawing areas treat it: handle locks, deselect, select mode, measure
// mode, the perspective move plane, wall-hole mode, gravity, grid snap,
// alignment, and the placement, origin, colour and texture dialogs; with
// the level commands (mai_levels.h) and the pop-up menu (mai_popup.h)
// registered by Mai_AttachEditMenu.
#ifndef DOMORA2_MAINWINDOW_MAI_EDIT_MENU_H
#define DOMORA2_MAINWINDOW_MAI_EDIT_MENU_H

#include <cstdint>
#include <functional>

class MainWindow;

// Forms of other subsystems these commands open; an empty slot leaves that
// command's step out.
struct EdmHooks {
    // The origin dialog of the selected parts item, modal.
    std::function<void()> showOriginForm;
    // The texture dialog for the selection, modal; it sets the edit state
    // when it closes.
    std::function<void()> showTextureDialog;
    // The colour editor for an engine colour index, modal; it sets the
    // edit state when it closes. Then the palette's colour page is
    // refreshed when it is the one shown.
    std::function<void(int32_t colour)> editColor;
    std::function<void()> refreshColorPage;
    // The naming dialog that creates a child parts item under the shown
    // level, modal.
    std::function<void()> createChildLevel;
    // Shows the hierarchy window (modeless).
    std::function<void()> showHierarchyWindow;
    // The parts-layer list: select a parts item's entry (or none) /
    // append a parts item's entry.
    std::function<void(int32_t parts)> selectPartsLayer;
    std::function<void(int32_t parts)> addPartsLayer;
};
extern EdmHooks g_edmHooks;

// State of these commands.
struct EdmGlobals {
    int16_t measureSavedState = 0;  // the edit state when measuring began
};
extern EdmGlobals g_edm;

// The Edit menu opens: the lock check follows the selection.
void Mai_EditMenuOpen();
void Mai_LockMenuClick();
void Mai_DeselectMenuClick();
void Mai_EditModeMenuClick();
void Mai_MeasureMenuClick();
// 0 X-Y, 1 X-Z, 2 Y-Z.
void Mai_PersAxisSetMenuClick(int16_t index);
void Mai_PartsOriginMenuClick();
void Mai_AllocateMenuClick();
void Mai_SetTextureMenuClick();
void Mai_SetColorMenuClick();
void Mai_OpenWindowModeClick();
void Mai_GravityMenuClick();
void Mai_AlignToGridMenuClick();
// 0 +Y, 1 -Y, 2 +X, 3 -X, 4 +Z, 5 -Z.
void Mai_AlignModelToMenuClick(int16_t index);

// Registers the handlers of these commands, the level commands and the
// pop-up menu, and connects the menus' openings, the parts-layer list and
// its spin buttons; Mai_DetachEditMenu removes them.
void Mai_AttachEditMenu(MainWindow* window);
void Mai_DetachEditMenu();

#endif
