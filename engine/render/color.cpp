/*
 * Holds one colour's name and values, compares them and moves them to and from a file. Values are
 * stored exactly as given; only the copy made by drawnValues is brought into range, so saving and
 * comparing work on the raw numbers. saveFile and loadFields must agree field by field, in order
 * and in count.
 */
#include "render/color.h"

#include <cstring>
#include <string>

#include "base/file.h"
#include "platform/cp932.h"

using namespace vx;

namespace {

// Both directions use this count: saving writes that many words of -1, and loading reads and drops
// them to stay in step with the record.
constexpr int32_t kReservedWords = 3;

// A fraction kept in 0..1; a value that is not a number becomes 0.
float Fraction(float v) {
    // Written as a negated comparison because every comparison with a value that is not a number
    // is false, which sends it here together with negatives and zero.
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

}  // namespace

void Vxc_Color::reset(int32_t slot) {
    index = slot;
    setName("color");
    // Filled by position, so reordering the members of ColorValues would silently change these
    // defaults.
    values = ColorValues{{0.5f, 0.5f, 0.5f}, {0.8f, 0.8f, 0.8f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f},
                         1.0f, 1.5f, 0.0f, 0.5f, 0};
    cacheSlot = -1;
}

// Replaces values and name together; index and cacheSlot keep what they had.
void Vxc_Color::set(const ColorValues& v, const char* text) {
    values = v;
    setName(text);
}

ColorValues Vxc_Color::drawnValues() const {
    // Works on a copy, so the stored numbers survive. The refraction and the kind pass through
    // unclamped.
    ColorValues v = values;
    // Colour components, opacity, reflectance and shininess are fractions:
    // a value out of range (shininess given as 60 rather than 0.6) is
    // brought into 0..1, so that drawing and every output agree.
    for (float* c : {v.ambient, v.diffuse, v.specular, v.emissive})
        for (int i = 0; i < 3; ++i) c[i] = Fraction(c[i]);
    v.opacity = Fraction(v.opacity);
    v.reflectance = Fraction(v.reflectance);
    v.shininess = Fraction(v.shininess);
    return v;
}

// A null text gives an empty name. The extra 1 leaves room for the terminator after kColorNameMax
// bytes.
void Vxc_Color::setName(const char* text) { Cp932CopyBounded(name, text ? text : "", kColorNameMax + 1); }

// Compares the stored values exactly and ignores name, index and cacheSlot. A shininess of 60 and
// one of 1 are therefore different here, although drawnValues turns both into 1.
bool Vxc_Color::equals(const Vxc_Color& o) const {
    const ColorValues& a = values;
    const ColorValues& b = o.values;
    for (int i = 0; i < 3; ++i)
        if (a.ambient[i] != b.ambient[i] || a.diffuse[i] != b.diffuse[i] || a.specular[i] != b.specular[i] ||
            a.emissive[i] != b.emissive[i])
            return false;
    return a.opacity == b.opacity && a.refraction == b.refraction && a.reflectance == b.reflectance &&
           a.shininess == b.shininess && a.kind == b.kind;
}

int32_t Vxc_Color::saveFile(Vxc_File& f, int32_t saveNumber, bool full) const {
    f.trace("Vxc_Color::saveFile1");
    f.beginRecord(9);
    f.writeInt32(saveNumber);
    // Without `full` the record carries the save number alone.
    if (full) {
        f.writeString(name);
        f.writeFloats(values.ambient, 3);
        f.writeFloats(values.diffuse, 3);
        f.writeFloats(values.specular, 3);
        f.writeFloats(values.emissive, 3);
        const float scalars[4] = {values.opacity, values.refraction, values.reflectance, values.shininess};
        f.writeFloats(scalars, 4);
        f.writeInt32(values.kind);
        const int32_t reserved[kReservedWords] = {-1, -1, -1};
        f.writeInt32s(reserved, kReservedWords);
    }
    f.endRecord(9);
    f.trace("Vxc_Color::saveFile2");
    return f.status();
}

// Starts at the name: the beginning of the record and the save number must already have been read,
// and the end of the record is left to the caller.
int32_t Vxc_Color::loadFields(Vxc_File& f) {
    std::string text;
    // Everything is read into locals, and the colour is changed only once the whole read has
    // succeeded.
    ColorValues v = values;
    // A longer name than the field holds is read whole and cut.
    f.readString(text, INT32_MAX);
    f.readFloats(v.ambient, 3);
    f.readFloats(v.diffuse, 3);
    f.readFloats(v.specular, 3);
    f.readFloats(v.emissive, 3);
    float scalars[4] = {v.opacity, v.refraction, v.reflectance, v.shininess};
    f.readFloats(scalars, 4);
    f.readInt32(v.kind);
    int32_t reserved[kReservedWords];
    f.readInt32s(reserved, kReservedWords);
    // One check covers all the reads above; on failure the colour keeps its old name and values.
    if (f.status() != 0) return f.status();
    v.opacity = scalars[0];
    v.refraction = scalars[1];
    v.reflectance = scalars[2];
    v.shininess = scalars[3];
    set(v, text.c_str());
    return 0;
}
