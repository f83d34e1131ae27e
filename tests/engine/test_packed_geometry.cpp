// Shapes built placed keep their faces and outlines packed in one block:
// what the block shows, what it gives back as objects, and what draws,
// picks, copies and saves from it, against faces built afresh.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "geometry/cube.h"
#include "geometry/face_list.h"
#include "geometry/face_mesh.h"
#include "geometry/packed_geometry.h"
#include "geometry/strip_face.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "scene/shape_build_batch.h"
#include "base/work_pool.h"
#include "support/built_faces.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void Quiet(const char*, const char*, void*) {}

class Packed : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        model = Vxi_CreateModel();
        ASSERT_GE(model, 0);
    }
    void TearDown() override {
        gl::InstallRealBackend();
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    // A shape of the kind placed turned and stretched; null on failure.
    Vxc_Shape* Make(int32_t kind, float x = 0.0f) {
        const int32_t s = Vxi_CreateShape(model, kind);
        const float p[3] = {x, 0.5f, -0.25f}, r[3] = {10, 20, 30}, z[3] = {1, 2, 3};
        if (s < 0 || Vxi_SetShapeOffset(model, s, p, r, z) != 0) return nullptr;
        return ShapeForExport(model, s);
    }
    int32_t model = -1;
};

bool SameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<uint16_t> IndexView(const Vxc_FaceBase& f) {
    std::vector<uint16_t> v;
    for (int32_t i = 0; i < f.indexCount(); ++i) v.push_back(f.indexAt(i));
    return v;
}

// Face `got` equals `want` in every part a reader or a writer sees.
void ExpectSameFace(const Vxc_FaceBase& got, const Vxc_FaceBase& want) {
    EXPECT_TRUE(typeid(got) == typeid(want));
    EXPECT_STREQ(got.name(), want.name());
    ASSERT_EQ(got.vertexCount(), want.vertexCount());
    EXPECT_EQ(got.capacity(), want.capacity());
    for (int32_t v = 0; v < want.vertexCount(); ++v) {
        EXPECT_TRUE(SameBits(got.vertex(v), want.vertex(v))) << v;
        EXPECT_TRUE(SameBits(got.normal(v), want.normal(v))) << v;
    }
    EXPECT_EQ(IndexView(got), IndexView(want));
    EXPECT_TRUE(SameBits(got.boundsMin(), want.boundsMin()));
    EXPECT_TRUE(SameBits(got.boundsMax(), want.boundsMax()));
    EXPECT_EQ(got.texture(), -1);
    EXPECT_EQ(got.texCoordArray(), nullptr);
}

}  // namespace

TEST_F(Packed, EveryKindBuiltPlacedIsPackedAndGivesBackTheFacesItWasBuiltFrom) {
    for (int32_t kind = 0; kind < kShapeKindCount; ++kind) {
        SCOPED_TRACE(kind);
        Vxc_Shape* s = Make(kind);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->geometryPacked());
        // Faces and outlines built afresh the way a placed build makes them.
        Vxc_ShapeDef& p = *s->primitive();
        BuiltFaces faces(p, p.transform);
        BuiltLines lines(p, p.transform);
        for (int32_t i = 0; i < faces.count; ++i) {
            faces.faces[i]->applyUnitScale(p.transform.position, p.unitScale);
            faces.faces[i]->calcBounds();
        }
        for (int32_t i = 0; i < lines.count; ++i) lines.lists[i]->applyUnitScale(p.transform.position, p.unitScale);
        ASSERT_EQ(s->faceCount(), faces.count);
        ASSERT_EQ(s->outlineCount(), lines.count);
        // Read from the block.
        for (int32_t i = 0; i < faces.count; ++i) {
            EXPECT_EQ(s->faceVertexCount(i), faces[i].vertexCount());
            EXPECT_STREQ(s->faceName(i), faces[i].name());
            EXPECT_EQ(s->faceTexture(i), -1);
        }
        std::vector<Vec3> fromBlock, fromObjects;
        s->collectLines(fromBlock, Matrix4Identity());
        for (int32_t i = 0; i < lines.count; ++i) lines.lists[i]->collect(fromObjects, Matrix4Identity());
        EXPECT_EQ(fromBlock.size(), fromObjects.size());
        EXPECT_TRUE(fromBlock == fromObjects);
        // Asked for as objects, the faces come back for good.
        for (int32_t i = 0; i < faces.count; ++i) ExpectSameFace(*s->face(i), faces[i]);
        EXPECT_FALSE(s->geometryPacked());
        for (int32_t i = 0; i < lines.count; ++i) {
            const Vxc_PointList& got = *s->outline(i);
            const Vxc_PointList& want = *lines.lists[i];
            EXPECT_TRUE(typeid(got) == typeid(want));
            ASSERT_EQ(got.pointCount(), want.pointCount());
            for (int32_t k = 0; k < want.pointCount(); ++k) EXPECT_TRUE(SameBits(got.point(k), want.point(k)));
            ASSERT_EQ(got.polylineCount(), want.polylineCount());
            for (int32_t k = 0; k < want.polylineCount(); ++k) EXPECT_EQ(got.polylineSize(k), want.polylineSize(k));
        }
        // The next placed build packs again.
        Vxi_FixShape(model, Vxi_GetShapeNum(model) - 1);
        EXPECT_TRUE(s->geometryPacked());
    }
}

