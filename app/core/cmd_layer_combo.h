// The parts-layer list of the tool bar: the top level and every parts item
// whose layer-list switch is on, the shown level selected. Every change is
// made with g_suppressComboClick at 0, so that the list's own handler does
// not move the shown level.
#ifndef DOMORA2_CORE_CMD_LAYER_COMBO_H
#define DOMORA2_CORE_CMD_LAYER_COMBO_H

#include <cstdint>

// Refills the list: "最上層" (parts 0) and the switched parts in the engine's
// order; the top entry selected.
void Cmd_FillPartsLayerCombo();
// Appends a parts item whose switch was just turned on.
void Cmd_AddPartsLayer(int32_t parts);
// Brings the entry of a parts item in line with its current name.
void Cmd_RenamePartsLayer(int32_t parts);
// Selects the entry of a parts item, or none when it is not listed.
void Cmd_SelectPartsLayer(int32_t parts);
// After a switch was turned off: a refill.
void Cmd_RemovePartsLayer(int32_t parts);

#endif
