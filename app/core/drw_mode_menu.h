// Pointers of the drawing areas for the current view operation, and the
// check mark of the new-shape menu entry of the shape being created.
#ifndef DOMORA2_CORE_DRW_MODE_MENU_H
#define DOMORA2_CORE_DRW_MODE_MENU_H

#include <cstdint>

class QWidget;

// Chooses the pointer files of the perspective and orthographic areas for
// the current zoom-click and drag modes; the next move over an area loads
// the new pointer.
void Drw_SetViewCursor();
// Puts the check mark on the new-shape entry of the shape code (99 slab, 9
// wall, 10 roof, 1..8 the shape kinds) and offers the plug-in entry when
// the plug-in menu is shown.
void Drw_CheckModeMenu(int32_t shapeCode);
// In the view-manipulation states (0 and 14): loads the pointer of `area`
// on its widget unless it is loaded already.
void Drw_ApplyAreaPointer(int area, QWidget* widget);

#endif
