// Vxc_FaceList - outline points read as polylines: polyline i uses the
// points that follow those of polylines 0 .. i-1.
#ifndef VX_GEOMETRY_FACE_LIST_H
#define VX_GEOMETRY_FACE_LIST_H

#include "geometry/point_list.h"
#include "geometry/small_array.h"

class Vxc_FaceList : public Vxc_PointList {
    friend class vx::PackedGeometry;

public:
    static constexpr uint32_t kPolylineStep = 5;

    Vxc_FaceList(uint16_t capacity, uint16_t polylineCapacity);
    ~Vxc_FaceList() override;

    int32_t copyFrom(const Vxc_PointList& o) override;
    Vxc_PointList* clone() const override;
    int32_t beginPolyline() override;
    // Appends a point to the last polyline (starting one when none is open).
    int32_t addPoint(float x, float y, float z) override;
    int32_t shrink() override;
    // Each polyline of 2 points or more as line strips of at most 256
    // points that overlap by one point.
    void draw() const override;
    // Each polyline p0 .. pn-1 as the segments p0 p1, p1 p2, ...
    void collect(std::vector<vx::Vec3>& lines, const vx::Matrix4& world) const override;
    int32_t polylineCount() const override { return m_polylineCount; }
    int32_t polylineSize(int32_t i) const override { return m_sizes[static_cast<std::size_t>(i)]; }
    int32_t polylineCapacity() const { return static_cast<int32_t>(m_sizes.size()); }

private:
    uint16_t m_polylineCount = 0;
    vx::SmallArray<uint16_t, 8> m_sizes;  // polyline capacity entries
};

#endif
