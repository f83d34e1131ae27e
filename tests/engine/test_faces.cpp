// Faces and outline lists: the index view, vertex sharing against a plain
// search, growth and 16-bit limits, ray picks, draw calls and the face
// texture records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "geometry/face_list.h"
#include "geometry/face_mesh.h"
#include "geometry/face_texture.h"
#include "geometry/segment_list.h"
#include "geometry/strip_face.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "support/linear_mesh.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using vx::Vec3;

namespace {

// Swallows the engine's message boxes, since several tests provoke errors on purpose.
void quietHandler(const char*, const char*, void*) {}

// Gives each test the same global state: quiet messages, no texture table and textures shown. The
// engine keeps these outside the faces, so a change made by one test would otherwise reach the
// next.
class Faces : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        vx::ResetTextureSeam();
        vx::EngineState.textureMode = 1;
    }
    // Also puts the real drawing backend back, because the draw test swaps in a recorder and does
    // not remove it itself.
    void TearDown() override {
        vx::ResetTextureSeam();
        vx::gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
};

// Flattens the index view into one list: for each run its vertex count, then its vertex numbers.
// Two triangles sharing an edge read 3, 0, 1, 2, 3, 0, 2, 3.
std::vector<int> View(const Vxc_FaceBase& f) {
    std::vector<int> v;
    for (int32_t i = 0; i < f.indexCount(); ++i) v.push_back(f.indexAt(i));
    return v;
}

const Vec3 kUp{0, 0, 1};
// The square -1..1 at height z, counter-clockwise seen from above.
std::vector<Vec3> Square(float z) { return {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}}; }

// Builds one run per polygon. beginRun must come before the polygon's vertices, or they would join
// the run before it. Equal vertices are shared between runs, so vertexCount can be smaller than
// the number of points passed in.
std::unique_ptr<Vxc_FaceMesh> MeshOf(const std::vector<std::vector<Vec3>>& polygons) {
    auto m = std::make_unique<Vxc_FaceMesh>(4, 4);
    for (const auto& poly : polygons) {
        m->beginRun();
        for (const Vec3& p : poly) m->addVertexN(p, kUp);
    }
    m->shrink();
    return m;
}

// The same input as MeshOf takes, but each point becomes a vertex of its own, which lets the tests
// compare both kinds of face on equal shapes.
std::unique_ptr<Vxc_StripFace> StripOf(const std::vector<std::vector<Vec3>>& polygons) {
    auto s = std::make_unique<Vxc_StripFace>(4, 1);
    for (const auto& poly : polygons) {
        s->beginRun();
        for (const Vec3& p : poly) s->addVertexN(p, kUp);
    }
    s->shrink();
    return s;
}

// ---- index view -------------------------------------------------------------------

