// Making the primitive of a shape kind (0 polygon patch, 1 sphere, 2 box,
// 3 cylinder or cone, 4 prism, 5 ring, 6 surface of revolution, 7 extrusion,
// 8 sweep, 9 wall, 10 roof, 11 plug-in polygon).
#ifndef VX_GEOMETRY_PRIMITIVE_KIND_H
#define VX_GEOMETRY_PRIMITIVE_KIND_H

#include <cstdint>

#include "base/file.h"

class Vxc_ShapeDef;

namespace vx {

inline constexpr int32_t kShapeKindCount = 12;

// A new primitive of the kind with its defaults, owned by the caller. Null
// after reporting -16 (no memory) or -1401 (a kind outside 0..11, or one
// this engine cannot make).
Vxc_ShapeDef* CreatePrimitiveOfKind(int32_t kind);

// The reader of the kind's records of the usual layout through a cursor
// (the box's); null for a kind whose records are read the long way only.
struct PlainPrimitiveRecord;
using PlainRecordReader = bool (*)(Vxc_File::Cursor& c, PlainPrimitiveRecord& out);
PlainRecordReader PlainRecordReaderOfKind(int32_t kind);

}  // namespace vx

#endif
