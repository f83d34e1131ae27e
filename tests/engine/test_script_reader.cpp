// Script files: the text and binary forms build the same scene, chunk
// framing and resynchronisation, lights, polygon checks, truncated
// scripts, and the check of a house wizard's script that leaves the scene
// as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/script_reader.h"
#include "platform/cp932.h"
#include "base/state.h"
#include "render/color_index.h"
#include "render/image_index.h"
#include "render/texture_index.h"
#include "support/bmp_make.h"
#include "support/script_make.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

// Messages the engine reported: a script that loads shows none.
int g_reports = 0;
// Ignores the text and the user pointer and only counts, so a test that sets the counter to zero
// just before a load can tell from it whether that load reported anything.
void Counted(const char*, const char*, void*) { ++g_reports; }

// One shape group with a colour, a unit and a parts of four shapes, then a
// light; every length is in centimetres.
std::string Scene(bool binary) {
    // The same calls write both forms, chosen by the flag, so a difference between the two loaded
    // scenes comes from how the forms are written or read, not from the content.
    Script s(binary);
    // Colour channels run from 0 to 255 in the script and from 0 to 1 in the engine: the ambient
    // 51 comes back as 51 / 255 = 0.2, and the last value, 128, as a shininess of 0.501961. The
    // 255 before it is the opacity, which comes back as 1.
    s.tag("SHAP").tag("COLR").u16(1).str("red").colour(255, 0, 0).colour(51, 0, 0).colour(255, 255, 255)
        .colour(0, 0, 0).small(255).small(128);
    s.tag("UNIT").u16(1);
    // SHWP and LYRL stand between the offset and the shape count. The N comes back as display 0
    // and the Y as layer switch 1. The closing 4 must match the number of shape records that
    // follow, here SPHE, RING, PULL and POLY.
    s.tag("PART").str("house").offset(1, 2, 3).tag("SHWP").ch('N').tag("LYRL").ch('Y').u16(4);
    s.tag("SPHE");
    Common(s, "ball", 0);
    s.u16(8).u16(16).f(60).f(-60).f(0).f(270).ch('S');
    s.tag("RING");
    Common(s, "ring", -1);
    s.f(0.5f).u16(8).u16(16).f(0).f(360).f(0).f(180).ch('N');
    s.tag("PULL");
    Common(s, "pull", 0);
    // Three outline points follow the count, each as two coordinates and a letter: (0,0), (1,0)
    // and (0,1). A count of 1 in the same place is refused, as one of the chunk cases shows.
    s.ch('S').u16(3).f(0).f(0).ch('N').f(1).f(0).ch('N').f(0).f(1).ch('S');
    s.tag("POLY");
    Common(s, "patch", 0);
    // Four vertices of a unit square, then one face with four corners that name the vertices 0 to
    // 3. Corner indices count from 0 and must stay below the vertex count.
    s.u16(4).f(0).f(0).f(0).f(1).f(0).f(0).f(1).f(1).f(0).f(0).f(1).f(0).u16(0).u16(1).u16(4).u16(0).u16(1).u16(2)
        .u16(3).small(0);
    s.u16(0);  // no children
    s.tag("LIGT").u16(1).ch('P').str("lamp").colour(255, 255, 255).colour(25, 25, 25).f(1).f(0).f(0).f(100)
        .f(200).f(300).ch('Y');
    s.tag("EXIT");
    return s.text();
}

