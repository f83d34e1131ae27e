// Ray-trace (.qva / .qvb) and DirectX (.x) outputs of scenes built through
// the exports: byte-exact goldens, the binary framing with its packed
// textures, the DirectX files as an outside reader sees them, and failures.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <locale>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/face_base.h"
#include "base/lha.h"
#include "platform/cp932.h"
#include "platform/path.h"
#include "render/tex_shade_list.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "support/bmp_make.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"
#include "../common/decimal_comma.h"

namespace {

void Quiet(const char*, const char*, void*) {}

// A decimal comma for every stream that does not choose its own locale.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

struct Counts {
    int vertices = 0, faces = 0;
};

class ExchangeOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
    }
    void TearDown() override {
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // A parts under `parent` at `position` showing a new model with one
    // shape of `kind` placed at `at` with `size`; the model.
    int32_t addShape(int32_t parent, const float position[3], int32_t kind, const float at[3], const float size[3],
                     int32_t* partsOut = nullptr) {
        const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        int32_t parts = Vxi_CreateChildParts(parent);
        EXPECT_GE(parts, 0);
        EXPECT_EQ(Vxi_SetPartsOffset(parts, position, zero, one), 0);
        int32_t model = Vxi_CreateModel();
        EXPECT_EQ(Vxi_AddModel(parts, model), 0);
        int32_t shape = Vxi_CreateShape(model, kind);
        EXPECT_EQ(shape, 0);
        EXPECT_EQ(Vxi_SetShapeOffset(model, shape, at, zero, size), 0);
        if (partsOut) *partsOut = parts;
        return model;
    }

public:
    void boxScene() {
        const float origin[3] = {0, 0, 0}, size[3] = {1, 2, 3};
        addShape(0, origin, 2, origin, size);
    }
    void twoPartsScene() {
        const float p1[3] = {1, 2, 3}, p2[3] = {-4, 0.5f, 0}, at[3] = {0, 0, 0.5f}, s1[3] = {1, 1, 1},
                    s2[3] = {2, 2, 1};
        addShape(0, p1, 2, at, s1);
        cylinderModel = addShape(0, p2, 3, at, s2);
    }
    void texturedBoxScene() {
        const float origin[3] = {0, 0, 0}, size[3] = {1, 1, 1};
        textureShape(addShape(0, origin, 2, origin, size), "wood.bmp");
    }
    // The model's first shape takes a texture of a new image file and
    // projects it onto its faces (planar over its bounds, the texture's
    // defaults).
    void textureShape(int32_t model, const char* imageName) {
        textureShapeWith(model, dir.write(imageName, MakeBmpFilled(4, 4, 0x996633)));
    }
    // The same with the picture file at `image` (its path).
    void textureShapeWith(int32_t model, const std::string& image) {
        int32_t texture = Vxi_CreateTexture(vx::Sjis(image).c_str());
        ASSERT_GE(texture, 0);
        vx::g_shapeTextureHooks.projectFace = [](Vxc_FaceBase& face, int32_t t, const vx::Vec3& lo,
                                                 const vx::Vec3& hi, const vx::Matrix4* frame) {
            face.calcTextureCoords(t, lo, hi, frame);
        };
        Vxc_Shape* shape = vx::ModelAt(model)->shape(0);
        shape->setTexture(texture, 0);
        shape->calcTextureInShape();
        vx::g_shapeTextureHooks.projectFace = nullptr;
    }

protected:
    // The file with the test folder replaced by "@DIR@".
    std::string readNormalised(const std::string& path) const {
        std::string s = ReadWholeFile(path);
        for (std::size_t at; (at = s.find(dir.path())) != std::string::npos;)
            s.replace(at, dir.path().size(), "@DIR@");
        return s;
    }

    // Vertices and faces of every mesh of the subtree as they were written
    // (the box one mesh of 36 corners and 12 triangles, other kinds one mesh
    // per face).
    static Counts expectedXCounts(const std::vector<int32_t>& models) {
        Counts c;
        for (int32_t m : models) {
            Vxc_Model* model = vx::ModelAt(m);
            for (int32_t n = 0; n < model->shapeCount(); ++n) {
                Vxc_Shape* s = model->shape(n);
                if (s->kind() == 2) {
                    c.vertices += 36, c.faces += 12;
                    continue;
                }
                for (int32_t i = 0; i < s->faceCount(); ++i) {
                    const Vxc_FaceBase* f = s->face(i);
                    c.vertices += f->vertexCount();
                    for (int32_t t = 0; t < f->indexCount(); t += f->indexAt(t) + 1)
                        if (f->indexAt(t) >= 3) c.faces += f->indexAt(t) - 2;
                }
            }
        }
        return c;
    }

    int32_t cylinderModel = -1;
    TempDir dir;
};

// ---- goldens --------------------------------------------------------------------------

struct GoldenCase {
    const char* name;
    void (ExchangeOutputs::*build)();
    const char* extension;
};

TEST_F(ExchangeOutputs, GoldenFilesAreByteExact) {
    const GoldenCase cases[] = {
        {"box", &ExchangeOutputs::boxScene, ".qva"},
        {"box", &ExchangeOutputs::boxScene, ".x"},
        {"two_parts", &ExchangeOutputs::twoPartsScene, ".qva"},
        {"two_parts", &ExchangeOutputs::twoPartsScene, ".x"},
        {"textured_box", &ExchangeOutputs::texturedBoxScene, ".qva"},
        {"textured_box", &ExchangeOutputs::texturedBoxScene, ".x"},
    };
    const char* data = std::getenv("VX_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const bool update = std::getenv("VX_UPDATE_GOLDEN") != nullptr;
    // Numbers keep their point under a locale with a decimal comma, in the
    // C library (the process's locale) and in the streams (the global one).
    ScopedDecimalComma german;
    if (!german.active()) {
        if (ReadersRequired()) FAIL() << "no de_DE.UTF-8 locale (scripts/setup makes it)";
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + c.extension);
        Vxi_Terminate();
        ASSERT_EQ(Vxi_Initialize(), 0);
        (this->*c.build)();
        const std::string out = dir / (std::string(c.name) + c.extension);
        const int32_t rc = std::strcmp(c.extension, ".x") == 0 ? Vxi_XFileOut(0, out.c_str())
                                                               : Vxi_RaytraceFileOut(0, out.c_str(), 320, 240);
        ASSERT_EQ(rc, 0);
        const std::string golden = std::string(data) + "/rayx/" + c.name + c.extension;
        if (update) {
            FILE* g = std::fopen(golden.c_str(), "wb");
            ASSERT_NE(g, nullptr);
            std::string s = readNormalised(out);
            std::fwrite(s.data(), 1, s.size(), g);
            std::fclose(g);
        }
        EXPECT_EQ(readNormalised(out), ReadWholeFile(golden));
    }
    std::locale::global(old);
}


// ---- DirectX files as an outside reader sees them ----------------------------------------

struct AssimpView {
    int meshes = 0, vertices = 0, faces = 0, nodes = 0;
    std::vector<std::string> primitives;  // per mesh: "triangle", "line triangle"...
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    std::string textures;
};

