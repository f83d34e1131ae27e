// The Material blocks of the DirectX meshes. Every mesh writes its materials
// in full inside its material list: readers resolve a material that a mesh
// only names ("{color3}") in different ways, and a widely used one gives
// every such mesh the file's first material. The DirectX writer gathers the
// blocks of the colours and of the texture materials once, before the meshes,
// and keeps them in force for the length of the output; the meshes copy them.
#ifndef VX_GEOMETRY_X_MATERIALS_H
#define VX_GEOMETRY_X_MATERIALS_H

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct XMaterials {
    std::vector<std::string> colours;   // by colour slot
    std::vector<std::string> textures;  // by position in the texture shading list
    // For a colour or texture material not above (none are when the writer
    // gathered them): plain grey.
    std::string missing =
        "Material {\n0.800000;0.800000;0.800000;1.000000;;\n0.000000;\n0.000000;0.000000;0.000000;;\n"
        "0.000000;0.000000;0.000000;;\n}\n";
};

// Puts `materials` in force until the scope ends (the one before it then
// comes back). Without one in force the meshes write `missing`.
class XMaterialsInForce {
public:
    explicit XMaterialsInForce(const XMaterials& materials);
    ~XMaterialsInForce();
    XMaterialsInForce(const XMaterialsInForce&) = delete;
    XMaterialsInForce& operator=(const XMaterialsInForce&) = delete;

private:
    const XMaterials* m_before;
};

// Appends the block of one material of a mesh: the texture material of
// shading id `shading` (1-based in the texture shading list) when it is above
// 0, else the colour of slot `colour`.
void AppendXMaterial(std::string& s, int32_t colour, int32_t shading);

}  // namespace vx

#endif