// Each test gets a freshly initialised engine and its own folder for files. The folder is a
// member, so it outlives TearDown and the script files are still there while the engine shuts
// down.
class ScriptReader : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the engine starts, so that messages of the start-up itself also go to the
        // counter instead of elsewhere; the counter is cleared afterwards so that they don't count
        // against a load.
        Vxi_SetMessageHandler(Counted, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        g_reports = 0;
    }
    void TearDown() override {
        // The engine ends while the handler is still in place, and only then is the handler taken
        // away.
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    // Each call writes to the same file name, so a test can load many scripts in a row. The
    // temporary path lives until the end of the full expression, which keeps the pointer from
    // c_str valid during the load.
    int32_t Load(const std::string& bytes) { return Vxi_LoadScript(-1, dir.write("s.qvs", bytes).c_str(), 0); }

    // What the exports show of the first shape group.
    std::string Describe() {
        std::ostringstream o;
        o << "parts " << Vxi_GetPartsNum();
        // The last parts is the one described: index 0 is the root, and the scene script adds one
        // parts behind it.
        int32_t parts = Vxi_GetPartsNum() - 1;
        // Strings from the exports belong to the caller. Here and below the pointer goes back to
        // null after each release, so that a getter that leaves it alone prints as an empty name
        // and a released string is not read or freed again.
        char* n = nullptr;
        Vxi_GetPartsName(parts, &n);
        o << " " << (n ? n : "");
        Vxi_FreeString(n);
        n = nullptr;
        float p[3], r[3], z[3];
        Vxi_GetPartsOffset(parts, p, r, z);
        o << " at " << p[0] << "," << p[1] << "," << p[2];
        int32_t disp = -1, layer = -1;
        Vxi_GetPartsDisp(parts, &disp);
        Vxi_GetPartsLayerDispSW(parts, &layer);
        o << " disp " << disp << " layer " << layer;
        int32_t model = Vxi_GetPartsModelIndex(parts);
        for (int32_t s = 0; s < Vxi_GetShapeNum(model); ++s) {
            Vxi_GetShapeName(model, s, &n);
            Vxi_GetShapeOffset(model, s, p, r, z);
            o << "\n" << Vxi_GetShapeType(model, s) << " " << (n ? n : "") << " at " << p[0] << "," << p[1] << ","
              << p[2];
            Vxi_FreeString(n);
        n = nullptr;
            int32_t c = Vxi_GetShapeColor(model, s);
            // A negative index means the shape has no colour of its own, as with the ring; its
            // line then carries no colour text.
            if (c >= 0) {
                ColorValues cv{};
                Vxi_GetColor(c, &cv, &n);
                o << " colour " << (n ? n : "") << " " << cv.diffuse[0] << " " << cv.ambient[0] << " "
                  << cv.opacity << " " << cv.shininess;
                Vxi_FreeString(n);
        n = nullptr;
            }
            int32_t a = 0, b = 0, sw = 0;
            float f[4] = {0, 0, 0, 0}, g = 0;
            // The type numbers seen here are 1 for SPHE, 5 for RING and 7 for PULL. POLY comes
            // back as type 0 and has no parameters printed, so its line ends after the offset and
            // the colour.
            if (Vxi_GetShapeType(model, s) == 1) {
                Vxi_GetSphereParameter(model, s, &a, &b, &f[0], &f[1], &f[2], &f[3], &sw);
                o << " sphere " << a << " " << b << " " << f[0] << " " << f[1] << " " << f[3] << " " << sw;
            }
            if (Vxi_GetShapeType(model, s) == 5) {
                Vxi_GetRingParameter(model, s, &g, &a, &b, &f[0], &f[1], &f[2], &f[3], &sw);
                o << " ring " << g << " " << a << " " << b << " " << f[3] << " " << sw;
            }
            if (Vxi_GetShapeType(model, s) == 7) {
                Vxi_GetPullPointNum(model, s, &a);
                o << " pull " << a;
            }
        }
        LightValues lv{};
        // Slots without a light return something other than 0 and are skipped, so the slot number
        // printed also shows where the light was put.
        for (int32_t i = 0; i < Vxi_GetMaxLightNum(); ++i)
            if (Vxi_GetLight(i, &lv, &n) == 0) {
                o << "\nlight " << i << " " << (n ? n : "") << " kind " << lv.kind << " at " << lv.location[0]
                  << " on " << Vxi_GetLightSwitch(i);
                Vxi_FreeString(n);
        n = nullptr;
            }
        return o.str();
    }
    TempDir dir;
};

TEST_F(ScriptReader, TextAndBinaryFormsBuildTheSameScene) {
    // Taken before the load, because the count may not be zero to begin with; what matters is that
    // the load leaves it unchanged.
    int32_t searchRow0 = Vxi_GetSearchPathNum(0);
    ASSERT_EQ(Load(Scene(false)), 0);
    EXPECT_EQ(g_reports, 0);
    EXPECT_EQ(Vxi_GetSearchPathNum(0), searchRow0);  // the work folder is gone again
    std::string text = Describe();
    // The engine is restarted so that the second load also starts from a bare root. Without it the
    // text would differ at once, since the parts count it begins with would include the first
    // load's parts.
    Vxi_Terminate();
    ASSERT_EQ(Vxi_Initialize(), 0);
    ASSERT_EQ(Load(Scene(true)), 0);
    EXPECT_EQ(Describe(), text);
    // Centimetre lengths in a millimetre scene; RING passes its second count
    // first; the hidden parts, the colour and the point light came through.
    EXPECT_NE(text.find("house at 10,20,30 disp 0 layer 1"), std::string::npos) << text;
    EXPECT_NE(text.find("1 ball at 100,200,300 colour red 1 0.2 1 0.501961 sphere 8 16"), std::string::npos) << text;
    EXPECT_NE(text.find("ring 0.5 16 8"), std::string::npos) << text;
    EXPECT_NE(text.find("7 pull"), std::string::npos) << text;
    EXPECT_NE(text.find("\n0 patch"), std::string::npos) << text;
    EXPECT_NE(text.find("lamp kind 1 at 1000 on 1"), std::string::npos) << text;
}

// One row of the table test: the body writes the script into whichever form it is given, and the
// result of loading it is compared with the code. The check then looks at the scene, and may be
// null where the return code says enough.
struct ChunkCase {
    const char* name;
    std::function<void(Script&)> body;
    int32_t code;
    std::function<void()> check;
};

