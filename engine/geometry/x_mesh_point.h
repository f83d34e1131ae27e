// Corners of the DirectX meshes as the file gives them: each coordinate in
// six decimals. Triangles are judged by these numbers, not by the floats
// they come from: corners that differ in memory can be written as one point
// or on one line (far from the origin or less than a millionth apart), and a
// reader sees only what is written.
#ifndef VX_GEOMETRY_X_MESH_POINT_H
#define VX_GEOMETRY_X_MESH_POINT_H

#include <cstdint>
#include <string>

#include "base/vector.h"

namespace vx {

class XMeshPoint {
public:
    XMeshPoint() = default;
    explicit XMeshPoint(const Vec3& p);

    // "x;y;z", the coordinates as they are written.
    const std::string& text() const { return m_text; }

    // True when the three written corners span no area: two of them at one
    // place, all three on one line, or a coordinate that is not a number.
    static bool Flat(const XMeshPoint& a, const XMeshPoint& b, const XMeshPoint& c);

private:
    std::string m_text;
    // The written coordinates in millionths, when each fits in 2^62 (cross
    // products of their differences then fit in 128 bits), ...
    int64_t m_millionths[3] = {0, 0, 0};
    bool m_whole = false;
    // ... and as numbers, for larger ones (which floats hold as whole
    // numbers, so they are written exactly).
    long double m_value[3] = {0, 0, 0};
};

}  // namespace vx

#endif
