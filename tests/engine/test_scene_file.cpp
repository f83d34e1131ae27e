// Scene and parts files: round trips to the byte, the canonical scene
// listing, older layouts made from their record layouts, unit conversion,
// damaged and cut files, and the file comment.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <bit>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../common/owner_permissions.h"
#include "support/bmp_make.h"
#include "base/embedded_files.h"
#include "base/file.h"
#include "base/file_header.h"
#include "base/search_path.h"
#include "platform/cp932.h"
#include "platform/path.h"
#include "render/bitmap.h"
#include "render/color_index.h"
#include "base/block_pool.h"
#include "base/gl_layer.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/texture_index.h"
#include "geometry/face_base.h"
#include "geometry/point_list.h"
#include "geometry/shape_def.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/action.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "scene/shape_build_batch.h"
#include "support/scene_dump.h"
#include "support/scene_old_layout.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void Quiet(const char*, const char*, void*) {}

std::string Take(char*& s) {
    std::string r = s ? std::string(s, static_cast<std::size_t>(Vxi_StringLength(s))) : std::string();
    Vxi_FreeString(s);
    s = nullptr;
    return r;
}

std::string Le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

// A wave file whose 8-bit samples are the bytes of `samples`.
std::string Wave(const std::string& samples) {
    const std::string format = Le32(16) + std::string("\x01\x00\x01\x00", 4) + Le32(8000) + Le32(8000) +
                               std::string("\x01\x00\x08\x00", 4);
    const std::string body =
        "WAVEfmt " + format + "data" + Le32(static_cast<int32_t>(samples.size())) + samples;
    return "RIFF" + Le32(static_cast<int32_t>(body.size())) + body;
}

// The file at `position` of the last save's list of files it could not
// carry ("none" past its end), and the system's reason.
std::string Uncarried(int32_t position, int32_t* error = nullptr) {
    char* name = nullptr;
    int32_t e = -1;
    const int32_t r = Vxi_GetUncarriedFile(position, &name, &e, nullptr);
    if (error) *error = e;
    const std::string text = Take(name);
    return r == 0 ? text : std::string("none");
}

int32_t UsedModels() {
    int32_t n = 0;
    for (int32_t i = 0; i < g_modelIndex.size(); ++i) n += IsModelIndex(i);
    return n;
}

class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
        work = dir.mkdirs("work");
        lib = dir.mkdirs("lib");
        dir.write("lib/wood.bmp", MakeBmpFilled(4, 4, 0x804020));
        dir.write("lib/tile.bmp", MakeBmpFilled(2, 2, 0x2040FF));
        SearchPathClear(0);
        SearchPathClear(1);
        SearchPathInsert(0, 0, work.c_str());
        SearchPathInsert(1, 0, lib.c_str());
    }
    void TearDown() override {
        SearchPathClear(0);
        SearchPathClear(1);
        Vxi_Terminate();
        gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    static int32_t Box(int32_t model, Vec3 pos, Vec3 size, const char* name, float turn = 30.0f) {
        int32_t s = Vxi_CreateShape(model, kShapeBox);
        EXPECT_GE(s, 0);
        const float p[3] = {pos.x, pos.y, pos.z}, r[3] = {0, 0, turn}, z[3] = {size.x, size.y, size.z};
        EXPECT_EQ(Vxi_SetShapeOffset(model, s, p, r, z), 0);
        EXPECT_EQ(Vxi_SetShapeName(model, s, name), 0);
        return s;
    }
    // Textures go onto shapes and faces directly (as the texture exports
    // hand them over).
    static void SetShapeTexture(int32_t model, int32_t shape, int32_t texture) {
        Vxc_Shape* s = ModelAt(model)->shape(shape);
        s->setTexture(Vxc_TextureIndex::handOver(texture), 0);
        s->calcTextureInShape();
    }
    static void SetFaceTexture(int32_t model, int32_t shape, int32_t face, int32_t texture) {
        Vxc_FaceBase* f = ModelAt(model)->shape(shape)->face(face);
        ASSERT_NE(f, nullptr);
        f->setTexture(Vxc_TextureIndex::handOver(texture));
        f->recalcTexture();
    }
    static int32_t Colour(const char* name, float red, float shininess) {
        int32_t c = Vxi_CreateColor();
        ColorValues v{};
        v.diffuse[0] = red;
        v.ambient[1] = 0.25f;
        v.opacity = 0.75f;
        v.shininess = shininess;
        EXPECT_EQ(Vxi_SetColor(c, &v, name), 0);
        return c;
    }
    static int32_t Child(int32_t parent, const char* name, int32_t model, Vec3 pos) {
        int32_t p = Vxi_CreateChildParts(parent);
        EXPECT_GT(p, 0);
        EXPECT_EQ(Vxi_SetPartsName(p, name), 0);
        const float q[3] = {pos.x, pos.y, pos.z}, r[3] = {0, 0, 15}, s[3] = {1, 1, 2};
        EXPECT_EQ(Vxi_SetPartsOffset(p, q, r, s), 0);
        if (model >= 0) {
            EXPECT_EQ(Vxi_AddModel(p, model), 0);
        }
        return p;
    }

    // Root -> p1 (A), p2 (A), p3 (B) -> p4 (A): model A shown three times,
    // two colours, a shape texture and a face texture, routes, a wizard
    // text, a second light, a registered view, a walk path with an action.
    struct Scene {
        int32_t p1, p2, p3, p4, a, b;
    };
    Scene Build() {
        Scene s{};
        Vxi_SetUnit(1);
        s.a = Vxi_CreateModel();
        s.b = Vxi_CreateModel();
        Vxi_SetModelName(s.a, Sjis("家具").c_str());
        Vxi_SetModelName(s.b, "shelf");
        int32_t red = Colour("red", 0.9f, 12.0f), blue = Colour(Sjis("青").c_str(), 0.1f, 64.0f);
        int32_t a0 = Box(s.a, {1, 2, 3}, {20, 40, 60}, "left box");
        int32_t a1 = Box(s.a, {-10, 0, 5}, {10, 10, 10}, Sjis("右の箱").c_str());
        Box(s.b, {0, 0, 0}, {30, 30, 30}, "shelf box");
        Vxi_SetShapeColor(s.a, a0, red);
        Vxi_SetShapeColor(s.a, a1, blue);
        int32_t wood = Vxi_CreateTexture((lib + "/wood.bmp").c_str());
        EXPECT_GE(wood, 0);
        EXPECT_EQ(Vxi_SetTextureInfo(wood, 4, 0, 2.0f, 3.0f, 3, 1, 90.0f), 0);
        SetShapeTexture(s.a, a0, wood);
        int32_t tile = Vxi_CreateTexture((lib + "/tile.bmp").c_str());
        EXPECT_GE(tile, 0);
        SetFaceTexture(s.b, 0, 2, tile);
        Vxi_SetShapeHandleControlSW(s.a, a1, 1, 2, 3);

        s.p1 = Child(0, "p1", s.a, {100, 0, 0});
        s.p2 = Child(0, "p2", s.a, {0, 100, 0});
        s.p3 = Child(0, "p3", s.b, {0, 0, 100});
        s.p4 = Child(s.p3, "p4", s.a, {5, 5, 5});
        PartsAt(s.p3)->setText("a note on p3");
        PartsAt(s.p1)->addRoute(s.p3);
        PartsAt(s.p4)->addRoute(s.p3);
        Vxi_SetPartsLayerDispSW(s.p2, 1);

        Vxc_Light& l = *g_lightIndex.light(g_lightIndex.newLight());
        l.setName("lamp");
        l.kind = kLightSpot;
        l.location = {1, 2, 3};
        l.cutOff = 30.0f;
        g_lightIndex.switchOn(l.index);
        int32_t reg = g_viewIndex.newRegisteredView();
        g_viewIndex.view(1, reg)->setName("door");
        g_viewIndex.view(1, reg)->eye = {3, 4, 5};
        int32_t row = g_viewIndex.newLead();
        g_viewIndex.appendKey(row);
        g_viewIndex.appendKey(row);
        g_viewIndex.view(row, 0)->segmentTime = 2.5;
        g_viewIndex.view(row, 1)->eye = {9, 9, 9};
        int32_t act = g_viewIndex.newPathAction(row);
        g_viewIndex.pathAction(row, act)->parts = s.p3;
        g_viewIndex.pathAction(row, act)->time = 1.25;
        EngineState.gridInterval = 25.0f;
        EngineState.fogMode = 2;
        EngineState.fogDensity = 0.5f;
        return s;
    }

    // A scene unlike Build's in every table, for loads that fail: another
    // unit; a colour equal to Build's red, one of the same name with other
    // values and one of its own; Build's wood picture under a texture of
    // other values (so its image is shared); another default light and two
    // more lights; other registered views, current view and walk path;
    // other draw settings and a background picture. Its parts that shows a
    // model.
    int32_t BuildOther() {
        Vxi_SetUnit(3);
        const int32_t m = Vxi_CreateModel();
        Vxi_SetModelName(m, "other model");
        Colour("red", 0.9f, 12.0f);
        const int32_t red = Colour("red", 0.3f, 5.0f), green = Colour("green", 0.0f, 99.0f);
        const int32_t b0 = Box(m, {7, 7, 7}, {5, 5, 5}, "cube", 10.0f);
        const int32_t b1 = Box(m, {-7, 0, 2}, {3, 4, 5}, "slab", 0.0f);
        Vxi_SetShapeColor(m, b0, red);
        Vxi_SetShapeColor(m, b1, green);
        const int32_t wood = Vxi_CreateTexture((lib + "/wood.bmp").c_str());
        EXPECT_GE(wood, 0);
        EXPECT_EQ(Vxi_SetTextureInfo(wood, 1, 2, 0.5f, 0.25f, 2, 0, 180.0f), 0);
        SetShapeTexture(m, b1, wood);
        const int32_t p = Child(0, "other parts", m, {-50, 20, 0});

        Vxc_Light& first = *g_lightIndex.light(0);
        first.colour = {0.2f, 0.4f, 0.6f};
        first.direction = {0, -1, 0};
        for (int32_t k = 0; k < 2; ++k) {
            Vxc_Light& l = *g_lightIndex.light(g_lightIndex.newLight());
            l.setName(k ? "porch" : "hall");
            l.kind = k ? kLightPoint : kLightSpot;
            l.location = {10.0f * k, 5, 8};
            l.cutOff = 45.0f;
            if (k == 0) g_lightIndex.switchOn(l.index);
        }
        for (const char* name : {"garden", "attic"}) {
            const int32_t reg = g_viewIndex.newRegisteredView();
            g_viewIndex.view(1, reg)->setName(name);
            g_viewIndex.view(1, reg)->eye = {-1, -2, -3};
        }
        g_viewIndex.currentView()->eye = {40, 50, 60};
        g_viewIndex.currentView()->fieldOfView = 0.75f;
        const int32_t row = g_viewIndex.newLead();
        for (int32_t k = 0; k < 3; ++k) g_viewIndex.appendKey(row);
        g_viewIndex.view(row, 2)->eye = {1, 1, 1};
        g_viewIndex.view(row, 1)->segmentTime = 4.0;
        EngineState.gridInterval = 10.0f;
        EngineState.gridMode = 3;
        EngineState.fogMode = 1;
        EngineState.fogDensity = 0.125f;
        EngineState.shadingMode = 0;
        EngineState.eyeHeight = 1.25f;
        EngineState.backImageOn = 1;
        g_backImage.setFileName((lib + "/tile.bmp").c_str());
        return p;
    }

    std::string Save(int32_t parts, const char* name, int32_t flags, const std::string& thumbnail = "",
                     const char* comment = "a comment") {
        std::string path = dir / name;
        WriteFileBytes(path, thumbnail);
        EXPECT_EQ(Vxi_SaveFile(parts, path.c_str(), comment, static_cast<int32_t>(thumbnail.size()), flags), 0);
        return path;
    }

    int32_t Load(int32_t parts, const std::string& path, int32_t offset = 0, std::string* comment = nullptr,
                 int32_t* flags = nullptr) {
        char* c = nullptr;
        int32_t word = -7;
        int32_t rc = Vxi_LoadFile(parts, path.c_str(), &c, offset, &word);
        std::string text = Take(c);
        if (comment) *comment = text;
        if (flags) *flags = word;
        return rc;
    }

    TempDir dir;
    std::string work, lib;
};

// ---- round trips ------------------------------------------------------------------------

TEST_F(SceneFiles, SaveLoadSaveGivesTheSameBytesAndTheSameScene) {
    const std::string thumb = MakeBmpFilled(8, 8, 0x112233);
    struct Case {
        const char* what;
        bool partsFile;
        int32_t flags;
        bool thumbnail;
    };
    const Case cases[] = {
        {"scene", false, 0, false},
        {"scene with thumbnail", false, 0, true},
        {"scene with embedded textures", false, kSaveEmbedImages, true},
        {"scene with packed textures", false, kSaveEmbedImages | kSavePackImages, false},
        {"scene, version 8", false, kSaveVersion8, false},
        {"parts file", true, 0, false},
        {"parts file with thumbnail and textures", true, kSaveEmbedImages, true},
        {"parts file, version 8", true, kSaveVersion8 | kSaveEmbedImages, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Vxi_Initialize(), 0);
        Scene s = Build();
        const int32_t saved = c.partsFile ? s.p3 : 0;
        const SceneDumpOptions opts{!c.partsFile, true};
        const std::string before = DumpScene(saved, opts);
        const std::string thumbnail = c.thumbnail ? thumb : "";
        const std::string a = Save(saved, "a.vxs", c.flags, thumbnail);

        // A scene goes into a new engine; a parts file into the same scene,
        // whose default light, current view and draw settings it carries.
        if (!c.partsFile) {
            ASSERT_EQ(Vxi_Initialize(), 0);
        }
        std::string comment;
        int32_t flags = 0;
        const int32_t top = Load(c.partsFile ? 0 : -1, a, static_cast<int32_t>(thumbnail.size()), &comment, &flags);
        ASSERT_GE(top, 0);
        EXPECT_EQ(top == 0, !c.partsFile);
        EXPECT_EQ(comment, "a comment");
        EXPECT_EQ(flags, c.flags & kSaveVersion8 ? c.flags & 3 : c.flags);
        // The older layout has no handle switches, layers, face textures
        // or path actions; it is compared to the byte below.
        if (!(c.flags & kSaveVersion8)) {
            EXPECT_EQ(DumpScene(top, opts), before);
        }
        if (c.flags & kSaveEmbedImages) {
            EXPECT_EQ(ReadWholeFile(work + "/wood.bmp"), ReadWholeFile(lib + "/wood.bmp"));
        }

        const std::string b = Save(top, "b.vxs", c.flags, thumbnail);
        EXPECT_EQ(ReadWholeFile(a), ReadWholeFile(b));
        EXPECT_EQ(ReadWholeFile(a).substr(0, thumbnail.size()), thumbnail);
    }
}

