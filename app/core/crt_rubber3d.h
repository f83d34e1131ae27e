// The rubber band of a creation drag in the perspective area: the base on
// the plane through the allocation base point parallel to the move plane,
// then the height along the axis across it, then for cylinders and prisms
// the ratio of top to base, each shown as an exclusive-or wire frame with
// its read-out in the status bar.
#ifndef DOMORA2_CORE_CRT_RUBBER3D_H
#define DOMORA2_CORE_CRT_RUBBER3D_H

#include <cstdint>

// area is always 3; (downX, downY) the press, (x, y) the pointer, in
// pixels of the area; shift bit 1 keeps the base square.
void Crt_DragRubberBand3D(int16_t area, float downX, float downY, float x, float y, int16_t shift);

#endif
