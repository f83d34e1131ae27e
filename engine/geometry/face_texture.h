// The narrow seam between faces and primitives on one side and the texture
// table, the texture shading list and the colour table on the other.
//
// Faces and primitives hold texture indices (-1 for none) and reach the
// texture machinery only through this table of functions. Until the texture
// table installs its own functions the defaults stand: no texture is ever
// copied, bound or listed, a texture record other than "none" (-1) reads as
// damaged, and the transparent material is number 1.
#ifndef VX_GEOMETRY_FACE_TEXTURE_H
#define VX_GEOMETRY_FACE_TEXTURE_H

#include <cstdint>

class Vxc_File;

namespace vx {

struct FaceTextureSeam {
    // A private copy of texture `slot` (a new slot), or -1 / a negative code.
    int32_t (*copyTexture)(int32_t slot);
    // Frees texture `slot`.
    void (*releaseTexture)(int32_t slot);
    // Binds texture `slot` for drawing (-1: texturing off).
    void (*bindTexture)(int32_t slot);
    // Switches to the texture material before a textured face and back after it.
    void (*toggleTextureMaterial)();
    // Writes the record of texture `slot` (never called with -1).
    int32_t (*saveTexture)(Vxc_File& f, int32_t slot);
    // Reads a texture record: slot = -1 for "no texture", else a new slot.
    // Returns 0 or a negative code (slot untouched then).
    int32_t (*loadTexture)(Vxc_File& f, int32_t& slot);
    // 1-based id of texture `slot` in the texture shading list; 0 when not listed.
    int32_t (*shadingId)(int32_t slot);
    // Enters texture `slot` in the texture shading list.
    void (*registerShading)(int32_t slot);
    // Material number of the extra transparent material of the ray-trace
    // file: the first empty slot of the colour table, plus 1.
    int32_t (*transparentMaterial)();
};

// The functions in use.
const FaceTextureSeam& TextureSeam();
// Installs another set; any null member keeps its default.
void InstallTextureSeam(const FaceTextureSeam& seam);
// Back to the defaults.
void ResetTextureSeam();

}  // namespace vx

#endif
