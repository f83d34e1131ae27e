// Placement aids of the selection: gravity sets the height of an object
// being moved so that it rests on the surface below it, and alignment moves
// the selection along one axis until it touches the nearest object in that
// direction.
#ifndef DOMORA2_CORE_SEL_GRAVITY_H
#define DOMORA2_CORE_SEL_GRAVITY_H

#include <cstdint>

// Metres per length unit of the engine's current unit.
double Sel_UnitFactor();

// Changes only location[2]: the selection at `location` comes to rest on
// the highest surface below the ceiling above it (or below a point 2 m up).
void Sel_ApplyGravity(float* location);

// The six alignment directions: 0 +Y, 1 -Y, 2 +X, 3 -X, 4 +Z, 5 -Z.
// Moves the selection until its face in that direction touches the nearest
// object of the shown level, keeping g_pressUndo for undo. 0 when moved,
// -1 when nothing lies in that direction (nothing changes), -2 with no
// selection or a bad index.
int32_t Sel_AlignToNeighbour(int16_t direction);

#endif