TEST_F(SceneFiles, ReferencesAreWrittenAsNumbersAndMappedBack) {
    Scene s = Build();
    const std::string a = Save(0, "a.vxs", 0);
    const std::string bytes = ReadWholeFile(a);
    // Model A is shown three times and written in full once.
    auto count = [&](const std::string& text) {
        int n = 0;
        for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(Sjis("家具")), 1);
    EXPECT_EQ(count("left box"), 1);
    EXPECT_EQ(count("red"), 1);  // the colour, once in full

    // Loaded into a scene whose tables are filled differently, the indices
    // differ and the references still meet.
    ASSERT_EQ(Vxi_Initialize(), 0);
    for (int i = 0; i < 7; ++i) g_partsIndex.newParts();  // detached, holding slots
    Vxi_CreateModel();
    Vxi_CreateModel();
    ASSERT_EQ(Load(-1, a), 0);
    ASSERT_EQ(Vxi_GetChildPartsNum(0), 3);
    int32_t p1 = Vxi_GetChildPartsIndex(0, 0), p3 = Vxi_GetChildPartsIndex(0, 2);
    int32_t p4 = Vxi_GetChildPartsIndex(p3, 0);
    EXPECT_NE(p1, s.p1);
    int32_t model = Vxi_GetPartsModelIndex(p1);
    EXPECT_EQ(Vxi_GetParentPartsNum(model), 3);
    EXPECT_EQ(Vxi_GetPartsModelIndex(p4), model);
    EXPECT_EQ(PartsAt(p1)->getRouteTarget(0), p3);
    EXPECT_EQ(PartsAt(p4)->getRouteTarget(0), p3);
    EXPECT_EQ(g_viewIndex.pathAction(2, 0)->parts, p3);
}

// What a file stores comes back as stored, also where drawing cannot follow
// it: colour values beyond their ranges (two colours that differ only
// there stay two) and more lights on than GL draws.
TEST_F(SceneFiles, ColoursBeyondTheirRangesAndLightsBeyondEightComeBackAsStored) {
    const int32_t m = Vxi_CreateModel();
    const int32_t sixty = Colour("sixty", 1.5f, 60.0f), seventy = Colour("seventy", 1.5f, 70.0f);
    Vxi_SetShapeColor(m, Box(m, {0, 0, 0}, {10, 10, 10}, "a"), sixty);
    Vxi_SetShapeColor(m, Box(m, {20, 0, 0}, {10, 10, 10}, "b"), seventy);
    Child(0, "p", m, {0, 0, 0});
    for (int32_t i = 1; i < 12; ++i) ASSERT_EQ(Vxi_CreateLight(), i);
    for (int32_t i = 0; i < 12; ++i) ASSERT_EQ(Vxi_OnLight(i), 1);
    const std::string a = Save(0, "a.vxs", 0);

    ASSERT_EQ(Vxi_Initialize(), 0);
    ASSERT_EQ(Load(-1, a), 0);
    const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
    const int32_t first = Vxi_GetShapeColor(model, 0), second = Vxi_GetShapeColor(model, 1);
    EXPECT_NE(first, second);
    const float expected[2] = {60.0f, 70.0f};
    for (int32_t k = 0; k < 2; ++k) {
        ColorValues v{};
        char* name = nullptr;
        ASSERT_EQ(Vxi_GetColor(k == 0 ? first : second, &v, &name), 0);
        Take(name);
        EXPECT_EQ(v.shininess, expected[k]);
        EXPECT_EQ(v.diffuse[0], 1.5f);
    }
    EXPECT_EQ(g_lightIndex.lightsOn(), 12);
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(Vxi_GetLightSwitch(i), 1) << i;
    EXPECT_EQ(ReadWholeFile(Save(0, "b.vxs", 0)), ReadWholeFile(a));
}

TEST_F(SceneFiles, CarriedFilesOfTheSameBaseNameStayApart) {
    dir.write("other/wood.bmp", MakeBmpFilled(2, 2, 0x00FF00));
    Scene s = Build();
    int32_t second = Vxi_CreateTexture((dir / "other/wood.bmp").c_str());
    ASSERT_GE(second, 0);
    SetShapeTexture(s.b, 0, second);
    const std::string a = Save(0, "a.vxs", kSaveEmbedImages);
    ASSERT_EQ(Vxi_Initialize(), 0);
    ASSERT_EQ(Load(-1, a), 0);
    EXPECT_EQ(ReadWholeFile(work + "/wood_2.bmp"), ReadWholeFile(dir / "other/wood.bmp"));
    // The second image is found under its carried name.
    const int32_t t = ModelAt(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 2)))->shape(0)->texture;
    char* name = nullptr;
    ASSERT_EQ(Vxi_GetTextureFilename(t, &name), 0);
    EXPECT_EQ(std::string(PathBaseName(Take(name))), "wood_2.bmp");
}

// A texture's picture or the background picture that is there but is no
// readable picture costs the load only that picture: the texture keeps it
// unloaded under its path, the background is switched off, and the load
// names both; saved again the scene writes what it read. A parts file's
// own background is not named, and a load that fails names nothing.
TEST_F(SceneFiles, APictureThatCannotBeReadCostsTheLoadOnlyThatPicture) {
    const std::string good = MakeBmpFilled(4, 4, 0x804020);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"empty", ""},
                          {"cut", good.substr(0, good.size() / 2)},
                          {"text", "This is no picture.\n"},
                          {"header cut short", good.substr(0, 20)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Vxi_Initialize(), 0);
        dir.write("lib/wood.bmp", good);
        dir.write("lib/back.bmp", MakeBmpFilled(8, 8, 0x102030));
        Build();
        const std::string plain = Save(0, "plain.vxs", 0);
        ASSERT_EQ(Vxi_SetBackImage((lib + "/back.bmp").c_str()), 0);
        const std::string backed = Save(0, "backed.vxs", 0);
        const std::string plainBytes = ReadWholeFile(plain), backedBytes = ReadWholeFile(backed);
        dir.write("lib/wood.bmp", c.bytes);
        dir.write("lib/back.bmp", c.bytes);

        const auto unread = [](int32_t position, int32_t* kind = nullptr) {
            char* name = nullptr;
            int32_t k = 0, error = 0;
            if (Vxi_GetUnreadImage(position, &name, &k, &error) != 0) return std::string("none");
            EXPECT_LT(error, 0);
            if (kind) *kind = k;
            return Take(name);
        };
        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Load(-1, backed), 0);
        int32_t kind = 0;
        EXPECT_EQ(unread(0, &kind), lib + "/wood.bmp");
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(unread(1, &kind), lib + "/back.bmp");
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(unread(2), "none");
        // The background keeps its switch and name, without a picture.
        EXPECT_EQ(EngineState.backImageOn, 1);
        EXPECT_EQ(std::string(g_backImage.fileName()), lib + "/back.bmp");
        EXPECT_EQ(g_backImage.width(0), 0);
        EXPECT_EQ(Vxi_GetChildPartsNum(0), 3);
        char* name = nullptr;
        const int32_t texture = Vxi_GetUnloadedImageTop(&name);
        EXPECT_EQ(Take(name), lib + "/wood.bmp");
        EXPECT_EQ(Vxi_GetUnloadedImageNext(&name), -1);
        Take(name);
        ASSERT_EQ(Vxi_GetTextureFilename(texture, &name), 0);
        EXPECT_EQ(Take(name), lib + "/wood.bmp");
        EXPECT_EQ(ReadWholeFile(Save(0, "backed again.vxs", 0)), backedBytes);

        // A parts file's background stays out of the scene and the list.
        EXPECT_GT(Load(0, backed), 0);
        EXPECT_EQ(unread(0), lib + "/wood.bmp");
        EXPECT_EQ(unread(1), "none");

        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Load(-1, plain), 0);
        EXPECT_EQ(ReadWholeFile(Save(0, "again.vxs", 0)), plainBytes);

        dir.write("cut.vxs", plainBytes.substr(0, plainBytes.size() / 2));
        EXPECT_LT(Load(-1, dir / "cut.vxs"), 0);
        EXPECT_EQ(unread(0), "none");
    }
}

// What a carried entry can hold in place of its file: packed, a byte of the
// packed data turned over or the archive's header damaged; plain, the file
// cut short or text in its place.
enum class Damage { PackedByte, ArchiveHeader, Cut, Text };
struct CarriedDamage {
    const char* what;
    Damage damage;
    int32_t error;  // the code the load names it with
    bool packed() const { return damage == Damage::PackedByte || damage == Damage::ArchiveHeader; }
};
const CarriedDamage kCarriedDamages[] = {{"a packed byte turned over", Damage::PackedByte, -12},
                                         {"the archive's header damaged", Damage::ArchiveHeader, -2000},
                                         {"cut short", Damage::Cut, -2000},
                                         {"text in its place", Damage::Text, -2000}};

// The scene file `bytes` with the data of its carried entry `name` damaged
// as `d` says; `file` is what the entry carries when it is plain.
std::string DamageCarried(std::string bytes, const std::string& name, const std::string& file,
                          const CarriedDamage& d) {
    const std::size_t entry = bytes.find(Le32(static_cast<int32_t>(name.size())) + name);
    EXPECT_NE(entry, std::string::npos) << name;
    if (entry == std::string::npos) return bytes;
    const std::size_t at = entry + 4 + name.size() + 4;
    uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<uint8_t>(bytes[at - 4 + static_cast<std::size_t>(i)]);
    if (d.packed()) {
        EXPECT_EQ(bytes.compare(at + 2, 3, "-lh"), 0);
        if (d.damage == Damage::PackedByte) bytes[at + size - 8] = static_cast<char>(~bytes[at + size - 8]);
        else bytes.replace(at, 7, 7, '\0');
        return bytes;
    }
    EXPECT_EQ(bytes.compare(at, size, file), 0);
    const std::string damaged =
        d.damage == Damage::Cut ? file.substr(0, file.size() / 2) : std::string("This is a note, no file.\n");
    return bytes.replace(at - 4, 4 + size, Le32(static_cast<int32_t>(damaged.size())) + damaged);
}

// A picture the file carries that cannot be taken out of it (a damaged
// archive, or bytes that are not the whole picture) costs the load only
// that picture: nothing is written for it, the load names it, and the
// texture takes the picture where it is still found, else is missing.
TEST_F(SceneFiles, ACarriedPictureThatCannotBeTakenOutCostsOnlyThatPicture) {
    for (const CarriedDamage& d : kCarriedDamages)
        for (const bool originalThere : {true, false}) {
            SCOPED_TRACE(std::string(d.what) + (originalThere ? ", original there" : ", original gone"));
            ASSERT_EQ(Vxi_Initialize(), 0);
            const std::string wood = MakeBmpFilled(4, 4, 0x804020);
            dir.write("lib/wood.bmp", wood);
            Build();
            const int32_t flags = kSaveEmbedImages | (d.packed() ? kSavePackImages : 0);
            const std::string file = Save(0, "carried.vxs", flags);
            WriteFileBytes(file, DamageCarried(ReadWholeFile(file), "wood.bmp", wood, d));
            if (!originalThere) std::filesystem::remove(lib + "/wood.bmp");

            ASSERT_EQ(Vxi_Initialize(), 0);
            ASSERT_EQ(Load(-1, file), 0);
            char* name = nullptr;
            int32_t kind = 0, error = 0;
            ASSERT_EQ(Vxi_GetUnreadImage(0, &name, &kind, &error), 0);
            EXPECT_EQ(Take(name), "wood.bmp");
            EXPECT_EQ(kind, 3);
            EXPECT_EQ(error, d.error);
            EXPECT_EQ(Vxi_GetUnreadImage(1, &name, &kind, &error), -1);
            Take(name);
            EXPECT_FALSE(std::filesystem::exists(work + "/wood.bmp"));
            EXPECT_TRUE(std::filesystem::exists(work + "/tile.bmp"));
            EXPECT_EQ(Vxi_GetChildPartsNum(0), 3);
            const int32_t texture = Vxi_GetUnloadedImageTop(&name);
            if (originalThere) {
                EXPECT_EQ(texture, -1);
            } else {
                EXPECT_GE(texture, 0);
                EXPECT_EQ(Take(name), "wood.bmp");
            }
            Take(name);
            for (const auto& e : std::filesystem::directory_iterator(work)) std::filesystem::remove(e.path());
        }
}

// Sounds of one base name from two folders are carried under names of their
// own, and each action names its sound's carried name, so that where the
// originals are gone each plays its own file; the scene keeps its own names.
// With packing and in the older layout alike.
std::vector<std::string> g_played;
void RecordPlayed(const char* file) { g_played.push_back(file); }

TEST_F(SceneFiles, CarriedSoundsOfTheSameBaseNamePlayTheirOwnFiles) {
    struct Case {
        const char* what;
        int32_t flags;
    } cases[] = {{"carried", kSaveEmbedSounds},
                 {"packed", kSaveEmbedSounds | kSavePackSounds},
                 {"older layout", kSaveEmbedSounds | kSaveVersion8}};
    // Per model, the sounds of its first two events: the name the action
    // is given and the file it reaches (the last one reaches a file of the
    // first model by another name).
    struct Sound {
        const char* name;
        const char* file;
    };
    const Sound none{nullptr, nullptr};
    const Sound sounds[3][2] = {{{"s1/ring.wav", "s1/ring.wav"}, {"s1/door.wav", "s1/door.wav"}},
                                {{"s2/ring.wav", "s2/ring.wav"}, none},
                                {{"s3/RING.WAV", "s3/RING.WAV"}, {"s1/../s1/ring.wav", "s1/ring.wav"}}};
    const vx::EventSoundPlayer oldPlayer = g_eventSoundPlayer;
    g_eventSoundPlayer = RecordPlayed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Vxi_Initialize(), 0);
        const std::string from = dir.mkdirs(std::string("from ") + c.what);
        for (const char* file : {"s1/ring.wav", "s1/door.wav", "s2/ring.wav", "s3/RING.WAV"})
            dir.write(std::string("from ") + c.what + "/" + file, Wave(std::string("of ") + file));
        std::vector<int32_t> models;
        for (const auto& events : sounds) {
            const int32_t m = Vxi_CreateModel();
            Box(m, {0, 0, 0}, {1, 1, 1}, "bell");
            ASSERT_EQ(Vxi_CreateNewAction(m), 0);
            ASSERT_EQ(Vxi_SetSoundSwitch(m, 1), 0);
            for (int32_t e = 0; e < 2; ++e)
                if (events[e].name) {
                    ASSERT_EQ(Vxi_SetSound(m, e, 1, (from + "/" + events[e].name).c_str()), 0);
                }
            Child(0, "bell", m, {0, 0, 0});
            models.push_back(m);
        }
        const std::string saved = Save(0, (std::string(c.what) + ".vxs").c_str(), c.flags);
        // Sounds carried under their own base names are written as before.
        const std::string written = ReadWholeFile(saved);
        for (const char* own : {"s1/ring.wav", "s1/door.wav"})
            EXPECT_NE(written.find(from + "/" + own), std::string::npos) << own;
        for (std::size_t k = 0; k < models.size(); ++k)
            for (int32_t e = 0; e < 2; ++e) {
                int32_t on = 0;
                char* name = nullptr;
                ASSERT_EQ(Vxi_GetSound(models[k], e, &on, &name), 0);
                EXPECT_EQ(Take(name), sounds[k][e].name ? from + "/" + sounds[k][e].name : "");
            }

        // The originals go away; the work folder is empty before the load.
        ASSERT_EQ(std::rename(from.c_str(), (from + " gone").c_str()), 0);
        std::filesystem::remove_all(work);
        std::filesystem::create_directory(work);
        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Load(-1, saved), 0);
        for (std::size_t k = 0; k < models.size(); ++k) {
            const int32_t m = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, static_cast<int32_t>(k)));
            ASSERT_NE(ModelAt(m), nullptr);
            ASSERT_NE(ModelAt(m)->action(), nullptr);
            for (int32_t e = 0; e < 2; ++e) {
                if (!sounds[k][e].name) continue;
                SCOPED_TRACE(sounds[k][e].name);
                g_played.clear();
                ModelAt(m)->action()->playEventSound(e);
                ASSERT_EQ(g_played.size(), 1u);
                EXPECT_EQ(ReadWholeFile(NativePath(g_played[0])), Wave(std::string("of ") + sounds[k][e].file));
            }
        }
    }
    g_eventSoundPlayer = oldPlayer;
}

