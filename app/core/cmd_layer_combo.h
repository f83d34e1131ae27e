// The parts-layer list of the tool bar.
#ifndef DOMORA2_CORE_CMD_LAYER_COMBO_H
#define DOMORA2_CORE_CMD_LAYER_COMBO_H

// Refills the list from the parts of the shown level.
void Cmd_FillPartsLayerCombo();

#endif
