// DXF import: drawings written by ezdxf (tests/data/dxf/make_fixtures.py,
// run once for the suite) and small hand-written ones for damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exchange/dxf_reader.h"
#include "geometry/polygon.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Swallows the engine's messages: several tests provoke errors on purpose and read the outcome
// from return codes and g_lastErrorCode instead.
void Quiet(const char*, const char*, void*) {}

// A shape as the tests compare it: name and triangle count.
using ShapeList = std::vector<std::pair<std::string, int32_t>>;

// Gives one line such as "FACES:3 FACES2:2 ", so that a failed comparison prints readable text and
// both the order and the triangle counts take part in it.
std::string Show(const ShapeList& shapes) {
    std::ostringstream out;
    for (const auto& [name, faces] : shapes) out << name << ":" << faces << " ";
    return out.str();
}

// The drawings are made once for the suite by a Python script, while the engine is started and
// ended around each test. A failure of the script is kept in s_made and s_why, so that SetUp can
// report it before a test needs the files.
class Dxf : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        const char* data = std::getenv("VX_TEST_DATA");
        const std::string script = std::string(data ? data : "tests/data") + "/dxf/make_fixtures.py";
        std::string output;
        s_made = RunTool("/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(s_dir->path()), &output, true) == 0;
        if (!s_made) s_why = output;
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override {
        if (!s_made) {
            // Without the drawings the tests fail where the readers are required and are skipped
            // elsewhere; the script's output is shown in both cases.
            if (ReadersRequired()) FAIL() << "the DXF fixtures could not be made (python3-ezdxf): " << s_why;
            GTEST_SKIP() << "the DXF fixtures could not be made (python3-ezdxf): " << s_why;
        }
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
    }
    void TearDown() override {
        Vxi_Terminate();
        gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    static std::string Fixture(const std::string& name) { return *s_dir / name; }

    // The shapes of the model that a parts shows.
    static ShapeList ShapesOf(int32_t parts) {
        // The way leads from the parts to a model index and from there to the model; a parts
        // without a model gives an empty list. A shape whose primitive is no Vxc_Polygon is listed
        // with -1, which no expected list contains, so the comparison fails.
        ShapeList out;
        Vxc_Model* m = ModelAt(Vxi_GetPartsModelIndex(parts));
        if (!m) return out;
        for (int32_t i = 0; i < m->shapeCount(); ++i) {
            Vxc_Shape* s = m->shape(i);
            auto* patch = dynamic_cast<Vxc_Polygon*>(s->primitive());
            out.emplace_back(s->name(), patch ? patch->faceCount() : -1);
        }
        return out;
    }

    static std::string PartsName(int32_t parts) {
        // The engine hands out the string, and it goes back through Vxi_FreeString once it is
        // copied. A failed call gives "?", which matches no expected name.
        char* name = nullptr;
        if (Vxi_GetPartsName(parts, &name) != 0) return "?";
        std::string r(name, static_cast<std::size_t>(Vxi_StringLength(name)));
        Vxi_FreeString(name);
        return r;
    }

    // Imports text written to a file; the result of Vxi_DXFRead.
    static int32_t ImportText(const std::string& text, int32_t faces = 1, int32_t polylines = 1,
                              int32_t meshes = 1) {
        TempDir dir;
        return Vxi_DXFRead(dir.write("t.dxf", text).c_str(), faces, polylines, meshes, 1, 0);
    }

    static std::unique_ptr<TempDir> s_dir;
    static bool s_made;
    static std::string s_why;
};

std::unique_ptr<TempDir> Dxf::s_dir;
bool Dxf::s_made = false;
std::string Dxf::s_why;

// A minimal drawing: an ENTITIES section holding `entities` (groups, one
// line each, LF line ends).
std::string Drawing(const std::string& entities) {
    // A DXF file is a sequence of line pairs, a group code and then its value. The text put in
    // here needs an even number of lines and a final line end; otherwise codes and values change
    // places from there on.
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
           "0\nENDSEC\n0\nEOF\n";
}

std::string Face3(const std::string& layer, float x) {
    std::ostringstream s;
    // Codes 10 to 13 carry the x values of the four corners, 20 to 23 the y values and 30 to 33
    // the z values. The fourth corner repeats the third, so one triangle results: for x = 4 its
    // corners are (4, 0, 0), (5, 0, 0) and (5, 1, 0).
    s << "0\n3DFACE\n8\n" << layer << "\n10\n" << x << "\n20\n0\n30\n0\n11\n" << x + 1 << "\n21\n0\n31\n0\n12\n"
      << x + 1 << "\n22\n1\n32\n0\n13\n" << x + 1 << "\n23\n1\n33\n0\n";
    return s.str();
}

// A polyface mesh of a square (four vertices) with the given face records.
std::string Polyface(const std::vector<std::vector<int>>& records) {
    // Flag 64 marks a polyface mesh, and codes 71 and 72 announce four vertices and one face. The
    // 72 stays 1 however many records are passed, so a test with two good records also shows that
    // this count is not binding.
    std::string s = "0\nPOLYLINE\n8\nPF\n66\n1\n70\n64\n71\n4\n72\n1\n";
    const char* xy[] = {"0\n20\n0", "1\n20\n0", "1\n20\n1", "0\n20\n1"};
    for (const char* p : xy) s += std::string("0\nVERTEX\n8\nPF\n10\n") + p + "\n30\n0\n70\n192\n";
    for (const auto& r : records) {
        s += "0\nVERTEX\n8\nPF\n10\n0\n20\n0\n30\n0\n70\n128\n";
        // Codes 71 to 74 take the corner numbers of one record, counted from 1; a negative number
        // hides the edge that starts at that corner. A record must not have more than four.
        for (std::size_t k = 0; k < r.size(); ++k) s += std::to_string(71 + k) + "\n" + std::to_string(r[k]) + "\n";
    }
    return s + "0\nSEQEND\n";
}

std::string Mesh(int m, int n, int vertices) {
    // Codes 71 and 72 announce m and n, while `vertices` is the number really written, so the two
    // can be made to disagree. With m × n vertices the grid gives 2 × (m - 1) × (n - 1) triangles,
    // for example 8 for 3 × 3. n divides k and must not be zero.
    std::string s = "0\nPOLYLINE\n8\nM\n66\n1\n70\n16\n71\n" + std::to_string(m) + "\n72\n" + std::to_string(n) + "\n";
    for (int k = 0; k < vertices; ++k)
        s += "0\nVERTEX\n8\nM\n10\n" + std::to_string(k % n) + "\n20\n" + std::to_string(k / n) + "\n30\n" +
             std::to_string(k % 3) + "\n70\n64\n";
    return s + "0\nSEQEND\n";
}

TEST_F(Dxf, EntitiesBecomeShapesPerKindAndLayerWithEveryLineEnd) {
    // The three switches admit 3DFACE entities, polylines and meshes, in that order; the last
    // three rows read one drawing with a single switch on. Polyface meshes follow the mesh switch,
    // as PFACE in the last row shows.
    struct Case {
        const char* file;
        int32_t faces, polylines, meshes;
        ShapeList want;
    } cases[] = {
        {"faces", 1, 1, 1, {{"FACES", 3}, {"FACES2", 2}}},
        {"polyline", 1, 1, 1, {{"POLY", 4}}},  // the open polyline on OPEN is skipped
        {"mesh", 1, 1, 1, {{"MESH", 12}, {"TUBE", 24}}},
        {"polyface", 1, 1, 1, {{"PFACE", 12}}},
        {"all", 1, 1, 1, {{"FACES", 3}, {"FACES2", 2}, {"POLY", 4}, {"MESH", 12}, {"PFACE", 12}}},
        {"all", 1, 0, 0, {{"FACES", 3}, {"FACES2", 2}}},
        {"all", 0, 1, 0, {{"POLY", 4}}},
        {"all", 0, 0, 1, {{"MESH", 12}, {"PFACE", 12}}},
    };
    const std::pair<const char*, int32_t> ends[] = {{"", Vxc_DxfReader::kLineEndLf},
                                                    {"_crlf", Vxc_DxfReader::kLineEndCrLf},
                                                    {"_cr", Vxc_DxfReader::kLineEndCr}};
    for (const Case& c : cases)
        for (const auto& [suffix, mode] : ends) {
            const std::string base = std::string(c.file) + suffix + ".dxf";
            SCOPED_TRACE(base + " " + std::to_string(c.faces) + std::to_string(c.polylines) +
                         std::to_string(c.meshes));
            const int32_t before = Vxi_GetChildPartsNum(0);
            const int32_t parts = Vxi_DXFRead(Fixture(base).c_str(), c.faces, c.polylines, c.meshes, 1, 0);
            ASSERT_GT(parts, 0);
            EXPECT_EQ(g_lastErrorCode, 0);
            EXPECT_EQ(Vxi_GetChildPartsNum(0), before + 1);
            EXPECT_EQ(Vxi_GetParentPartsIndex(parts), 0);
            EXPECT_EQ(Show(ShapesOf(parts)), Show(c.want));
            EXPECT_EQ(PartsName(parts), base);
            Vxc_Model* m = ModelAt(Vxi_GetPartsModelIndex(parts));
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(std::string(m->name()), base);

            // The reader is run directly on the same file to ask which line end it detected, which
            // the checks on the imported parts do not show.
            Vxc_DxfReader reader(Fixture(base).c_str(), Vxc_DxfReader::OptionWord(1, 1, 1), 1);
            EXPECT_EQ(reader.read(), 0);
            EXPECT_EQ(reader.lineEndMode(), mode);
        }
}

TEST_F(Dxf, HiddenEdgesOf3dFacesReachThePatch) {
    // The square's diagonal is hidden in both its triangles; the triangle
    // hides the edge that its invisible-edge flags name (from its second
    // corner to its third), and no other.
    const int32_t parts = Vxi_DXFRead(Fixture("faces.dxf").c_str(), 1, 0, 0, 1, 0);
    ASSERT_GT(parts, 0);
    const auto* patch = static_cast<Vxc_Polygon*>(ModelAt(Vxi_GetPartsModelIndex(parts))->shape(0)->primitive());
    ASSERT_EQ(patch->faceCount(), 3);
    // The low three bits of edges stand for the triangle's three edges, and a set bit hides one.
    // The square gives triangles 0 and 1; the lone triangle is number 2.
    for (int32_t t = 0; t < 3; ++t) EXPECT_EQ(__builtin_popcount(patch->face(t).edges & 7u), 1) << t;
    const Vxc_Polygon::Triangle& tri = patch->face(2);
    for (int k = 0; k < 3; ++k) {
        // Bit k belongs to the edge from corner k to the next one, wrapping round, so bit 2 is the
        // edge from v[2] back to v[0].
        if (!(tri.edges & (1u << k))) continue;
        const Vec3 a = patch->vertex(tri.v[k]), b = patch->vertex(tri.v[(k + 1) % 3]);
        // The edge from (10, 0, 5) to (10, 10, 5).
        EXPECT_FLOAT_EQ(a.x, b.x);
        EXPECT_NE(a.y, b.y);
    }
}

TEST_F(Dxf, ShapesKeepTheDrawingsPlaceAndUnit) {
    // Centimetres into centimetres: the fitted shapes still span the
    // drawing's coordinates.
    EngineState.unit = 1;
    int32_t parts = Vxi_DXFRead(Fixture("faces.dxf").c_str(), 1, 1, 1, 1, 0);
    ASSERT_GT(parts, 0);
    int32_t model = Vxi_GetPartsModelIndex(parts);
    float lo[3], hi[3];
    // The third argument selects the low corner with 0 and the high corner with 1. Shape 1 is
    // FACES2.
    ASSERT_EQ(Vxi_GetShapeBoundary(model, 1, 0, lo), 0);
    ASSERT_EQ(Vxi_GetShapeBoundary(model, 1, 1, hi), 0);
    const float wantLo[3] = {20, 0, 0}, wantHi[3] = {30, 0, 10};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[k], wantLo[k], 1e-4);
        EXPECT_NEAR(hi[k], wantHi[k], 1e-4);
    }
    auto* patch = static_cast<Vxc_Polygon*>(ModelAt(model)->shape(1)->primitive());
    EXPECT_NEAR(patch->transform.size.x, 10.0f, 1e-5);
    // A drawing in millimetres into a scene in metres: 0.001.
    EngineState.unit = 2;
    parts = Vxi_DXFRead(Fixture("faces.dxf").c_str(), 1, 1, 1, 0, 0);
    ASSERT_GT(parts, 0);
    model = Vxi_GetPartsModelIndex(parts);
    ASSERT_EQ(Vxi_GetShapeBoundary(model, 1, 1, hi), 0);
    EXPECT_NEAR(hi[0], 0.030f, 1e-6);
    EXPECT_NEAR(hi[2], 0.010f, 1e-6);
}