// The file at `position` of the last save's list of files it carried
// ("none" past its end): the file, the name it is carried under, its kind.
std::string Carried(int32_t position) {
    char* file = nullptr;
    char* name = nullptr;
    int32_t kind = -1;
    const int32_t r = Vxi_GetCarriedFile(position, &file, &name, &kind);
    const std::string text = Take(file) + " as " + Take(name) + " (" + std::to_string(kind) + ")";
    return r == 0 ? text : std::string("none");
}

// The names a scene keeps for a background picture and a bell it did not
// find when it was opened are the names of no file its save carries: a
// part's picture and bell of the same base names, lying where a load took
// them out (a folder the save searches last, as the host appends the
// folders of its loads), are carried under numbered names and the scene
// names them so; the names kept are not looked up there (the background
// goes as an empty entry of its own). Opened again, the
// part shows and rings its own files and the two names kept are still not
// found. Each carried file is named once by Vxi_GetCarriedFile.
TEST_F(SceneFiles, NamesKeptForFilesNotFoundAreNamesOfNoCarriedFile) {
    const std::string back = dir.write("house/back.bmp", MakeBmpFilled(8, 8, 0x102030));
    const std::string bell = dir.write("house/door.wav", Wave("house"));
    const int32_t house = Vxi_CreateModel();
    Box(house, {0, 0, 0}, {1, 1, 1}, "house");
    ASSERT_EQ(Vxi_CreateNewAction(house), 0);
    ASSERT_EQ(Vxi_SetSoundSwitch(house, 1), 0);
    ASSERT_EQ(Vxi_SetSound(house, 0, 1, bell.c_str()), 0);
    Child(0, "house", house, {0, 0, 0});
    ASSERT_EQ(Vxi_SetBackImage(back.c_str()), 0);
    const std::string plain = Save(0, "house.vxs", 0);
    std::filesystem::remove(back);
    std::filesystem::remove(bell);
    ASSERT_EQ(Vxi_Initialize(), 0);
    ASSERT_EQ(Load(-1, plain), 0);

    const std::string taken = dir.mkdirs("taken");
    const std::string picture = MakeBmpFilled(4, 4, 0x00FF00), sound = Wave("part");
    dir.write("taken/back.bmp", picture);
    dir.write("taken/door.wav", sound);
    const int32_t part = Vxi_CreateModel();
    Box(part, {0, 0, 0}, {1, 1, 1}, "part");
    const int32_t texture = Vxi_CreateTexture((taken + "/back.bmp").c_str());
    ASSERT_GE(texture, 0);
    SetShapeTexture(part, 0, texture);
    ASSERT_EQ(Vxi_CreateNewAction(part), 0);
    ASSERT_EQ(Vxi_SetSoundSwitch(part, 1), 0);
    ASSERT_EQ(Vxi_SetSound(part, 0, 1, (taken + "/door.wav").c_str()), 0);
    Child(0, "part", part, {0, 0, 0});
    SearchPathInsert(0, 0xFFFF, taken.c_str());
    const std::string saved = Save(0, "saved.vxs", kSaveEmbedImages | kSaveEmbedSounds);
    EXPECT_EQ(Carried(0), taken + "/back.bmp as back_2.bmp (0)");
    EXPECT_EQ(Carried(1), taken + "/door.wav as door_2.wav (1)");
    EXPECT_EQ(Carried(2), "none");
    SearchPathDelete(0, 1);
    // The background goes empty under its own name, the part's picture once.
    const std::string bytes = ReadWholeFile(saved);
    EXPECT_NE(bytes.find(Le32(8) + "back.bmp" + Le32(0)), std::string::npos);
    EXPECT_EQ(bytes.find(picture), bytes.rfind(picture));

    std::filesystem::remove_all(taken);
    std::filesystem::remove_all(work);
    std::filesystem::create_directory(work);
    ASSERT_EQ(Vxi_Initialize(), 0);
    ASSERT_EQ(Load(-1, saved), 0);
    const auto unread = [](int32_t position) {
        char* name = nullptr;
        int32_t kind = 0, error = 0;
        if (Vxi_GetUnreadImage(position, &name, &kind, &error) != 0) return std::string("none");
        return Take(name) + " (" + std::to_string(kind) + ")";
    };
    EXPECT_EQ(unread(0), bell + " (5)");
    EXPECT_EQ(unread(1), back + " (2)");
    EXPECT_EQ(unread(2), "none");
    const int32_t loaded = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 1));
    char* name = nullptr;
    ASSERT_EQ(Vxi_GetTextureFilename(ModelAt(loaded)->shape(0)->texture, &name), 0);
    EXPECT_EQ(ReadWholeFile(NativePath(Take(name))), picture);
    int32_t on = 0;
    ASSERT_EQ(Vxi_GetSound(loaded, 0, &on, &name), 0);
    EXPECT_EQ(ReadWholeFile(NativePath(Take(name))), sound);
}

// A sound of an event switched off is not carried, and its name is the
// name of no file the save carries, unless it is that very file (another
// event rings the same file).
TEST_F(SceneFiles, ASoundSwitchedOffKeepsItsNameForItsOwnFile) {
    const std::string door = dir.write("taken/door.wav", Wave("rung"));
    const std::string other = dir.write("other/door.wav", Wave("kept"));
    struct Case {
        const char* what;
        std::string off;  // the sound of the event switched off
        const char* carried;
    } cases[] = {{"the same file", door, "door.wav"}, {"another file", other, "door_2.wav"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Vxi_Initialize(), 0);
        const int32_t m = Vxi_CreateModel();
        Box(m, {0, 0, 0}, {1, 1, 1}, "bell");
        ASSERT_EQ(Vxi_CreateNewAction(m), 0);
        ASSERT_EQ(Vxi_SetSoundSwitch(m, 1), 0);
        ASSERT_EQ(Vxi_SetSound(m, 0, 1, door.c_str()), 0);
        ASSERT_EQ(Vxi_SetSound(m, 1, 0, c.off.c_str()), 0);
        Child(0, "bell", m, {0, 0, 0});
        Save(0, "bell.vxs", kSaveEmbedSounds);
        EXPECT_EQ(Carried(0), door + " as " + c.carried + " (1)");
        EXPECT_EQ(Carried(1), "none");
    }
}

// A sound the file carries that cannot be taken out of it (a damaged
// archive, bytes that are no wave, or a wave cut short, whose RIFF size
// runs past what is carried) costs the scene only that sound, in a scene
// and a parts file alike: nothing is written for it, the load names it by
// its carried name, and the action keeps its name and its switch, so that
// the sound plays once it is put back; where the sound still lies at its
// place, the action plays that file, whole. Saved again, the file carries
// nothing in its place.
TEST_F(SceneFiles, ACarriedSoundThatCannotBeTakenOutCostsOnlyThatSound) {
    const vx::EventSoundPlayer oldPlayer = g_eventSoundPlayer;
    g_eventSoundPlayer = RecordPlayed;
    const std::string door = Wave(std::string(300, '\x80'));
    for (const CarriedDamage& d : kCarriedDamages)
        for (const bool originalThere : {false, true}) {
            SCOPED_TRACE(std::string(d.what) + (originalThere ? ", original there" : ", original gone"));
            ASSERT_EQ(Vxi_Initialize(), 0);
            const std::string sound = dir.write("snd/door.wav", door);
            Scene s = Build();
            ASSERT_EQ(Vxi_CreateNewAction(s.b), 0);
            ASSERT_EQ(Vxi_SetSoundSwitch(s.b, 1), 0);
            ASSERT_EQ(Vxi_SetSound(s.b, 0, 1, sound.c_str()), 0);
            const int32_t flags = kSaveEmbedSounds | (d.packed() ? kSavePackSounds : 0);
            const std::string file = Save(0, "carried.vxs", flags);
            WriteFileBytes(file, DamageCarried(ReadWholeFile(file), "door.wav", door, d));
            // On another machine: the sound is nowhere else.
            if (!originalThere) std::filesystem::remove(sound);

            for (const int32_t into : {-1, 0}) {
                SCOPED_TRACE(into == -1 ? "scene" : "parts file");
                ASSERT_EQ(Vxi_Initialize(), 0);
                const int32_t top = Load(into, file);
                ASSERT_GE(top, 0);
                const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(top, 2));
                int32_t on = 0;
                char* name = nullptr;
                ASSERT_EQ(Vxi_GetSound(model, 0, &on, &name), 0);
                EXPECT_EQ(on, 1);
                EXPECT_EQ(Take(name), sound);
                EXPECT_FALSE(std::filesystem::exists(work + "/door.wav"));
                int32_t kind = 0, error = 0;
                ASSERT_EQ(Vxi_GetUnreadImage(0, &name, &kind, &error), 0);
                EXPECT_EQ(Take(name), "door.wav");
                EXPECT_EQ(kind, 4);
                EXPECT_EQ(error, d.error);
                if (originalThere) {
                    EXPECT_EQ(Vxi_GetUnreadImage(1, &name, &kind, &error), -1);
                    Take(name);
                    // The sound at its place plays, whole.
                    g_played.clear();
                    ModelAt(model)->action()->playEventSound(0);
                    ASSERT_EQ(g_played.size(), 1u);
                    EXPECT_EQ(ReadWholeFile(NativePath(g_played[0])), door);
                    continue;
                }
                // The action's sound, found nowhere, is named too.
                ASSERT_EQ(Vxi_GetUnreadImage(1, &name, &kind, &error), 0);
                EXPECT_EQ(Take(name), sound);
                EXPECT_EQ(kind, 5);
                EXPECT_EQ(error, -1);
                EXPECT_EQ(Vxi_GetUnreadImage(2, &name, &kind, &error), -1);
                Take(name);
                if (into != -1) continue;

                // Saved again: the sound block is empty, and the action names it.
                const std::string again = ReadWholeFile(Save(0, "again.vxs", flags));
                EXPECT_NE(again.find("a comment" + Le32(10) + Le32(flags) + Le32(0)), std::string::npos);
                EXPECT_NE(again.find(Le32(static_cast<int32_t>(sound.size())) + sound), std::string::npos);
                // Put back, it plays.
                dir.write("snd/door.wav", door);
                g_played.clear();
                ModelAt(model)->action()->playEventSound(0);
                EXPECT_EQ(g_played, std::vector<std::string>{sound});
                std::filesystem::remove(sound);
            }
            for (const auto& e : std::filesystem::directory_iterator(work)) std::filesystem::remove(e.path());
        }
    g_eventSoundPlayer = oldPlayer;
}

// A background picture or an action's sound found nowhere, or there but not
// to be opened (a folder, a pipe, no read permission), keeps its name and
// its switch: the load names it (the pipe is never opened), and saved again
// the scene is the file it was read from. A copy of the part keeps it too.
TEST_F(SceneFiles, ABackgroundOrSoundThatCannotBeOpenedKeepsItsName) {
    const std::string door = Wave("knock"), site = MakeBmpFilled(8, 8, 0x102030);
    for (const char* fault : {"missing", "a folder", "a pipe", "no read permission"}) {
        SCOPED_TRACE(fault);
        ASSERT_EQ(Vxi_Initialize(), 0);
        const std::string sound = dir.write("snd/door.wav", door), picture = dir.write("pics/site.bmp", site);
        Scene s = Build();
        ASSERT_EQ(Vxi_CreateNewAction(s.b), 0);
        ASSERT_EQ(Vxi_SetSoundSwitch(s.b, 1), 0);
        ASSERT_EQ(Vxi_SetSound(s.b, 1, 1, sound.c_str()), 0);
        ASSERT_EQ(Vxi_SetBackImage(picture.c_str()), 0);
        const std::string file = Save(0, "kept.vxs", 0);
        const std::string bytes = ReadWholeFile(file);
        for (const std::string& path : {sound, picture}) {
            const std::string what = fault;
            if (what == "no read permission") {
                ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
                continue;
            }
            std::filesystem::remove(path);
            if (what == "a folder") std::filesystem::create_directory(path);
            if (what == "a pipe") {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            }
        }
        const bool missing = std::string(fault) == "missing";

        ASSERT_EQ(Vxi_Initialize(), 0);
        {
            ScopedOwnerPermissions owner;  // the rights bind root too
            ASSERT_EQ(Load(-1, file), 0);
        }
        const auto unread = [](int32_t position, int32_t& kind, int32_t& error) {
            char* name = nullptr;
            if (Vxi_GetUnreadImage(position, &name, &kind, &error) != 0) return std::string("none");
            return Take(name);
        };
        int32_t kind = 0, error = 0;
        EXPECT_EQ(unread(0, kind, error), sound);
        EXPECT_EQ(kind, 5);
        EXPECT_EQ(error, missing ? -1 : -11);
        EXPECT_EQ(unread(1, kind, error), picture);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(error, missing ? -1 : -11);
        EXPECT_EQ(unread(2, kind, error), "none");

        const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 2));
        int32_t on = 0, mode = 0;
        char* name = nullptr;
        ASSERT_EQ(Vxi_GetSound(model, 1, &on, &name), 0);
        EXPECT_EQ(on, 1);
        EXPECT_EQ(Take(name), sound);
        ASSERT_EQ(Vxi_GetBackInfo(&on, &mode, &name), 0);
        EXPECT_EQ(on, 1);
        EXPECT_EQ(Take(name), picture);
        std::unique_ptr<Vxc_Action> copy(ModelAt(model)->action()->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->soundFile(1), sound);
        EXPECT_EQ(copy->eventSwitch(1), 1);

        EXPECT_EQ(ReadWholeFile(Save(0, "again.vxs", 0)), bytes);

        // A parts file names its sound; its background is not the scene's.
        ASSERT_EQ(Vxi_Initialize(), 0);
        {
            ScopedOwnerPermissions owner;
            ASSERT_GT(Load(0, file), 0);
        }
        EXPECT_EQ(unread(0, kind, error), sound);
        EXPECT_EQ(unread(1, kind, error), "none");
        for (const std::string& path : {sound, picture}) std::filesystem::remove(path);
    }
}

