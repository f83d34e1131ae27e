// Vxc_Light - one light of the scene: parallel (from a direction), point
// (from a location in all directions) or spot (from a location along a
// direction within a cut-off cone). Angles are degrees; lengths are in the
// scene's current unit; Z is up.
#ifndef VX_RENDER_LIGHT_H
#define VX_RENDER_LIGHT_H

#include <cstdint>
#include <iosfwd>

#include "base/vector.h"
#include "vxeng_api.h"

class Vxc_File;
class Vxc_VrmlFile;

static_assert(sizeof(LightValues) == 84, "the light record crosses the boundary as 84 bytes");

namespace vx {

enum : int32_t {
    kLightParallel = 0,
    kLightPoint = 1,
    kLightSpot = 2,
};

// Longest light name in bytes (the field holds it and a terminator).
inline constexpr int32_t kLightNameMax = 30;
// The widest spot cone OpenGL draws, in degrees.
inline constexpr float kMaxSpotCutOff = 90.0f;

// Normalised (-cos e cos a, -cos e sin a, -sin e) for elevation e and
// azimuth a in degrees: the direction a light shines in.
Vec3 LightDirectionFromAngles(float elevation, float azimuth);
// Elevation and azimuth (degrees) of a direction; a vertical direction has
// the azimuth -90.
void LightAnglesOf(const Vec3& direction, float& elevation, float& azimuth);
// The colour scaled so that its largest component is `value`; black stays
// black.
Vec3 ScaleColourToMax(const Vec3& colour, float value);
float Max3(float a, float b, float c);
// A spot cut-off brought into 0..90 (a value that is not a number becomes
// the default 30).
float ClampSpotCutOff(float cutOff);
// A float truncated towards zero to an integer, kept in the int32 range (0
// for a value that is not a number).
int32_t TruncateToInt(float v);

// What the light drag remembers between mouse steps (for the whole process;
// start-up leaves it alone).
struct LightDragMemory {
    Vec3 last{0.0f, 0.0f, 0.0f};  // current point of the step handled last
    int32_t state = 0;            // spot drag: 0 location, 1 direction, 2 cut-off
};
extern LightDragMemory g_lightDrag;

// Size of a light mark: in the perspective area tan(fov / 2) x the current
// eye's distance from the origin x 0.5, elsewhere orthoScale.
float LightMarkSize();

}  // namespace vx

class Vxc_Light {
public:
    Vxc_Light() { reset(-1); }
    virtual ~Vxc_Light() = default;

    // Every field to its default; index as given.
    void reset(int32_t slot);
    // Stores the values (direction as given); an exponent below 1 becomes
    // 6 - 0.05 x cut-off; the cut-off is kept in 0..90; an unknown kind
    // becomes parallel. on, unit and index stay.
    void set(const vx::Vec3& colour, const vx::Vec3& ambient, const vx::Vec3& direction,
             const vx::Vec3& location, float exponent, float cutOff, const vx::Vec3& attenuation,
             int32_t kind, const char* text);
    // Bounded copy of at most 30 bytes, never half a character.
    void setName(const char* text);

    // The light's record in the keyed stream (level 9), and the same fields
    // without record brackets for version-8 files.
    int32_t saveFile(Vxc_File& f) const;
    // The VRML light node (option bit 0x2; render_vrml.cpp).
    void writeVrml(Vxc_VrmlFile& f) const;
    int32_t saveFileV8(Vxc_File& f) const;
    // Reads either form. The stored on flag goes to *storedOn when given
    // (the light table switches the light through its units), else into the
    // light. The light keeps its values when the record is damaged.
    int32_t loadFile(Vxc_File& f, int32_t* storedOn = nullptr);

    // The light in the ray-tracing renderer's text and binary files: kind
    // word, colour and ambient (zeros while off), then what the kind needs.
    void writeRayText(std::ostream& out) const;
    void writeRayBinary(Vxc_File& f) const;

    // The light's wire mark in the current drawing area (yellow when on,
    // blue when off): a ball for parallel and point lights, with a line along
    // a parallel light's direction; a half ball and the cut-off cone for a
    // spot light.
    void drawMark() const;

    int32_t index = -1;  // slot in the light table, -1 outside it
    char name[32] = {};
    vx::Vec3 colour{};       // diffuse and specular colour in GL
    vx::Vec3 ambient{};
    vx::Vec3 attenuation{};  // constant, linear, quadratic
    vx::Vec3 location{};     // point and spot lights
    vx::Vec3 direction{};    // parallel and spot lights
    float exponent = 0.0f;   // spot exponent
    float cutOff = 0.0f;     // spot cut-off, degrees
    int32_t on = 0;
    int32_t kind = 0;
    int32_t unit = -1;  // light unit held, -1 none

private:
    void writeFields(Vxc_File& f) const;
};

#endif
