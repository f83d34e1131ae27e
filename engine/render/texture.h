// Vxc_Texture - the mapping settings of one texture: the shared image it
// shows (an index into the image table) and how the image is projected onto
// the faces (method, axis, sizes, reversals, rotation) and drawn (shading,
// black as transparent, decal).
#ifndef VX_RENDER_TEXTURE_H
#define VX_RENDER_TEXTURE_H

#include <cstdint>

class Vxc_File;

class Vxc_Texture {
public:
    Vxc_Texture() = default;

    // The defaults (index and image -1, planar along Z, sizes 1, no switches).
    void reset();
    // Gives up the image (one reference of it); image and index become -1.
    void release();
    // Releases the current image, then points at `image`, whose reference
    // the caller has already taken.
    void setImage(int32_t image);
    // Takes the other texture's image (one more reference) and every
    // setting; the index stays this texture's own.
    void copyFrom(const Vxc_Texture& o);

    // The texture's record inside a shape's or face's record (keyed stream,
    // level 9) and its version-8 form.
    int32_t saveFile(Vxc_File& f) const;
    int32_t saveFileV8(Vxc_File& f) const;
    // Reads either form into a new slot of the texture table: that slot, -1
    // for a record that names no texture, or a negative code (no slot kept).
    static int32_t loadFile(Vxc_File& f);

    int32_t index = -1;
    int32_t image = -1;
    int32_t projection = 0;
    int32_t axis = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int32_t shading = 0;
    int32_t blackTransparent = 0;
    int32_t decal = 0;
    int32_t flip = 0;
    float rotation = 0.0f;
};

static_assert(sizeof(Vxc_Texture) == 44, "the texture record has eleven 4-byte fields");

#endif
