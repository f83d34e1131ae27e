// The box: its six faces (closed, outward, counter-clockwise), its wire
// outlines, its records, copies, and its ray-trace and DirectX writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "geometry/cube.h"
#include "geometry/face_list.h"
#include "geometry/face_texture.h"
#include "geometry/primitive_frame.h"
#include "geometry/primitive_kind.h"
#include "geometry/segment_list.h"
#include "geometry/strip_face.h"
#include "platform/cp932.h"
#include "base/state.h"
#include "base/boundary.h"
#include "support/built_geometry.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

// Swallows engine messages, so that the tests which provoke errors on purpose stay silent; they
// check return codes and g_lastErrorCode instead.
void quietHandler(const char*, const char*, void*) {}

// Compares component by component with an absolute tolerance, so the default of 1e-5 suits
// coordinates of about box size; `what` labels a failure on whichever axis it occurs.
void ExpectNear(const Vec3& a, const Vec3& b, const std::string& what, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

class Cube : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        // The texture seam is global: it is reset here and again in TearDown, so hooks installed
        // by CubeOutputs do not reach tests that expect none.
        vx::ResetTextureSeam();
        vx::EngineState.unit = 0;
    }
    void TearDown() override {
        vx::ResetTextureSeam();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    // gtest builds a new fixture for every test, so file names may repeat between tests without
    // clashing.
    TempDir dir;
};

// ---- faces ----------------------------------------------------------------------------------

TEST_F(Cube, SixOutwardFacesEncloseTheBox) {
    struct Case {
        const char* name;
        PrimitiveTransform t;
    };
    // Transforms are position, rotation in degrees, size. The turned cases show faults that an
    // axis-aligned box would hide, such as normals left unrotated.
    const Case cases[] = {
        {"unit", {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}},
        {"stretched", {{0, 0, 0}, {0, 0, 0}, {2, 4, 6}}},
        {"turned, moved and stretched", {{5, -1, 2}, {30, 45, 60}, {2, 3, 4}}},
        {"turned about z", {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}}},
    };
    // Indexed by face number, which fixes the order 0 to 5 that later tests rely on (3 is the
    // right face, for example). The literals go through Sjis because the faces hold their names in
    // cp932.
    const char* names[] = {"上面", "底面", "左面", "右面", "前面", "後面"};
    for (const Case& c : cases) {
        Vxc_Cube box;
        Built b;
        box.buildFaces(b.count, b.faces, c.t);
        ASSERT_EQ(b.count, 6) << c.name;
        const Vec3& s = c.t.size;
        // Rotation and position must not change the volume: 2 x 4 x 6 gives 48, checked to within
        // 0.0048. A missing face or one wound the wrong way would upset the sum.
        EXPECT_NEAR(EnclosedVolume(b), double(s.x) * s.y * s.z, 1e-4 * s.x * s.y * s.z) << c.name;
        // Areas of the top/bottom, left/right and front/back pairs.
        const float areas[6] = {s.x * s.y, s.x * s.y, s.y * s.z, s.y * s.z, s.x * s.z, s.x * s.z};
        for (int32_t i = 0; i < 6; ++i) {
            const Vxc_FaceBase& f = *b.faces[i];
            std::string what = std::string(c.name) + ", face " + std::to_string(i);
            EXPECT_STREQ(f.name(), vx::Sjis(names[i]).c_str()) << what;
            ASSERT_EQ(f.vertexCount(), 4) << what;
            auto polys = Polygons(f);
            ASSERT_EQ(polys.size(), 1u) << what;
            Vec3 area = AreaVector(polys[0]);
            // AreaVector has twice the polygon's area as its length, hence the division by 2.
            EXPECT_NEAR(vx::Vec3Length(area) / 2, areas[i], 1e-4 * areas[i]) << what;
            // The vertex normal points away from the centre, along the winding.
            Vec3 centre = (polys[0][0] + polys[0][2]) * 0.5f;
            Vec3 n = f.normal(0);
            EXPECT_NEAR(vx::Vec3Length(n), 1.0f, 1e-6) << what;
            // The midpoint of the diagonal less the box position points outward, so a positive
            // product means an outward normal. The check below ties the winding to that same
            // normal; only both together prove that the face is counter-clockwise seen from
            // outside.
            EXPECT_GT(vx::Vec3Dot(n, centre - c.t.position), 0.0f) << what;
            EXPECT_NEAR(vx::Vec3Dot(n, vx::Vec3Normalized(area)), 1.0f, 1e-5) << what;
            // The four corners share one normal exactly, which is what shades the face flat.
            for (int32_t j = 1; j < 4; ++j) EXPECT_TRUE(f.normal(j) == n) << what;
        }
    }
}

