// Textures on real shapes, models and parts: textured boxes drawn offscreen
// (EGL) and read back at points computed from the scene, black texels as
// holes, the background picture, image references of deleted shapes, the
// texture exports on shapes and parts subtrees, and the sized projections
// in shape records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "base/file.h"
#include "base/keyed_file.h"
#include "geometry/face_base.h"
#include "geometry/shape_def.h"
#include "platform/cp932.h"
#include "render/color_index.h"
#include "render/image_index.h"
#include "base/state.h"
#include "render/texture_index.h"
#include "render/view.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "support/bmp_make.h"
#include "support/look_at.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

constexpr int32_t kW = 96, kH = 72;
constexpr uint32_t kSky = 0x00FF8040u;  // 0x00BBGGRR

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& p) {
    return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}

// 0xRRGGBB of the picture files.
Rgb FromRrggbb(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }
const Rgb kSkyRgb{0x40, 0x80, 0xFF};

void Quiet(const char*, const char*, void*) {}

// Pixels of an area as Vxi_ReadPixels gives them (R, G, B, A per pixel).
struct Picture {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(static_cast<std::size_t>(kW * kH * 4));
    Rgb at(int x, int y) const {
        const uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * kW + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

// A picture of 2 x 2 blocks of `block` pixels each: top left, top right,
// bottom left, bottom right.
std::string Quadrants(int block, const uint32_t (&c)[4]) {
    std::vector<uint32_t> px;
    for (int y = 0; y < 2 * block; ++y)
        for (int x = 0; x < 2 * block; ++x) px.push_back(c[(y >= block ? 2 : 0) + (x >= block ? 1 : 0)]);
    return MakeBmp24(2 * block, 2 * block, px);
}

class ShapeTextures : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
    }
    void TearDown() override {
        Vxi_TerminateDraw();
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // The perspective area offscreen, unlit white default colour, sky
    // background.
    static void Area() {
        ASSERT_EQ(Vxi_InitDrawOffscreen(3, kW, kH), 0);
        ASSERT_EQ(Vxi_SetClippingVolume(kW, kH, kW, kH, kW, kH, kW, kH), 0);
        EngineState.gridMode = 0;
        EngineState.perspBackColour = kSky;
        ASSERT_EQ(Vxi_SetTextureMode(1), 0);
    }

    static void Look(Vec3 eye, Vec3 target) { ASSERT_TRUE(LookAt(eye, target)); }

    static Picture Draw() {
        EXPECT_GE(Vxi_Draw(3), 0);
        Picture p;
        VxArray a{4, kW * kH, p.rgba.data()};
        EXPECT_EQ(Vxi_ReadPixels(3, 0, 0, kW, kH, &a), 0);
        return p;
    }

    static void Pixel(Vec3 p, int32_t& x, int32_t& y) {
        const float v[3] = {p.x, p.y, p.z};
        ASSERT_EQ(Vxi_GetPosInWindow(3, v, &x, &y), 0);
    }

    // A new parts under the root showing a new model; the model.
    static int32_t Model(int32_t parent = 0, Vec3 offset = {0, 0, 0}, int32_t* parts = nullptr) {
        int32_t p = Vxi_CreateChildParts(parent);
        EXPECT_GE(p, 0);
        int32_t m = Vxi_CreateModel();
        EXPECT_GE(m, 0);
        EXPECT_EQ(Vxi_AddModel(p, m), 0);
        const float pos[3] = {offset.x, offset.y, offset.z}, rot[3] = {0, 0, 0}, size[3] = {1, 1, 1};
        EXPECT_EQ(Vxi_SetPartsOffset(p, pos, rot, size), 0);
        if (parts) *parts = p;
        return m;
    }

    static int32_t Box(int32_t model, Vec3 position = {0, 0, 0}, Vec3 size = {1, 1, 1}) {
        int32_t s = Vxi_CreateShape(model, kShapeBox);
        EXPECT_GE(s, 0);
        const float p[3] = {position.x, position.y, position.z}, r[3] = {0, 0, 0}, z[3] = {size.x, size.y, size.z};
        EXPECT_EQ(Vxi_SetShapeOffset(model, s, p, r, z), 0);
        return s;
    }

    // A texture on the file (planar along Z, one image over the bounds).
    int32_t Texture(const std::string& name, const std::string& bytes, int32_t switches = 0) {
        std::string path = dir.write(name, bytes);
        int32_t t = Vxi_CreateTexture(path.c_str());
        EXPECT_GE(t, 0);
        EXPECT_EQ(Vxi_SetTextureInfo(t, 0, 0, 1.0f, 1.0f, switches, 0, 0.0f), 0);
        return t;
    }

    static void ClearNumbers() {
        Vxc_TextureIndex::clearNumbers();
        g_imageIndex.resetSaveNumbers();
        g_colorIndex.clearNumbers();
    }

    static int32_t ImageOf(int32_t texture) { return Vxc_TextureIndex::texture(texture)->image; }
    static int32_t References(int32_t image) {
        Vxc_Image* e = g_imageIndex.image(image);
        return e && !e->empty() ? e->count() : 0;
    }

    TempDir dir;
};

}  // namespace