TEST_F(Faces, IndexViewsOfMeshesAndStripFaces) {
    // Two runs over four distinct vertices.
    auto m = MeshOf({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
    // Six points go in, but (0,0,0) and (1,1,0) occur in both triangles, so four vertices remain
    // and the second run refers back to 0 and 2.
    EXPECT_EQ(m->vertexCount(), 4);
    EXPECT_EQ(View(*m), (std::vector<int>{3, 0, 1, 2, 3, 0, 2, 3}));

    // The same polygon twice shares its vertices and repeats the run.
    auto twice = MeshOf({Square(0), Square(0)});
    EXPECT_EQ(twice->vertexCount(), 4);
    EXPECT_EQ(View(*twice), (std::vector<int>{4, 0, 1, 2, 3, 4, 0, 1, 2, 3}));
    auto again = MeshOf({Square(0), Square(0)});
    EXPECT_EQ(View(*again), View(*twice));
    std::unique_ptr<Vxc_FaceBase> copy(twice->clone());
    EXPECT_EQ(View(*copy), View(*twice));

    // A strip face keeps its vertices apart; contours of 4 and 3.
    auto s = StripOf({Square(0), {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}});
    // Two contour counts plus 4 + 3 vertices make 9 entries. The second contour's numbers go on
    // from 4 instead of starting again at 0.
    EXPECT_EQ(s->indexCount(), 9);
    EXPECT_EQ(View(*s), (std::vector<int>{4, 0, 1, 2, 3, 3, 4, 5, 6}));
    // Random access (cursor moving backwards) gives the same entries.
    for (int i : {7, 2, 5, 8, 0, 4}) EXPECT_EQ(s->indexAt(i), View(*s)[static_cast<std::size_t>(i)]) << i;
    std::unique_ptr<Vxc_FaceBase> scopy(s->clone());
    EXPECT_EQ(View(*scopy), View(*s));

    // Vertices before the first run start one.
    Vxc_StripFace loose(2, 1);
    // No beginRun was called, yet the view shows a run of one vertex: the first vertex opens the
    // run itself.
    loose.addVertexN({0, 0, 0}, kUp);
    EXPECT_EQ(View(loose), (std::vector<int>{1, 0}));
    Vxc_FaceMesh looseMesh(2, 2);
    looseMesh.addVertexN({0, 0, 0}, kUp);
    EXPECT_EQ(View(looseMesh), (std::vector<int>{1, 0}));
    // The mesh holds one vertex, number 0, so an index of 5 is refused with an error code.
    EXPECT_EQ(looseMesh.addIndex(5), vx::VXE_BAD_POSITION);
}

// ---- vertex sharing ----------------------------------------------------------------

TEST_F(Faces, VertexSharingNumbersLikeThePlainSearch) {
    // A fixed seed repeats the same sequence on every run, so a reported round and step can be
    // reached again. The mesh and the plain linear search get identical calls and must answer with
    // identical vertex numbers.
    std::mt19937 rng(20240611);
    // These values are hard for a lookup by hash: 0.0 and -0.0 compare equal but differ in their
    // bytes, NaN does not equal itself, and 1e-30 is tiny but not zero.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-30f, std::numeric_limits<float>::quiet_NaN()};
    // The upper bound is inclusive: a spread of 2 draws from 0.0, -0.0 and 1.0, and a spread of 6
    // is the first to reach NaN.
    auto pick = [&](int spread) { return values[std::uniform_int_distribution<int>(0, spread)(rng)]; };
    for (int round = 0; round < 40; ++round) {
        // Small pools make many repeats; later rounds add NaN and coordinates.
        int spread = round < 10 ? 2 : round < 25 ? 5 : 6;
        // Starting capacities of 0 to 2 vertices and 0 or 1 indices make the arrays grow early, so
        // sharing is also tested across reallocation.
        Vxc_FaceMesh mesh(static_cast<uint16_t>(round % 3), round % 2);
        LinearMesh ref;
        for (int step = 0; step < 600; ++step) {
            // Braced initialisers are evaluated from left to right, which keeps the order of
            // random draws fixed.
            Vec3 p{pick(spread), pick(spread), pick(spread)};
            Vec3 n{pick(2), pick(2), 1.0f};
            Vec3 t{pick(3), pick(3), 0.0f};
            int op = std::uniform_int_distribution<int>(0, 9)(rng);
            int32_t got = 0, want = 0;
            // About one step in ten appends without searching, which plants duplicates that later
            // searches must resolve as the reference does. Coordinates join from round 5 on;
            // before that, steps 1 to 3 fall through to the plain search.
            if (op == 0) {
                got = mesh.appendVertex(p, n);
                want = ref.append(p, n);
            } else if (op <= 3 && round >= 5) {
                got = mesh.findOrAddVertexNT(p, n, t);
                want = ref.findOrAddNT(p, n, t);
            } else {
                got = mesh.findOrAddVertex(p, n);
                want = ref.findOrAdd(p, n);
            }
            // Stops at the first difference, because after one wrong number all later ones would
            // be shifted as well.
            ASSERT_EQ(got, want) << "round " << round << " step " << step;
            // True at steps 149, 299, 449 and 599, once the reference has coordinates to change.
            if (step % 150 == 149 && !ref.t.empty()) {
                // Coordinates changed in place must not leave a stale lookup.
                Vec3* tc = mesh.ensureTexCoords();
                ASSERT_NE(tc, nullptr);
                // The single value drawn goes to both sides, so the reference and the mesh stay
                // equal. The mesh is written through a raw pointer and sees no call for each
                // change.
                for (std::size_t i = 0; i < ref.t.size(); i += 3) tc[i] = ref.t[i] = {pick(3), 0.0f, 0.0f};
            }
        }
        ASSERT_EQ(mesh.vertexCount(), static_cast<int32_t>(ref.p.size()));
        for (int32_t i = 0; i < mesh.vertexCount(); ++i) {
            const Vec3 a = mesh.vertex(i), b = ref.p[static_cast<std::size_t>(i)];
            // Compares bytes, not values: this tells 0.0 from -0.0 and so shows that the first
            // vertex stored is the one kept, and it lets NaN match itself.
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << i;
            if (!ref.t.empty()) {
                // Plain equality is enough here, since coordinates are drawn with a spread of at
                // most 3 and so are never NaN.
                ASSERT_TRUE(mesh.texCoord(i) == ref.t[static_cast<std::size_t>(i)]) << i;
            }
        }
    }
}

// ---- growth, limits, names, zero-filled coordinates ------------------------------------

TEST_F(Faces, GrowthStepsAndSixteenBitLimits) {
    // A full vertex array grows by 50: capacity 1 becomes 51 with the second vertex, and the 52nd
    // vertex takes it to 101.
    Vxc_StripFace f(1, 1);
    f.addVertexN({0, 0, 0}, kUp);
    EXPECT_EQ(f.capacity(), 1);
    f.addVertexN({1, 0, 0}, kUp);
    EXPECT_EQ(f.capacity(), 51);
    for (int i = 2; i < 52; ++i) f.addVertexN({float(i), 0, 0}, kUp);
    EXPECT_EQ(f.capacity(), 101);

    // The index array grows in smaller steps than the vertices: from 1 to 11 entries when the
    // first run begins.
    Vxc_FaceMesh m(4, 1);
    m.beginRun();
    EXPECT_EQ(m.indexCapacity(), 11);

    Vxc_SegmentList pl(1);
    pl.addPoint(0, 0, 0);
    pl.addPoint(1, 0, 0);
    EXPECT_EQ(pl.capacity(), 51);

    // 65535 entries fit; the next is refused and nothing wraps.
    Vxc_SegmentList big(1);
    // The counts are 16-bit, so 65535 is the largest that fits; one more would wrap to 0.
    for (int i = 0; i < 65535; ++i) ASSERT_EQ(big.addPoint(float(i), 0, 0), 0);
    EXPECT_EQ(big.addPoint(0, 0, 0), vx::VXE_COUNT_LIMIT);
    EXPECT_EQ(big.pointCount(), 65535);

    // Starts with no room at all. Each add returns the new vertex's number, so the last good
    // answer is 65534, and with no run begun all vertices land in contour 0.
    Vxc_StripFace bigFace(0, 0);
    for (int i = 0; i < 65535; ++i) ASSERT_EQ(bigFace.addVertexN({float(i), 0, 0}, kUp), i);
    EXPECT_EQ(bigFace.addVertexN({0, 0, 0}, kUp), vx::VXE_COUNT_LIMIT);
    EXPECT_EQ(bigFace.vertexCount(), 65535);
    EXPECT_EQ(bigFace.contourSize(0), 65535);
    EXPECT_EQ(vx::g_lastErrorCode, vx::VXE_COUNT_LIMIT);

    Vxc_FaceMesh runs(1, 1);
    runs.appendVertex({0, 0, 0}, kUp);
    // Runs are counted separately from vertices, so empty ones are enough to reach the limit.
    for (int i = 0; i < 65535; ++i) ASSERT_EQ(runs.beginRun(), 0);
    EXPECT_EQ(runs.beginRun(), vx::VXE_COUNT_LIMIT);
    EXPECT_EQ(runs.runCount(), 65535);
}

TEST_F(Faces, NamesShrinkAndZeroFilledCoordinates) {
    Vxc_StripFace f(50, 1);
    EXPECT_EQ(std::string(f.name()), vx::Sjis("面"));
    EXPECT_EQ(f.calcBounds(), 0);
    // Names hold at most 20 bytes, so the 30 digits are cut after the second "0".
    f.setName("123456789012345678901234567890");
    EXPECT_EQ(std::string(f.name()), "12345678901234567890");
    // Never half a double-byte character: 19 ASCII bytes, then a 2-byte one.
    f.setName((std::string(19, 'a') + vx::Sjis("面")).c_str());
    EXPECT_EQ(std::string(f.name()), std::string(19, 'a'));
    f.setName(nullptr);
    EXPECT_EQ(std::string(f.name()), "");

    // Coordinates are optional for the whole face: the array stays null until the first vertex
    // brings some, and the earlier vertices then get zeros.
    f.addVertexN({1, 2, 3}, kUp);
    f.addVertexN({4, 5, 6}, kUp);
    EXPECT_EQ(f.texCoordArray(), nullptr);
    f.addVertexNT({7, 8, 9}, kUp, {0.25f, 0.5f, 0});
    ASSERT_NE(f.texCoordArray(), nullptr);
    EXPECT_TRUE(f.texCoord(0) == (Vec3{0, 0, 0}));
    EXPECT_TRUE(f.texCoord(1) == (Vec3{0, 0, 0}));
    EXPECT_TRUE(f.texCoord(2) == (Vec3{0.25f, 0.5f, 0}));
    for (int i = 3; i < 7; ++i) f.addVertexN({float(i), 0, 0}, kUp);
    f.shrink();
    // Three vertices plus four more make 7, and shrink cuts the capacity to just that.
    EXPECT_EQ(f.capacity(), 7);
    // The bounds combine different vertices: x = 1 comes from the first one, y = 0 and z = 0 from
    // the four added last.
    EXPECT_TRUE(f.boundsMin() == (Vec3{1, 0, 0}));
    EXPECT_TRUE(f.boundsMax() == (Vec3{7, 8, 9}));

    // With nothing stored, shrink frees the arrays altogether and leaves null pointers, not empty
    // blocks.
    Vxc_FaceMesh empty(10, 10);
    empty.shrink();
    EXPECT_EQ(empty.capacity(), 0);
    EXPECT_EQ(empty.vertexArray(), nullptr);
    EXPECT_EQ(empty.indexBuffer(), nullptr);

    // A backup and restore gives back the coordinates of the backup.
    f.backupTexture();
    // Freeing the live coordinates proves that the restore takes them from the backup.
    f.freeTexCoords();
    f.restoreTexture(1);
    EXPECT_EQ(f.texture(), -1);
    ASSERT_NE(f.texCoordArray(), nullptr);
    EXPECT_TRUE(f.texCoord(2) == (Vec3{0.25f, 0.5f, 0}));
}

TEST_F(Faces, UnwrapKeepsPolygonsOnOneSideOfTheSeam) {
    Vxc_FaceMesh m(3, 4);
    m.beginRun();
    // Around a seam, going from 0.9 to 0.05 would run backwards across nearly the whole texture.
    // The two low values are raised by the period of 1.0, to 1.05 and 1.1, so the polygon covers a
    // short stretch.
    const float us[] = {0.9f, 0.05f, 0.1f};
    for (int i = 0; i < 3; ++i) m.addVertexNT({float(i), 0, 0}, kUp, {us[i], 0, 0});
    m.unwrapTextureU(1.0f);
    EXPECT_FLOAT_EQ(m.texCoord(0).x, 0.9f);
    EXPECT_FLOAT_EQ(m.texCoord(1).x, 1.05f);
    EXPECT_FLOAT_EQ(m.texCoord(2).x, 1.1f);
}

// ---- picking ---------------------------------------------------------------------------

struct PickCase {
    const char* name;
    Vec3 origin, direction;
    // On a hit, part is the polygon's position in the face and corner the vertex nearest the hit
    // point; on a miss both are -1.
    int hit, part, corner;
    // Measured in world units, not in lengths of the direction: the ray with direction (0, 0, -2)
    // from z = 2 expects 2, not 1. It is not checked on a miss.
    float distance;
};

TEST_F(Faces, RayPicksPartCornerAndDistance) {
    // Square(0) as one run: vertices (-1,-1) (1,-1) (1,1) (-1,1), fan around
    // vertex 0: triangles (0,1,2) and (0,2,3).
    const PickCase cases[] = {
        {"near corner 1", {0.8f, -0.8f, 5}, {0, 0, -1}, 1, 0, 1, 5},
        {"near corner 2", {0.8f, 0.8f, 3}, {0, 0, -1}, 1, 0, 2, 3},
        {"near corner 3", {-0.8f, 0.8f, 2}, {0, 0, -1}, 1, 0, 3, 2},
        {"near corner 0", {-0.8f, -0.8f, 1}, {0, 0, -1}, 1, 0, 0, 1},
        {"slanted ray", {0.5f, -0.5f, 2}, {0, 0, -2}, 1, 0, 1, 2},
        {"from below", {0.5f, 0.5f, -4}, {0, 0, 1}, 1, 0, 2, 4},
        {"outside the square", {1.5f, 0, 5}, {0, 0, -1}, 0, -1, -1, 0},
        {"behind the origin", {0, 0, -1}, {0, 0, -1}, 0, -1, -1, 0},
    };
    auto mesh = MeshOf({Square(0)});
    auto strip = StripOf({Square(0)});
    for (const PickCase& c : cases) {
        // Both kinds of face must give the same answer, although one stores indices and the other
        // plain contours.
        for (Vxc_FaceBase* f : {static_cast<Vxc_FaceBase*>(mesh.get()), static_cast<Vxc_FaceBase*>(strip.get())}) {
            int32_t part = -1, corner = -1;
            float distance = 99.0f;
            EXPECT_EQ(f->pick(c.origin, c.direction, part, corner, distance), c.hit) << c.name;
            EXPECT_EQ(part, c.part) << c.name;
            EXPECT_EQ(corner, c.corner) << c.name;
            if (c.hit) {
                EXPECT_NEAR(distance, c.distance, 1e-5) << c.name;
            }
        }
    }

    // The caller keeps the nearest of several faces: squares at z = 0, 2
    // and 1 under a ray from z = 10 downwards; the second polygon of the
    // last face is the nearest of all (z = 3).
    std::vector<std::unique_ptr<Vxc_FaceBase>> faces;
    // Along this ray the hits lie at distances 10 for the first face, 8 for the second, and 9 and
    // 7 for the two polygons of the third.
    faces.push_back(MeshOf({Square(0)}));
    faces.push_back(StripOf({Square(2)}));
    faces.push_back(MeshOf({Square(1), Square(3)}));
    int best = -1, bestPart = -1;
    float bestDistance = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        int32_t part = -1, corner = -1;
        float d = 0;
        // The first hit is taken whatever its distance, because bestDistance means nothing until
        // best is set.
        if (faces[i]->pick({0.3f, 0.2f, 10}, {0, 0, -1}, part, corner, d) && (best < 0 || d < bestDistance)) {
            best = static_cast<int>(i);
            bestPart = part;
            bestDistance = d;
        }
    }
    EXPECT_EQ(best, 2);
    EXPECT_EQ(bestPart, 1);
    EXPECT_NEAR(bestDistance, 7.0f, 1e-5);
}

// ---- draw calls --------------------------------------------------------------------------

TEST_F(Faces, DrawCallsOfFacesAndOutlines) {
    vx::gl::GlRecorder& rec = vx::gl::InstallRecordingBackend();
    vx::gl::EnableClientState(GL_VERTEX_ARRAY);
    // Drops the call that enabled the vertex array, so the record holds just what drawFill issues.
    rec.clear();
    auto strip = StripOf({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    strip->drawFill();
    EXPECT_EQ(rec.lines(), (std::vector<std::string>{"NormalPointer FLOAT 0", "VertexPointer 3 FLOAT 0",
                                                     "DisableClientState TEXTURE_COORD_ARRAY",
                                                     "DrawArrays POLYGON 0 3 : 0 0 0 1 0 0 0 1 0"}));
    rec.clear();
    auto mesh = MeshOf({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {1, 1, 0}}});
    // No run is begun, so the vertex becomes the fourth of the second polygon. The vertices stored
    // before it get zero coordinates, as the whole mesh now has them.
    mesh->addVertexNT({5, 5, 5}, kUp, {0.5f, 0.5f, 0});  // joins the last run, brings coordinates
    mesh->drawFill();
    std::vector<std::string> draws = rec.lines(vx::gl::GlOp::DrawElements);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0], "DrawElements POLYGON 3 UNSIGNED_SHORT : 0 0 0 1 0 0 0 1 0");
    EXPECT_EQ(draws[1], "DrawElements POLYGON 4 UNSIGNED_SHORT : 0 1 0 1 0 0 1 1 0 5 5 5");
    EXPECT_EQ(rec.count(vx::gl::GlOp::TexCoordPointer), 1u);
    // With textures hidden no coordinates are handed over.
    vx::EngineState.textureMode = 0;
    // The mode set just above need not be put back here, as SetUp sets it to 1 for the next test.
    rec.clear();
    mesh->drawFill();
    EXPECT_EQ(rec.count(vx::gl::GlOp::TexCoordPointer), 0u);

    struct LineCase {
        const char* name;
        bool polyline;
        int points;
        std::vector<double> counts;
    };
    // One draw call takes at most 256 points. A polyline repeats the last point of a chunk as the
    // first of the next, to leave no gap: 0-255, 255-510, 510-599, hence 90 at the end. Segments
    // are independent pairs and repeat nothing: 256 + 256 + 88 = 600. A lone point draws nothing,
    // and the seventh of seven has no partner and is left out.
    const LineCase lineCases[] = {
        {"polyline of 600", true, 600, {256, 256, 90}},
        {"polyline of 1", true, 1, {}},
        {"segments of 600", false, 600, {256, 256, 88}},
        {"segments of 7", false, 7, {6}},
    };
    for (const LineCase& c : lineCases) {
        std::unique_ptr<Vxc_PointList> list;
        if (c.polyline) {
            list = std::make_unique<Vxc_FaceList>(1, 1);
            list->beginPolyline();
        } else {
            list = std::make_unique<Vxc_SegmentList>(1);
        }
        for (int i = 0; i < c.points; ++i) list->addPoint(float(i), 0, 0);
        rec.clear();
        list->draw();
        std::vector<double> counts;
        std::vector<float> firsts;
        for (const vx::gl::GlCall& call : rec.calls())
            if (call.op == vx::gl::GlOp::DrawArrays) {
                // The arguments are mode, first and count, so position 2 is the number of points.
                // Point i was placed at x = i, which makes the first recorded float the number of
                // the chunk's first point.
                counts.push_back(call.args[2]);
                firsts.push_back(call.data.empty() ? -1 : call.data[0]);
            }
        EXPECT_EQ(counts, c.counts) << c.name;
        if (c.polyline && c.points == 600) {
            EXPECT_EQ(firsts, (std::vector<float>{0, 255, 510})) << c.name;
        }
    }
}

