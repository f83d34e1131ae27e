// The primitive base: its record in both versions with unit conversion,
// damaged records, drawing under its transform and the mesh writers of the
// ray-trace and DirectX outputs.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "geometry/face_mesh.h"
#include "geometry/face_texture.h"
#include "geometry/shape_def.h"
#include "geometry/strip_face.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "support/built_geometry.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

// Takes messages and drops them, so loads that fail on purpose print nothing. SetUp installs it
// and TearDown puts the null handler back.
void quietHandler(const char*, const char*, void*) {}

// A primitive whose faces are given by the test, placed by the transform.
class TestPrim : public Vxc_ShapeDef {
public:
    std::vector<std::vector<Vec3>> polygons;  // one strip face each, local frame
    std::vector<Vec3> normals;                // one per polygon
    int32_t typeId() const override { return 2; }
    Vxc_ShapeDef* clone() const override { return new TestPrim(*this); }
    // Points go through the whole transform, normals through its rotation alone, so a normal keeps
    // its length and is never shifted. The array and the faces in it are new on each call; a test
    // that calls this directly gives them back with vx::DeleteFaces.
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) override {
        vx::Matrix3 r = vx::MakeRotationMatrix(t.rotation);
        faces = vx::NewFaceArray(static_cast<int32_t>(polygons.size()));
        count = static_cast<uint16_t>(polygons.size());
        // normals is read with the same index as polygons, so a test that adds a polygon must add
        // its normal too.
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            auto* f = new Vxc_StripFace(4, 1);
            f->beginRun();
            for (const Vec3& p : polygons[i])
                f->addVertexN(localToParent(p, t, r), vx::Vec3RotateByMatrix(normals[i], r));
            f->shrink();
            faces[i] = f;
        }
        // Building also clears the culling flag on the shape itself, so a value set before the
        // call does not survive it.
        cullBackFaces = 0;
    }
    // The kind has no lines of its own, yet the caller still gets an array, of length zero, to go
    // with the zero count.
    void buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform) override {
        count = 0;
        lists = vx::NewPointListArray(0);
    }
    // The record of a kind: its own level-9 record around the base record.
    int32_t saveFile(Vxc_File& f) override {
        f.beginRecord(9);
        Vxc_ShapeDef::saveFile(f);
        f.writeInt32(-1);
        f.writeInt32(-1);
        f.endRecord(9);
        return f.status();
    }
    // The plain form has no record frame: the base's words come first and the two words of the
    // kind follow directly. loadFile reads them in that same order.
    int32_t saveFileV8(Vxc_File& f) override {
        Vxc_ShapeDef::saveFileV8(f);
        f.writeInt32(-1);
        return f.writeInt32(-1);
    }
    // Mirrors saveFile: the base is read between the two record syncs and the two words of the
    // kind are read and dropped. A negative code from the base wins over the file status, so the
    // first cause is the one reported.
    int32_t loadFile(Vxc_File& f) override {
        int32_t w = 0;
        f.syncRecord(1);
        int32_t rc = Vxc_ShapeDef::loadFile(f);
        f.readInt32(w);
        f.readInt32(w);
        f.syncRecord(1);
        return rc < 0 ? rc : f.status();
    }
};

