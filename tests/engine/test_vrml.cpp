// VRML 2.0 output: golden worlds, the url and name helpers, face runs,
// actions, sensors, anchors and inlines, failures; every world written is
// read by tovrmlx3d and, when VX_VRML_CHECK names it, by the Coin checker.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "files/search_path.h"
#include "scene/install_dir.h"
#include "files/vrml_file.h"
#include "geometry/face_base.h"
#include "platform/cp932.h"
#include "render/gl_layer.h"
#include "render/texture_index.h"
#include "render/state.h"
#include "scene/action.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "support/bmp_make.h"
#include "support/run_tool.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

std::vector<std::string> g_messages;
void Capture(const char*, const char* text, void*) { g_messages.emplace_back(text); }

// ---- readers ------------------------------------------------------------------------------

// Both independent readers accept the file: tovrmlx3d writes nothing on
// standard error, the Coin checker (when built) exits 0.
void ExpectReadersAccept(const std::string& path) {
    if (HaveTool("tovrmlx3d")) {
        std::string err;
        // No sound device: the null driver keeps the audio library quiet.
        RunTool("ALSOFT_DRIVERS=null tovrmlx3d " + ShellQuote(path) + " 2>&1 >/dev/null", &err);
        EXPECT_EQ(err, "") << path;
    }
    if (const char* check = std::getenv("VX_VRML_CHECK")) {
        std::string out;
        EXPECT_EQ(RunTool(ShellQuote(check) + " " + ShellQuote(path), &out, true), 0) << out;
    }
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

Vxc_Offset At(float x, float y = 0, float z = 0) {
    Vxc_Offset o;
    o.position = {x, y, z};
    return o;
}

class Vrml : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        Vxi_SetMessageHandler(Capture, nullptr);
        const char* res = std::getenv("VX_RESOURCE_DIR");
        settings.setInstallFolder(res ? res : "");
        ASSERT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
        SearchPathInsert(0, 0, (dir.path() + "/").c_str());
        VrmlOptionWord = kVrmlOptionInitial;
        g_vrmlIndentOn = 1;
    }
    void TearDown() override {
        Vxi_Terminate();
        SearchPathClear(0);
        gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // A parts under `parent` showing a new model with one fixed shape.
    int32_t ShapeParts(int32_t kind, int32_t parent = 0, int32_t* modelOut = nullptr) {
        int32_t m = Vxi_CreateModel();
        EXPECT_GE(Vxi_CreateShape(m, kind), 0);
        EXPECT_EQ(Vxi_FixShape(m, 0), 0);
        int32_t p = Vxi_CreateChildParts(parent);
        EXPECT_EQ(Vxi_AddModel(p, m), 0);
        if (modelOut) *modelOut = m;
        return p;
    }
    // A moving action (keys x 0 at 0 s, x 10 at 2 s) of the play type.
    void GiveAction(int32_t parts, int32_t playType, int32_t repeat = 1) {
        int32_t m = PartsAt(parts)->modelIndex();
        ASSERT_EQ(Vxi_CreateNewAction(m), 0);
        Vxc_Action& a = *ModelAt(m)->action();
        ASSERT_EQ(a.setKeyCount(2), 0);
        a.setKey(0, 0.0f, At(0));
        a.setKey(1, 2.0f, At(10));
        a.setType(playType, static_cast<uint16_t>(repeat));
    }
    std::string Export(int32_t parts = 0, const char* name = "out.wrl", int32_t flags = 0) {
        std::string path = dir / name;
        EXPECT_EQ(Vxi_SaveVRMLFile(parts, path.c_str(), flags, nullptr, nullptr, nullptr, 1), 0);
        ExpectReadersAccept(path);
        return ReadWholeFile(path);
    }

    ScopedSettings settings;
    TempDir dir;
};

