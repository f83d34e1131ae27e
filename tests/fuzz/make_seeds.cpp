// Writes the seed corpus of the fuzz targets into <folder>/<target>/:
//   fuzz_make_seeds tests/fuzz/corpus
// Every seed is made here through the engine (or byte by byte for pictures),
// so that the corpus reaches each kind of record the readers know: scene and
// parts files with every shape kind, plug-in polygons, colours, shape and
// face textures, carried (and packed) images and sounds, part actions with
// sounds, anchors, inlines, attributes, sensors, routes, wizard data, lights,
// registered views, walk paths with path actions, fog and a background
// picture, in the current layout, the version-8 stream and the older
// layouts of versions 2 to 8; DXF drawings of each entity kind; scripts in
// text and binary form with every record kind (the script target provides
// the files they name); colour files; BMP pictures of each bit count and
// header size; GIF pictures with global and local colour tables and
// extensions. Inputs that once made a reader fail are kept beside the
// seeds by hand (they are not written here).
#include <gd.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/embedded_files.h"
#include "base/search_path.h"
#include "fuzz_support.h"
#include "geometry/polygon.h"
#include "base/gl_layer.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "support/bmp_make.h"
#include "support/scene_old_layout.h"
#include "support/script_make.h"
#include "vxeng_api.h"

namespace {

namespace fs = std::filesystem;

std::string g_out;      // the corpus folder
std::string g_scratch;  // files the seeds are made from

std::string Le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(g_out + "/" + target);
    WriteAll(g_out + "/" + target + "/" + name, bytes);
    std::printf("%s/%s: %zu bytes\n", target.c_str(), name.c_str(), bytes.size());
}

std::string Scratch(const std::string& name, const std::string& bytes) {
    const std::string path = g_scratch + "/" + name;
    WriteAll(path, bytes);
    return path;
}

// ---- scenes -----------------------------------------------------------------------------

int32_t Child(int32_t parent, const char* name, int32_t model, float x) {
    const int32_t p = Vxi_CreateChildParts(parent);
    Vxi_SetPartsName(p, name);
    const float at[3] = {x, 0, 0}, turn[3] = {0, 0, 10}, size[3] = {1, 1, 1};
    Vxi_SetPartsOffset(p, at, turn, size);
    if (model >= 0) Vxi_AddModel(p, model);
    return p;
}

