// The light table: defaults, the light record across the boundary, GL light
// units on the recording back end, scene-file records and the exports'
// failure codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "platform/cp932.h"
#include "platform/vxstr.h"
#include "base/gl_layer.h"
#include "render/light_index.h"
#include "base/state.h"
#include "base/boundary.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void quietHandler(const char*, const char*, void*) {}

class Lights : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        rec = &gl::InstallRecordingBackend();
        EngineState.currentWindow = kPerspectiveWindowForTests;
        EngineState.currentParts = 0;
    }
    void TearDown() override {
        gl::InstallRealBackend();
        Vxi_Terminate();
        Vxi_FreeString(name);
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    static constexpr int32_t kPerspectiveWindowForTests = 3;

    // Lines of the recorded calls that address light units.
    std::vector<std::string> lightCalls() const {
        std::vector<std::string> out;
        for (const std::string& l : rec->lines())
            if (l.find("LIGHT") != std::string::npos) out.push_back(l);
        return out;
    }

    Vxc_Light& light(int32_t slot) { return *g_lightIndex.light(slot); }

    gl::GlRecorder* rec = nullptr;
    char* name = nullptr;
};

LightValues Values(float elevation, float azimuth, float cutOff, float exponent, int32_t kind) {
    LightValues v{};
    v.colour[0] = 1.0f;
    v.colour[1] = 0.5f;
    v.colour[2] = 0.25f;
    v.ambientIntensity = 0.5f;
    v.location[0] = 1.0f;
    v.location[1] = 2.0f;
    v.location[2] = 3.0f;
    v.elevation = elevation;
    v.azimuth = azimuth;
    v.exponent = exponent;
    v.cutOff = cutOff;
    v.attenuation[0] = 1.0f;
    v.attenuation[1] = 0.5f;
    v.attenuation[2] = 0.25f;
    v.kind = kind;
    return v;
}

}  // namespace

TEST_F(Lights, StartsWithTheDefaultLightOffAndGrowsByTwo) {
    EXPECT_EQ(Vxi_GetMaxLightNum(), 3);
    EXPECT_EQ(Vxi_GetTopLightIndex(&name), 0);
    EXPECT_EQ(std::string(name), Sjis("デフォルト光源"));
    EXPECT_EQ(Vxi_GetNextLightIndex(&name), -1);
    EXPECT_EQ(Vxi_GetCurrentLight(), 0);

    const Vxc_Light& d = light(0);
    EXPECT_EQ(d.on, 0);
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.unit, -1);
    EXPECT_NEAR(d.direction.x, -0.6355433f, 1e-6);
    EXPECT_NEAR(d.direction.y, 0.3099752f, 1e-6);
    EXPECT_NEAR(d.direction.z, -0.7071068f, 1e-6);
    EXPECT_NEAR(d.location.x, 0.6355433f, 1e-6);
    EXPECT_NEAR(d.location.y, 0.3099752f, 1e-6);
    EXPECT_NEAR(d.location.z, 0.7071068f, 1e-6);
    EXPECT_EQ(g_lightIndex.lightsOn(), 0);

    EXPECT_EQ(Vxi_CreateLight(), 1);
    EXPECT_EQ(Vxi_CreateLight(), 2);
    EXPECT_EQ(Vxi_CreateLight(), 3);
    EXPECT_EQ(Vxi_GetMaxLightNum(), 5);
    EXPECT_EQ(Vxi_GetLight(3, nullptr, &name), VXE_NONE);
    EXPECT_EQ(Vxi_DelLight(2), 0);
    EXPECT_EQ(Vxi_CreateLight(), 2);  // the lowest empty slot again
}

