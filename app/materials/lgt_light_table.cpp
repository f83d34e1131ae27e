/*
 * Keeps a table of the engine's lights, with a backup copy, and connects it to the light editor
 * window and to mouse dragging. Opening loads the table from the engine and fills the editor;
 * edits go back through Lgt_ApplyEntry and Lgt_ApplySwitch. While edit state 6 is on, a drag moves
 * the light in the engine first, and releasing the button reads it back into the table. The table,
 * the current position and the editor pointer all live in g_lgt.
 */
#include "materials/lgt_light_table.h"

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "core/edt_editors.h"
#include "core/mai_input_hooks.h"
#include "core/mai_shell.h"
#include "materials/lit_main_form.h"

LgtGlobals g_lgt;
LgtHooks g_lgtHooks;

namespace {

// What was in the mouse slot before the light code took edit state 6.
std::function<void(MaiMousePhase, int16_t, int16_t, int16_t, float, float)> g_previousOtherState;

// Allocates one slot more than the capacity, because Lgt_AddLightEntry grows the table only once
// the count exceeds the capacity. With capacity 1, positions 0 and 1 both fit, and the third light
// triggers growth to 11.
void Resize(int32_t capacity) {
    g_lgt.g_lightCapacity = capacity;
    g_lgt.g_lightTable.resize(static_cast<std::size_t>(capacity) + 1);
    g_lgt.g_lightBackup.resize(static_cast<std::size_t>(capacity) + 1);
}

// The entry's index must be set beforehand. If the engine does not return 0, the record and name
// stay as they were; a switch value other than 1 counts as off.
void ReadEntry(LightTableEntry& entry) {
    vxb::EngineString name;
    LightValues v{};
    if (Vxi_GetLight(entry.index, &v, name.out()) == 0) {
        entry.record = v;
        entry.name = name.text();
    }
    const int32_t sw = Vxi_GetLightSwitch(entry.index);
    entry.switch_ = sw == 1 ? 1 : 0;
}

// The editor is created before the table is loaded, since loading also fills its name list and
// controls.
void Open(int32_t level) {
    Edt_Open(EdtEditor::Light, 6);
    if (!g_lgt.editor) g_lgt.editor = new Lit_MainForm(Mai_Window());
    Lgt_LoadLightTable(level);
    g_lgt.g_lightPanelOpen = true;
}

// Installed in the shared mouse slot, so events outside edit state 6, or without an editor, are
// passed on to the earlier handler. Button 2 neither drags nor reloads a light.
void StateSixMouse(MaiMousePhase phase, int16_t area, int16_t button, int16_t shift, float x, float y) {
    if (g_cmd.g_editState != 6 || !g_lgt.editor) {
        if (g_previousOtherState) g_previousOtherState(phase, area, button, shift, x, y);
        return;
    }
    const MaiPressRecord& press = Mai_PressRecord();
    if (phase == MaiMousePhase::Move && press.drag == MaiDragState::Dragging && button != 2)
        Lgt_MoveLightByMouse(area, shift, x, y, press.lastX, press.lastY, press.pressX, press.pressY);
    else if (phase == MaiMousePhase::Up && button != 2)
        Lgt_ReloadMovedLight();
}

}  // namespace

void Lgt_ApplyEntry(const LightTableEntry& entry) {
    LightValues v = entry.record;
    vxb::EngineText name(entry.name);
    if (name.ok()) {
        Vxi_SetLight(entry.index, &v, name.c_str());
        return;
    }
    // The name did not convert to engine text: the light's present engine name is passed back, so
    // the values are still applied and the name is kept.
    vxb::EngineString old;
    LightValues ignored{};
    Vxi_GetLight(entry.index, &ignored, old.out());
    Vxi_SetLight(entry.index, &v, old.data() ? old.data() : "");
}

// Returns the engine's result when switching on, but a fixed 1 when switching off.
int32_t Lgt_ApplySwitch(const LightTableEntry& entry) {
    if (entry.switch_ == 1) return Vxi_OnLight(entry.index);
    Vxi_OffLight(entry.index);
    return 1;
}

// A panel that is already open is only raised; its table is not reloaded, even for another level.
void Lgt_OpenLightPanel(int32_t level) {
    if (g_lgt.g_lightPanelOpen && g_lgt.editor) {
        g_lgt.editor->raise();
        return;
    }
    Open(level);
    g_lgt.editor->show();
    Drw_RefreshViews(5);
    g_lgt.editor->setRestoreEnabled(false);
}