// Gives the fixed shape 0 of a model the texture (projected over its bounds).
void TextureShape(int32_t m, int32_t tex) {
    Vxc_Shape* s = ModelAt(m)->shape(0);
    s->setTexture(Vxc_TextureIndex::handOver(tex), 0);
    ASSERT_EQ(Vxi_FixShape(m, 0), 0);
    // Coordinates of a plain projection onto x and y over the box.
    for (int32_t i = 0; i < s->faceCount(); ++i) {
        Vxc_FaceBase* f = s->face(i);
        std::vector<Vec3> uv;
        for (int32_t v = 0; v < f->vertexCount(); ++v)
            uv.push_back({f->vertex(v).x / 1000 + 0.5f, f->vertex(v).y / 1000 + 0.5f, 0});
        f->setTexCoords(uv);
    }
}

// ---- golden worlds ---------------------------------------------------------------------------

struct Golden {
    const char* file;
    void (*build)(Vrml& t);
};

class VrmlGolden : public Vrml, public ::testing::WithParamInterface<Golden> {
public:
    using Vrml::GiveAction;
    using Vrml::ShapeParts;
    TempDir& folder() { return dir; }
};

const Golden kGoldens[] = {
    {"box.wrl", [](Vrml& t) { static_cast<VrmlGolden&>(t).ShapeParts(kShapeBox); }},
    {"sphere_colour.wrl",
     [](Vrml& t) {
         int32_t m = -1;
         static_cast<VrmlGolden&>(t).ShapeParts(kShapeSphere, 0, &m);
         int32_t c = Vxi_CreateColor();
         ColorValues v{{0.2f, 0.2f, 0.2f}, {0.8f, 0.1f, 0.1f}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0.75f, 1, 0, 0.3f, 0};
         ASSERT_EQ(Vxi_SetColor(c, &v, "red"), 0);
         ASSERT_EQ(Vxi_SetShapeColor(m, 0, c), 0);
     }},
    {"textured_box.wrl",
     [](Vrml& t) {
         auto& g = static_cast<VrmlGolden&>(t);
         int32_t m = -1;
         g.ShapeParts(kShapeBox, 0, &m);
         std::string bmp = g.folder().write("wood.bmp", MakeBmpFilled(4, 4, 0x996633));
         int32_t tex = Vxi_CreateTexture(bmp.c_str());
         ASSERT_GE(tex, 0);
         TextureShape(m, tex);
     }},
    {"actions.wrl",
     [](Vrml& t) {
         auto& g = static_cast<VrmlGolden&>(t);
         for (int32_t type = 1; type <= 3; ++type) g.GiveAction(g.ShapeParts(kShapeBox), type, type == 3 ? 0 : 1);
     }},
    {"light_viewpoint.wrl",
     [](Vrml& t) {
         static_cast<VrmlGolden&>(t).ShapeParts(kShapeCylinder);
         int32_t l = Vxi_CreateLight();
         LightValues v{{1, 1, 0.8f}, {0.2f, 0.2f, 0.2f}, {0, 0, -1}, {100, 200, 300}, 0.2f, 45, 30, 5, 40,
                       {1, 0, 0}, 1};
         ASSERT_EQ(Vxi_SetLight(l, &v, "lamp"), 0);
         ASSERT_EQ(Vxi_OnLight(l), 1);
         int32_t c = Vxi_CreateView(1);
         float eye[3] = {0, -500, 160}, dir[3] = {0, 1, 0};
         ASSERT_EQ(Vxi_SetView(1, c, eye, dir, 45, 0, 500, "front"), 0);
     }},
};

TEST_P(VrmlGolden, MatchesTheReviewedWorld) {
    GetParam().build(*this);
    std::string text = Export(0, GetParam().file);
    std::string golden = std::string(std::getenv("VX_TEST_DATA")) + "/vrml/" + GetParam().file;
    if (std::getenv("VX_UPDATE_GOLDEN")) WriteFileBytes(golden, text);
    EXPECT_EQ(text, ReadWholeFile(golden)) << "golden " << golden;
}

INSTANTIATE_TEST_SUITE_P(Worlds, VrmlGolden, ::testing::ValuesIn(kGoldens),
                         [](const auto& info) { return std::regex_replace(info.param.file, std::regex("\\W"), "_"); });