// The whole scene: every record kind the scene file holds.
void BuildRichScene() {
    const std::string wood = Scratch("wood.bmp", MakeBmpFilled(4, 4, 0x804020));
    const std::string tile = Scratch("tile.bmp", MakeBmpIndexed(2, 2, 4, {0x000000, 0xFF0000}, {0, 1, 1, 0}));
    const std::string back = Scratch("sky.bmp", MakeBmpFilled(8, 4, 0x70A0F0));
    const std::string sound = Scratch("bell.wav", fuzz::SmallWave());
    const std::string wizardData = Scratch("wizard.dat", "rooms=3\nfloors=2\n");
    const std::string pluginData = Scratch("plugin.dat", "plug-in parameters");

    Vxi_SetUnit(1);
    const int32_t red = Vxi_CreateColor();
    ColorValues v{};
    v.diffuse[0] = 0.9f;
    v.ambient[1] = 0.2f;
    v.opacity = 0.75f;
    v.shininess = 20.0f;
    Vxi_SetColor(red, &v, "red");

    // One model with a shape of every kind.
    const int32_t all = Vxi_CreateModel();
    Vxi_SetModelName(all, "every kind");
    for (int32_t kind = 0; kind <= 11; ++kind) {
        const int32_t s = Vxi_CreateShape(all, kind);
        const float at[3] = {float(kind) * 3, 0, 0}, turn[3] = {0, 0, 0}, size[3] = {2, 2, 2};
        Vxi_SetShapeOffset(all, s, at, turn, size);
        Vxi_SetShapeColor(all, s, red);
        if (kind == 0 || kind == 11) {
            auto* patch = static_cast<Vxc_Polygon*>(vx::ModelAt(all)->shape(s)->primitive());
            patch->addTriangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 7);
            patch->addTriangle({0, 0, 0}, {1, 1, 0}, {0, 1, 1}, 5);
            patch->fitToUnitBox();
            vx::ModelAt(all)->shape(s)->rebuild(3, Vxc_Shape::kFramePlaced, 0);
        }
        if (kind == 11) Vxi_SetPlugin(all, s, 3, "plug-in", "made by a plug-in", pluginData.c_str());
    }
    const int32_t woodTexture = Vxi_CreateTexture(wood.c_str());
    Vxi_SetTextureInfo(woodTexture, 4, 0, 2.0f, 3.0f, 3, 1, 90.0f);
    Vxi_SetShapeTexture(all, 2, woodTexture);
    const int32_t tileTexture = Vxi_CreateTexture(tile.c_str());
    if (Vxi_SetPrimitiveTexture(all, 3, 0, tileTexture) != 0)
        std::printf("face texture not set: texture %d, %d faces\n", tileTexture, Vxi_GetPrimitiveListNum(all, 3));
    Vxi_SetShapeAnchor(all, 1, "ball", "http://example.org/ball.wrl");
    Vxi_SetShapeInline(all, 4, "prism.wrl", 1);

    // A second model with an action, sounds and an attribute.
    const int32_t moving = Vxi_CreateModel();
    Vxi_SetModelName(moving, "door");
    Vxi_CreateShape(moving, 2);
    Vxi_CreateNewAction(moving);
    Vxi_SetActionNum(moving, 3);
    for (int32_t k = 0; k < 3; ++k) {
        const float time = float(k), at[3] = {float(k) * 10, 0, 0}, turn[3] = {0, 0, float(k) * 45}, size[3] = {1, 1, 1};
        Vxi_SetActionOffset(moving, k, &time, at, turn, size);
    }
    Vxi_SetActionType(moving, 2, 0);
    Vxi_SetSoundSwitch(moving, 1);
    Vxi_SetSound(moving, 0, 1, sound.c_str());
    const int32_t attribute = Vxi_CreateAttribute();
    Vxi_AddAttribute(moving, attribute);
    Vxi_SetAttribute(attribute, "door 900 x 2000", 1);
    Vxi_SetObject(attribute, 0, "hinge");

    const int32_t house = Child(0, "house", all, 0);
    const int32_t door = Child(house, "door", moving, 5);
    const int32_t again = Child(0, "again", all, 50);
    Child(again, "empty", -1, 1);
    vx::PartsAt(door)->addRoute(again);
    vx::PartsAt(house)->setText("a note");
    Vxi_SetPartsAnchor(again, "again", "http://example.org/");
    Vxi_SetPartsInline(house, "house.wrl", 0);
    const float centre[3] = {0, 0, 0}, box[3] = {10, 10, 10};
    Vxi_AddSensor(house, 0, "near the door", centre, box, 1, door);
    Vxi_AddSensor(house, 1, "hide", centre, box, 3, again);
    Vxi_SetWizard(house, 4, "house wizard", "wizard text", wizardData.c_str());

    const int32_t lamp = Vxi_CreateLight();
    LightValues light{};
    light.colour[0] = light.colour[1] = light.colour[2] = 1.0f;
    light.location[2] = 300.0f;
    light.elevation = 45.0f;
    light.cutOff = 30.0f;
    light.attenuation[0] = 1.0f;
    light.kind = 2;
    Vxi_SetLight(lamp, &light, "lamp");

    const float eye[3] = {100, -200, 150}, direction[3] = {0, 1, -0.5f};
    const int32_t saved = Vxi_CreateView(1);
    Vxi_SetViewWithTime(1, saved, eye, direction, 45.0f, 0.0f, 250.0f, 0.0);
    const int32_t path = Vxi_CreateLead();
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t column = Vxi_CreateView(path);
        const float at[3] = {float(k) * 100, -200, 150};
        Vxi_SetViewWithTime(path, column, at, direction, 50.0f, 0.0f, 200.0f, 1.5);
    }
    const int32_t pathAction = Vxi_CreatePathAction(path);
    Vxi_SetPathAction(path, pathAction, 1.0, door);

    Vxi_SetFogMode(2);
    Vxi_SetFogDensity(0.25f);
    const int32_t on = 1, mode = 2;
    Vxi_SetBackInfo(&on, &mode, back.c_str());
    Vxi_SetBackImage(back.c_str());
}

