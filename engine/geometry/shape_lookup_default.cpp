// Weak stand-ins for the shape lookup (shape_lookup.h): no shape exists.
// The shapes' own definitions replace them.
#include "geometry/shape_lookup.h"

#include "scene/boundary.h"

namespace vx {

__attribute__((weak)) Vxc_ShapeDef* LookupPrimitive(int32_t, int32_t, int32_t* code) {
    if (code) *code = VXE_BAD_INDEX;
    return nullptr;
}

__attribute__((weak)) void MarkShapeRebuild(int32_t, int32_t) {}

}  // namespace vx
