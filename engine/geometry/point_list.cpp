/*
 * Keeps the points in an array that grows ahead of the count as points are appended, until shrink
 * cuts it back.
 */
#include "geometry/point_list.h"

#include "geometry/growth.h"
#include "base/boundary.h"

using vx::Vec3;

Vxc_PointList::Vxc_PointList(uint16_t capacity) {
    // A failed allocation leaves capacity 0, so the next addPoint tries to grow the array again.
    if (capacity > 0 && vx::ResizeArray(m_points, capacity)) m_capacity = capacity;
}

Vxc_PointList::~Vxc_PointList() = default;

int32_t Vxc_PointList::copyFrom(const Vxc_PointList& o) {
    if (&o == this) return 0;
    // A larger array is kept, so capacity may end up above the source's.
    if (m_capacity < o.m_capacity) {
        if (!vx::ResizeArray(m_points, o.m_capacity)) return vx::VXE_NOMEM;
        m_capacity = o.m_capacity;
    }
    std::copy(o.m_points.begin(), o.m_points.begin() + o.m_count, m_points.begin());
    m_count = o.m_count;
    return 0;
}

int32_t Vxc_PointList::addPoint(float x, float y, float z) {
    if (m_count >= m_capacity) {
        uint32_t next = vx::NextCapacity(m_capacity, kPointStep);
        if (next == 0) return vx::SetLastErrorCode(vx::VXE_COUNT_LIMIT);
        if (!vx::ResizeArray(m_points, next)) return vx::VXE_NOMEM;
        m_capacity = static_cast<uint16_t>(next);
    }
    m_points[m_count++] = {x, y, z};
    return 0;
}

int32_t Vxc_PointList::shrink() {
    if (m_count < m_capacity) {
        if (!vx::FitArray(m_points, m_count)) return vx::VXE_NOMEM;
        m_capacity = m_count;
    }
    return 0;
}

void Vxc_PointList::applyUnitScale(const Vec3& position, float scale) {
    for (int32_t i = 0; i < m_count; ++i) {
        Vec3& p = m_points[static_cast<std::size_t>(i)];
        // Equals p * scale apart from float rounding (p 3, position 1, scale 2: 4 + 2 = 6);
        // PackedBuilder documents this same form, so keep both alike.
        p = (p - position) * scale + position * scale;
    }
}