// An open panel is closed first, so that the table is loaded afresh for this level. A light that
// is not in the table leaves position 0 selected.
void Lgt_OpenLightPanelAt(int32_t level, int32_t light) {
    if (g_lgt.g_lightPanelOpen && g_lgt.editor) Lgt_CloseLightPanel();
    Open(level);
    g_lgt.g_currentLight = 0;
    for (int32_t i = 0; i < g_lgt.g_lightCount; ++i)
        if (g_lgt.g_lightTable[static_cast<std::size_t>(i)].index == light) {
            g_lgt.g_currentLight = i;
            break;
        }
    Lgt_ShowLight(g_lgt.g_currentLight);
    g_lgt.editor->selectName(g_lgt.g_currentLight);
    g_lgt.editor->show();
    Drw_RefreshViews(5);
    g_lgt.editor->setRestoreEnabled(false);
}

void Lgt_CloseLightPanel() {
    Edt_Close(EdtEditor::Light, 0);
    Vxi_SetCurrentLight(-1);
    if (Lit_MainForm* form = g_lgt.editor) {
        // The shared pointer is cleared first, so code reached from unload() finds no editor.
        // deleteLater() leaves the form alive until control returns to the event loop, which lets
        // a handler of the form itself close the panel.
        g_lgt.editor = nullptr;
        form->unload();
        form->hide();
        form->deleteLater();
    }
    g_lgt.g_lightPanelOpen = false;
    Fdl_LevWindowStacking(false);
}

// Level 0 lists every light the engine enumerates; other levels take just the top one. The top
// light has to be asked for before the next ones, and a negative index ends the walk.
void Lgt_LoadLightTable(int32_t level) {
    g_lgt.g_currentLight = 0;
    g_lgt.g_lightCount = 0;
    g_lgt.g_lightTable.clear();
    g_lgt.g_lightBackup.clear();
    const bool top = level == 0;
    Resize(top ? Vxi_GetMaxLightNum() : 1);
    Lit_MainForm* form = g_lgt.editor;
    if (form) form->setLevelControls(top);
    Lgt_EnsureLights();
    if (form) form->clearNames();
    vxb::EngineString name;
    int32_t i = Vxi_GetTopLightIndex(name.out());
    if (i >= 0) Lgt_AddLightEntry(i, name.text());
    if (top) {
        for (i = Vxi_GetNextLightIndex(name.out()); i >= 0; i = Vxi_GetNextLightIndex(name.out()))
            Lgt_AddLightEntry(i, name.text());
    }
    // Adding entries moves the current position to the last one, so it is set back to the first
    // before that light is shown.
    g_lgt.g_currentLight = 0;
    if (g_lgt.g_lightCount > 0) {
        ReadEntry(g_lgt.g_lightTable[0]);
        Lgt_ShowLight(0);
        if (form) form->selectName(0);
    }
}

void Lgt_EnsureLights() {
    vxb::EngineString name;
    if (Vxi_GetTopLightIndex(name.out()) == -1) {
        Vxi_CreateLight();
        Vxi_CreateLight();
    }
}

void Lgt_AddLightEntry(int32_t index, const QString& name) {
    if (g_lgt.g_lightCapacity < g_lgt.g_lightCount) Resize(g_lgt.g_lightCapacity + 10);
    g_lgt.g_currentLight = g_lgt.g_lightCount;
    LightTableEntry& entry = g_lgt.g_lightTable[static_cast<std::size_t>(g_lgt.g_currentLight)];
    entry = {};
    entry.index = static_cast<int16_t>(index);
    ReadEntry(entry);
    // The caller's name replaces the one ReadEntry just fetched; the backup below then starts out
    // equal to the finished entry.
    entry.name = name;
    if (g_lgt.editor) {
        g_lgt.editor->addName(name);
        g_lgt.editor->selectName(g_lgt.g_currentLight);
    }
    g_lgt.g_lightBackup[static_cast<std::size_t>(g_lgt.g_currentLight)] = entry;
    ++g_lgt.g_lightCount;
}

void Lgt_NewLight(const QString& name) {
    const int32_t index = Vxi_CreateLight();
    if (index < 0) return;
    LightValues v{};
    v.colour[0] = v.colour[1] = v.colour[2] = 0.8f;
    v.ambient[0] = v.ambient[1] = v.ambient[2] = 0.8f;
    // The location agrees with the angles set below: at 45 degrees each, cos 45 * cos 45 = 0.5
    // horizontally and sin 45 = 0.71 in height.
    v.location[0] = 0.5f;
    v.location[1] = 0.5f;
    v.location[2] = 0.71f;
    v.ambientIntensity = 0.8f;
    v.elevation = 45;
    v.azimuth = 45;
    v.exponent = 0;
    v.cutOff = 30;
    for (int i = 0; i < 3; ++i) v.attenuation[i] = g_lgt.g_lightAttenuation[i];
    v.kind = 0;
    LightTableEntry probe;
    probe.index = static_cast<int16_t>(index);
    probe.record = v;
    probe.name = name;
    // The values must reach the engine before the entry is added, because Lgt_AddLightEntry reads
    // the record back from there.
    Lgt_ApplyEntry(probe);
    Lgt_AddLightEntry(index, name);
}