TEST_F(Dxf, AssimpAgreesOnTheTrianglesOf3dFaces) {
    VX_REQUIRE_TOOL("assimp");
    // Matches a mesh line of the tool's listing and captures the mesh name and the third number in
    // the brackets, the face count.
    const std::regex meshLine(R"(^\s*\d+ \((.*)\): \[\d+ / \d+ / (\d+) \|)");
    for (const char* base : {"faces.dxf", "faces_crlf.dxf", "many1002.dxf", "quads1001.dxf"}) {
        SCOPED_TRACE(base);
        std::string out;
        ASSERT_EQ(RunTool("assimp info " + ShellQuote(Fixture(base)), &out), 0);
        std::map<std::string, int32_t> theirs, ours;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            // Counts are summed by name on both sides because one layer may be spread over several
            // shapes: the import of many1002.dxf has 1,001 and 1 under MANY, which makes 1,002.
            if (std::regex_search(line, m, meshLine)) theirs[m[1]] += std::stoi(m[2]);
        }
        const int32_t parts = Vxi_DXFRead(Fixture(base).c_str(), 1, 0, 0, 1, 0);
        ASSERT_GT(parts, 0);
        for (const auto& [name, faces] : ShapesOf(parts)) ours[name] += faces;
        EXPECT_FALSE(theirs.empty()) << out;
        EXPECT_EQ(ours, theirs);
    }
}

