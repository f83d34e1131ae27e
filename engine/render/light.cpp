/*
 * Holds a light's values and moves them to and from scene files and out to the ray-tracing
 * renderer's text and binary files. The helpers at the top convert between directions and angles
 * and bring odd floats into range. Both set() and loadFile() limit the cut-off and the kind, and
 * the ray writers check the kind again when they pick its word.
 */
#include "render/light.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "base/file.h"
#include "platform/cp932.h"

namespace vx {

Vec3 LightDirectionFromAngles(float elevation, float azimuth) {
    double e = elevation * kDegToRad;
    double a = azimuth * kDegToRad;
    Vec3 d{static_cast<float>(-std::cos(e) * std::cos(a)), static_cast<float>(-std::cos(e) * std::sin(a)),
           static_cast<float>(-std::sin(e))};
    return Vec3Normalized(d);
}

// Reverses LightDirectionFromAngles for a direction of unit length, as z goes into the arcsine
// undivided. The arcsine covers only -90..90, the half where x is not positive, so a positive x
// takes 180 - a: (0.5, 0.5, -0.707) gives a = -45, azimuth 225 and elevation 45.
void LightAnglesOf(const Vec3& d, float& elevation, float& azimuth) {
    elevation = AsinDegrees(-double(d.z));
    double horizontal = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
    if (horizontal == 0.0) {
        azimuth = -90.0f;
        return;
    }
    float a = AsinDegrees(-double(d.y) / horizontal);
    azimuth = d.x <= 0.0f ? a : 180.0f - a;
}

// With value 0.8, (0.2, 0.4, 0.1) is doubled to (0.4, 0.8, 0.2). Black returns early, as its
// largest component would be a zero divisor.
Vec3 ScaleColourToMax(const Vec3& c, float value) {
    float m = Max3(c.x, c.y, c.z);
    if (m == 0.0f) return {0.0f, 0.0f, 0.0f};
    return c * (value / m);
}

float Max3(float a, float b, float c) {
    float m = a > b ? a : b;
    return m > c ? m : c;
}

float ClampSpotCutOff(float cutOff) {
    // NaN fails both comparisons below and would come out unchanged, so it is caught first.
    if (std::isnan(cutOff)) return 30.0f;
    if (cutOff < 0.0f) return 0.0f;
    if (cutOff > kMaxSpotCutOff) return kMaxSpotCutOff;
    return cutOff;
}

int32_t TruncateToInt(float v) {
    if (std::isnan(v)) return 0;
    // As a float this limit is 2147483648, so >= catches every value too large for int32, whose
    // cast would be undefined.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace vx

using namespace vx;

namespace {

// The result also indexes kRayWords, so it must stay within 0..2.
int32_t KnownKind(int32_t kind) { return kind >= kLightParallel && kind <= kLightSpot ? kind : kLightParallel; }

const char* const kRayWords[] = {"SUN", "LOCAL", "SPOT"};

std::ostream& operator<<(std::ostream& out, const Vec3& v) { return out << v.x << ' ' << v.y << ' ' << v.z; }

// Reserved words behind a light record.
constexpr int32_t kReservedWords = 4;

}  // namespace

void Vxc_Light::reset(int32_t slot) {
    index = slot;
    std::memset(name, 0, sizeof name);
    std::strcpy(name, "Light");
    colour = {0.8f, 0.8f, 0.8f};
    ambient = {0.8f, 0.8f, 0.8f};
    attenuation = {1.0f, 0.0f, 0.0f};
    direction = LightDirectionFromAngles(45.0f, -26.0f);
    // Not the mirror image of the direction: y keeps its sign.
    location = {-direction.x, direction.y, -direction.z};
    exponent = 5.0f;
    cutOff = 30.0f;
    on = 0;
    kind = kLightParallel;
    unit = -1;
}

void Vxc_Light::set(const Vec3& newColour, const Vec3& newAmbient, const Vec3& newDirection,
                    const Vec3& newLocation, float newExponent, float newCutOff, const Vec3& newAttenuation,
                    int32_t newKind, const char* text) {
    colour = newColour;
    ambient = newAmbient;
    direction = newDirection;
    location = newLocation;
    cutOff = ClampSpotCutOff(newCutOff);
    attenuation = newAttenuation;
    kind = KnownKind(newKind);
    // Needs the cut-off clamped above: 30 degrees gives 6 - 1.5 = 4.5, 90 gives 1.5. A NaN
    // exponent fails the comparison and is replaced too.
    exponent = newExponent >= 1.0f ? newExponent : 6.0f - 0.05f * cutOff;
    setName(text);
}

void Vxc_Light::setName(const char* text) { Cp932CopyBounded(name, text ? text : "", kLightNameMax + 1); }

// loadFile reads the fields back in this order, so a change here needs the same change there.
// Index and unit are not stored.
void Vxc_Light::writeFields(Vxc_File& f) const {
    f.writeString(name);
    f.writeFloat3(colour.x, colour.y, colour.z);
    f.writeFloat3(ambient.x, ambient.y, ambient.z);
    f.writeFloat3(attenuation.x, attenuation.y, attenuation.z);
    f.writeFloat3(location.x, location.y, location.z);
    f.writeFloat3(direction.x, direction.y, direction.z);
    f.writeFloat(exponent);
    f.writeFloat(cutOff);
    f.writeInt32(on);
    f.writeInt32(kind);
    const int32_t reserved[kReservedWords] = {-1, -1, -1, -1};
    f.writeInt32s(reserved, kReservedWords);
}

int32_t Vxc_Light::saveFile(Vxc_File& f) const {
    f.beginRecord(9);
    f.trace("Vxc_Light::saveFile1");
    writeFields(f);
    f.trace("Vxc_Light::saveFile2");
    f.endRecord(9);
    return f.status();
}

int32_t Vxc_Light::saveFileV8(Vxc_File& f) const {
    writeFields(f);
    return f.status();
}

int32_t Vxc_Light::loadFile(Vxc_File& f, int32_t* storedOn) {
    f.syncRecord(1);
    f.trace("Vxc_Light::loadFile1");
    // Reading goes into a copy, assigned only after the status check, so a failed read leaves the
    // light as it was. The copy also carries over index and unit.
    Vxc_Light r = *this;
    std::string text;
    // A longer name than the field holds is read whole and cut.
    f.readString(text, INT32_MAX);
    f.readFloat3(r.colour.x, r.colour.y, r.colour.z);
    f.readFloat3(r.ambient.x, r.ambient.y, r.ambient.z);
    f.readFloat3(r.attenuation.x, r.attenuation.y, r.attenuation.z);
    f.readFloat3(r.location.x, r.location.y, r.location.z);
    f.readFloat3(r.direction.x, r.direction.y, r.direction.z);
    f.readFloat(r.exponent);
    f.readFloat(r.cutOff);
    // Kept apart from r.on: when storedOn is given, the light's own flag stays and the caller acts
    // on the stored one.
    int32_t stored = on;
    f.readInt32(stored);
    f.readInt32(r.kind);
    int32_t reserved[kReservedWords];
    f.readInt32s(reserved, kReservedWords);
    f.trace("Vxc_Light::loadFile2");
    f.syncRecord(1);
    if (f.status() != 0) return f.status();

    Cp932CopyBounded(r.name, text.c_str(), kLightNameMax + 1);
    r.cutOff = ClampSpotCutOff(r.cutOff);
    r.kind = KnownKind(r.kind);
    if (storedOn)
        *storedOn = stored;
    else
        r.on = stored;
    *this = r;
    return 0;
}

void Vxc_Light::writeRayText(std::ostream& out) const {
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    out << kRayWords[KnownKind(kind)] << '\n';
    out << (on ? colour : zero) << '\n';
    out << (on ? ambient : zero) << '\n';
    // An unknown kind falls to the last branch, matching the SUN word KnownKind gives it. There
    // the direction is negated, to point towards the light.
    if (kind == kLightPoint) {
        out << location << '\n';
    } else if (kind == kLightSpot) {
        out << location << '\n' << direction << '\n';
        // The text form holds whole numbers, so an exponent of 4.5 becomes 4; the binary form
        // keeps the floats.
        out << TruncateToInt(exponent) << ' ' << TruncateToInt(cutOff) << '\n';
    } else {
        out << -direction << '\n';
    }
}

void Vxc_Light::writeRayBinary(Vxc_File& f) const {
    const char* word = kRayWords[KnownKind(kind)];
    const int32_t len = static_cast<int32_t>(std::strlen(word));
    // The word goes out as its length and its bytes without a terminator: 4, then SPOT.
    f.writeInt32(len);
    f.writeBytes(word, len);
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    const Vec3 c = on ? colour : zero;
    const Vec3 a = on ? ambient : zero;
    f.writeFloat3(c.x, c.y, c.z);
    f.writeFloat3(a.x, a.y, a.z);
    if (kind == kLightPoint) {
        f.writeFloat3(location.x, location.y, location.z);
    } else if (kind == kLightSpot) {
        f.writeFloat3(location.x, location.y, location.z);
        f.writeFloat3(direction.x, direction.y, direction.z);
        f.writeFloat(exponent);
        f.writeFloat(cutOff);
    } else {
        f.writeFloat3(-direction.x, -direction.y, -direction.z);
    }
}
