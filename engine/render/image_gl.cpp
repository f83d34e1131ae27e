/*
 * Carries decoded images into texture objects of the perspective area's context and sets the
 * texture state for faces. GlCreateTextureImage decodes and tries an upload; if that did not
 * happen, GlBindTextureImage uploads when the image is first needed. Each texture name is kept
 * with the generation of the area it was made in, and a name from an older generation is dropped
 * before use. g_glLayer.texturesOff remembers that texturing is already off, which lets runs of
 * untextured faces skip the GL calls.
 */
#include "render/image_gl.h"

#include <new>
#include <vector>

#include "base/gl_context.h"
#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "render/tex_image.h"
#include "base/boundary.h"

namespace vx {

int32_t TextureSide(int32_t size) {
    if (size <= 1) return 1;
    int32_t upper = 1;
    while (upper < size && upper < kMaxTextureSide) upper <<= 1;
    if (upper <= size) return upper;  // a power of two, or the largest side
    const int32_t lower = upper >> 1;
    // The nearer power wins and a tie goes up: 80 lies 16 above 64 and 48 below 128, so it gives
    // 64; 96 is 32 from both and gives 128. A size of 5000 has already returned 4096, where the
    // loop stops.
    return size - lower < upper - size ? lower : upper;
}

namespace {

// The image's pixels at power-of-two sides: the pixels themselves when the
// sides already are, else a copy sampled at the nearest pixel centres.
const uint8_t* UploadPixels(const Vxc_TexImage& image, int32_t w, int32_t h, std::vector<uint8_t>& scaled) {
    const int32_t sw = image.width(), sh = image.height();
    // The result points into the image or into scaled, so both must outlive its use. Null means
    // the copy could not be allocated.
    if (w == sw && h == sh) return image.pixels().data();
    const int32_t bytes = image.pixelBytes();
    try {
        scaled.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int32_t y = 0; y < h; ++y) {
        // Maps the centre of target row y to a source row. With sh 3 and h 4 the rows are 0, 1, 1,
        // 2. The quotient stays below sh, so no row past the end is read.
        const int64_t sy = (2 * int64_t{y} + 1) * sh / (2 * int64_t{h});
        for (int32_t x = 0; x < w; ++x) {
            const int64_t sx = (2 * int64_t{x} + 1) * sw / (2 * int64_t{w});
            const uint8_t* s = image.pixels().data() + (sy * sw + sx) * bytes;
            uint8_t* d = scaled.data() + (static_cast<int64_t>(y) * w + x) * bytes;
            for (int32_t c = 0; c < bytes; ++c) d[c] = s[c];
        }
    }
    return scaled.data();
}

// Forgets a texture name made in an earlier context of the perspective area
// (the area was released and bound again): the image is uploaded anew.
void ForgetStaleName(Vxc_TexImage& image) {
    // The old name is forgotten without deleting it: in the new context the same number may belong
    // to another texture.
    if (image.textureName() != 0 && image.textureGeneration() != GlAreaGeneration(kPerspectiveArea))
        image.setTextureName(0, 0);
}

void Untextured() {
    gl::Disable(GL_TEXTURE_2D);
    gl::Disable(GL_ALPHA_TEST);
    g_glLayer.texAlphaUnlit = 0;
    gl::Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    // Noted last, once the state is really off; GlBindTextureImage compares it with the current
    // backend generation, so a new backend gets the state set again.
    g_glLayer.texturesOff = gl::BackendGeneration();
}

}  // namespace

// Also false for an image that is not loaded or when scaling runs out of memory; the pixels are
// prepared before any texture is touched, so the old one then stays as it was. On success the
// texture is left bound.
bool GlUploadTextureImage(Vxc_TexImage& image) {
    if (!image.loaded() || !GlMakeAreaCurrent(kPerspectiveArea, true)) return false;
    const int32_t w = TextureSide(image.width()), h = TextureSide(image.height());
    std::vector<uint8_t> scaled;
    const uint8_t* pixels = UploadPixels(image, w, h, scaled);
    if (!pixels) return false;

    ForgetStaleName(image);
    GLuint name = image.textureName();
    if (name == 0) {
        gl::GenTextures(1, &name);
        image.setTextureName(name, GlAreaGeneration(kPerspectiveArea));
    }
    gl::BindTexture(GL_TEXTURE_2D, name);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Rows are packed without padding. Under GL's default alignment of 4, a row of two RGB pixels,
    // 6 bytes, would be read as 8 and the picture would skew.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint components = image.hasAlpha() ? 4 : 3;
    if (image.paletted()) {
        float red[Vxc_TexImage::kMaxPalette], green[Vxc_TexImage::kMaxPalette], blue[Vxc_TexImage::kMaxPalette];
        // GL takes only powers of two as the size of these index maps, and n must not exceed
        // kMaxPalette, the length of the arrays.
        const GLsizei n = image.mapSize();
        image.buildMaps(red, green, blue);
        gl::PixelMapfv(GL_PIXEL_MAP_I_TO_R, n, red);
        gl::PixelMapfv(GL_PIXEL_MAP_I_TO_G, n, green);
        gl::PixelMapfv(GL_PIXEL_MAP_I_TO_B, n, blue);
        if (image.hasAlpha()) {
            float alpha[Vxc_TexImage::kMaxPalette];
            image.alphaMap(alpha);
            gl::PixelMapfv(GL_PIXEL_MAP_I_TO_A, n, alpha);
        }
        gl::PixelTransferi(GL_MAP_COLOR, GL_TRUE);
        gl::TexImage2D(GL_TEXTURE_2D, 0, components, w, h, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, pixels);
        // Left on, colour mapping would also apply to later pixel reads.
        gl::PixelTransferi(GL_MAP_COLOR, GL_FALSE);
    } else {
        gl::PixelTransferi(GL_MAP_COLOR, GL_FALSE);
        gl::TexImage2D(GL_TEXTURE_2D, 0, components, w, h, 0, image.hasAlpha() ? GL_RGBA : GL_RGB,
                       GL_UNSIGNED_BYTE, pixels);
    }
    return true;
}

Vxc_TexImage* GlCreateTextureImage(const char* fileName, int32_t* code) {
    Vxc_TexImage* image = new (std::nothrow) Vxc_TexImage;
    // Stands as the result when the allocation itself fails, so that case leaves through the same
    // exit as a decoder failure.
    int32_t rc = VXE_NOMEM;
    if (image) rc = EngineState.forceTrueColor ? image->loadTrueColour(fileName) : image->loadPaletted(fileName);
    if (code) *code = rc;
    if (rc != 0) {
        delete image;
        return nullptr;
    }
    // Without area 3's context the image is uploaded at its first binding.
    GlUploadTextureImage(*image);
    return image;
}

void GlBindTextureImage(int32_t on, Vxc_TexImage* image, int32_t shading, int32_t blackTransparent,
                        int32_t decal) {
    const bool none = on != 1 || !image || !image->loaded() || g_glLayer.materialListBypass;
    // Untextured faces in a row (most of a scene) set the state once.
    if (none && g_glLayer.texturesOff == gl::BackendGeneration()) {
        g_glLayer.texShaded = 0;
        return;
    }
    if (!GlMakeAreaCurrent(kPerspectiveArea, true)) return;
    g_glLayer.texShaded = 0;
    if (image) ForgetStaleName(*image);
    // Tested again because the upload is tried here, at the end of the chain, only for an image
    // that is wanted and has no name yet. If it fails, the face is drawn untextured.
    if (on != 1 || !image || !image->loaded() || g_glLayer.materialListBypass ||
        (image->textureName() == 0 && !GlUploadTextureImage(*image))) {
        Untextured();
        return;
    }
    // Ends the shortcut above, so the next untextured face switches texturing off again.
    g_glLayer.texturesOff = 0;
    gl::BindTexture(GL_TEXTURE_2D, image->textureName());
    const int32_t s = decal == 1 ? 0 : shading;
    const int32_t t = decal == 1 ? 0 : blackTransparent;
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s == 1 || t == 1 ? GL_MODULATE : GL_DECAL);
    g_glLayer.texShaded = s == 1 ? 1 : 0;
    // Decal shows the texels as they are: no transparent black.
    const bool alpha = t == 1;
    if (alpha) {
        gl::Enable(GL_ALPHA_TEST);
        gl::AlphaFunc(GL_GREATER, 0.0f);
        // With blackTransparent 1 and shading 0 the environment is GL_MODULATE although the face
        // is not shaded, and this flag marks that case. With shading 1 it is 0 and texShaded is 1.
        g_glLayer.texAlphaUnlit = s != 1 ? 1 : 0;
    } else {
        gl::Disable(GL_ALPHA_TEST);
        g_glLayer.texAlphaUnlit = 0;
    }
    gl::Enable(GL_TEXTURE_2D);
    gl::Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // An image keeps one layout at a time, so faces that use it with and without transparent black
    // in turn convert and upload it at each change.
    if (alpha != image->hasAlpha() && image->setAlpha(alpha)) GlUploadTextureImage(*image);
}

void GlFreeTextureImage(Vxc_TexImage* image) {
    if (!image) return;
    // Must come before the name is read, or DeleteTextures could remove another image's texture in
    // a newer context. The image itself is deleted even when no context is there.
    ForgetStaleName(*image);
    GLuint name = image->textureName();
    if (name != 0 && GlMakeAreaCurrent(kPerspectiveArea, true)) gl::DeleteTextures(1, &name);
    delete image;
}

}  // namespace vx