// ---- helpers -----------------------------------------------------------------------------------

TEST(VrmlNames, UrlsAndFileNames) {
    struct Case {
        const char* name;
        const char* url;
        int32_t result;
    };
    const Case urls[] = {
        {"C:\\tex\\wood.bmp", "file:///C|/tex/wood.bmp", 1},
        {"tex\\wood.bmp", "file:///tex/wood.bmp", 1},
        {"tex/wood.bmp", "tex/wood.bmp", 1},
        {"http://host/a.wrl", "http://host/a.wrl", 0},
    };
    for (const Case& c : urls) {
        std::string u;
        EXPECT_EQ(FileNameToUrl(c.name, u), c.result) << c.name;
        EXPECT_EQ(u, c.url) << c.name;
    }
    // A CP932 trail byte 0x5C is no separator.
    std::string hyou = Sjis("表");
    std::string u;
    FileNameToUrl(hyou + "/a", u);
    EXPECT_EQ(u, hyou + "/a");
    std::string name;
    EXPECT_EQ(UrlToFileName("file:///C|/tex/wood.bmp", name), 1);
    EXPECT_EQ(name, "C:\\tex\\wood.bmp");
    EXPECT_EQ(UrlToFileNameInFolder("a/b/c.wrl", "out", name), 1);
    EXPECT_EQ(name, "out\\c.wrl");

    const char* const ext[][3] = {{"wood.bitmap", ".jpg", "wood.jpg"},
                                  {"wood", ".png", "wood.png"},
                                  {"dir.v2/wood", ".gif", "dir.v2/wood.gif"},
                                  {"a.b.bmp", ".jpg", "a.b.jpg"}};
    for (auto& e : ext) EXPECT_EQ(ReplaceExtension(e[0], e[1]), e[2]);
    std::string longName(400, 'x');
    EXPECT_EQ(ReplaceExtension(longName + ".bmp", ".jpg"), longName + ".jpg");

    EXPECT_EQ(VrmlString(Sjis("木目\"a\\b")), "木目\\\"a\\\\b");
    EXPECT_EQ(VrmlString("\xff"), "?");
    EXPECT_EQ(IsAsciiName("wood.bmp"), 1);
    EXPECT_EQ(IsAsciiName(Sjis("木")), 0);
}

TEST_F(Vrml, RelativeResourceUrlsFollowTheSearchFolders) {
    std::string lib = dir.path() + "/";
    EXPECT_EQ(RelativeResourceUrl("C:\\x\\wood.bmp", ""), "wood.bmp");
    EXPECT_EQ(RelativeResourceUrl("wood.bmp", lib + "tex\\sub"), "tex/sub/wood.bmp");
}

// ---- shapes and faces ---------------------------------------------------------------------------

TEST_F(Vrml, FaceRunsDropRepeatedPointsAndDegenerateRuns) {
    int32_t m = Vxi_CreateModel();
    ASSERT_GE(Vxi_CreateShape(m, kShapeRoof), 0);  // a pyramid: runs of four with the apex twice
    ASSERT_EQ(Vxi_FixShape(m, 0), 0);
    ASSERT_EQ(Vxi_AddModel(Vxi_CreateChildParts(0), m), 0);
    std::string text = Export();
    // Every run line holds at least three distinct numbers and ends in -1.
    std::regex run(R"(\n *(\d+), (\d+), (\d+), (\d+, )*-1,)");
    int runs = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), run); it != std::sregex_iterator(); ++it) {
        ++runs;
        EXPECT_NE((*it)[1], (*it)[2]);
        EXPECT_NE((*it)[2], (*it)[3]);
    }
    EXPECT_GT(runs, 0);
    EXPECT_EQ(Count(text, "solid FALSE"), 5);
}

