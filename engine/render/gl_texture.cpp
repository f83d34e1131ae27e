/*
 * Sets the texture state of the perspective area for the faces drawn next, from an image index and
 * the switches. ImageSeam() turns the index into a texture name and reports the present pixel
 * layout, while texShaded and texAlphaUnlit in g_glLayer are set along with the GL state. The
 * context is made current first, since each later GL call acts on it.
 */
#include "render/gl_texture.h"

#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_layer.h"
#include "render/texture_seams.h"

namespace vx {

void GlBindTextureImage(int32_t on, int32_t image, int32_t shading, int32_t blackTransparent, int32_t decal) {
    if (!GlMakeAreaCurrent(kPerspectiveArea)) return;
    g_glLayer.texShaded = 0;
    // A name of 0 is no texture object in GL, so the switch being off, a negative index and an
    // image without a texture share one exit.
    GLuint name = on == 1 && image >= 0 ? ImageSeam().glTexture(image) : 0;
    if (name == 0 || g_glLayer.materialListBypass != 0) {
        gl::Disable(GL_TEXTURE_2D);
        gl::Disable(GL_ALPHA_TEST);
        g_glLayer.texAlphaUnlit = 0;
        gl::Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
        return;
    }
    gl::BindTexture(GL_TEXTURE_2D, name);
    int32_t s = decal == 1 ? 0 : shading;
    int32_t t = decal == 1 ? 0 : blackTransparent;
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s == 1 || t == 1 ? GL_MODULATE : GL_DECAL);
    if (s == 1) g_glLayer.texShaded = 1;
    bool alpha = t == 1 || decal == 1;
    if (alpha) {
        gl::Enable(GL_ALPHA_TEST);
        gl::AlphaFunc(GL_GREATER, 0.0f);
        g_glLayer.texAlphaUnlit = s != 1 && decal != 1 ? 1 : 0;
    } else {
        gl::Disable(GL_ALPHA_TEST);
        g_glLayer.texAlphaUnlit = 0;
    }
    gl::Enable(GL_TEXTURE_2D);
    gl::Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Converted only when the layout differs, and after BindTexture because the upload goes into
    // the bound object.
    if ((ImageSeam().hasAlpha(image) != 0) != alpha) {
        // The pixels change layout and are uploaded again into the bound object.
        ImageSeam().setAlphaAndUpload(image, alpha ? 1 : 0);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        // A colour-index upload leaves colour mapping on, which would map
        // every later pixel transfer (read-backs come back black).
        gl::PixelTransferi(GL_MAP_COLOR, GL_FALSE);
    }
}

}  // namespace vx