// The top face of a box projected from above shows the picture upright:
// its top left block at the face's (min x, max y) corner, and so on.
TEST_F(ShapeTextures, TexturedBoxShowsThePictureOnItsTopFace) {
    Area();
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    int32_t m = Model();
    int32_t s = Box(m);
    int32_t t = Texture("q.bmp", Quadrants(4, colours));
    ASSERT_EQ(Vxi_SetShapeTexture(m, s, t), 0);
    EXPECT_EQ(Vxi_GetShapeTexture(m, s), t);
    ASSERT_EQ(Vxi_CalcShapeTexture(m, s), 0);
    Look({0.6f, -2.0f, 3.0f}, {0, 0, 0});
    Picture p = Draw();
    struct Case {
        Vec3 point;
        uint32_t colour;
    } cases[] = {{{-0.25f, 0.25f, 0.5f}, colours[0]},
                 {{0.25f, 0.25f, 0.5f}, colours[1]},
                 {{-0.25f, -0.25f, 0.5f}, colours[2]},
                 {{0.25f, -0.25f, 0.5f}, colours[3]}};
    for (const Case& c : cases) {
        int32_t x, y;
        Pixel(c.point, x, y);
        EXPECT_EQ(p.at(x, y), FromRrggbb(c.colour)) << c.point.x << "," << c.point.y << " at " << x << "," << y;
    }
    // Texturing off: the same point takes the colour, not the picture.
    ASSERT_EQ(Vxi_SetTextureMode(0), 0);
    Picture off = Draw();
    int32_t x, y;
    Pixel(cases[0].point, x, y);
    EXPECT_NE(off.at(x, y), FromRrggbb(colours[0]));
}

// A textured box keeps its picture when the perspective area is released
// and bound to a new offscreen context (or a window): the image is uploaded
// again into the new context.
TEST_F(ShapeTextures, TexturesComeBackInANewContextOfTheArea) {
    Area();
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    int32_t m = Model();
    int32_t s = Box(m);
    ASSERT_EQ(Vxi_SetShapeTexture(m, s, Texture("q.bmp", Quadrants(4, colours))), 0);
    ASSERT_EQ(Vxi_CalcShapeTexture(m, s), 0);
    Look({0.6f, -2.0f, 3.0f}, {0, 0, 0});
    const Vec3 points[2] = {{-0.25f, 0.25f, 0.5f}, {0.25f, -0.25f, 0.5f}};
    const uint32_t expected[2] = {colours[0], colours[3]};
    for (int round = 0; round < 3; ++round) {
        if (round > 0) {
            ASSERT_EQ(Vxi_ReleaseArea(3), 0);
            Area();
        }
        Picture p = Draw();
        for (int i = 0; i < 2; ++i) {
            int32_t x, y;
            Pixel(points[i], x, y);
            EXPECT_EQ(p.at(x, y), FromRrggbb(expected[i])) << "round " << round << " point " << i;
        }
    }
}

