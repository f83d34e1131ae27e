/*
 * Splits the base class's one point array into polylines by a parallel array of sizes, so the
 * first point of a polyline is the sum of the sizes before it. beginPolyline appends a size of 0
 * and addPoint lengthens the last polyline, so points must arrive polyline by polyline. draw and
 * collect walk both arrays with a running first index.
 */
#include "geometry/face_list.h"

#include <algorithm>

#include "geometry/growth.h"
#include "base/gl_layer.h"
#include "base/boundary.h"

using vx::Vec3;

Vxc_FaceList::Vxc_FaceList(uint16_t capacity, uint16_t polylineCapacity) : Vxc_PointList(capacity) {
    if (polylineCapacity > 0) vx::ResizeArray(m_sizes, polylineCapacity);
}

Vxc_FaceList::~Vxc_FaceList() = default;

int32_t Vxc_FaceList::copyFrom(const Vxc_PointList& o) {
    if (&o == this) return 0;
    int32_t rc = Vxc_PointList::copyFrom(o);
    if (rc < 0) return rc;
    int32_t n = o.polylineCount();
    if (m_sizes.size() < static_cast<std::size_t>(n) && !vx::ResizeArray(m_sizes, static_cast<std::size_t>(n)))
        return vx::VXE_NOMEM;
    for (int32_t i = 0; i < n; ++i) m_sizes[static_cast<std::size_t>(i)] = static_cast<uint16_t>(o.polylineSize(i));
    m_polylineCount = static_cast<uint16_t>(n);
    return 0;
}

Vxc_PointList* Vxc_FaceList::clone() const {
    auto* copy = new (std::nothrow) Vxc_FaceList(m_count, m_polylineCount);
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    if (copy->copyFrom(*this) < 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

int32_t Vxc_FaceList::beginPolyline() {
    uint32_t capacity = static_cast<uint32_t>(m_sizes.size());
    // Growth is tried while one entry is still free. When NextCapacity gives 0 the capacity cannot
    // rise further, but that last entry may still be used; only a full array is refused.
    if (capacity - m_polylineCount <= 1) {
        uint32_t next = vx::NextCapacity(capacity, kPolylineStep);
        if (next == 0 && m_polylineCount >= capacity) return vx::SetLastErrorCode(vx::VXE_COUNT_LIMIT);
        if (next != 0 && !vx::ResizeArray(m_sizes, next)) return vx::VXE_NOMEM;
    }
    m_sizes[m_polylineCount++] = 0;
    return 0;
}

int32_t Vxc_FaceList::addPoint(float x, float y, float z) {
    if (m_polylineCount == 0) {
        int32_t rc = beginPolyline();
        if (rc < 0) return rc;
    }
    int32_t rc = Vxc_PointList::addPoint(x, y, z);
    // Counted only after the base stored the point, since a size that ran ahead would shift the
    // start of every later polyline.
    if (rc >= 0) ++m_sizes[m_polylineCount - 1u];
    return rc;
}

int32_t Vxc_FaceList::shrink() {
    if (!vx::FitArray(m_sizes, m_polylineCount)) return vx::VXE_NOMEM;
    return Vxc_PointList::shrink();
}

void Vxc_FaceList::draw() const {
    int32_t first = 0;
    for (int32_t i = 0; i < m_polylineCount; ++i) {
        int32_t n = m_sizes[static_cast<std::size_t>(i)];
        int32_t start = first;
        // With batches of 256, 300 points give a strip of points 0 to 255, then one of 45 points
        // from 255 to 299. The shared point closes the gap between strips; a remainder of 1 is a
        // point already drawn.
        for (int32_t left = n; left > 1;) {
            int32_t strip = std::min(left, kDrawBatch);
            vx::gl::VertexPointer(3, GL_FLOAT, 0, m_points.data() + start);
            vx::gl::DrawArrays(GL_LINE_STRIP, 0, strip);
            start += strip - 1;
            left -= strip - 1;
        }
        // Polylines of 0 or 1 point draw nothing but still move the start on.
        first += n;
    }
}

void Vxc_FaceList::collect(std::vector<Vec3>& lines, const vx::Matrix4& world) const {
    int32_t first = 0;
    for (int32_t i = 0; i < m_polylineCount; ++i) {
        int32_t n = m_sizes[static_cast<std::size_t>(i)];
        for (int32_t k = 1; k < n; ++k) {
            lines.push_back(vx::Vec3TransformByMatrix4(m_points[static_cast<std::size_t>(first + k - 1)], world));
            lines.push_back(vx::Vec3TransformByMatrix4(m_points[static_cast<std::size_t>(first + k)], world));
        }
        first += n;
    }
}
