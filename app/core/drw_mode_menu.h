// Pointers of the drawing areas for the current view operation, and the
// check mark of the new-shape menu entry of the shape being created.
#ifndef DOMORA2_CORE_DRW_MODE_MENU_H
#define DOMORA2_CORE_DRW_MODE_MENU_H

#include <cstdint>

void Drw_SetViewCursor();
void Drw_CheckModeMenu(int32_t shapeCode);

#endif