// ---- parts files and units ------------------------------------------------------------

TEST_F(SceneFiles, PartsFileInAnotherUnitIsScaledAndLeavesTheSceneAlone) {
    Vxi_SetUnit(2);  // metres
    int32_t m = Vxi_CreateModel();
    Box(m, {0.5f, 0, 0}, {1, 2, 3}, "crate", 0.0f);
    int32_t p = Child(0, "crate parts", m, {1, 2, 3});
    const std::string a = Save(p, "crate.qvm", 0);

    ASSERT_EQ(Vxi_Initialize(), 0);
    Vxi_SetUnit(1);  // centimetres
    Build();
    Vxi_SetUnit(1);
    const std::string sceneBefore = DumpScene(0);
    const int32_t parent = Vxi_GetChildPartsIndex(0, 1);
    const int32_t top = Load(parent, a);
    ASSERT_GT(top, 0);
    EXPECT_EQ(Vxi_GetParentPartsIndex(top), parent);
    float pos[3], rot[3], size[3];
    ASSERT_EQ(Vxi_GetPartsOffset(top, pos, rot, size), 0);
    EXPECT_FLOAT_EQ(pos[0], 100.0f);
    EXPECT_FLOAT_EQ(pos[2], 300.0f);
    float lo[3], hi[3];
    int32_t model = Vxi_GetPartsModelIndex(top);
    ASSERT_EQ(Vxi_GetShapeBoundary(model, 0, 0, lo), 0);
    ASSERT_EQ(Vxi_GetShapeBoundary(model, 0, 1, hi), 0);
    EXPECT_NEAR(hi[0] - lo[0], 100.0f, 1e-3);
    EXPECT_NEAR(hi[2] - lo[2], 300.0f, 1e-3);
    EXPECT_NEAR(hi[0] + lo[0], 100.0f, 1e-3);  // centred at 0.5 m
    // Unit, lights, views and draw settings are the scene's own.
    Vxi_DeleteParts(top);
    EXPECT_EQ(DumpScene(0), sceneBefore);
}

// ---- older layouts ------------------------------------------------------------------------

// Writes the plain (unkeyed) layouts of versions 8 and older from their
// record layouts: root -> "door" (model "frame", one box, colour "oak") and
// "window" (the same model), a route from door to window, one light, one
// registered and one current view, the draw settings.
TEST_F(SceneFiles, OlderLayoutsLoad) {
    for (int32_t version : {8, 4, 3, 2}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(Vxi_Initialize(), 0);
        const std::string path = dir.write("old.vxs", OldLayout(version).build());
        std::string comment;
        ASSERT_EQ(Load(-1, path, 0, &comment), 0);
        EXPECT_EQ(comment, "old");
        ASSERT_EQ(Vxi_GetChildPartsNum(0), 2);
        int32_t door = Vxi_GetChildPartsIndex(0, 0), window = Vxi_GetChildPartsIndex(0, 1);
        char* name = nullptr;
        Vxi_GetPartsName(window, &name);
        EXPECT_EQ(Take(name), "window");
        int32_t m = Vxi_GetPartsModelIndex(door);
        EXPECT_EQ(Vxi_GetPartsModelIndex(window), m);
        EXPECT_EQ(UsedModels(), 1);
        float lo[3], hi[3];
        ASSERT_EQ(Vxi_GetShapeBoundary(m, 0, 0, lo), 0);
        ASSERT_EQ(Vxi_GetShapeBoundary(m, 0, 1, hi), 0);
        EXPECT_NEAR(hi[1] - lo[1], 20.0f, 1e-4);
        EXPECT_NEAR(hi[0] + lo[0], 10.0f, 1e-4);
        const Vxc_Color* oak = g_colorIndex.color(Vxi_GetShapeColor(m, 0));
        ASSERT_NE(oak, nullptr);
        EXPECT_STREQ(oak->name, "oak");
        EXPECT_FLOAT_EQ(oak->values.diffuse[1], 0.4f);
        EXPECT_EQ(PartsAt(door)->routeCount(), version >= 4 ? 1 : 0);
        if (version >= 4) {
            EXPECT_EQ(PartsAt(door)->getRouteTarget(0), window);
        }
        EXPECT_STREQ(g_lightIndex.light(0)->name, "sun");
        EXPECT_EQ(g_lightIndex.light(0)->on, 1);
        EXPECT_STREQ(g_viewIndex.view(1, 0)->name, "hall");
        EXPECT_EQ(EngineState.unit, 1);
        EXPECT_FLOAT_EQ(EngineState.gridInterval, 20.0f);
        EXPECT_FLOAT_EQ(EngineState.baseSize, version >= 4 ? 200.0f : 100.0f);
        EXPECT_FLOAT_EQ(EngineState.fixedFar, version >= 8 ? 60.0f : 42.5f);
    }
}

TEST_F(SceneFiles, Version9FaceCountsAreRecognisedFromTheData) {
    Build();
    const std::string before = DumpScene(0);
    std::string bytes = ReadWholeFile(Save(0, "a.vxs", 0));
    // A version-9 writer that stored face counts: the same records without
    // the level-10 record of the draw settings.
    const std::size_t versionAt = 64 + 4 + std::strlen("a comment");
    ASSERT_EQ(bytes.substr(versionAt, 4), Le32(10));
    bytes.replace(versionAt, 4, Le32(9));
    std::size_t last = bytes.rfind("%KEY10");
    ASSERT_EQ(bytes.substr(last + 12, 6), "%YEK10");
    bytes.erase(last, 20);
    for (const char* folder : {"plain", "TRY"}) {
        ASSERT_EQ(Vxi_Initialize(), 0);
        const std::string path = dir.write(std::string(folder) + "/nine.vxs", bytes);
        ASSERT_EQ(Load(-1, path), 0) << folder;
        EXPECT_EQ(DumpScene(0), before) << folder;
    }
}

// ---- damaged files ------------------------------------------------------------------------

// A load that fails anywhere leaves the scene exactly as it was. The scene
// loaded into differs from the file in every table, so that a table the
// load overwrote and did not put back shows. The listing leaves out the
// faces' vertices (which follow from the shapes' values) and adds every
// slot of the colour, texture and image tables.
const SceneDumpOptions kTables{true, false, true};

TEST_F(SceneFiles, EveryCutFileFailsAndLeavesTheSceneAsItWas) {
    Scene s = Build();
    const std::string thumb = MakeBmpFilled(2, 2, 0);
    const std::string scene = ReadWholeFile(Save(0, "scene.vxs", 0, thumb));
    // Carried files are written out (and synced) while they are read: the
    // file with them is cut only up to a little behind its image block.
    const std::string carrying = ReadWholeFile(Save(0, "carrying.vxs", kSaveEmbedImages));
    const std::size_t blockEnd = carrying.find("%KEY09AA");
    ASSERT_NE(blockEnd, std::string::npos);
    const std::string partsFile = ReadWholeFile(Save(s.p3, "parts.qvm", 0));

    ASSERT_EQ(Vxi_Initialize(), 0);
    const int32_t other = BuildOther();
    const std::string before = DumpScene(0, kTables);
    const std::string cut = dir / "cut.vxs";
    struct Case {
        const char* what;
        const std::string& bytes;
        std::size_t end;
        int32_t parts;
        int32_t offset;
    };
    const Case cases[] = {
        {"scene", scene, scene.size(), -1, static_cast<int32_t>(thumb.size())},
        {"scene carrying images", carrying, blockEnd + 64, -1, 0},
        {"parts file", partsFile, partsFile.size(), other, 0},
    };
    for (const Case& c : cases) {
        for (std::size_t n = 0; n < c.end; ++n) {
            WriteFileBytes(cut, c.bytes.substr(0, n));
            const int32_t rc = Load(c.parts, cut, c.offset);
            ASSERT_LT(rc, 0) << c.what << " " << n;
            ASSERT_EQ(g_lastErrorCode, rc) << c.what << " " << n;
            ASSERT_EQ(DumpScene(0, kTables), before) << c.what << " " << n;
        }
    }
}

TEST_F(SceneFiles, DamagedCountsGiveANegativeCodeAndLeaveTheSceneAsItWas) {
    Build();
    const std::string bytes = ReadWholeFile(Save(0, "scene.vxs", 0));
    const std::string carrying = ReadWholeFile(Save(0, "carrying.vxs", kSaveEmbedImages));
    const std::string path = dir / "bad.vxs";
    ASSERT_EQ(Vxi_Initialize(), 0);
    int32_t other = BuildOther();
    std::string before = DumpScene(0, kTables);
    // Every aligned word of the file replaced by values that break counts.
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        for (int32_t bad : {-1, 0x7FFFFFFF, 0xFFFF, -0x10000}) {
            std::string b = bytes;
            b.replace(at, 4, Le32(bad));
            WriteFileBytes(path, b);
            const int32_t target = (at / 4) % 2 ? -1 : other;
            const int32_t rc = Load(target, path);
            if (rc >= 0) {
                // Read as something else that still fits: start over.
                ASSERT_EQ(Vxi_Initialize(), 0);
                other = BuildOther();
                before = DumpScene(0, kTables);
                continue;
            }
            ASSERT_EQ(DumpScene(0, kTables), before) << at << " " << bad;
        }
    }

    struct Case {
        const char* what;
        std::size_t at;
        int32_t value;
        int32_t code;
    };
    const std::size_t versionAt = 64 + 4 + std::strlen("a comment");
    const Case cases[] = {
        {"version 11", versionAt, 11, VXE_VERSION_TOO_NEW},
        {"negative version", versionAt, -3, VXE_VERSION_TOO_NEW},
        {"comment longer than the file", 64, 1 << 30, VXE_DAMAGED},
        {"image count beyond the file", versionAt + 8, 1 << 28, VXE_SHORT_READ},
    };
    for (const Case& c : cases) {
        std::string b = carrying;
        b.replace(c.at, 4, Le32(c.value));
        WriteFileBytes(path, b);
        EXPECT_EQ(Load(-1, path), c.code) << c.what;
        EXPECT_EQ(g_lastErrorCode, c.code) << c.what;
        EXPECT_EQ(DumpScene(0, kTables), before) << c.what;
    }
    EXPECT_EQ(Load(-1, dir / "missing.vxs"), VXE_CANNOT_OPEN);
    EXPECT_EQ(Load(999, path), VXE_BAD_INDEX);
}

// ---- saving -----------------------------------------------------------------------------

TEST_F(SceneFiles, SavingReplacesEverythingBehindTheThumbnail) {
    Build();
    const std::string thumb = MakeBmpFilled(4, 4, 0xABCDEF);
    const std::string fresh = ReadWholeFile(Save(0, "fresh.vxs", 0, thumb));
    // An older, longer file behind the same thumbnail leaves nothing behind.
    const std::string target = dir.write("old.vxs", thumb + std::string(200000, 'x'));
    ASSERT_EQ(Vxi_SaveFile(0, target.c_str(), "a comment", static_cast<int32_t>(thumb.size()), 0), 0);
    EXPECT_EQ(ReadWholeFile(target), fresh);
    // An offset beyond the file: -14, the file as it was.
    const std::string small = dir.write("small.vxs", "tiny");
    EXPECT_EQ(Vxi_SaveFile(0, small.c_str(), "", 10, 0), VXE_SEEK);
    EXPECT_EQ(g_lastErrorCode, VXE_SEEK);
    EXPECT_EQ(ReadWholeFile(small), "tiny");
    EXPECT_EQ(Vxi_SaveFile(77, small.c_str(), "", 0, 0), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_SaveFile(0, (dir / "no/folder.vxs").c_str(), "", 0, 0), VXE_CANNOT_OPEN);
}

int FailingSave(void* arg) {
    const std::string& target = *static_cast<const std::string*>(arg);
    const std::string old = ReadFileBytes(target);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{512, 512};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    int32_t rc = Vxi_SaveFile(0, target.c_str(), "", 0, 0);
    if (rc != VXE_SHORT_WRITE) return 11;
    return ReadFileBytes(target) == old ? 0 : 12;
}

TEST_F(SceneFiles, AFailedSaveLeavesTheOldFileWhole) {
    Build();
    std::string target = dir.write("keep.vxs", "the old scene");
    EXPECT_EQ(RunInChild(FailingSave, &target), 0);
    EXPECT_EQ(ReadWholeFile(target), "the old scene");
}

// A save of several megabytes passes many write buffers and asks the disk
// to start on its bytes several times before it is done; each of those
// steps keeps the bytes, and a failure after some of them still leaves the
// old file whole.
struct LargeSave {
    std::string target;
    rlimit limit;
};

int FailingLargeSave(void* arg) {
    const LargeSave& s = *static_cast<const LargeSave*>(arg);
    const std::string old = ReadFileBytes(s.target);
    std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &s.limit) != 0) return 10;
    if (Vxi_SaveFile(0, s.target.c_str(), "", 0, 0) != VXE_SHORT_WRITE) return 11;
    return ReadFileBytes(s.target) == old ? 0 : 12;
}

TEST_F(SceneFiles, ALargeSaveReadsBackAsWrittenAndAFailureHalfWayKeepsTheOldFile) {
    constexpr int32_t kBoxes = 9000;
    const int32_t red = Colour("red", 1.0f, 0.5f);
    for (int32_t m = -1, i = 0; i < kBoxes; ++i) {
        if (i % 50 == 0) {
            m = Vxi_CreateModel();
            Child(0, "row", m, {0, float(i / 50), 0});
        }
        const int32_t b = Box(m, {float(i % 50), 0.5f * float(i % 7), 0}, {1, 2, 3}, "box", float(i % 13));
        EXPECT_EQ(Vxi_SetShapeColor(m, b, red), 0);
    }
    const std::string a = Save(0, "large.vxs", 0);
    const std::string bytes = ReadWholeFile(a);
    ASSERT_GT(bytes.size(), std::size_t{3} << 20);

    ASSERT_EQ(Vxi_Initialize(), 0);
    ASSERT_EQ(Load(-1, a), 0);
    EXPECT_EQ(Vxi_GetChildPartsNum(0), kBoxes / 50);
    EXPECT_EQ(ReadWholeFile(Save(0, "again.vxs", 0)), bytes);

    LargeSave failing{a, {std::size_t{2} << 20, std::size_t{2} << 20}};
    EXPECT_EQ(RunInChild(FailingLargeSave, &failing), 0);
    EXPECT_EQ(ReadWholeFile(a), bytes);
}

