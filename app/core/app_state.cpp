/*
 * Defines the shared state objects and returns them to their initial values, keeping only the
 * picture folder.
 */
#include "core/app_state.h"
#include "core/edt_editors.h"

CmdGlobals g_cmd;
SelGlobals g_sel;
MaiGlobals g_mai;
ViewModeGlobals g_viewModes;
CrtGlobals g_crt;
WalkGlobals g_walk;
DrwGlobals g_drw;
PalSettingsGlobals g_palSettings;

void ResetAppState() {
    // Taken before g_mai is cleared below, which would empty it.
    QString bitmapDir = g_mai.g_bitmapDir;
    g_cmd = {};
    g_sel = {};
    g_mai = {};
    g_mai.g_bitmapDir = bitmapDir;
    g_viewModes = {};
    g_crt = {};
    g_walk = {};
    g_drw = {};
    g_palSettings = {};
    Edt_Reset();
}
