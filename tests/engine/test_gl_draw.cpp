// The drawing routines of the GL layer, checked on the recording back end
// (no context): which calls they make for which area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/gl_context.h"
#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "base/state.h"

using namespace vx;

namespace {

using Lines = std::vector<std::string>;

// Fixture that swaps the real GL back end for a recorder, so GL calls become lines of text and no
// context is needed. EngineState and g_glLayer are globals, so both are put back and nothing
// carries over between tests.
class GlDraw : public ::testing::Test {
protected:
    void SetUp() override {
        rec = &gl::InstallRecordingBackend();
        saved = EngineState;
        // A fresh layer state forgets cached values such as the last clear colour; a leftover one
        // could suppress calls the tests expect.
        g_glLayer = GlLayerState{};
    }
    void TearDown() override {
        gl::InstallRealBackend();
        EngineState = saved;
        g_glLayer = GlLayerState{};
    }
    // Hands over the calls made since the last Take and empties the recorder, so each expectation
    // sees its own step alone. The copy has to come before clear.
    Lines Take() {
        Lines l = rec->lines();
        rec->clear();
        return l;
    }
    gl::GlRecorder* rec = nullptr;
    EngineStateBlock saved;
};

}  // namespace

TEST_F(GlDraw, StartStateOfThePerspectiveAndTheFlatAreas) {
    GlSetUpAreaState(0);
    EXPECT_EQ(Take(), (Lines{"EnableClientState VERTEX_ARRAY", "Disable DITHER"}));
    GlSetUpAreaState(3);
    Lines l = Take();
    const Lines tail = {"EnableClientState VERTEX_ARRAY",
                        "Disable DITHER",
                        "NewList 15 COMPILE_AND_EXECUTE",
                        "Materialfv FRONT_AND_BACK DIFFUSE : 0.8 0.8 0.8 0.5",
                        "Materialfv FRONT_AND_BACK AMBIENT : 0.5 0.5 0.5 1",
                        "Enable BLEND",
                        "EndList",
                        "DepthMask 1",
                        "DepthFunc LEQUAL",
                        "Enable DEPTH_TEST"};
    // More than ten lines must be there, or the iterator below would step before the start and
    // l[9] might not exist.
    ASSERT_GT(l.size(), tail.size());
    EXPECT_EQ(Lines(l.end() - static_cast<long>(tail.size()), l.end()), tail);
    EXPECT_EQ(l.front(), "FrontFace CCW");
    EXPECT_EQ(l[9], "Enable LIGHTING");
}

