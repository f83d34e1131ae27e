/*
 * Copies, draws and collects an outline whose points form separate segments, two by two, with the
 * storage itself kept in the base point list.
 */
#include "geometry/segment_list.h"

#include <algorithm>

#include "base/gl_layer.h"
#include "base/boundary.h"

using vx::Vec3;

Vxc_SegmentList::Vxc_SegmentList(uint16_t capacity) : Vxc_PointList(capacity) {}

Vxc_SegmentList::~Vxc_SegmentList() = default;

Vxc_PointList* Vxc_SegmentList::clone() const {
    auto* copy = new (std::nothrow) Vxc_SegmentList(m_count);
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

void Vxc_SegmentList::draw() const {
    int32_t start = 0;
    for (int32_t left = m_count; left > 1;) {
        // Batches stay even so that no segment is split between two of them. Five points give one
        // batch of 4; the one left over ends the loop.
        int32_t batch = std::min(left, kDrawBatch);
        batch -= batch % 2;
        vx::gl::VertexPointer(3, GL_FLOAT, 0, m_points.data() + start);
        vx::gl::DrawArrays(GL_LINES, 0, batch);
        start += batch;
        left -= batch;
    }
}

void Vxc_SegmentList::collect(std::vector<Vec3>& lines, const vx::Matrix4& world) const {
    for (int32_t i = 0; i < m_count; ++i)
        lines.push_back(vx::Vec3TransformByMatrix4(m_points[static_cast<std::size_t>(i)], world));
}
