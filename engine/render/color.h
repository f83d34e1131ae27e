// Vxc_Color - one colour (material) of the colour table: ambient, diffuse,
// specular and emissive colours, opacity, refraction index, reflectance,
// shininess and a kind (1 mirror, anything else a normal material), with a
// name. The values are kept as the boundary's ColorValues record, as they
// were given or read; drawing and the outputs take drawnValues().
#ifndef VX_RENDER_COLOR_H
#define VX_RENDER_COLOR_H

#include <cstdint>

#include "vxeng_api.h"

class Vxc_File;
class Vxc_VrmlFile;

static_assert(sizeof(ColorValues) == 68, "the colour record crosses the boundary as 68 bytes");

namespace vx {
// Longest colour name in bytes (the field holds it and a terminator).
inline constexpr int32_t kColorNameMax = 31;
inline constexpr int32_t kColorMirror = 1;
}  // namespace vx

class Vxc_Color {
public:
    Vxc_Color() { reset(-1); }
    virtual ~Vxc_Color() = default;

    // The reset values, the name "color" and the given slot; no cache entry.
    void reset(int32_t slot);
    // Stores the sixteen values, the kind and the name as given: a value
    // out of its range is kept (files read and written again stay the same,
    // and colours that differ only there stay apart).
    void set(const ColorValues& v, const char* text);
    // The values as drawn and exported: colour components, opacity,
    // reflectance and shininess in 0..1 (a value that is not a number is 0).
    ColorValues drawnValues() const;
    // Bounded copy of at most 31 bytes, never half a character.
    void setName(const char* text);
    // Equal in all sixteen values and the kind (exact comparison; names are
    // not compared).
    bool equals(const Vxc_Color& other) const;

    // One colour reference in a scene file (a record of level 9): the save
    // number, and the colour's fields when `full`.
    int32_t saveFile(Vxc_File& f, int32_t saveNumber, bool full) const;
    // The material field of a VRML Appearance: its DEF the first time in the
    // file, USE afterwards (render_vrml.cpp).
    void writeVrml(Vxc_VrmlFile& f) const;
    // Reads the fields that follow a save number in a full record.
    int32_t loadFields(Vxc_File& f);

    int32_t index = -1;  // slot in the colour table, -1 outside it
    char name[32] = {};
    ColorValues values{};
    int32_t cacheSlot = -1;  // material cache entry held, -1 none
};

#endif