TEST_F(GlDraw, ViewportAndMirroredLookAtPerArea) {
    GlSetCamera({1, 2, 3}, {0, 1, 0}, {0, 0, 1});
    struct Case {
        int32_t area;
        const char* lookAt;
    };
    // The camera looks from (1, 2, 3) along (0, 1, 0) with z up. Each flat area negates two axes
    // of the eye, direction and up vector, but the target is the unmirrored eye plus the mirrored
    // direction: in area 1, (1, 2, 3) + (0, -1, 0) = (1, 1, 3). The -0 entries are negated zeros.
    const Case cases[] = {
        {0, "LookAt -1 2 -3 1 3 3 -0 0 -1"},
        {1, "LookAt 1 -2 -3 1 1 3 0 -0 -1"},
        {2, "LookAt -1 -2 3 1 1 3 -0 -0 1"},
        {3, "LookAt 1 2 3 1 3 3 0 0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        EngineState.currentWindow = c.area;
        GlSetViewportAndView(320, 0, 200, 0);
        EXPECT_EQ(Take(), (Lines{"Viewport 0 0 320 200", "MatrixMode MODELVIEW", "LoadIdentity", c.lookAt}));
    }
    EXPECT_EQ(g_glLayer.viewportWidth, 320);
    EXPECT_EQ(g_glLayer.viewportHeight, 200);
}

TEST_F(GlDraw, ProjectionFrustumForPerspectiveOrthoOtherwise) {
    EngineState.currentWindow = 3;
    // Each pair of limits is given high value first. The perspective area swaps both pairs for
    // Frustum, while Ortho below gets them as given, with 10 as left and -10 as right, which
    // mirrors both axes.
    GlSetProjection(2, -2, 1.5f, -1.5f, 0.5f, 100);
    EXPECT_EQ(Take(), (Lines{"MatrixMode PROJECTION", "LoadIdentity", "Frustum -2 2 -1.5 1.5 0.5 100"}));
    EXPECT_EQ(g_glLayer.frustumWidth, 4);
    EXPECT_EQ(g_glLayer.frustumHeight, 3);
    EXPECT_EQ(g_glLayer.frustumFar, 100);
    EngineState.currentWindow = 1;
    GlSetProjection(10, -10, 5, -5, 5, 50);
    EXPECT_EQ(Take().back(), "Ortho 10 -10 5 -5 5 50");
}

TEST_F(GlDraw, ClearColourOncePerAreaAndClearBuffers) {
    EngineState.currentWindow = 2;
    // Red is the lowest byte and alpha the highest: 0xFF gives 1 and 0x80 gives 128 / 255 =
    // 0.501961. The second identical call must record nothing.
    GlSetClearColor(0xFF0080FFu);
    GlSetClearColor(0xFF0080FFu);
    EngineState.currentWindow = 3;
    GlSetClearColor(0xFF0080FFu);  // another area remembers its own
    GlSetClearColor(0);
    GlClear(3);
    EngineState.currentWindow = 0;
    GlSetClearColor(0);  // already the start colour
    GlClear(0);
    // Seven calls leave five lines, since the repeated colour in area 2 and the start colour in
    // area 0 are skipped. Of the two areas cleared, area 3 alone has its depth cleared too.
    EXPECT_EQ(Take(), (Lines{"ClearColor 1 0.501961 0 1", "ClearColor 1 0.501961 0 1", "ClearColor 0 0 0 0",
                             "Clear COLOR_BUFFER_BIT|DEPTH_BUFFER_BIT", "Clear COLOR_BUFFER_BIT"}));
}

TEST_F(GlDraw, TransformsNegateTheAxisAndApplyZYX) {
    EngineState.currentWindow = 3;
    const float offset[9] = {1, 2, 3, 10, 20, 30, 4, 5, 6};
    GlApplyOffset(offset);
    // The numeric arguments are copied before Take empties the recorder; they allow a tolerance
    // that the text lines do not.
    const std::vector<gl::GlCall> calls = rec->calls();
    Lines l = Take();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "Translatef 1 2 3");
    EXPECT_EQ(l[4], "Scalef 4 5 6");
    // Rz(30), Ry(20), Rx(10) counter-clockwise, after the axis negation.
    const double expected[3][4] = {{-30, 0, 0, -1}, {20, 0, 1, 0}, {-10, -1, 0, -0.0}};
    // calls[0] is the translation, so the rotations are calls 1 to 3. Negating both angle and axis
    // keeps the turn: -30 about (0, 0, -1) is 30 about z.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(calls[1 + i].args[k], expected[i][k], 1e-4) << i << k;
}

