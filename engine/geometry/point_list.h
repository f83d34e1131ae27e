// Vxc_PointList - a growable list of 3-D points from which the wire views
// draw a shape's outline. Vxc_FaceList reads the points as polylines,
// Vxc_SegmentList as independent segments (pairs of points).
//
// The point count is 16-bit: a list holds at most 65535 points and refuses
// more with VXE_COUNT_LIMIT. Allocation failures report -16 and leave the
// list as it was.
#ifndef VX_GEOMETRY_POINT_LIST_H
#define VX_GEOMETRY_POINT_LIST_H

#include <cstdint>
#include <vector>

#include "geometry/matrix.h"
#include "geometry/object.h"
#include "geometry/small_array.h"

namespace vx {
class PackedGeometry;
}  // namespace vx

class Vxc_PointList : public Vxc_Object {
    friend class vx::PackedGeometry;

public:
    static constexpr uint32_t kPointStep = 50;
    // Most points handed to one GL draw call.
    static constexpr int32_t kDrawBatch = 256;

    explicit Vxc_PointList(uint16_t capacity);
    ~Vxc_PointList() override;

    // Copies the points (and the polylines of a face list). 0 or -16.
    virtual int32_t copyFrom(const Vxc_PointList& o);
    // A new list of the same kind and content; null after -16.
    virtual Vxc_PointList* clone() const = 0;
    // Starts a polyline (face lists; segment lists ignore it). 0 or a code.
    virtual int32_t beginPolyline() { return 0; }
    // Appends a point; 0 or a negative code.
    virtual int32_t addPoint(float x, float y, float z);
    // Fits the arrays to the counts; 0 or -16.
    virtual int32_t shrink();
    // Draws the lines in the current window (colour and transform set).
    virtual void draw() const = 0;
    // Appends the lines as point pairs, moved by `world`, to `lines`.
    virtual void collect(std::vector<vx::Vec3>& lines, const vx::Matrix4& world) const = 0;
    virtual vx::Vec3 point(int32_t i) const { return m_points[static_cast<std::size_t>(i)]; }
    virtual int32_t polylineCount() const { return 0; }
    virtual int32_t polylineSize(int32_t) const { return 0; }

    // Each point p becomes (p - position) * scale + position * scale.
    void applyUnitScale(const vx::Vec3& position, float scale);
    int32_t pointCount() const { return m_count; }
    int32_t capacity() const { return m_capacity; }
    const vx::Vec3* pointArray() const { return m_points.empty() ? nullptr : m_points.data(); }

protected:
    uint16_t m_capacity = 0;
    uint16_t m_count = 0;
    // m_capacity entries; the points of a box's outline stay inside.
    vx::SmallArray<vx::Vec3, 10> m_points;
};

#endif