TEST_F(Vrml, PointsOutOfRangeAreWrittenAsZero) {
    TempDir out;
    VrmlExport ex;
    bool created = false;
    VrmlDocument& doc = ex.document((out / "p.wrl"), created);
    {
        Vxc_VrmlFile f((out / "p.wrl").c_str(), "w", ex, doc);
        f.writePoint(20000.0f, 0.00001f, 1.5f);
        f.writeTexCoord(std::numeric_limits<float>::infinity(), 0.25f);
        ASSERT_EQ(f.finish(), 0);
    }
    EXPECT_EQ(ReadWholeFile(out / "p.wrl"), "0 0 1.5,\n0 0.25,\n");
}

TEST_F(Vrml, SelectedShapesAreWrittenPlaced) {
    int32_t m = -1;
    ShapeParts(kShapePole, 0, &m);
    float pos[3] = {100, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {10, 10, 10};
    ASSERT_EQ(Vxi_SetShapeOffset(m, 0, pos, rot, size), 0);
    std::string fixed = Export(0, "fixed.wrl");
    ModelAt(m)->shape(0)->markSelected();
    std::string selected = Export(0, "selected.wrl");
    EXPECT_EQ(selected, fixed);
    EXPECT_NE(fixed.find("\n             105 "), std::string::npos) << fixed;
}

// ---- actions ----------------------------------------------------------------------------------------

TEST_F(Vrml, ActionsFollowTheirPlayTypes) {
    int32_t p1 = ShapeParts(kShapeBox), p2 = ShapeParts(kShapeBox), p3 = ShapeParts(kShapeBox);
    GiveAction(p1, 1);
    GiveAction(p2, 2);
    GiveAction(p3, 3);
    std::string text = Export();
    // A round trip plays forth and back in one cycle of twice the key span.
    std::regex timer(R"(DEF Timer(\d)_P(\d+) TimeSensor \{\n *(loop TRUE enabled FALSE\n *)?cycleInterval (\S+))");
    std::vector<std::string> seen;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), timer); it != std::sregex_iterator(); ++it)
        seen.push_back((*it)[1].str() + "_" + (*it)[2].str() + "=" + (*it)[4].str());
    std::vector<std::string> want{"0_" + std::to_string(p1) + "=2", "0_" + std::to_string(p2) + "=4",
                                  "0_" + std::to_string(p3) + "=2", "1_" + std::to_string(p3) + "=2"};
    EXPECT_EQ(seen, want);
    EXPECT_NE(text.find(" 0,0.5,0.5,1,\n"), std::string::npos);  // round trip keys
    EXPECT_NE(text.find(" 0,0.95,1,\n"), std::string::npos);       // return keys
    EXPECT_EQ(Count(text, "PROTO KLS_Action1"), 1) << (g_messages.empty() ? "" : g_messages[0]);
    EXPECT_EQ(Count(text, "KLS_Action1 { actionType"), 3);
}

TEST_F(Vrml, EventSoundsPlayFromTheirNodes) {
    int32_t p = ShapeParts(kShapeBox);
    GiveAction(p, 1);
    Vxc_Action& a = *ModelAt(PartsAt(p)->modelIndex())->action();
    a.setSoundSwitch(1);
    // A wave file of eight silent 16-bit samples.
    std::string wav = dir.write("end.wav", std::string("RIFF\x34\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0"
                                                       "\x80\x3e\0\0\x02\0\x10\0data\x10\0\0\0", 44) +
                                               std::string(16, '\0'));
    a.setSoundFile(3, wav.c_str());
    a.setEventSwitch(3, 1);
    std::string text = Export(p, "sound.wrl", kVrmlSoundFolder);
    const std::string n = std::to_string(p);
    // Sound1 plays event 3's file when the forward play ends.
    EXPECT_NE(text.find("source DEF Sound1_P" + n + " AudioClip { url [\"end.wav\"] }"), std::string::npos) << text;
    EXPECT_NE(text.find("ROUTE DoAnim_P" + n + ".goStopedTime TO Sound1_P" + n + ".startTime"), std::string::npos);
    EXPECT_EQ(text.find("Sound0_P"), std::string::npos);
}