TEST_F(SceneFiles, OlderLayoutOnRequestAndTheFileComment) {
    Build();
    const std::string thumb = MakeBmpFilled(2, 2, 0);
    const std::string old = Save(0, "old.vxs", kSaveVersion8 | 7, thumb, Sjis("古い").c_str());
    const std::string bytes = ReadWholeFile(old);
    const std::size_t at = thumb.size() + 64 + 4 + Sjis("古い").size();
    EXPECT_EQ(bytes.substr(at, 8), Le32(8) + Le32(3));

    char* header = nullptr;
    char* comment = nullptr;
    EXPECT_EQ(Vxi_GetFileComment(old.c_str(), static_cast<int32_t>(thumb.size()), &header, &comment), 8);
    EXPECT_EQ(Take(header), FileHeaderText());
    EXPECT_EQ(Take(comment), Sjis("古い"));

    const std::string none = Save(0, "none.vxs", 0, "", "");
    StrToCallerBstr(&comment, "stale");
    EXPECT_EQ(Vxi_GetFileComment(none.c_str(), 0, &header, &comment), 10);
    EXPECT_EQ(Take(comment), "");
    EXPECT_EQ(ReadWholeFile(none).substr(64, 8), Le32(0) + Le32(10));

    std::string newer = ReadWholeFile(none);
    newer.replace(68, 4, Le32(11));
    const std::string path = dir.write("newer.vxs", newer);
    EXPECT_EQ(Vxi_GetFileComment(path.c_str(), 0, &header, &comment), VXE_VERSION_TOO_NEW);
    EXPECT_EQ(Take(header).size(), 64u);
    EXPECT_EQ(Vxi_GetFileComment(path.c_str(), 5000, &header, &comment), VXE_SHORT_READ);
    EXPECT_EQ(Vxi_GetFileComment((dir / "missing").c_str(), 0, &header, &comment), VXE_CANNOT_OPEN);
    Take(header);
    Take(comment);
}

// Bytes of another kind where a scene's header belongs say so; only a file
// with a header whose version is above this reader's is too new, for the
// loader and the comment reader alike.
TEST_F(SceneFiles, OtherBytesAreNoDataFileAndOnlyAHeaderedNewerFileIsTooNew) {
    Build();
    const std::string real = ReadWholeFile(Save(0, "real.vxs", 0, "", ""));
    std::string newer = real;
    newer.replace(68, 4, Le32(11));
    std::string noise(4096, '\0');
    uint32_t seed = 12345;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    std::string png = "\x89PNG\r\n\x1a\n" + std::string(200, 'x');
    std::string zeros = std::string(64, '\0') + real.substr(64);
    struct Case {
        const char* what;
        const std::string& bytes;
        int32_t code;
    };
    const Case cases[] = {
        {"random bytes", noise, VXE_NOT_DATA_FILE},
        {"a picture", png, VXE_NOT_DATA_FILE},
        {"a zeroed header", zeros, VXE_NOT_DATA_FILE},
        {"a newer version", newer, VXE_VERSION_TOO_NEW},
    };
    ASSERT_EQ(Vxi_Initialize(), 0);
    const int32_t other = BuildOther();
    const std::string before = DumpScene(0, kTables);
    for (const Case& c : cases) {
        const std::string path = dir.write("other.vxs", c.bytes);
        EXPECT_EQ(Load(-1, path), c.code) << c.what;
        EXPECT_EQ(Load(other, path), c.code) << c.what;
        EXPECT_EQ(DumpScene(0, kTables), before) << c.what;
        char* header = nullptr;
        char* comment = nullptr;
        EXPECT_EQ(Vxi_GetFileComment(path.c_str(), 0, &header, &comment), c.code) << c.what;
        Take(header);
        Take(comment);
    }
}

TEST_F(SceneFiles, UsedFileListsNameTheSavedImages) {
    Scene s = Build();
    const std::string tex = dir / "tex.txt", snd = dir / "snd.txt";
    ASSERT_EQ(Vxi_GetUsingFileList(s.p3, tex.c_str(), snd.c_str()), 0);
    const std::string list = ReadWholeFile(tex);
    EXPECT_EQ(list.substr(0, 2), "2\n");  // p3 shows the tile face and, through p4, the wood
    EXPECT_NE(list.find("wood.bmp"), std::string::npos);
    EXPECT_NE(list.find("tile.bmp"), std::string::npos);
    ASSERT_EQ(Vxi_GetUsingFileList(s.p1, tex.c_str(), snd.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(tex).substr(0, 2), "1\n");
}

// One image of the list is pointed at another name by its number, the
// others stay; a sound is pointed at another name by the file it resolves
// to, and back by its new name. A number the subtree does not use is -2.
TEST_F(SceneFiles, OneUsedFileIsPointedAtAnotherName) {
    Scene s = Build();
    dir.write("snd/ring.wav", "RIFF");
    ASSERT_EQ(Vxi_CreateNewAction(s.b), 0);
    ASSERT_EQ(Vxi_SetSound(s.b, 0, 1, (dir / "snd/ring.wav").c_str()), 0);
    const std::string tex = dir / "tex.txt", snd = dir / "snd.txt";
    ASSERT_EQ(Vxi_GetUsingFileList(0, tex.c_str(), snd.c_str()), 0);
    // "2\n", then "%6d  name" for the wood and the tile.
    const std::string list = ReadWholeFile(tex);
    const int32_t wood = std::stoi(list.substr(2, 6));
    const int32_t tile = std::stoi(list.substr(list.find('\n', 2) + 1, 6));
    ASSERT_EQ(Vxi_ChangeTextureFile(0, wood, "D:\\new\\oak.bmp"), 0);
    ASSERT_EQ(Vxi_GetUsingFileList(0, tex.c_str(), snd.c_str()), 0);
    const std::string changed = ReadWholeFile(tex);
    EXPECT_NE(changed.find("D:\\new\\oak.bmp"), std::string::npos) << changed;
    EXPECT_NE(changed.find(lib + "/tile.bmp"), std::string::npos) << changed;
    EXPECT_EQ(changed.find(lib + "/wood.bmp"), std::string::npos) << changed;
    EXPECT_EQ(Vxi_ChangeTextureFile(s.p1, tile, "x.bmp"), -2);  // p1 shows only the wood
    EXPECT_EQ(Vxi_ChangeTextureFile(0, 999, "x.bmp"), -2);

    const auto sound = [&] {
        int32_t on = 0;
        char* name = nullptr;
        EXPECT_EQ(Vxi_GetSound(s.b, 0, &on, &name), 0);
        return Take(name);
    };
    const std::string ring = dir / "snd/ring.wav";
    ASSERT_EQ(Vxi_ChangeSoundFile(0, ring.c_str(), "E:\\bells\\ring.wav"), 0);
    EXPECT_EQ(sound(), "E:\\bells\\ring.wav");
    ASSERT_EQ(Vxi_ChangeSoundFile(0, "E:\\bells\\ring.wav", ring.c_str()), 0);
    EXPECT_EQ(sound(), ring);
}

// A scene names its texture, background, sound and attribute file without
// the library folder they lie in, and only then: a folder whose name merely
// begins the files' folder, differs from it in letter case only, or is a
// file itself is not theirs, and a double-byte character is never split.
// Opened again every file is found as it was; a scene that names them
// relative to their folder finds them in another library folder too.
TEST_F(SceneFiles, NamesAreStoredBehindAWholeLibraryFolderOnly) {
    struct Case {
        const char* what;
        std::string library;  // row 1, below the tree; "" is each file itself
        std::string folder;   // the files' folder, below the tree
        bool relative;        // stored without that folder
    };
    const Case cases[] = {
        {"a folder whose name begins the files' folder", "x/tex", "x/textures", false},
        {"the files' folder with a closing separator", "x/tex/", "x/tex", true},
        {"the files' folder without one", "x/tex", "x/tex", true},
        {"a folder that differs from the files' folder in letter case", "x/Tex", "x/tex", false},
        {"a library folder that is the file itself", "", "x/tex", false},
        {"a double-byte folder name whose last byte is a '\\'", "x/表", "x/表示", false},
        {"that folder holding the files", "x/表", "x/表", true},
        {"that folder with a closing separator", "x/表/", "x/表", true},
        {"a double-byte name whose second byte is a letter of another case", "x/ア", "x/ヂ", false},
    };
    const char* const files[] = {"a.bmp", "sky.bmp", "door.wav", "plan.txt"};
    const auto put = [&](const std::string& folder, uint32_t colour) {
        dir.write(folder + "/a.bmp", MakeBmpFilled(4, 4, colour));
        dir.write(folder + "/sky.bmp", MakeBmpFilled(2, 2, colour));
        dir.write(folder + "/door.wav", "RIFF");
        dir.write(folder + "/plan.txt", "plan");
    };
    for (const char* folder : {"x/textures", "x/tex", "x/表示", "x/表", "x/ヂ"}) put(folder, 0x804020);
    put("x/Tex", 0x00FF00);  // other files of the same names
    put("moved", 0x2040FF);
    const std::string moved = Sjis(dir / "moved/");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string full[4];
        for (int i = 0; i < 4; ++i) full[i] = Sjis(dir / (c.folder + "/" + files[i]));
        const auto library = [&](const std::string& only) {
            SearchPathClear(0);
            SearchPathClear(1);
            SearchPathInsert(0, 0, work.c_str());
            if (!only.empty()) {
                SearchPathInsert(1, 0, only.c_str());
            } else if (!c.library.empty()) {
                SearchPathInsert(1, 0, Sjis(dir / c.library).c_str());
            } else {
                for (const std::string& f : full) SearchPathInsert(1, 0xFFFF, f.c_str());
            }
        };

        ASSERT_EQ(Vxi_Initialize(), 0);
        library("");
        const int32_t model = Vxi_CreateModel();
        ASSERT_EQ(Vxi_AddModel(Vxi_CreateChildParts(0), model), 0);
        const int32_t shape = Vxi_CreateShape(model, kShapeBox);
        const int32_t texture = Vxi_CreateTexture(full[0].c_str());
        ASSERT_GE(texture, 0);
        ASSERT_EQ(Vxi_SetShapeTexture(model, shape, texture), 0);
        ASSERT_EQ(Vxi_SetBackImage(full[1].c_str()), 0);
        const int32_t on = 1, mode = 0;
        ASSERT_EQ(Vxi_SetBackInfo(&on, &mode, full[1].c_str()), 0);
        ASSERT_EQ(Vxi_CreateNewAction(model), 0);
        ASSERT_EQ(Vxi_SetSound(model, 1, 1, full[2].c_str()), 0);
        const int32_t attribute = Vxi_CreateAttribute();
        ASSERT_EQ(Vxi_AddAttribute(model, attribute), 0);
        ASSERT_EQ(Vxi_SetAttribute(attribute, "plan", 0), 0);
        ASSERT_EQ(Vxi_SetObject(attribute, 0, full[3].c_str()), 0);
        const std::string saved = Save(0, "names.vxs", 0);

        const std::string bytes = ReadWholeFile(saved);
        const std::string folder = Sjis(dir / c.folder);
        for (const std::string& f : full) {
            if (c.relative) {
                EXPECT_EQ(bytes.find(folder), std::string::npos) << f;
            } else {
                EXPECT_NE(bytes.find(Le32(static_cast<int32_t>(f.size())) + f), std::string::npos) << f;
            }
        }

        // Opened again with the library, and with another library holding
        // files of the same names.
        std::vector<std::string> libraries{""};
        if (c.relative) libraries.push_back(moved);
        for (const std::string& other : libraries) {
            SCOPED_TRACE(other.empty() ? "the same library" : "another library");
            ASSERT_EQ(Vxi_Initialize(), 0);
            library(other);
            ASSERT_EQ(Load(-1, saved), 0);
            const std::string at = other.empty() ? folder + "/" : other;
            const int32_t m = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
            char* name = nullptr;
            ASSERT_EQ(Vxi_GetTextureFilename(Vxi_GetShapeTexture(m, 0), &name), 0);
            EXPECT_EQ(Take(name), at + files[0]);
            EXPECT_EQ(Vxi_GetUnloadedImageTop(&name), -1);
            Take(name);
            int32_t backOn = 0, backMode = 0;
            ASSERT_EQ(Vxi_GetBackInfo(&backOn, &backMode, &name), 0);
            EXPECT_EQ(Take(name), at + files[1]);
            EXPECT_EQ(backOn, 1);
            int32_t soundOn = 0;
            ASSERT_EQ(Vxi_GetSound(m, 1, &soundOn, &name), 0);
            EXPECT_EQ(Take(name), at + files[2]);
            EXPECT_EQ(soundOn, 1);
            ASSERT_EQ(Vxi_GetObject(Vxi_GetAttributeIndex(m), 0, &name), 0);
            EXPECT_EQ(Take(name), at + files[3]);
        }
    }
}

// A file the scene has and is to carry that is gone when it is saved (a
// texture's picture the scene holds read, the background picture shown,
// the sound of an event switched on) fails the save: the old file stays
// whole and Vxi_GetUncarriedFile names each such file once. A picture the
// scene holds unread (not found when the scene got it) is no such file: it
// goes as an empty entry, as before. Carried, packed and in the older
// layout (which carries no background) alike.
TEST_F(SceneFiles, AFileToCarryThatIsGoneFailsTheSaveAndIsNamed) {
    const int32_t carry = kSaveEmbedImages | kSaveEmbedSounds;
    struct Case {
        const char* what;
        int32_t flags;
    } cases[] = {{"carried", carry},
                 {"packed", carry | kSavePackImages | kSavePackSounds},
                 {"older layout", carry | kSaveVersion8}};
    for (const Case& c : cases) {
        for (const std::string gone : {"lib/wood.bmp", "lib/back.bmp", "snd/ring.wav"}) {
            if ((c.flags & kSaveVersion8) && gone == "lib/back.bmp") continue;
            SCOPED_TRACE(std::string(c.what) + ", " + gone);
            ASSERT_EQ(Vxi_Initialize(), 0);
            dir.write("lib/wood.bmp", MakeBmpFilled(4, 4, 0x804020));
            dir.write("lib/back.bmp", MakeBmpFilled(8, 8, 0x102030));
            dir.write("lib/never.bmp", MakeBmpFilled(2, 2, 0x00FF00));
            dir.write("snd/ring.wav", Wave("ring"));
            Scene s = Build();
            ASSERT_EQ(Vxi_SetBackImage((lib + "/back.bmp").c_str()), 0);
            ASSERT_EQ(Vxi_CreateNewAction(s.b), 0);
            ASSERT_EQ(Vxi_SetSoundSwitch(s.b, 1), 0);
            ASSERT_EQ(Vxi_SetSound(s.b, 0, 1, (dir / "snd/ring.wav").c_str()), 0);
            const int32_t never = Vxi_CreateTexture((lib + "/never.bmp").c_str());
            ASSERT_GE(never, 0);
            SetShapeTexture(s.b, 0, never);
            // Opened again where one of its pictures is missing: the scene
            // holds that one unread, and saves with it all the same.
            const std::string plain = Save(0, "plain.vxs", 0);
            std::filesystem::remove(lib + "/never.bmp");
            ASSERT_EQ(Vxi_Initialize(), 0);
            ASSERT_EQ(Load(-1, plain), 0);
            const std::string house = Save(0, "house.vxs", c.flags);
            EXPECT_EQ(Uncarried(0), "none");
            const std::string before = ReadWholeFile(house);

            std::filesystem::remove(dir / gone);
            EXPECT_EQ(Vxi_SaveFile(0, house.c_str(), "again", 0, c.flags), VXE_CANNOT_OPEN);
            EXPECT_EQ(ReadWholeFile(house), before);
            int32_t error = 0;
            EXPECT_EQ(Uncarried(0, &error), dir / gone);
            EXPECT_EQ(error, ENOENT);
            EXPECT_EQ(Uncarried(1), "none");
            // Without carrying it, or once it is back, the scene saves.
            const int32_t kind = gone == "snd/ring.wav" ? kSaveEmbedSounds : kSaveEmbedImages;
            EXPECT_EQ(Vxi_SaveFile(0, house.c_str(), "again", 0, c.flags & ~kind), 0);
            EXPECT_EQ(Uncarried(0), "none");
            dir.write(gone, gone == "snd/ring.wav" ? Wave("ring") : MakeBmpFilled(4, 4, 0x804020));
            EXPECT_EQ(Vxi_SaveFile(0, house.c_str(), "again", 0, c.flags), 0);
        }
    }
}

