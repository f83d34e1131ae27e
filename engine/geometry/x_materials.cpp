/*
 * Keeps a pointer to the material set in force, which scope objects swap and restore, and copies
 * single blocks from it, using its missing block for an index out of range.
 */
#include "geometry/x_materials.h"

namespace vx {

namespace {

const XMaterials kNone;
const XMaterials* g_inForce = &kNone;

const std::string& Block(const XMaterials& m, const std::vector<std::string>& blocks, int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < blocks.size() ? blocks[static_cast<std::size_t>(i)] : m.missing;
}

}  // namespace

// Only the address is kept, so materials must outlive this object.
XMaterialsInForce::XMaterialsInForce(const XMaterials& materials) : m_before(g_inForce) { g_inForce = &materials; }

XMaterialsInForce::~XMaterialsInForce() { g_inForce = m_before; }

void AppendXMaterial(std::string& s, int32_t colour, int32_t shading) {
    const XMaterials& m = *g_inForce;
    s += shading > 0 ? Block(m, m.textures, shading - 1) : Block(m, m.colours, colour);
}

}  // namespace vx
