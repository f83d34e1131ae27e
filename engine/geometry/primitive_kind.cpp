#include "geometry/primitive_kind.h"

#include <new>

#include "geometry/cube.h"
#include "geometry/pull.h"
#include "geometry/revolve.h"
#include "geometry/sweep.h"
#include "scene/boundary.h"

namespace vx {

namespace {

template <class Kind>
Vxc_ShapeDef* Make() {
    Vxc_ShapeDef* p = new (std::nothrow) Kind();
    if (!p) SetLastErrorCode(VXE_NOMEM);
    return p;
}

}  // namespace

Vxc_ShapeDef* CreatePrimitiveOfKind(int32_t kind) {
    switch (kind) {
        case Vxc_Cube::kTypeId:
            return Make<Vxc_Cube>();
        case Vxc_Revolve::kTypeId:
            return Make<Vxc_Revolve>();
        case Vxc_Pull::kTypeId:
            return Make<Vxc_Pull>();
        case Vxc_Sweep::kTypeId:
            return Make<Vxc_Sweep>();
        default:
            SetLastErrorCode(VXE_BAD_KIND);
            return nullptr;
    }
}

}  // namespace vx