TEST_F(ScriptReader, ChunkCases) {
    const ChunkCase cases[] = {
        {"unknown bytes before a shape group, GINT skipped over",
         [](Script& s) {
             // The junk holds a whole GINT word with a number, yet the reader must go on to SHAP.
             // A script without UNIT is in metres, so a GINT of 5 that was taken would leave a
             // grid interval of 5000 in the millimetre scene; the check rules that value out.
             s.raw(" zz9 junk GINT 5 ").tag("SHAP").tag("PART").str("p").offset(0, 0, 0).u16(1).tag("CUBE");
             Common(s, "box", -1);
             s.u16(0).tag("EXIT");
         },
         0,
         [] {
             EXPECT_EQ(Vxi_GetPartsNum(), 2);
             EXPECT_EQ(Vxi_GetShapeType(Vxi_GetPartsModelIndex(1), 0), 2);
             EXPECT_NE(vx::EngineState.gridInterval, 5000.0f);
         }},
        {"EXIT after garbage", [](Script& s) { s.raw(" garbage ").tag("EXIT"); }, -12, nullptr},
        {"no EXIT", [](Script& s) { s.tag("GINT").f(2); }, -12, nullptr},
        {"sixteen lights",
         [](Script& s) {
             // The count is followed by sixteen complete light records and an EXIT, so the script
             // is not cut short: it is the number of lights that makes the load fail.
             s.tag("LIGT").u16(16);
             for (int i = 0; i < 16; ++i)
                 s.ch('I').str("l").colour(1, 1, 1).colour(0, 0, 0).f(1).f(0).f(0).f(0).f(0).f(-1).ch('N');
             s.tag("EXIT");
         },
         -12, nullptr},
        {"a D light replaces light 0",
         [](Script& s) {
             s.tag("LIGT").u16(1).ch('D').str("sun").colour(255, 0, 0).colour(0, 0, 0).f(1).f(0).f(0).f(0).f(0).f(0)
                 .ch('N').tag("EXIT");
         },
         0,
         [] {
             // The first colour channel 255 comes back as 1. The loop then expects a negative
             // switch, the sign of an empty slot, for the slots after 0, so the light was not put
             // into a slot of its own.
             LightValues lv{};
             char* n = nullptr;
             // Inside a lambda a failed ASSERT returns from the lambda alone, so the remaining
             // cases of the table still run.
             ASSERT_EQ(Vxi_GetLight(0, &lv, &n), 0);
             Vxi_FreeString(n);
        n = nullptr;
             EXPECT_FLOAT_EQ(lv.colour[0], 1.0f);
             EXPECT_FLOAT_EQ(lv.colour[1], 0.0f);
             for (int32_t i = 1; i < Vxi_GetMaxLightNum(); ++i) EXPECT_LT(Vxi_GetLightSwitch(i), 0);
         }},
        {"views with near 5 and far 3, and a walk path",
         [](Script& s) {
             // A view is nine numbers after its name: eye, direction, field of view, roll and
             // distance. Near 5 lies beyond far 3, and the check expects clipping mode 0
             // afterwards, while the near distance itself is still stored.
             s.tag("VIEW").f(5).f(3).u16(2).str("now").f(0).f(0).f(1).f(0).f(1).f(0).f(45).f(0).f(2).str("saved")
                 .f(1).f(2).f(3).f(1).f(0).f(0).f(30).f(0).f(4);
             // Each point of a walk path has the nine numbers of a view and one more, so two
             // points take twenty values after the count.
             s.tag("LEAD").u16(1).str("walk").u16(2).f(0).f(0).f(1).f(0).f(1).f(0).f(45).f(0).f(2).f(2).f(1).f(0)
                 .f(1).f(0).f(1).f(0).f(45).f(0).f(2).f(3).tag("EXIT");
         },
         0,
         [] {
             EXPECT_EQ(Vxi_GetClippingMode(), 0);
             float d = 0;
             Vxi_GetNearClip(1, &d);
             EXPECT_FLOAT_EQ(d, 5000.0f);  // metres in a millimetre scene
             char* n = nullptr;
             // The first name in the list of kind 1 is the second view of the script. The list of
             // kind 2 holds the walk path, and the number returned with its name is what the point
             // count is asked with.
             EXPECT_GE(Vxi_GetViewNameTop(1, &n), 0);
             EXPECT_STREQ(n, "saved");
             int32_t row = Vxi_GetViewNameTop(2, &n);
             EXPECT_STREQ(n, "walk");
             Vxi_FreeString(n);
             EXPECT_EQ(Vxi_GetLeadPointNum(row), 2);
         }},
        {"an action of play type 3 with three keys",
         [](Script& s) {
             // The 3 after ACTN is the play type and the last 3 the number of keys. The 5 between
             // them does not come back as the repeat count: the check expects 1 for this play
             // type.
             s.tag("SHAP").tag("PART").str("p").offset(0, 0, 0).u16(0).tag("ACTN").u16(3).u16(5).u16(3);
             // Each key gives its own duration, while the engine hands out start times. With 2, 3
             // and 1 the second key starts at 2 and the third at 2 + 3 = 5; the last duration
             // shows in none of the three times.
             for (float d : {2.0f, 3.0f, 1.0f}) s.f(d).offset(d, 0, 0);
             // A sound file that can't be found is no error: the load still returns 0 without a
             // message, and the sound switch stays 0.
             s.str("").str("no-such.wav").str("").str("").u16(0).tag("EXIT");
         },
         0,
         [] {
             int32_t model = Vxi_GetPartsModelIndex(1);
             int32_t type = 0;
             int16_t repeat = 0;
             Vxi_GetActionType(model, &type, &repeat);
             EXPECT_EQ(type, 3);
             EXPECT_EQ(repeat, 1);
             ASSERT_EQ(Vxi_GetActionNum(model), 3);
             float t[3], p[3], r[3], z[3];
             for (int32_t k = 0; k < 3; ++k) Vxi_GetActionOffset(model, k, &t[k], p, r, z);
             EXPECT_FLOAT_EQ(t[1], 2.0f);
             EXPECT_FLOAT_EQ(t[2], 5.0f);
             EXPECT_EQ(Vxi_GetSoundSwitch(model), 0);
         }},
        {"sensors by the ids the shape groups declared",
         [](Script& s) {
             // SPRM holds three lists of sensor ids, each led by its count. The first parts puts 0
             // and 1 in its first list, and the second parts puts 0 in its second list.
             s.tag("SHAP").tag("PART").str("owner").offset(0, 0, 0).u16(0).tag("SPRM").u16(2).u16(0).u16(1).u16(0)
                 .u16(0);
             s.tag("SHAP").tag("PART").str("target").offset(0, 0, 0).u16(0).tag("SPRM").u16(0).u16(1).u16(0).u16(0);
             s.tag("SENS").u16(2);
             // The ids follow the order of these records. Sensor 0 is named by both parts and is
             // kept on the first; sensor 1 stands in the first list alone, so it is dropped, which
             // leaves one sensor on parts 1 and none on parts 2.
             for (const char* n : {"kept", "no target"}) s.str(n).f(0).f(0).f(0).f(1).f(1).f(1).u16(0);
             s.tag("EXIT");
         },
         0,
         [] {
             EXPECT_EQ(Vxi_GetSensorNum(1), 1);
             EXPECT_EQ(Vxi_GetSensorNum(2), 0);
         }},
        {"polygon index past the vertices",
         [](Script& s) {
             s.tag("SHAP").tag("PART").str("p").offset(0, 0, 0).u16(1).tag("POLY");
             Common(s, "bad", -1);
             // Three vertices allow the indices 0 to 2, and the face names 7. The load fails, and
             // the parts count of 1 in the check means that just the root is left: the parts begun
             // for this group is gone again.
             s.u16(3).f(0).f(0).f(0).f(1).f(0).f(0).f(0).f(1).f(0).u16(0).u16(1).u16(3).u16(0).u16(1).u16(7).small(0)
                 .u16(0).tag("EXIT");
         },
         -1402, [] { EXPECT_EQ(Vxi_GetPartsNum(), 1); }},
        {"outline of one point",
         [](Script& s) {
             s.tag("SHAP").tag("PART").str("p").offset(0, 0, 0).u16(1).tag("PULL");
             Common(s, "bad", -1);
             s.ch('S').u16(1).f(0).f(0).ch('N').u16(0).tag("EXIT");
         },
         -1402, nullptr},
    };
    for (bool binary : {false, true})
        for (const ChunkCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (text)"));
            // A restart for every case and form lets the checks use fixed numbers, such as parts 1
            // for the first one a script makes, and keeps one case's lights and views out of the
            // next.
            Vxi_Terminate();
            ASSERT_EQ(Vxi_Initialize(), 0);
            Script s(binary);
            c.body(s);
            g_reports = 0;
            EXPECT_EQ(Load(s.text()), c.code);
            // Messages are checked for successful loads alone; what a failing load reports is left
            // open here.
            if (c.code == 0) {
                EXPECT_EQ(g_reports, 0);
            }
            if (c.check) c.check();
        }
}