TEST_F(GlDraw, PolygonRunsAndLines) {
    EngineState.currentWindow = 3;
    const float v[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const float n[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    // Each run is a corner count followed by that many vertex indices, so 3, 0, 1, 2 and 3, 0, 2,
    // 3 split the square into two triangles.
    const uint16_t runs[] = {3, 0, 1, 2, 3, 0, 2, 3};
    gl::EnableClientState(GL_VERTEX_ARRAY);
    rec->clear();
    GlDrawPolygonRuns(2, runs, v, n, nullptr);
    EXPECT_EQ(rec->lines(gl::GlOp::DrawElements),
              (Lines{"DrawElements POLYGON 3 UNSIGNED_SHORT : 0 0 0 1 0 0 1 1 0",
                     "DrawElements POLYGON 3 UNSIGNED_SHORT : 0 0 0 1 1 0 0 1 0"}));
    EXPECT_EQ(rec->count(gl::GlOp::DisableClientState), 1u);  // no texture coordinates
    rec->clear();
    GlDrawPolygon(4, v, n, v);
    EXPECT_EQ(rec->lines(gl::GlOp::EnableClientState), (Lines{"EnableClientState TEXTURE_COORD_ARRAY"}));
    EXPECT_EQ(rec->lines(gl::GlOp::DrawArrays).at(0).substr(0, 23), "DrawArrays POLYGON 0 4 ");
    rec->clear();
    GlDrawLineStrip(2, v + 3);
    GlDrawLines(2, v);
    EXPECT_EQ(rec->lines(gl::GlOp::DrawArrays),
              (Lines{"DrawArrays LINE_STRIP 0 2 : 1 0 0 1 1 0", "DrawArrays LINES 0 2 : 0 0 0 1 0 0"}));
}

TEST_F(GlDraw, DepthTestOnRestoresDepthWrites) {
    EngineState.currentWindow = 3;
    // GL ignores depth writes and depth clears while the mask is 0, so switching the test on must
    // also set the mask back to 1.
    GlSetDepthTest(0);
    GlSetDepthTest(1);
    EXPECT_EQ(Take(), (Lines{"DepthMask 0", "Disable DEPTH_TEST", "DepthMask 1", "DepthFunc LEQUAL",
                             "Enable DEPTH_TEST"}));
}

TEST_F(GlDraw, LightsReachOnlyUnitsZeroToSevenOfThePerspectiveArea) {
    GlLightParams light;
    light.colour[1] = light.colour[2] = 0;
    light.ambient[2] = 0.5f;
    light.direction = {0, 0, -1};
    light.location = {1, 2, 3};

    // None of these calls may reach GL: the window is first a flat area, and then 8 and -1 lie
    // outside units 0 to 7.
    EngineState.currentWindow = 1;
    GlSetLight(0, light);
    GlEnableLight(0);
    EngineState.currentWindow = 3;
    GlEnableLight(8);
    GlSetLight(8, light);
    GlDisableLight(-1);
    EXPECT_TRUE(Take().empty());

    struct Case {
        int32_t kind;
        float cutOff;
        Lines tail;
    };
    // Kind 0 uses the reversed direction with w = 0, a light at infinity, so (0, 0, -1) becomes
    // (0, 0, 1, 0); kinds 1 and 2 use the location with w = 1. Only kind 2 uses cutOff; the others
    // get 180, GL's value for no cone.
    const Case cases[] = {
        {0, 30, {"Lightfv LIGHT2 POSITION : -0 -0 1 0", "Lightf LIGHT2 SPOT_CUTOFF 180",
                 "Lightf LIGHT2 CONSTANT_ATTENUATION 1", "Lightf LIGHT2 LINEAR_ATTENUATION 0",
                 "Lightf LIGHT2 QUADRATIC_ATTENUATION 0"}},
        {1, 30, {"Lightfv LIGHT2 POSITION : 1 2 3 1", "Lightf LIGHT2 SPOT_CUTOFF 180",
                 "Lightf LIGHT2 CONSTANT_ATTENUATION 1", "Lightf LIGHT2 LINEAR_ATTENUATION 0",
                 "Lightf LIGHT2 QUADRATIC_ATTENUATION 0"}},
        // GL refuses cut-offs above 90: the widest cone is drawn instead.
        {2, 120, {"Lightfv LIGHT2 POSITION : 1 2 3 1", "Lightfv LIGHT2 SPOT_DIRECTION : 0 0 -1",
                  "Lightf LIGHT2 SPOT_EXPONENT 0", "Lightf LIGHT2 SPOT_CUTOFF 90",
                  "Lightf LIGHT2 CONSTANT_ATTENUATION 1", "Lightf LIGHT2 LINEAR_ATTENUATION 0",
                  "Lightf LIGHT2 QUADRATIC_ATTENUATION 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        light.kind = c.kind;
        light.cutOff = c.cutOff;
        GlSetLight(2, light);
        Lines l = Take();
        ASSERT_EQ(l.size(), 3 + c.tail.size());
        EXPECT_EQ(l[0], "Lightfv LIGHT2 AMBIENT : 0 0 0.5 1");
        EXPECT_EQ(l[1], "Lightfv LIGHT2 DIFFUSE : 1 0 0 1");
        EXPECT_EQ(l[2], "Lightfv LIGHT2 SPECULAR : 1 0 0 1");
        EXPECT_EQ(Lines(l.begin() + 3, l.end()), c.tail);
    }
    GlEnableLight(7);
    GlDisableLight(7);
    EXPECT_EQ(Take(), (Lines{"Enable LIGHT7", "Disable LIGHT7"}));
}

TEST_F(GlDraw, MaterialListsCacheBypassAndTextureToggle) {
    EngineState.currentWindow = 0;
    GlMaterialParams c;
    c.ambient[0] = 0.1f;
    c.diffuse[1] = 0.2f;
    c.specular[2] = 0.3f;
    c.emissive[0] = 0.4f;
    c.opacity = 0.5f;
    c.shininess = 0.25f;
    // Slot 4 becomes list 5, the slot plus one. Opacity 0.5 is the alpha of the diffuse colour and
    // turns blending on, and shininess 0.25 is scaled by 100 to 25.
    GlBuildMaterialList(4, c);
    EXPECT_EQ(EngineState.currentWindow, 3);
    EXPECT_EQ(Take(), (Lines{"NewList 5 COMPILE_AND_EXECUTE", "Materialfv FRONT_AND_BACK AMBIENT : 0.1 0 0 0",
                             "Materialfv FRONT_AND_BACK DIFFUSE : 0 0.2 0 0.5",
                             "Materialfv FRONT_AND_BACK SPECULAR : 0 0 0.3 0",
                             "Materialfv FRONT_AND_BACK EMISSION : 0.4 0 0 0",
                             "Materialf FRONT_AND_BACK SHININESS 25", "Enable BLEND", "EndList"}));
    EXPECT_EQ(g_glLayer.materialBlocks[4][16], 25);
    // By the same rule slot 14 would be list 15, which GlSetUpAreaState fills with the default
    // material.
    GlBuildMaterialList(14, c);  // slot 14 is the default list's, not a cache slot
    EXPECT_TRUE(Take().empty());

    // The second argument chooses the sidedness: 1 culls back faces, while 0 further down turns
    // culling off and lights both sides.
    GlCallMaterialList(4, 1);
    EXPECT_EQ(Take(), (Lines{"CullFace BACK", "Enable CULL_FACE", "LightModeli LIGHT_MODEL_TWO_SIDE 0", "CallList 5"}));

    // Texture toggle: a shaded texture draws on the grey list, then the
    // face's own material comes back with its sidedness.
    g_glLayer.texShaded = 1;
    GlToggleTextureMaterial();
    Lines on = Take();
    EXPECT_EQ(on.back(), "CallList 1002");
    EXPECT_EQ(on[0], "NewList 1001 COMPILE");
    // The second toggle can return to list 5 because GlCallMaterialList(4, 1) above made it the
    // face's own material.
    GlToggleTextureMaterial();
    Lines off = Take();
    EXPECT_EQ(Lines(off.end() - 4, off.end()),
              (Lines{"CallList 5", "CullFace BACK", "Enable CULL_FACE", "LightModeli LIGHT_MODEL_TWO_SIDE 0"}));
    EXPECT_EQ(g_glLayer.textureMaterialActive, 0);

    // While bypassed nothing is built, every call takes list 15 and the
    // toggle does nothing.
    SetMaterialListBypass(1);
    EXPECT_EQ(GetMaterialListBypass(), 1);
    GlBuildMaterialList(4, c);
    GlToggleTextureMaterial();
    GlCallMaterialList(4, 0);
    EXPECT_EQ(Take(), (Lines{"Disable CULL_FACE", "LightModeli LIGHT_MODEL_TWO_SIDE 1", "CallList 15"}));
}

TEST_F(GlDraw, FogModes) {
    EngineState.currentWindow = 1;  // fog goes to area 3 whatever the window
    EngineState.fogParamA = 3;
    GlSetFogColor(0x00FF8000u);
    GlSetFog(0, 1, 1, 100);
    GlSetFog(4, 1, 1, 100);
    EXPECT_EQ(Take(), (Lines{"Fogfv FOG_COLOR : 0 0.501961 1 0", "Disable FOG"}));
    GlSetFog(1, 1, 2, 80);
    EXPECT_EQ(Take(), (Lines{"Hint FOG_HINT FASTEST", "Fogi FOG_MODE LINEAR", "Fogf FOG_START 2", "Fogf FOG_END 80",
                             "Enable FOG"}));
    // The exponential density is fogParamA times the given density over the far distance: 3 * 2 /
    // 60 = 0.1.
    GlSetFog(3, 2, 2, 60);
    EXPECT_EQ(Take(), (Lines{"Hint FOG_HINT FASTEST", "Fogi FOG_MODE EXP2", "Fogf FOG_DENSITY 0.1", "Enable FOG"}));
}
