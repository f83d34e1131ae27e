// The VRML nodes of the drawing classes: colours (materials), lights,
// viewpoints, the draw settings (background, navigation, fog), the texture
// images and the background picture.
#include <algorithm>
#include <cmath>

#include "exchange/vrml_file.h"
#include "geometry/orient.h"
#include "base/vector.h"
#include "render/bitmap.h"
#include "render/color.h"
#include "render/draw_info.h"
#include "render/image.h"
#include "render/light.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "render/view_settings.h"
#include "scene/parts.h"
#include "scene/parts_index.h"

using namespace vx;

namespace {

// A value kept in 0..1 (a value that is not a number becomes 0).
double Fraction(double v) {
    if (!(v > 0.0)) return 0.0;
    return v < 1.0 ? v : 1.0;
}

// The box of the exported parts in its own frame (the frame the lights and
// shapes are written in); false for a parts without one.
bool ExportBox(const Vxc_VrmlFile& f, Vec3& lo, Vec3& hi) {
    Vxc_Parts* p = PartsAt(const_cast<Vxc_VrmlFile&>(f).exportState().top);
    if (!p) return false;
    lo = p->getBoundVector(2, 0);
    hi = p->getBoundVector(3, 0);
    return lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z && std::isfinite(Vec3Length(hi - lo));
}

}  // namespace

// ---- colours ---------------------------------------------------------------------

void Vxc_Color::writeVrml(Vxc_VrmlFile& f) const {
    if (f.colorDefined(index)) {
        f.line("material USE COLOR_%d\n", index);
        return;
    }
    f.setColorDefined(index);
    const ColorValues v = drawnValues();
    // VRML's ambient colour is the diffuse colour times ambientIntensity:
    // the ratio of ambient to diffuse in the brightest diffuse channel.
    int32_t c = 0;
    for (int32_t i = 1; i < 3; ++i)
        if (v.diffuse[i] > v.diffuse[c]) c = i;
    const double ambient = v.diffuse[c] > 0.0f ? Fraction(double(v.ambient[c]) / double(v.diffuse[c])) : 0.0;
    // Drawing uses the exponent shininess x 100; VRML's exponent is shininess x 128.
    const double shininess = Fraction(double(v.shininess) * 100.0 / 128.0);
    auto colour = [](const float (&rgb)[3], double out[3]) {
        for (int i = 0; i < 3; ++i) out[i] = Fraction(rgb[i]);
    };
    double diffuse[3], emissive[3], specular[3];
    colour(v.diffuse, diffuse);
    colour(v.emissive, emissive);
    colour(v.specular, specular);
    f.open("material DEF COLOR_%d Material {\n", index);
    f.line("diffuseColor %.2g %.2g %.2g\n", diffuse[0], diffuse[1], diffuse[2]);
    f.line("ambientIntensity %.2g\n", ambient);
    f.line("emissiveColor %.2g %.2g %.2g\n", emissive[0], emissive[1], emissive[2]);
    f.line("shininess %.2g\n", shininess);
    f.line("specularColor %.2g %.2g %.2g\n", specular[0], specular[1], specular[2]);
    f.line("transparency %.2g\n", Fraction(1.0 - double(v.opacity)));
    f.close("}\n");
}

// ---- lights ------------------------------------------------------------------------