TEST_F(ScriptReader, TexturesAndBackgroundFilesByName) {
    std::string image = dir.write("wood.bmp", MakeBmpFilled(4, 4, 0x00FF0000));
    // Texture sizes follow the scene's unit: with this setting the 1000 and 500 of the script come
    // back as 1.0 and 0.5, while in the default millimetre scene of the face texture test a 2
    // stays 2.
    ASSERT_EQ(Vxi_SetUnit(2), 0);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        Script s(binary);
        // The engine is not restarted between the two forms, so the second load adds another
        // parts; the index is therefore taken from the end of the list below.
        s.tag("SHAP").tag("TXTR").u16(1).str(image).tag("PART").str("p").offset(0, 0, 0).u16(1).tag("CUBE");
        // The 0xFFFF in the colour's place means none, and the 0 after it picks the first TXTR
        // image. Of the mapping letters, C comes back as projection 7 and H as flip 1.
        s.str("box").offset(0, 0, 0).u16(0xFFFF).u16(0).ch('C').ch('Z').ch('S').f(1000).f(500).ch('M').ch('A')
            .ch('H').f(90).u16(0).tag("EXIT");
        ASSERT_EQ(Load(s.text()), 0);
        int32_t parts = Vxi_GetPartsNum() - 1;
        int32_t texture = Vxi_GetShapeTexture(Vxi_GetPartsModelIndex(parts), 0);
        ASSERT_GE(texture, 0);
        int32_t projection = 0, axis = -1, switches = 0, flip = 0;
        float a = 0, b = 0, rotation = 0;
        ASSERT_EQ(Vxi_GetTextureInfo(texture, &projection, &axis, &a, &b, &switches, &flip, &rotation), 0);
        EXPECT_EQ(projection, 7);
        EXPECT_EQ(axis, 0);
        EXPECT_FLOAT_EQ(a, 1.0f);
        EXPECT_FLOAT_EQ(b, 0.5f);
        EXPECT_EQ(switches, 3);
        EXPECT_EQ(flip, 1);
    }
    int32_t partsBefore = Vxi_GetPartsNum();
    Script missing(false);
    missing.tag("SHAP").tag("TXTR").u16(1).str((dir / "none.bmp")).tag("EXIT");
    // A missing texture and a missing background each have a code of their own, -1403 and -1404,
    // so a caller can tell which file was not found.
    EXPECT_EQ(Load(missing.text()), -1403);
    EXPECT_EQ(Vxi_GetPartsNum(), partsBefore);  // the group's parts is deleted again
    Script back(false);
    back.tag("BACK").ch('I').str((dir / "none.bmp")).tag("EXIT");
    EXPECT_EQ(Load(back.text()), -1404);
}

