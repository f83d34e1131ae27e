/*
 * Keeps the single table of functions through which faces and primitives reach textures, starting
 * with defaults that behave as if no texture existed. Installing a set fills null members from the
 * defaults, so users of TextureSeam() can call every member without a null test.
 */
#include "geometry/face_texture.h"

#include "base/file.h"
#include "base/boundary.h"

namespace vx {
namespace {

int32_t NoCopy(int32_t) { return -1; }
void NoRelease(int32_t) {}
void NoBind(int32_t) {}
void NoToggle() {}
int32_t SaveNone(Vxc_File& f, int32_t) { return f.writeInt32(-1); }
// Without a texture table only "no texture" can be read.
int32_t LoadNone(Vxc_File& f, int32_t& slot) {
    if (f.passNoneRecord()) {
        slot = -1;
        return 0;
    }
    int32_t number = 0;
    f.syncRecord(1);
    int32_t rc = f.readInt32(number);
    // Called before the error test so that both syncRecord calls happen even when the read fails.
    f.syncRecord(1);
    if (rc < 0) return rc;
    if (number != -1) return SetLastErrorCode(VXE_DAMAGED);
    slot = -1;
    return 0;
}
int32_t NotListed(int32_t) { return 0; }
void NoRegister(int32_t) {}
int32_t FirstMaterial() { return 1; }

constexpr FaceTextureSeam kDefaults = {NoCopy,   NoRelease, NoBind,     NoToggle,     SaveNone,
                                       LoadNone, NotListed, NoRegister, FirstMaterial};

FaceTextureSeam g_seam = kDefaults;

}  // namespace

// Refers to the live table: a reference kept by a caller sees later installs and resets.
const FaceTextureSeam& TextureSeam() { return g_seam; }

void InstallTextureSeam(const FaceTextureSeam& seam) {
    // A null member returns to the default, not to the function installed before: a second set
    // without copyTexture brings NoCopy back.
    g_seam.copyTexture = seam.copyTexture ? seam.copyTexture : kDefaults.copyTexture;
    g_seam.releaseTexture = seam.releaseTexture ? seam.releaseTexture : kDefaults.releaseTexture;
    g_seam.bindTexture = seam.bindTexture ? seam.bindTexture : kDefaults.bindTexture;
    g_seam.toggleTextureMaterial =
        seam.toggleTextureMaterial ? seam.toggleTextureMaterial : kDefaults.toggleTextureMaterial;
    g_seam.saveTexture = seam.saveTexture ? seam.saveTexture : kDefaults.saveTexture;
    g_seam.loadTexture = seam.loadTexture ? seam.loadTexture : kDefaults.loadTexture;
    g_seam.shadingId = seam.shadingId ? seam.shadingId : kDefaults.shadingId;
    g_seam.registerShading = seam.registerShading ? seam.registerShading : kDefaults.registerShading;
    g_seam.transparentMaterial = seam.transparentMaterial ? seam.transparentMaterial : kDefaults.transparentMaterial;
}

void ResetTextureSeam() { g_seam = kDefaults; }

}  // namespace vx
