// A selection made as a pick in a drawing area makes it: what was selected
// before let go, the engine's selection and the window's set, and the edit
// state of the selection.
#ifndef DOMORA2_TESTS_SCENE_SELECTION_H
#define DOMORA2_TESTS_SCENE_SELECTION_H

#include <cstdint>

// Parts item `parts` selected (edit state 2).
void SelectParts(int32_t parts);

// Shape `shape` of model `model` selected (edit state 4).
void SelectShape(int32_t model, int32_t shape);

#endif