// An outside program names the files it leaves in a search folder by their
// bare names: the texture and the background picture are made from the
// files found there.
TEST_F(ScriptReader, BareNamesAreTakenFromTheSearchFolders) {
    const std::string library = dir.mkdirs("library");
    // The picture is wider than it is high, so a mix-up of width and height would show in the size
    // check at the end.
    dir.write("library/wood.bmp", MakeBmpFilled(4, 2, 0x00FF0000));
    ASSERT_EQ(Vxi_SetSearchPath(1, 0, library.c_str()), 1);
    Script s(false);
    s.tag("SHAP").tag("TXTR").u16(1).str("wood.bmp").tag("PART").str("p").offset(0, 0, 0).u16(1).tag("CUBE");
    // The mapping is the letter D alone: no axis, sizes or rotation follow it, and the next number
    // is already the count of children.
    s.str("box").offset(0, 0, 0).u16(0xFFFF).u16(0).ch('D').u16(0);
    s.tag("BACK").ch('I').str("wood.bmp").tag("EXIT");
    // The result is kept and asserted after the search folder has been removed, because a failed
    // ASSERT leaves the test at once and would skip the removal.
    const int32_t rc = Load(s.text());
    int16_t w = 0, h = 0;
    Vxi_GetBackImageSize(&w, &h);
    Vxi_DeleteSearchPath(1, 0);
    ASSERT_EQ(rc, 0);
    const int32_t parts = Vxi_GetPartsNum() - 1;
    EXPECT_GE(Vxi_GetShapeTexture(Vxi_GetPartsModelIndex(parts), 0), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
}

TEST_F(ScriptReader, FaceTexturesGoToTheNamedFacesOnly) {
    std::string image = dir.write("tile.bmp", MakeBmpFilled(4, 4, 0x0000FF00));
    // The engine's face names are Japanese and are compared as CP932 bytes, so the script has to
    // carry them in that encoding too.
    const std::string top = vx::Sjis("上面"), bottom = vx::Sjis("底面");
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        Vxi_Terminate();
        ASSERT_EQ(Vxi_Initialize(), 0);
        Script s(binary);
        s.tag("SHAP").tag("TXTR").u16(1).str(image).tag("PART").str("p").offset(0, 0, 0);
        // GRDP lines of the parts join the engine's script grid lines.
        s.tag("GRDP").u16(2).f(10).f(20).u16(1).f(5).u16(0).u16(2).tag("CUBE");
        // The 0xFFFE in the texture's place announces a list of face textures, here four entries
        // of face name, image number and mapping. It differs from 0xFFFF, which means no texture
        // at all.
        s.str("box").offset(0, 0, 0).u16(0xFFFF).u16(0xFFFE).u16(4);
        s.str(top).u16(0).ch('P').ch('Z').ch('T').f(2).f(3).ch('D').ch('N').ch('V').f(180);
        s.str(bottom).u16(0).ch('D');
        s.str("no such face").u16(0).ch('D');
        s.str(vx::Sjis("前面")).u16(9).ch('D');  // no image 9: no texture
        s.tag("CUBE");
        Common(s, "plain", -1);  // the list does not carry over to the next shape
        s.u16(0).tag("EXIT");
        ASSERT_EQ(Load(s.text()), 0);
        int32_t model = Vxi_GetPartsModelIndex(1);
        // Textures from the list belong to the faces; the shape as a whole still has none.
        ASSERT_EQ(Vxi_GetShapeTexture(model, 0), -1);
        std::vector<std::string> textured;
        for (int32_t shape = 0; shape < 2; ++shape)
            for (int32_t f = 0; f < Vxi_GetPrimitiveListNum(model, shape); ++f) {
                int32_t t = Vxi_GetPrimitiveTexture(model, shape, f);
                if (t < 0) continue;
                char* n = nullptr;
                Vxi_GetPrimitiveName(model, shape, f, &n);
                textured.push_back(std::to_string(shape) + " " + (n ? n : ""));
                Vxi_FreeString(n);
                // The first textured face found is the top, which has the full mapping in the
                // script. P comes back as projection 0 and V as flip 2; the bottom uses the short
                // D form, so its values are not looked at.
                if (textured.size() == 1) {
                    int32_t projection = -1, axis = -1, switches = -1, flip = -1;
                    float a = 0, b = 0, rotation = 0;
                    ASSERT_EQ(Vxi_GetTextureInfo(t, &projection, &axis, &a, &b, &switches, &flip, &rotation), 0);
                    EXPECT_EQ(projection, 0);
                    EXPECT_FLOAT_EQ(a, 2.0f);
                    EXPECT_EQ(flip, 2);
                    EXPECT_FLOAT_EQ(rotation, 180.0f);
                }
            }
        // The exact list also covers what must be absent: the unknown face name and the missing
        // image 9 are passed over without failing the load, and no entry begins with 1, the number
        // of the second cube.
        EXPECT_EQ(textured, (std::vector<std::string>{"0 " + top, "0 " + bottom}));
        ASSERT_EQ(vx::g_scriptGridX.count(), 2);
        EXPECT_FLOAT_EQ(vx::ScriptGridX(1), 20000.0f);  // metres, the script default, in millimetres
        EXPECT_EQ(vx::g_scriptGridY.count(), 1);
        EXPECT_EQ(vx::g_scriptGrid3.count(), 0);
    }
}

// Stands in for the parts-file reader: a new child named after the file.
int32_t FakePartsLoader(int32_t parent, const char*, int64_t offset) {
    // The offset 54 is what the test files carry behind their BM mark, so any other value means
    // the header was misread. The child is made without a name here; the one the test finds comes
    // from the QVMF record.
    return offset == 54 ? Vxi_CreateChildParts(parent) : -12;
}

