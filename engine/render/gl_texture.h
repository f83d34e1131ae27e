// Binding a texture image for drawing in the perspective window: the
// texture object, the texture environment, the alpha test for black as
// transparent and the pixel layout the switches need.
#ifndef VX_RENDER_GL_TEXTURE_H
#define VX_RENDER_GL_TEXTURE_H

#include <cstdint>

namespace vx {

// With on = 1 and an image of the image table that holds a loaded image:
// binds its texture object with the environment and alpha test of the
// switches (decal 1 ignores shading and black-as-transparent). Otherwise
// (or while the material bypass is on) texturing is switched off.
void GlBindTextureImage(int32_t on, int32_t image, int32_t shading, int32_t blackTransparent, int32_t decal);

}  // namespace vx

#endif
