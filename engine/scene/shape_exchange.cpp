// A shape's hand-over to its primitive's ray-trace, DirectX and
// texture-registration writers.
#include "base/file.h"
#include "geometry/shape_def.h"
#include "scene/shape.h"

namespace {

// Lends the primitive the world matrix and the shape's faces for one output
// call; takes them back afterwards.
class OutputLoan {
public:
    OutputLoan(Vxc_ShapeDef& p, const Vxc_Shape& s, const vx::Matrix4* world) : m_p(p) {
        p.outputMatrix = world;
        // Packed faces carry no textures or coordinates: none are lent.
        p.outputFaces = s.unpackedFaces();
        p.outputFaceCount = s.unpackedFaces() ? s.faceCount() : 0;
    }
    ~OutputLoan() {
        m_p.outputMatrix = nullptr;
        m_p.outputFaces = nullptr;
        m_p.outputFaceCount = 0;
    }
    OutputLoan(const OutputLoan&) = delete;
    OutputLoan& operator=(const OutputLoan&) = delete;

private:
    Vxc_ShapeDef& m_p;
};

}  // namespace

int32_t Vxc_Shape::writeRaytrace(Vxc_File& file, const vx::Matrix4* world, int32_t transparent) {
    if (!m_primitive) return 0;
    OutputLoan loan(*m_primitive, *this, world);
    return m_primitive->writeRayTraceText(file, colour, texture, transparent);
}

int32_t Vxc_Shape::writeRaytraceBinary(Vxc_File& file, const vx::Matrix4* world, int32_t transparent) {
    if (!m_primitive) return 0;
    OutputLoan loan(*m_primitive, *this, world);
    return m_primitive->writeRayTraceBinary(file, colour, texture, transparent);
}

int32_t Vxc_Shape::writeX(Vxc_File& file, const vx::Matrix4* world) {
    if (!m_primitive) return 0;
    OutputLoan loan(*m_primitive, *this, world);
    return m_primitive->writeX(file, colour, texture);
}

void Vxc_Shape::registerTextures() {
    if (!m_primitive) return;
    OutputLoan loan(*m_primitive, *this, nullptr);
    m_primitive->registerTextures(texture);
}
