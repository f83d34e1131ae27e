// Menu items are the master copy of what is enabled and checked; these
// routines copy them onto the tool buttons, load the buttons' pictures and
// switch whole groups of menus.
#ifndef DOMORA2_CORE_CMD_TOOLBAR_H
#define DOMORA2_CORE_CMD_TOOLBAR_H

#include <QString>

#include <cstdint>

void Cmd_SyncToolbar(int16_t unused = 0);
void Cmd_LoadToolbarPictures();
// folder + base + ".bmp" when enabled, folder + base + "d.bmp" when not.
QString Cmd_ToolbarPictureName(int16_t enabled, const QString& folder, const QString& base);
void Cmd_LoadSpinPictures();
void Cmd_EnableDocMenus(int16_t flag);
void Cmd_ShowDocMenus(int16_t flag);
void Cmd_EnableViewMenus();
void Cmd_Nop1();
void Cmd_Nop2();

#endif
