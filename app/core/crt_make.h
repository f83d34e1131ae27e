// Making the shape of a creation drag: its location, rotation and size
// from the dragged base corners, the height rule and the allocation base.
#ifndef DOMORA2_CORE_CRT_MAKE_H
#define DOMORA2_CORE_CRT_MAKE_H

#include <cstdint>

// a, b: the two in-plane coordinates of the corners (put in order in place
// for every kind but walls); ea, eb, eh the default extents along local X,
// Y, Z. Out: the size factors and the angle in degrees.
void Crt_ComputeOffsets(float& a1, float& b1, float& a2, float& b2, float ea, float eb, float eh, float& sa,
                        float& sb, float& sh, float& angle);
// The release of a creation drag in an orthographic area (only the area is
// used).
void Crt_FinishDragCreate(int16_t area, float downX, float downY, float x, float y, int16_t shift);
// The same in the perspective area; the base plane comes from the move plane.
void Crt_FinishDragCreate3D(int16_t area, float downX, float downY, float x, float y, int16_t shift);

#endif
