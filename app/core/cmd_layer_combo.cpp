// Placeholder until the parts-layer list is in place.
#include "core/cmd_layer_combo.h"

void Cmd_FillPartsLayerCombo() {}