// Saves the scene (or a parts) and makes a seed of it: the offset word,
// then the file (behind a thumbnail when one is given).
void SceneSeed(const char* name, int32_t parts, int32_t flags, const std::string& thumbnail) {
    const std::string path = g_scratch + "/" + name;
    WriteAll(path, thumbnail);
    const int32_t rc = Vxi_SaveFile(parts, path.c_str(), "seed", static_cast<int32_t>(thumbnail.size()), flags);
    if (rc != 0) std::printf("%s: save failed (%d)\n", name, rc);
    Seed("scene_file", name, Le32(static_cast<int32_t>(thumbnail.size())) + ReadAll(path));
}

void SceneSeeds() {
    Vxi_Initialize();
    vx::gl::InstallRecordingBackend();
    vx::SearchPathClear(0);
    vx::SearchPathInsert(0, 0, g_scratch.c_str());
    SceneSeed("empty.bin", 0, 0, "");
    BuildRichScene();
    const std::string thumbnail = MakeBmpFilled(4, 3, 0x336699);
    SceneSeed("whole.bin", 0, 0, thumbnail);
    SceneSeed("whole_carried.bin", 0, vx::kSaveEmbedImages | vx::kSaveEmbedSounds, thumbnail);
    SceneSeed("whole_packed.bin", 0,
              vx::kSaveEmbedImages | vx::kSaveEmbedSounds | vx::kSavePackImages | vx::kSavePackSounds, "");
    SceneSeed("whole_version8.bin", 0, vx::kSaveVersion8 | vx::kSaveEmbedImages, "");
    SceneSeed("parts.bin", 1, vx::kSaveEmbedImages | vx::kSaveEmbedSounds, thumbnail);
    Vxi_Terminate();
    // The older layouts, written field by field without keyed records.
    for (int32_t version : {2, 3, 4, 8})
        Seed("scene_file", "old_layout_v" + std::to_string(version) + ".bin", Le32(0) + OldLayout(version).build());
}

// ---- DXF drawings ------------------------------------------------------------------------

std::string Drawing(const std::string& entities, const char* end = "\n") {
    std::string s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
                    "0\nENDSEC\n0\nEOF\n";
    if (std::strcmp(end, "\n") != 0) {
        std::string out;
        for (char c : s) out += c == '\n' ? std::string(end) : std::string(1, c);
        return out;
    }
    return s;
}