// A box hands its faces and outlines straight to a block: the block is the
// one its objects pack into, byte for byte, whatever the corners do
// (coinciding, signed zeros, unit scale), and so are the bounds.
struct BoxCase {
    const char* name;
    Vec3 position, rotation, size;
    float unitScale;
    int32_t transparent;
    bool distinct;  // corners and normals all distinct: the block of the layout
};

const std::vector<BoxCase>& BoxCases() {
    static const std::vector<BoxCase> cases = {
        {"plain", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1.0f, 0, true},
        {"turned and stretched", {5, -2, 0.5f}, {10, 20, 30}, {1, 2, 3}, 1.0f, 0, true},
        {"flat: four corners twice", {1, 1, 1}, {0, 0, 45}, {2, 3, 0}, 1.0f, 0, false},
        {"a line: corners four times", {0, 0, 0}, {0, 0, 0}, {0, 0, 4}, 1.0f, 0, false},
        {"turned inside out", {0, 0, 0}, {0, 90, 0}, {-1, 2, -3}, 1.0f, 0, true},
        {"signed zeros", {-0.0f, 0, -0.0f}, {0, 0, 180}, {1, 1, 1}, 1.0f, 0, true},
        {"far away and small: corners rounded together", {1e7f, 1e7f, 0}, {0, 0, 0}, {1e-3f, 1, 1}, 1.0f, 0, false},
        {"unit scale", {100, 200, 300}, {0, 30, 0}, {10, 20, 30}, 0.1f, 0, true},
        {"transparent texture", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1.0f, 1, true},
    };
    return cases;
}

void SetBox(Vxc_Cube& box, const BoxCase& c) {
    box.transform.position = c.position;
    box.transform.rotation = c.rotation;
    box.transform.size = c.size;
    box.unitScale = c.unitScale;
    box.hasTransparentTexture = c.transparent;
    box.cullBackFaces = 7;
}

// Every byte but the serial (the second word of the header).
void ExpectSameBlock(const PackedGeometry* got, const PackedGeometry* want) {
    ASSERT_EQ(got->bytes(), want->bytes());
    const auto* a = reinterpret_cast<const unsigned char*>(got);
    const auto* b = reinterpret_cast<const unsigned char*>(want);
    EXPECT_EQ(std::memcmp(a, b, 4), 0);
    EXPECT_EQ(std::memcmp(a + 8, b + 8, got->bytes() - 8), 0);
}

TEST_F(Packed, BoxesBuiltStraightIntoABlockAreTheBlocksOfTheirObjects) {
    PackedBuilder builder;
    for (const BoxCase& c : BoxCases()) {
        SCOPED_TRACE(c.name);
        Vxc_Cube box;
        SetBox(box, c);
        ASSERT_TRUE(box.buildPacked(builder, box.transform));
        const int32_t cullDirect = box.cullBackFaces;
        Vec3 lo{9, 9, 9}, hi{9, 9, 9};
        PackedGeometry* direct = builder.finish(lo, hi);
        ASSERT_NE(direct, nullptr);

        box.cullBackFaces = 7;
        BuiltFaces faces(box, box.transform);
        BuiltLines lines(box, box.transform);
        EXPECT_EQ(cullDirect, box.cullBackFaces);
        Vec3 wantLo = {0, 0, 0}, wantHi = {0, 0, 0};
        for (int32_t i = 0; i < faces.count; ++i) {
            faces.faces[i]->applyUnitScale(box.transform.position, box.unitScale);
            faces.faces[i]->calcBounds();
            const Vec3 a = faces[i].boundsMin(), b = faces[i].boundsMax();
            if (i == 0) {
                wantLo = a;
                wantHi = b;
            }
            wantLo = {std::min(wantLo.x, a.x), std::min(wantLo.y, a.y), std::min(wantLo.z, a.z)};
            wantHi = {std::max(wantHi.x, b.x), std::max(wantHi.y, b.y), std::max(wantHi.z, b.z)};
        }
        for (int32_t i = 0; i < lines.count; ++i) lines.lists[i]->applyUnitScale(box.transform.position, box.unitScale);
        PackedGeometry* objects = PackedGeometry::pack(faces.count, faces.faces, lines.count, lines.lists);
        ASSERT_NE(objects, nullptr);

        ExpectSameBlock(direct, objects);
        EXPECT_NE(direct->serial(), objects->serial());
        EXPECT_TRUE(SameBits(lo, wantLo));
        EXPECT_TRUE(SameBits(hi, wantHi));
        PackedGeometry::destroy(direct);
        PackedGeometry::destroy(objects);
    }
}