AssimpView ReadWithAssimp(const std::string& path) {
    std::string out;
    EXPECT_EQ(RunTool("assimp info " + ShellQuote(path) + " -r", &out), 0) << out;
    AssimpView v;
    std::smatch m;
    // "    0 (part1): [36 / 0 / 12 | triangle]"
    const std::regex mesh(R"(\(part\d+\): \[(\d+) / \d+ / (\d+) \| ([a-z ]+)\])");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), mesh); it != std::sregex_iterator(); ++it) {
        ++v.meshes;
        v.vertices += std::stoi((*it)[1]);
        v.faces += std::stoi((*it)[2]);
        v.primitives.push_back((*it)[3]);
    }
    const std::regex point(R"((Minimum|Maximum) point\s+\(([-\d.e+]+) ([-\d.e+]+) ([-\d.e+]+)\))");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), point); it != std::sregex_iterator(); ++it) {
        float* dst = (*it)[1] == "Minimum" ? v.lo : v.hi;
        for (int k = 0; k < 3; ++k) dst[k] = std::stof((*it)[k + 2]);
    }
    if (std::regex_search(out, m, std::regex(R"(Nodes:\s+(\d+))"))) v.nodes = std::stoi(m[1]);
    if (std::regex_search(out, m, std::regex(R"(Texture Refs:\n((?:\s+'[^']*'\n)+))"))) v.textures = m[1];
    return v;
}

TEST_F(ExchangeOutputs, DirectXFilesLoadWithEveryFaceAndTheirPlacement) {
    VX_REQUIRE_TOOL("assimp");
    struct Case {
        const char* name;
        void (ExchangeOutputs::*build)();
        int nodes;
        // Bounds of the placed scene (z up); the reader turns them into its
        // right-handed frame by negating z.
        float lo[3], hi[3];
        const char* texture;
    };
    const Case cases[] = {
        {"box", &ExchangeOutputs::boxScene, 2, {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}, nullptr},
        {"two_parts", &ExchangeOutputs::twoPartsScene, 3, {-5, -0.5f, 0}, {1.5f, 2.5f, 4}, nullptr},
        {"textured_box", &ExchangeOutputs::texturedBoxScene, 2, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f},
         "wood.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vxi_Terminate();
        ASSERT_EQ(Vxi_Initialize(), 0);
        (this->*c.build)();
        std::vector<int32_t> models;
        for (int32_t m = 0; m < 4; ++m)
            if (vx::ModelAt(m)) models.push_back(m);
        const Counts written = expectedXCounts(models);
        const std::string out = dir / (std::string(c.name) + ".x");
        ASSERT_EQ(Vxi_XFileOut(0, out.c_str()), 0);

        AssimpView v = ReadWithAssimp(out);
        EXPECT_EQ(v.nodes, c.nodes);
        EXPECT_EQ(v.faces, written.faces);
        // The reader gives every triangle corner its own vertex.
        EXPECT_EQ(v.vertices, 3 * written.faces);
        EXPECT_GT(written.vertices, 0);
        for (int k = 0; k < 3; ++k) {
            const float lo = k == 2 ? -c.hi[k] : c.lo[k], hi = k == 2 ? -c.lo[k] : c.hi[k];
            EXPECT_NEAR(v.lo[k], lo, 1e-4) << "axis " << k;
            EXPECT_NEAR(v.hi[k], hi, 1e-4) << "axis " << k;
        }
        if (c.texture) {
            EXPECT_NE(v.textures.find(c.texture), std::string::npos) << v.textures;
        }
    }
}

// Each texture is named by the path of its copy from the file's folder, in
// UTF-8, so that a reader finds it: through assimp's OBJ export, the map of
// the material is that copy.
TEST_F(ExchangeOutputs, DirectXTexturesAreNamedByTheirCopyFromTheFile) {
    VX_REQUIRE_TOOL("assimp");
    struct Case {
        const char* what;
        const char* output;      // under the test folder
        const char* madeFolder;  // made beforehand, or null
        const char* texture;     // the name the file gives
    };
    const Case cases[] = {
        {"Japanese names", "出力/家.x", nullptr, "家/れんが.bmp"},
        {"a folder of the name in other letters", "出力/Case.x", "出力/case", "case/れんが.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vxi_Terminate();
        ASSERT_EQ(Vxi_Initialize(), 0);
        const float origin[3] = {0, 0, 0}, size[3] = {1, 1, 1};
        textureShape(addShape(0, origin, 2, origin, size), "材質/れんが.bmp");
        dir.mkdirs("出力");
        if (c.madeFolder) dir.mkdirs(c.madeFolder);
        const std::string out = dir / c.output;
        ASSERT_EQ(Vxi_XFileOut(0, vx::Sjis(out).c_str()), 0);
        EXPECT_NE(ReadWholeFile(out).find(std::string("TextureFilename {\n\"") + c.texture + "\";\n}"), std::string::npos);

        const std::string obj = out.substr(0, out.rfind('.')) + ".obj", mtl = obj.substr(0, obj.size() - 4) + ".mtl";
        std::string log;
        ASSERT_EQ(RunTool("assimp export " + ShellQuote(out) + " " + ShellQuote(obj), &log, true), 0) << log;
        std::smatch map;
        const std::string materials = ReadWholeFile(mtl);
        ASSERT_TRUE(std::regex_search(materials, map, std::regex("map_Kd ([^\n]+)"))) << materials;
        EXPECT_EQ(map[1].str(), c.texture);
        EXPECT_EQ(ReadWholeFile(dir / "出力" + "/" + map[1].str()), ReadWholeFile(dir / "材質/れんが.bmp"));
    }
}

// The materials of each part's meshes as the outside reader sees them,
// through its OBJ export: per node ("part3"), the diffuse colour (three
// decimals) and the picture's file name of every material its meshes use.
std::map<std::string, std::set<std::string>> MaterialsPerPartWithAssimp(const std::string& x, const std::string& obj) {
    std::string log;
    EXPECT_EQ(RunTool("assimp export " + ShellQuote(x) + " " + ShellQuote(obj), &log, true), 0) << log;
    // The .mtl may hold one name several times; it must mean one material.
    std::map<std::string, std::string> byName;
    std::istringstream mtl(ReadWholeFile(obj.substr(0, obj.size() - 4) + ".mtl"));
    std::string name, kd, map;
    auto close = [&] {
        if (name.empty()) return;
        const std::string seen = kd + " " + map;
        auto [at, added] = byName.emplace(name, seen);
        EXPECT_EQ(at->second, seen) << name;
    };
    for (std::string line; std::getline(mtl, line);) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "newmtl") {
            close();
            fields >> name;
            kd.clear(), map.clear();
        } else if (tag == "Kd") {
            double r, g, b;
            fields >> r >> g >> b;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.3f %.3f %.3f", r, g, b);
            kd = buf;
        } else if (tag == "map_Kd") {
            fields >> map;
            map = map.substr(map.rfind('/') + 1);
        }
    }
    close();
    std::map<std::string, std::set<std::string>> parts;
    std::istringstream in(ReadWholeFile(obj));
    std::string group;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string tag, value;
        fields >> tag >> value;
        if (tag == "g") group = value;
        if (tag == "usemtl") {
            EXPECT_TRUE(byName.count(value)) << value;
            parts[group].insert(byName[value]);
        }
    }
    return parts;
}