void DxfSeeds() {
    const std::string face =
        "0\n3DFACE\n8\nWALL\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n1\n13\n0\n23\n1\n33\n1\n70\n5\n";
    const std::string flat = "0\n3DFACE\n8\nFLOOR\n10\n0\n20\n0\n11\n2\n21\n0\n12\n2\n22\n2\n";
    std::string polyline = "0\nPOLYLINE\n8\nRAIL\n66\n1\n70\n9\n";
    for (int k = 0; k < 4; ++k)
        polyline += "0\nVERTEX\n8\nRAIL\n10\n" + std::to_string(k % 2) + "\n20\n" + std::to_string(k / 2) +
                    "\n30\n" + std::to_string(k) + "\n70\n32\n";
    polyline += "0\nSEQEND\n";
    std::string mesh = "0\nPOLYLINE\n8\nROOF\n66\n1\n70\n17\n71\n3\n72\n2\n";
    for (int k = 0; k < 6; ++k)
        mesh += "0\nVERTEX\n8\nROOF\n10\n" + std::to_string(k % 2) + "\n20\n" + std::to_string(k / 2) + "\n30\n" +
                std::to_string(k % 3) + "\n70\n64\n";
    mesh += "0\nSEQEND\n";
    std::string polyface = "0\nPOLYLINE\n8\nBOX\n66\n1\n70\n64\n71\n4\n72\n2\n";
    const char* xy[] = {"0\n20\n0", "1\n20\n0", "1\n20\n1", "0\n20\n1"};
    for (const char* p : xy) polyface += std::string("0\nVERTEX\n8\nBOX\n10\n") + p + "\n30\n0\n70\n192\n";
    polyface += "0\nVERTEX\n8\nBOX\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n3\n74\n-4\n";
    polyface += "0\nVERTEX\n8\nBOX\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n-3\n73\n4\n";
    polyface += "0\nSEQEND\n";
    const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n";
    Seed("dxf", "faces.dxf", Drawing(face + flat + face));
    Seed("dxf", "all.dxf", Drawing(face + polyline + mesh + polyface + line));
    Seed("dxf", "all_crlf.dxf", Drawing(face + polyline + mesh + polyface, "\r\n"));
    Seed("dxf", "all_cr.dxf", Drawing(polyface + face, "\r"));
    Seed("dxf", "lines.dxf", Drawing(line + line));
}

// ---- scripts ------------------------------------------------------------------------------

// A texture placement: projection, axis, repeat or size, the two values,
// mirror, all faces, flip and rotation.
void TextureSpec(Script& s, char projection, char size, char flip, float rotation) {
    s.ch(projection).ch('Z').ch(size).f(2).f(3).ch('M').ch('A').ch(flip).f(rotation);
}

// A shape's common part with its texture (image 0) placed by `projection`.
void Textured(Script& s, const char* name, int colourId, char projection) {
    s.str(name).offset(10, 20, 30).u16(colourId & 0xFFFF).u16(0);
    TextureSpec(s, projection, projection == 'P' ? 'S' : 'T', 'V', 180);
}