// What a shape shows of its geometry without unpacking it: packed or not,
// the counts, the bounds' and the faces' bits.
std::string PackedView(Vxc_Shape& s) {
    std::string out = s.geometryPacked() ? "packed" : "objects";
    out += " " + std::to_string(s.faceCount()) + " " + std::to_string(s.outlineCount());
    auto put = [&out](const Vec3& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(s.getBoundVector(0, 1));
    put(s.getBoundVector(1, 1));
    for (int32_t i = 0; i < s.faceCount(); ++i) {
        const Vxc_FaceBase& f = s.faceView(i);
        for (int32_t k = 0; k < f.vertexCount(); ++k) {
            put(f.vertex(k));
            put(f.normal(k));
        }
    }
    return out;
}

// A builder set aside (for another thread) makes the block of a ready
// layout as the engine's builder does, without touching what is shared:
// its blocks count (serial number, live bytes) once adopted. Anything but
// a ready layout's block fails there and nothing is counted.
TEST_F(Packed, ABuilderSetAsideMakesTheSameBlocksAndCountsThemWhenAdopted) {
    PackedBuilder builder, aside;
    aside.setAside(true);
    for (const BoxCase& c : BoxCases()) {
        SCOPED_TRACE(c.name);
        Vxc_Cube box;
        SetBox(box, c);
        ASSERT_TRUE(box.buildPacked(builder, box.transform));  // the first one makes the layout
        Vec3 wantLo{0, 0, 0}, wantHi{0, 0, 0};
        PackedGeometry* want = builder.finish(wantLo, wantHi);
        ASSERT_NE(want, nullptr);
        const int32_t cull = box.cullBackFaces;
        EXPECT_EQ(box.facesBuiltAside(), Vxc_Cube::kFaceCount);

        box.cullBackFaces = 7;
        const std::size_t live = PackedGeometryBytes();
        const bool built = box.buildPacked(aside, box.transform);
        EXPECT_EQ(built, c.distinct);
        Vec3 lo{0, 0, 0}, hi{0, 0, 0};
        PackedGeometry* got = built ? aside.finish(lo, hi) : nullptr;
        EXPECT_EQ(got != nullptr, c.distinct);
        EXPECT_EQ(PackedGeometryBytes(), live);
        if (got) {
            EXPECT_EQ(got->serial(), 0u);
            EXPECT_EQ(box.cullBackFaces, cull);
            ExpectSameBlock(got, want);
            EXPECT_TRUE(SameBits(lo, wantLo));
            EXPECT_TRUE(SameBits(hi, wantHi));
            PackedBuilder::adopt(got);
            EXPECT_EQ(PackedGeometryBytes(), live + got->bytes());
            EXPECT_GT(got->serial(), want->serial());
            PackedGeometry::destroy(got);
            // In two steps: the serial drawn before the build (the next
            // one), stamped by the builder's thread, the bytes counted when
            // the block is taken.
            const uint32_t serial = PackedBuilder::drawSerial();
            ASSERT_TRUE(box.buildPacked(aside, box.transform));
            got = aside.finish(lo, hi);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(PackedGeometryBytes(), live);
            PackedBuilder::stamp(got, serial);
            EXPECT_EQ(got->serial(), serial);
            ExpectSameBlock(got, want);
            PackedBuilder::countAdopted(got->bytes());
            EXPECT_EQ(PackedGeometryBytes(), live + got->bytes());
            Vec3 lo2{0, 0, 0}, hi2{0, 0, 0};
            PackedGeometry* next = nullptr;
            if (box.buildPacked(builder, box.transform) && (next = builder.finish(lo2, hi2))) {
                EXPECT_GT(next->serial(), serial);  // drawn serials are not given again
                PackedGeometry::destroy(next);
            }
            PackedGeometry::destroy(got);
        }
        PackedGeometry::destroy(want);
    }
}

// Builds handed to the work pool go with their shapes when the model moves
// them (a shape before them removed) and are put into the shape they build
// for; the removed shape's build is dropped.
TEST_F(Packed, ShapesBuiltAsideFollowTheirShapesWhenTheModelMovesThem) {
    if (!WorkPool::shared()) GTEST_SKIP() << "one processor: nothing is built aside";
    std::vector<std::string> want;
    for (int32_t i = 0; i < 300; ++i) {
        Vxc_Shape* s = Make(kShapeBox, static_cast<float>(i) * 0.5f);
        ASSERT_NE(s, nullptr);
    }
    Vxc_Model& m = *ModelAt(model);
    for (int32_t i = 0; i < m.shapeCount(); ++i) want.push_back(PackedView(*m.shape(i)));
    const std::size_t live = PackedGeometryBytes();
    {
        ShapeBuildBatch batch;
        for (int32_t i = 0; i < m.shapeCount(); ++i) ASSERT_TRUE(batch.add(*m.shape(i), Vxc_Cube::kFaceCount));
        ASSERT_EQ(Vxi_DeleteShape(model, 3), 299);  // the new count
        want.erase(want.begin() + 3);
        ASSERT_EQ(batch.finish(), 0);
    }
    ASSERT_EQ(m.shapeCount(), 299);
    for (int32_t i = 0; i < m.shapeCount(); ++i) EXPECT_EQ(PackedView(*m.shape(i)), want[static_cast<std::size_t>(i)]) << i;
    // The old blocks went, the new ones count, the dropped one does not.
    EXPECT_EQ(PackedGeometryBytes(), live - live / 300);
}

TEST_F(Packed, MeshFacesAndSignedZerosKeepEveryBit) {
    // A mesh face with a shared vertex, a strip face with two contours and
    // coordinates of both zeros: each comes back exactly.
    auto* mesh = new Vxc_FaceMesh(4, 8);
    mesh->setName("mesh");
    for (const Vec3& v : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, -0.0f}, Vec3{0, 1, 0}})
        mesh->appendVertex(v, Vec3{0, 0, 1});
    for (int32_t k : {0, 1, 2}) mesh->addIndex(k);
    mesh->beginRun();
    for (int32_t k : {0, 2, 3}) mesh->addIndex(k);
    mesh->shrink();
    auto* strip = new Vxc_StripFace(6, 2);
    strip->setName("strip");
    for (int c = 0; c < 2; ++c) {
        strip->beginRun();
        for (int k = 0; k < 3; ++k) strip->addVertexN(Vec3{float(k), float(c), c ? -0.0f : 0.0f}, Vec3{-0.0f, 0, 1});
    }
    strip->shrink();
    Vxc_FaceBase* faces[2] = {mesh, strip};
    PackedGeometry* p = PackedGeometry::pack(2, faces, 0, nullptr);
    ASSERT_NE(p, nullptr);
    uint16_t n = 0;
    Vxc_FaceBase** back = nullptr;
    ASSERT_TRUE(p->unpackFaces(n, back));
    ASSERT_EQ(n, 2);
    for (int i = 0; i < 2; ++i) ExpectSameFace(*back[i], *faces[i]);
    // What a batch draws: the fans (k + 1, k + 2, 0) of every polygon.
    std::vector<float> vertices, normals;
    p->appendTriangles(vertices, normals);
    const std::vector<float> want = {1, 0, 0, 1, 1, -0.0f, 0, 0, 0,  1, 1, -0.0f, 0, 1, 0, 0, 0, 0,
                                     1, 0, 0, 2, 0, 0, 0, 0, 0,      1, 1, -0.0f, 2, 1, -0.0f, 0, 1, -0.0f};
    ASSERT_EQ(vertices.size(), want.size());
    EXPECT_EQ(std::memcmp(vertices.data(), want.data(), want.size() * sizeof(float)), 0);
    DeleteFaces(n, back);
    // Faces with what a block cannot hold stay objects.
    strip->ensureTexCoords();
    EXPECT_EQ(PackedGeometry::pack(2, faces, 0, nullptr), nullptr);
    PackedGeometry::destroy(p);
    delete mesh;
    delete strip;
}