// Every mesh carries its own materials, so that a reader gives each its own
// colour and picture, not the first material of the file: a box (one mesh)
// and a cylinder (one mesh per face) in each of two colours, both with
// pictures, and a box with one face of its own picture (one mesh of two
// materials).
TEST_F(ExchangeOutputs, DirectXMeshesCarryTheirOwnColourAndPicture) {
    VX_REQUIRE_TOOL("assimp");
    auto makeColour = [](float r, float g, float b) {
        const int32_t slot = Vxi_CreateColor();
        EXPECT_GT(slot, 0);
        ColorValues v{};
        v.diffuse[0] = r, v.diffuse[1] = g, v.diffuse[2] = b;
        v.opacity = 1;
        EXPECT_EQ(Vxi_SetColor(slot, &v, "c"), 0);
        return slot;
    };
    const int32_t red = makeColour(1, 0, 0), green = makeColour(0, 0.5f, 0), blue = makeColour(0, 0, 1);
    const std::string redKd = "1.000 0.000 0.000 ", greenKd = "0.000 0.500 0.000 ", pictureKd = "0.800 0.800 0.800 ";
    struct Case {
        int32_t kind, colour;
        const char* picture;      // of the shape, or null
        const char* facePicture;  // of its third face, or null
        std::set<std::string> seen;
    };
    const Case cases[] = {
        {vx::kShapeBox, red, nullptr, nullptr, {redKd}},
        {vx::kShapeCylinder, green, nullptr, nullptr, {greenKd}},
        {vx::kShapeCylinder, red, nullptr, nullptr, {redKd}},
        {vx::kShapeBox, blue, "wood.bmp", nullptr, {pictureKd + "wood.bmp"}},
        {vx::kShapeCylinder, green, "tile.bmp", nullptr, {pictureKd + "tile.bmp"}},
        {vx::kShapeBox, green, nullptr, "brick.bmp", {greenKd, pictureKd + "brick.bmp"}},
    };
    std::vector<std::string> names;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const float at[3] = {3.0f * static_cast<float>(i), 0, 0}, origin[3] = {0, 0, 0}, size[3] = {1, 1, 1};
        int32_t parts = -1;
        const int32_t model = addShape(0, at, c.kind, origin, size, &parts);
        ASSERT_EQ(Vxi_SetShapeColor(model, 0, c.colour), 0);
        if (c.picture) textureShape(model, c.picture);
        if (c.facePicture) {
            const int32_t texture = Vxi_CreateTexture(vx::Sjis(dir.write(c.facePicture, MakeBmpFilled(4, 4, 0x3366cc))).c_str());
            ASSERT_GE(texture, 0);
            ASSERT_EQ(Vxi_SetPrimitiveTexture(model, 0, 2, texture), 0);
        }
        names.push_back("part" + std::to_string(parts));
    }
    const std::string out = dir / "house.x";
    ASSERT_EQ(Vxi_XFileOut(0, out.c_str()), 0);
    const auto seen = MaterialsPerPartWithAssimp(out, dir / "house.obj");
    EXPECT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(names[i]);
        auto at = seen.find(names[i]);
        ASSERT_NE(at, seen.end());
        EXPECT_EQ(at->second, cases[i].seen);
    }
}

// Triangles with two corners at one place have no area; a reader would show
// them as lines. The file leaves them out: a cone's apex and a surface of
// revolution's axis give such triangles, which every mesh is written without.
TEST_F(ExchangeOutputs, DirectXFilesLeaveOutTrianglesWithoutArea) {
    VX_REQUIRE_TOOL("assimp");
    const float origin[3] = {0, 0, 0}, size[3] = {2, 2, 3};
    const int32_t cone = addShape(0, origin, 3, origin, size);
    const float apex = 0.0f, start = 0.0f, end = 360.0f;
    ASSERT_EQ(Vxi_SetCylinderParameter(cone, 0, &apex, 12, &start, &end, 1), 0);
    ASSERT_EQ(Vxi_FixShape(cone, 0), 0);

    // The triangles of the fans the faces hold, with and without area.
    int all = 0, kept = 0;
    Vxc_Shape* s = vx::ModelAt(cone)->shape(0);
    for (int32_t i = 0; i < s->faceCount(); ++i) {
        const Vxc_FaceBase* f = s->face(i);
        for (int32_t t = 0; t < f->indexCount(); t += f->indexAt(t) + 1) {
            const int32_t n = f->indexAt(t);
            for (int32_t k = 0; k + 3 <= n; ++k) {
                const vx::Vec3 a = f->vertex(f->indexAt(t + n)), b = f->vertex(f->indexAt(t + 1 + k)),
                               c = f->vertex(f->indexAt(t + 2 + k));
                ++all;
                kept += !(a == b || b == c || c == a);
            }
        }
    }
    ASSERT_GT(all, kept);
    ASSERT_GT(kept, 0);

    const std::string out = dir / "cone.x";
    ASSERT_EQ(Vxi_XFileOut(0, out.c_str()), 0);
    const AssimpView v = ReadWithAssimp(out);
    EXPECT_EQ(v.faces, kept);
    EXPECT_EQ(v.vertices, 3 * kept);
    ASSERT_GT(v.meshes, 0);
    for (const std::string& p : v.primitives) EXPECT_EQ(p, "triangle");
}

// The triangles of the fans every face of the shape holds, as corners.
template <class Fn>
void ForEachFanTriangle(Vxc_Shape* s, Fn fn) {
    for (int32_t i = 0; i < s->faceCount(); ++i) {
        const Vxc_FaceBase* f = s->face(i);
        for (int32_t t = 0; t < f->indexCount(); t += f->indexAt(t) + 1) {
            const int32_t n = f->indexAt(t);
            for (int32_t k = 0; k + 3 <= n; ++k)
                fn(f->vertex(f->indexAt(t + n)), f->vertex(f->indexAt(t + 1 + k)), f->vertex(f->indexAt(t + 2 + k)));
        }
    }
}

// A point as "%.6f;%.6f;%.6f".
std::string SixDecimals(const vx::Vec3& p) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%.6f;%.6f;%.6f", double(p.x), double(p.y), double(p.z));
    return buf;
}

// True when the corners, each coordinate taken with six decimals, span no
// area: the cross product of two sides, in whole millionths, is zero.
bool FlatWithSixDecimals(const vx::Vec3& a, const vx::Vec3& b, const vx::Vec3& c) {
    __extension__ typedef __int128 Wide;
    auto millionths = [](float v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6f", double(v));
        std::string digits(buf);
        digits.erase(digits.find('.'), 1);
        return Wide(std::stoll(digits));
    };
    const vx::Vec3 p[3] = {a, b, c};
    Wide m[3][3];
    for (int i = 0; i < 3; ++i) m[i][0] = millionths(p[i].x), m[i][1] = millionths(p[i].y), m[i][2] = millionths(p[i].z);
    Wide u[3], v[3];
    for (int k = 0; k < 3; ++k) u[k] = m[1][k] - m[0][k], v[k] = m[2][k] - m[0][k];
    return u[1] * v[2] - u[2] * v[1] == 0 && u[2] * v[0] - u[0] * v[2] == 0 && u[0] * v[1] - u[1] * v[0] == 0;
}

struct ObjTriangles {
    int all = 0, flat = 0;
};

