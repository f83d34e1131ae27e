// The seam between the primitives' parameter exports and the shapes that
// own the primitives; defined with the shapes (scene/shape.cpp).
#ifndef VX_GEOMETRY_SHAPE_LOOKUP_H
#define VX_GEOMETRY_SHAPE_LOOKUP_H

#include <cstdint>

class Vxc_ShapeDef;

namespace vx {

// The primitive of shape `shape` of model `model`; null with *code set to
// -2 (no such model), -3 (no such shape) or -1 (a shape without primitive).
// Reports nothing itself.
Vxc_ShapeDef* LookupPrimitive(int32_t model, int32_t shape, int32_t* code);

// Sets the rebuild mark of the shape, so that its faces and outlines are
// built again on the next offset change or fix.
void MarkShapeRebuild(int32_t model, int32_t shape);

}  // namespace vx

#endif
