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
#include "core/mai_edit_hooks.h"


class MainWindow;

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