// The triangles of a file as the outside reader sees them, through its OBJ
// export: how many, and how many of them have no area in its numbers.
ObjTriangles ReadTrianglesWithAssimp(const std::string& x, const std::string& obj) {
    std::string out;
    EXPECT_EQ(RunTool("assimp export " + ShellQuote(x) + " " + ShellQuote(obj), &out, true), 0) << out;
    std::istringstream in(ReadWholeFile(obj));
    std::vector<std::array<double, 3>> points;
    ObjTriangles t;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "v") {
            std::array<double, 3> p{};
            fields >> p[0] >> p[1] >> p[2];
            points.push_back(p);
        } else if (tag == "f") {
            std::vector<std::size_t> corner;
            for (std::string f; fields >> f;) corner.push_back(std::stoul(f.substr(0, f.find('/'))) - 1);
            EXPECT_EQ(corner.size(), 3u) << line;
            if (corner.size() != 3) continue;
            ++t.all;
            double u[3], v[3];
            for (int k = 0; k < 3; ++k) {
                u[k] = points.at(corner[1])[k] - points.at(corner[0])[k];
                v[k] = points.at(corner[2])[k] - points.at(corner[0])[k];
            }
            t.flat += u[1] * v[2] - u[2] * v[1] == 0 && u[2] * v[0] - u[0] * v[2] == 0 && u[0] * v[1] - u[1] * v[0] == 0;
        }
    }
    return t;
}

// Far from the origin (here off two axes) six significant digits lose the
// millimetres and the floats keep fewer decimals: a ball of 100 mm 120 m out,
// a ball of 0.1 m 100 km out and a box 1 mm thick there. The file keeps six
// decimals of every corner and leaves out the triangles that have no area in
// them, so the reader gets no flat triangle and every other one.
TEST_F(ExchangeOutputs, DirectXFilesOfFarShapesGiveReadersNoFlatTriangles) {
    VX_REQUIRE_TOOL("assimp");
    struct Case {
        const char* name;
        int32_t kind;
        float at[3], size[3];
        int minimumKept;  // triangles the reader must at least get
    };
    const Case cases[] = {
        {"ball of 100 mm 120 m out", vx::kShapeSphere, {120000, 120000, 0}, {100, 100, 100}, 7000},
        {"ball of 0.1 m 100 km out", vx::kShapeSphere, {100000, 100000, 0}, {0.1f, 0.1f, 0.1f}, 3000},
        {"box 1 mm thick 100 km out", vx::kShapeBox, {0, 0, 100000}, {1, 1, 0.001f}, 4},
    };
    const float origin[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vxi_Terminate();
        ASSERT_EQ(Vxi_Initialize(), 0);
        const int32_t model = addShape(0, origin, c.kind, c.at, c.size);
        if (c.kind == vx::kShapeSphere) {
            const float up = 90, down = -90, from = 0, to = 360;
            ASSERT_EQ(Vxi_SetSphereParameter(model, 0, 50, 80, &up, &down, &from, &to, 0), 0);
            ASSERT_EQ(Vxi_FixShape(model, 0), 0);
        }
        Vxc_Shape* shape = vx::ModelAt(model)->shape(0);
        int kept = 0;
        std::string corner;  // a corner of a kept triangle, as it must be written
        ForEachFanTriangle(shape, [&](const vx::Vec3& a, const vx::Vec3& b, const vx::Vec3& d) {
            if (FlatWithSixDecimals(a, b, d)) return;
            ++kept;
            corner = SixDecimals(a);
        });
        ASSERT_GE(kept, c.minimumKept);

        const std::string out = dir / "far.x";
        ASSERT_EQ(Vxi_XFileOut(0, out.c_str()), 0);
        const std::string text = ReadWholeFile(out);
        EXPECT_NE(text.find("\n" + corner + ";"), std::string::npos) << corner;
        const ObjTriangles seen = ReadTrianglesWithAssimp(out, dir / "far.obj");
        EXPECT_EQ(seen.flat, 0);
        EXPECT_EQ(seen.all, kept);
    }
}

// ---- the binary ray-trace file -----------------------------------------------------------

int32_t Int32At(const std::string& s, std::size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<std::size_t>(k)]);
    return static_cast<int32_t>(v);
}