// A scene that holds a picture unread (not found when it got it) before
// pictures it read, saved carrying its pictures and loaded again: each
// picture read comes back with its own bytes, and the one held unread
// keeps its name without a file.
TEST_F(SceneFiles, APictureHeldUnreadBeforeThoseReadLeavesThemTheirOwn) {
    const std::string red = MakeBmpFilled(4, 4, 0xFF0000), green = MakeBmpFilled(4, 4, 0x00FF00);
    for (const int32_t flags : {int32_t{kSaveEmbedImages}, kSaveEmbedImages | kSavePackImages, kSaveEmbedImages | kSaveVersion8}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(Vxi_Initialize(), 0);
        dir.write("lib/gone.bmp", MakeBmpFilled(4, 4, 0x0000FF));
        dir.write("lib/red.bmp", red);
        dir.write("lib/green.bmp", green);
        const int32_t model = Vxi_CreateModel();
        ASSERT_GE(Vxi_AddModel(Vxi_CreateChildParts(0), model), 0);
        for (const char* name : {"gone.bmp", "red.bmp", "green.bmp"}) {
            const int32_t texture = Vxi_CreateTexture((lib + "/" + name).c_str());
            ASSERT_GE(texture, 0) << name;
            SetShapeTexture(model, Box(model, {0, 0, 0}, {10, 10, 10}, name), texture);
        }
        // Opened again where the first is missing: the scene holds it unread.
        const std::string plain = Save(0, "plain.vxs", 0);
        std::filesystem::remove(lib + "/gone.bmp");
        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Load(-1, plain), 0);
        const std::string house = Save(0, "house.vxs", flags);
        EXPECT_EQ(Uncarried(0), "none");
        std::filesystem::remove(lib + "/red.bmp");
        std::filesystem::remove(lib + "/green.bmp");
        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Load(-1, house), 0);
        const int32_t loaded = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
        const std::string expected[] = {"", red, green};
        for (int32_t shape = 0; shape < 3; ++shape) {
            char* name = nullptr;
            ASSERT_EQ(Vxi_GetTextureFilename(Vxi_GetShapeTexture(loaded, shape), &name), 0);
            const std::string file = Take(name);
            EXPECT_EQ(shape == 0 ? file : ReadWholeFile(NativePath(file)), shape == 0 ? "gone.bmp" : expected[shape]);
        }
    }
}

// A picture, the background picture or a sound gone from the disk is
// carried from the file that owns it (Vxi_OwnCarriedFiles after a save that
// carried it), by its entry for exactly that name, with its own bytes; a
// file whose entry changed since owns it no more: the save names it
// (-2000) and fails.
// Carried, packed and in the older layout alike.
TEST_F(SceneFiles, AFileGoneFromTheDiskIsCarriedFromTheFileThatOwnsIt) {
    const int32_t carry = kSaveEmbedImages | kSaveEmbedSounds;
    for (const int32_t flags : {carry, carry | kSavePackImages | kSavePackSounds, carry | kSaveVersion8}) {
        for (const std::string gone : {"lib/wood.bmp", "lib/back.bmp", "snd/ring.wav"}) {
            if ((flags & kSaveVersion8) && gone == "lib/back.bmp") continue;
            SCOPED_TRACE(std::to_string(flags) + ", " + gone);
            const std::string picture = MakeBmpFilled(4, 4, 0x804020), back = MakeBmpFilled(8, 8, 0x102030),
                              ring = Wave("ring");
            // The scene: its picture, its background and its sound.
            const auto build = [&] {
                ASSERT_EQ(Vxi_Initialize(), 0);
                dir.write("lib/wood.bmp", picture);
                dir.write("lib/back.bmp", back);
                dir.write("snd/ring.wav", ring);
                const Scene s = Build();
                if (!(flags & kSaveVersion8)) {
                    ASSERT_EQ(Vxi_SetBackImage((lib + "/back.bmp").c_str()), 0);
                }
                ASSERT_EQ(Vxi_CreateNewAction(s.b), 0);
                ASSERT_EQ(Vxi_SetSoundSwitch(s.b, 1), 0);
                ASSERT_EQ(Vxi_SetSound(s.b, 0, 1, (dir / "snd/ring.wav").c_str()), 0);
            };
            build();
            const std::string owner = Save(0, "owner.vxs", flags, "thumbnail");
            ASSERT_GT(Vxi_OwnCarriedFiles(owner.c_str(), 9), 0);
            const std::string name = std::filesystem::path(gone).filename().string();
            const std::string bytes = gone == "lib/wood.bmp" ? picture : gone == "lib/back.bmp" ? back : ring;
            std::filesystem::remove(dir / gone);
            const std::string again = Save(0, "again.vxs", flags);
            EXPECT_EQ(Uncarried(0), "none");
            // Opened, it has its own bytes in the folder it takes out into.
            ASSERT_EQ(Vxi_Initialize(), 0);
            ASSERT_EQ(Load(-1, again), 0);
            EXPECT_EQ(ReadWholeFile(work + "/" + name), bytes);
            std::filesystem::remove(work + "/" + name);

            // The owner's entry changed where it lies: it owns it no more.
            build();
            const std::string plain = Save(0, "plain.vxs", flags & ~(kSavePackImages | kSavePackSounds));
            ASSERT_GT(Vxi_OwnCarriedFiles(plain.c_str(), 0), 0);
            std::filesystem::remove(dir / gone);
            std::string changed = ReadWholeFile(plain);
            const std::size_t at = changed.find(bytes);
            ASSERT_NE(at, std::string::npos);
            changed[at + bytes.size() - 1] ^= 0x55;
            WriteFileBytes(plain, changed);
            EXPECT_EQ(Vxi_SaveFile(0, (dir / "later.vxs").c_str(), "later", 0, flags), VXE_DAMAGED);
            EXPECT_EQ(Uncarried(0), dir / gone);
        }
    }
}

// A sound the scene holds unread (not found when the action got it: at a
// load, or copied with such an action) is no file the scene has: a save
// that carries sounds goes on without it, keeping its name and switch. A
// sound the action got found and that went since fails the save, named
// once however many actions name it; one set again and found is one the
// scene has. Save flag 32 writes the file all the same, naming what it
// lacks, and stays out of the file.
TEST_F(SceneFiles, ASoundHeldUnreadGoesWithoutFailingTheSave) {
    const int32_t carry = kSaveEmbedImages | kSaveEmbedSounds;
    for (const int32_t flags : {carry, carry | kSavePackSounds, carry | kSaveVersion8}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(Vxi_Initialize(), 0);
        const std::string ring = dir.write("snd/ring.wav", Wave("ring"));
        const std::string bell = dir.write("snd/bell.wav", Wave("bell"));
        Scene s = Build();
        ASSERT_EQ(Vxi_CreateNewAction(s.b), 0);
        ASSERT_EQ(Vxi_SetSoundSwitch(s.b, 1), 0);
        ASSERT_EQ(Vxi_SetSound(s.b, 0, 1, ring.c_str()), 0);
        ASSERT_EQ(Vxi_SetSound(s.b, 1, 1, bell.c_str()), 0);
        const std::string plain = Save(0, "plain.vxs", 0);

        // Opened where the bell is missing, and the part copied.
        std::filesystem::remove(bell);
        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Load(-1, plain), 0);
        const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 2));
        ASSERT_GT(Vxi_CopyPartsToBuffer(Vxi_GetChildPartsIndex(0, 2), 0), 0);
        const int32_t pasted = Vxi_PastePartsFromBuffer(0);
        ASSERT_GT(pasted, 0);
        const int32_t copy = Vxi_GetPartsModelIndex(pasted);
        ASSERT_NE(copy, model);
        const auto sound = [](int32_t m, int32_t event) {
            int32_t on = -1;
            char* name = nullptr;
            EXPECT_EQ(Vxi_GetSound(m, event, &on, &name), 0);
            return std::to_string(on) + " " + Take(name);
        };
        for (const int32_t m : {model, copy}) EXPECT_EQ(sound(m, 1), "1 " + bell);

        const std::string house = Save(0, "house.vxs", flags);
        EXPECT_EQ(Uncarried(0), "none");
        const std::string before = ReadWholeFile(house);
        EXPECT_NE(before.find(Le32(static_cast<int32_t>(bell.size())) + bell), std::string::npos);

        // The ring, found at the load, is gone.
        std::filesystem::remove(ring);
        EXPECT_EQ(Vxi_SaveFile(0, house.c_str(), "again", 0, flags), VXE_CANNOT_OPEN);
        EXPECT_EQ(ReadWholeFile(house), before);
        int32_t error = 0;
        EXPECT_EQ(Uncarried(0, &error), ring);
        EXPECT_EQ(error, ENOENT);
        EXPECT_EQ(Uncarried(1), "none");
        const std::string lacking = dir / "lacking.vxs";
        EXPECT_EQ(Vxi_SaveFile(0, lacking.c_str(), "lacking", 0, flags | kSaveDespiteUncarried), 0);
        EXPECT_EQ(Uncarried(0), ring);
        EXPECT_EQ(Uncarried(1), "none");

        // The bell set again where it is found is one the scene has; the
        // copy still holds its own unread.
        dir.write("snd/ring.wav", Wave("ring"));
        dir.write("snd/bell.wav", Wave("bell"));
        ASSERT_EQ(Vxi_SetSound(model, 1, 1, bell.c_str()), 0);
        EXPECT_EQ(Vxi_SaveFile(0, house.c_str(), "again", 0, flags), 0);
        std::filesystem::remove(bell);
        EXPECT_EQ(Vxi_SaveFile(0, house.c_str(), "again", 0, flags), VXE_CANNOT_OPEN);
        EXPECT_EQ(Uncarried(0), bell);
        EXPECT_EQ(Uncarried(1), "none");

        // The file written all the same opens, its flags as asked but 32,
        // its sounds named as the scene held them.
        ASSERT_EQ(Vxi_Initialize(), 0);
        int32_t word = 0;
        ASSERT_EQ(Load(-1, lacking, 0, nullptr, &word), 0);
        EXPECT_EQ(word, flags & ~kSaveVersion8);
        const int32_t loaded = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 2));
        EXPECT_EQ(sound(loaded, 0), "1 " + ring);
        EXPECT_EQ(sound(loaded, 1), "1 " + bell);
        std::filesystem::remove(ring);
    }
}

// A file to carry that is there and opens but cannot be read whole fails
// the save, and Vxi_GetUncarriedFile names it with the system's reason: one
// whose reading fails (the memory file of this process: EIO at its start),
// one too large for the 32-bit size of its entry (a sparse file), and one
// that grows or shrinks between the look at its size and the end of its
// reading (0: no reason told). The old file stays whole; put right, the
// scene saves. The sound of an event and a texture's picture alike, carried
// and packed.
static bool IsFile(int fd, const std::string& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

TEST_F(SceneFiles, AFileToCarryThatCannotBeReadWholeFailsTheSave) {
    static std::string growing;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil;  // the file, as the scene names it
        void (*duringRead)(int fd);
        int32_t code, error;
    };
    const std::string large = dir / "large";
    const Case cases[] = {
        {"a read error",
         [](const std::string& f) {
             std::filesystem::remove(f);
             std::filesystem::create_symlink("/proc/self/mem", f);
         },
         nullptr, VXE_SHORT_READ, EIO},
        {"too large",
         [](const std::string& f) { std::filesystem::resize_file(f, (uint64_t{1} << 31) + 4096); }, nullptr,
         VXE_SHORT_WRITE, EFBIG},
        {"grows while read", [](const std::string& f) { growing = f; },
         [](int fd) {
             if (!IsFile(fd, growing)) return;
             FILE* out = std::fopen(growing.c_str(), "ab");
             std::fputs("more bytes", out);
             std::fclose(out);
         },
         VXE_SHORT_READ, 0},
        {"shrinks while read", [](const std::string& f) { growing = f; },
         [](int fd) {
             if (IsFile(fd, growing)) std::filesystem::resize_file(growing, 10);
         },
         VXE_SHORT_READ, 0},
    };
    const int32_t carry = kSaveEmbedImages | kSaveEmbedSounds;
    for (const Case& c : cases)
        for (const bool sound : {true, false})
            for (const int32_t flags : {carry, carry | kSavePackImages | kSavePackSounds}) {
                SCOPED_TRACE(std::string(c.what) + (sound ? ", sound" : ", picture") + ", flags " +
                             std::to_string(flags));
                ASSERT_EQ(Vxi_Initialize(), 0);
                const std::string ring = dir.write("snd/ring.wav", Wave("ring"));
                const std::string wood = dir.write("pics/wood.bmp", MakeBmpFilled(4, 4, 0x804020));
                Scene s = Build();
                ASSERT_EQ(Vxi_CreateNewAction(s.b), 0);
                ASSERT_EQ(Vxi_SetSoundSwitch(s.b, 1), 0);
                ASSERT_EQ(Vxi_SetSound(s.b, 0, 1, ring.c_str()), 0);
                const int32_t texture = Vxi_CreateTexture(wood.c_str());
                ASSERT_GE(texture, 0);
                SetShapeTexture(s.b, 0, texture);
                const std::string house = Save(0, "house.vxs", flags);
                EXPECT_EQ(Uncarried(0), "none");
                const std::string before = ReadWholeFile(house);

                const std::string& spoilt = sound ? ring : wood;
                c.spoil(spoilt);
                int32_t rc = 0;
                {
                    vx::g_beforeReadIntoMemory = c.duringRead;
                    rc = Vxi_SaveFile(0, house.c_str(), "again", 0, flags);
                    vx::g_beforeReadIntoMemory = nullptr;
                }
                EXPECT_EQ(rc, c.code);
                EXPECT_TRUE(ReadWholeFile(house) == before);
                int32_t error = -1;
                EXPECT_EQ(Uncarried(0, &error), spoilt);
                EXPECT_EQ(error, c.error);
                EXPECT_EQ(Uncarried(1), "none");

                std::filesystem::remove(spoilt);
                dir.write(sound ? "snd/ring.wav" : "pics/wood.bmp",
                          sound ? Wave("ring") : MakeBmpFilled(4, 4, 0x804020));
                EXPECT_EQ(Vxi_SaveFile(0, house.c_str(), "again", 0, flags), 0);
                EXPECT_EQ(Uncarried(0), "none");
            }
}