TEST_F(Packed, PackedShapesPickDrawCopyAndSaveAsTheirObjectsDo) {
    Vxc_Shape* a = Make(kShapeSphere);
    Vxc_Shape* b = Make(kShapeSphere);
    ASSERT_TRUE(a && b);
    b->face(0);  // b's faces are objects from here on
    ASSERT_TRUE(a->geometryPacked());
    ASSERT_FALSE(b->geometryPacked());

    // Picking.
    const Vec3 origin{0.1f, -5.0f, 0.2f}, direction{0.0f, 1.0f, 0.05f};
    int32_t fa = -1, pa = -1, ca = -1, fb = -2, pb = -2, cb = -2;
    float da = 0, db = 0;
    ASSERT_EQ(a->pick(origin, direction, 0, model, 0, fa, pa, ca, da), 1);
    ASSERT_EQ(b->pick(origin, direction, 0, model, 1, fb, pb, cb, db), 1);
    EXPECT_EQ(fa, fb);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(ca, cb);
    EXPECT_EQ(da, db);

    // The polygons of the shaded frame and the lines of a plan view, with
    // the vertices each draw call reads.
    auto calls = [&](Vxc_Shape* s, int32_t window) {
        gl::GlRecorder& rec = gl::InstallRecordingBackend();
        EngineState.currentWindow = window;
        EngineState.shadingMode = 1;
        s->draw(0);
        std::vector<std::string> out = rec.lines(gl::GlOp::DrawArrays);
        for (const std::string& l : rec.lines(gl::GlOp::DrawElements)) out.push_back(l);
        return out;
    };
    for (int32_t window : {3, 2}) {
        SCOPED_TRACE(window);
        const std::vector<std::string> packed = calls(a, window);
        EXPECT_FALSE(packed.empty());
        EXPECT_EQ(packed, calls(b, window));
    }
    gl::InstallRealBackend();
    EXPECT_TRUE(a->geometryPacked());

    // A copy of a packed shape is packed and shows the same.
    const int32_t c = Vxi_CopyShapeToBuffer(model, 0) == 0 ? Vxi_PasteShapeFromBuffer(model) : -1;
    ASSERT_GE(c, 0);
    Vxc_Shape* copy = ShapeForExport(model, c);
    a = ShapeForExport(model, 0);  // the array may have moved
    EXPECT_TRUE(copy->geometryPacked());
    std::vector<Vec3> l0, l1;
    a->collectLines(l0, Matrix4Identity());
    copy->collectLines(l1, Matrix4Identity());
    EXPECT_TRUE(l0 == l1);
}