TEST_F(ScriptReader, PartsFileReferencesLoadAtExit) {
    // The braces build a string of exactly four characters, zeros included: 54 as a little-endian
    // number. A plain literal would end at the first zero.
    std::string file = dir.write("door.qvm", std::string("BM") + std::string{54, 0, 0, 0} + "rest");
    vx::g_scriptPartsFileLoader = FakePartsLoader;
    Script s(false);
    // QVMF gives the name, then position, rotation and scale as three numbers each, and the path
    // of the file last.
    s.tag("SHAP").tag("QVMF").str("door").f(100).f(0).f(0).f(0).f(0).f(0).f(1).f(1).f(1).str(file).tag("EXIT");
    EXPECT_EQ(Load(s.text()), 0);
    Script missing(false);
    missing.tag("SHAP").tag("QVMF").str("door").offset(0, 0, 0).str(dir / "none.qvm").tag("EXIT");
    // A file that does not exist fails the load with its own code. The parts count of 3 below
    // shows that this second script left nothing behind.
    EXPECT_EQ(Load(missing.text()), -1405);
    vx::g_scriptPartsFileLoader = nullptr;
    ASSERT_EQ(Vxi_GetPartsNum(), 3);  // root, the group's parts and the loaded file
    char* n = nullptr;
    Vxi_GetPartsName(2, &n);
    EXPECT_STREQ(n, "door");
    Vxi_FreeString(n);
    float p[3], r[3], z[3];
    Vxi_GetPartsOffset(2, p, r, z);
    EXPECT_FLOAT_EQ(p[0], 100.0f);  // millimetres in a millimetre scene
}

// What a caller's reader of the parts files was handed.
struct HandedOver {
    int calls = 0;
    // Both start at -1, which no successful call would hand over, so a reader that was not called
    // can't pass for one called with 0.
    int32_t parent = -1, offset = -1;
    std::string name;
};

int32_t CallersReader(int32_t parent, const char* name, int32_t offset, void* user) {
    // The user pointer is the one registered with the reader. The name is copied into a string of
    // its own, so it can be compared after the call has ended.
    auto& seen = *static_cast<HandedOver*>(user);
    ++seen.calls;
    seen.parent = parent;
    seen.name = name;
    seen.offset = offset;
    return Vxi_CreateChildParts(parent);
}

// Stands in for the engine's own reader, which fails every file.
int g_engineReads = 0;
int32_t FailingPartsLoader(int32_t, const char*, int64_t) {
    ++g_engineReads;
    return -12;
}