TEST_F(ExchangeOutputs, BinaryFileCarriesItsFramingAndPackedTextures) {
    VX_REQUIRE_TOOL("lhasa");
    texturedBoxScene();
    // An image named without an extension cannot be packed: it is left out
    // and not counted.
    const float away[3] = {3, 0, 0}, size[3] = {1, 1, 1};
    textureShape(addShape(0, away, 2, away, size), "plank");
    ASSERT_GE(Vxi_CreateView(1), 0);  // a registered view: two views for the whole scene
    const std::string out = dir / "scene.QVB";  // the form is chosen without regard to case
    {
        // The archives are made in the temporary folder and leave nothing there.
        TempDir tmp;
        const char* old = std::getenv("TMPDIR");
        const std::string saved = old ? old : "";
        setenv("TMPDIR", tmp.path().c_str(), 1);
        ASSERT_EQ(Vxi_RaytraceFileOut(0, out.c_str(), 640, 480), 0);
        EXPECT_EQ(ListFolder(tmp.path()), "");
        if (old) {
            setenv("TMPDIR", saved.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    const std::string s = ReadWholeFile(out);
    ASSERT_GT(s.size(), 24u);
    EXPECT_EQ(s.substr(0, 8), std::string("#RAY\x01\x00\x00\x00", 8));
    EXPECT_EQ(Int32At(s, 8), 2);

    // The embedded files: their count, then base name, archive size, archive.
    ASSERT_EQ(Int32At(s, 12), 1);
    const int32_t nameLen = Int32At(s, 16);
    ASSERT_EQ(s.substr(20, static_cast<std::size_t>(nameLen)), "wood.bmp");
    const std::size_t sizeAt = 20 + static_cast<std::size_t>(nameLen);
    const int32_t archiveLen = Int32At(s, sizeAt);
    ASSERT_GT(archiveLen, 0);
    ASSERT_LE(sizeAt + 4 + static_cast<std::size_t>(archiveLen), s.size());
    const std::string archive = dir.write("wood.lzh", s.substr(sizeAt + 4, static_cast<std::size_t>(archiveLen)));
    std::string report;
    EXPECT_EQ(RunTool("lhasa t " + ShellQuote(archive), &report, true), 0) << report;

    // The first view record follows the files; the polygons end the file.
    const std::size_t viewAt = sizeAt + 4 + static_cast<std::size_t>(archiveLen);
    EXPECT_EQ(s.substr(viewAt, 9), std::string("#\x04\x00\x00\x00VIEW", 9));
    EXPECT_EQ(s.substr(s.size() - 16), std::string("#\x0b\x00\x00\x00POLYGON-END", 16));

    // Other extensions give the text form.
    for (const char* name : {"scene.qva", "scene.txt"}) {
        ASSERT_EQ(Vxi_RaytraceFileOut(0, (dir / name).c_str(), 640, 480), 0);
        EXPECT_EQ(ReadWholeFile(dir / name).substr(0, 6), "#VIEW ") << name;
    }
}

// ---- pictures of one name ------------------------------------------------------------------

// What the outputs say of their pictures: the file of each image entry and
// of the background picture, as paths of their copies (text forms) or as the
// names of their packed files (binary form).
struct NamedPictures {
    std::vector<std::string> images;
    std::string background;
};

// The "#IMAGE" and "#BACKIMAGE" sections of a ray-trace text file; every
// image line is a quoted name followed by its mode, or the test fails.
NamedPictures ReadRayTextPictures(const std::string& text) {
    NamedPictures p;
    std::smatch m;
    if (std::regex_search(text, m, std::regex("\n#BACKIMAGE\n\"([^\"\n]*)\" \n"))) p.background = m[1];
    const std::size_t at = text.find("\n#IMAGE ");
    if (at == std::string::npos) return p;
    std::istringstream lines(text.substr(at + 1));
    std::string line;
    std::getline(lines, line);
    const int count = std::stoi(line.substr(7));
    const std::regex image("\"([^\"]*)\" BMP T M (D F|M S 0 0 1 255|B S 0 0 1 255)");
    for (int i = 0; i < count && std::getline(lines, line); ++i) {
        EXPECT_TRUE(std::regex_match(line, m, image)) << line;
        p.images.push_back(m[1]);
    }
    EXPECT_EQ(p.images.size(), static_cast<std::size_t>(count));
    return p;
}

std::string Utf8Of(const std::string& cp932) {
    std::string utf8;
    EXPECT_TRUE(vx::Cp932ToUtf8(cp932, utf8));
    return utf8;
}

// A text of the binary form: int32 length, bytes.
std::string LengthTextAt(const std::string& s, std::size_t& at) {
    const std::size_t n = static_cast<std::size_t>(Int32At(s, at));
    std::string text = s.substr(at + 4, n);
    at += 4 + n;
    return text;
}

// The packed files of a binary ray-trace file (name -> archive) and the
// names its image and background records give.
struct BinaryPictures {
    std::vector<std::pair<std::string, std::string>> packed;
    NamedPictures named;
};

BinaryPictures ReadRayBinaryPictures(const std::string& s) {
    BinaryPictures b;
    std::size_t at = 12;
    const int32_t files = Int32At(s, at);
    at += 4;
    for (int32_t i = 0; i < files; ++i) {
        std::string name = LengthTextAt(s, at);
        b.packed.emplace_back(std::move(name), LengthTextAt(s, at));
    }
    std::size_t back = s.find(std::string("#\x09\0\0\0BACKIMAGE", 14), at);
    if (back != std::string::npos) {
        back += 14;
        b.named.background = LengthTextAt(s, back);
    }
    at = s.find(std::string("#\x05\0\0\0IMAGE", 10), at);
    if (at == std::string::npos) return b;
    at += 10;
    const int32_t count = Int32At(s, at);
    at += 4;
    for (int32_t i = 0; i < count; ++i) {
        b.named.images.push_back(LengthTextAt(s, at));
        EXPECT_EQ(LengthTextAt(s, at), "BMP");
        const std::string mode = s.substr(at + 2, 2);
        at += 4 + (mode == "DF" ? 0 : 16);
    }
    return b;
}

// The members of an LHA archive as the outside readers unpack them: name ->
// bytes, from lhasa, and the same from jlha where it is installed.
std::map<std::string, std::string> UnpackWithOutsideReaders(const TempDir& dir, const std::string& archive) {
    std::map<std::string, std::string> members;
    const std::string path = dir.write("unpack/archive.lzh", archive);
    const std::string into = dir.mkdirs("unpack/lhasa");
    std::string log;
    EXPECT_EQ(RunTool("lhasa xqw=" + ShellQuote(into) + " " + ShellQuote(path), &log, true), 0) << log;
    for (const auto& e : std::filesystem::directory_iterator(into))
        members[e.path().filename().string()] = ReadWholeFile(e.path().string());
    if (HaveReader("jlha")) {
        const std::string j = dir.mkdirs("unpack/jlha");
        EXPECT_EQ(RunTool("cd " + ShellQuote(j) + " && jlha xq ../archive.lzh", &log, true), 0) << log;
        std::map<std::string, std::string> again;
        for (const auto& e : std::filesystem::directory_iterator(j))
            again[e.path().filename().string()] = ReadWholeFile(e.path().string());
        EXPECT_EQ(again, members);
    }
    std::filesystem::remove_all(dir / "unpack");
    return members;
}

// Through assimp's OBJ export: the texture file of every material (its path
// taken from the folder of the .x file), told by `which`.
template <class Which>
std::set<std::string> TexturesSeenByAssimp(const std::string& x, Which which) {
    const std::string obj = x.substr(0, x.rfind('.')) + ".obj", mtl = obj.substr(0, obj.size() - 4) + ".mtl";
    std::string log;
    EXPECT_EQ(RunTool("assimp export " + ShellQuote(x) + " " + ShellQuote(obj), &log, true), 0) << log;
    const std::string materials = ReadWholeFile(mtl);
    const std::string folder = x.substr(0, x.rfind('/') + 1);
    std::set<std::string> seen;
    const std::regex map("map_Kd ([^\n]+)");
    for (auto it = std::sregex_iterator(materials.begin(), materials.end(), map); it != std::sregex_iterator(); ++it)
        seen.insert(which(ReadWholeFile(folder + (*it)[1].str())));
    return seen;
}

int FilesIn(const std::string& folder) {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A picture of a scene: the file written (null: none, another's file is
// reached through `through`), the name the scene gives it, its colour.
struct Picture {
    const char* file;
    const char* through;
    uint32_t colour;
};

class PictureOutputs : public ExchangeOutputs {
protected:
    // A fresh scene of boxes in a row, each textured with its picture, and
    // the background picture; the files are written first.
    void build(const std::vector<Picture>& boxes, const Picture& background) {
        Vxi_Terminate();
        ASSERT_EQ(Vxi_Initialize(), 0);
        m_pictures = boxes;
        m_pictures.push_back(background);
        m_parts.clear();
        for (const Picture& p : m_pictures)
            if (p.file) dir.write(p.file, MakeBmpFilled(4, 4, p.colour));
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const float at[3] = {3.0f * static_cast<float>(i), 0, 0}, size[3] = {1, 1, 1};
            int32_t parts = -1;
            textureShapeWith(addShape(0, at, 2, at, size, &parts), dir / boxes[i].through);
            m_parts.push_back("part" + std::to_string(parts));
        }
        ASSERT_EQ(Vxi_SetBackImage(vx::Sjis(dir / background.file).c_str()), 0);
    }
    // Which picture the bytes are: the file of the picture of that colour.
    std::string which(const std::string& bytes) const {
        for (const Picture& p : m_pictures)
            if (p.file && bytes == MakeBmpFilled(4, 4, p.colour)) return p.file;
        return "no picture (" + std::to_string(bytes.size()) + " bytes)";
    }
    std::string which(const Picture& p) const { return which(MakeBmpFilled(4, 4, p.colour)); }

    // The ray-trace text file of the scene: each image entry (numbered in
    // the order of the boxes) and the background picture name a copy of
    // their own picture. The names of the copies, background first.
    std::vector<std::string> expectRayTextNamesItsPictures(const std::vector<Picture>& boxes, const Picture& back) {
        const std::string out = dir / "render.qva";
        EXPECT_EQ(Vxi_RaytraceFileOut(0, vx::Sjis(out).c_str(), 64, 48), 0);
        const NamedPictures named = ReadRayTextPictures(Utf8Of(ReadWholeFile(out)));
        EXPECT_EQ(which(ReadWholeFile(named.background)), which(back));
        std::vector<std::string> names{named.background.substr(named.background.rfind('/') + 1)};
        EXPECT_EQ(named.images.size(), boxes.size());
        for (std::size_t i = 0; i < named.images.size() && i < boxes.size(); ++i) {
            EXPECT_EQ(which(ReadWholeFile(named.images[i])), which(boxes[i])) << named.images[i];
            EXPECT_EQ(named.images[i].substr(0, named.images[i].rfind('/')), dir / "render");
            names.push_back(named.images[i].substr(named.images[i].rfind('/') + 1));
        }
        return names;
    }

    std::vector<std::string> m_parts;  // the frame of each box: "part<parts>"

private:
    std::vector<Picture> m_pictures;
};

// Pictures whose copies would share a name (one file name in two folders, a
// name that differs in the case of its letters, and the background picture
// of that name) get copies of their own in every output, named as a VRML
// world names them; one file reached by two names has one copy. Each image
// entry and the background picture name a copy of their own picture.
TEST_F(PictureOutputs, PicturesOfOneNameGetCopiesOfTheirOwnInEveryOutput) {
    VX_REQUIRE_TOOL("assimp");
    VX_REQUIRE_TOOL("lhasa");
    const std::vector<Picture> boxes = {{"a/wood.bmp", "a/wood.bmp", 0x996633},
                                        {"b/wood.bmp", "b/wood.bmp", 0x336699},
                                        {"c/WOOD.bmp", "c/WOOD.bmp", 0x669933},
                                        {nullptr, "link/wood.bmp", 0x996633}};  // a's file through a link
    const Picture back{"d/wood.bmp", "d/wood.bmp", 0x123456};
    std::filesystem::create_directory_symlink(dir / "a", dir / "link");
    {
        SCOPED_TRACE("DirectX");
        build(boxes, back);
        const std::string out = dir / "house.x";
        ASSERT_EQ(Vxi_XFileOut(0, out.c_str()), 0);
        // Each box's mesh, as assimp gives it its material, shows the copy
        // of its own picture.
        const auto seen = MaterialsPerPartWithAssimp(out, dir / "house.obj");
        const std::string pictureKd = "0.800 0.800 0.800 ";
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(boxes[i].through);
            const auto at = seen.find(m_parts[i]);
            ASSERT_NE(at, seen.end()) << m_parts[i];
            ASSERT_EQ(at->second.size(), 1u);
            const std::string& material = *at->second.begin();
            ASSERT_EQ(material.substr(0, pictureKd.size()), pictureKd) << material;
            EXPECT_EQ(which(ReadWholeFile(dir / "house/" + material.substr(pictureKd.size()))), which(boxes[i]));
        }
        EXPECT_EQ(FilesIn(dir / "house"), 3);
    }
    {
        SCOPED_TRACE("ray-trace text");
        build(boxes, back);
        EXPECT_EQ(expectRayTextNamesItsPictures(boxes, back),
                  (std::vector<std::string>{"wood.bmp", "wood_2.bmp", "wood_3.bmp", "WOOD_4.bmp", "wood_2.bmp"}));
        EXPECT_EQ(FilesIn(dir / "render"), 4);
    }
    {
        SCOPED_TRACE("ray-trace binary");
        build(boxes, back);
        const std::string out = dir / "render.qvb";
        ASSERT_EQ(Vxi_RaytraceFileOut(0, out.c_str(), 64, 48), 0);
        const BinaryPictures b = ReadRayBinaryPictures(ReadWholeFile(out));
        // Each file once, its archive holding it under the name it is packed by.
        std::map<std::string, std::string> packed;  // name -> picture
        for (const auto& [name, archive] : b.packed) {
            SCOPED_TRACE(name);
            const std::map<std::string, std::string> members = UnpackWithOutsideReaders(dir, archive);
            ASSERT_EQ(members.size(), 1u);
            EXPECT_EQ(members.begin()->first, name);
            EXPECT_TRUE(packed.emplace(name, which(members.begin()->second)).second) << "packed twice";
        }
        EXPECT_EQ(packed.size(), 4u);
        EXPECT_EQ(packed[b.named.background], which(back));
        ASSERT_EQ(b.named.images.size(), boxes.size());
        for (std::size_t i = 0; i < b.named.images.size(); ++i)
            EXPECT_EQ(packed[b.named.images[i]], which(boxes[i])) << b.named.images[i];
    }
}

// Picture names that a quoted name cannot hold (a quotation mark, a line
// break)
// give copies with '_' in their place, kept apart from a picture that has
// that name already: assimp reads the whole DirectX file with every texture,
// and every image line of the ray-trace text is well formed.
TEST_F(PictureOutputs, PictureNamesWithQuotationMarksGiveFilesThatRead) {
    VX_REQUIRE_TOOL("assimp");
    const std::vector<Picture> boxes = {{"q/say \"hi\".bmp", "q/say \"hi\".bmp", 0x996633},
                                        {"r/say _hi_.bmp", "r/say _hi_.bmp", 0x336699},
                                        {"t/two\nlines.bmp", "t/two\nlines.bmp", 0x669933},
                                        {"u/\"家\".bmp", "u/\"家\".bmp", 0x202020}};
    const Picture back{"d/back \"b\".bmp", "d/back \"b\".bmp", 0x123456};
    {
        SCOPED_TRACE("DirectX");
        build(boxes, back);
        const std::string out = dir / "house.x";
        ASSERT_EQ(Vxi_XFileOut(0, out.c_str()), 0);
        const AssimpView v = ReadWithAssimp(out);
        EXPECT_EQ(v.faces, 12 * static_cast<int>(boxes.size()));
        EXPECT_EQ(TexturesSeenByAssimp(out, [this](const std::string& b) { return which(b); }),
                  (std::set<std::string>{boxes[0].file, boxes[1].file, boxes[2].file, boxes[3].file}));
    }
    {
        SCOPED_TRACE("ray-trace text");
        build(boxes, back);
        EXPECT_EQ(expectRayTextNamesItsPictures(boxes, back),
                  (std::vector<std::string>{"back _b_.bmp", "say _hi_.bmp", "say _hi__2.bmp", "two_lines.bmp", "_家_.bmp"}));
    }
}

// ---- what a parts export writes -----------------------------------------------------------

int Occurrences(const std::string& s, const std::string& what) {
    int n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST_F(ExchangeOutputs, PartsExportWritesTheCurrentViewAndTheDefaultLight) {
    const float origin[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    int32_t parts = -1;
    addShape(0, origin, 2, origin, size, &parts);
    ASSERT_GE(Vxi_CreateView(1), 0);
    const std::string out = dir / "parts.qva";
    ASSERT_EQ(Vxi_RaytraceFileOut(parts, out.c_str(), 100, 100), 0);
    std::string s = ReadWholeFile(out);
    EXPECT_EQ(Occurrences(s, "#VIEW "), 1);
    EXPECT_EQ(Occurrences(s, "#LIGHT 1\n"), 1);
    EXPECT_EQ(Occurrences(s, "\nS "), 12);

    ASSERT_EQ(Vxi_RaytraceFileOut(0, out.c_str(), 100, 100), 0);
    s = ReadWholeFile(out);
    EXPECT_EQ(Occurrences(s, "#VIEW "), 2);
    EXPECT_EQ(Occurrences(s, "#LIGHT 0\n"), 1);  // the default light is off until the perspective area is bound
}

TEST_F(ExchangeOutputs, HiddenPartsAreLeftOutOrWrittenTranslucentByDisplayMode) {
    int32_t box = -1, cylinder = -1;
    const float origin[3] = {0, 0, 0}, size[3] = {1, 1, 1}, away[3] = {3, 0, 0};
    addShape(0, origin, 2, origin, size, &box);
    addShape(0, away, 3, origin, size, &cylinder);
    ASSERT_EQ(Vxi_SetPartsDisp(cylinder, 0), 0);
    const std::string out = dir / "hidden.qva";
    struct Case {
        int32_t mode;
        int cylinderRecords;     // "M" records of the cylinder's faces
        int translucentRecords;  // of them, those with the extra material (2)
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Vxi_SetPartsDispMode(c.mode);
        ASSERT_EQ(Vxi_RaytraceFileOut(0, out.c_str(), 100, 100), 0);
        const std::string s = ReadWholeFile(out);
        EXPECT_EQ(Occurrences(s, "\nS 1 0 0\n"), 12);  // the box stays
        EXPECT_EQ(Occurrences(s, "\nM "), c.cylinderRecords);
        EXPECT_EQ(Occurrences(s, "\nM 2 0 0\n"), c.translucentRecords);
    }
}

// ---- failures --------------------------------------------------------------------------------

TEST_F(ExchangeOutputs, FailuresLeaveNoFileOrTheOldOne) {
    boxScene();
    const std::string kept = dir.write("kept.qva", "old");
    const std::string keptX = dir.write("kept.x", "old");
    struct Case {
        const char* what;
        int32_t parts;
        std::string name;
        int32_t rc;
    } cases[] = {
        {"bad parts", 99, dir / "a.qva", -2},
        {"no extension", 0, dir / "scene", -11},
        {"extension only in the folder", 0, dir.mkdirs("out.d") + "/scene", -11},
        {"missing folder", 0, dir / "nowhere/scene.qva", -11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Vxi_RaytraceFileOut(c.parts, c.name.c_str(), 10, 10), c.rc);
        EXPECT_EQ(Vxi_XFileOut(c.parts, c.name.c_str()), c.rc);
        EXPECT_EQ(ReadWholeFile(c.name), "");
    }
    EXPECT_EQ(Vxi_RaytraceFileOut(0, nullptr, 10, 10), -11);
    EXPECT_EQ(Vxi_XFileOut(0, nullptr), -11);

    // A write that fails part way is reported and the old file stays whole.
    {
        ScopedFileSizeLimit limit(600);
        EXPECT_EQ(Vxi_RaytraceFileOut(0, kept.c_str(), 10, 10), -13);
        EXPECT_EQ(Vxi_RaytraceFileOut(0, (dir / "kept.qvb").c_str(), 10, 10), -13);
        EXPECT_EQ(Vxi_XFileOut(0, keptX.c_str()), -13);
    }
    EXPECT_EQ(ReadWholeFile(kept), "old");
    EXPECT_EQ(ReadWholeFile(keptX), "old");
    EXPECT_EQ(ReadWholeFile(dir / "kept.qvb"), "");
    EXPECT_EQ(ListFolder(dir.path()).find(".tmp"), std::string::npos) << ListFolder(dir.path());

    // Text forms that would name copied images need the folder beside them;
    // the binary form carries its images.
    texturedBoxScene();
    dir.write("blocked", "a file where the image folder would go");
    EXPECT_EQ(Vxi_RaytraceFileOut(0, (dir / "blocked.qva").c_str(), 10, 10), -11);
    EXPECT_EQ(Vxi_XFileOut(0, (dir / "blocked.x").c_str()), -11);
    EXPECT_EQ(ReadWholeFile(dir / "blocked.qva") + ReadWholeFile(dir / "blocked.x"), "");
    EXPECT_EQ(Vxi_RaytraceFileOut(0, (dir / "blocked.qvb").c_str(), 10, 10), 0);
    // The folder's name begins the quoted names of the copies: one that a
    // quoted name cannot hold is refused, and nothing is made. A DirectX
    // file names its copies from its own folder on.
    const std::string quoted = dir.mkdirs("say \"hi\"");
    EXPECT_EQ(Vxi_RaytraceFileOut(0, (quoted + ".qva").c_str(), 10, 10), -11);
    EXPECT_EQ(Vxi_RaytraceFileOut(0, (quoted + "/scene.qva").c_str(), 10, 10), -11);
    EXPECT_EQ(Vxi_XFileOut(0, (quoted + ".x").c_str()), -11);
    EXPECT_EQ(ListFolder(quoted), "");
    EXPECT_FALSE(std::filesystem::exists(quoted + ".qva"));
    EXPECT_FALSE(std::filesystem::exists(quoted + ".x"));
    EXPECT_EQ(Vxi_XFileOut(0, (quoted + "/scene.x").c_str()), 0);
    EXPECT_NE(ReadWholeFile(quoted + "/scene.x").find("\"scene/wood.bmp\";"), std::string::npos);
}

// A text output that fails part way (its picture would fit, the file does
// not) leaves no copy of its picture and no folder it made; a folder that
// was there keeps its files as they were, one of the copy's name included.
// The same output that succeeds puts the copy beside the file.
TEST_F(ExchangeOutputs, FailedOutputsLeaveNoCopiesBehind) {
    texturedBoxScene();
    const std::string picture = ReadWholeFile(dir / "wood.bmp");
    ASSERT_LT(picture.size(), 600u);
    const std::string folder = dir / "house";
    for (const std::string extension : {".qva", ".x"}) {
        const std::string out = dir / ("house" + extension);
        auto write = [&] {
            return extension == ".x" ? Vxi_XFileOut(0, out.c_str()) : Vxi_RaytraceFileOut(0, out.c_str(), 10, 10);
        };
        for (const bool folderThere : {false, true}) {
            SCOPED_TRACE(extension + (folderThere ? ", folder there" : ", no folder"));
            std::filesystem::remove_all(folder);
            if (folderThere) {
                dir.write("house/wood.bmp", "old picture");
                dir.write("house/notes.txt", "notes");
            }
            {
                ScopedFileSizeLimit limit(600);
                EXPECT_EQ(write(), -13);
            }
            EXPECT_FALSE(std::filesystem::exists(out));
            if (folderThere) {
                EXPECT_EQ(ListFolder(folder), "notes.txt wood.bmp");
                EXPECT_EQ(ReadWholeFile(folder + "/wood.bmp"), "old picture");
            } else {
                EXPECT_FALSE(std::filesystem::exists(folder));
            }
            ASSERT_EQ(write(), 0);
            EXPECT_EQ(ReadWholeFile(folder + "/wood.bmp"), picture);
            std::filesystem::remove(out);
        }
    }
}

namespace {

// Packs as the engine does, and for every picture after the first removes
// the packing folder with the archive in it before the archive is read
// back, as a cleaner of the temporary folder might.
int g_packed = 0;
int32_t PackThenLoseTheFolder(const char* archive, const char* file, const char* member) {
    const int32_t rc = vx::LhaPackFile(archive, file, member);
    if (rc == 0 && ++g_packed > 1) std::filesystem::remove_all(std::filesystem::path(vx::NativePath(archive)).parent_path());
    return rc;
}

}  // namespace

// A binary ray-trace file carries the pictures the scene holds read: when
// the packing folder is taken away while it is written, so that only the
// first picture is packed, the file is not written, the render file there
// before stays as it was, and each picture it could not pack is named. A
// background picture the scene holds unread (not found) is named too but
// keeps no file from being written.
TEST_F(ExchangeOutputs, ABinaryFileThatCannotCarryEveryPictureLeavesTheOldOne) {
    const float size[3] = {1, 1, 1};
    const char* names[] = {"wood.bmp", "tile.bmp", "roof.bmp"};
    for (int i = 0; i < 3; ++i) {
        const float at[3] = {float(2 * i), 0, 0};
        textureShapeWith(addShape(0, at, 2, at, size), dir.write(names[i], MakeBmpFilled(4, 4, 0x102030 * (i + 1))));
    }
    const std::string out = dir / "house.qvb";
    ASSERT_EQ(Vxi_RaytraceFileOut(0, out.c_str(), 10, 10), 0);
    const std::string before = ReadWholeFile(out);
    ASSERT_EQ(Int32At(before, 12), 3);

    g_packed = 0;
    vx::SetLhaPacker(PackThenLoseTheFolder);
    const int32_t rc = Vxi_RaytraceFileOut(0, out.c_str(), 20, 20);
    vx::SetLhaPacker(vx::LhaPackFile);
    EXPECT_EQ(rc, -12);
    EXPECT_TRUE(ReadWholeFile(out) == before);
    std::vector<std::string> named;
    for (int32_t i = 0;; ++i) {
        char* name = nullptr;
        int32_t kind = 0, error = 0;
        if (Vxi_GetFailedCopy(i, &name, &kind, &error) != 0) break;
        named.push_back(std::string(name) + " " + std::to_string(kind) + " " + std::to_string(error));
        Vxi_FreeString(name);
    }
    EXPECT_EQ(named, (std::vector<std::string>{vx::Sjis(dir / "tile.bmp") + " 3 " + std::to_string(ENOENT),
                                               vx::Sjis(dir / "roof.bmp") + " 3 " + std::to_string(ENOENT)}));
    EXPECT_EQ(ListFolder(dir.path()), "house.qvb roof.bmp tile.bmp wood.bmp");

    // A background picture that is not there: named, and the file is written.
    const std::string sky = vx::Sjis(dir / "sky.bmp");
    const int32_t on = 1, mode = 0;
    ASSERT_EQ(Vxi_SetBackInfo(&on, &mode, sky.c_str()), 0);
    ASSERT_EQ(Vxi_RaytraceFileOut(0, out.c_str(), 20, 20), 0);
    char* name = nullptr;
    int32_t kind = 0, error = 0;
    ASSERT_EQ(Vxi_GetFailedCopy(0, &name, &kind, &error), 0);
    EXPECT_EQ(std::string(name), sky);
    Vxi_FreeString(name);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(Int32At(ReadWholeFile(out), 12), 3);
}

// Pictures an output cannot copy beside it or pack into it are asked for
// afterwards, each with why: one that cannot be read (a folder or a FIFO
// at its name, never waited on), one whose copy cannot be written (the
// file size limit), one without an extension (not packed). The file is
// written, the copies that could be made are, and the next output forgets
// the last one's list.
TEST_F(ExchangeOutputs, PicturesThatCannotBeCopiedAreNamed) {
    texturedBoxScene();
    const float size[3] = {1, 1, 1};
    const char* names[] = {"folder.bmp", "pipe.bmp", "large.bmp", "plank"};
    for (int i = 0; i < 4; ++i) {
        const float at[3] = {float(2 * i + 2), 0, 0};
        const std::string picture = i == 2 ? MakeBmpFilled(160, 160, 0x336699) : MakeBmpFilled(4, 4, 0x663399);
        textureShapeWith(addShape(0, at, 2, at, size), dir.write(names[i], picture));
    }
    std::filesystem::remove(dir / "folder.bmp");
    std::filesystem::create_directory(dir / "folder.bmp");
    std::filesystem::remove(dir / "pipe.bmp");
    ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0644), 0);
    ASSERT_GT(ReadWholeFile(dir / "large.bmp").size(), 70000u);

    struct Failed {
        std::string file;
        int32_t kind, error;
        bool operator==(const Failed&) const = default;
    };
    auto failedCopies = [] {
        std::vector<Failed> all;
        for (int32_t i = 0;; ++i) {
            char* name = nullptr;
            int32_t kind = 0, error = 0;
            const int32_t rc = Vxi_GetFailedCopy(i, &name, &kind, &error);
            if (rc != 0) {
                EXPECT_EQ(rc, -1);
                break;
            }
            all.push_back({name ? name : "", kind, error});
            Vxi_FreeString(name);
        }
        return all;
    };
    const std::string unreadable[2] = {vx::Sjis(dir / "folder.bmp"), vx::Sjis(dir / "pipe.bmp")};
    for (const char* extension : {".x", ".qva"}) {
        SCOPED_TRACE(extension);
        const std::string out = dir / (std::string("house") + extension);
        std::filesystem::remove_all(dir / "house");
        {
            // The file fits, the large picture's copy does not.
            ScopedFileSizeLimit limit(60000);
            ASSERT_EQ(std::string(extension) == ".x" ? Vxi_XFileOut(0, out.c_str())
                                                      : Vxi_RaytraceFileOut(0, out.c_str(), 10, 10),
                      0);
        }
        const std::vector<Failed> expected = {{unreadable[0], 1, ENOENT},
                                              {unreadable[1], 1, ENOENT},
                                              {vx::Sjis(dir / "large.bmp"), 2, EFBIG}};
        EXPECT_EQ(failedCopies(), expected);
        EXPECT_EQ(ListFolder(dir / "house"), "plank wood.bmp");
        EXPECT_EQ(ReadWholeFile(dir / "house/wood.bmp"), ReadWholeFile(dir / "wood.bmp"));
        // The file names every picture all the same.
        const std::string text = ReadWholeFile(out);
        for (const char* name : {"folder.bmp", "pipe.bmp", "large.bmp"})
            EXPECT_NE(text.find(std::string("house/") + name + "\""), std::string::npos) << name;
    }
    // The binary form carries the pictures it packs: without the two the
    // scene holds read it is not written, and the file there stays as it
    // was; each picture it could not pack is named.
    const std::string qvbPath = dir.write("house.qvb", "the render file before");
    EXPECT_EQ(Vxi_RaytraceFileOut(0, qvbPath.c_str(), 10, 10), -12);
    const std::vector<Failed> packed = {
        {unreadable[0], 1, ENOENT}, {unreadable[1], 1, ENOENT}, {vx::Sjis(dir / "plank"), 3, 0}};
    EXPECT_EQ(failedCopies(), packed);
    EXPECT_EQ(ReadWholeFile(qvbPath), "the render file before");
    // Put back, they are packed; a picture without an extension is never
    // packed, is named, and keeps no file from being written.
    std::filesystem::remove(dir / "folder.bmp");
    std::filesystem::remove(dir / "pipe.bmp");
    dir.write("folder.bmp", MakeBmpFilled(4, 4, 0x663399));
    dir.write("pipe.bmp", MakeBmpFilled(4, 4, 0x663399));
    ASSERT_EQ(Vxi_RaytraceFileOut(0, qvbPath.c_str(), 10, 10), 0);
    EXPECT_EQ(failedCopies(), std::vector<Failed>{packed[2]});
    const std::string qvb = ReadWholeFile(qvbPath);
    ASSERT_GT(qvb.size(), 16u);
    EXPECT_EQ(Int32At(qvb, 12), 4);  // wood.bmp, folder.bmp, pipe.bmp and large.bmp
    // An output that fails forgets them too; one with nothing to copy has
    // nothing to tell.
    EXPECT_EQ(Vxi_XFileOut(99, (dir / "none.x").c_str()), -2);
    EXPECT_TRUE(failedCopies().empty());
}

}  // namespace