TEST_F(Cube, FacePlacementAndClosedFlag) {
    Vxc_Cube box;
    Built b;
    box.buildFaces(b.count, b.faces, {{0, 0, 0}, {0, 0, 0}, {2, 4, 6}});
    // The box is centred on its position, so size (2, 4, 6) reaches 1, 2 and 3 each way and the
    // top lies at z = 3. Without a rotation the halves are exact, so == is used rather than a
    // tolerance.
    const Vec3 top[] = {{-1, -2, 3}, {1, -2, 3}, {1, 2, 3}, {-1, 2, 3}};
    for (int32_t j = 0; j < 4; ++j) {
        EXPECT_TRUE(b.faces[0]->vertex(j) == top[j]) << j;
        EXPECT_TRUE(b.faces[0]->normal(j) == (Vec3{0, 0, 1})) << j;
    }
    for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(b.faces[4]->vertex(j).y, -2.0f);
    EXPECT_TRUE(b.faces[4]->normal(0) == (Vec3{0, -1, 0}));
    // buildFaces sets this flag itself: 1 here, and 0 below once hasTransparentTexture is set
    // before the call.
    EXPECT_EQ(box.cullBackFaces, 1);

    // A texture with holes keeps the back faces; a zero size still builds.
    box.hasTransparentTexture = 1;
    Built flat;
    box.buildFaces(flat.count, flat.faces, {{0, 0, 0}, {0, 0, 90}, {1, 1, 0}});
    ASSERT_EQ(flat.count, 6);
    EXPECT_EQ(box.cullBackFaces, 0);
    // With zero height the right face has no area, so its normal cannot come from its own edges;
    // it must still be +x turned to +y. The tolerance allows for the rounding of a 90 degree
    // rotation.
    ExpectNear(flat.faces[3]->normal(0), {0, 1, 0}, "right face turned by 90 about z");
}

// ---- outlines -------------------------------------------------------------------------------

TEST_F(Cube, OutlinesAreTheTwelveEdges) {
    const PrimitiveTransform t{{1, 2, 3}, {10, 20, 30}, {2, 3, 4}};
    Vxc_Cube box;
    Lines l;
    box.buildLines(l.count, l.lists, t);
    ASSERT_EQ(l.count, 2);
    // The order of the lists matters: first the closed loops, then the loose segments that join
    // them.
    auto* loops = dynamic_cast<Vxc_FaceList*>(l.lists[0]);
    auto* edges = dynamic_cast<Vxc_SegmentList*>(l.lists[1]);
    ASSERT_TRUE(loops && edges);
    ASSERT_EQ(loops->polylineCount(), 2);
    // Four corners plus the first one repeated to close the loop; the two checks on points 0/4 and
    // 5/9 confirm the repeat.
    EXPECT_EQ(loops->polylineSize(0), 5);
    EXPECT_EQ(loops->polylineSize(1), 5);
    EXPECT_EQ(loops->pointCount(), 10);
    // Four joining edges with two ends each; with the 2 x 4 loop segments that makes the twelve
    // edges.
    EXPECT_EQ(edges->pointCount(), 8);
    EXPECT_TRUE(loops->point(0) == loops->point(4));  // closed loops
    EXPECT_TRUE(loops->point(5) == loops->point(9));

    // Every segment drawn, as a pair of corner numbers.
    const vx::UnitFrame frame(t);
    // Finds the corner by exact comparison, so buildLines has to place its points with the same
    // arithmetic as UnitFrame. A point that matches no corner gives -1, a number absent from the
    // expected pairs.
    auto cornerOf = [&](const Vec3& p) {
        for (int32_t c = 0; c < 8; ++c)
            if (frame.point(Vxc_Cube::unitCorner(c)) == p) return c;
        return -1;
    };
    // Multisets, not sets, so that an edge drawn twice fails as well as a missing one.
    std::multiset<std::pair<int32_t, int32_t>> drawn, expected;
    std::vector<Vec3> segs;
    for (int32_t i = 0; i < l.count; ++i) l.lists[i]->collect(segs, vx::Matrix4Identity());
    ASSERT_EQ(segs.size(), 24u);
    for (std::size_t k = 0; k < segs.size(); k += 2) {
        int32_t a = cornerOf(segs[k]), b = cornerOf(segs[k + 1]);
        // The smaller number goes first, so the direction in which an edge is drawn does not
        // matter.
        drawn.insert({std::min(a, b), std::max(a, b)});
    }
    // Corners joined by an edge differ in one bit of their number. Taking only unset bits lists an
    // edge once: corner 0 gives 1, 2 and 4, corner 5 gives only 7, corner 7 none, twelve in total.
    for (int32_t a = 0; a < 8; ++a)
        for (int32_t bit : {1, 2, 4})
            if (!(a & bit)) expected.insert({a, a | bit});
    EXPECT_EQ(drawn, expected);
}