class ShapeDef : public ::testing::Test {
protected:
    // Engine state is global and shared by the tests, so it is set here each time. Position,
    // rotation and size all hold different numbers, and the scale is not 1, so swapped fields or a
    // forgotten scale show up in the results.
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        vx::ResetTextureSeam();
        vx::EngineState.unit = 0;
        vx::EngineState.textureMode = 1;
        prim.transform = {{1, 2, 3}, {10, 20, 30}, {4, 5, 6}};
        prim.unitScale = 2.0f;
    }
    // Undoes what single tests install: the texture seam of the mesh writer tests and the
    // recording backend of the drawing test. Otherwise they would leak into the next test.
    void TearDown() override {
        vx::ResetTextureSeam();
        vx::gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    // Writes with the given version (8: plain form).
    std::string save(Vxc_ShapeDef& p, int32_t version, const char* name) {
        std::string path = dir / name;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void and this one returns the path.
        EXPECT_EQ(SavePrimitive(p, version, path), 0);
        return path;
    }
    // Gives the first negative code met, be it from opening (-11), the shape's loadFile, the file
    // status or finishRead. With fileUnit left at -1 no unit conversion is switched on.
    int32_t load(Vxc_ShapeDef& p, const std::string& path, int32_t version, int32_t fileUnit = -1) {
        Vxc_KeyedFile f(path.c_str(), "rb", 10);
        if (!f.isOpen()) return -11;
        // A version 8 file is just its 15 words and names no version, so the caller has to say
        // which form it is reading.
        f.setVersion(version);
        if (fileUnit >= 0) {
            f.setConvertUnits(1);
            f.setFileUnit(fileUnit);
        }
        int32_t rc = p.loadFile(f);
        if (rc < 0) return rc;
        return f.status() < 0 ? f.status() : f.finishRead();
    }
    std::string text(const std::string& path) { return ReadWholeFile(path); }

    TestPrim prim;
    TempDir dir;
};

// Exact float comparison on purpose: a record stores the values themselves, so a round trip may
// not change a single bit of them.
bool SameTransform(const PrimitiveTransform& a, const PrimitiveTransform& b) {
    return a.position == b.position && a.rotation == b.rotation && a.size == b.size;
}

// ---- records -----------------------------------------------------------------------------

TEST_F(ShapeDef, RecordsRoundTripByteExactWithUnitConversion) {
    // Version 10 keeps the stored lengths and the scale.
    std::string p10 = save(prim, 10, "a10.vxs");
    // Starts from defaults, so matching values can only come from the file. Saving it again and
    // comparing bytes also covers what the field checks leave out.
    TestPrim back;
    ASSERT_EQ(load(back, p10, 10), 0);
    EXPECT_TRUE(SameTransform(back.transform, prim.transform));
    EXPECT_EQ(back.unitScale, 2.0f);
    EXPECT_EQ(text(save(back, 10, "b10.vxs")), text(p10));

    // Version 8 folds the scale into the lengths and stores none.
    std::string p8 = save(prim, 8, "a8.vxs");
    EXPECT_EQ(text(p8).size(), 4u * 15);  // 13 words of the base, 2 of the kind
    TestPrim back8;
    ASSERT_EQ(load(back8, p8, 8), 0);
    // Position (1, 2, 3) and size (4, 5, 6), each times the scale 2. With the scale folded in, the
    // loaded scale has to be 1 or the lengths would be doubled twice.
    EXPECT_TRUE(back8.transform.position == (Vec3{2, 4, 6}));
    EXPECT_TRUE(back8.transform.size == (Vec3{8, 10, 12}));
    EXPECT_EQ(back8.unitScale, 1.0f);
    EXPECT_EQ(text(save(back8, 8, "b8.vxs")), text(p8));

    // Loaded from centimetres into millimetres: lengths kept, scale x10.
    struct UnitCase {
        const char* name;
        const std::string* path;
        int32_t version;
        float scale;
    };
    TestPrim one;
    one.unitScale = 1.0f;
    std::string p1 = save(one, 10, "one.vxs");
    // The factor 10 multiplies the stored scale: 1 gives 10 and 2 gives 20. Version 8 stores no
    // scale, so it starts from 1 and gives 10, its lengths being doubled already.
    const UnitCase cases[] = {
        {"version 10, scale 1", &p1, 10, 10.0f},
        {"version 10, scale 2", &p10, 10, 20.0f},
        {"version 8", &p8, 8, 10.0f},
    };
    for (const UnitCase& c : cases) {
        TestPrim q;
        // A leftover scale that loading must replace, not multiply; otherwise the first case would
        // give 30 instead of 10.
        q.unitScale = 3.0f;
        ASSERT_EQ(load(q, *c.path, c.version, /*cm*/ 1), 0) << c.name;
        EXPECT_FLOAT_EQ(q.unitScale, c.scale) << c.name;
    }
}

