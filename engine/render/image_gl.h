// Texture images in the GL layer: upload of a decoded image as a texture
// object of the perspective area's context, binding it for a face, and
// freeing it. Every GL call goes through vx::gl in area 3's context; without
// that context an image is decoded but not uploaded, and it is uploaded at
// its first binding once the context exists.
//
// GL 1.1 takes only power-of-two sizes: an image of another size is
// uploaded scaled (nearest pixel) to the nearest power of two on each side,
// at most kMaxTextureSide. A colour-index upload switches colour mapping
// off again right after the upload.
#ifndef VX_RENDER_IMAGE_GL_H
#define VX_RENDER_IMAGE_GL_H

#include <cstdint>

class Vxc_TexImage;

namespace vx {

inline constexpr int32_t kMaxTextureSide = 4096;

// The power of two a side of `size` pixels is uploaded at.
int32_t TextureSide(int32_t size);

// Decodes the file with the loader the force-true-colour switch selects
// (EngineState.forceTrueColor) and uploads it. The new image (the caller
// frees it with GlFreeTextureImage), or null with the decoder's code in
// *code (see Vxc_TexImage).
Vxc_TexImage* GlCreateTextureImage(const char* fileName, int32_t* code = nullptr);

// Uploads the image in its present layout into its texture object (one is
// generated when it has none): wrap repeat, nearest filters, unpack
// alignment 1. False when area 3 has no context.
bool GlUploadTextureImage(Vxc_TexImage& image);

// Texturing for the faces drawn next. on 1 with an image that is loaded
// (and materials not bypassed): binds its texture with the environment,
// alpha test and material flags that shading, blackTransparent and decal
// ask for, converting and uploading the image again when the alpha the
// switches want differs from its layout. Otherwise texturing and the alpha
// test off.
void GlBindTextureImage(int32_t on, Vxc_TexImage* image, int32_t shading, int32_t blackTransparent,
                        int32_t decal);

// Deletes the image's texture object (when area 3's context exists) and the
// image. Null is allowed.
void GlFreeTextureImage(Vxc_TexImage* image);

}  // namespace vx

#endif