// ---- records, copies, kinds -------------------------------------------------------------------

class CubeRecords : public Cube {
protected:
    // Returns the path, not the bytes, so the result can go to load or to ReadWholeFile. Saving
    // under a name already used replaces that file.
    std::string save(Vxc_Cube& box, int32_t version, const std::string& name) {
        std::string path = dir / name;
        EXPECT_EQ(SavePrimitive(box, version, path), 0);
        return path;
    }
    int32_t load(Vxc_Cube& box, const std::string& path, int32_t version) { return LoadPrimitive(box, path, version); }
};

// Exact comparison of the transform and unit scale only; the cull flag, the transparency flag and
// the output pointers are left out.
bool SameBox(const Vxc_Cube& a, const Vxc_Cube& b) {
    return a.transform.position == b.transform.position && a.transform.rotation == b.transform.rotation &&
           a.transform.size == b.transform.size && a.unitScale == b.unitScale;
}

TEST_F(CubeRecords, RoundTripByteExactAndTruncationsFail) {
    Vxc_Cube box;
    box.transform = {{1.5f, -2, 3}, {10, 20, 30}, {4, 5, 6.25f}};
    box.unitScale = 2.5f;
    for (int32_t version : {10, 8}) {
        std::string name = "box" + std::to_string(version) + ".vxs";
        std::string path = save(box, version, name.c_str());
        std::string whole = ReadWholeFile(path);
        Vxc_Cube back;
        ASSERT_EQ(load(back, path, version), 0) << version;
        // Fields are compared for version 10 only; for version 8 the test asks that the box read
        // back writes the same bytes again.
        if (version == 10) {
            EXPECT_TRUE(SameBox(back, box));
        }
        EXPECT_EQ(ReadWholeFile(save(back, version, "again.vxs")), whole) << version;
        if (version == 8) {
            // Version 8 is a bare run of fifteen four-byte words, so a field added to it would
            // show here.
            EXPECT_EQ(whole.size(), 4u * 15);
        }

        // Tries every proper prefix, from the empty file to one byte short, with a fresh box each
        // time; a cut must give a negative code wherever it falls.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            Vxc_Cube q;
            EXPECT_LT(load(q, dir.write("cut.vxs", whole.substr(0, n)), version), 0) << version << " " << n;
        }
        // Any byte damaged: a code or a box, never a crash.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            std::string bytes = whole;
            // Flips all eight bits, so the byte is certain to change. The result of load is
            // ignored on purpose, as some damaged bytes still read as a valid box with other
            // numbers.
            bytes[n] = static_cast<char>(~bytes[n]);
            Vxc_Cube q;
            load(q, dir.write("bad.vxs", bytes), version);
        }
    }
}

TEST_F(CubeRecords, ReservedWordsAreIgnored) {
    Vxc_Cube box;
    box.transform = {{1, 2, 3}, {0, 0, 45}, {7, 8, 9}};
    std::string path = dir / "odd.vxs";
    {
        Vxc_KeyedFile f(path.c_str(), "wb", 10);
        f.setVersion(10);
        f.beginRecord(9);
        // The qualified call writes only the base class's part, leaving the two trailing words of
        // the record to be written by hand.
        box.Vxc_ShapeDef::saveFile(f);
        // A value the box could not mistake for its own default; the load must succeed and the box
        // must come back unchanged.
        f.writeInt32(12345);
        f.writeInt32(0);
        f.endRecord(9);
        ASSERT_EQ(f.close(), 0);
    }
    Vxc_Cube back;
    ASSERT_EQ(load(back, path, 10), 0);
    EXPECT_TRUE(SameBox(back, box));
}

