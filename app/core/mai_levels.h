// Parts levels: the main window shows and edits one parts item's level
// (g_levelParts) at a time. These commands move between levels, create a
// child level and switch the selected parts item's display and layer-list
// flags; the parts-layer list and its spin buttons jump between levels.
#ifndef DOMORA2_CORE_MAI_LEVELS_H
#define DOMORA2_CORE_MAI_LEVELS_H

#include <cstdint>

// Makes a parts item the shown level: deselects, fits the views on the
// level's first visit, redraws, edit state 1. A parts index the engine
// refuses changes nothing.
void Mai_DispSelectLevel(int32_t parts);
// Does nothing; called when the parts items that the layer list offers
// changed.
void Mai_PartsLayerListToMenu();

void Mai_MoveDownMenuClick();
// 0 to the top level, 1 one level up (the level left becomes the selection).
void Mai_MoveUpMenuClick(int16_t index);
void Mai_CreateChildPartsMenuClick();
// The level menu opens: its two checks follow the selected parts item.
void Mai_LevelMenuOpen();
void Mai_SetTransparentToPartsMenuClick();
void Mai_AddPartsToListMenuClick();
void Mai_PartsLevelViewMenuClick();
// The parts-layer list's selection changed.
void Mai_PartsLayerComboClick();
// The spin buttons beside it: 0 up, 1 down.
void Mai_LayerSpinBtnDown(int16_t index);
void Mai_LayerSpinBtnUp(int16_t index);

#endif
