/*
 * Stores polygons as runs of consecutive vertices, keeping one size per contour beside the vertex
 * array of the base class. beginRun opens a contour of size 0 and addVertexN counts vertices into
 * the last one, so just the newest contour can grow. A contour's first vertex is the sum of the
 * sizes before it, which is why picking, drawing and texture unwrapping walk the contours from 0
 * upwards.
 */
#include "geometry/strip_face.h"

#include "geometry/growth.h"
#include "base/gl_layer.h"
#include "base/boundary.h"

using vx::Vec3;

Vxc_StripFace::Vxc_StripFace(uint16_t vertexCapacity, uint16_t contourCapacity) : Vxc_FaceBase(vertexCapacity) {
    if (contourCapacity > 0) vx::ResizeArray(m_sizes, contourCapacity);
}

Vxc_StripFace::~Vxc_StripFace() = default;

int32_t Vxc_StripFace::beginRun() {
    uint32_t capacity = static_cast<uint32_t>(m_sizes.size());
    // Growth is tried while one entry is still free. When no larger capacity is offered, that
    // entry is still used, and the limit error comes once the array is full.
    if (capacity - m_contourCount <= 1) {
        uint32_t next = vx::NextCapacity(capacity, kContourStep);
        if (next == 0 && m_contourCount >= capacity) return vx::SetLastErrorCode(vx::VXE_COUNT_LIMIT);
        if (next != 0 && !vx::ResizeArray(m_sizes, next)) return vx::VXE_NOMEM;
    }
    m_sizes[m_contourCount++] = 0;
    return 0;
}

int32_t Vxc_StripFace::addVertexN(const Vec3& p, const Vec3& n) {
    if (m_contourCount == 0) {
        int32_t rc = beginRun();
        if (rc < 0) return rc;
    }
    int32_t v = appendVertex(p, n);
    // Counted after a successful append only, so the sizes keep adding up to the vertices appended
    // here.
    if (v >= 0) ++m_sizes[m_contourCount - 1u];
    return v;
}

int32_t Vxc_StripFace::shrink() {
    if (!vx::FitArray(m_sizes, m_contourCount)) return vx::VXE_NOMEM;
    return Vxc_FaceBase::shrink();
}

Vxc_FaceBase* Vxc_StripFace::clone() const {
    auto* copy = new (std::nothrow) Vxc_StripFace(m_count, m_contourCount);
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    // The constructor drops the result of its own resize, so the size array is requested again
    // here, where a failure can be returned.
    if (copy->copyFrom(*this) < 0 || !vx::ResizeArray(copy->m_sizes, m_contourCount)) {
        delete copy;
        return nullptr;
    }
    std::copy(m_sizes.begin(), m_sizes.begin() + m_contourCount, copy->m_sizes.begin());
    copy->m_contourCount = m_contourCount;
    return copy;
}

// ---- index view -------------------------------------------------------------------

int32_t Vxc_StripFace::indexCount() const { return m_contourCount + m_count; }

// With sizes 4 and 3, position 5 holds the size 3 and position 6 holds vertex 4: the cursor steps
// to contour 1 at position 5 with first vertex 4, giving 4 + (6 - 5 - 1). A position before the
// cursor's contour restarts the walk from 0.
uint16_t Vxc_StripFace::indexAt(int32_t i) const {
    if (i < 0 || i >= indexCount()) return 0;
    if (i == 0 || i < m_cursorPos) m_cursorContour = m_cursorPos = m_cursorVertex = 0;
    while (m_cursorContour < m_contourCount) {
        int32_t size = m_sizes[static_cast<std::size_t>(m_cursorContour)];
        if (i <= m_cursorPos + size) break;
        m_cursorPos += size + 1;
        m_cursorVertex += size;
        ++m_cursorContour;
    }
    if (i == m_cursorPos) return m_sizes[static_cast<std::size_t>(m_cursorContour)];
    return static_cast<uint16_t>(m_cursorVertex + (i - m_cursorPos - 1));
}

// ---- picking, drawing, texture seams ------------------------------------------------

int32_t Vxc_StripFace::pick(const Vec3& origin, const Vec3& direction, int32_t& part, int32_t& corner,
                            float& distance) {
    float boxDistance = 0.0f;
    if (!prepareRayPick(origin, direction, boxDistance) || m_contourCount == 0) return 0;
    bool hit = false;
    int32_t first = 0;
    for (int32_t c = 0; c < m_contourCount; ++c) {
        int32_t n = m_sizes[static_cast<std::size_t>(c)];
        // The loop goes on after a hit, carrying part, corner, distance and hit from one contour
        // to the next.
        pickPolygon(n, [first](int32_t k) { return first + k; }, c, part, corner, distance, hit);
        first += n;
    }
    return hit ? 1 : 0;
}

void Vxc_StripFace::drawFill() const {
    int32_t first = 0;
    for (int32_t c = 0; c < m_contourCount; ++c) {
        int32_t n = m_sizes[static_cast<std::size_t>(c)];
        setDrawArrays(first);
        vx::gl::DrawArrays(GL_POLYGON, 0, n);
        first += n;
    }
}

void Vxc_StripFace::unwrapTextureU(float period) {
    if (m_tex.empty()) return;
    touch();
    int32_t first = 0;
    for (int32_t c = 0; c < m_contourCount; ++c) {
        int32_t n = m_sizes[static_cast<std::size_t>(c)];
        // Each vertex is paired with the first one of its own contour, so contours are unwrapped
        // independently.
        for (int32_t k = 1; k < n; ++k) unwrapPair(first, first + k, period);
        first += n;
    }
}