// Every record kind of the script reader: house values, grid lines, colours,
// images, parts with each optional chunk, each shape kind (and each form of
// the roof and the wall), shape and face textures, handle locks, sensors,
// an action with sounds, a parts file placed as a child and at the top,
// every kind of light, views, a walk path and both kinds of background.
// The target provides wood.bmp, bell.wav and door.qvm.
std::string ScriptScene(bool binary) {
    Script s(binary);
    s.tag("THCK").f(20).f(15).f(240);
    s.tag("GINT").f(50);
    s.tag("GRDW").u16(2).f(0).f(100).u16(1).f(50).u16(1).f(250);
    s.tag("SHAP").tag("UNIT").u16(1);
    s.tag("COLR").u16(2);
    s.str("red").colour(255, 0, 0).colour(51, 0, 0).colour(255, 255, 255).colour(0, 0, 0).small(255).small(128);
    s.str("glass").colour(200, 220, 255).colour(20, 20, 20).colour(255, 255, 255).colour(0, 0, 10).small(90).small(30);
    s.tag("TXTR").u16(1).str("wood.bmp");
    s.tag("PART").str("house").offset(1, 2, 3);
    s.tag("SHWP").ch('N').tag("LCKP").u16(1).u16(2).u16(4).tag("LYRL").ch('Y');
    s.tag("GRDP").u16(1).f(10).u16(1).f(5).u16(0);
    s.u16(17);
    s.tag("CUBE");
    Textured(s, "box", 0, 'C');
    s.tag("CUBE");
    s.str("faces").offset(0, 0, 0).u16(1).u16(0xFFFE).u16(2).str("top").u16(0);
    TextureSpec(s, 'P', 'T', 'H', 90);
    s.str("side").u16(0).ch('D');
    s.tag("CUBE");
    s.str("default").offset(0, 0, 0).u16(0).u16(0).ch('D');
    s.tag("LCKS").u16(7).u16(0).u16(5);
    s.tag("SPHE");
    Textured(s, "ball", 0, 'S');
    s.u16(8).u16(16).f(60).f(-60).f(0).f(270).ch('S');
    s.tag("POLE");
    Textured(s, "prism", 1, 'R');
    s.f(0.5f).u16(6).ch('N');
    s.tag("ROOF");
    Common(s, "gable", 0);
    s.ch('K').f(400).f(300).f(45).ch('Y');
    s.tag("ROOF");
    Common(s, "hip", -1);
    s.ch('Y').f(400).f(300);
    s.tag("RING");
    Common(s, "ring", -1);
    s.f(0.5f).u16(8).u16(16).f(0).f(360).f(0).f(180).ch('N');
    s.tag("CYLI");
    Common(s, "cone", 1);
    s.f(0.5f).u16(12).f(0.2f).f(1).ch('S');
    s.tag("WALL");
    Common(s, "plain wall", 0);
    s.ch('N').ch('S').ch('O');
    s.tag("WALL");
    Common(s, "door wall", 0);
    s.ch('D').f(10).f(90).f(200).ch('N').ch('N');
    s.tag("WALL");
    Common(s, "window wall", 0);
    s.ch('W').f(50).f(120).f(100).f(90).ch('S').ch('O');
    s.tag("PULL");
    Common(s, "pull", 0);
    s.ch('S').u16(3).f(0).f(0).ch('N').f(1).f(0).ch('N').f(0).f(1).ch('S');
    s.tag("REVO");
    Common(s, "vase", 1);
    s.u16(12).f(0).f(360).ch('S').ch('N').u16(3).f(0.2f).f(0).ch('N').f(0.5f).f(0.5f).ch('S').f(0.3f).f(1).ch('N');
    s.tag("SWEP");
    Common(s, "rail", 0);
    s.u16(0).u16(3).f(0).f(0).f(0).ch('N').f(100).f(0).f(0).ch('S').f(100).f(100).f(50).ch('N');
    s.ch('S').u16(4).f(0).f(0).ch('N').f(1).f(0).ch('N').f(1).f(1).ch('N').f(0).f(1).ch('N');
    s.tag("POLY");
    Common(s, "patch", 0);
    s.u16(4).f(0).f(0).f(0).f(1).f(0).f(0).f(1).f(1).f(0).f(0).f(1).f(0).u16(0).u16(1).u16(4).u16(0).u16(1).u16(2)
        .u16(3).small(5);
    s.tag("POLY");
    Textured(s, "mapped patch", 0, 'P');
    s.u16(3).f(0).f(0).f(0).f(0).f(0).f(1).f(0).f(0).f(1).f(0).f(0).f(1).f(0).f(0).f(1);
    s.u16(1).f(0).f(0).f(1).u16(1).u16(3).u16(0).u16(1).u16(2).u16(0).u16(0).u16(0).small(7);
    // Sensor numbers: this parts owns sensor 0 and is the target of sensors
    // 0 and 1 (sensor 1 has no owner and is dropped).
    s.tag("SPRM").u16(1).u16(0).u16(2).u16(0).u16(1);
    s.tag("ACTN").u16(2).u16(3).u16(2);
    for (float d : {1.0f, 2.0f}) s.f(d).offset(d, 0, 0);
    s.str("").str("bell.wav").str("missing.wav").str("");
    s.u16(2);
    s.tag("PART").str("room").offset(0, 0, 0).tag("SHWP").ch('S').u16(1).tag("CUBE");
    Common(s, "floor", -1);
    s.u16(0);
    s.tag("QVMF").str("door").offset(100, 0, 0).tag("LYRL").ch('N').str("door.qvm");
    s.tag("SHAP").tag("QVMF").str("second door").offset(0, 100, 0).str("door.qvm");
    s.tag("SENS").u16(2).str("near").f(0).f(0).f(0).f(1).f(1).f(1).u16(1);
    s.str("far").f(5).f(5).f(5).f(2).f(2).f(2).u16(2);
    s.tag("LIGT").u16(4);
    s.ch('D').str("sun").colour(255, 255, 240).colour(40, 40, 40).f(1).f(0).f(0).f(0).f(-1).f(-1).ch('Y');
    s.ch('I').str("sky").colour(100, 120, 255).colour(0, 0, 0).f(1).f(0).f(0).f(0).f(0).f(0).ch('N');
    s.ch('P').str("lamp").colour(255, 255, 255).colour(25, 25, 25).f(1).f(0.1f).f(0).f(100).f(200).f(300).ch('Y');
    s.ch('S').str("spot").colour(255, 200, 100).colour(0, 0, 0).f(1).f(0).f(0).f(0).f(0).f(200).f(0).f(0).f(-1)
        .f(10).f(30).ch('N');
    s.tag("VIEW").f(5).f(3000).u16(2).str("now").f(0).f(0).f(1).f(0).f(1).f(0).f(45).f(0).f(2).str("saved").f(1)
        .f(2).f(3).f(1).f(0).f(0).f(30).f(0).f(4);
    s.tag("LEAD").u16(1).str("walk").u16(2).f(0).f(0).f(1).f(0).f(1).f(0).f(45).f(0).f(2).f(2).f(1).f(0).f(1).f(0)
        .f(1).f(0).f(45).f(0).f(2).f(3);
    s.tag("BACK").ch('C').colour(10, 20, 30);
    s.tag("BACK").ch('I').str("wood.bmp");
    s.tag("EXIT");
    return s.text();
}