void Lgt_ShowLight(int32_t position) {
    if (position < 0 || position >= static_cast<int32_t>(g_lgt.g_lightTable.size())) return;
    const LightTableEntry& entry = g_lgt.g_lightTable[static_cast<std::size_t>(position)];
    if (g_lgt.editor) g_lgt.editor->fillFrom(entry);
    Vxi_SetCurrentLight(entry.index);
    if (g_lgt.editor) g_lgt.editor->setFirstLightLocks(position != 0);
}

void Lgt_SaveBackup() {
    for (int32_t i = 0; i < g_lgt.g_lightCount; ++i)
        g_lgt.g_lightBackup[static_cast<std::size_t>(i)] = g_lgt.g_lightTable[static_cast<std::size_t>(i)];
}

// Changes the table alone; the engine's lights keep their values until the entries are applied
// again.
void Lgt_RestoreBackup() {
    for (int32_t i = 0; i < g_lgt.g_lightCount; ++i)
        g_lgt.g_lightTable[static_cast<std::size_t>(i)] = g_lgt.g_lightBackup[static_cast<std::size_t>(i)];
}

void Lgt_MoveLightByMouse(int16_t area, int16_t shift, float x, float y, float lastX, float lastY, float pressX,
                          float pressY) {
    (void)shift;
    (void)pressX;
    (void)pressY;
    if (g_lgt.g_currentLight < 0 || g_lgt.g_currentLight >= g_lgt.g_lightCount) return;
    float p1[3] = {0, 0, 0}, p0[3] = {0, 0, 0};
    // Both points are converted in the same view, and the light moves by the step from the last
    // mouse position to this one, not from where the button was pressed.
    Vxi_GetVirtualCoordinates(area, &x, &y, p1);
    Vxi_GetVirtualCoordinates(area, &lastX, &lastY, p0);
    Vxi_MoveLight(area, g_lgt.g_lightTable[static_cast<std::size_t>(g_lgt.g_currentLight)].index, p1, p0);
    Drw_DragMoved(area);
    Drw_RefreshViews(area);
}

void Lgt_ReloadMovedLight() {
    if (g_lgt.g_currentLight < 0 || g_lgt.g_currentLight >= g_lgt.g_lightCount) return;
    g_lgt.g_lightsApplied = 1;
    // Only the record and name are read back. The switch stays as the table has it and is sent to
    // the engine again below.
    LightTableEntry& entry = g_lgt.g_lightTable[static_cast<std::size_t>(g_lgt.g_currentLight)];
    vxb::EngineString name;
    LightValues v{};
    if (Vxi_GetLight(entry.index, &v, name.out()) == 0) {
        entry.record = v;
        entry.name = name.text();
    }
    Lgt_ShowLight(g_lgt.g_currentLight);
    if (g_lgt.editor) g_lgt.editor->Lit_Redraw();
    Drw_RefreshViews(3);
    Lgt_ApplySwitch(entry);
    if (g_lgt.editor) g_lgt.editor->Lit_SetView();
    Drw_RefreshViews(5);
}

void Lgt_Install() {
    g_lgt = LgtGlobals{};
    // The earlier handler is saved before the slot is overwritten. A second install without
    // Lgt_Uninstall in between would save StateSixMouse as its own predecessor, and passing an
    // event on would then recurse without end.
    g_previousOtherState = g_maiClickHooks.otherState;
    g_maiClickHooks.otherState = StateSixMouse;
    Ui().commands().setHandler(QStringLiteral("LightMenu"), [](int) {
        Utl_ShowCommandHelp(QStringLiteral("Light"));
        Lgt_OpenLightPanel(g_sel.g_levelParts);
    });
}

// Undoes Lgt_Install: the form is deleted at once rather than through the event loop, and the
// mouse slot gets its earlier handler back.
void Lgt_Uninstall() {
    Ui().commands().setHandler(QStringLiteral("LightMenu"), nullptr);
    if (g_lgt.editor) {
        Lit_MainForm* form = g_lgt.editor;
        g_lgt.editor = nullptr;
        delete form;
    }
    g_lgt.g_lightPanelOpen = false;
    g_maiClickHooks.otherState = g_previousOtherState;
    g_previousOtherState = nullptr;
}
