// Picking: a pointer position in a drawing area becomes a handle of the
// current selection or an object of the shown level.
#ifndef DOMORA2_CORE_MAI_PICK_H
#define DOMORA2_CORE_MAI_PICK_H

#include <cstdint>

struct PickHit {
    int32_t parts = -1, model = -1, shape = -1, primitive = -1, sub1 = -1, sub2 = -1;
};

// The handle kinds tested for a shift state (bit 1 Shift, 2 Ctrl, 4 Alt):
// 0 every handle, 1 the centre, 2 rotation, 4 resize handles; the body of
// the handle box is tested in every case.
int32_t Mai_HandleKinds(int16_t shift);

// 1 a handle was hit, 0 an object (hit filled), -1 nothing, -2 the shown
// level is not a valid parts item. Pick mode: 0 no handles, 1 handles only,
// 2 handles, then the scene.
int32_t Mai_SelectAtPoint(int16_t area, float x, float y, PickHit* hit, float pickMode, int16_t shift,
                          int32_t filter);
// Selects what was hit. `selectionChanged` (may be null) is set when the
// pick selected another object.
int32_t Mai_PickObject(int16_t area, float x, float y, float pickMode, int16_t shift,
                       bool* selectionChanged = nullptr);
// The child of the shown level that holds `parts` (the parts itself when
// its parent is the level), -1 when it is not below the level.
int32_t Mai_ChildOfLevel(int32_t parts);
// Edit state 9: picks for the colour selector (`confirm`: with handles).
int32_t Mai_PickColor(int16_t area, float x, float y, float pickMode, int16_t shift, bool confirm);

#endif