TEST_F(ShapeDef, DamagedRecordsGiveNegativeCodes) {
    // No number in the transform equals 2.5, so the byte search further down finds the scale and
    // not some other field.
    prim.unitScale = 2.5f;
    std::string whole = text(save(prim, 10, "good.vxs"));
    // Tries every shorter length, from the empty file to one byte missing. Any negative code will
    // do, since the code may differ with the place of the cut.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        std::string p = dir.write("cut.vxs", whole.substr(0, n));
        TestPrim q;
        EXPECT_LT(load(q, p, 10), 0) << n;
    }
    // A stored scale that is not a positive finite number.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -1.5f, 0.0f,
                      std::numeric_limits<float>::infinity()}) {
        std::string bytes = whole;
        float good = 2.5f;
        std::size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&good), 4));
        ASSERT_NE(at, std::string::npos);
        std::memcpy(&bytes[at], &bad, 4);
        TestPrim q;
        // A marker value: a refused record must leave the scale the shape had before.
        q.unitScale = 5.0f;
        EXPECT_EQ(load(q, dir.write("bad.vxs", bytes), 10), vx::VXE_DAMAGED) << bad;
        EXPECT_EQ(q.unitScale, 5.0f);
    }
}

TEST_F(ShapeDef, DefaultsAndCopies) {
    // A new shape takes its size on all three axes from baseSize, or from gridInterval when
    // baseSize is zero. The fixture does not set baseSize, so the value assigned last in this test
    // stays in force afterwards.
    vx::EngineState.baseSize = 250.0f;
    TestPrim a;
    EXPECT_TRUE(a.transform.size == (Vec3{250, 250, 250}));
    vx::EngineState.baseSize = 0.0f;
    TestPrim b;
    EXPECT_TRUE(b.transform.size == (Vec3{vx::EngineState.gridInterval, vx::EngineState.gridInterval,
                                          vx::EngineState.gridInterval}));
    vx::EngineState.baseSize = 1000.0f;
    prim.hasTransparentTexture = 1;
    prim.cullBackFaces = 1;
    // Copies the transform, the unit scale and the culling flag, but not hasTransparentTexture,
    // which stays 0 in the target although the source has 1.
    b.copyFrom(prim);
    EXPECT_TRUE(SameTransform(b.transform, prim.transform));
    EXPECT_EQ(b.unitScale, 2.0f);
    EXPECT_EQ(b.cullBackFaces, 1);
    EXPECT_EQ(b.hasTransparentTexture, 0);
}

// ---- drawing -----------------------------------------------------------------------------

TEST_F(ShapeDef, DrawsFacesUnderTheTransform) {
    prim.transform.rotation = {0, 0, 0};
    prim.polygons = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    prim.normals = {{0, 0, 1}};
    uint16_t count = 0;
    Vxc_FaceBase** faces = nullptr;
    // Built with the default transform, so the vertices stay in the local frame. drawFaces then
    // applies the shape's own transform through the matrix calls checked below; building with that
    // transform as well would apply it twice.
    prim.buildFaces(count, faces, PrimitiveTransform{});
    vx::gl::GlRecorder& rec = vx::gl::InstallRecordingBackend();
    prim.drawFaces(count, faces, -1);
    std::vector<std::string> lines = rec.lines();
    // Stops the test here if calls are missing, since the lines below index into the list.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines.front(), "PushMatrix");
    EXPECT_EQ(lines[1], "Translatef 2 4 6");  // position times the unit scale
    EXPECT_EQ(lines[5], "Scalef 4 5 6");
    EXPECT_EQ(lines.back(), "PopMatrix");
    EXPECT_EQ(rec.count(vx::gl::GlOp::DrawArrays), 1u);
    // Frees the faces and sets the pointer to null, so it cannot be used again by mistake.
    vx::DeleteFaces(count, faces);
    EXPECT_EQ(faces, nullptr);
}

// ---- mesh writers --------------------------------------------------------------------------