TEST_F(Faces, OutlinesCollectAsSegments) {
    Vxc_FaceList fl(2, 1);
    fl.beginPolyline();
    for (int i = 0; i < 3; ++i) fl.addPoint(float(i), 0, 0);
    fl.beginPolyline();
    fl.addPoint(3, 0, 0);
    fl.addPoint(4, 0, 0);
    fl.shrink();
    EXPECT_EQ(fl.pointCount(), 5);
    EXPECT_EQ(fl.polylineCount(), 2);
    EXPECT_EQ(fl.polylineSize(0), 3);
    EXPECT_EQ(fl.polylineSize(1), 2);
    vx::Matrix4 move = vx::Matrix4Identity();
    // Matrices are stored by columns, so element 14 is the z part of the translation.
    move.m[14] = 10;  // z + 10
    std::vector<Vec3> lines;
    fl.collect(lines, move);
    std::vector<float> xs;
    for (const Vec3& p : lines) {
        xs.push_back(p.x);
        EXPECT_EQ(p.z, 10.0f);
    }
    // Inner points of a polyline appear twice, as the end of one segment and the start of the
    // next. No 2 to 3 pair appears, because the two polylines are not joined.
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 1, 2, 3, 4}));
    std::unique_ptr<Vxc_PointList> copy(fl.clone());
    EXPECT_EQ(copy->polylineCount(), 2);
    EXPECT_EQ(copy->pointCount(), 5);

    Vxc_SegmentList sl(0);
    sl.shrink();
    EXPECT_EQ(sl.pointArray(), nullptr);
}

