#include "geometry/primitive_kind.h"

#include <new>

#include "geometry/cube.h"
#include "geometry/cylinder.h"
#include "geometry/polygon.h"
#include "geometry/polygon_ex.h"
#include "geometry/sphere.h"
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
        case Vxc_Polygon::kTypeId:
            return Make<Vxc_Polygon>();
        case Vxc_Sphere::kTypeId:
            return Make<Vxc_Sphere>();
        case Vxc_Cylinder::kTypeId:
            return Make<Vxc_Cylinder>();
        case Vxc_PolygonEx::kTypeId:
            return Make<Vxc_PolygonEx>();
        default:
            SetLastErrorCode(VXE_BAD_KIND);
            return nullptr;
    }
}

}  // namespace vx