TEST_F(Packed, ASceneOfPackedShapesSavesAsItsObjectsDoAndLoadsPacked) {
    for (int32_t kind : {kShapeBox, kShapeSphere, kShapeWall, kShapeRoof}) ASSERT_NE(Make(kind, float(kind)), nullptr);
    ASSERT_GE(Vxi_CreateChildParts(0), 0);
    ASSERT_EQ(Vxi_AddModel(Vxi_GetChildPartsIndex(0, 0), model), 0);
    char dir[] = "/tmp/vxpacked.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string packed = std::string(dir) + "/packed.vxs", objects = std::string(dir) + "/objects.vxs",
                      again = std::string(dir) + "/again.vxs";
    ASSERT_EQ(Vxi_SaveFile(0, packed.c_str(), "", 0, 0), 0);
    for (int32_t s = 0; s < Vxi_GetShapeNum(model); ++s) ShapeForExport(model, s)->face(0);
    ASSERT_EQ(Vxi_SaveFile(0, objects.c_str(), "", 0, 0), 0);
    auto bytes = [](const std::string& path) {
        std::string out;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
            std::fclose(f);
        }
        return out;
    };
    EXPECT_FALSE(bytes(packed).empty());
    EXPECT_EQ(bytes(packed), bytes(objects));

    char* comment = nullptr;
    int32_t flags = 0;
    ASSERT_EQ(Vxi_Initialize(), 0);  // a new scene, as the program opens one
    ASSERT_EQ(Vxi_LoadFile(-1, packed.c_str(), &comment, 0, &flags), 0);
    Vxi_FreeString(comment);
    const int32_t loaded = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
    ASSERT_EQ(Vxi_GetShapeNum(loaded), 4);
    for (int32_t s = 0; s < 4; ++s) EXPECT_TRUE(ShapeForExport(loaded, s)->geometryPacked()) << s;
    ASSERT_EQ(Vxi_SaveFile(0, again.c_str(), "", 0, 0), 0);
    EXPECT_EQ(bytes(again), bytes(packed));
    for (const std::string& f : {packed, objects, again}) std::remove(f.c_str());
    rmdir(dir);
}
