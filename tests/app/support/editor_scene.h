// The scene the editor tests open the program's editors on: a parts item,
// the first child of the top level, holding a box. How they make it, find
// it and select it, and the texts of what an editor changes in it, to
// compare before and after the editor.
#ifndef DOMORA2_TESTS_EDITOR_SCENE_H
#define DOMORA2_TESTS_EDITOR_SCENE_H

#include <QString>

#include <cstdint>
#include <initializer_list>

// A parts item below the top level holding a box 1000 mm on each side, of
// a grey colour of its own ("壁").
void AddGreyBox();

// The first parts item of the top level, and its model.
int32_t FirstParts();
int32_t FirstModel();

// That parts item, or the first shape of its model, selected as a pick
// selects it; false when there is no such parts item (or, for the shape,
// no model in it).
bool SelectFirstParts();
bool SelectFirstShape();

// The values with three decimals, separated by spaces.
QString Numbers(std::initializer_list<float> values);

// The first parts item's place, its turn about the vertical and its first
// scale.
QString FirstPartsOffset();
// The place and the first size of the first shape of its model.
QString FirstShapeOffset();
// The diffuse colour of that shape.
QString FirstShapeColour();
// The colour of the scene's first light; "none" without one.
QString FirstLightColour();

#endif
