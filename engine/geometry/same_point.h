// The place test of the exchange writers: a face or triangle whose corners
// collapse onto one place has no area and is left out of the outputs.
#ifndef VX_GEOMETRY_SAME_POINT_H
#define VX_GEOMETRY_SAME_POINT_H

#include <cmath>

#include "base/vector.h"

namespace vx {

// Two points less than a millionth apart on every axis.
inline bool SamePoint(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) < 0.000001f && std::fabs(a.y - b.y) < 0.000001f && std::fabs(a.z - b.z) < 0.000001f;
}

}  // namespace vx

#endif