// A caller's reader of the parts files takes them instead of the engine's,
// for a load and for the check of a wizard's script, with the parts they
// belong to and the offset of their data; the part it makes is named and
// placed as the script says. Without it the engine reads them again.
TEST_F(ScriptReader, ACallersPartsReaderReadsTheNamedFiles) {
    const std::string file = dir.write("door.qvm", std::string("BM") + std::string{54, 0, 0, 0} + "rest");
    Script s(false);
    s.tag("SHAP").tag("QVMF").str("door").f(100).f(0).f(0).f(0).f(0).f(0).f(1).f(1).f(1).str(file).tag("EXIT");
    const std::string script = dir.write("s.qvs", s.text());
    // The engine's own reader is replaced by one that counts and fails, so that any use of it
    // beside the caller's would show; the saved pointer is put back at the end.
    const vx::ScriptPartsFileLoader engines = vx::g_scriptPartsFileLoader;
    vx::g_scriptPartsFileLoader = FailingPartsLoader;
    g_engineReads = 0;
    HandedOver seen;
    Vxi_SetScriptPartsReader(CallersReader, &seen);
    const int32_t house = Vxi_CreateChildParts(0);
    // The check runs the caller's reader for real and then removes what it made: the count of 2 is
    // the root and the house.
    ASSERT_EQ(Vxi_CheckWizardScript(script.c_str(), 0), 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(Vxi_GetPartsNum(), 2);  // the check took its parts back
    ASSERT_EQ(Vxi_LoadWizardScript(house, script.c_str(), 0), 0);
    EXPECT_EQ(seen.calls, 2);
    // The given parts takes the place of the group's own, so the file's parts hangs directly below
    // the house, whereas a plain load puts a group's parts in between.
    EXPECT_EQ(seen.parent, house);
    EXPECT_EQ(seen.name, file);
    EXPECT_EQ(seen.offset, 54);
    EXPECT_EQ(g_engineReads, 0);
    ASSERT_EQ(Vxi_GetChildPartsNum(house), 1);
    const int32_t door = Vxi_GetChildPartsIndex(house, 0);
    char* n = nullptr;
    Vxi_GetPartsName(door, &n);
    EXPECT_STREQ(n, "door");
    Vxi_FreeString(n);
    float p[3], r[3], z[3];
    Vxi_GetPartsOffset(door, p, r, z);
    EXPECT_FLOAT_EQ(p[0], 100.0f);

    Vxi_SetScriptPartsReader(nullptr, nullptr);
    EXPECT_EQ(Vxi_LoadWizardScript(house, script.c_str(), 0), 0);
    vx::g_scriptPartsFileLoader = engines;
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(g_engineReads, 1);
}

TEST_F(ScriptReader, EveryPrefixFailsCleanly) {
    for (bool binary : {false, true}) {
        std::string full = Scene(binary);
        // The loop stops one byte short of the whole. EXIT is the last thing written, so even that
        // longest prefix lacks a complete end mark and has to fail.
        for (size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_LT(Load(full.substr(0, n)), 0);
        }
        // The engine has not been restarted since the failed loads, so this also shows that they
        // leave it able to read a good script.
        EXPECT_EQ(Load(full), 0);
    }
}

// A house wizard's script that reaches every part of the scene it can: a
// coloured, textured box, house values, grid interval and lines, two
// lights, views, a walk path and a background picture.
std::string HouseScript(bool binary, const std::string& picture, float scale) {
    // The scale changes the numbers in the script and the picture changes the background and
    // texture, so two scripts made with different arguments leave different scenes. There is no
    // UNIT, so lengths are in metres.
    Script s(binary);
    s.tag("SHAP").tag("COLR").u16(1).str("wall").colour(200, 100, 0).colour(51, 0, 0).colour(255, 255, 255)
        .colour(0, 0, 0).small(255).small(128);
    s.tag("TXTR").u16(1).str(picture).tag("PART").str("house").offset(1, 2, 3).u16(1).tag("CUBE");
    s.str("box").offset(0, 0, 0).u16(1).u16(0).ch('C').ch('Z').ch('S').f(1000).f(500).ch('M').ch('A').ch('H')
        .f(90).u16(0);
    s.tag("THCK").f(0.2f * scale).f(2.4f * scale).f(3 * scale).tag("GINT").f(scale);
    s.tag("GRDW").u16(2).f(1).f(2 * scale).u16(1).f(3).u16(1).f(scale);
    s.tag("LIGT").u16(2).ch('P').str("lamp").colour(255, 255, 255).colour(25, 25, 25).f(1).f(0).f(0).f(100)
        .f(200).f(300 * scale).ch('Y');
    s.ch('I').str("sky").colour(0, 0, 255).colour(0, 0, 0).f(1).f(0).f(0).f(0).f(0).f(-scale).ch('N');
    // The near distance is the scale, 2 or 3 in the test, and stays below the far distance of 50,
    // so the pair is in order here.
    s.tag("VIEW").f(scale).f(50).u16(2).str("now").f(0).f(0).f(scale).f(0).f(1).f(0).f(45).f(0).f(2).str("saved")
        .f(1).f(2).f(3 * scale).f(1).f(0).f(0).f(30).f(0).f(4);
    s.tag("LEAD").u16(1).str("walk").u16(2).f(0).f(0).f(1).f(0).f(1).f(0).f(45).f(0).f(2).f(2).f(1).f(0).f(1)
        .f(0).f(1).f(0).f(45).f(0).f(2).f(3);
    s.tag("BACK").ch('I').str(picture).tag("EXIT");
    return s.text();
}

// Everything of the scene a script can reach, part by part, as the
// exports and tables show it.
std::map<std::string, std::string> Everything() {
    std::map<std::string, std::string> parts;
    char* n = nullptr;
    // Takes over the string the last getter left in the shared pointer: copies it, frees it and
    // clears the pointer. It has to be called once after each getter that returns a name, before
    // the next one overwrites the pointer.
    auto name = [&n] {
        std::string t = n ? n : "";
        Vxi_FreeString(n);
        n = nullptr;
        return t;
    };
    {
        std::ostringstream o;
        o << Vxi_GetPartsNum() << " below the root " << Vxi_GetChildPartsNum(0);
        for (int32_t i = 0; i < Vxi_GetChildPartsNum(0); ++i) {
            const int32_t p = Vxi_GetChildPartsIndex(0, i);
            Vxi_GetPartsName(p, &n);
            o << ", " << name() << " shapes " << Vxi_GetShapeNum(Vxi_GetPartsModelIndex(p));
        }
        parts["parts"] = o.str();
    }
    int32_t colours = 0, textures = 0, images = 0;
    // Comparing with null gives 0 or 1, so the sum is the number of slots in use. Going through
    // the whole table also counts entries that no shape refers to, such as a colour a failed check
    // might leave.
    for (int32_t i = 0; i < vx::g_colorIndex.capacity(); ++i) colours += vx::g_colorIndex.color(i) != nullptr;
    for (int32_t i = 0; i < Vxc_TextureIndex::slotCount(); ++i) textures += Vxc_TextureIndex::texture(i) != nullptr;
    for (int32_t i = 0; i < vx::g_imageIndex.capacity(); ++i) images += vx::g_imageIndex.image(i) != nullptr;
    parts["colours"] = std::to_string(colours);
    parts["textures"] = std::to_string(textures) + " on " + std::to_string(images) + " images";
    for (int32_t i = 0; i < Vxi_GetMaxLightNum(); ++i) {
        LightValues lv{};
        if (Vxi_GetLight(i, &lv, &n) != 0) continue;
        std::ostringstream o;
        // The text gathered so far goes in first, since the whole stream then replaces the entry.
        // If there are no lights the entry is not created at all.
        o << parts["lights"] << i << " " << name() << " kind " << lv.kind << " colour " << lv.colour[2] << " at "
          << lv.location[2] << " on " << Vxi_GetLightSwitch(i) << "; ";
        parts["lights"] = o.str();
    }
    for (int kind : {1, 2})
        for (int32_t c = Vxi_GetViewNameTop(kind, &n); c >= 0; c = Vxi_GetViewNameNext(kind, &n))
            parts[kind == 1 ? "views" : "walk paths"] += std::to_string(c) + " " + name() + "; ";
    float eye[3], dir[3], fov = 0, roll = 0, distance = 0;
    Vxi_GetView(0, 0, eye, dir, &fov, &roll, &distance, &n);
    parts["current view"] = name() + " " + std::to_string(eye[2]) + " " + std::to_string(fov);
    float nearClip = 0, farClip = 0;
    Vxi_GetNearClip(1, &nearClip);
    Vxi_GetFarClip(1, &farClip);
    parts["clipping"] = std::to_string(Vxi_GetClippingMode()) + " " + std::to_string(nearClip) + " " +
                        std::to_string(farClip);
    int32_t on = 0, mode = 0;
    int16_t w = 0, h = 0;
    Vxi_GetBackInfo(&on, &mode, &n);
    Vxi_GetBackImageSize(&w, &h);
    parts["background"] = std::to_string(on) + " " + name() + " " + std::to_string(w) + "x" + std::to_string(h);
    float house[3], grid = 0;
    Vxi_GetHouseInfo(house, house + 1, house + 2);
    Vxi_GetGridInterval(&grid);
    parts["house"] = std::to_string(house[0]) + " " + std::to_string(house[1]) + " " + std::to_string(house[2]);
    parts["grid"] = std::to_string(grid);
    const vx::ScriptGridList* lists[3] = {&vx::g_scriptGridX, &vx::g_scriptGridY, &vx::g_scriptGrid3};
    // The lists are written one after the other under a single key, which exists only when at
    // least one of them has a line.
    for (int l = 0; l < 3; ++l)
        for (int32_t i = 0; i < lists[l]->count(); ++i) parts["grid lines"] += std::to_string(lists[l]->at(i)) + " ";
    parts["search row 0"] = std::to_string(Vxi_GetSearchPathNum(0));
    return parts;
}

// The check of a wizard's script reads it whole or tells why not, and
// leaves the scene as it was either way: after every prefix of a script
// that reaches every part of the scene, and after the whole script, while
// the script itself, loaded, changes each of those parts.
TEST_F(ScriptReader, WizardScriptCheckLeavesTheSceneAsItWas) {
    const std::string before = dir.write("before.bmp", MakeBmpFilled(8, 4, 0x000000FF));
    const std::string picture = dir.write("wood.bmp", MakeBmpFilled(4, 2, 0x00FF0000));
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        Vxi_Terminate();
        ASSERT_EQ(Vxi_Initialize(), 0);
        // The scene a wizard made before, and a colour of the user's.
        const std::string made = dir.write("made.qvs", HouseScript(binary, before, 2));
        // The first scene comes from the same kind of script, so each part already holds something
        // that a check could overwrite or remove, not just something it could add to.
        ASSERT_EQ(Vxi_LoadWizardScript(Vxi_CreateChildParts(0), made.c_str(), 0), 0);
        ASSERT_GE(Vxi_CreateColor(), 0);
        const std::map<std::string, std::string> scene = Everything();

        const std::string full = HouseScript(binary, picture, 3);
        // Runs from the empty file up to and including the whole script. The last round leaves the
        // complete text in s.qvs, and the load after the loop depends on that.
        for (size_t size = 0; size <= full.size(); ++size) {
            SCOPED_TRACE(size);
            g_reports = 0;
            const int32_t rc = Vxi_CheckWizardScript(dir.write("s.qvs", full.substr(0, size)).c_str(), 0);
            if (size < full.size()) {
                EXPECT_LT(rc, 0);
                // A script that fails is reported exactly once, at whatever byte it ends.
                EXPECT_EQ(g_reports, 1);
            } else {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(g_reports, 0);
            }
            // An ASSERT, because once a check has altered the scene every later comparison would
            // fail as well; the trace then names the first length that did it.
            ASSERT_EQ(Everything(), scene);
        }
        ASSERT_EQ(Vxi_LoadWizardScript(Vxi_CreateChildParts(0), (dir / "s.qvs").c_str(), 0), 0);
        const std::map<std::string, std::string> loaded = Everything();
        // Goes by the keys of the earlier scene; at() throws if the loaded scene lacks one, so a
        // part that disappeared fails the test too. The search row is left out because a load has
        // to restore it, so it should be equal.
        for (const auto& [key, value] : scene)
            if (key != "search row 0") {
                EXPECT_NE(loaded.at(key), value) << key;
            }
    }
}

