// Texture-coordinate projection: how a texture's mapping settings turn into
// one coordinate (u, v, 0) per vertex of a face.
//
// Methods: 0 planar, 1 cylindrical, 2 spherical, 3 box, with the sizes as
// repeat counts over the bounds; 4 planar, 5 cylindrical, 6 spherical and
// 7 box with the sizes as the size of one image in model units. Axis 0 (Z),
// 1 (Y), 2 (X) picks the projection plane of the planar, cylindrical and
// spherical methods; axis 3 names no plane, and those methods give (0, 0)
// before the finishing steps. An extent of zero along a direction that a
// formula divides by, and a zero size, give 0 for that coordinate.
#ifndef VX_GEOMETRY_TEXTURE_PROJECTION_H
#define VX_GEOMETRY_TEXTURE_PROJECTION_H

#include <cstdint>

namespace vx {

struct TextureMapping {
    int32_t projection = 0;
    int32_t axis = 0;
    float scaleX = 1.0f;  // su: repeats (0..3) or image size (4..7)
    float scaleY = 1.0f;  // sv
    int32_t flip = 0;     // bit 0 reverses u, bit 1 turns the sense of v
    float rotation = 0.0f;
};

// Angle of (x, y) about (cx, cy) in degrees, in [0, 360): 0 along +x, 90
// along +y; the centre itself gives 270.
float PolarAngleDegrees(float x, float y, float cx, float cy);

// The mapping of texture `texture` of the texture table; false for an
// empty slot, or while no texture table is linked in.
bool TextureMappingOf(int32_t texture, TextureMapping& m);

// Where faces find the mapping of a texture number: the texture table
// (render/texture_index.h) installs its lookup when it is made.
using TextureMappingLookup = bool (*)(int32_t texture, TextureMapping& m);
void SetTextureMappingLookup(TextureMappingLookup lookup);

}  // namespace vx

#endif