TEST_F(Vrml, ActionsOffWriteNoActionNodes) {
    GiveAction(ShapeParts(kShapeBox), 3);
    VrmlOptionWord &= ~kVrmlActions;
    std::string text = Export();
    for (const char* n : {"Clicker_P", "Timer", "Anim", "ROUTE", "KLS_"}) EXPECT_EQ(text.find(n), std::string::npos) << n;
}

TEST_F(Vrml, ScriptNodesNameTheirClasses) {
    GiveAction(ShapeParts(kShapeBox), 2, 0);
    VrmlOptionWord |= kVrmlScriptNodes;
    std::string text = Export();
    EXPECT_EQ(text.find("PROTO"), std::string::npos);
    EXPECT_NE(text.find("url \"KLS_Action1.class\""), std::string::npos);
    EXPECT_NE(text.find(".isActive TO DoAnim_P"), std::string::npos);
}

TEST_F(Vrml, MissingPrototypeIsToldAndLeftOut) {
    settings.setInstallFolder(dir.path());
    GiveAction(ShapeParts(kShapeBox), 1);
    std::string text = Export();
    ASSERT_FALSE(g_messages.empty());
    EXPECT_NE(g_messages[0].find("KLS_Action1.wrl"), std::string::npos);
    EXPECT_EQ(text.find("DoAnim_P"), std::string::npos);  // nor any ROUTE to it
}

// ---- sensors, routes, switches -------------------------------------------------------------------------

TEST_F(Vrml, SensorNamesAreUniqueAndRoutesBindTheirNodes) {
    // Parts 1 and 11 each hold sensors; their old names "PSensor_P<t><n>"
    // and "PSwitch_P<p><n>" ran together (1|12 and 11|2).
    ASSERT_EQ(ShapeParts(kShapeBox), 1);
    int32_t target = ShapeParts(kShapeBox);
    GiveAction(target, 3);
    std::vector<int32_t> owners;
    for (int32_t i = 0; i < 10; ++i) {
        int32_t p = ShapeParts(kShapeSphere);
        if (p == 11) owners = {1, 11};
    }
    ASSERT_EQ(owners.size(), 2u);
    float c[3] = {0, 0, 0}, s[3] = {100, 100, 100};
    for (int32_t o : owners) {
        Vxi_AddSensor(o, 0, "act", c, s, 1, target);  // starts the target's action
        Vxi_AddSensor(o, 1, "hide", c, s, 3, -1);     // hides the parts itself
        int32_t child = ShapeParts(kShapeBox, o);
        for (int32_t n = 2; n < 13; ++n) Vxi_AddSensor(o, n, "show", c, s, 2, child);  // the first one switches
    }
    std::string text = Export();
    EXPECT_NE(text.find("DEF PSwitch_P1_2 Switch { whichChoice 0"), std::string::npos);
    EXPECT_NE(text.find("DEF PSwitch_M11_1 Switch { whichChoice 1"), std::string::npos);
    EXPECT_NE(text.find("ROUTE PSensor_P" + std::to_string(target) + "_0_1.enterTime TO DoAnim_P"), std::string::npos);
    EXPECT_NE(text.find("ROUTE PSwitchDisp_P"), std::string::npos);
    // Each of the later show sensors reaches the one Switch of its target.
    EXPECT_EQ(Count(text, ".switchDisp TO PSwitch_P11_2.set_whichChoice"), 11);
}

