// Until the display-mode, viewpoint, walk and palette code is in place these
// refreshes have nothing to show and do nothing.
#include "mainwindow/mai_menus.h"

void Mai_PrintGridInterval() {}
void Mai_PrintBaseSize() {}
void Mai_DisplayModesToMenu() {}
void Mai_ViewPointToMenu() {}
void Mai_WalkModeToMenu() {}
void Mai_UpdatePalette() {}