namespace {

// How far a point or spot light reaches: to the farthest corner of the
// exported box when it does not fade, else to where its attenuation
// 1 / (c + l d + q d^2) falls below one 256th, but no farther than that
// corner.
double LightRadius(const Vxc_VrmlFile& f, const Vec3& location, const Vec3& attenuation) {
    Vec3 lo{}, hi{};
    double reach = 0.0;
    if (ExportBox(f, lo, hi))
        for (int32_t k = 0; k < 8; ++k) {
            const Vec3 corner{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
            reach = std::max(reach, double(Vec3Length(corner - location)));
        }
    if (!(reach > 0.0) || !std::isfinite(reach)) reach = double(EngineState.walkFallbackSize);
    const double c = std::max(0.0, double(attenuation.x)), l = std::max(0.0, double(attenuation.y)),
                 q = std::max(0.0, double(attenuation.z));
    if (!(l > 0.0) && !(q > 0.0)) return reach;
    constexpr double kFaded = 256.0;
    if (c >= kFaded) return 0.0;
    const double fade = q > 0.0 ? (-l + std::sqrt(l * l + 4.0 * q * (kFaded - c))) / (2.0 * q) : (kFaded - c) / l;
    return std::isfinite(fade) ? std::min(fade, reach) : reach;
}

}  // namespace

void Vxc_Light::writeVrml(Vxc_VrmlFile& f) const {
    if (!(VrmlOptionWord & kVrmlLights)) return;
    static const char* const kNodes[3] = {"DirectionalLight {\n", "PointLight {\n", "SpotLight {\n"};
    const int32_t k = kind >= 0 && kind <= 2 ? kind : 0;
    // The ambient light is the colour scaled (Vxi_SetLight): VRML's
    // ambientIntensity is that scale.
    const float brightest = Max3(colour.x, colour.y, colour.z);
    const double ambientScale =
        brightest > 0.0f ? Fraction(double(Max3(ambient.x, ambient.y, ambient.z)) / double(brightest)) : 0.0;
    f.open("%s", kNodes[k]);
    f.line("color %g %g %g\n", Fraction(colour.x), Fraction(colour.y), Fraction(colour.z));
    f.line("ambientIntensity %g\n", ambientScale);
    if (k == 1 || k == 2) {
        // Drawing lets only spot lights fade; a point light keeps its strength.
        const Vec3 fading = k == 2 ? attenuation : Vec3{1.0f, 0.0f, 0.0f};
        f.line("attenuation %g %g %g\n", std::max(0.0, double(fading.x)), std::max(0.0, double(fading.y)),
               std::max(0.0, double(fading.z)));
        f.line("location %g %g %g\n", double(location.x), double(location.y), double(location.z));
        f.line("radius %g\n", LightRadius(f, location, fading));
    }
    if (k == 0 || k == 2) f.line("direction %g %g %g\n", double(direction.x), double(direction.y), double(direction.z));
    if (k == 2) {
        double radians = double(cutOff) * 0.017453292516666667;
        f.line("beamWidth %g\n", radians);
        f.line("cutOffAngle %g\n", radians);
    }
    f.line("on %s\n", on ? "TRUE" : "FALSE");
    f.close("}\n");
}

void Vxc_LightIndex::writeVrml(Vxc_VrmlFile& f) const {
    for (int32_t i = 0; i < capacity(); ++i)
        if (const Vxc_Light* l = light(i)) l->writeVrml(f);
}

// ---- viewpoints -------------------------------------------------------------------

void Vxc_View::writeVrml(Vxc_VrmlFile& f) const {
    if (!(VrmlOptionWord & kVrmlViews)) return;
    // The scene is Z-up, VRML Y-up: (x, y, z) -> (x, z, -y).
    auto turn = [](const Vec3& p) { return Vec3{p.x, p.z, -p.y}; };
    Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 axis{0.0f, 0.0f, 1.0f};
    float angle = 0.0f;
    ViewOrientationAxisAngle(turn(eye), turn(target()), up, axis, angle);
    f.open("Viewpoint {\n");
    f.line("orientation %g %g %g %g\n", double(SanitizeFloat(axis.x)), double(SanitizeFloat(axis.y)),
           double(SanitizeFloat(axis.z)), double(SanitizeFloat(angle)));
    f.line("position %g %g %g\n", double(SanitizeFloat(eye.x)), double(SanitizeFloat(eye.z)),
           -double(SanitizeFloat(eye.y)));
    // The engine's angle spans the perspective area's width; VRML's spans the
    // smaller side of the window: a window of the area's shape then shows
    // the same framing (an area without a size counts as square).
    double fov = double(fieldOfView);
    const int32_t w = EngineState.pixelWidth[3], h = EngineState.pixelHeight[3];
    if (w > h && h > 0) fov = 2.0 * std::atan(std::tan(fov / 2.0) * double(h) / double(w));
    f.line("fieldOfView %g\n", fov);
    f.line("description \"VIEW_%d\"\n", id);
    f.close("}\n");
}

void Vxc_ViewIndex::writeVrml(Vxc_VrmlFile& f) const {
    if (!(VrmlOptionWord & kVrmlViews)) return;
    writeVrmlCurrent(f);
    for (int32_t c = 0; c < capacity(1); ++c)
        if (const Vxc_View* v = view(1, c)) v->writeVrml(f);
}

void Vxc_ViewIndex::writeVrmlCurrent(Vxc_VrmlFile& f) const {
    if (const Vxc_View* v = currentView()) v->writeVrml(f);
}

// ---- draw settings ------------------------------------------------------------------

namespace {

// The farthest the exported scene lies from the viewpoints written: the
// distance from each eye to the centre of the exported box plus its half
// diagonal (what the drawing's far plane reaches); 0 (no limit) without a
// box.
double VisibilityLimit(const Vxc_VrmlFile& f) {
    Vec3 lo{}, hi{};
    if (!ExportBox(f, lo, hi)) return 0.0;
    const Vec3 m = (lo + hi) * 0.5f;
    const double r = Vec3Length(hi - m);
    double d = 0.0;
    auto see = [&](const Vxc_View* v) {
        if (v) d = std::max(d, double(Vec3Length(v->eye - m)));
    };
    see(g_viewIndex.currentView());
    if (const_cast<Vxc_VrmlFile&>(f).exportState().top == 0 && (VrmlOptionWord & kVrmlViews))
        for (int32_t c = 0; c < g_viewIndex.capacity(1); ++c) see(g_viewIndex.view(1, c));
    const double limit = d + r;
    return limit > 0.0 && std::isfinite(limit) ? limit : 0.0;
}

}  // namespace

void Vxc_DrawInfo::writeVrml(Vxc_VrmlFile& f) {
    const uint32_t c = EngineState.perspBackColour;
    const double r = double(c & 0xFF) / 255.0, g = double((c >> 8) & 0xFF) / 255.0,
                 b = double((c >> 16) & 0xFF) / 255.0;
    f.open("Background {\n");
    f.line("skyAngle 1.5\n");
    f.line("skyColor [%.2g %.2g %.2g, %.2g %.2g %.2g]\n", r, g, b, r, g, b);
    if (EngineState.backImageOn == 1) g_backImage.writeVrml(f);
    f.close("}\n");
    // Walking in the scene's unit: a collision distance of 0.25 m, the eye
    // and step heights, a speed of 1 m/s, and a visibility that reaches the
    // whole scene from every viewpoint written.
    const int32_t unit = EngineState.unit;
    f.open("NavigationInfo {\n");
    f.line("avatarSize [%g %g %g] headlight FALSE\n", double(MetresToLength(0.25f, unit)),
           double(MetresToLength(EngineState.eyeHeight, unit)), double(MetresToLength(EngineState.stepHeight, unit)));
    f.line("speed %g visibilityLimit %g\n", double(MetresToLength(1.0f, unit)), VisibilityLimit(f));
    f.close("}\n");
    f.line("NavigationInfo { type \"FLY\" headlight FALSE }\n");
    f.line("NavigationInfo { type \"EXAMINE\" headlight FALSE }\n");
    f.line("WorldInfo { title \"VRML2.0 World (Tarvella V2.0)\" }\n");
    if (EngineState.fogMode != 0) {
        f.open("Fog {\n");
        f.line("color %g %g %g\n", r, g, b);
        f.close("}\n");
    }
}

// ---- images and the background picture --------------------------------------------------

void Vxc_Image::writeVrmlName(Vxc_VrmlFile& f) const {
    if (!empty()) f.writeTexture(index_, vrmlName());
}

void Vxc_Bitmap::writeVrml(Vxc_VrmlFile& f) const {
    if (fileName_[0]) f.writeBackgroundUrls(fileName_);
}
