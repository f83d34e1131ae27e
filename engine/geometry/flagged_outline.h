// Outlines with a smoothing flag per point: the cross-section of an
// extrusion (Vxc_Pull), the profile of a surface of revolution (Vxc_Revolve)
// and the section of a sweep (Vxc_Sweep).
//
// An outline is a count, that many 2-D points and one 32-bit flag per point
// (1: smooth - the normals of the two edges that meet there are averaged;
// any other value: a sharp corner). It is closed when its last point equals
// its first exactly (so a closed outline repeats its first point at the
// end); an open outline's first and last points are always sharp.
#ifndef VX_GEOMETRY_FLAGGED_OUTLINE_H
#define VX_GEOMETRY_FLAGGED_OUTLINE_H

#include <array>
#include <cstdint>
#include <new>
#include <vector>

#include "geometry/shape_def.h"
#include "base/vector.h"
#include "base/boundary.h"

class Vxc_File;

namespace vx {

// One outline point (x, y); two 32-bit floats, also the element of the
// point arrays of the parameter exports.
struct OutlinePoint {
    float x, y;
};
static_assert(sizeof(OutlinePoint) == 8, "an outline point is two floats");

inline bool operator==(const OutlinePoint& a, const OutlinePoint& b) { return a.x == b.x && a.y == b.y; }

// The three parallel fields of an outline; points and flags always hold
// `count` entries.
struct FlaggedOutlineRef {
    int32_t& count;
    std::vector<OutlinePoint>& points;
    std::vector<int32_t>& flags;
};

// Replaces the outline by copies of count points and flags (a negative
// count or null arrays give an empty outline). 0, or -16 with the outline
// unchanged.
int32_t AssignOutline(FlaggedOutlineRef o, int32_t count, const OutlinePoint* points, const int32_t* flags);

// Drops every point whose x and y equal exactly those of the point before it
// (as the outline stood before anything was dropped), keeping each kept
// point's flag, and stores the new count. Outlines of fewer than two points
// are left alone.
void RemoveRepeatedPoints(FlaggedOutlineRef o);

// Two or more points and the last equal to the first.
bool OutlineClosed(const std::vector<OutlinePoint>& points);

// A copy whose x are divided by the width (max x - min x) and y by the
// height; a dimension of exactly 0 stays undivided. Nothing is subtracted.
std::vector<OutlinePoint> NormalizedToUnitBox(const std::vector<OutlinePoint>& points);

// Normal angles in degrees at the start and the end point of segment i
// (points i and i + 1) of an outline of n >= 2 points: the segment's own
// angle atan2(y_i - y_i+1, x_i - x_i+1) + turn (turn +90 puts the normal
// to the right of the direction of travel, -90 to the left), or at a smooth
// point the mean of the two edges' angles plus turn. An inner point is
// smooth when its flag is 1; the first and last point of a closed outline
// when the flag of either is 1.
struct SegmentAngles {
    float start, end;
};
SegmentAngles SegmentNormalAngles(const std::vector<OutlinePoint>& points, const std::vector<int32_t>& flags,
                                  bool closed, int32_t i, float turn);

// Triangles of the outline through the given points (a closed polygon; the
// last point joins the first), in the winding the triangulation gives.
// Empty when nothing could be triangulated (-16 reported by the
// triangulation when memory ran out).
std::vector<std::array<Vec3, 3>> TriangulateOutline(const std::vector<Vec3>& points);

// Initial capacities of faces and lists (the classes grow them as needed):
// n kept within 0..65535 for vertex and point counts, within 0..2^24 for
// index entries.
inline uint16_t Capacity16(int64_t n) { return static_cast<uint16_t>(n < 0 ? 0 : n > 0xFFFF ? 0xFFFF : n); }
inline int32_t IndexCapacity(int64_t n) { return static_cast<int32_t>(n < 0 ? 0 : n > (1 << 24) ? (1 << 24) : n); }

// A copy of a primitive made by make() (which may throw std::bad_alloc while
// copying its arrays), without the borrowed pointers of an output call;
// null after reporting -16.
template <class Make>
Vxc_ShapeDef* ClonePrimitive(Make make) {
    Vxc_ShapeDef* copy = nullptr;
    try {
        copy = make();
    } catch (const std::bad_alloc&) {
        SetLastErrorCode(VXE_NOMEM);
        return nullptr;
    }
    copy->outputFaces = nullptr;
    copy->outputFaceCount = 0;
    copy->outputMatrix = nullptr;
    return copy;
}

// Record fields of an outline: the count, the points (x, y) and the flags.
int32_t SaveFlaggedOutline(Vxc_File& f, const std::vector<OutlinePoint>& points, const std::vector<int32_t>& flags);
// Reads the same fields, the count checked against the record first; the
// outline is replaced only when every field was read. 0 or a negative code.
int32_t LoadFlaggedOutline(Vxc_File& f, FlaggedOutlineRef o);

}  // namespace vx

#endif
