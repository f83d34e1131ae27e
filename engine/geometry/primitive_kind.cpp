/*
 * Turns a shape kind number into a new default-constructed primitive, and names the fast record
 * reader for the one kind that has it. Both functions work from the classes' own kTypeId
 * constants, so a number is defined only in its class.
 */
#include "geometry/primitive_kind.h"

#include <new>

#include "geometry/cube.h"
#include "geometry/pull.h"
#include "geometry/revolve.h"
#include "geometry/sweep.h"
#include "geometry/pole.h"
#include "geometry/ring.h"
#include "geometry/roof.h"
#include "geometry/wall.h"
#include "geometry/cylinder.h"
#include "geometry/polygon.h"
#include "geometry/polygon_ex.h"
#include "geometry/sphere.h"
#include "base/boundary.h"

namespace vx {

namespace {

// The nothrow form makes a failed allocation of the object a null pointer, which is reported here
// so that the switch can return the result directly.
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
        case Vxc_Pole::kTypeId:
            return Make<Vxc_Pole>();
        case Vxc_Ring::kTypeId:
            return Make<Vxc_Ring>();
        case Vxc_Wall::kTypeId:
            return Make<Vxc_Wall>();
        case Vxc_Roof::kTypeId:
            return Make<Vxc_Roof>();
        case Vxc_Polygon::kTypeId:
            return Make<Vxc_Polygon>();
        case Vxc_Sphere::kTypeId:
            return Make<Vxc_Sphere>();
        case Vxc_Cylinder::kTypeId:
            return Make<Vxc_Cylinder>();
        case Vxc_PolygonEx::kTypeId:
            return Make<Vxc_PolygonEx>();
        // Kind numbers may come from outside, so an unknown one is reported as VXE_BAD_KIND and
        // nothing is allocated.
        default:
            SetLastErrorCode(VXE_BAD_KIND);
            return nullptr;
    }
}

// Null is an ordinary answer here and sets no error code, so callers have to test the pointer
// before calling through it.
PlainRecordReader PlainRecordReaderOfKind(int32_t kind) {
    return kind == Vxc_Cube::kTypeId ? &Vxc_Cube::readPlainRecord : nullptr;
}

}  // namespace vx