// The names of the files of a folder, wherever the engine holds them (the
// pictures read or not, the background picture, the sounds of actions in
// the scene and of a model outside it), are pointed at another folder;
// names of other folders stay as they were.
TEST_F(SceneFiles, TheFilesOfAFolderArePointedAtAnother) {
    const std::string from = dir.mkdirs("old work"), to = dir.mkdirs("new work");
    const std::string other = dir.mkdirs("old work2");
    for (const std::string& f : {from, other}) {
        dir.write(std::filesystem::path(f).filename().string() + "/wood.bmp", MakeBmpFilled(4, 4, 0x804020));
        dir.write(std::filesystem::path(f).filename().string() + "/back.bmp", MakeBmpFilled(8, 8, 0x102030));
        dir.write(std::filesystem::path(f).filename().string() + "/ring.wav", "RIFF");
    }
    const auto sound = [](int32_t model) {
        int32_t on = 0;
        char* name = nullptr;
        EXPECT_EQ(Vxi_GetSound(model, 0, &on, &name), 0);
        return Take(name);
    };
    const auto textureFile = [](int32_t texture) {
        char* name = nullptr;
        EXPECT_EQ(Vxi_GetTextureFilename(texture, &name), 0);
        return Take(name);
    };
    const int32_t inScene = Vxi_CreateModel(), outside = Vxi_CreateModel(), elsewhere = Vxi_CreateModel();
    Box(inScene, {0, 0, 0}, {1, 1, 1}, "bell");
    Child(0, "bell", inScene, {0, 0, 0});
    const std::string stored = from + "\\ring.wav";  // a name of either separator
    for (const auto& [model, file] : {std::pair{inScene, stored}, std::pair{outside, from + "/ring.wav"},
                                      std::pair{elsewhere, other + "/ring.wav"}}) {
        ASSERT_EQ(Vxi_CreateNewAction(model), 0);
        ASSERT_EQ(Vxi_SetSound(model, 0, 1, file.c_str()), 0);
    }
    const int32_t wood = Vxi_CreateTexture((from + "/wood.bmp").c_str());
    const int32_t otherWood = Vxi_CreateTexture((other + "/wood.bmp").c_str());
    ASSERT_GE(wood, 0);
    ASSERT_GE(otherWood, 0);
    ASSERT_EQ(Vxi_SetBackImage((from + "/back.bmp").c_str()), 0);

    EXPECT_EQ(Vxi_ChangeFileFolder((from + "/").c_str(), to.c_str()), 4);
    EXPECT_EQ(textureFile(wood), to + "\\wood.bmp");
    EXPECT_EQ(std::string(g_backImage.fileName()), to + "\\back.bmp");
    EXPECT_EQ(sound(inScene), to + "\\ring.wav");
    EXPECT_EQ(sound(outside), to + "\\ring.wav");
    EXPECT_EQ(textureFile(otherWood), other + "/wood.bmp");
    EXPECT_EQ(sound(elsewhere), other + "/ring.wav");
    // Nothing lies in a folder that holds none of them.
    EXPECT_EQ(Vxi_ChangeFileFolder(from.c_str(), other.c_str()), 0);
}

}  // namespace

// ---- geometry of every kind through a file ---------------------------------------------------

namespace {

void PutBits(std::string& out, const Vec3& v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, " %08x,%08x,%08x", std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y),
                  std::bit_cast<uint32_t>(v.z));
    out += buf;
}

// Everything a shape built from its primitive, to the bit: frames, bounds,
// faces (names, vertices, normals, index views, bounds) and outlines
// (points and polylines).
std::string ShapeGeometry(Vxc_Shape& s) {
    std::string out = "kind " + std::to_string(s.kind()) + " frames " + std::to_string(s.faceFrame()) + "/" +
                      std::to_string(s.outlineFrame()) + " state " + std::to_string(s.boundsState()) + " cull " +
                      std::to_string(s.primitive()->cullBackFaces) + "\n placed";
    PutBits(out, s.getBoundVector(0, 1));
    PutBits(out, s.getBoundVector(1, 1));
    out += "\n";
    for (int32_t i = 0; i < s.faceCount(); ++i) {
        const Vxc_FaceBase& f = *s.face(i);
        out += " face " + std::string(f.name()) + " v" + std::to_string(f.vertexCount()) + " bounds";
        PutBits(out, f.boundsMin());
        PutBits(out, f.boundsMax());
        for (int32_t k = 0; k < f.vertexCount(); ++k) PutBits(out, f.vertex(k)), PutBits(out, f.normal(k));
        out += " index";
        for (int32_t k = 0; k < f.indexCount(); ++k) out += " " + std::to_string(f.indexAt(k));
        out += "\n";
    }
    for (int32_t i = 0; i < s.outlineCount(); ++i) {
        const Vxc_PointList& l = *s.outline(i);
        out += " outline p" + std::to_string(l.pointCount()) + " lines";
        for (int32_t k = 0; k < l.polylineCount(); ++k) out += " " + std::to_string(l.polylineSize(k));
        for (int32_t k = 0; k < l.pointCount(); ++k) PutBits(out, l.point(k));
        out += "\n";
    }
    return out;
}

// Faces and triangles (fan triangles of the index views) of a shape.
std::pair<int32_t, int32_t> FaceAndTriangleCount(const Vxc_Shape& s) {
    int32_t triangles = 0;
    for (int32_t i = 0; i < s.faceCount(); ++i) {
        const Vxc_FaceBase& f = *s.face(i);
        for (int32_t t = 0; t < f.indexCount();) {
            const int32_t n = f.indexAt(t);
            triangles += n >= 3 ? n - 2 : 0;
            t += n + 1;
        }
    }
    return {s.faceCount(), triangles};
}

}  // namespace

// A shape of every kind, turned and placed, goes through a scene file: the
// loaded shapes are built placed at once with the very faces, outlines and
// bounds they had, and saving them again gives the same bytes.
TEST_F(SceneFiles, EveryKindLoadsWithTheSameGeometryAndSavesTheSameBytes) {
    const int32_t m = Vxi_CreateModel();
    for (int32_t kind = 0; kind < kShapeKindCount; ++kind) {
        const int32_t s = Vxi_CreateShape(m, kind);
        ASSERT_GE(s, 0) << kind;
        const float p[3] = {float(kind) * 3.0f, -2.0f, 1.5f}, r[3] = {10.0f, -20.0f, float(kind) * 17.0f},
                    z[3] = {2.0f, 3.0f, 1.25f};
        ASSERT_EQ(Vxi_SetShapeOffset(m, s, p, r, z), 0) << kind;
    }
    Child(0, "all kinds", m, {1, 2, 3});
    std::vector<std::string> before;
    std::vector<std::pair<int32_t, int32_t>> counts;
    for (int32_t i = 0; i < kShapeKindCount; ++i) {
        Vxc_Shape& s = *ModelAt(m)->shape(i);
        before.push_back(ShapeGeometry(s));
        counts.push_back(FaceAndTriangleCount(s));
    }
    const std::string a = Save(0, "kinds.vxs", 0);

    ASSERT_EQ(Vxi_Initialize(), 0);
    gl::InstallRecordingBackend();
    const uint64_t builds = g_shapeFaceBuilds;
    ASSERT_EQ(Load(-1, a), 0);
    EXPECT_EQ(g_shapeFaceBuilds - builds, uint64_t(kShapeKindCount));  // one build per shape, placed
    int32_t loaded = -1;
    for (int32_t i = 0; i < g_modelIndex.size(); ++i)
        if (IsModelIndex(i)) loaded = i;
    ASSERT_GE(loaded, 0);
    ASSERT_EQ(ModelAt(loaded)->shapeCount(), kShapeKindCount);
    int32_t withFaces = 0;
    for (int32_t i = 0; i < kShapeKindCount; ++i) {
        SCOPED_TRACE(i);
        Vxc_Shape& s = *ModelAt(loaded)->shape(i);
        EXPECT_EQ(s.faceFrame(), Vxc_Shape::kFramePlaced);
        EXPECT_EQ(s.outlineFrame(), Vxc_Shape::kFramePlaced);
        EXPECT_EQ(FaceAndTriangleCount(s), counts[static_cast<std::size_t>(i)]);
        EXPECT_EQ(ShapeGeometry(s), before[static_cast<std::size_t>(i)]);
        withFaces += s.faceCount() > 0;
    }
    EXPECT_GE(withFaces, 8);  // the fixture really builds geometry
    const std::string b = Save(0, "kinds2.vxs", 0);
    EXPECT_EQ(ReadWholeFile(a), ReadWholeFile(b));
}

// ---- shapes built beside the reading -------------------------------------------------

namespace {

// Two models of many boxes (several chunks of builds for the work pool),
// each shown by a parts; among the boxes some of equal corners (their
// builds fail aside and are done again at the end), a textured box (built at
// once), a box with a texture on one face (the reader waits for the builds
// there) and shapes of another kind.
void BuildManyBoxes(const std::string& lib) {
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t m = Vxi_CreateModel();
        const int32_t count = k == 0 ? 700 : 400;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t kind = i % 97 == 50 ? kShapeCylinder : kShapeBox;
            const int32_t sh = Vxi_CreateShape(m, kind);
            EXPECT_GE(sh, 0);
            const float x = static_cast<float>(i % 30) * 1.25f, y = static_cast<float>(i / 30) * 0.75f;
            float p[3] = {x, y, 0.1f * static_cast<float>(k)};
            const float r[3] = {0.0f, 0.0f, static_cast<float>(i % 7) * 11.0f};
            float z[3] = {0.5f + 0.001f * static_cast<float>(i), 0.25f, 1.5f};
            if (i % 211 == 17) {  // far away and thin: corners rounded together
                p[0] = p[1] = 1e7f;
                z[0] = 1e-3f;
            }
            EXPECT_EQ(Vxi_SetShapeOffset(m, sh, p, r, z), 0);
        }
        const int32_t shapeTexture = Vxi_CreateTexture((lib + "/wood.bmp").c_str());
        const int32_t faceTexture = Vxi_CreateTexture((lib + "/tile.bmp").c_str());
        EXPECT_GE(shapeTexture, 0);
        EXPECT_GE(faceTexture, 0);
        Vxc_Shape* textured = ModelAt(m)->shape(k == 0 ? 300 : 20);
        textured->setTexture(Vxc_TextureIndex::handOver(shapeTexture), 0);
        textured->calcTextureInShape();
        Vxc_FaceBase* face = ModelAt(m)->shape(k == 0 ? 520 : 310)->face(2);
        EXPECT_NE(face, nullptr);
        if (face) {
            face->setTexture(Vxc_TextureIndex::handOver(faceTexture));
            face->recalcTexture();
        }
        const int32_t parts = Vxi_CreateChildParts(0);
        EXPECT_EQ(Vxi_AddModel(parts, m), 0);
    }
}

// The models of the scene in index order.
std::vector<int32_t> SceneModels() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < g_modelIndex.size(); ++i)
        if (IsModelIndex(i)) out.push_back(i);
    return out;
}

bool SeveralProcessors() { return std::thread::hardware_concurrency() > 1; }

}  // namespace

// A load with shapes built beside the reading gives every shape the same
// geometry (bits of vertices, normals, bounds; packed or not) as a load that
// builds each shape in turn, with one build per shape, and saves the same
// bytes; so does a second load over the first. So do builds that the pool
// finishes while the reader is still at work (then put in at once; the
// plain boxes, as every few hundred of the boxes above have one whose
// build fails aside, and such builds wait for the end).
TEST_F(SceneFiles, ShapesBuiltBesideTheReadingAreTheShapesBuiltInTurn) {
    const int32_t plain = Vxi_CreateModel();
    for (int32_t i = 0; i < 1100; ++i)
        Box(plain, {static_cast<float>(i % 30), static_cast<float>(i / 30), 0}, {0.5f, 0.25f, 1.5f}, "b",
            static_cast<float>(i % 7) * 11.0f);
    Child(0, "plain", plain, {0, 0, 0});
    const std::string plainPath = Save(0, "plain.vxs", 0);
    ASSERT_EQ(Vxi_Initialize(), 0);
    gl::InstallRecordingBackend();
    BuildManyBoxes(lib);
    std::string path = Save(0, "many.vxs", 0);
    struct Loaded {
        std::vector<std::string> shapes;
        std::vector<int> packed;
        uint64_t builds = 0, handedOver = 0;
        std::string saved;
    };
    auto load = [&](bool aside, int32_t times, bool inStep = false) {
        g_shapeBuildsAside = aside;
        g_shapeBuildsInStep = inStep;
        Loaded r;
        EXPECT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
        for (int32_t t = 0; t < times; ++t) {
            const uint64_t builds = g_shapeFaceBuilds, handed = g_shapeBuildsHandedOver;
            EXPECT_EQ(Load(-1, path), 0);
            r.builds = g_shapeFaceBuilds - builds;
            r.handedOver = g_shapeBuildsHandedOver - handed;
        }
        for (int32_t m : SceneModels()) {
            for (int32_t i = 0; i < ModelAt(m)->shapeCount(); ++i) {
                Vxc_Shape& sh = *ModelAt(m)->shape(i);
                r.packed.push_back(sh.geometryPacked() ? 1 : 0);
                r.shapes.push_back(ShapeGeometry(sh));  // unpacks
            }
        }
        r.saved = ReadWholeFile(Save(0, "again.vxs", 0));
        g_shapeBuildsAside = true;
        g_shapeBuildsInStep = false;
        return r;
    };
    auto same = [](const Loaded& aside, const Loaded& inTurn) {
        // Nearly every box goes aside where the machine has the processors.
        if (SeveralProcessors()) {
            EXPECT_GT(aside.handedOver, 1000u);
        }
        EXPECT_EQ(aside.builds, inTurn.builds);
        ASSERT_EQ(aside.shapes.size(), inTurn.shapes.size());
        for (std::size_t i = 0; i < inTurn.shapes.size(); ++i) {
            EXPECT_EQ(aside.packed[i], inTurn.packed[i]) << i;
            EXPECT_EQ(aside.shapes[i], inTurn.shapes[i]) << i;
        }
        EXPECT_EQ(aside.saved, inTurn.saved);
    };
    for (int32_t times : {1, 2}) {
        SCOPED_TRACE(times);
        const Loaded inTurn = load(false, times);
        EXPECT_EQ(inTurn.handedOver, 0u);
        ASSERT_EQ(inTurn.shapes.size(), 1100u * static_cast<std::size_t>(times));
        EXPECT_EQ(inTurn.builds, 1100u);
        same(load(true, times), inTurn);
    }
    SCOPED_TRACE("plain boxes, each chunk finished before the reader goes on");
    path = plainPath;
    const Loaded inTurn = load(false, 1);
    EXPECT_EQ(inTurn.builds, 1100u);
    same(load(true, 1, true), inTurn);
}

