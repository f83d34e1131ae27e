// Drag editing of the selection in the drawing areas: a move in a plane, a
// resize along one handle axis or a turn about one handle axis, each step
// measured from the offsets saved at the press; and the allocation base
// marks of the orthographic areas.
#ifndef DOMORA2_CORE_SEL_DRAG_EDIT_H
#define DOMORA2_CORE_SEL_DRAG_EDIT_H

#include <cstdint>
#include <functional>

// Gravity and wall openings, which their own module installs; an empty slot
// leaves that step out.
struct SelDragHooks {
    // Sets the height of a moved selection's new location (gravity on).
    std::function<void(float* location)> applyGravity;
    // Cuts the openings for the selected parts item at the new offsets in
    // wall-hole mode; may turn the rotation; true when it switched the
    // perspective move plane to a wall's plane.
    std::function<bool(float* location, float* rotation, float* size)> openWallHole;
    // The wall cache keeps the press offsets (g_pressUndo) so that undoing
    // the openings also puts the object back, and sets its saved mark.
    std::function<void()> keepPressOffsets;
    // Puts the cached walls back (undo of a drag in wall-hole mode).
    std::function<void()> restoreWallParameters;
};
extern SelDragHooks g_selDragHooks;

// One drag step: the pointer at (x, y) of the area, pressed at (pressX,
// pressY); a wall-hole step that switches the move plane re-bases the
// press point. shift and the previous point are not used.
void Sel_DragEdit(int16_t area, int16_t shift, float x, float y, float prevX, float prevY, float& pressX,
                  float& pressY);

// The allocation base marks of orthographic area 0..2, drawn after the
// engine's picture; nothing while a drag runs or in walk-through.
void Sel_DrawBaseMarks(int16_t area);

#endif