int32_t ShadingId(int32_t tex) { return tex == 7 ? 2 : 0; }
// Filled by Register in call order. A test clears it before each call it wants to look at.
std::vector<int32_t> g_registered;
void Register(int32_t tex) { g_registered.push_back(tex); }

class MeshWriters : public ShapeDef {
protected:
    void SetUp() override {
        // Must come first: it resets the texture seam and gives prim a moved, scaled transform,
        // both of which are replaced below. With the default transform and scale 1 the written
        // corners equal the polygon's numbers.
        ShapeDef::SetUp();
        prim.transform = PrimitiveTransform{};
        prim.unitScale = 1.0f;
        prim.polygons = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
        prim.normals = {{0, 0, 1}};
        vx::FaceTextureSeam seam{};
        seam.shadingId = ShadingId;
        seam.registerShading = Register;
        vx::InstallTextureSeam(seam);
    }
    std::string write(const std::function<void(Vxc_File&)>& body) {
        std::string p = dir / "out.txt";
        Vxc_File f(p.c_str(), "wb");
        body(f);
        // Closed before the file is read back, so that buffered output has reached the disk and a
        // late write error shows in the result.
        EXPECT_EQ(f.close(), 0);
        return text(p);
    }
    MarkedXMaterials materials;
};

TEST_F(MeshWriters, RayTraceTextRecords) {
    struct Case {
        const char* name;
        int32_t texture, transparent;
        std::string expected;
    };
    // Colour 4 is written as 5. Texture 7 has shading id 2, which becomes the second number and
    // adds a coordinate line per vertex; texture 3 has id 0 and writes the same as no texture.
    // Transparent drops both colour and texture, giving M 1 0 0.
    const Case cases[] = {
        {"plain", -1, 0, "M 5 0 0\n3\n0 0 0  0 0 1\n1 0 0  0 0 1\n0 1 0  0 0 1\n1\n3 1 2\n"},
        {"texture not in the shading list", 3, 0, "M 5 0 0\n3\n0 0 0  0 0 1\n1 0 0  0 0 1\n0 1 0  0 0 1\n1\n3 1 2\n"},
        {"textured", 7, 0,
         "M 5 2 0\n3\n0 0 0  0 0 1\n0 1\n1 0 0  0 0 1\n0.5 0.75\n0 1 0  0 0 1\n0 0\n1\n3 1 2\n"},
        {"transparent", 7, 1, "M 1 0 0\n3\n0 0 0  0 0 1\n1 0 0  0 0 1\n0 1 0  0 0 1\n1\n3 1 2\n"},
    };
    // The kept face carries the coordinates (u, v): (0, 0), (0.5, 0.25), (0, 1).
    Vxc_StripFace kept(3, 1);
    kept.beginRun();
    // The second coordinate is written as 1 - v, so (0.5, 0.25) becomes 0.5 0.75 and (0, 1)
    // becomes 0 0. All kept positions are at the origin, which shows that the written points come
    // from the built faces and only the coordinates from the kept ones.
    const Vec3 uv[] = {{0, 0, 0}, {0.5f, 0.25f, 0}, {0, 1, 0}};
    for (const Vec3& t : uv) kept.addVertexNT({0, 0, 0}, {0, 0, 1}, t);
    Vxc_FaceBase* keptFaces[] = {&kept};
    prim.outputFaces = keptFaces;
    prim.outputFaceCount = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(write([&](Vxc_File& f) { EXPECT_EQ(prim.writeRayTraceText(f, 4, c.texture, c.transparent), 0); }),
                  c.expected)
            << c.name;
    }

    // A zero normal borrows the last one met; long vectors keep unit directions.
    prim.outputFaces = nullptr;
    // The normal (2, 0, 0) is written as 1 0 0 while the point (3, 4, 0) keeps its length. The
    // second face has a zero normal and must also show 1 0 0, taken from the first.
    prim.polygons = {{{3, 4, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    prim.normals = {{2, 0, 0}, {0, 0, 0}};
    std::string out = write([&](Vxc_File& f) { prim.writeRayTraceText(f, 0, -1, 0); });
    EXPECT_NE(out.find("3 4 0  1 0 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("M 1 0 0\n3\n0 0 0  1 0 0\n"), std::string::npos) << out;

    // The world matrix moves the points, not the directions.
    vx::Matrix4 m = vx::TransformToMatrix4({10, 0, 0}, {0, 0, 90}, {1, 1, 1});
    prim.outputMatrix = &m;
    prim.polygons = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}};
    prim.normals = {{1, 0, 0}};
    out = write([&](Vxc_File& f) { prim.writeRayTraceText(f, 0, -1, 0); });
    EXPECT_NE(out.find("\n10 0 0  "), std::string::npos) << out;
    // The matrix is a local of this test, so the shape must not keep pointing to it.
    prim.outputMatrix = nullptr;
}

TEST_F(MeshWriters, RayTraceBinaryRecords) {
    // Same content as the plain text record, as raw 4-byte values after the letter M: header and
    // vertex count, six floats per vertex, then the triangle count and its corners, counted from
    // 1.
    std::string out = write([&](Vxc_File& f) { EXPECT_EQ(prim.writeRayTraceBinary(f, 4, -1, 0), 0); });
    std::string expected = "M";
    // Appends exactly four bytes, so it may only be given int32_t or float values.
    auto put = [&expected](auto v) { expected.append(reinterpret_cast<const char*>(&v), 4); };
    for (int32_t v : {5, 0, 0, 3}) put(v);
    const float verts[3][6] = {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}};
    for (const auto& row : verts)
        for (float v : row) put(v);
    for (int32_t v : {1, 3, 1, 2}) put(v);
    EXPECT_EQ(out, expected);
}

TEST_F(MeshWriters, DirectXMeshes) {
    // Corners count from 0 here, so the triangle 3 1 2 of the ray-trace text is 2,0,1. The normals
    // repeat the triangle list, and without kept faces all texture coordinates are zero.
    const std::string plain =
        "Mesh {\n3;\n0.000000;0.000000;0.000000;,\n1.000000;0.000000;0.000000;,\n0.000000;1.000000;0.000000;;\n"
        "1;\n3;2,0,1;;\n"
        "MeshMaterialList {\n1;\n1;\n0;;\n<colour 4>\n}\n"
        "MeshNormals {\n3;\n0.000000;0.000000;1.000000;,\n0.000000;0.000000;1.000000;,\n"
        "0.000000;0.000000;1.000000;;\n1;\n3;2,0,1;;\n}\n"
        "MeshTextureCoords {\n3;\n0.000000;0.000000;\n0.000000;0.000000;\n0.000000;0.000000;;\n}\n}\n";
    EXPECT_EQ(write([&](Vxc_File& f) { EXPECT_EQ(prim.writeX(f, 4, -1), 0); }), plain);
    // Unit scale is not applied; a shape texture in the shading list gives its material.
    prim.unitScale = 10.0f;
    std::string textured = write([&](Vxc_File& f) { prim.writeX(f, 4, 7); });
    EXPECT_NE(textured.find("\n1.000000;0.000000;0.000000;,\n"), std::string::npos);
    // Texture 7 has shading id 2 and appears as material 1. Its coordinates (0, 0) are written as
    // 0 and 1, the second one flipped as in the ray-trace text.
    EXPECT_NE(textured.find("0;;\n<texture 1>\n}\n"), std::string::npos);
    EXPECT_NE(textured.find("0.000000;1.000000;\n0.000000;1.000000;\n0.000000;1.000000;;\n"), std::string::npos)
        << textured;

    // A quad strip and a quad mesh over the same vertices write alike.
    prim.unitScale = 1.0f;
    prim.polygons = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    std::string fromStrip = write([&](Vxc_File& f) { prim.writeX(f, 0, -1); });
    Vxc_FaceMesh* mesh = new Vxc_FaceMesh(4, 5);
    mesh->beginRun();
    for (const Vec3& p : prim.polygons[0]) mesh->addVertexN(p, {0, 0, 1});
    Vxc_FaceBase** faces = vx::NewFaceArray(1);
    faces[0] = mesh;
    std::string fromMesh = write([&](Vxc_File& f) { prim.writeXMesh(f, 0, -1, faces, 1); });
    EXPECT_EQ(fromMesh, fromStrip);
    // The quad is split into two triangles that both start at its last corner, 3: first 3,0,1,
    // then 3,1,2.
    EXPECT_NE(fromMesh.find("2;\n3;3,0,1;,\n3;3,1,2;;\n"), std::string::npos) << fromMesh;
}

// Corners are written with six decimals, and a triangle is judged by those
// numbers: one without area in them (on one line, or collapsed by the
// rounding) is left out, and a face left without triangles is not written.
TEST_F(MeshWriters, DirectXTrianglesAreJudgedByTheirWrittenNumbers) {
    struct Case {
        const char* name;
        std::vector<Vec3> polygon;
        const char* triangles;  // the mesh's triangle list; null: no mesh
        const char* corner;     // a vertex line the mesh holds
    };
    // The limit lies at half a millionth: 0.0000004 is written as 0.000000 and puts the corner on
    // the line, while 0.000001 survives and leaves an area. In the last case triangle 3,0,1 has
    // its corners at x = 0, 1 and 2 on one line and is dropped, so only 3,1,2 remains.
    const Case cases[] = {
        {"a third", {{1 / 3.0f, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "1;\n3;2,0,1;;\n", "\n0.333333;0.000000;0.000000;,\n"},
        {"120 m out in millimetres",
         {{120000, 0, 0}, {120000.015625f, 0, 0}, {120000, 0.015625f, 0}},
         "1;\n3;2,0,1;;\n",
         "\n120000.015625;0.000000;0.000000;,\n"},
        {"on one line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, nullptr, nullptr},
        {"on one line once written", {{0, 0, 0}, {1, 0, 0}, {0.5f, 0.0000004f, 0}}, nullptr, nullptr},
        {"a millionth off the line",
         {{0, 0, 0}, {1, 0, 0}, {0.5f, 0.000001f, 0}},
         "1;\n3;2,0,1;;\n",
         "\n0.500000;0.000001;0.000000;;\n"},
        {"two corners a third of a millionth apart", {{0, 0, 0}, {1, 0, 0}, {0.0000003f, 0, 0.0000003f}}, nullptr,
         nullptr},
        {"one flat triangle of two",
         {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0}},
         "1;\n3;3,1,2;;\n",
         "\n2.000000;0.000000;0.000000;,\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prim.polygons = {c.polygon};
        const std::string out = write([&](Vxc_File& f) { EXPECT_EQ(prim.writeX(f, 4, -1), 0); });
        // Nothing at all is written, not even an empty mesh header, and writeX still reports
        // success.
        if (!c.triangles) {
            EXPECT_EQ(out, "");
            continue;
        }
        // The list appears twice: in the mesh and in its normals.
        const std::string list = std::string(";\n") + c.triangles;
        const std::size_t first = out.find(list);
        ASSERT_NE(first, std::string::npos) << out;
        EXPECT_NE(out.find(list, first + 1), std::string::npos) << out;
        EXPECT_NE(out.find(c.corner), std::string::npos) << out;
    }
}

TEST_F(MeshWriters, RegistersEachFaceTexture) {
    prim.polygons.push_back({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    prim.normals.push_back({0, 0, 1});
    Vxc_StripFace own(3, 1), none(3, 1);
    own.setTexture(9);
    // Face order matters for the expected lists: the face without a texture comes first and falls
    // back to the shape's texture, 4, and the second keeps its own, 9.
    Vxc_FaceBase* kept[] = {&none, &own};
    prim.outputFaces = kept;
    prim.outputFaceCount = 2;
    g_registered.clear();
    prim.registerTextures(4);
    EXPECT_EQ(g_registered, (std::vector<int32_t>{4, 9}));
    g_registered.clear();
    // With no shape texture to fall back on, the first face registers nothing, not -1.
    prim.registerTextures(-1);
    EXPECT_EQ(g_registered, (std::vector<int32_t>{9}));
}

}  // namespace