TEST_F(ScriptReader, PluginScriptFillsTheGivenShapeAndReportsFailure) {
    int32_t parts = Vxi_CreateChildParts(0);
    int32_t model = Vxi_CreateModel();
    ASSERT_EQ(Vxi_AddModel(parts, model), 0);
    // Type 4 is the kind that the POLE record describes, so the shape can take its values and be
    // asked for them afterwards.
    int32_t shape = Vxi_CreateShape(model, 4);
    Script s(false);
    s.tag("SHAP").tag("PART").str("ignored").offset(0, 0, 0).u16(1).tag("POLE");
    Common(s, "prism", -1);
    s.f(0.5f).u16(6).ch('S').tag("EXIT");
    // The script starts behind a header of seven characters, and the 7 given to the load below is
    // the offset at which reading begins.
    std::string path = dir.write("p.qvs", "header:" + s.text());
    ASSERT_EQ(Vxi_LoadPluginScript(parts, model, shape, path.c_str(), 7), 0);
    float r = 0;
    int32_t sides = 0, cap = 0;
    ASSERT_EQ(Vxi_GetPoleParameter(model, shape, &r, &sides, &cap), 0);
    EXPECT_EQ(sides, 6);
    // Still one shape: the record filled the one handed in instead of adding another to the model.
    EXPECT_EQ(Vxi_GetShapeNum(model), 1);
    EXPECT_EQ(Vxi_LoadPluginScript(parts, model, shape, (dir / "missing.qvs").c_str(), 0), -12);
}

}  // namespace