// Black texels are holes only with black-as-transparent on: seen from
// above, through the top and bottom faces' black block the sky shows.
// Decal ignores the switch: its black texels stay black, and the shape
// counts as opaque (back faces culled).
TEST_F(ShapeTextures, BlackTexelsBecomeHolesOnlyWithTheSwitch) {
    Area();
    const uint32_t colours[4] = {0x000000, 0x00FF00, 0x00FF00, 0x00FF00};
    int32_t m = Model();
    int32_t s = Box(m);
    Look({0.0f, -0.4f, 12.0f}, {0, 0, 0});
    int32_t hx, hy, gx, gy;
    Pixel({-0.25f, 0.25f, 0.5f}, hx, hy);
    Pixel({0.25f, -0.25f, 0.5f}, gx, gy);
    struct Case {
        int32_t switches;
        Rgb hole;
    } cases[] = {{0, {0, 0, 0}}, {2, kSkyRgb}, {4, {0, 0, 0}}, {6, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        int32_t t = Texture("b.bmp", Quadrants(4, colours), c.switches);
        ASSERT_EQ(Vxi_SetShapeTexture(m, s, t), 0);
        ASSERT_EQ(Vxi_CalcShapeTexture(m, s), 0);
        EXPECT_EQ(ModelAt(m)->shape(s)->hasTransparentTexture(), c.switches == 2 ? 1 : 0);
        Picture p = Draw();
        EXPECT_EQ(p.at(hx, hy), c.hole);
        EXPECT_EQ(p.at(gx, gy), FromRrggbb(0x00FF00));
    }
}

// The background picture is drawn centred and upright behind the scene.
TEST_F(ShapeTextures, BackgroundPictureCentreIsTheFrameCentre) {
    Area();
    // 16 x 16: a red 4 x 4 centre on blue, the top four rows yellow.
    std::vector<uint32_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            px.push_back(y < 4 ? 0xFFFF00 : (x >= 6 && x < 10 && y >= 6 && y < 10) ? 0xFF0000 : 0x0000FF);
    std::string path = dir.write("back.bmp", MakeBmp24(16, 16, px));
    ASSERT_EQ(Vxi_SetBackImage(path.c_str()), 0);
    Picture p = Draw();
    const int cx = kW / 2, cy = kH / 2;
    struct Case {
        int dx, dy;
        Rgb want;
    } cases[] = {{0, 0, {255, 0, 0}},   {-1, -1, {255, 0, 0}}, {5, 2, {0, 0, 255}},
                 {-5, 2, {0, 0, 255}},  {0, -6, {255, 255, 0}}, {0, 6, {0, 0, 255}},
                 {-12, 0, kSkyRgb},      {0, 12, kSkyRgb}};
    for (const Case& c : cases) EXPECT_EQ(p.at(cx + c.dx, cy + c.dy), c.want) << c.dx << "," << c.dy;
    ASSERT_EQ(Vxi_ClearBackImage(), 0);
    EXPECT_EQ(Draw().at(cx, cy), kSkyRgb);
}

// Every texture of a shape, its faces and its kept copies holds one image
// reference; deleting the last textured shape (or model) leaves none.
TEST_F(ShapeTextures, ImageReferencesGoBackToZeroWithTheLastTexturedShape) {
    const std::string picture = Quadrants(2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
    struct Case {
        const char* how;
        bool wholeModel;
    } cases[] = {{"shapes one by one", false}, {"the model", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        int32_t m = Model();
        int32_t a = Box(m), b = Box(m, {2, 0, 0});
        int32_t t = Texture("r.bmp", picture);
        const int32_t image = ImageOf(t);
        EXPECT_EQ(References(image), 1);
        ASSERT_EQ(Vxi_SetShapeTexture(m, a, t), 0);  // the shape takes t itself
        EXPECT_EQ(Vxi_GetShapeTexture(m, a), t);
        ASSERT_EQ(Vxi_SetShapeTexture(m, b, t), 0);  // the second gets a copy
        EXPECT_NE(Vxi_GetShapeTexture(m, b), t);
        ASSERT_EQ(Vxi_SetPrimitiveTexture(m, b, 2, t), 0);  // and a face of it another
        ASSERT_EQ(Vxi_BackupShapeTexture(m, b), 0);        // two kept copies
        EXPECT_EQ(References(image), 5);
        if (c.wholeModel) {
            ASSERT_EQ(Vxi_DeleteModel(m), m);
        } else {
            ASSERT_EQ(Vxi_DeleteShape(m, a), 1);
            EXPECT_EQ(References(image), 4);
            ASSERT_EQ(Vxi_DeleteShape(m, 0), 0);
        }
        EXPECT_EQ(References(image), 0);
        EXPECT_EQ(g_imageIndex.image(image), nullptr);
        for (int32_t i = 0; i < Vxc_TextureIndex::slotCount(); ++i) EXPECT_EQ(Vxc_TextureIndex::texture(i), nullptr) << i;
    }
}

// Deleting a texture that a shape, a kept copy or a face holds takes it
// off its holder: a new texture reusing the slot has that one holder only,
// and deleting the shapes afterwards frees nothing twice.
TEST_F(ShapeTextures, DeletingAHeldTextureTakesItOffItsHolder) {
    const std::string picture = Quadrants(2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
    int32_t m = Model();
    int32_t a = Box(m), b = Box(m, {2, 0, 0});
    int32_t t = Texture("h.bmp", picture);
    ASSERT_EQ(Vxi_SetShapeTexture(m, a, t), 0);
    ASSERT_EQ(Vxi_CalcShapeTexture(m, a), 0);
    ASSERT_EQ(Vxi_SetPrimitiveTexture(m, b, 1, t), 0);
    const int32_t face = Vxi_GetPrimitiveTexture(m, b, 1);
    ASSERT_EQ(Vxi_BackupPrimitiveTexture(m, b, 1), 0);
    const int32_t kept = ModelAt(m)->shape(b)->face(1)->backupTextureIndex();
    ASSERT_EQ(Vxi_BackupShapeTexture(m, a), 0);
    const int32_t shapeKept = ModelAt(m)->shape(a)->keptTexture;
    ASSERT_GE(shapeKept, 0);
    const int32_t image = ImageOf(t);
    EXPECT_EQ(References(image), 4);

    for (int32_t slot : {t, shapeKept, face, kept}) ASSERT_EQ(Vxi_DeleteTexture(slot), 0) << slot;
    EXPECT_EQ(Vxi_GetShapeTexture(m, a), -1);
    EXPECT_EQ(ModelAt(m)->shape(a)->keptTexture, -1);
    EXPECT_EQ(ModelAt(m)->shape(a)->textureMatrix(), nullptr);
    EXPECT_EQ(Vxi_GetPrimitiveTexture(m, b, 1), -1);
    EXPECT_EQ(ModelAt(m)->shape(b)->face(1)->backupTextureIndex(), -1);
    EXPECT_EQ(g_imageIndex.image(image), nullptr);  // every reference given back once

    // The freed slots are taken again; each new texture has its own holder.
    int32_t u = Texture("h.bmp", picture);
    EXPECT_EQ(u, std::min({t, shapeKept, face, kept}));
    ASSERT_EQ(Vxi_SetShapeTexture(m, b, u), 0);
    EXPECT_EQ(Vxi_GetShapeTexture(m, b), u);
    ASSERT_EQ(Vxi_DeleteShape(m, b), 1);
    ASSERT_EQ(Vxi_DeleteShape(m, 0), 0);
    for (int32_t i = 0; i < Vxc_TextureIndex::slotCount(); ++i) EXPECT_EQ(Vxc_TextureIndex::texture(i), nullptr) << i;
}

// The texture exports on real shapes, faces and parts: codes and effects.
TEST_F(ShapeTextures, ExportsOnShapesAndPartsGiveTheirResults) {
    int32_t top = -1;
    int32_t m = Model(0, {0, 0, 0}, &top);
    Box(m);
    Box(m, {0, 3, 0});
    Box(m, {0, 6, 0});
    int32_t t = Texture("e.bmp", Quadrants(2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}));
    const int32_t bad = Vxi_CreateModel() + 7;
    struct Case {
        const char* call;
        int32_t got, want;
    } cases[] = {
        {"GetShapeTexture bad model", Vxi_GetShapeTexture(bad, 0), VXE_BAD_INDEX},
        {"GetShapeTexture bad shape", Vxi_GetShapeTexture(m, 3), VXE_BAD_POSITION},
        {"GetShapeTexture none", Vxi_GetShapeTexture(m, 0), -1},
        {"SetShapeTexture bad shape", Vxi_SetShapeTexture(m, -1, t), VXE_BAD_POSITION},
        {"SetShapeTexture bad texture", Vxi_SetShapeTexture(m, 0, 99), VXE_BAD_INDEX},
        {"GetPrimitiveTexture bad face", Vxi_GetPrimitiveTexture(m, 0, 6), VXE_BAD_POSITION},
        {"GetPrimitiveTexture none", Vxi_GetPrimitiveTexture(m, 0, 5), -1},
        {"CalcShapeTexture bad model", Vxi_CalcShapeTexture(bad, 0), VXE_BAD_INDEX},
        {"SetPartsTexture bad parts", Vxi_SetPartsTexture(999, t), VXE_BAD_INDEX},
        {"CalcPartsTexture bad parts", Vxi_CalcPartsTexture(999), VXE_BAD_INDEX},
        {"BackupPartsTexture bad parts", Vxi_BackupPartsTexture(999), VXE_BAD_INDEX},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;

    // The shape's rebuild mark is set; the projection fits the shape;
    // removing deletes the texture (the shape had taken t itself).
    ASSERT_EQ(Vxi_SetShapeTexture(m, 1, t), 0);
    Vxc_Shape& s1 = *ModelAt(m)->shape(1);
    EXPECT_EQ(s1.rebuildMark, 1);
    ASSERT_EQ(Vxi_CalcShapeTexture(m, 1), 0);
    EXPECT_EQ(s1.textureFit, 0);
    EXPECT_EQ(s1.textureBox[0].y, 2.5f);
    ASSERT_NE(s1.face(0)->texCoordArray(), nullptr);
    ASSERT_EQ(Vxi_RemoveShapeTexture(m, 1), 0);
    EXPECT_EQ(Vxi_GetShapeTexture(m, 1), -1);
    EXPECT_EQ(s1.face(0)->texCoordArray(), nullptr);
    EXPECT_EQ(Vxc_TextureIndex::texture(t), nullptr);

    // A parts with two child parts (one box each) and a three-box model:
    // the texture itself once, four copies.
    int32_t c1 = -1, c2 = -1;
    int32_t m1 = Model(top, {-2, 0, 0}, &c1), m2 = Model(top, {2, 0, 0}, &c2);
    Box(m1);
    Box(m2);
    auto live = [] {
        int32_t n = 0;
        for (int32_t i = 0; i < Vxc_TextureIndex::slotCount(); ++i) n += Vxc_TextureIndex::texture(i) != nullptr;
        return n;
    };
    int32_t t2 = Texture("e2.bmp", Quadrants(2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}));
    const int32_t before = live();
    ASSERT_EQ(Vxi_SetPartsTexture(top, t2), 0);
    EXPECT_EQ(live(), before + 4);
    EXPECT_EQ(Vxi_GetShapeTexture(m, 0), t2);
    for (auto [model, shape] : {std::pair{m, 1}, {m, 2}, {m1, 0}, {m2, 0}}) {
        int32_t got = Vxi_GetShapeTexture(model, shape);
        EXPECT_GE(got, 0);
        EXPECT_NE(got, t2);
    }

    // Projected as one object: over the subtree's x extent -2.5 .. 2.5 the
    // left child's box covers u 0 .. 0.2, the right one's 0.8 .. 1.
    ASSERT_EQ(Vxi_CalcPartsTexture(top), 0);
    for (auto [model, lo, hi] : {std::tuple{m1, 0.0f, 0.2f}, {m2, 0.8f, 1.0f}}) {
        Vxc_Shape& s = *ModelAt(model)->shape(0);
        EXPECT_EQ(s.textureFit, 1);
        float umin = 9, umax = -9;
        for (int32_t f = 0; f < s.faceCount(); ++f)
            for (int32_t v = 0; v < s.face(f)->vertexCount(); ++v) {
                umin = std::min(umin, s.face(f)->texCoord(v).x);
                umax = std::max(umax, s.face(f)->texCoord(v).x);
            }
        EXPECT_NEAR(umin, lo, 1e-5f);
        EXPECT_NEAR(umax, hi, 1e-5f);
    }

    // Backup, change, restore 1 brings the textures back; each model once.
    ASSERT_EQ(Vxi_BackupPartsTexture(top), 0);
    ASSERT_EQ(Vxi_RemovePartsTexture(top), 0);
    EXPECT_EQ(Vxi_GetShapeTexture(m1, 0), -1);
    ASSERT_EQ(Vxi_RestorePartsTexture(top, 1), 0);
    EXPECT_GE(Vxi_GetShapeTexture(m1, 0), 0);
    EXPECT_GE(Vxi_GetShapeTexture(m, 2), 0);
    EXPECT_EQ(ModelAt(m)->shape(2)->keptTexture, -1);

    // A texture slot deleted under a shape: the shape lets go of it.
    int32_t held = Vxi_GetShapeTexture(m2, 0);
    ASSERT_EQ(Vxi_DeleteTexture(held), 0);
    ASSERT_EQ(Vxi_ClearUnloadedTexture(top), 0);
    EXPECT_EQ(Vxi_GetShapeTexture(m2, 0), -1);
    EXPECT_GE(Vxi_GetShapeTexture(m1, 0), 0);
}

// Sizes of the by-size projections are written per unit scale and read
// back multiplied by it; the texture itself keeps its values.
TEST_F(ShapeTextures, SizedProjectionsAreScaledInShapeRecords) {
    int32_t m = Model();
    int32_t s = Box(m);
    int32_t t = Texture("s.bmp", Quadrants(2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}));
    struct Case {
        int32_t projection;
        float written;
    } cases[] = {{4, 4.0f}, {7, 4.0f}, {0, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projection);
        int32_t tex = Vxc_TextureIndex::copyTexture(t);
        ASSERT_EQ(Vxi_SetTextureInfo(tex, c.projection, 0, 2.0f, 2.0f, 0, 0, 0.0f), 0);
        ASSERT_EQ(Vxi_SetShapeTexture(m, s, tex), 0);
        ASSERT_EQ(Vxi_CalcShapeTexture(m, s), 0);
        Vxc_Shape& shape = *ModelAt(m)->shape(s);
        shape.primitive()->unitScale = 0.5f;
        const std::string path = dir / "shape.rec";
        {
            ClearNumbers();
            Vxc_KeyedFile f(path.c_str(), "wb", 10);
            f.setVersion(10);
            ASSERT_EQ(shape.saveFile(f), 0);
            ASSERT_EQ(f.close(), 0);
        }
        EXPECT_EQ(Vxc_TextureIndex::texture(shape.texture)->scaleX, 2.0f);
        for (bool scaled : {true, false}) {
            auto hook = g_shapeTextureHooks.scaleLoaded;
            if (!scaled) g_shapeTextureHooks.scaleLoaded = nullptr;
            int32_t into = Vxi_CreateModel();
            ClearNumbers();
            Vxc_KeyedFile f(path.c_str(), "rb", 10);
            f.setVersion(10);
            int32_t n = Vxc_Shape::loadFile(f, into);
            g_shapeTextureHooks.scaleLoaded = hook;
            ASSERT_EQ(n, 0);
            const Vxc_Shape& back = *ModelAt(into)->shape(0);
            ASSERT_GE(back.texture, 0);
            EXPECT_EQ(back.primitive()->unitScale, 0.5f);
            EXPECT_EQ(Vxc_TextureIndex::texture(back.texture)->scaleX, scaled ? 2.0f : c.written);
            Vxi_DeleteModel(into);
        }
    }
}

// The used-file lists see the images and textures that a save numbered
// (here: the shape's texture and its image), not a texture nobody saved.
TEST_F(ShapeTextures, UsedFileListsNameTheSavedImages) {
    int32_t m = Model();
    int32_t s = Box(m);
    dir.write("木目.bmp", Quadrants(2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}));
    const std::string grain = dir.path() + "/" + Sjis("木目.bmp");
    int32_t t = Vxi_CreateTexture(grain.c_str());
    ASSERT_GE(t, 0);
    ASSERT_EQ(Vxi_SetTextureInfo(t, 0, 0, 1.0f, 1.0f, 2, 0, 0.0f), 0);
    ASSERT_EQ(Vxi_SetShapeTexture(m, s, t), 0);
    Texture("unused.bmp", Quadrants(2, {0x000000, 0x00FF00, 0x0000FF, 0xFFFF00}));
    const int32_t image = ImageOf(t);
    ClearNumbers();
    Vxc_TextureIndex::assignSaveNumber(Vxi_GetShapeTexture(m, s));
    g_imageIndex.numberImage(image);
    const std::string tex = dir / "tex.txt", snd = dir / "snd.txt";
    ASSERT_EQ(Vxi_GetUsingFileList(0, tex.c_str(), snd.c_str()), 0);
    char line[32];
    std::snprintf(line, sizeof line, "%6d  ", image);
    EXPECT_EQ(ReadWholeFile(tex), "1\n" + std::string(line) + grain + "\n");
    ASSERT_EQ(Vxi_GetUsingFileListForVRML(0, tex.c_str(), snd.c_str(), 1), 0);
    EXPECT_EQ(ReadWholeFile(tex),
              "1\n\"" + grain + "\" \"1\" \"qvtex_" + std::to_string(image) + ".bmp\"\n");
    // Moving the used images renames only the saved one.
    ASSERT_EQ(Vxi_ChangeTexturePath(0, "D:\\tex\\"), 0);
    EXPECT_EQ(std::string(g_imageIndex.image(image)->fileName()), "D:\\tex\\" + Sjis("木目.bmp"));
    for (int32_t i = 0; i < g_imageIndex.capacity(); ++i) {
        if (i != image && g_imageIndex.image(i)) {
            EXPECT_EQ(std::string(g_imageIndex.image(i)->fileName()), dir / "unused.bmp");
        }
    }
}