// ---- texture records ------------------------------------------------------------------------

// A stand-in texture table: a texture record holds the slot number + 100.
int32_t FakeSave(Vxc_File& f, int32_t slot) {
    // The +100 makes the stored word differ from the slot, so a loader that skipped the
    // translation would be noticed.
    f.beginRecord(9);
    f.writeInt32(slot + 100);
    f.endRecord(9);
    return f.status();
}
int32_t FakeLoad(Vxc_File& f, int32_t& slot) {
    int32_t word = 0;
    f.syncRecord(1);
    int32_t rc = f.readInt32(word);
    // The closing sync is read even when the number failed; the first error is kept in rc and the
    // slot is left untouched.
    f.syncRecord(1);
    if (rc < 0) return rc;
    slot = word == -1 ? -1 : word - 100;
    return 0;
}

// Adds a texture table and a scratch folder to the fixture. The base SetUp must run first, since
// it resets the table that is installed here; the inherited TearDown removes it again.
class FaceRecords : public Faces {
protected:
    void SetUp() override {
        Faces::SetUp();
        vx::FaceTextureSeam seam{};
        seam.saveTexture = FakeSave;
        seam.loadTexture = FakeLoad;
        vx::InstallTextureSeam(seam);
    }
    // Writes all the faces' textures inside one outer record. load must read with the same key
    // number, version and order of faces, because nothing in the file is looked up by name here.
    std::string save(const std::vector<Vxc_FaceBase*>& faces, const char* name) {
        std::string p = dir / name;
        Vxc_KeyedFile f(p.c_str(), "wb", 10);
        f.setVersion(10);
        f.beginRecord(9);
        for (Vxc_FaceBase* face : faces) EXPECT_EQ(face->saveTexture(f), 0);
        f.endRecord(9);
        EXPECT_EQ(f.close(), 0);
        return p;
    }
    // Loads one texture per face; the first negative code, else 0.
    int32_t load(const std::string& p, const std::vector<Vxc_FaceBase*>& faces) {
        Vxc_KeyedFile f(p.c_str(), "rb", 10);
        if (!f.isOpen()) return -11;
        f.setVersion(10);
        f.syncRecord(1);
        for (Vxc_FaceBase* face : faces) {
            int32_t rc = face->loadTexture(f);
            if (rc < 0) return rc;
        }
        f.syncRecord(1);
        // An error kept by the file counts before the final check, which runs only if reading has
        // gone well so far.
        return f.status() < 0 ? f.status() : f.finishRead();
    }
    TempDir dir;
};

