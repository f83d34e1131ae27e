// Refreshes of the main window's menus and status-bar panels from the
// engine, called after start-up, a new scene and an opened scene.
#ifndef DOMORA2_CORE_MAI_MENUS_H
#define DOMORA2_CORE_MAI_MENUS_H

// Grid interval and base size panels of the status bar.
void Mai_PrintGridInterval();
void Mai_PrintBaseSize();
// Check marks of the display-mode menus from the engine's modes.
void Mai_DisplayModesToMenu();
// The registered viewpoints as entries of the viewpoint menu.
void Mai_ViewPointToMenu();
// Check marks of the walk-method menu from the engine.
void Mai_WalkModeToMenu();
// Refreshes the palette's thumbnails after the scene changed.
void Mai_UpdatePalette();

#endif
