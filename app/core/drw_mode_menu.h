// Pointers of the drawing areas for the current view operation, and the
// check mark of the new-shape menu entry of the shape being created.
#ifndef DOMORA2_CORE_DRW_MODE_MENU_H
#define DOMORA2_CORE_DRW_MODE_MENU_H

#include <QString>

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
// The pointer file of `area` now; empty for the standard arrow. Measure
// mode and the wall-hole mode have their own pointers in every area; the
// view states (0, 14) the pointers of the view operation; walk-through the
// action pointer over an object that carries an action or a link
// (`overAction`, area 3); the creation state the pointer of the shape kind.
QString Drw_AreaPointerFile(int area, bool overAction);
// Loads that pointer on the area's widget unless it shows it already.
void Drw_ApplyAreaPointer(int area, QWidget* widget, bool overAction = false);

#endif
