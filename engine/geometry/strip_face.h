// Vxc_StripFace - a face whose polygons are contours of consecutive
// vertices: contour c uses the vertices that follow those of contours
// 0 .. c-1. Its index view (contour size, then its vertex numbers, for every
// contour) is computed on request; a cursor makes a walk from position 0
// upwards take constant time per entry.
#ifndef VX_GEOMETRY_STRIP_FACE_H
#define VX_GEOMETRY_STRIP_FACE_H

#include "geometry/face_base.h"
#include "geometry/small_array.h"

class Vxc_StripFace : public Vxc_FaceBase {
    friend class vx::PackedGeometry;

public:
    static constexpr uint32_t kContourStep = 5;

    Vxc_StripFace(uint16_t vertexCapacity, uint16_t contourCapacity);
    ~Vxc_StripFace() override;

    Vxc_FaceBase* clone() const override;
    int32_t beginRun() override;
    // Appends a vertex to the last contour (starting one when none is open).
    int32_t addVertexN(const vx::Vec3& p, const vx::Vec3& n) override;
    int32_t shrink() override;
    int32_t pick(const vx::Vec3& origin, const vx::Vec3& direction, int32_t& part, int32_t& corner,
                 float& distance) override;
    void drawFill() const override;
    void unwrapTextureU(float period) override;
    int32_t indexCount() const override;
    uint16_t indexAt(int32_t i) const override;

    int32_t contourCount() const { return m_contourCount; }
    int32_t contourSize(int32_t c) const { return m_sizes[static_cast<std::size_t>(c)]; }
    int32_t contourCapacity() const { return static_cast<int32_t>(m_sizes.size()); }

private:
    uint16_t m_contourCount = 0;
    vx::SmallArray<uint16_t, 8> m_sizes;  // contour capacity entries
    // Cursor of the index view: contour reached, its view position and its
    // first vertex.
    mutable int32_t m_cursorContour = 0;
    mutable int32_t m_cursorPos = 0;
    mutable int32_t m_cursorVertex = 0;
};

#endif