TEST_F(Dxf, LongRunsOfFacesAreSplitAfterAThousandFaces) {
    // The limit is tested before a face is added and counts triangles, so a shape can end above
    // 1,000. With 1,001 quads, the first 500 make 1,000 triangles, the 501st still joins and gives
    // 1,002, and the remaining 500 make 1,000 in a new shape.
    struct Case {
        const char* file;
        ShapeList want;
    } cases[] = {
        {"many1001.dxf", {{"MANY", 1001}}},              // 1,000 faces held: the 1,001st still joins
        {"many1002.dxf", {{"MANY", 1001}, {"MANY", 1}}}, // more than 1,000: a new shape
        {"quads1001.dxf", {{"MANY", 1002}, {"MANY", 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int32_t parts = Vxi_DXFRead(Fixture(c.file).c_str(), 1, 1, 1, 1, 0);
        ASSERT_GT(parts, 0);
        EXPECT_EQ(Show(ShapesOf(parts)), Show(c.want));
    }
    // Faces on layers A and B, and A again: the third joins A's shape.
    const int32_t parts = ImportText(Drawing(Face3("A", 0) + Face3("B", 2) + Face3("A", 4)));
    ASSERT_GT(parts, 0);
    EXPECT_EQ(Show(ShapesOf(parts)), Show({{"A", 2}, {"B", 1}}));
}

TEST_F(Dxf, InterleavedLayersFillOneShapePerLayer) {
    // 80,000 faces alternating between two layers: each layer's faces fill
    // shapes of 1,001 faces in turn, whatever comes between them.
    constexpr int kFaces = 80000;
    std::string entities;
    entities.reserve(kFaces * 120);
    for (int i = 0; i < kFaces; ++i) entities += Face3(i % 2 ? "B" : "A", float(i % 1000) * 2);
    const int32_t parts = ImportText(Drawing(entities));
    ASSERT_GT(parts, 0) << g_lastErrorCode;
    ShapeList want;
    // Each layer has 40,000 faces: 39 full shapes take 39 × 1,001 = 39,039, and the last one gets
    // the other 961. Shapes are listed in the order in which they are opened, and A's next shape
    // is opened just before B's.
    for (int full = 0; full < 39; ++full) want.insert(want.end(), {{"A", 1001}, {"B", 1001}});
    want.insert(want.end(), {{"A", 40000 - 39 * 1001}, {"B", 40000 - 39 * 1001}});
    EXPECT_EQ(Show(ShapesOf(parts)), Show(want));
    // A polyline between faces of its layer keeps a shape of its own kind.
    const int32_t mixed = ImportText(Drawing(Face3("A", 0) + Mesh(2, 2, 4) + Face3("M", 2) + Face3("A", 4)));
    ASSERT_GT(mixed, 0);
    // The mesh and the face on M stay apart although they share a layer, so kind and layer
    // together choose the shape. The later face on A still finds A's first shape.
    EXPECT_EQ(Show(ShapesOf(mixed)), Show({{"A", 2}, {"M", 2}, {"M", 1}}));
}

TEST_F(Dxf, AFullModelIsReportedAsACountLimit) {
    // One shape per layer: more layers than a model holds shapes.
    constexpr int kLayers = Vxc_Model::kMaxShapes + 1;
    std::string entities;
    entities.reserve(kLayers * 120);
    for (int i = 0; i < kLayers; ++i) entities += Face3("L" + std::to_string(i), 0);
    const int32_t before = Vxi_GetChildPartsNum(0);
    const int32_t models = g_modelIndex.size();
    EXPECT_EQ(ImportText(Drawing(entities)), VXE_COUNT_LIMIT);
    EXPECT_EQ(g_lastErrorCode, VXE_COUNT_LIMIT);
    // An import that ends in an error must leave no trace, so the counts of child parts and of
    // models are as before.
    EXPECT_EQ(Vxi_GetChildPartsNum(0), before);
    EXPECT_EQ(g_modelIndex.size(), models);
}

TEST_F(Dxf, CornersAreAssembledByTheirGroupCodes) {
    // The last digit of a code selects the corner and the tens digit the axis, so 31 is the z of
    // the second corner. The order of these groups within a face therefore does not matter, a
    // missing z counts as 0, and a face without a fourth corner keeps three points.
    struct Case {
        const char* what;
        std::string face;
        std::vector<Vec3> points;
    } cases[] = {
        {"in order", "10\n1\n20\n2\n30\n3\n11\n4\n21\n5\n31\n6\n12\n7\n22\n8\n32\n9\n",
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {"corners and axes mixed", "31\n6\n12\n7\n20\n2\n11\n4\n10\n1\n32\n9\n30\n3\n22\n8\n21\n5\n",
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {"no z groups", "10\n1\n20\n2\n11\n4\n21\n5\n12\n7\n22\n8\n13\n9\n23\n9\n",
         {{1, 2, 0}, {4, 5, 0}, {7, 8, 0}, {9, 9, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vxc_DxfReader reader(nullptr, Vxc_DxfReader::OptionWord(1, 0, 0), 1);
        ASSERT_EQ(reader.readText(Drawing("0\n3DFACE\n8\nA\n" + c.face)), 0);
        ASSERT_EQ(reader.entities().size(), 1u);
        const auto& got = reader.entities()[0].points;
        ASSERT_EQ(got.size(), c.points.size());
        // The reader's points are already scaled to the scene's unit, so the expected values are
        // multiplied by the same factor.
        const float f = reader.lengthFactor();
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_FLOAT_EQ(got[k].x, c.points[k].x * f) << k;
            EXPECT_FLOAT_EQ(got[k].y, c.points[k].y * f) << k;
            EXPECT_FLOAT_EQ(got[k].z, c.points[k].z * f) << k;
        }
    }
    // A face without z groups is imported flat.
    const int32_t parts =
        ImportText(Drawing("0\n3DFACE\n8\nA\n10\n0\n20\n0\n11\n10\n21\n0\n12\n10\n22\n10\n13\n0\n23\n10\n"));
    ASSERT_GT(parts, 0);
    EXPECT_EQ(Show(ShapesOf(parts)), Show({{"A", 2}}));
    float lo[3], hi[3];
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    ASSERT_EQ(Vxi_GetShapeBoundary(model, 0, 0, lo), 0);
    ASSERT_EQ(Vxi_GetShapeBoundary(model, 0, 1, hi), 0);
    EXPECT_FLOAT_EQ(lo[2], 0.0f);
    EXPECT_FLOAT_EQ(hi[2], 0.0f);
    // The width goes through lengthFactor so that the check does not rest on a particular scene
    // unit.
    EXPECT_NEAR(hi[0] - lo[0], 10.0f * Vxc_DxfReader(nullptr, 1, 1).lengthFactor(), 1e-4);
}

TEST_F(Dxf, LinesOfAnyLengthKeepGroupsPaired) {
    // A long comment, a long number and layer names with spaces and of 300
    // characters: each value stays with its code.
    const std::string longLayer(300, 'L');
    std::string face = Face3("Wall 1", 0);
    const std::string longOne = "1.0" + std::string(400, '0');
    // Swaps the second corner's x for 1.0 followed by 400 more zeros, which is still 1. If a long
    // line were split, its rest would be taken for the next group code.
    face.replace(face.find("11\n1\n"), 5, "11\n" + longOne + "\n");
    const std::string text = Drawing("999\n" + std::string(5000, 'c') + "\n" + face + Face3("Wall 2", 2) +
                                     Face3(longLayer, 4));
    const int32_t parts = ImportText(text);
    ASSERT_GT(parts, 0);
    // The shape name is cut to 30 characters, while the reader's layer list below keeps all 300.
    EXPECT_EQ(Show(ShapesOf(parts)), Show({{"Wall 1", 1}, {"Wall 2", 1}, {std::string(30, 'L'), 1}}));

    Vxc_DxfReader reader(nullptr, Vxc_DxfReader::OptionWord(1, 1, 1), 1);
    ASSERT_EQ(reader.readText(text), 0);
    ASSERT_EQ(reader.layers().size(), 3u);
    EXPECT_EQ(reader.layers()[2], longLayer);
    EXPECT_FLOAT_EQ(reader.entities()[0].points[1].x, 1.0f * reader.lengthFactor());
}

TEST_F(Dxf, DamagedAndEmptyDrawingsCreateNothing) {
    // -2400 stands for a drawing that cannot be read properly, -2401 for one that is read but
    // yields no triangles. The two mesh rows miss their announced size by one vertex, 8 for 9 and
    // 5 for 4. The bad face records name corner 5 of four, or corner 0, which does not exist
    // because counting starts at 1.
    struct Case {
        const char* what;
        std::string text;
        int32_t want;
    } cases[] = {
        {"no ENDSEC", Drawing(Face3("A", 0)).substr(0, Drawing(Face3("A", 0)).find("0\nENDSEC\n0\nEOF")), -2400},
        {"no ENTITIES", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n", -2400},
        {"empty", "", -2400},
        {"a code that is no number", Drawing("x\n3DFACE\n"), -2400},
        {"a coordinate that is no number", Drawing("0\n3DFACE\n8\nA\n10\nabc\n20\n0\n30\n0\n"), -2400},
        {"a face cut off", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nA\n10\n", -2400},
        {"SEQEND without vertex", Drawing("0\nPOLYLINE\n8\nP\n70\n9\n0\nSEQEND\n"), -2400},
        {"polyline ended by another entity", Drawing("0\nPOLYLINE\n8\nP\n70\n9\n0\nVERTEX\n70\n32\n" +
                                                     Face3("A", 0)), -2400},
        {"mesh with too few vertices", Drawing(Mesh(3, 3, 8)), -2400},
        {"mesh with too many vertices", Drawing(Mesh(2, 2, 5)), -2400},
        {"face record beyond the vertices", Drawing(Polyface({{1, 2, 5}})), -2400},
        {"face record beyond the vertices, hidden", Drawing(Polyface({{1, 2, 3, -5}})), -2400},
        {"face record with a corner 0", Drawing(Polyface({{1, 0, 3}})), -2400},
        {"only lines", ReadWholeFile(Fixture("lines.dxf")), -2401},
        {"open 3D polyline", Drawing("0\nPOLYLINE\n8\nP\n70\n8\n0\nVERTEX\n10\n0\n20\n0\n30\n0\n70\n32\n"
                                     "0\nSEQEND\n"), -2401},
        {"degenerate face", Drawing("0\n3DFACE\n8\nA\n10\n0\n20\n0\n30\n0\n11\n0\n21\n0\n31\n0\n12\n0\n22\n0\n"
                                    "32\n0\n13\n0\n23\n0\n33\n0\n"), -2401},
        {"faces on a line", Drawing("0\n3DFACE\n8\nA\n10\n0\n20\n0\n11\n1\n21\n0\n12\n2\n22\n0\n" +
                                    std::string("0\n3DFACE\n8\nB\n10\n0\n20\n0\n11\n0\n21\n1\n")), -2401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = Vxi_GetChildPartsNum(0);
        const int32_t models = g_modelIndex.size();
        const int32_t rc = ImportText(c.text);
        EXPECT_EQ(rc, c.want);
        EXPECT_EQ(g_lastErrorCode, c.want);
        EXPECT_EQ(Vxi_GetChildPartsNum(0), before);
        EXPECT_EQ(g_modelIndex.size(), models);
    }
    // The good forms of the same entities are taken.
    const int32_t good = ImportText(Drawing(Mesh(3, 3, 9) + Polyface({{1, 2, 3, 4}, {1, -2, 3}})));
    ASSERT_GT(good, 0);
    // The 3 × 3 mesh gives 8 triangles. The record with four corners gives 2 and the one with
    // three gives 1, its -2 being corner 2 with a hidden edge.
    EXPECT_EQ(Show(ShapesOf(good)), Show({{"M", 8}, {"PF", 3}}));
    // Switches all off, a missing file, a bad unit, a bad parts.
    const std::string faces = Fixture("faces.dxf");
    // With the three switches off the file can still be read, so the result is the code for
    // nothing imported and not the one for a read error.
    EXPECT_EQ(Vxi_DXFRead(faces.c_str(), 0, 0, 0, 1, 0), -2401);
    EXPECT_EQ(Vxi_DXFRead(Fixture("missing.dxf").c_str(), 1, 1, 1, 1, 0), -2400);
    EXPECT_EQ(Vxi_DXFRead(nullptr, 1, 1, 1, 1, 0), -2400);
    EXPECT_EQ(Vxi_DXFRead(faces.c_str(), 1, 1, 1, 4, 0), -1814);
    EXPECT_EQ(Vxi_DXFRead(faces.c_str(), 1, 1, 1, 1, 999), -2);
    EXPECT_EQ(g_lastErrorCode, -2);
    // A child of a child, named after the last component of a Windows name.
    const int32_t parent = Vxi_CreateChildParts(0);
    TempDir dir;
    dir.write("work/drawing.dxf", ReadWholeFile(faces));
    // On Unix a backslash is an ordinary character in a file name, so this works only if the
    // import treats backslashes as separators, both to open the file and to take the name.
    const int32_t child = Vxi_DXFRead((dir.path() + "\\work\\drawing.dxf").c_str(), 1, 1, 1, 1, parent);
    ASSERT_GT(child, 0);
    EXPECT_EQ(Vxi_GetParentPartsIndex(child), parent);
    EXPECT_EQ(PartsName(child), "drawing.dxf");
}

TEST_F(Dxf, EveryPrefixOfADrawingFailsCleanlyOrReadsWhole) {
    // Every prefix goes through the reader; a sample of them (files are
    // slow to write) through the whole import.
    constexpr std::size_t kImportEvery = 250;
    const uint16_t all = Vxc_DxfReader::OptionWord(1, 1, 1);
    for (const char* base : {"all.dxf", "all_crlf.dxf", "all_cr.dxf"}) {
        const std::string whole = ReadWholeFile(Fixture(base));
        ASSERT_FALSE(whole.empty());
        // The uncut drawing is the reference: a readable prefix has to reproduce its taken count,
        // its entity count and its shape list.
        Vxc_DxfReader full(nullptr, all, 1);
        ASSERT_EQ(full.readText(whole), 0);
        const int32_t fullParts = Vxi_DXFRead(Fixture(base).c_str(), 1, 1, 1, 1, 0);
        ASSERT_GT(fullParts, 0);
        const std::string want = Show(ShapesOf(fullParts));
        // Imported parts are deleted at once, so that the many imports do not pile up and the
        // count of children at the end can be 0.
        Vxi_DeleteParts(fullParts);
        TempDir dir;
        const std::string path = dir / "cut.dxf";
        int32_t read = 0;
        for (std::size_t n = 0; n < whole.size(); ++n) {
            Vxc_DxfReader reader(nullptr, all, 1);
            const int32_t rc = reader.readText(std::string_view(whole).substr(0, n));
            if (rc < 0) {
                ASSERT_EQ(rc, -2400) << base << " cut at " << n;
            } else {
                ++read;
                // A prefix may fail or give the whole drawing; a partial result without an error
                // is caught here.
                ASSERT_EQ(reader.takenCount(), full.takenCount()) << base << " cut at " << n;
                ASSERT_EQ(reader.entities().size(), full.entities().size());
            }
            // The whole import is run at multiples of 250 and also at the first prefix that the
            // reader accepts, where read has just become 1.
            if (n % kImportEvery != 0 && rc >= 0 && read != 1) continue;
            if (n % kImportEvery != 0 && rc < 0) continue;
            dir.write("cut.dxf", whole.substr(0, n));
            const int32_t parts = Vxi_DXFRead(path.c_str(), 1, 1, 1, 1, 0);
            ASSERT_EQ(parts < 0, rc < 0) << base << " cut at " << n;
            if (parts < 0) {
                ASSERT_EQ(parts, -2400);
                continue;
            }
            ASSERT_EQ(Show(ShapesOf(parts)), want) << base << " cut at " << n;
            Vxi_DeleteParts(parts);
        }
        // Cuts after the ENTITIES section read the whole drawing.
        EXPECT_GT(read, 0);
        EXPECT_EQ(Vxi_GetChildPartsNum(0), 0);
    }
}

}  // namespace
