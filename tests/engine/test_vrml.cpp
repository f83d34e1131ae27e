// VRML 2.0 output: golden worlds, the url and name helpers, face runs,
// actions, sensors, anchors and inlines, failures; every world written is
// read by tovrmlx3d and, when VX_VRML_CHECK names it, by the Coin checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "base/search_path.h"
#include "base/install_dir.h"
#include "exchange/vrml_file.h"
#include "geometry/face_base.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "render/texture_index.h"
#include "base/state.h"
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
#include "../common/decimal_comma.h"

using namespace vx;

namespace {

std::vector<std::string> g_messages;
void Capture(const char*, const char* text, void*) { g_messages.emplace_back(text); }

// ---- readers ------------------------------------------------------------------------------

// Both independent readers accept the file: tovrmlx3d writes nothing on
// standard error, the Coin checker (when built) exits 0.
void ExpectReadersAccept(const std::string& path) {
    if (HaveReader("tovrmlx3d")) {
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

// A url path with its %XX escapes decoded (as a browser reads it).
std::string Unescaped(const std::string& url) {
    std::string out;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

// Every url of a world names a file that exists, seen from the folder the
// world lies in (script texts and web urls aside).
void ExpectUrlsResolve(const std::string& text, const std::string& folder) {
    std::regex url(R"re((?:url|Url) *\[? *"([^"]*)")re");
    int urls = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), url); it != std::sregex_iterator(); ++it) {
        const std::string u = Unescaped((*it)[1]);
        if (u.rfind("javascript:", 0) == 0 || u.rfind("http://", 0) == 0) continue;
        ++urls;
        EXPECT_EQ(u.find("file:"), std::string::npos) << u;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(folder) / u)) << u << " from " << folder;
    }
    EXPECT_GT(urls, 0);
}

// A wave file of eight silent 16-bit samples.
std::string SilentWave() {
    return std::string("RIFF\x34\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0"
                       "\x80\x3e\0\0\x02\0\x10\0data\x10\0\0\0",
                       44) +
           std::string(16, '\0');
}

// The value of the first "name %g" of a world.
double NumberAfter(const std::string& text, const std::string& name) {
    std::size_t at = text.find(name + " ");
    if (at == std::string::npos) return -1.0;
    return std::strtod(text.c_str() + at + name.size() + 1, nullptr);
}

Vxc_Offset At(float x, float y = 0, float z = 0) {
    Vxc_Offset o;
    o.position = {x, y, z};
    return o;
}

void TextureShape(int32_t m, int32_t tex);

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
    // A box with a picture of lib/ as its texture and a moving action with
    // an end sound of lib/.
    void TexturedBoxWithEndSound(const std::string& picture, const std::string& sound) {
        int32_t m = -1;
        const int32_t p = ShapeParts(kShapeBox, 0, &m);
        const int32_t t = Vxi_CreateTexture(dir.write("lib/" + picture, MakeBmpFilled(4, 4, 0x996633)).c_str());
        ASSERT_GE(t, 0);
        TextureShape(m, t);
        GiveAction(p, 1);
        Vxc_Action& a = *ModelAt(m)->action();
        a.setSoundSwitch(1);
        a.setSoundFile(3, (dir / ("lib/" + sound)).c_str());
        a.setEventSwitch(3, 1);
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
        {"https://host/a.html#top", "https://host/a.html#top", 0},
        {"mailto:me@host", "mailto:me@host", 0},
    };
    for (const Case& c : urls) {
        std::string u;
        EXPECT_EQ(FileNameToUrl(c.name, u), c.result) << c.name;
        EXPECT_EQ(u, c.url) << c.name;
    }
    // What a world writes: names made into urls have their paths escaped
    // (RFC 3986's reserved characters, '%', spaces and the UTF-8 bytes of
    // other characters); urls given as urls stay as they are.
    const char* const written[][2] = {
        {"tex/wood#2.bmp", "tex/wood%232.bmp"},
        {"wood%41.bmp", "wood%2541.bmp"},
        {"a?b;c=d&e+f,g!h$i'j(k)l*m@n[o]p.wrl", "a%3Fb%3Bc%3Dd%26e%2Bf%2Cg%21h%24i%27j%28k%29l%2Am%40n%5Bo%5Dp.wrl"},
        {"my house.wrl", "my%20house.wrl"},
        {"C:\\my docs\\a#b.wrl", "file:///C|/my%20docs/a%23b.wrl"},
        {"-._~Az09.wrl", "-._~Az09.wrl"},
        {"http://host/a b.wrl#x", "http://host/a b.wrl#x"},
        {"file:///C|/a#b.wrl", "file:///C|/a#b.wrl"},
    };
    for (auto& w : written) EXPECT_EQ(WorldUrl(w[0]), w[1]) << w[0];
    EXPECT_EQ(WorldUrl(Sjis("木目/表.bmp")), "%E6%9C%A8%E7%9B%AE/%E8%A1%A8.bmp");
    EXPECT_EQ(UrlPath(std::string("a\x81", 2)), "a%81");  // a lead byte without its trail byte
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

// Urls lead from the folder of the file that names them to the resource's
// folder: down, up with "../" steps, or both.
TEST(VrmlNames, RelativeUrlsClimbWithParentSteps) {
    struct Case {
        const char* file;
        const char* folder;
        const char* from;
        const char* url;
    } cases[] = {
        {"C:\\x\\wood.bmp", "/w/world", "/w/world", "wood.bmp"},
        {"wood.bmp", "/w/world\\tex\\sub", "/w/world/", "tex/sub/wood.bmp"},
        {"lib\\wood.bmp", "/w/tex", "/w/world", "../tex/wood.bmp"},
        {"wood.bmp", "/w/tex/", "/w/world/inl", "../../tex/wood.bmp"},
        {"a.wav", "/w", "/w/world/inl", "../../a.wav"},
        {"a.wav", "C:\\w\\snd", "C:\\w\\world", "../snd/a.wav"},
        {"a.wav", "/w/./world/../snd", "/w/world", "../snd/a.wav"},
        {"a.wav", "/", "/w/world", "../../a.wav"},
    };
    for (const Case& c : cases) EXPECT_EQ(RelativeResourceUrl(c.file, c.folder, c.from), c.url) << c.folder << " from " << c.from;
    // Folder names are escaped as well, a name beyond ASCII by its UTF-8 bytes.
    EXPECT_EQ(FolderUrl("/w/world", "/w/" + Sjis("表")), "../%E8%A1%A8/");
    EXPECT_EQ(RelativeResourceUrl("a#1.wav", "/w/my snd", "/w/world"), "../my%20snd/a%231.wav");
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

// Coordinates are written as they are: at four significant digits (from
// 10,000 on to the whole unit) where those bring the float back, else with
// the digits that do; only values that are not finite become 0.
TEST_F(Vrml, PointsAreWrittenAsTheyAre) {
    TempDir out;
    VrmlExport ex;
    bool created = false;
    VrmlDocument& doc = ex.document((out / "p.wrl"), created);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    {
        Vxc_VrmlFile f((out / "p.wrl").c_str(), "w", ex, doc);
        f.writePoint(20000.0f, 0.00001f, 1.5f);
        f.writePoint(14200.0f, -10800.0f, 9999.0f);
        f.writePoint(12345.6f, -123456.7f, 1234.56f);
        f.writePoint(100.123f, -1234.5f, 0.1f);
        f.writePoint(inf, nan, -inf);
        f.writeTexCoord(inf, 0.25f);
        f.writeTexCoord(14.2f, 20000.0f);
        ASSERT_EQ(f.finish(), 0);
    }
    EXPECT_EQ(ReadWholeFile(out / "p.wrl"), "20000 1e-05 1.5,\n"
                                            "14200 -10800 9999,\n"
                                            "12345.6 -123456.7 1234.56,\n"
                                            "100.123 -1234.5 0.1,\n"
                                            "0 0 0,\n"
                                            "0 0.25,\n"
                                            "14.2 20000,\n");
}

// The (x, y, z) triples of the point lists of Coordinate nodes in a VRML
// text, as written or as a reader writes them back.
std::vector<Vec3> CoordinatePoints(const std::string& text) {
    std::vector<Vec3> points;
    const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
    for (std::size_t at = text.find(" Coordinate {"); at != std::string::npos; at = text.find(" Coordinate {", at + 1)) {
        const std::size_t open = text.find('[', at), close = text.find(']', open);
        if (open == std::string::npos || close == std::string::npos) break;
        const std::string list = text.substr(open + 1, close - open - 1);
        std::vector<float> v;
        for (auto it = std::sregex_iterator(list.begin(), list.end(), number); it != std::sregex_iterator(); ++it)
            v.push_back(std::stof(it->str()));
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) points.push_back({v[i], v[i + 1], v[i + 2]});
    }
    return points;
}

// A house drawn in millimetres that is longer than 10 m: four 3.4 m walls
// in a row from x = 600 to x = 14,200, 120 mm thick and 2.4 m high. Every
// corner of every wall is written where it is, no point lies outside the
// walls, and a reader nobody here wrote reads the far corners back.
TEST_F(Vrml, AHouseLongerThanTenMetresKeepsItsFarCorners) {
    constexpr float kStart = 600, kLength = 3400, kThickness = 120, kHeight = 2400;
    const int32_t m = Vxi_CreateModel();
    for (int k = 0; k < 4; ++k) {
        const int32_t s = Vxi_CreateShape(m, kShapeWall);
        ASSERT_GE(s, 0);
        const float pos[3] = {kStart + kLength * (float(k) + 0.5f), 0, kHeight / 2}, rot[3] = {0, 0, 0},
                    size[3] = {kLength, kThickness, kHeight};
        ASSERT_EQ(Vxi_SetShapeOffset(m, s, pos, rot, size), 0);
        ASSERT_EQ(Vxi_FixShape(m, s), 0);
    }
    ASSERT_EQ(Vxi_AddModel(Vxi_CreateChildParts(0), m), 0);
    const std::string path = dir / "long.wrl";
    const std::string text = Export(0, "long.wrl");

    auto expectCorners = [&](const std::vector<Vec3>& points, const char* who) {
        ASSERT_FALSE(points.empty()) << who;
        for (const Vec3& p : points) {
            EXPECT_TRUE(p.x >= kStart - 0.5f && p.x <= kStart + 4 * kLength + 0.5f && std::fabs(p.y) <= kThickness / 2 + 0.5f &&
                        p.z >= -0.5f && p.z <= kHeight + 0.5f)
                << who << ": " << p.x << " " << p.y << " " << p.z;
        }
        for (int k = 0; k <= 4; ++k)
            for (float y : {-kThickness / 2, kThickness / 2})
                for (float z : {0.0f, kHeight}) {
                    const Vec3 corner{kStart + kLength * float(k), y, z};
                    const bool found = std::any_of(points.begin(), points.end(), [&](const Vec3& p) {
                        return std::fabs(p.x - corner.x) < 0.5f && std::fabs(p.y - corner.y) < 0.5f &&
                               std::fabs(p.z - corner.z) < 0.5f;
                    });
                    EXPECT_TRUE(found) << who << ": no corner " << corner.x << " " << corner.y << " " << corner.z;
                }
    };
    expectCorners(CoordinatePoints(text), "written");
    if (HaveReader("tovrmlx3d")) {
        std::string read;
        ASSERT_EQ(RunTool("ALSOFT_DRIVERS=null tovrmlx3d " + ShellQuote(path) + " 2>/dev/null", &read), 0);
        expectCorners(CoordinatePoints(read), "tovrmlx3d");
    }
}

// The translation and scale of the first Transform that has both.
bool TranslationAndScale(const std::string& text, Vec3& t, Vec3& s) {
    static const std::regex pair(R"(translation (\S+) (\S+) (\S+)\s+scale (\S+) (\S+) (\S+))");
    std::smatch m;
    if (!std::regex_search(text, m, pair)) return false;
    t = {std::stof(m[1]), std::stof(m[2]), std::stof(m[3])};
    s = {std::stof(m[4]), std::stof(m[5]), std::stof(m[6])};
    return true;
}

// A wall on a box of the same length, in each unit: the wall's points keep
// the floats the scene holds, so its ends meet the box's faces, which the
// box's transform places (a browser would have them 2-4 cm apart at four
// digits). Checked at the ends as written and as an outside reader reads
// them back, to a few steps of a float.
TEST_F(Vrml, WallEndsMeetTheBoxBelowToTheFloat) {
    struct Case {
        int32_t unit;
        float from, to;
    };
    for (const Case& c : {Case{2, 100.123f, 103.456f}, Case{2, 1234.5f, 1237.25f}, Case{0, 100123.4f, 103456.7f},
                          Case{1, 10012.34f, 10345.67f}, Case{3, 3941.85f, 4073.08f}}) {
        SCOPED_TRACE("unit " + std::to_string(c.unit) + " from " + std::to_string(c.from));
        ASSERT_EQ(Vxi_SetUnit(c.unit), 0);
        const int32_t m = Vxi_CreateModel(), p = Vxi_CreateChildParts(0);
        ASSERT_EQ(Vxi_AddModel(p, m), 0);
        const float length = c.to - c.from, middle = c.from + length / 2, height = length;
        const float turn[3] = {0, 0, 0};
        for (int32_t kind : {kShapeWall, kShapeBox}) {
            const int32_t s = Vxi_CreateShape(m, kind);
            const float at[3] = {middle, 0, kind == kShapeWall ? height / 2 : -height / 2},
                        size[3] = {length, length / 20, height};
            ASSERT_EQ(Vxi_SetShapeOffset(m, s, at, turn, size), 0);
            ASSERT_EQ(Vxi_FixShape(m, s), 0);
        }
        const std::string path = dir / "wall.wrl";
        std::vector<std::pair<std::string, std::string>> readings{{"written", Export(p, "wall.wrl")}};
        if (HaveReader("tovrmlx3d")) {
            std::string read;
            ASSERT_EQ(RunTool("ALSOFT_DRIVERS=null tovrmlx3d " + ShellQuote(path) + " 2>/dev/null", &read), 0);
            readings.emplace_back("tovrmlx3d", read);
        }
        for (const auto& [who, text] : readings) {
            SCOPED_TRACE(who);
            const std::vector<Vec3> points = CoordinatePoints(text);
            ASSERT_FALSE(points.empty());
            float low = points[0].x, high = points[0].x;
            for (const Vec3& q : points) low = std::min(low, q.x), high = std::max(high, q.x);
            Vec3 t{}, s{};
            ASSERT_TRUE(TranslationAndScale(text, t, s));
            auto expectMeet = [](float wall, float box) {
                const float step = std::nextafter(std::fabs(box), HUGE_VALF) - std::fabs(box);
                EXPECT_LE(std::fabs(wall - box), 4 * step) << std::setprecision(9) << wall << " and " << box;
            };
            expectMeet(low, t.x - s.x * 0.5f);
            expectMeet(high, t.x + s.x * 0.5f);
            expectMeet(low, c.from);
            expectMeet(high, c.to);
        }
        ASSERT_EQ(Vxi_DeleteParts(p), 0);
    }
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
    std::string wav = dir.write("end.wav", SilentWave());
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

// Script nodes name their compiled classes only where the class file lies
// beside the world; otherwise the world carries the prototypes, and its
// actions still run.
TEST_F(Vrml, ScriptNodesNameTheirClassesOnlyWhereTheyExist) {
    const int32_t p = ShapeParts(kShapeBox);
    GiveAction(p, 2, 0);
    VrmlOptionWord |= kVrmlScriptNodes;
    std::string text = Export(0, "bare.wrl");
    EXPECT_EQ(text.find(".class"), std::string::npos);
    EXPECT_EQ(Count(text, "PROTO KLS_Action1"), 1);
    EXPECT_NE(text.find("DEF DoAnim_P" + std::to_string(p) + " KLS_Action1 {"), std::string::npos);

    dir.write("KLS_Action1.class", "class");
    text = Export(0, "classes.wrl");
    EXPECT_EQ(text.find("PROTO"), std::string::npos);
    EXPECT_NE(text.find("DEF DoAnim_P" + std::to_string(p) + " Script {"), std::string::npos);
    EXPECT_NE(text.find("url \"KLS_Action1.class\""), std::string::npos);
    EXPECT_NE(text.find(".isActive TO DoAnim_P"), std::string::npos);
    ExpectUrlsResolve(text, dir.path());
}

// Without the installation's action-script texts the export fails with its
// code, tells the first missing file once, and leaves no file behind: an
// earlier world of the same name stays as it was, and no inline file or
// temporary file is left.
TEST_F(Vrml, MissingScriptTextFailsTheExportAndLeavesNoFile) {
    TempDir install;
    settings.setInstallFolder(install.path());
    TempDir out;
    SearchPathClear(0);
    SearchPathInsert(0, 0, (out.path() + "/").c_str());
    for (int32_t type = 1; type <= 3; ++type) GiveAction(ShapeParts(kShapeBox), type);
    const int32_t routed = ShapeParts(kShapeBox);
    ASSERT_GT(Vxi_addActionRoute(routed, 1), 0);
    ASSERT_EQ(Vxi_SetPartsInline(routed, "part.wrl", 1), 0);
    const std::string old = out.write("world.wrl", "#VRML V2.0 utf8\n# the earlier world\n");
    EXPECT_EQ(Vxi_SaveVRMLFile(0, old.c_str(), 0, nullptr, nullptr, nullptr, 1), VXE_VRML_SCRIPT);
    EXPECT_EQ(ReadWholeFile(old), "#VRML V2.0 utf8\n# the earlier world\n");
    EXPECT_EQ(ListFolder(out.path()), "world.wrl");
    int told = 0;
    for (const std::string& m : g_messages) told += m.find("KLS_Action") != std::string::npos;
    EXPECT_EQ(told, 1);
    // With the texts in place the same scene is written whole.
    settings.setInstallFolder(std::getenv("VX_RESOURCE_DIR"));
    EXPECT_EQ(Vxi_SaveVRMLFile(0, old.c_str(), 0, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_NE(ReadWholeFile(old).find("PROTO KLS_Action1"), std::string::npos);
    ExpectReadersAccept(old);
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
    EXPECT_NE(text.find("url[\"file:///C|/doc/a%20b.html\"]"), std::string::npos);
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

// ---- urls ----------------------------------------------------------------------------------------------------

// Textures, sounds, scripts and inline files lie in folders beside and below
// the world's folder; every url leads there from the file that names it,
// with "../" where it climbs. The world's folder is the one it is written
// into, whatever the search folders say.
TEST_F(Vrml, UrlsLeadFromEachFileToItsResources) {
    const std::string world = dir / "site/world", tex = dir / "site/tex", snd = dir / "snd",
                      scripts = dir / "site/world/scripts";
    SearchPathClear(0);
    SearchPathInsert(0, 0, (dir.mkdirs("work") + "/").c_str());
    ASSERT_NO_FATAL_FAILURE(TexturedBoxWithEndSound("wood.bmp", "end.wav"));
    // A parts written into an inline file, with a texture of its own.
    int32_t m2 = -1;
    const int32_t q = ShapeParts(kShapeBox, 0, &m2);
    const int32_t stone = Vxi_CreateTexture(dir.write("lib/stone.bmp", MakeBmpFilled(4, 4, 0x808080)).c_str());
    ASSERT_GE(stone, 0);
    TextureShape(m2, stone);
    ASSERT_EQ(Vxi_SetPartsInline(q, "part.wrl", 1), 0);
    // The background picture.
    const int32_t on = 1, mode = 0;
    ASSERT_EQ(Vxi_SetBackInfo(&on, &mode, dir.write("lib/sky.bmp", MakeBmpFilled(2, 2, 0x4080ff)).c_str()), 0);
    VrmlOptionWord |= kVrmlScriptNodes;
    // What the host copies before it writes the world.
    for (const char* f : {"wood.jpg", "stone.jpg", "sky.jpg"}) dir.write(std::string("site/tex/") + f, "jpeg");
    dir.write("snd/end.wav", SilentWave());
    dir.write("site/world/scripts/KLS_Action1.class", "class");

    const std::string target = world + "/house.wrl";
    ASSERT_EQ(Vxi_SaveVRMLFile(0, target.c_str(), kVrmlTextureFolder | kVrmlSoundFolder | kVrmlScriptFolder,
                               tex.c_str(), snd.c_str(), scripts.c_str(), 0),
              0);
    const std::string text = ReadWholeFile(target);
    for (const char* u : {"texture DEF TEXTURE_0 ImageTexture { url [\"../tex/wood.jpg\"] }",
                          "AudioClip { url [\"../../snd/end.wav\"] }", "url \"scripts/KLS_Action1.class\"",
                          "Inline { url[\"scripts/part.wrl\"] }", "backUrl [\"../tex/sky.jpg\"]"})
        EXPECT_NE(text.find(u), std::string::npos) << u << "\n" << text;
    ExpectUrlsResolve(text, world);
    const std::string part = ReadWholeFile(scripts + "/part.wrl");
    EXPECT_NE(part.find("url [\"../../tex/stone.jpg\"]"), std::string::npos) << part;
    ExpectUrlsResolve(part, scripts);
    ExpectReadersAccept(target);
    ExpectReadersAccept(scripts + "/part.wrl");
}

// Names that hold what a url reserves ('#' would start a fragment, '?' a
// query, '%' an escape) or spaces are percent-encoded in every url the
// world writes, so that a browser reads the file's own name back.
TEST_F(Vrml, UrlsEscapeWhatUrlsReserve) {
    const std::string world = dir / "w";
    ASSERT_NO_FATAL_FAILURE(TexturedBoxWithEndSound("wood#2.bmp", "door%41.wav"));
    const int32_t q = ShapeParts(kShapeSphere);
    ASSERT_EQ(Vxi_SetPartsInline(q, "my part.wrl", 1), 0);
    const int32_t r = ShapeParts(kShapeBox);
    ASSERT_EQ(Vxi_SetPartsAnchor(r, "", "docs/plan #1.html"), 0);
    const int32_t on = 1, mode = 0;
    ASSERT_EQ(Vxi_SetBackInfo(&on, &mode, dir.write("lib/sky?.bmp", MakeBmpFilled(2, 2, 0x4080ff)).c_str()), 0);
    VrmlOptionWord |= kVrmlScriptNodes;
    // What the host copies beside the world.
    for (const char* f : {"wood#2.bmp", "sky?.bmp", "docs/plan #1.html", "my scripts/KLS_Action1.class"})
        dir.write("w/" + std::string(f), "x");
    dir.write("w/door%41.wav", SilentWave());

    const std::string target = world + "/house.wrl", scripts = world + "/my scripts";
    ASSERT_EQ(Vxi_SaveVRMLFile(0, target.c_str(), kVrmlScriptFolder, nullptr, nullptr, scripts.c_str(), 1), 0);
    const std::string text = ReadWholeFile(target);
    for (const char* u : {"url [\"wood%232.bmp\"]", "url [\"door%2541.wav\"]", "url \"my%20scripts/KLS_Action1.class\"",
                          "Inline { url[\"my%20scripts/my%20part.wrl\"] }", "backUrl [\"sky%3F.bmp\"]",
                          "url[\"docs/plan%20%231.html\"]"})
        EXPECT_NE(text.find(u), std::string::npos) << u << "\n" << text;
    ExpectUrlsResolve(text, world);
    ExpectReadersAccept(target);
}

// ---- sizes, lights, views and materials in the browser's terms ---------------------------------------

// The avatar, its speed and the visibility are in the scene's unit.
TEST_F(Vrml, WalkingIsWrittenInTheScenesUnit) {
    int32_t m = -1;
    ShapeParts(kShapeBox, 0, &m);
    // A box 8 x 3 x 2.4 m in millimetres, its centre at (4000, 1500, 1200).
    const float pos[3] = {4000, 1500, 1200}, rot[3] = {0, 0, 0}, size[3] = {8000, 3000, 2400};
    ASSERT_EQ(Vxi_SetShapeOffset(m, 0, pos, rot, size), 0);
    ASSERT_EQ(Vxi_FixShape(m, 0), 0);
    const float eye[3] = {4000, -8500, 1200}, d[3] = {0, 1, 0};
    ASSERT_EQ(Vxi_SetView(0, 0, eye, d, 30, 0, 10000, "v"), 0);
    EngineState.eyeHeight = 1.6f;
    EngineState.stepHeight = 0.3f;
    struct Case {
        int32_t unit;
        const char* avatar;
        const char* speed;
    } cases[] = {{0, "avatarSize [250 1600 300]", "speed 1000 "},
                 {1, "avatarSize [25 160 30]", "speed 100 "},
                 {2, "avatarSize [0.25 1.6 0.3]", "speed 1 "}};
    for (const Case& c : cases) {
        EngineState.unit = c.unit;
        const std::string text = Export(0, ("unit" + std::to_string(c.unit) + ".wrl").c_str());
        EXPECT_NE(text.find(c.avatar), std::string::npos) << text.substr(0, 400);
        EXPECT_NE(text.find(c.speed), std::string::npos) << c.unit;
    }
    // The visibility reaches the far corner of the box from the eye: 10 m to
    // the centre and half the diagonal.
    const double reach = 10000.0 + std::sqrt(4000.0 * 4000 + 1500.0 * 1500 + 1200.0 * 1200);
    EXPECT_NEAR(NumberAfter(Export(0, "far.wrl"), "visibilityLimit"), reach, 1.0);
}

// Point and spot lights carry a radius that reaches as far as drawing
// lights: a point light (which drawing never fades) to the farthest corner
// of the scene, a fading spot light to where its attenuation leaves less
// than a 256th. The ambient intensity is the light's ambient scale.
TEST_F(Vrml, LightsReachAsFarAsTheyDoInDrawing) {
    int32_t m = -1;
    ShapeParts(kShapeBox, 0, &m);
    const float pos[3] = {4000, 1500, 1200}, rot[3] = {0, 0, 0}, size[3] = {8000, 3000, 2400};
    ASSERT_EQ(Vxi_SetShapeOffset(m, 0, pos, rot, size), 0);
    ASSERT_EQ(Vxi_FixShape(m, 0), 0);
    struct Case {
        int32_t kind;
        float colour[3];
        float attenuation[3];
        const char* written;  // the attenuation line
        double radius;
        double ambient;
    } cases[] = {
        // 3 m above the floor's corner (0, 0): the far corner is (8000, 3000, 0).
        {1, {0, 0, 1}, {1, 0.5f, 0}, "attenuation 1 0 0", std::sqrt(8000.0 * 8000 + 3000.0 * 3000 + 3000.0 * 3000), 0.3},
        {2, {1, 1, 0.5f}, {1, 0, 0.0001f}, "attenuation 1 0 0.0001", std::sqrt(255.0 / 0.0001), 0.3},
        {2, {1, 1, 1}, {1, 0.0001f, 0}, "attenuation 1 0.0001 0", std::sqrt(8000.0 * 8000 + 3000.0 * 3000 + 3000.0 * 3000), 0.3},
    };
    for (const Case& c : cases) {
        const int32_t l = Vxi_CreateLight();
        LightValues v{{c.colour[0], c.colour[1], c.colour[2]}, {0, 0, 0}, {0, 0, -1}, {0, 0, 3000}, 0.3f, 90, 0, 5,
                      60, {c.attenuation[0], c.attenuation[1], c.attenuation[2]}, c.kind};
        ASSERT_EQ(Vxi_SetLight(l, &v, "lamp"), 0);
        ASSERT_EQ(Vxi_OnLight(l), 1);
        const std::string text = Export(0, ("light" + std::to_string(l) + ".wrl").c_str());
        const std::size_t at = text.find(c.kind == 1 ? "PointLight {" : "SpotLight {");
        ASSERT_NE(at, std::string::npos);
        const std::string node = text.substr(at, text.find('}', at) - at);
        EXPECT_NE(node.find(c.written), std::string::npos) << node;
        EXPECT_NEAR(NumberAfter(node, "radius"), c.radius, c.radius * 1e-4) << node;
        EXPECT_NEAR(NumberAfter(node, "ambientIntensity"), c.ambient, 1e-6) << node;
        ASSERT_EQ(Vxi_DelLight(l), 0);
    }
}

// The engine's field of view spans the perspective area's width, VRML's the
// window's smaller side.
TEST_F(Vrml, FieldOfViewSpansTheSmallerSide) {
    ShapeParts(kShapeBox);
    const float eye[3] = {0, -10, 0}, d[3] = {0, 1, 0};
    ASSERT_EQ(Vxi_SetView(0, 0, eye, d, 60, 0, 10, "v"), 0);
    const double half = std::tan(60.0 * M_PI / 360.0);
    struct Case {
        int32_t width, height;
        double fov;
    } cases[] = {{400, 300, 2 * std::atan(half * 0.75)}, {300, 400, M_PI / 3}, {0, 0, M_PI / 3}, {500, 500, M_PI / 3}};
    for (const Case& c : cases) {
        EngineState.pixelWidth[3] = c.width;
        EngineState.pixelHeight[3] = c.height;
        EXPECT_NEAR(NumberAfter(Export(0, "fov.wrl"), "fieldOfView"), c.fov, 1e-5) << c.width << "x" << c.height;
    }
}

// VRML's ambient colour is the diffuse colour times ambientIntensity, and
// its shininess exponent is shininess x 128 where drawing uses x 100.
TEST_F(Vrml, MaterialsKeepTheirAmbientShareAndHighlight) {
    struct Case {
        ColorValues v;
        const char* lines;
    } cases[] = {
        {{{0.075f, 0.5f, 0.075f}, {0.15f, 1, 0.15f}, {0.1f, 0.1f, 0.1f}, {0, 0, 0}, 1, 1, 0, 0.64f, 0},
         "diffuseColor 0.15 1 0.15\n *ambientIntensity 0.5\n *emissiveColor 0 0 0\n *shininess 0.5\n"},
        {{{0.05f, 0.05f, 0.2f}, {0.2f, 0.2f, 0.8f}, {0, 0, 0}, {0, 0, 0}, 0.5f, 1, 0, 1, 0},
         "diffuseColor 0.2 0.2 0.8\n *ambientIntensity 0.25\n *emissiveColor 0 0 0\n *shininess 0.78\n"
         " *specularColor 0 0 0\n *transparency 0.5\n"},
        {{{1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}, 1, 1, 0, 0, 0}, "ambientIntensity 1\n"},
        {{{0.3f, 0.3f, 0.3f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1, 0, 0, 0}, "ambientIntensity 0\n"},
        // Blue the brightest diffuse channel: its share, not red's or green's.
        {{{0, 0, 0.3f}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, 1, 1, 0, 0, 0},
         "diffuseColor 0 0 1\n *ambientIntensity 0.3\n"},
        {{{0.5f, 0, 0.3f}, {0.5f, 0.2f, 1}, {0, 0, 0}, {0, 0, 0}, 1, 1, 0, 0, 0},
         "diffuseColor 0.5 0.2 1\n *ambientIntensity 0.3\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        int32_t m = -1;
        ShapeParts(kShapeSphere, 0, &m);
        const int32_t colour = Vxi_CreateColor();
        ASSERT_EQ(Vxi_SetColor(colour, &c.v, "c"), 0);
        ASSERT_EQ(Vxi_SetShapeColor(m, 0, colour), 0);
        const std::string text = Export(0, ("m" + std::to_string(n++) + ".wrl").c_str());
        const std::size_t at = text.find("DEF COLOR_" + std::to_string(colour) + " Material");
        ASSERT_NE(at, std::string::npos);
        EXPECT_TRUE(std::regex_search(text.substr(at, 400), std::regex(c.lines))) << text.substr(at, 400);
    }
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
    // Without renaming the name is kept, in the url as the bytes of its UTF-8 form.
    EXPECT_NE(ReadWholeFile(path).find("url [\"%E6%9C%A8%E7%9B%AE.png\"]"), std::string::npos);
    ExpectReadersAccept(path);
}

// Pictures whose copies would share one name in the texture folder (one
// file name in two folders, or names that differ in the case of a letter)
// get names of their own, and the used-file list of the output names each
// copy as the world's url does.
TEST_F(Vrml, PicturesOfOneNameGetCopiesOfTheirOwn) {
    struct Case {
        const char* file;
        const char* url;
    } cases[] = {{"lib/a/wood.bmp", "wood.bmp"},
                 {"lib/b/wood.bmp", "wood_2.bmp"},
                 {"lib/c/Wood.bmp", "Wood_3.bmp"},
                 {"lib/a/stone.bmp", "stone.bmp"}};
    std::vector<int32_t> images;
    for (const Case& c : cases) {
        int32_t m = -1;
        ShapeParts(kShapeBox, 0, &m);
        const int32_t t = Vxi_CreateTexture(dir.write(c.file, MakeBmpFilled(2, 2, 0x102030)).c_str());
        ASSERT_GE(t, 0);
        images.push_back(Vxc_TextureIndex::texture(t)->image);
        TextureShape(m, t);
    }
    const std::string list = dir / "texlist.txt", sounds = dir / "soundlist.txt";
    ASSERT_EQ(Vxi_GetUsingFileListForVRML(0, list.c_str(), sounds.c_str(), 0), 0);
    const std::string listed = ReadWholeFile(list);
    const std::string text = Export(0, "names.wrl");
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string node = "DEF TEXTURE_" + std::to_string(images[i]) + " ImageTexture { url [\"" + cases[i].url + "\"] }";
        EXPECT_NE(text.find(node), std::string::npos) << node << "\n" << text;
        // The list's line of the picture: its file, then the name of its copy.
        const std::string head = "\"" + (dir / cases[i].file) + "\" \"";
        const std::size_t at = listed.find(head);
        ASSERT_NE(at, std::string::npos) << cases[i].file << "\n" << listed;
        const std::size_t from = listed.find("\" \"", at + head.size()) + 3;
        const std::string copy = listed.substr(from, listed.find('"', from) - from);
        EXPECT_EQ(ReplaceExtension(LastComponent(copy), ".bmp"), cases[i].url) << listed;
    }
}

// Picture names that a quoted name cannot hold (a quotation mark, a line
// break): the world's url names a copy with '_' in their place, and the
// texture list gives each picture one line whose quoted names hold any name
// (a '"' written twice, a control character as '"' and two hexadecimal
// digits) and name that copy; an ordinary picture keeps its line.
TEST_F(Vrml, PictureNamesWithQuotesAndLineBreaksAreListedOnOneLine) {
    struct Case {
        const char* file;
        const char* url;
        const char* line;  // of the texture list, "@" the test's folder
    } cases[] = {{"q/say \"hi\".bmp", "say%20_hi_.bmp", "\"@/q/say \"\"hi\"\".bmp\" \"0\" \"say _hi_.bmp\""},
                 {"t/two\nlines.bmp", "two_lines.bmp", "\"@/t/two\"0Alines.bmp\" \"0\" \"two_lines.bmp\""},
                 {"t/bell\x7F.bmp", "bell_.bmp", "\"@/t/bell\"7F.bmp\" \"0\" \"bell_.bmp\""},
                 {"a/plain.bmp", "plain.bmp", "\"@/a/plain.bmp\" \"0\" \"@/a/plain.bmp\""}};
    std::string expected = std::to_string(std::size(cases)) + "\n";
    std::vector<int32_t> images;
    for (const Case& c : cases) {
        int32_t m = -1;
        ShapeParts(kShapeBox, 0, &m);
        const int32_t t = Vxi_CreateTexture(dir.write(c.file, MakeBmpFilled(2, 2, 0x102030)).c_str());
        ASSERT_GE(t, 0);
        images.push_back(Vxc_TextureIndex::texture(t)->image);
        TextureShape(m, t);
        std::string line = c.line;
        for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, dir.path());
        expected += line + "\n";
    }
    const std::string list = dir / "texlist.txt", sounds = dir / "soundlist.txt";
    ASSERT_EQ(Vxi_GetUsingFileListForVRML(0, list.c_str(), sounds.c_str(), 0), 0);
    EXPECT_EQ(ReadWholeFile(list), expected);
    const std::string text = Export(0, "quoted.wrl");
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string node =
            "DEF TEXTURE_" + std::to_string(images[i]) + " ImageTexture { url [\"" + cases[i].url + "\"] }";
        EXPECT_NE(text.find(node), std::string::npos) << node << "\n" << text;
    }
}

// Sound files whose copies would share one name in the sound folder (one
// file name in several folders, or names that differ in the case of a
// letter) get names of their own, and one file reached by two names is
// copied once. The VRML sound list names each copy as the world's url
// does: a file copied under its own name by the plain list's line, another
// (or one whose name holds a line break) by its file and its copy's name
// (a '"' within them written twice, a line break as '"' and "0A"). A sound
// that left the disk, which the world names all the same, follows them by
// its name alone, once, and has no copy.
TEST_F(Vrml, SoundsOfOneNameGetCopiesOfTheirOwn) {
    struct Case {
        const char* file;  // below the test's folder
        const char* url;
        const char* line;  // of the sound list, behind the folder's path ("" none)
        bool kept = true;  // false: removed once the action has it
    } cases[] = {{"a/ring.wav", "ring.wav", "     0  @/a/ring.wav"},
                 {"f/gone.wav", "gone.wav", "", false},
                 {"b/ring.wav", "ring_2.wav", "\"@/b/ring.wav\" \"ring_2.wav\""},
                 {"c/RING.WAV", "RING_3.WAV", "\"@/c/RING.WAV\" \"RING_3.WAV\""},
                 {"a/../a/ring.wav", "ring.wav", ""},
                 {"d/say \"hi\".wav", "say%20%22hi%22.wav", "     3  @/d/say \"hi\".wav"},
                 {"e/say \"hi\".wav", "say%20%22hi%22_2.wav", "\"@/e/say \"\"hi\"\".wav\" \"say \"\"hi\"\"_2.wav\""},
                 {"a/door.wav", "door.wav", "     5  @/a/door.wav"},
                 {"a/two\nbells.wav", "two%0Abells.wav", "\"@/a/two\"0Abells.wav\" \"two\"0Abells.wav\""},
                 {"f/gone.wav", "gone.wav", "\"@/f/gone.wav\"", false}};
    std::vector<int32_t> parts;
    std::string expected;
    int listed = 0;
    for (const Case& c : cases) {
        const std::string file = dir / c.file;
        if (!std::filesystem::exists(file)) dir.write(c.file, SilentWave() + c.file);
        const int32_t p = ShapeParts(kShapeBox);
        GiveAction(p, 1);
        Vxc_Action& a = *ModelAt(PartsAt(p)->modelIndex())->action();
        a.setSoundSwitch(1);
        a.setSoundFile(3, file.c_str());
        a.setEventSwitch(3, 1);
        parts.push_back(p);
        std::string line = c.line;
        if (line.empty()) continue;
        line.replace(line.find('@'), 1, dir.path());
        expected += line + "\n";
        ++listed;
    }
    for (const Case& c : cases)
        if (!c.kept) std::filesystem::remove(dir / c.file);
    const std::string list = dir / "texlist.txt", sounds = dir / "soundlist.txt";
    ASSERT_EQ(Vxi_GetUsingFileListForVRML(0, list.c_str(), sounds.c_str(), 0), 0);
    EXPECT_EQ(ReadWholeFile(sounds), std::to_string(listed) + "\n" + expected);
    const std::string world = dir / "sounds.wrl";
    ASSERT_EQ(Vxi_SaveVRMLFile(0, world.c_str(), 0, nullptr, nullptr, nullptr, 1), 0);
    const std::string text = ReadWholeFile(world);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string node =
            "DEF Sound1_P" + std::to_string(parts[i]) + " AudioClip { url [\"" + cases[i].url + "\"] }";
        EXPECT_NE(text.find(node), std::string::npos) << node << "\n" << text;
    }
    // The plain list: every resolved name, numbered, then the switched-on
    // sound found nowhere by its stored name (a copy takes it from its
    // owners or names it).
    ASSERT_EQ(Vxi_GetUsingFileList(0, list.c_str(), sounds.c_str()), 0);
    const std::string plain = ReadWholeFile(sounds);
    EXPECT_EQ(plain.substr(0, plain.find('\n')), "9") << plain;
    EXPECT_NE(plain.find("     3  " + (dir / "a/../a/ring.wav") + "\n"), std::string::npos) << plain;
    EXPECT_TRUE(plain.ends_with("     8  " + (dir / "f/gone.wav") + "\n")) << plain;
}

// Offsets, materials, lights and action keys print the same bytes with the
// whole process under a locale with a decimal comma as under "C".
TEST_F(Vrml, NumbersIgnoreTheLocale) {
    int32_t m = -1;
    const int32_t p = ShapeParts(kShapeBox, 0, &m);
    const float pos[3] = {1.5f, 0, 0}, rot[3] = {0, 0, 12.5f}, size[3] = {1, 2.25f, 1};
    ASSERT_EQ(Vxi_SetPartsOffset(p, pos, rot, size), 0);
    const ColorValues cv{{0.05f, 0.05f, 0.2f}, {0.2f, 0.2f, 0.8f}, {0, 0, 0}, {0, 0, 0}, 0.5f, 1, 0, 1, 0};
    const int32_t colour = Vxi_CreateColor();
    ASSERT_EQ(Vxi_SetColor(colour, &cv, "c"), 0);
    ASSERT_EQ(Vxi_SetShapeColor(m, 0, colour), 0);
    const int32_t l = Vxi_CreateLight();
    LightValues lv{{1, 1, 0.5f}, {0, 0, 0}, {0, 0, -1}, {0, 0, 2.5f}, 0.3f, 90, 0, 5, 60, {1, 0.0001f, 0}, 2};
    ASSERT_EQ(Vxi_SetLight(l, &lv, "lamp"), 0);
    ASSERT_EQ(Vxi_OnLight(l), 1);
    GiveAction(ShapeParts(kShapeBox), 1);
    const std::string plain = Export(0, "c.wrl");
    EXPECT_NE(plain.find("translation 1.5 0 0"), std::string::npos) << plain;
    EXPECT_NE(plain.find(" 0,0.95,1,\n"), std::string::npos) << plain;
    ScopedDecimalComma german;
    if (!german.active()) {
        if (ReadersRequired()) FAIL() << "no de_DE.UTF-8 locale (scripts/setup makes it)";
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    EXPECT_EQ(Export(0, "de.wrl"), plain);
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