// A file that fails while builds are in flight (cut at places all over the
// shapes, or with a damaged shape late in it) gives its error and leaves
// the scene as it was.
TEST_F(SceneFiles, AFileFailingWhileShapesAreBuiltAsideLeavesTheSceneAsItWas) {
    BuildManyBoxes(lib);
    const std::string bytes = ReadWholeFile(Save(0, "many.vxs", 0));
    // A damaged kind in one of the last boxes: its field follows the
    // shape's face counts ("%KEY10..") and the begin marker behind them.
    std::string damaged = bytes;
    const std::size_t late = damaged.rfind("%KEY10", damaged.size() - damaged.size() / 20);
    ASSERT_NE(late, std::string::npos);
    const std::size_t kindAt = damaged.find("%KEY09", late) + 8;
    ASSERT_EQ(damaged.substr(kindAt, 4), Le32(kShapeBox));
    damaged.replace(kindAt, 4, Le32(99));

    ASSERT_EQ(Vxi_Initialize(), 0);
    gl::InstallRecordingBackend();
    BuildOther();
    const std::string before = DumpScene(0, kTables);
    const std::string cut = dir / "cut.vxs";
    const uint64_t handed = g_shapeBuildsHandedOver;
    for (int32_t k = 1; k <= 12; ++k) {
        const std::size_t n = bytes.size() * static_cast<std::size_t>(k) / 13 + static_cast<std::size_t>(k);
        WriteFileBytes(cut, bytes.substr(0, n));
        const int32_t rc = Load(-1, cut);
        EXPECT_LT(rc, 0) << n;
        EXPECT_EQ(g_lastErrorCode, rc) << n;
        ASSERT_EQ(DumpScene(0, kTables), before) << n;
    }
    WriteFileBytes(cut, damaged);
    EXPECT_EQ(Load(-1, cut), VXE_DAMAGED);
    EXPECT_EQ(DumpScene(0, kTables), before);
    if (SeveralProcessors()) {
        EXPECT_GT(g_shapeBuildsHandedOver - handed, 5000u);
    }
    // The same file whole loads after them.
    WriteFileBytes(cut, bytes);
    EXPECT_GE(Load(-1, cut), 0);
}

// The memory of the blocks built beside the reading is taken by the
// reader's thread and goes back to it when the scene is cleared, whether
// the block was made there or its build failed aside (every other box
// below is far away and thin): loading the same file again and again takes
// no new memory for the scene.
TEST_F(SceneFiles, LoadingAFileAgainTakesNoNewMemory) {
    const int32_t m = Vxi_CreateModel();
    for (int32_t i = 0; i < 1200; ++i) {
        const bool thin = i % 2 == 1;  // its corners round together: built again here
        const float at = thin ? 1e7f : static_cast<float>(i);
        Box(m, {at, at, 0}, {thin ? 1e-3f : 0.5f, 0.25f, 1.5f}, "b", static_cast<float>(i % 7) * 11.0f);
    }
    Child(0, "boxes", m, {0, 0, 0});
    const std::string path = Save(0, "boxes.vxs", 0);
    std::size_t slabs = 0;
    for (int32_t t = 0; t < 5; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
        const uint64_t handed = g_shapeBuildsHandedOver;
        ASSERT_GE(Load(-1, path), 0);
        if (SeveralProcessors()) {
            EXPECT_GE(g_shapeBuildsHandedOver - handed, 1199u);
        }
        // The first two loads may take what the tests before left short.
        if (t == 2) slabs = PoolSlabBytes();
        if (t > 2) {
            EXPECT_EQ(PoolSlabBytes(), slabs);
        }
    }
}

// A shape's name as a file stores it keeps up to 31 bytes (its field less
// the terminator), more than a name given by the exports does; longer
// names are cut there (before a double-byte character that would not fit
// whole); a name is what comes before a zero byte in it, and may be empty.
TEST_F(SceneFiles, StoredShapeNamesKeepUpTo31Bytes) {
    const int32_t m = Vxi_CreateModel();
    // The second of two of one colour: its record is read in one pass (the
    // first gives the colour).
    const int32_t red = Colour("red", 1.0f, 5.0f);
    Vxi_SetShapeColor(m, Box(m, {0, 0, 0}, {1, 2, 3}, "xy"), red);
    Vxi_SetShapeColor(m, Box(m, {1, 0, 0}, {1, 2, 3}, "ab"), red);
    Child(0, "named", m, {0, 0, 0});
    const std::string bytes = ReadWholeFile(Save(0, "named.vxs", 0));
    const std::string field = Le32(2) + "ab__";
    const std::size_t at = bytes.find(field);
    ASSERT_NE(at, std::string::npos);
    auto letters = [](std::size_t length) {
        std::string name;
        for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('a' + i % 26);
        return name;
    };
    struct Case {
        std::string stored, want;
    };
    const Case cases[] = {
        {letters(30), letters(30)},
        {letters(31), letters(31)},
        {letters(32), letters(31)},
        {letters(40), letters(31)},
        {"", ""},
        {std::string("ab\0cd", 5), "ab"},
        {letters(30) + "\x82" + std::string(1, '\0') + "\xA0", letters(30) + "\x82"},
        {letters(30) + "\x82\xA0" + "z", letters(30)},
        {letters(29) + "\x82\xA0" + "z", letters(29) + "\x82\xA0"},
    };
    for (const Case& c : cases) {
        const std::string& name = c.stored;
        const std::size_t length = name.size();
        SCOPED_TRACE(length);
        // Padded to 4 bytes: every field behind moves by a multiple of 4.
        const std::string stored = Le32(static_cast<int32_t>(length)) + name + std::string((4 - length % 4) % 4, '_');
        std::string patched = bytes;
        patched.replace(at, field.size(), stored);
        const std::string path = dir / "patched.vxs";
        WriteFileBytes(path, patched);
        ASSERT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
        ASSERT_EQ(Load(-1, path), 0);
        const std::vector<int32_t> models = SceneModels();
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ(std::string(ModelAt(models[0])->shape(1)->name()), c.want);
    }
}

// ---- box records read in one pass ----------------------------------------------------

namespace {

// Where the n-th shape record of a saved scene begins (its face counts).
std::size_t ShapeRecordAt(const std::string& bytes, int32_t n) {
    std::size_t at = std::string::npos;
    for (int32_t i = 0; i <= n; ++i) at = bytes.find("%KEY10", at + 1);
    return at;
}

}  // namespace

// A box record of the usual layout is read in one pass from the bytes in
// memory; anything unusual in it is read field by field. Either way a load
// from memory gives what the streamed load (which reads every field from
// the stream) gives: the same code, the same shapes to the bit, the same
// saved bytes, and a failed load leaves the scene as it was.
TEST_F(SceneFiles, BoxRecordsReadInOnePassGiveWhatTheStreamedLoadGives) {
    const int32_t m = Vxi_CreateModel();
    const int32_t red = Colour("red", 1.0f, 5.0f), blue = Colour("blue", 0.5f, 9.0f);
    for (int32_t i = 0; i < 11; ++i) {
        const float f = static_cast<float>(i);
        const int32_t s = i == 9 ? Vxi_CreateShape(m, kShapeCylinder) : Box(m, {f, 0.5f * f, 0}, {1 + f, 2, 3}, "box");
        Vxi_SetShapeColor(m, s, i % 3 ? red : blue);
        if (i == 6) {  // a position whose first byte is '%'
            const float p[3] = {std::bit_cast<float>(0x3F800025u), 0, 0}, r[3] = {0, 0, 0}, z[3] = {1, 0, 2};
            EXPECT_EQ(Vxi_SetShapeOffset(m, s, p, r, z), 0);
        }
        if (i == 10) ModelAt(m)->shape(s)->handleControl = 77;
    }
    SetShapeTexture(m, 7, Vxi_CreateTexture((lib + "/wood.bmp").c_str()));
    SetFaceTexture(m, 8, 2, Vxi_CreateTexture((lib + "/tile.bmp").c_str()));
    Child(0, "boxes", m, {0, 0, 0});
    const std::string saved = ReadWholeFile(Save(0, "boxes.vxs", 0));

    // Edits of the fourth shape (a plain box of a colour given before).
    const std::size_t r = ShapeRecordAt(saved, 3);
    ASSERT_NE(r, std::string::npos);
    const std::string depth = saved.substr(r + 6, 2);
    ASSERT_EQ(saved.substr(r + 44, 8), "%KEY09" + depth);
    ASSERT_EQ(saved.substr(r + 52, 4), Le32(kShapeBox));
    ASSERT_EQ(saved.substr(r + 56, 4), Le32(3));  // "box", one byte of padding
    const std::size_t colour = r + 64;
    ASSERT_EQ(saved.substr(colour, 4), "%KEY");
    const std::size_t scale = colour + 20 + 24 + 36 + 8 + 8;
    ASSERT_EQ(saved.substr(scale, 4), Le32(std::bit_cast<int32_t>(1.0f)));
    const std::size_t end = saved.find("%YEK09" + depth, r + 52);
    ASSERT_NE(end, std::string::npos);
    const std::size_t texture = scale + 8 + 76 + 8 + 8 + 8 + 8;  // behind the base's copy of the offset
    ASSERT_EQ(saved.substr(texture - 8, 4), "%KEY");
    ASSERT_EQ(saved.substr(texture, 4), Le32(-1));
    const std::size_t firstFace = end - 4 - 6 * 4;
    ASSERT_EQ(saved.substr(firstFace, 24), std::string(24, '\xff'));
    const std::string newer = "%KEY12ZY" + Le32(5) + "%YEK12ZY";
    struct Case {
        const char* what;
        std::function<void(std::string&)> edit;
    };
    const Case cases[] = {
        {"as saved", [](std::string&) {}},
        {"a record of a later version in front of the kind", [&](std::string& b) { b.insert(r + 52, newer); }},
        {"a record of a later version in front of the handle word", [&](std::string& b) { b.insert(end - 4, newer); }},
        {"a record of a later version in front of the colour", [&](std::string& b) { b.insert(colour, newer); }},
        {"no face counts", [&](std::string& b) { b.replace(r + 8, 28, std::string("\0\0__", 4)); }},
        {"an empty name", [&](std::string& b) { b.replace(r + 56, 8, Le32(0)); }},
        {"a name of no length", [&](std::string& b) { b.replace(r + 56, 8, Le32(-1)); }},
        {"a name of 300 bytes", [&](std::string& b) { b.replace(r + 56, 8, Le32(300) + std::string(300, 'n')); }},
        {"a name running into the colour", [&](std::string& b) { b.replace(r + 56, 4, Le32(9)); }},
        {"no colour", [&](std::string& b) { b.replace(colour + 8, 4, Le32(-1)); }},
        {"a colour never given", [&](std::string& b) { b.replace(colour + 8, 4, Le32(40)); }},
        {"a texture never given", [&](std::string& b) { b.replace(texture, 4, Le32(5)); }},
        {"a face's texture never given", [&](std::string& b) { b.replace(firstFace, 4, Le32(5)); }},
        {"a damaged scale", [&](std::string& b) { b.replace(scale, 4, Le32(0x7FC00000)); }},
        {"a scale of none", [&](std::string& b) { b.replace(scale, 4, Le32(-1)); }},
        {"too many faces counted", [&](std::string& b) { b.replace(r + 8, 2, std::string("\x40\0", 2)); }},
        {"an end marker in place of the kind", [&](std::string& b) { b.replace(r + 52, 4, "%YEK09" + depth); }},
    };
    struct Loaded {
        int32_t rc = 0, error = 0;
        std::string dump, shapes, saved;
    };
    const std::string path = dir / "edited.vxs";
    auto load = [&](bool streamed) {
        const int64_t limit = g_maxInMemoryRead;
        if (streamed) g_maxInMemoryRead = -1;
        EXPECT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
        Loaded l;
        l.rc = Load(-1, path);
        l.error = g_lastErrorCode;
        g_maxInMemoryRead = limit;
        l.dump = DumpScene(0, kTables);
        for (int32_t model : SceneModels())
            for (int32_t i = 0; i < ModelAt(model)->shapeCount(); ++i) {
                Vxc_Shape& s = *ModelAt(model)->shape(i);
                l.shapes += (s.geometryPacked() ? "packed " : "objects ") + ShapeGeometry(s);
            }
        if (l.rc >= 0) l.saved = ReadWholeFile(Save(0, "again.vxs", 0));
        return l;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = saved;
        c.edit(bytes);
        WriteFileBytes(path, bytes);
        const Loaded streamed = load(true), inMemory = load(false);
        EXPECT_EQ(inMemory.rc, streamed.rc);
        EXPECT_EQ(inMemory.error, streamed.error);
        EXPECT_EQ(inMemory.dump, streamed.dump);
        EXPECT_EQ(inMemory.shapes, streamed.shapes);
        EXPECT_EQ(inMemory.saved, streamed.saved);
        if (&c == &cases[0]) {
            EXPECT_EQ(inMemory.saved, saved);
            EXPECT_GE(inMemory.rc, 0);
        }
    }

    // Cut anywhere in the shape records: the same code either way, and the
    // scene as it was.
    ASSERT_EQ(Vxi_Initialize(), 0);
    gl::InstallRecordingBackend();
    BuildOther();
    const std::string before = DumpScene(0, kTables);
    for (std::size_t n = ShapeRecordAt(saved, 0); n < end + 8; ++n) {
        WriteFileBytes(path, saved.substr(0, n));
        int32_t codes[2];
        for (const bool streamed : {true, false}) {
            const int64_t limit = g_maxInMemoryRead;
            if (streamed) g_maxInMemoryRead = -1;
            codes[streamed] = Load(-1, path);
            g_maxInMemoryRead = limit;
            ASSERT_LT(codes[streamed], 0) << n;
            ASSERT_EQ(g_lastErrorCode, codes[streamed]) << n;
            ASSERT_EQ(DumpScene(0, kTables), before) << n;
        }
        ASSERT_EQ(codes[0], codes[1]) << n;
    }
}