TEST_F(Lights, SetLightDerivesDirectionAmbientExponentAndKeepsTheCutOffDrawable) {
    struct Case {
        const char* what;
        LightValues in;
        float exponent, cutOff;
        Vec3 ambient, direction;
        float elevationBack;
    };
    const Vec3 down{0.0f, 0.0f, -1.0f};
    const Case cases[] = {
        {"small exponent follows the cut-off", Values(90, 0, 30, 0.5f, 2), 4.5f, 30, {0.5f, 0.25f, 0.125f}, down, 90},
        {"exponent 1 is kept", Values(90, 0, 30, 1.0f, 2), 1.0f, 30, {0.5f, 0.25f, 0.125f}, down, 90},
        {"cut-off above 90 is cut to 90", Values(90, 0, 120, 5.0f, 2), 5.0f, 90, {0.5f, 0.25f, 0.125f}, down, 90},
        {"negative cut-off becomes 0", Values(90, 0, -5, 0.5f, 2), 6.0f, 0, {0.5f, 0.25f, 0.125f}, down, 90},
        {"horizontal light from the south", Values(0, -90, 30, 5.0f, 0), 5.0f, 30, {0.5f, 0.25f, 0.125f},
         {0.0f, 1.0f, 0.0f}, 0},
    };
    ASSERT_EQ(Vxi_CreateLight(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LightValues v = c.in;
        v.direction[0] = 7.0f;  // ignored and overwritten
        ASSERT_EQ(Vxi_SetLight(1, &v, "lamp"), 0);
        EXPECT_NEAR(v.direction[0], c.direction.x, 1e-6);
        EXPECT_NEAR(v.direction[1], c.direction.y, 1e-6);
        EXPECT_NEAR(v.direction[2], c.direction.z, 1e-6);
        EXPECT_FLOAT_EQ(v.ambient[0], c.ambient.x);
        EXPECT_FLOAT_EQ(v.ambient[2], c.ambient.z);

        LightValues back{};
        ASSERT_EQ(Vxi_GetLight(1, &back, &name), 0);
        EXPECT_STREQ(name, "lamp");
        EXPECT_FLOAT_EQ(back.exponent, c.exponent);
        EXPECT_FLOAT_EQ(back.cutOff, c.cutOff);
        EXPECT_NEAR(back.elevation, c.elevationBack, 1e-4);
        EXPECT_FLOAT_EQ(back.ambientIntensity, 0.5f);
        EXPECT_EQ(back.kind, c.in.kind);
    }

    // A black colour gives a black ambient; a long name keeps 30 bytes.
    LightValues black = Values(45, 0, 30, 5, 1);
    black.colour[0] = black.colour[1] = black.colour[2] = 0.0f;
    ASSERT_EQ(Vxi_SetLight(1, &black, std::string(40, 'x').c_str()), 0);
    EXPECT_EQ(black.ambient[0], 0.0f);
    EXPECT_EQ(std::string(light(1).name), std::string(30, 'x'));

    float e = 0, a = 0;
    LightAnglesOf({0.0f, 0.0f, -1.0f}, e, a);
    EXPECT_EQ(a, -90.0f);
    LightAnglesOf({0.5f, -0.5f, 0.0f}, e, a);  // shining east-north-east: azimuth past 90
    EXPECT_NEAR(a, 135.0f, 1e-4);
}

TEST_F(Lights, EachKindProgramsItsUnit) {
    struct Case {
        int32_t kind;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0,
         {"Lightfv LIGHT0 AMBIENT : 0.2 0.2 0.2 1", "Lightfv LIGHT0 DIFFUSE : 1 0.5 0 1",
          "Lightfv LIGHT0 SPECULAR : 1 0.5 0 1", "Lightfv LIGHT0 POSITION : -0 -0 1 0",
          "Lightf LIGHT0 SPOT_CUTOFF 180", "Lightf LIGHT0 CONSTANT_ATTENUATION 1",
          "Lightf LIGHT0 LINEAR_ATTENUATION 0", "Lightf LIGHT0 QUADRATIC_ATTENUATION 0", "Enable LIGHT0"}},
        {1,
         {"Lightfv LIGHT0 AMBIENT : 0.2 0.2 0.2 1", "Lightfv LIGHT0 DIFFUSE : 1 0.5 0 1",
          "Lightfv LIGHT0 SPECULAR : 1 0.5 0 1", "Lightfv LIGHT0 POSITION : 1 2 3 1",
          "Lightf LIGHT0 SPOT_CUTOFF 180", "Lightf LIGHT0 CONSTANT_ATTENUATION 1",
          "Lightf LIGHT0 LINEAR_ATTENUATION 0", "Lightf LIGHT0 QUADRATIC_ATTENUATION 0", "Enable LIGHT0"}},
        {2,
         {"Lightfv LIGHT0 AMBIENT : 0.2 0.2 0.2 1", "Lightfv LIGHT0 DIFFUSE : 1 0.5 0 1",
          "Lightfv LIGHT0 SPECULAR : 1 0.5 0 1", "Lightfv LIGHT0 POSITION : 1 2 3 1",
          "Lightfv LIGHT0 SPOT_DIRECTION : 0 0 -1", "Lightf LIGHT0 SPOT_EXPONENT 128",
          "Lightf LIGHT0 SPOT_CUTOFF 90", "Lightf LIGHT0 CONSTANT_ATTENUATION 0.5",
          "Lightf LIGHT0 LINEAR_ATTENUATION 0", "Lightf LIGHT0 QUADRATIC_ATTENUATION 0.25", "Enable LIGHT0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(Vxi_Initialize(), 0);  // resets the engine state too
        EngineState.currentWindow = kPerspectiveWindowForTests;
        Vxc_Light& l = light(0);
        l.kind = c.kind;
        l.colour = {1.0f, 0.5f, 0.0f};
        l.ambient = {0.2f, 0.2f, 0.2f};
        l.direction = {0.0f, 0.0f, -1.0f};
        l.location = {1.0f, 2.0f, 3.0f};
        l.exponent = 500.0f;              // beyond GL's 128
        l.cutOff = 135.0f;                // a value from an old file: GL refuses it
        l.attenuation = {0.5f, -1.0f, 0.25f};  // GL refuses negative ones
        rec->clear();
        ASSERT_EQ(Vxi_OnLight(0), 1);
        // Switching on programs and enables the unit; the export then sends
        // the values once more.
        std::vector<std::string> expected = c.calls;
        expected.insert(expected.end(), c.calls.begin(), c.calls.end() - 1);
        EXPECT_EQ(lightCalls(), expected);
    }

    // Outside the perspective window nothing reaches GL.
    ASSERT_EQ(Vxi_OffLight(0), 0);
    EngineState.currentWindow = 0;
    rec->clear();
    EXPECT_EQ(Vxi_OnLight(0), 1);
    EXPECT_EQ(rec->size(), 0u);
}

TEST_F(Lights, SixteenLightsAreOnAtOnceAndUnitsAreReused) {
    const int32_t units = Vxc_LightIndex::kUnitCount;
    ASSERT_EQ(units, 16);
    for (int32_t i = 1; i <= units; ++i) ASSERT_EQ(Vxi_CreateLight(), i);
    for (int32_t i = 0; i < units; ++i) ASSERT_EQ(Vxi_OnLight(i), 1);
    EXPECT_EQ(g_lightIndex.lightsOn(), units);
    for (int32_t i = 0; i < units; ++i) EXPECT_EQ(light(i).unit, i);

    // One light more than units: refused, stays off, nothing enabled.
    rec->clear();
    EXPECT_EQ(Vxi_OnLight(units), 0);
    EXPECT_EQ(g_lastErrorCode, 0);
    EXPECT_EQ(Vxi_GetLightSwitch(units), 0);
    EXPECT_EQ(rec->size(), 0u);
    EXPECT_EQ(Vxi_OnLight(3), 1);  // a light that is on stays on

    // A light switched off and on keeps its unit; with every unit held, a
    // new light takes over the unit of a light that is off, searching from
    // the last unit down.
    ASSERT_EQ(Vxi_OffLight(5), 0);
    EXPECT_EQ(Vxi_OnLight(5), 1);
    EXPECT_EQ(light(5).unit, 5);
    ASSERT_EQ(Vxi_OffLight(2), 0);
    ASSERT_EQ(Vxi_OffLight(12), 0);
    EXPECT_EQ(Vxi_OnLight(units), 1);
    EXPECT_EQ(light(units).unit, 12);
    EXPECT_EQ(light(12).unit, -1);
    EXPECT_EQ(light(2).unit, 2);
    EXPECT_EQ(g_lightIndex.unitHolder(12), units);

    // A deleted light frees its unit: the light made in its slot holds none.
    ASSERT_EQ(Vxi_DelLight(4), 0);
    EXPECT_EQ(g_lightIndex.unitHolder(4), -1);
    EXPECT_EQ(Vxi_CreateLight(), 4);
    EXPECT_EQ(light(4).unit, -1);
    EXPECT_EQ(Vxi_OnLight(4), 1);
    EXPECT_EQ(light(4).unit, 4);

    // Every call of the test addressed only the units GL has.
    rec->clear();
    ASSERT_EQ(Vxi_TurnLights(1), 0);
    ASSERT_EQ(Vxi_OffAllLights(), 0);
    for (const gl::GlCall& c : rec->calls())
        if (c.op == gl::GlOp::Enable || c.op == gl::GlOp::Disable || c.op == gl::GlOp::Lightf ||
            c.op == gl::GlOp::Lightfv) {
            EXPECT_GE(c.args[0], GL_LIGHT0);
            EXPECT_LT(c.args[0], GL_LIGHT0 + Vxc_LightIndex::kGlUnitCount);
        }
    EXPECT_EQ(g_lightIndex.lightsOn(), 0);
    for (int32_t i = 0; i <= units; ++i) EXPECT_EQ(Vxi_GetLightSwitch(i), 0) << i;
}

// GL has 8 units: the lights that are on in units 0..7 are drawn there, and
// a GL unit whose own light is off shows the next light that is on beyond
// them, in unit order.
TEST_F(Lights, EightLightsAreDrawnAndTheOthersWaitForAFreeGlUnit) {
    // Twelve point lights, each told apart by its x.
    for (int32_t i = 1; i < 12; ++i) ASSERT_EQ(Vxi_CreateLight(), i);
    for (int32_t i = 0; i < 12; ++i) {
        light(i).kind = kLightPoint;
        light(i).location = {static_cast<float>(i), 0.0f, 0.0f};
        ASSERT_EQ(Vxi_OnLight(i), 1) << i;
    }
    EXPECT_EQ(g_lightIndex.lightsOn(), 12);
    // The light each GL unit shows after a frame's programming, -1 dark.
    auto drawn = [&] {
        rec->clear();
        EXPECT_EQ(Vxi_TurnLights(1), 0);
        std::vector<int> shown(Vxc_LightIndex::kGlUnitCount, -1);
        for (const gl::GlCall& c : rec->calls()) {
            const int u = static_cast<int>(c.args[0]) - GL_LIGHT0;
            if (u < 0 || u >= Vxc_LightIndex::kGlUnitCount) {
                ADD_FAILURE() << "unit " << u;
                continue;
            }
            if (c.op == gl::GlOp::Lightfv && c.args[1] == GL_POSITION) shown[u] = static_cast<int>(c.data.at(0));
            if (c.op == gl::GlOp::Disable) shown[u] = -1;
        }
        EXPECT_EQ(rec->count(gl::GlOp::Enable) + rec->count(gl::GlOp::Disable), 8u);
        return shown;
    };
    EXPECT_EQ(drawn(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(Vxi_OffLight(3), 0);
    EXPECT_EQ(drawn(), (std::vector<int>{0, 1, 2, 8, 4, 5, 6, 7}));
    ASSERT_EQ(Vxi_OffLight(8), 0);
    ASSERT_EQ(Vxi_OffLight(6), 0);
    EXPECT_EQ(drawn(), (std::vector<int>{0, 1, 2, 9, 4, 5, 10, 7}));
    // A deleted light's unit is free: the lights beyond fill it in order.
    ASSERT_EQ(Vxi_DelLight(1), 0);
    EXPECT_EQ(drawn(), (std::vector<int>{0, 9, 2, 10, 4, 5, 11, 7}));
    ASSERT_EQ(Vxi_OffLight(5), 0);
    EXPECT_EQ(drawn(), (std::vector<int>{0, 9, 2, 10, 4, 11, -1, 7}));
    // Switched on again, a light is drawn in its own unit.
    ASSERT_EQ(Vxi_OnLight(3), 1);
    EXPECT_EQ(drawn(), (std::vector<int>{0, 9, 2, 3, 4, 10, 11, 7}));
    // Every switch stays as set, drawn or not.
    for (int32_t i = 0; i < 12; ++i) {
        if (i == 1) continue;  // deleted
        EXPECT_EQ(Vxi_GetLightSwitch(i), i == 5 || i == 6 || i == 8 ? 0 : 1) << i;
    }
}

TEST_F(Lights, TurnLightsLightsOnlyTheDefaultLightForAPartsAlone) {
    ASSERT_EQ(Vxi_CreateLight(), 1);
    ASSERT_EQ(Vxi_OnLight(0), 1);
    ASSERT_EQ(Vxi_OnLight(1), 1);

    struct Case {
        int32_t parts, mode;
        std::vector<std::string> enabled;
    };
    const Case cases[] = {
        {0, 1, {"Enable LIGHT0", "Enable LIGHT1"}},
        {4, 1, {"Enable LIGHT0"}},
        {0, 0, {}},
        {4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parts " << c.parts << " mode " << c.mode);
        EngineState.currentParts = c.parts;
        rec->clear();
        ASSERT_EQ(Vxi_TurnLights(c.mode), 0);
        EXPECT_EQ(rec->lines(gl::GlOp::Enable), c.enabled);
    }
    EXPECT_EQ(Vxi_GetLightSwitch(1), 1);  // the switches stay

    // The default light may hold a unit GL does not have; alone with a
    // parts it is drawn in unit 0.
    // Its unit 0 goes to the 16th light on, and it takes unit 9 back.
    ASSERT_EQ(Vxi_OffLight(0), 0);
    for (int32_t i = 2; i <= 16; ++i) ASSERT_EQ(Vxi_CreateLight(), i);
    for (int32_t i = 2; i <= 16; ++i) ASSERT_EQ(Vxi_OnLight(i), 1);
    EXPECT_EQ(light(16).unit, 0);
    ASSERT_EQ(Vxi_OffLight(9), 0);
    ASSERT_EQ(Vxi_OnLight(0), 1);
    ASSERT_EQ(light(0).unit, 9);
    light(0).kind = kLightPoint;
    light(0).location = {42.0f, 0.0f, 0.0f};
    EngineState.currentParts = 4;
    rec->clear();
    ASSERT_EQ(Vxi_TurnLights(1), 0);
    EXPECT_EQ(rec->lines(gl::GlOp::Enable), (std::vector<std::string>{"Enable LIGHT0"}));
    EXPECT_NE(std::find(rec->lines().begin(), rec->lines().end(), "Lightfv LIGHT0 POSITION : 42 0 0 1"),
              rec->lines().end());
}

TEST_F(Lights, LightViewPerKind) {
    float eye[3], dir[3], fov = 0, roll = 1, dist = 0;
    Vxc_Light& d = light(0);
    d.direction = {0.0f, 0.0f, -1.0f};
    d.location = {3.0f, 0.0f, 4.0f};
    ASSERT_EQ(Vxi_GetLightView(0, eye, dir, &fov, &roll, &dist), 0);
    EXPECT_EQ(std::vector<float>(eye, eye + 3), (std::vector<float>{0, 0, 3}));
    EXPECT_FLOAT_EQ(dist, 3.0f);
    EXPECT_EQ(fov, 60.0f);
    EXPECT_EQ(roll, 0.0f);
    d.kind = kLightPoint;
    ASSERT_EQ(Vxi_GetLightView(0, eye, dir, &fov, &roll, &dist), 0);
    EXPECT_EQ(std::vector<float>(dir, dir + 3), (std::vector<float>{-3, 0, -4}));
    EXPECT_FLOAT_EQ(dist, 5.0f);
}

// ---- scene files ------------------------------------------------------------------

namespace {

std::string SaveLights(const std::string& path, int32_t version, bool defaultOnly) {
    {
        Vxc_KeyedFile f(path.c_str(), "wb", 10);
        f.setVersion(version);
        if (version >= 9)
            defaultOnly ? g_lightIndex.defaultSaveFile(f) : g_lightIndex.saveFile(f);
        else
            defaultOnly ? g_lightIndex.defaultSaveFileV8(f) : g_lightIndex.saveFileV8(f);
        EXPECT_EQ(f.close(), 0);
    }
    return ReadWholeFile(path);
}

int32_t LoadLights(const std::string& path, int32_t version) {
    Vxc_KeyedFile f(path.c_str(), "rb", 10);
    f.setVersion(version);
    return g_lightIndex.loadFile(f);
}

}  // namespace

TEST_F(Lights, RecordsSaveLoadSaveByteExact) {
    TempDir dir;
    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Vxi_CreateLight(), 1);
        ASSERT_EQ(Vxi_CreateLight(), 2);
        LightValues spot = Values(30, 60, 45, 3, 2);
        LightValues point = Values(0, 0, 30, 0.5f, 1);
        ASSERT_EQ(Vxi_SetLight(1, &spot, Sjis("スポット").c_str()), 0);
        ASSERT_EQ(Vxi_SetLight(2, &point, "bulb"), 0);
        ASSERT_EQ(Vxi_OnLight(1), 1);
        ASSERT_EQ(Vxi_OnLight(2), 1);

        std::string first = SaveLights(dir / "a", version, false);
        // Default light on before the read, stored off: it ends up off.
        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Vxi_OnLight(0), 1);
        ASSERT_EQ(LoadLights(dir / "a", version), 0);
        EXPECT_EQ(g_lightIndex.lightsOn(), 2);
        EXPECT_EQ(Vxi_GetLightSwitch(0), 0);
        EXPECT_EQ(std::string(light(1).name), Sjis("スポット"));
        EXPECT_EQ(SaveLights(dir / "b", version, false), first);

        // The parts-file form holds the default light alone.
        std::string parts = SaveLights(dir / "c", version, true);
        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(LoadLights(dir / "c", version), 0);
        EXPECT_EQ(Vxi_GetMaxLightNum(), 3);
        EXPECT_EQ(SaveLights(dir / "d", version, true), parts);
    }
}

// More lights on than GL can draw: every one is still on after a load, and
// saving again gives the same bytes.
TEST_F(Lights, EveryStoredLightKeepsItsSwitchThroughLoadAndSave) {
    TempDir dir;
    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(Vxi_Initialize(), 0);
        for (int32_t i = 1; i < 14; ++i) ASSERT_EQ(Vxi_CreateLight(), i);
        for (int32_t i = 0; i < 14; ++i) {
            if (i == 4) continue;
            ASSERT_EQ(Vxi_OnLight(i), 1) << i;
        }
        const std::string first = SaveLights(dir / "a", version, false);

        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(LoadLights(dir / "a", version), 0);
        EXPECT_EQ(g_lightIndex.lightsOn(), 13);
        for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(Vxi_GetLightSwitch(i), i == 4 ? 0 : 1) << i;
        EXPECT_EQ(SaveLights(dir / "b", version, false), first);
    }
}

TEST_F(Lights, DamagedRecordsGiveErrorsAndKeepTheDefaultLight) {
    TempDir dir;
    ASSERT_EQ(Vxi_CreateLight(), 1);
    std::string good = SaveLights(dir / "a", 8, false);
    // Every cut of a version-8 section, and a count no file can hold.
    for (std::size_t n = 0; n < good.size(); n += 3) {
        dir.write("cut", good.substr(0, n));
        ASSERT_EQ(Vxi_Initialize(), 0);
        EXPECT_LT(LoadLights(dir / "cut", 8), 0) << n;
        EXPECT_NE(g_lightIndex.light(0), nullptr);
    }
    std::string huge = good;
    huge[3] = '\x7f';
    dir.write("huge", huge);
    ASSERT_EQ(Vxi_Initialize(), 0);
    EXPECT_EQ(LoadLights(dir / "huge", 8), VXE_DAMAGED);
}

TEST_F(Lights, ExportFailureCodes) {
    ASSERT_EQ(Vxi_CreateLight(), 1);
    ASSERT_EQ(Vxi_DelLight(1), 0);  // slot 1 empty, capacity 3
    LightValues v = Values(0, 0, 30, 5, 0);
    float eye[3], dir[3], f1;
    struct Case {
        const char* call;
        int32_t (*run)(int32_t index, LightValues* v, char** name, float* eye, float* dir, float* f);
    };
    const Case cases[] = {
        {"Vxi_DelLight", [](int32_t i, LightValues*, char**, float*, float*, float*) { return Vxi_DelLight(i); }},
        {"Vxi_SetLight",
         [](int32_t i, LightValues* v, char**, float*, float*, float*) { return Vxi_SetLight(i, v, "x"); }},
        {"Vxi_GetLight",
         [](int32_t i, LightValues* v, char** n, float*, float*, float*) { return Vxi_GetLight(i, v, n); }},
        {"Vxi_OnLight", [](int32_t i, LightValues*, char**, float*, float*, float*) { return Vxi_OnLight(i); }},
        {"Vxi_OffLight", [](int32_t i, LightValues*, char**, float*, float*, float*) { return Vxi_OffLight(i); }},
        {"Vxi_GetLightSwitch",
         [](int32_t i, LightValues*, char**, float*, float*, float*) { return Vxi_GetLightSwitch(i); }},
        {"Vxi_GetLightView",
         [](int32_t i, LightValues*, char**, float* e, float* d, float* f) {
             return Vxi_GetLightView(i, e, d, f, f, f);
         }},
    };
    for (const Case& c : cases) {
        for (int32_t index : {-1, 1, 3, 1000}) {
            SCOPED_TRACE(testing::Message() << c.call << "(" << index << ")");
            g_lastErrorCode = 0;
            EXPECT_EQ(c.run(index, &v, &name, eye, dir, &f1), VXE_BAD_INDEX);
            EXPECT_EQ(g_lastErrorCode, VXE_BAD_INDEX);
        }
    }
    // The default light cannot be deleted.
    EXPECT_EQ(Vxi_DelLight(0), VXE_BAD_INDEX);
    EXPECT_NE(g_lightIndex.light(0), nullptr);

    EXPECT_EQ(Vxi_SetCurrentLight(-1), 0);
    EXPECT_EQ(Vxi_SetCurrentLight(2), 0);  // an empty slot inside the table
    EXPECT_EQ(Vxi_SetCurrentLight(3), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_SetCurrentLight(-2), VXE_BAD_INDEX);

    // The enumeration ends with -1 and leaves the current light on the last.
    EXPECT_EQ(Vxi_GetTopLightIndex(&name), 0);
    EXPECT_EQ(Vxi_GetNextLightIndex(&name), -1);
    EXPECT_EQ(g_lastErrorCode, VXE_NONE);
    EXPECT_EQ(Vxi_GetCurrentLight(), 0);
}

TEST_F(Lights, RayTraceSectionsHoldTheLightsThatAreOn) {
    ASSERT_EQ(Vxi_CreateLight(), 1);
    ASSERT_EQ(Vxi_CreateLight(), 2);
    light(1).kind = kLightSpot;
    light(1).location = {1.0f, 2.0f, 3.0f};
    light(1).direction = {0.0f, 0.0f, -1.0f};
    light(0).direction = {0.0f, 0.0f, -1.0f};
    ASSERT_EQ(Vxi_OnLight(0), 1);
    ASSERT_EQ(Vxi_OnLight(1), 1);

    std::ostringstream text;
    g_lightIndex.writeRayText(text);
    EXPECT_EQ(text.str(),
              "#LIGHT 2\n"
              "SUN\n0.8 0.8 0.8\n0.8 0.8 0.8\n-0 -0 1\n"
              "SPOT\n0.8 0.8 0.8\n0.8 0.8 0.8\n1 2 3\n0 0 -1\n5 30\n");

    // Parts files: the default light alone, zeros while it is off.
    ASSERT_EQ(Vxi_OffLight(0), 0);
    std::ostringstream parts;
    g_lightIndex.writeRayTextDefault(parts);
    EXPECT_EQ(parts.str(), "#LIGHT 1\nSUN\n0 0 0\n0 0 0\n-0 -0 1\n");

    TempDir dir;
    std::string p = dir / "ray.bin";
    {
        Vxc_File f(p.c_str(), "wb");
        g_lightIndex.writeRayBinary(f);
        ASSERT_EQ(f.close(), 0);
    }
    const std::string bytes = ReadWholeFile(p);
    const std::string head = std::string("#\x05\0\0\0LIGHT\x01\0\0\0\x04\0\0\0SPOT", 22);
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    EXPECT_EQ(bytes.size(), head.size() + 6 * 4 + 8 * 4);
}