TEST_F(Cube, ClonesCopiesAndKinds) {
    Vxc_Cube box;
    box.transform = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    box.unitScale = 3.0f;
    box.cullBackFaces = 1;
    box.hasTransparentTexture = 1;
    // Only the pointer is compared later, so an array holding one null face is enough.
    Vxc_FaceBase* none[1] = {nullptr};
    box.outputFaces = none;
    box.outputFaceCount = 1;
    // The caller owns the clone, hence the unique_ptr; the cast below checks that a whole Vxc_Cube
    // was made and not just its base.
    std::unique_ptr<Vxc_ShapeDef> copy(box.clone());
    ASSERT_TRUE(copy);
    auto* c = dynamic_cast<Vxc_Cube*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_TRUE(SameBox(*c, box));
    EXPECT_EQ(c->cullBackFaces, 1);
    EXPECT_EQ(c->hasTransparentTexture, 1);
    EXPECT_EQ(c->outputFaces, nullptr);  // borrowed pointers are not carried over
    EXPECT_EQ(c->typeId(), 2);
    EXPECT_EQ(c->vrmlGeometryKind(), 2);

    // baseSize is global and gives new primitives their size. It is restored straight after the
    // call, before an ASSERT can leave the test early.
    const float oldBase = vx::EngineState.baseSize;
    vx::EngineState.baseSize = 300.0f;
    std::unique_ptr<Vxc_ShapeDef> made(vx::CreatePrimitiveOfKind(2));
    vx::EngineState.baseSize = oldBase;
    ASSERT_TRUE(dynamic_cast<Vxc_Cube*>(made.get()));
    EXPECT_TRUE(made->transform.size == (Vec3{300, 300, 300}));
    EXPECT_TRUE(made->transform.position == (Vec3{0, 0, 0}));
    for (int32_t kind : {-1, 12, 99}) {
        // Cleared for each kind, so an error code left by the previous one cannot pass for a new
        // one.
        vx::g_lastErrorCode = 0;
        EXPECT_EQ(vx::CreatePrimitiveOfKind(kind), nullptr) << kind;
        EXPECT_EQ(vx::g_lastErrorCode, vx::VXE_BAD_KIND) << kind;
    }
}

// ---- outputs ----------------------------------------------------------------------------------

int32_t ShadingId(int32_t tex) { return tex == 7 ? 2 : tex == 9 ? 1 : 0; }
// Material number for transparent output; it takes the place of the colour's number, as in the
// record head "S 42 0 0".
int32_t TransparentMaterial() { return 42; }

class CubeOutputs : public Cube {
protected:
    void SetUp() override {
        // Must come first: the base SetUp resets the texture seam and would wipe the hooks
        // installed below.
        Cube::SetUp();
        box.transform = {{0, 0, 0}, {0, 0, 0}, {2, 2, 2}};
        vx::FaceTextureSeam seam{};
        // Maps texture 7 to 2, 9 to 1 and anything else to 0, which the writers treat as no
        // texture. Ray-trace records carry the number itself, while the DirectX materials count
        // from 0, so texture 7 appears there as <texture 1>.
        seam.shadingId = ShadingId;
        seam.transparentMaterial = TransparentMaterial;
        vx::InstallTextureSeam(seam);
        // Kept faces as the shape holds them, with coordinates (0.25 k, 0.5).
        for (int32_t i = 0; i < 6; ++i) {
            kept.push_back(std::make_unique<Vxc_StripFace>(4, 1));
            // The points are all zero because the written positions come from the transform; the
            // kept faces supply only texture coordinates and a texture of their own.
            for (int32_t k = 0; k < 4; ++k) kept.back()->addVertexNT({0, 0, 0}, {0, 0, 1}, {0.25f * k, 0.5f, 0});
            keptPtrs.push_back(kept.back().get());
        }
        // Taken after the loop, since growth of keptPtrs would move its array. The box only
        // borrows it, and the fixture's vectors keep the faces alive.
        box.outputFaces = keptPtrs.data();
        box.outputFaceCount = 6;
    }
    // Runs one writer on a fresh out.txt and closes it before reading, so the returned string
    // holds that writer's output alone.
    std::string write(const std::function<void(Vxc_File&)>& body) {
        std::string p = dir / "out.txt";
        Vxc_File f(p.c_str(), "wb");
        body(f);
        EXPECT_EQ(f.close(), 0);
        return ReadWholeFile(p);
    }
    Vxc_Cube box;
    std::vector<std::unique_ptr<Vxc_StripFace>> kept;
    std::vector<Vxc_FaceBase*> keptPtrs;
    // Makes the DirectX writer emit short markers such as <colour 4> in place of material blocks,
    // so the tests can see which material was chosen and in what order.
    MarkedXMaterials materials;
};

