// The VRML nodes of the drawing classes: colours (materials), lights,
// viewpoints, the draw settings (background, navigation, fog), the texture
// images and the background picture.
#include <cmath>

#include "files/vrml_file.h"
#include "geometry/orient.h"
#include "geometry/vector.h"
#include "render/bitmap.h"
#include "render/color.h"
#include "render/draw_info.h"
#include "render/image.h"
#include "render/light.h"
#include "render/light_index.h"
#include "render/state.h"
#include "render/view.h"
#include "render/view_index.h"

using namespace vx;

// ---- colours ---------------------------------------------------------------------

void Vxc_Color::writeVrml(Vxc_VrmlFile& f) const {
    // VRML lets a node be named once with DEF and referred to afterwards with USE, so a colour's
    // values go out only on its first use in the file.
    if (f.colorDefined(index)) {
        f.line("material USE COLOR_%d\n", index);
        return;
    }
    // Marked at the first write, so the next write of this index takes the USE branch instead of
    // defining the same name twice.
    f.setColorDefined(index);
    const ColorValues& v = values;
    f.open("material DEF COLOR_%d Material {\n", index);
    f.line("diffuseColor %.2g %.2g %.2g\n", double(v.diffuse[0]), double(v.diffuse[1]), double(v.diffuse[2]));
    // A VRML Material holds a single ambient number, so the red component stands for all three.
    f.line("ambientIntensity %.2g\n", double(v.ambient[0]));
    f.line("emissiveColor %.2g %.2g %.2g\n", double(v.emissive[0]), double(v.emissive[1]), double(v.emissive[2]));
    f.line("shininess %.2g\n", double(v.shininess));
    f.line("specularColor %.2g %.2g %.2g\n", double(v.specular[0]), double(v.specular[1]), double(v.specular[2]));
    // VRML counts the other way round: an opacity of 0.75 is written as a transparency of 0.25.
    f.line("transparency %.2g\n", double(1.0f - v.opacity));
    f.close("}\n");
}

// ---- lights ------------------------------------------------------------------------

void Vxc_Light::writeVrml(Vxc_VrmlFile& f) const {
    if (!(VrmlOptionWord & kVrmlLights)) return;
    static const char* const kNodes[3] = {"DirectionalLight {\n", "PointLight {\n", "SpotLight {\n"};
    // A kind outside 0..2 is written as a directional light, which also keeps the index inside
    // kNodes.
    const int32_t k = kind >= 0 && kind <= 2 ? kind : 0;
    f.open("%s", kNodes[k]);
    f.line("color %g %g %g\n", double(colour.x), double(colour.y), double(colour.z));
    f.line("ambientIntensity %g\n", double(ambient.x));
    if (k == 1 || k == 2) {
        f.line("attenuation %g %g %g\n", double(attenuation.x), double(attenuation.y), double(attenuation.z));
        f.line("location %g %g %g\n", double(location.x), double(location.y), double(location.z));
    }
    // A spot light passes both this test and the one above, so it gets a location as well as a
    // direction.
    if (k == 0 || k == 2) f.line("direction %g %g %g\n", double(direction.x), double(direction.y), double(direction.z));
    if (k == 2) {
        // Degrees to radians: a cutOff of 45 is written as 0.785398. Beam width and cut-off angle
        // are equal, so the light keeps its full strength across the whole cone.
        double radians = double(cutOff) * 0.017453292516666667;
        f.line("beamWidth %g\n", radians);
        f.line("cutOffAngle %g\n", radians);
    }
    f.line("on %s\n", on ? "TRUE" : "FALSE");
    f.close("}\n");
}

void Vxc_LightIndex::writeVrml(Vxc_VrmlFile& f) const {
    // Slots without a light give null and are skipped. The option test is made in
    // Vxc_Light::writeVrml.
    for (int32_t i = 0; i < capacity(); ++i)
        if (const Vxc_Light* l = light(i)) l->writeVrml(f);
}

// ---- viewpoints -------------------------------------------------------------------

void Vxc_View::writeVrml(Vxc_VrmlFile& f) const {
    if (!(VrmlOptionWord & kVrmlViews)) return;
    // The scene is Z-up, VRML Y-up: (x, y, z) -> (x, z, -y).
    auto turn = [](const Vec3& p) { return Vec3{p.x, p.z, -p.y}; };
    // The up vector is already in VRML's Y-up axes, so the eye and target must be turned before
    // they are passed with it.
    Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 axis{0.0f, 0.0f, 1.0f};
    float angle = 0.0f;
    ViewOrientationAxisAngle(turn(eye), turn(target()), up, axis, angle);
    f.open("Viewpoint {\n");
    f.line("orientation %g %g %g %g\n", double(SanitizeFloat(axis.x)), double(SanitizeFloat(axis.y)),
           double(SanitizeFloat(axis.z)), double(SanitizeFloat(angle)));
    // The same turn as above, written out by component: an eye at (1, 2, 3) becomes position 1 3
    // -2.
    f.line("position %g %g %g\n", double(SanitizeFloat(eye.x)), double(SanitizeFloat(eye.z)),
           -double(SanitizeFloat(eye.y)));
    f.line("fieldOfView %g\n", double(fieldOfView));
    f.line("description \"VIEW_%d\"\n", id);
    f.close("}\n");
}

void Vxc_ViewIndex::writeVrml(Vxc_VrmlFile& f) const {
    if (!(VrmlOptionWord & kVrmlViews)) return;
    // Browsers start at the first Viewpoint of a file, so the current view has to go out before
    // the others.
    writeVrmlCurrent(f);
    for (int32_t c = 0; c < capacity(1); ++c)
        if (const Vxc_View* v = view(1, c)) v->writeVrml(f);
}

void Vxc_ViewIndex::writeVrmlCurrent(Vxc_VrmlFile& f) const {
    if (const Vxc_View* v = currentView()) v->writeVrml(f);
}

// ---- draw settings ------------------------------------------------------------------

void Vxc_DrawInfo::writeVrml(Vxc_VrmlFile& f) {
    // Red sits in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128/255
    // (written 0.5) and blue 1.
    const uint32_t c = EngineState.perspBackColour;
    const double r = double(c & 0xFF) / 255.0, g = double((c >> 8) & 0xFF) / 255.0,
                 b = double((c >> 16) & 0xFF) / 255.0;
    f.open("Background {\n");
    f.line("skyAngle 1.5\n");
    // One sky angle needs two colours. Both are the same, so the sky has no gradient.
    f.line("skyColor [%.2g %.2g %.2g, %.2g %.2g %.2g]\n", r, g, b, r, g, b);
    // Must stay between the open and close of Background, since the picture's addresses are fields
    // of that node.
    if (EngineState.backImageOn == 1) g_backImage.writeVrml(f);
    f.close("}\n");
    f.open("NavigationInfo {\n");
    // The second number is the viewer's height above the ground. Vxi_SetTall keeps eyeHeight in
    // metres, so it needs no conversion here.
    f.line("avatarSize [1.0 %g 0.45] headlight FALSE\n", double(EngineState.eyeHeight));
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
    // An empty image writes nothing, so no texture is named without a picture behind it.
    if (!empty()) f.writeTexture(index_, vrmlName());
}

void Vxc_Bitmap::writeVrml(Vxc_VrmlFile& f) const {
    if (fileName_[0]) f.writeBackgroundUrls(fileName_);
}