void ScriptSeeds() {
    Seed("script", "scene.txt.qvs", ScriptScene(false));
    Seed("script", "scene.bin.qvs", ScriptScene(true));
    Script version1(false, 1);
    version1.tag("SHAP").tag("PART").str("p").offset(0, 0, 0).u16(1).tag("CUBE");
    Common(version1, "box", -1);
    version1.u16(0).tag("EXIT");
    Seed("script", "version1.qvs", version1.text());
}

// ---- colour files ---------------------------------------------------------------------------

void ColorSeeds() {
    ColorValues v{};
    v.ambient[0] = 0.2f;
    v.diffuse[0] = 0.8f;
    v.diffuse[1] = 0.4f;
    v.specular[2] = 1.0f;
    v.emissive[1] = 0.1f;
    v.opacity = 0.5f;
    v.refraction = 1.3f;
    v.reflectance = 0.2f;
    v.shininess = 40.0f;
    v.kind = 1;
    const std::string thumbnail = MakeBmpFilled(3, 2, 0xC08040);
    const std::string bare = g_scratch + "/bare.col", headed = g_scratch + "/headed.col";
    WriteAll(headed, thumbnail);
    Vxi_SaveColorFile(bare.c_str(), 0, &v, "mirror");
    Vxi_SaveColorFile(headed.c_str(), static_cast<int32_t>(thumbnail.size()), &v, "\x90\xD4");  // CP932 "red"
    Seed("color_file", "bare.bin", Le32(0) + ReadAll(bare));
    Seed("color_file", "headed.bin", Le32(static_cast<int32_t>(thumbnail.size())) + ReadAll(headed));
    // Zeros as many as a colour file behind its thumbnail has, once read as a
    // black, transparent colour.
    Seed("color_file", "zeros.bin", Le32(0) + std::string(12484, '\0'));
}

// ---- pictures ----------------------------------------------------------------------------------