std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::size_t CountOf(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST_F(CubeOutputs, RayTraceTextTriangles) {
    struct Case {
        const char* name;
        int32_t texture, transparent;
        std::string head;
        // A head line plus three corner lines makes 4; with a texture, a coordinate line follows
        // each corner, which makes 7.
        std::size_t linesPerRecord;
    };
    const Case cases[] = {
        {"untextured", -1, 0, "S 5 0 0", 4},
        {"texture not listed", 3, 0, "S 5 0 0", 4},
        {"textured", 7, 0, "S 5 2 0", 7},
        {"transparent", 7, 1, "S 42 0 0", 4},
    };
    for (const Case& c : cases) {
        // Colour slot 4 is written as material 5: ray-trace numbers run one above the slot.
        std::string out = write([&](Vxc_File& f) { EXPECT_EQ(box.writeRayTraceText(f, 4, c.texture, c.transparent), 0); });
        std::vector<std::string> lines = SplitLines(out);
        // Six faces of two triangles give twelve records.
        ASSERT_EQ(lines.size(), 12 * c.linesPerRecord) << c.name;
        for (std::size_t r = 0; r < 12; ++r) EXPECT_EQ(lines[r * c.linesPerRecord], c.head) << c.name << " " << r;
    }
    // The top face: corners 0, 1, 2 and 0, 2, 3, normals along z.
    std::string plain = write([&](Vxc_File& f) { box.writeRayTraceText(f, 4, -1, 0); });
    // Searching for "S" from position 1 finds the second record's head, so the substring is
    // exactly the first record.
    EXPECT_EQ(plain.substr(0, plain.find("S", 1)),
              "S 5 0 0\n-1 -1 1  0 0 1\n1 -1 1  0 0 1\n1 1 1  0 0 1\n");
    std::string textured = write([&](Vxc_File& f) { box.writeRayTraceText(f, 4, 7, 0); });
    EXPECT_EQ(textured.substr(0, textured.find("S", 1)),
              "S 5 2 0\n-1 -1 1  0 0 1\n0 0.5\n1 -1 1  0 0 1\n0.25 0.5\n1 1 1  0 0 1\n0.5 0.5\n");

    // Unit scale and the world matrix: the right face turned to +y, moved by 10 in x.
    vx::Matrix4 m = vx::TransformToMatrix4({10, 0, 0}, {0, 0, 90}, {1, 1, 1});
    // The box keeps only a pointer to this local matrix, so it is set back to null once the output
    // is written.
    box.outputMatrix = &m;
    box.unitScale = 0.5f;
    std::vector<std::string> lines = SplitLines(write([&](Vxc_File& f) { box.writeRayTraceText(f, 0, -1, 0); }));
    box.outputMatrix = nullptr;
    ASSERT_EQ(lines.size(), 48u);
    // Record 6 is the first triangle of face 3 ("右面"): corner 1 at (0.5, -0.5, -0.5).
    std::istringstream corner(lines[6 * 4 + 1]);
    Vec3 p, n;
    corner >> p.x >> p.y >> p.z >> n.x >> n.y >> n.z;
    // (0.5, -0.5, -0.5) turned by 90 about z is (0.5, 0.5, -0.5), then moved by 10. The unit scale
    // applies before the matrix: the other order would halve the move too and give x = 5.5.
    ExpectNear(p, {10.5f, 0.5f, -0.5f}, lines[6 * 4 + 1]);
    ExpectNear(n, {0, 1, 0}, lines[6 * 4 + 1]);
}

TEST_F(CubeOutputs, RayTraceBinaryTriangles) {
    std::string plain = write([&](Vxc_File& f) { EXPECT_EQ(box.writeRayTraceBinary(f, 4, -1, 0), 0); });
    // One byte for the "S", three 4-byte integers, and six floats for each of three corners: 85
    // bytes a record. Texture coordinates add two floats a corner, hence 32 in place of 24 below.
    ASSERT_EQ(plain.size(), 12u * (1 + 12 + 3 * 24));
    std::string first = "S";
    // Copies four raw bytes in the machine's own order, so pass it only 4-byte values, as the
    // int32_t and float here.
    auto put = [&first](auto v) { first.append(reinterpret_cast<const char*>(&v), 4); };
    for (int32_t v : {5, 0, 0}) put(v);
    const float corners[3][6] = {{-1, -1, 1, 0, 0, 1}, {1, -1, 1, 0, 0, 1}, {1, 1, 1, 0, 0, 1}};
    for (const auto& row : corners)
        for (float v : row) put(v);
    EXPECT_EQ(plain.substr(0, first.size()), first);
    std::string textured = write([&](Vxc_File& f) { box.writeRayTraceBinary(f, 4, 7, 0); });
    EXPECT_EQ(textured.size(), 12u * (1 + 12 + 3 * 32));
}

TEST_F(CubeOutputs, DirectXMeshOfTheWholeBox) {
    box.unitScale = 10.0f;  // DirectX uses the stored transform
    std::string plain = write([&](Vxc_File& f) { EXPECT_EQ(box.writeX(f, 4, -1), 0); });
    std::vector<std::string> lines = SplitLines(plain);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Mesh {");
    EXPECT_EQ(lines[1], "36;");
    EXPECT_EQ(lines[2], "-1.000000;-1.000000;1.000000;,");  // top face, corner 0
    EXPECT_EQ(lines[37], "1.000000;1.000000;1.000000;;");  // back face, corner 7: the list ends ";;"
    EXPECT_EQ(lines[38], "12;");
    EXPECT_EQ(lines[39], "3;0,1,2;,");
    EXPECT_EQ(lines[50], "3;33,34,35;;");
    const std::string materials = "MeshMaterialList {\n1;\n12;\n0,\n0,\n0,\n0,\n0,\n0,\n0,\n0,\n0,\n0,\n0,\n0;;\n<colour 4>\n}\n";
    EXPECT_NE(plain.find(materials), std::string::npos) << plain;
    EXPECT_NE(plain.find("MeshNormals{\n36;\n0.000000;0.000000;1.000000;,\n"), std::string::npos);
    EXPECT_NE(plain.find("0.000000;1.000000;0.000000;;\n12;\n3;0,1,2;,\n"), std::string::npos);
    // Without a shape texture the coordinates are written as zeros, even though the kept faces
    // hold others.
    EXPECT_NE(plain.find("MeshTextureCoords {\n36;\n0.000000;0.000000;\n"), std::string::npos);
    EXPECT_EQ(plain.substr(plain.size() - 24), "0.000000;0.000000;;\n}\n}\n");
    EXPECT_EQ(CountOf(plain, ";;\n"), 6u);  // vertices, faces x2, materials, normals, coordinates

    // One shape texture: one material; coordinates from the kept faces.
    std::string one = write([&](Vxc_File& f) { box.writeX(f, 4, 7); });
    EXPECT_NE(one.find("MeshMaterialList {\n1;\n12;\n0,\n"), std::string::npos);
    EXPECT_NE(one.find("0;;\n<texture 1>\n}\n"), std::string::npos) << one;
    // The fourth pair is back at 0 because the second triangle starts again from corner 0 (0, 2,
    // 3).
    EXPECT_NE(one.find("MeshTextureCoords {\n36;\n0.000000;0.500000;\n0.250000;0.500000;\n0.500000;0.500000;\n"
                       "0.000000;0.500000;\n"), std::string::npos);

    // A face with its own texture adds a material in order of first use;
    // a texture the shading list does not know gives the colour.
    kept[2]->setTexture(9);
    std::string mixed = write([&](Vxc_File& f) { box.writeX(f, 4, 7); });
    // Face 2 supplies triangles 4 and 5, so only those two take material 1; faces 0 and 1 came
    // first with the shape's texture, which is therefore material 0.
    EXPECT_NE(mixed.find("MeshMaterialList {\n2;\n12;\n0,\n0,\n0,\n0,\n1,\n1,\n0,"), std::string::npos) << mixed;
    EXPECT_NE(mixed.find("0;;\n<texture 1>\n<texture 0>\n}\n"), std::string::npos);
    // With -1 the face falls back to the shape's texture, so the next output depends on texture 3
    // alone.
    kept[2]->setTexture(-1);
    std::string unlisted = write([&](Vxc_File& f) { box.writeX(f, 4, 3); });
    EXPECT_NE(unlisted.find("1;\n12;\n"), std::string::npos);
    EXPECT_NE(unlisted.find("0;;\n<colour 4>\n}\n"), std::string::npos);
    EXPECT_EQ(unlisted.find("<texture"), std::string::npos);
}

// A box flat in the written numbers keeps only the triangles with area, and
// the materials only of those; a box without any writes no mesh.
TEST_F(CubeOutputs, DirectXMeshLeavesOutFlatTriangles) {
    struct Case {
        const char* name;
        Vec3 size;
        const char* head;  // "" when nothing is written
    };
    // In the second case the corners lie at 0.0000004 above and below the middle, which six
    // decimals print as zero: the sides have area as floats but none as written.
    const Case cases[] = {
        {"no height", {2, 2, 0}, "Mesh {\n12;\n-1.000000;-1.000000;0.000000;,\n"},
        {"less than a millionth high", {2, 2, 0.0000008f}, "Mesh {\n12;\n-1.000000;-1.000000;0.000000;,\n"},
        {"no size", {0, 0, 0}, ""},
    };
    // Its own texture would add a second material, so the single one expected below shows that
    // dropped triangles leave no material behind.
    kept[2]->setTexture(9);  // the left face, flat in the first two
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.transform.size = c.size;
        const std::string out = write([&](Vxc_File& f) { EXPECT_EQ(box.writeX(f, 4, 7), 0); });
        if (!*c.head) {
            EXPECT_EQ(out, "");
            continue;
        }
        EXPECT_EQ(out.substr(0, std::strlen(c.head)), c.head);
        // Top and bottom: four triangles, one material.
        EXPECT_NE(out.find(";;\n4;\n3;0,1,2;,\n3;3,4,5;,\n3;6,7,8;,\n3;9,10,11;;\n"), std::string::npos) << out;
        EXPECT_NE(out.find("MeshMaterialList {\n1;\n4;\n0,\n0,\n0,\n0;;\n<texture 1>\n}\n"), std::string::npos);
        // Normals and coordinates must shrink with the vertices, 4 triangles x 3, or their entries
        // would no longer line up.
        EXPECT_NE(out.find("MeshNormals{\n12;\n"), std::string::npos);
        EXPECT_NE(out.find("MeshTextureCoords {\n12;\n"), std::string::npos);
    }
}

TEST_F(CubeOutputs, DirectXMeshReadByAssimp) {
    VX_REQUIRE_TOOL("assimp");
    box.transform = {{1, 2, 3}, {10, 20, 30}, {2, 3, 4}};
    vx::XMaterials white;
    white.colours = {"Material color0 {\n1.0;1.0;1.0;1.0;;\n0.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n}\n"};
    // In force while this object lives, so it has to exist before writeX runs. The fixture's
    // markers are not DirectX syntax and would not parse.
    vx::XMaterialsInForce inForce(white);
    std::string mesh = write([&](Vxc_File& f) { box.writeX(f, 0, -1); });
    // writeX gives only the mesh, so the file header and a frame are added; the frame's name is
    // what assimp reports as "(box)".
    std::string path = dir.write("box.x", "xof 0302txt 0032\nFrame box {\n" + mesh + "}\n");
    std::string out;
    // Raw import: without post-processing the 36 corners stay apart.
    ASSERT_EQ(RunTool("assimp info " + ShellQuote(path) + " -r", &out, true), 0) << out;
    // assimp lists vertices, bones and faces in that order.
    EXPECT_NE(out.find("(box): [36 / 0 / 12 | triangle]"), std::string::npos) << out;
    // Matches both "Error" and "error", in case the tool reports a problem but still exits with 0.
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
}

}  // namespace