TEST_F(Vrml, SwitchesNeedSensorsSwitchedOn) {
    int32_t p = ShapeParts(kShapeBox);
    float c[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    ASSERT_EQ(Vxi_AddSensor(p, 0, "show", c, size, 2, -1), 1);
    VrmlOptionWord &= ~kVrmlSensors;
    std::string text = Export();
    EXPECT_EQ(text.find("Switch"), std::string::npos);
    EXPECT_EQ(text.find("ProximitySensor"), std::string::npos);
}

TEST_F(Vrml, RoutedPartsGetClickersAndScripts) {
    int32_t a = ShapeParts(kShapeBox), b = ShapeParts(kShapeBox), c = Vxi_CreateChildParts(0);
    GiveAction(b, 3);
    ASSERT_GT(Vxi_addActionRoute(a, b), 0);
    ASSERT_GT(Vxi_addActionRoute(c, a), 0);
    ASSERT_GT(Vxi_addActionRoute(c, b), 0);
    std::string text = Export();
    for (int32_t p : {a, c}) {
        EXPECT_NE(text.find("DEF Clicker_P" + std::to_string(p) + " TouchSensor"), std::string::npos) << p;
        EXPECT_EQ(Count(text, "DEF DoAnim_P" + std::to_string(p) + " "), 1) << p;
    }
    EXPECT_NE(text.find("ROUTE DoAnim_P" + std::to_string(a) + ".actionRouted TO DoAnim_P" + std::to_string(b) +
                        ".routed"),
              std::string::npos);
}

// ---- anchors and inlines -----------------------------------------------------------------------------------

TEST_F(Vrml, AnchorsWrapTheirObjects) {
    int32_t p = ShapeParts(kShapeBox);
    ASSERT_EQ(Vxi_SetPartsAnchor(p, Sjis("玄関").c_str(), "C:\\doc\\a b.html"), 0);
    std::string text = Export();
    EXPECT_NE(text.find("url[\"file:///C|/doc/a b.html\"]"), std::string::npos);
    EXPECT_NE(text.find("description \"玄関\""), std::string::npos);
    VrmlOptionWord &= ~kVrmlAnchors;
    EXPECT_EQ(Export(0, "off.wrl").find("Anchor"), std::string::npos);
}

TEST_F(Vrml, InlineFilesStayInTheOutputFolderAndAreAppended) {
    int32_t m = -1;
    int32_t p1 = ShapeParts(kShapeBox, 0, &m);
    int32_t p2 = Vxi_CreateChildParts(0);
    ASSERT_EQ(Vxi_AddModel(p2, m), 0);
    ASSERT_EQ(Vxi_SetPartsOffset(p2, std::vector<float>{50, 0, 0}.data(), std::vector<float>{0, 0, 0}.data(),
                                 std::vector<float>{1, 1, 1}.data()),
              0);
    ASSERT_EQ(Vxi_SetPartsInline(p1, "../../elsewhere/house.wrl", 1), 0);
    // A shape of another model exports into the same file.
    int32_t m2 = -1;
    ShapeParts(kShapeSphere, 0, &m2);
    ASSERT_EQ(Vxi_SetShapeInline(m2, 0, "house.wrl", 1), 0);
    std::string text = Export();
    EXPECT_EQ(Count(text, "Inline { url[\"house.wrl\"] }"), 3);
    std::string inl = ReadWholeFile(dir / "house.wrl");
    EXPECT_EQ(Count(inl, "#VRML V2.0 utf8"), 1);
    EXPECT_EQ(Count(inl, "DEF MODEL_" + std::to_string(m) + " "), 1);
    EXPECT_EQ(Count(inl, "USE MODEL_" + std::to_string(m)), 1);
    EXPECT_NE(inl.find("geometry Sphere"), std::string::npos);
    EXPECT_EQ(Count(inl, "DEF PARTS_"), 2);
    ExpectReadersAccept(dir / "house.wrl");
}

TEST_F(Vrml, AnInlineThatStandsForItsPartsReplacesTheSubtree) {
    int32_t p = ShapeParts(kShapeBox);
    ShapeParts(kShapeSphere, p);
    ASSERT_EQ(Vxi_SetPartsInline(p, "house.wrl", 0), 0);  // stands for the parts; this export leaves it alone
    dir.write("house.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\n");
    std::string text = Export();
    std::regex inlined(R"(Transform \{ rotation 1 0 0 1\.5708 children \[\n *Inline \{ url\["house\.wrl"\] \}\n *\]\})");
    EXPECT_TRUE(std::regex_search(text, inlined)) << text;
    EXPECT_EQ(text.find("Sphere"), std::string::npos);
    // Linked to the outside by a route, the subtree is written in place.
    int32_t other = ShapeParts(kShapeBox);
    ASSERT_GT(Vxi_addActionRoute(other, p), 0);
    std::string linked = Export(0, "linked.wrl");
    EXPECT_EQ(linked.find("Inline"), std::string::npos);
    EXPECT_NE(linked.find("Sphere"), std::string::npos);
}

// ---- the export's frame ----------------------------------------------------------------------------------

TEST_F(Vrml, PartsExportsWriteOnlyTheCurrentView) {
    int32_t p = ShapeParts(kShapeBox);
    int32_t c = Vxi_CreateView(1);
    float eye[3] = {0, -10, 0}, d[3] = {0, 1, 0};
    ASSERT_EQ(Vxi_SetView(1, c, eye, d, 30, 0, 10, "v"), 0);
    EXPECT_EQ(Count(Export(0, "all.wrl"), "Viewpoint {"), 2);
    std::string part = Export(p, "part.wrl");
    EXPECT_EQ(Count(part, "Viewpoint {"), 1);
    EXPECT_NE(part.find("DEF PARTS_" + std::to_string(p) + " "), std::string::npos);
}

TEST_F(Vrml, TexturesAreRenamedAndReused) {
    std::string bmp = Sjis(dir.write("木目.bmp", MakeBmpFilled(2, 2, 0x806040)));
    int32_t tex = Vxi_CreateTexture(bmp.c_str());
    ASSERT_GE(tex, 0);
    for (int i = 0; i < 2; ++i) {
        int32_t m = -1;
        ShapeParts(kShapeBox, 0, &m);
        TextureShape(m, tex);
    }
    std::string path = dir / "t.wrl";
    ASSERT_EQ(Vxi_SaveVRMLFile(0, path.c_str(), 0, nullptr, nullptr, nullptr, 0), 0);
    std::string text = ReadWholeFile(path);
    EXPECT_EQ(Count(text, "ImageTexture { url [\"qvtex_"), 1);
    EXPECT_NE(text.find(".jpg\"] }"), std::string::npos);
    EXPECT_GE(Count(text, "texture USE TEXTURE_"), 11);
    VrmlOptionWord &= ~kVrmlRenameTextures;
    ASSERT_EQ(Vxi_SaveVRMLFile(0, path.c_str(), 0, nullptr, nullptr, nullptr, 3), 0);
    EXPECT_NE(ReadWholeFile(path).find("url [\"木目.png\"]"), std::string::npos);
    ExpectReadersAccept(path);
}

TEST_F(Vrml, NumbersIgnoreTheLocale) {
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!german) GTEST_SKIP() << "no de_DE locale";
    int32_t p = ShapeParts(kShapeBox);
    float pos[3] = {1.5f, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    Vxi_SetPartsOffset(p, pos, rot, size);
    std::string text = Export();
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_NE(text.find("translation 1.5 0 0"), std::string::npos);
}

TEST_F(Vrml, FailuresAreReported) {
    EXPECT_EQ(Vxi_SaveVRMLFile(999, (dir / "x.wrl").c_str(), 0, nullptr, nullptr, nullptr, 1), -2);
    EXPECT_EQ(Vxi_SaveVRMLFile(0, (dir / "no/such/x.wrl").c_str(), 0, nullptr, nullptr, nullptr, 1), -11);
    for (int i = 0; i < 40; ++i) ShapeParts(kShapeSphere);
    ModelAt(PartsAt(1)->modelIndex())->shape(0);
    {
        ScopedFileSizeLimit limit(4096);
        EXPECT_EQ(Vxi_SaveVRMLFile(0, (dir / "big.wrl").c_str(), 0, nullptr, nullptr, nullptr, 1), -13);
    }
    EXPECT_EQ(Vxi_SetIndentMode(0), 0);
    std::string flat = Export(0, "flat.wrl");
    EXPECT_EQ(flat.find("\n "), std::string::npos);
    ASSERT_EQ(Vxi_SetPartsInline(1, "http://host/", 1), 0);  // names no file
    EXPECT_EQ(Vxi_SaveVRMLFile(0, (dir / "inl.wrl").c_str(), 0, nullptr, nullptr, nullptr, 1), -11);
}

}  // namespace
