// The program's copy of the engine's lights while the light editor is open:
// the table, its backup for Cancel and Restore, the current position, and
// the operations that open and close the editor, fill it, add lights and
// move the current light with the mouse (edit state 6).
#ifndef DOMORA2_MATERIALS_LGT_LIGHT_TABLE_H
#define DOMORA2_MATERIALS_LGT_LIGHT_TABLE_H

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "vxeng_api.h"

struct LightTableEntry {
    int16_t index = -1;  // engine light index
    int16_t switch_ = 0;  // 1 on, 0 off
    QString name;
    LightValues record{};
};

// The perspective view the editor saved.
struct LightSavedView {
    float eye[3] = {0, 0, 0};
    float direction[3] = {0, 1, 0};
    float fieldOfView = 60, roll = 0, distance = 0;
    QString name;
};

class Lit_MainForm;

struct LgtGlobals {
    std::vector<LightTableEntry> g_lightTable;   // positions 0 .. g_lightCapacity
    std::vector<LightTableEntry> g_lightBackup;  // same bounds
    int32_t g_lightCount = 0;
    int32_t g_lightCapacity = 0;
    int32_t g_currentLight = 0;
    int16_t g_lightsApplied = 0;
    bool g_lightPanelOpen = false;
    LightSavedView g_lightSavedView;
    float g_lightAttenuation[3] = {1, 0, 0};
    Lit_MainForm* editor = nullptr;  // the light editor while it is open
};
extern LgtGlobals g_lgt;

// Forms of other subsystems the light editor reaches; an empty slot leaves
// the step out.
struct LgtHooks {
    // The hierarchy window drops the node of a deleted light (while it is
    // open).
    std::function<void(int32_t light)> removeLightNode;
};
extern LgtHooks g_lgtHooks;

void Lgt_OpenLightPanel(int32_t level);
void Lgt_OpenLightPanelAt(int32_t level, int32_t light);
void Lgt_CloseLightPanel();
void Lgt_LoadLightTable(int32_t level);
void Lgt_AddLightEntry(int32_t index, const QString& name);
void Lgt_NewLight(const QString& name);
void Lgt_ShowLight(int32_t position);
void Lgt_EnsureLights();
void Lgt_SaveBackup();
void Lgt_RestoreBackup();
void Lgt_MoveLightByMouse(int16_t area, int16_t shift, float x, float y, float lastX, float lastY, float pressX,
                          float pressY);
void Lgt_ReloadMovedLight();

// Vxi_SetLight of an entry, and Vxi_OnLight / Vxi_OffLight by its switch
// (the result of Vxi_OnLight, 1 for a switch of 0).
void Lgt_ApplyEntry(const LightTableEntry& entry);
int32_t Lgt_ApplySwitch(const LightTableEntry& entry);

// The light command and the mouse of edit state 6.
void Lgt_Install();
void Lgt_Uninstall();

#endif