// Corner i gets (0.25i, 1 - 0.25i), for example (0.75, 0.25) at corner 3. Quarters are exact in
// binary, so the tests may compare them with ==.
std::unique_ptr<Vxc_StripFace> TexturedSquare(int32_t texture) {
    auto s = std::make_unique<Vxc_StripFace>(4, 1);
    s->beginRun();
    int i = 0;
    for (const Vec3& p : Square(0)) {
        s->addVertexNT(p, kUp, {0.25f * i, 1.0f - 0.25f * i, 0});
        ++i;
    }
    s->shrink();
    s->setTexture(texture);
    return s;
}

TEST_F(FaceRecords, RoundTripIsByteExact) {
    auto a = TexturedSquare(3);
    auto b = StripOf({Square(1)});
    auto c = TexturedSquare(7);
    std::string p1 = save({a.get(), b.get(), c.get()}, "one.vxs");

    // The targets have the saved faces' shapes but no texture, so the slots and coordinates
    // checked below must come from the file. The middle face stays untextured, which shows that a
    // face without a texture also keeps its place in the sequence.
    auto a2 = StripOf({Square(0)});
    auto b2 = StripOf({Square(1)});
    auto c2 = StripOf({Square(0)});
    ASSERT_EQ(load(p1, {a2.get(), b2.get(), c2.get()}), 0);
    EXPECT_EQ(a2->texture(), 3);
    EXPECT_EQ(b2->texture(), -1);
    EXPECT_EQ(c2->texture(), 7);
    EXPECT_TRUE(c2->texCoord(3) == (Vec3{0.75f, 0.25f, 0}));
    std::string p2 = save({a2.get(), b2.get(), c2.get()}, "two.vxs");
    // Equal bytes from the second save show that nothing was lost or altered, including what the
    // checks above do not look at.
    EXPECT_EQ(ReadWholeFile(p1), ReadWholeFile(p2));
}