std::string Gif(bool transparent, bool interlaced) {
    gdImagePtr im = gdImageCreate(5, 4);
    const int black = gdImageColorAllocate(im, 0, 0, 0);
    const int red = gdImageColorAllocate(im, 255, 0, 0);
    const int blue = gdImageColorAllocate(im, 0, 0, 255);
    gdImageFilledRectangle(im, 0, 0, 4, 3, black);
    gdImageLine(im, 0, 0, 4, 3, red);
    gdImageSetPixel(im, 4, 0, blue);
    if (transparent) gdImageColorTransparent(im, black);
    gdImageInterlace(im, interlaced ? 1 : 0);
    int size = 0;
    void* bytes = gdImageGifPtr(im, &size);
    std::string out(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    gdFree(bytes);
    gdImageDestroy(im);
    return out;
}

void PictureSeeds() {
    std::vector<uint32_t> pixels;
    for (int k = 0; k < 12; ++k) pixels.push_back(0x102030u * static_cast<uint32_t>(k));
    Seed("bmp", "true_colour.bmp", MakeBmp24(4, 3, pixels));
    Seed("bmp", "filled.bmp", MakeBmpFilled(7, 5, 0x00FF00));
    Seed("bmp", "indexed4.bmp", MakeBmpIndexed(5, 2, 4, {0x000000, 0xFFFFFF, 0xFF0000}, {0, 1, 2, 1, 0, 2, 2, 1, 0, 1}));
    std::vector<uint32_t> palette;
    for (uint32_t k = 0; k < 256; ++k) palette.push_back(k * 0x010101u);
    std::vector<uint8_t> indices;
    for (int k = 0; k < 9; ++k) indices.push_back(static_cast<uint8_t>(k * 28));
    Seed("bmp", "indexed8.bmp", MakeBmpIndexed(3, 3, 8, palette, indices));
    Seed("bmp", "compressed.bmp", MakeBmpIndexed(2, 2, 8, {0, 0xFFFFFF}, {0, 1, 1, 0}, 1));
    Seed("bmp", "indexed1.bmp", MakeBmpIndexed(11, 3, 1, {0x000000, 0xFFFFFF}, std::vector<uint8_t>(33, 1)));
    // A 108-byte information header (the palette and rows follow it).
    std::string v4 = MakeBmpIndexed(3, 2, 8, {0x102030, 0x405060}, {0, 1, 1, 0, 0, 1});
    v4.replace(14, 4, std::string("\x6C\0\0\0", 4));
    v4.insert(54, std::string(68, '\0'));
    v4.replace(10, 4, std::string("\x82\0\0\0", 4));  // pixel offset 14 + 108 + 8
    Seed("bmp", "info_header_v4.bmp", v4);
    Seed("gif", "plain87a.gif", Gif(false, false));
    Seed("gif", "transparent89a.gif", Gif(true, false));
    Seed("gif", "interlaced.gif", Gif(true, true));
    // A local colour table and extensions gd passes over: a comment and an
    // application block before the image.
    std::string local = "GIF89a";
    local += std::string("\x03\0\x02\0\0\0\0", 7);                        // 3 x 2 screen, no global table
    local += std::string("!\xFE\x05hello\0", 9);                             // comment
    local += std::string("!\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);      // application: loop
    local += std::string("!\xF9\x04\x01\0\0\x01\0", 8);                   // transparent index 1
    local += std::string(",\0\0\0\0\x03\0\x02\0\x80", 10);             // the image, a local table
    local += std::string("\0\0\0\xFF\xFF\xFF", 6);
    local += std::string("\x02\x03\x44\xCC\x0A\0;", 7);                   // LZW data: 0 1 0 1 0 1
    Seed("gif", "local_table.gif", local);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    fuzz::QuietEngine();
    g_scratch = fuzz::PathIn("scratch");
    fs::create_directories(g_scratch);
    SceneSeeds();
    DxfSeeds();
    ScriptSeeds();
    ColorSeeds();
    PictureSeeds();
    return 0;
}