TEST_F(FaceRecords, DamagedRecordsGiveNegativeCodes) {
    auto a = TexturedSquare(3);
    auto b = TexturedSquare(4);
    std::string whole = ReadWholeFile(save({a.get(), b.get()}, "good.vxs"));
    // Every shorter prefix fails cleanly.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        std::string p = dir.write("cut.vxs", whole.substr(0, n));
        auto a2 = StripOf({Square(0)});
        auto b2 = StripOf({Square(0)});
        EXPECT_LT(load(p, {a2.get(), b2.get()}), 0) << n;
    }
    // A coordinate count larger than the record holds is refused before
    // anything is allocated or read.
    {
        std::string p = dir / "count.vxs";
        Vxc_KeyedFile f(p.c_str(), "wb", 10);
        f.setVersion(10);
        f.beginRecord(9);
        FakeSave(f, 1);
        // The record carries one coordinate triple, while the call below asks for 1 << 30 of them.
        f.writeFloat3(0, 0, 0);
        f.endRecord(9);
        f.close();
        Vxc_KeyedFile r(p.c_str(), "rb", 10);
        r.setVersion(10);
        r.syncRecord(1);
        auto face = StripOf({Square(0)});
        EXPECT_EQ(face->loadTextureN(r, 1 << 30), vx::VXE_DAMAGED);
        // The refused load must leave the face as it was, even though the slot stored before the
        // coordinates was valid.
        EXPECT_EQ(face->texture(), -1);
    }
    // Without a texture table a texture record reads as damaged.
    vx::ResetTextureSeam();
    // good.vxs was written while the table was installed and loads in full with it, so the failure
    // comes from the missing table alone.
    auto a3 = StripOf({Square(0)});
    auto b3 = StripOf({Square(0)});
    EXPECT_EQ(load(dir / "good.vxs", {a3.get(), b3.get()}), vx::VXE_DAMAGED);
}

}  // namespace
