// The polygon patch and the plug-in polygon: splitting n-gons with their
// visible edges, building face meshes and outlines in pieces, normals,
// records, copies, the embedded plug-in file and the exports.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/file.h"
#include "geometry/cube.h"
#include "geometry/face_mesh.h"
#include "geometry/polygon.h"
#include "geometry/polygon_ex.h"
#include "geometry/primitive_kind.h"
#include "geometry/segment_list.h"
#include "geometry/shape_lookup.h"
#include "platform/cp932.h"
#include "render/color_index.h"
#include "base/gl_layer.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "support/built_faces.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"
#include "../common/owner_permissions.h"

using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

// The tests fill polygon patches with vertices, normals and faces, then check the split triangles,
// the built meshes and outlines, and the saved records. Vxc_PolygonEx is tested as such a patch
// with a kind number, a name, a text and the bytes of a file added. AddCircle, AddCubeQuads,
// AddLooseTriangles and FillSample supply the input, and ExpectSamePatch compares patches after a
// load or a clone. PolygonExports repeats part of this through the Vxi_ functions, which need an
// initialized library and a model holding three shapes.
void Quiet(const char*, const char*, void*) {}

// With this placement the local coordinates come out unchanged, so expected positions and volumes
// can be read straight from the vertices.
const PrimitiveTransform kUnit{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};

// Many tests provoke errors on purpose, so messages go to a handler that drops them until the test
// ends. GoogleTest makes a new fixture object for each test, so file names used in dir cannot
// clash between tests.
class Polygon : public ::testing::Test {
protected:
    void SetUp() override { Vxi_SetMessageHandler(Quiet, nullptr); }
    void TearDown() override { Vxi_SetMessageHandler(nullptr, nullptr); }
    TempDir dir;
};

// n vertices on a circle in the z = 0 plane, counter-clockwise from above.
void AddCircle(Vxc_Polygon& p, int32_t n) {
    // On an empty patch vertex k gets index k, and the tests use that to name corners by number.
    // Later vertices, like the tetrahedron tip in the outline test, follow at index n.
    for (int32_t k = 0; k < n; ++k) {
        double a = 2 * M_PI * k / n;
        p.addVertex(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f);
    }
}

// The unit cube as six quadrilaterals split by addPolygonFace.
void AddCubeQuads(Vxc_Polygon& p) {
    // The patch must be empty here: kFaceCorners numbers the cube's corners from 0, and these
    // numbers serve directly as vertex indices.
    for (int32_t c = 0; c < 8; ++c) {
        Vec3 v = Vxc_Cube::unitCorner(c);
        p.addVertex(v.x, v.y, v.z);
    }
    for (const auto& face : Vxc_Cube::kFaceCorners) ASSERT_GE(p.addPolygonFace(4, face, 0), 0);
}

// ---- splitting n-gons -------------------------------------------------------------------------

TEST_F(Polygon, SplitExamples) {
    struct Case {
        int32_t n;
        // Bit k hides the edge from corner k to the next one, so 0 shows the whole outline.
        int32_t edges;
        std::vector<std::vector<int32_t>> triangles;  // v0, v1, v2, edge bits
    };
    // The cuts zigzag across the polygon: 0-1-2, then 0-2-4, then 4-2-3 for five corners. Cuts are
    // marked hidden in both triangles beside them. In the quad, cut 0-2 is the third edge of the
    // first triangle (bit 4) and the first edge of the second (bit 1). Two corners give no
    // triangle and a result of 0.
    const Case cases[] = {
        {2, 0, {}},
        {3, 5, {{0, 1, 2, 5}}},
        {4, 0, {{0, 1, 2, 4}, {0, 2, 3, 1}}},
        {5, 0, {{0, 1, 2, 4}, {0, 2, 4, 3}, {4, 2, 3, 1}}},
        // Edge 1-2 hidden: only that edge, not edge 0-1 with it.
        {5, 2, {{0, 1, 2, 6}, {0, 2, 4, 3}, {4, 2, 3, 1}}},
    };
    for (const Case& c : cases) {
        Vxc_Polygon p;
        AddCircle(p, c.n);
        // The list holds five corners for the largest case; smaller cases pass a count that stops
        // earlier.
        const int32_t corners[] = {0, 1, 2, 3, 4};
        EXPECT_EQ(p.addPolygonFace(c.n, corners, c.edges), static_cast<int32_t>(c.triangles.size())) << c.n;
        ASSERT_EQ(p.faceCount(), static_cast<int32_t>(c.triangles.size())) << c.n;
        for (int32_t t = 0; t < p.faceCount(); ++t) {
            const auto& f = p.face(t);
            EXPECT_EQ((std::vector<int32_t>{f.v[0], f.v[1], f.v[2], f.edges}), c.triangles[t]) << c.n << " " << t;
        }
    }
}

TEST_F(Polygon, SplitKeepsExactlyTheVisibleOuterEdgesAndTheWinding) {
    for (int32_t n = 3; n <= 8; ++n) {
        // This goes through the hide masks of each size from 3 to 8 corners, 8 + 16 + ... + 256 =
        // 504 patches in all.
        for (int32_t mask = 0; mask < (1 << n); ++mask) {
            Vxc_Polygon p;
            AddCircle(p, n);
            std::vector<int32_t> corners, normals;
            for (int32_t k = 0; k < n; ++k) {
                corners.push_back(k);
                // Normal k is given to corner k, so in a correct split the two indices of a
                // triangle corner are equal.
                normals.push_back(p.addNormal(0, 0, static_cast<float>(k)));
            }
            ASSERT_EQ(p.addPolygonFaceN(n, corners.data(), normals.data(), mask), n - 2);
            // A cut left visible by mistake would show up in the first set and be absent from the
            // second. Pairs are stored smaller index first, so the direction in which a triangle
            // runs along an edge does not matter.
            std::set<std::pair<int32_t, int32_t>> visible, expected;
            double area = 0;
            for (int32_t t = 0; t < p.faceCount(); ++t) {
                const auto& f = p.face(t);
                for (int32_t k = 0; k < 3; ++k) {
                    EXPECT_EQ(f.n[k], f.v[k]) << "normal index follows its corner";
                    if (!(f.edges & (1 << k)))
                        visible.insert(std::minmax<int32_t>(f.v[k], f.v[(k + 1) % 3]));
                }
                Vec3 a = p.vertex(f.v[0]), b = p.vertex(f.v[1]), c = p.vertex(f.v[2]);
                // The z part of the cross product is twice the signed area. A positive value means
                // the triangle kept the counter-clockwise order of the circle.
                double z = vx::Vec3Cross(b - a, c - a).z;
                EXPECT_GT(z, 0) << "n " << n << " mask " << mask << " triangle " << t;
                area += z / 2;
            }
            // std::minmax returns references, here to k and to a temporary. That works because
            // insert copies the pair before the expression ends.
            for (int32_t k = 0; k < n; ++k)
                if (!(mask & (1 << k))) expected.insert(std::minmax<int32_t>(k, (k + 1) % n));
            EXPECT_EQ(visible, expected) << "n " << n << " mask " << mask;
            // The areas must add up to the whole n-gon of radius 1, for example 2 for n = 4. With
            // the winding checked above, this rules out gaps and overlaps.
            EXPECT_NEAR(area, n * 0.5 * std::sin(2 * M_PI / n), 1e-5) << n;
        }
    }
}

// ---- building operations ---------------------------------------------------------------------

TEST_F(Polygon, AppendsGrowReuseAndRefuseBadIndices) {
    // The index results depend on one another from here to the end of the test, so inserting an
    // append shifts the numbers that follow.
    Vxc_Polygon p;
    EXPECT_EQ(p.addVertexReuse(1, 2, 3), 0);
    EXPECT_EQ(p.addVertexReuse(4, 5, 6), 1);
    EXPECT_EQ(p.addVertexReuse(1, 2, 3), 0);
    EXPECT_EQ(p.addVertexReuse(-0.0f, 0, 0), 2);
    EXPECT_EQ(p.addVertexReuse(0, 0, 0), 2);  // -0 equals +0
    EXPECT_EQ(p.addVertex(1, 2, 3), 3);       // no search
    // Vertices 0 and 3 now have the same coordinates, and the search returns the first.
    EXPECT_EQ(p.addVertexReuse(1, 2, 3), 0);
    EXPECT_EQ(p.vertexCapacity(), 100);
    // This adds indices 4 to 100. The last one is the 101st vertex, so it no longer fits in 100
    // places and the array grows by another 100.
    for (int32_t i = 4; i < 101; ++i) p.addVertex(static_cast<float>(i), 0, 0);
    EXPECT_EQ(p.vertexCapacity(), 200);
    EXPECT_EQ(p.addVertexReuse(100, 0, 0), 100);

    // Faces: indices outside the arrays are refused with -3.
    vx::g_lastErrorCode = 0;
    // Index 101 is one past the last vertex, 100. The call returns -1, and the reason is left in
    // g_lastErrorCode.
    EXPECT_EQ(p.addFace(0, 1, 101, 0), -1);
    EXPECT_EQ(vx::g_lastErrorCode, vx::VXE_BAD_POSITION);
    // The arguments alternate vertex and normal for the three corners, followed by the edge bits.
    EXPECT_EQ(p.addFaceN(0, 0, 1, 0, 2, 0, 0), -1);  // no normals yet
    EXPECT_EQ(p.addNormal(0, 0, 1), 0);
    EXPECT_EQ(p.addFaceN(0, 0, 1, 0, 2, 0, 0), 0);
    EXPECT_EQ(p.addFace(0, 1, 2, 7), 1);
    // Corners that already exist are reused: (1, 2, 3) is vertex 0 and (4, 5, 6) is vertex 1. The
    // middle corner is new and becomes vertex 101, which makes 102 vertices for the shrink below.
    EXPECT_EQ(p.addTriangle({1, 2, 3}, {9, 9, 9}, {4, 5, 6}, 0), 2);
    EXPECT_EQ(p.face(2).v[1], 101);
    EXPECT_EQ(p.faceCount(), 3);
    EXPECT_EQ(p.faceCapacity(), 100);

    p.shrinkVertices();
    p.shrinkFaces();
    p.shrinkNormals();
    EXPECT_EQ(p.vertexCapacity(), 102);
    EXPECT_EQ(p.faceCapacity(), 3);
    EXPECT_EQ(p.normalCapacity(), 1);
    EXPECT_EQ(p.reserve(10, 500), 1);  // never below what it holds
    EXPECT_EQ(p.vertexCapacity(), 102);
    EXPECT_EQ(p.faceCapacity(), 500);

    // Coordinates: vertices added before get (0, 0); later ones keep step.
    EXPECT_FALSE(p.hasTexCoords());
    // The first vertex with coordinates gives the whole patch a coordinate array. Vertices that
    // were there already and those added later without coordinates read as (0, 0).
    EXPECT_EQ(p.addVertexUV(7, 7, 7, 0.25f, 0.75f), 102);
    EXPECT_EQ(p.addVertex(8, 8, 8), 103);
    float u = -1, v = -1;
    p.texCoord(102, u, v);
    EXPECT_EQ(std::make_pair(u, v), std::make_pair(0.25f, 0.75f));
    p.texCoord(5, u, v);
    EXPECT_EQ(std::make_pair(u, v), std::make_pair(0.0f, 0.0f));
    p.texCoord(103, u, v);
    EXPECT_EQ(std::make_pair(u, v), std::make_pair(0.0f, 0.0f));
}

TEST_F(Polygon, CountsStopAt65535) {
    Vxc_Polygon p;
    // The limit matches the 16-bit counts and indices used in the records. Growth in steps of 100
    // would overshoot to 65600, so the last step has to be cut to 65535.
    for (int32_t i = 0; i < 65535; ++i) ASSERT_EQ(p.addVertex(static_cast<float>(i), 0, 0), i);
    EXPECT_EQ(p.vertexCapacity(), 65535);
    vx::g_lastErrorCode = 0;
    // A refused append reports the limit and leaves the count as it was.
    EXPECT_EQ(p.addVertex(0, 0, 0), -1);
    EXPECT_EQ(vx::g_lastErrorCode, vx::VXE_COUNT_LIMIT);
    EXPECT_EQ(p.vertexCount(), 65535);
}

TEST_F(Polygon, FitToUnitBox) {
    Vxc_Polygon p;
    p.addVertex(10, 0, -5);
    p.addVertex(30, 0, 5);
    p.addVertex(20, 0, 0);
    p.addFace(0, 1, 2, 0);
    // The extents move from the vertices into the size: x spans 10 to 30, so the scale becomes 1 /
    // 20 = 0.05 and the size 20. y has no extent, and both values stay 1 there instead of dividing
    // by zero. The spare capacity is dropped as well.
    p.fitToUnitBox();
    EXPECT_NEAR(p.scale.x, 0.05f, 1e-7);
    EXPECT_EQ(p.scale.y, 1.0f);
    EXPECT_NEAR(p.scale.z, 0.1f, 1e-7);
    EXPECT_TRUE(p.transform.size == (Vec3{20, 1, 10}));
    EXPECT_EQ(p.vertexCapacity(), 3);
    EXPECT_EQ(p.faceCapacity(), 1);
    // The placed triangle keeps its own origin and its real extents.
    BuiltFaces b(p, p.transform);
    ASSERT_EQ(b.count, 1);
    // Vertex x = 10 passes through scale and size as 10 * 0.05 * 20 = 10, so fitting changes how
    // the patch is stored but not where it appears.
    EXPECT_NEAR(vx::Vec3Length(b[0].vertex(0) - Vec3{10, 0, -5}), 0, 1e-5);
    EXPECT_NEAR(vx::Vec3Length(b[0].vertex(1) - Vec3{30, 0, 5}), 0, 1e-5);

    Vxc_Polygon empty;  // nothing to measure: nothing changes
    empty.fitToUnitBox();
    EXPECT_TRUE(empty.scale == (Vec3{1, 1, 1}));
}

// ---- geometry ---------------------------------------------------------------------------------

TEST_F(Polygon, ClosedPatchEnclosesItsVolume) {
    struct Case {
        const char* name;
        PrimitiveTransform t;
        Vec3 scale;
    };
    const Case cases[] = {
        {"unit", kUnit, {1, 1, 1}},
        {"stretched and turned", {{3, -2, 1}, {30, 45, 60}, {2, 3, 4}}, {1, 1, 1}},
        {"scaled vertices", {{0, 0, 0}, {0, 0, 0}, {2, 2, 2}}, {0.5f, 2, 1}},
    };
    for (const Case& c : cases) {
        Vxc_Polygon p;
        AddCubeQuads(p);
        p.scale = c.scale;
        p.setBackFaceCulling(1);
        BuiltFaces b(p, c.t);
        ASSERT_EQ(b.count, 1) << c.name;
        const Vec3& s = c.t.size;
        // Vertex scale and size multiply, and the cube itself has volume 1. The last case gives (2
        // * 0.5) * (2 * 2) * (2 * 1) = 8; offset and rotation add nothing.
        double expected = double(s.x) * s.y * s.z * c.scale.x * c.scale.y * c.scale.z;
        EXPECT_NEAR(EnclosedVolume(b), expected, 1e-5 * expected) << c.name;
        EXPECT_EQ(p.cullBackFaces, 1) << c.name;
        // Flat normals: every corner's normal is its triangle's, turned.
        const auto& mesh = dynamic_cast<const Vxc_FaceMesh&>(b[0]);
        // Six sides of two triangles make 12 runs. The triangles of one side share the two corners
        // on their cut, but sides differ in normal and cannot share, which leaves 6 * 4 = 24
        // vertices.
        EXPECT_EQ(mesh.runCount(), 12) << c.name;
        EXPECT_EQ(b[0].vertexCount(), 24) << c.name;  // four corners of each side
    }
    // A texture with holes shows the back faces whatever the switch says.
    Vxc_Polygon p;
    AddCubeQuads(p);
    p.setBackFaceCulling(1);
    p.hasTransparentTexture = 1;
    BuiltFaces b(p, kUnit);
    EXPECT_EQ(p.cullBackFaces, 0);
}

// Triangles that share no vertex, in a row.
void AddLooseTriangles(Vxc_Polygon& p, int32_t n) {
    for (int32_t t = 0; t < n; ++t) {
        float x = static_cast<float>(t);
        // addVertex does not search for equal positions, so neighbours that touch still have
        // separate indices and the builder has nothing to merge.
        int32_t a = p.addVertex(x, 0, 0), b = p.addVertex(x + 1, 0, 0), c = p.addVertex(x, 1, 0);
        p.addFace(a, b, c, 0);
    }
}

TEST_F(Polygon, BigPatchesBuildInPiecesOf1362Triangles) {
    struct Case {
        int32_t triangles, meshes;
    };
    // The number of pieces is triangles / 1362 + 1 in whole numbers: 1361 gives 1, 1362 gives 2,
    // 2724 gives 3. An exact multiple therefore still gets one more piece, and an empty patch gets
    // one.
    for (const Case& c : {Case{0, 1}, Case{1361, 1}, Case{1362, 2}, Case{1363, 2}, Case{2724, 3}, Case{3000, 3}}) {
        Vxc_Polygon p;
        AddLooseTriangles(p, c.triangles);
        BuiltFaces b(p, kUnit);
        ASSERT_EQ(b.count, c.meshes) << c.triangles;
        int32_t runs = 0;
        for (int32_t i = 0; i < b.count; ++i) {
            const auto& mesh = dynamic_cast<const Vxc_FaceMesh&>(b[i]);
            EXPECT_LE(mesh.runCount(), 1362);
            // 4086 is 3 * 1362, the most that a full piece of triangles without shared corners can
            // need.
            EXPECT_LE(mesh.vertexCount(), 4086);
            runs += mesh.runCount();
        }
        EXPECT_EQ(runs, c.triangles);
        BuiltLines l(p, kUnit);
        ASSERT_EQ(l.count, c.meshes) << c.triangles;
        int32_t points = 0;
        for (int32_t i = 0; i < l.count; ++i) points += l.lists[i]->pointCount();
        // With no edge hidden a triangle gives three segments of two points. The outline is cut
        // into as many pieces as the faces.
        EXPECT_EQ(points, 6 * c.triangles);
    }
}

TEST_F(Polygon, OutlinesShowTheVisibleEdges) {
    Vxc_Polygon p;
    AddCircle(p, 3);
    p.addVertex(0, 0, 1);
    p.addFace(0, 1, 2, 0);
    p.addFace(0, 1, 3, 7);  // all hidden
    p.addFace(1, 2, 3, 5);  // only 1-2 shown
    const PrimitiveTransform t{{1, 2, 3}, {0, 0, 90}, {2, 2, 2}};
    BuiltLines l(p, t);
    ASSERT_EQ(l.count, 1);
    ASSERT_TRUE(dynamic_cast<Vxc_SegmentList*>(l.lists[0]));
    // The first face gives three segments, the second none and the third one, so four segments of
    // two points.
    ASSERT_EQ(l.lists[0]->pointCount(), 8);
    const vx::Matrix3 r = vx::MakeRotationMatrix(t.rotation);
    // Expected points use the same placement function as the library. The comparison is therefore
    // about which vertices are joined and in which order.
    auto placed = [&](int32_t v) { return Vxc_ShapeDef::localToParent(p.vertex(v), t, r); };
    // The last pair comes from face 1-2-3 with bits 5: bits 1 and 4 hide the edges 1-2 and 3-1,
    // and the edge between vertices 2 and 3 remains.
    const int32_t expected[8] = {0, 1, 1, 2, 2, 0, 2, 3};
    for (int32_t k = 0; k < 8; ++k) {
        Vec3 a = l.lists[0]->point(k), b = placed(expected[k]);
        EXPECT_NEAR(vx::Vec3Length(a - b), 0, 1e-5) << k;
    }
}

TEST_F(Polygon, SmoothingAveragesForTheBuildOnly) {
    // Two triangles folded along the edge 0-1.
    Vxc_Polygon p;
    p.addVertex(0, 0, 0);
    p.addVertex(1, 0, 0);
    p.addVertex(0, 1, 0);
    p.addVertex(0, -1, 1);
    p.addFace(0, 1, 2, 0);
    // The shared edge runs 1 to 0 here and 0 to 1 in the first triangle, so both triangles face
    // the same side of the fold.
    p.addFace(1, 0, 3, 0);
    {
        BuiltFaces flat(p, kUnit);
        ASSERT_EQ(flat.count, 1);
        EXPECT_EQ(flat[0].vertexCount(), 6);  // the shared corners differ in normal
        EXPECT_TRUE(flat[0].normal(0) == (Vec3{0, 0, 1}));
    }
    p.setSmoothing(1);
    {
        BuiltFaces smooth(p, kUnit);
        // Once both triangles have the same averaged normal at the fold, its two corners merge and
        // the six vertices become four.
        EXPECT_EQ(smooth[0].vertexCount(), 4);
        Vec3 second = vx::Vec3Normalized(vx::Vec3Cross(Vec3{-1, 0, 0}, Vec3{-1, -1, 1}));
        // The second triangle's normal is (0, 1, 1) / sqrt(2). Adding unit normals gives both
        // triangles equal weight although their areas differ; weighting by area would tilt the
        // result further towards y.
        Vec3 mean = vx::Vec3Normalized(Vec3{0, 0, 1} + second);
        EXPECT_NEAR(vx::Vec3Length(smooth[0].normal(0) - mean), 0, 1e-6);
        EXPECT_TRUE(smooth[0].normal(2) == (Vec3{0, 0, 1}));  // a corner of one triangle only
    }
    // The averages exist in the built mesh alone. If they were stored, the next build would start
    // from them.
    EXPECT_EQ(p.normalCount(), 0);

    // Stored normals stay as they are: switching smoothing off shows them again.
    Vxc_Polygon q;
    for (int32_t v = 0; v < 4; ++v) q.addVertex(p.vertex(v).x, p.vertex(v).y, p.vertex(v).z);
    q.addNormal(1, 0, 0);
    q.addNormal(0, 1, 0);
    q.addFaceN(0, 0, 1, 0, 2, 0, 0);
    q.addFaceN(1, 1, 0, 1, 3, 1, 0);
    q.setSmoothing(1);
    {
        BuiltFaces smooth(q, kUnit);
        // The two faces store (1, 0, 0) and (0, 1, 0) at vertex 0, and smoothing averages these
        // stored normals, not those of the triangles.
        EXPECT_NEAR(vx::Vec3Length(smooth[0].normal(0) - vx::Vec3Normalized({1, 1, 0})), 0, 1e-6);
    }
    EXPECT_EQ(q.normalCount(), 2);
    EXPECT_TRUE(q.normal(0) == (Vec3{1, 0, 0}));
    // The faces must still point at their own normals, or switching smoothing off could not bring
    // the earlier look back.
    EXPECT_EQ(q.face(1).n[0], 1);
    q.setSmoothing(0);
    BuiltFaces again(q, kUnit);
    EXPECT_TRUE(again[0].normal(0) == (Vec3{1, 0, 0}));
}

TEST_F(Polygon, TextureCoordinatesTravelWithTheCorners) {
    Vxc_Polygon p;
    p.addVertexUV(0, 0, 0, 0, 0);
    p.addVertexUV(1, 0, 0, 1, 0);
    p.addVertexUV(0, 1, 0, 0, 1);
    p.addFace(0, 1, 2, 0);
    BuiltFaces b(p, kUnit);
    ASSERT_NE(b[0].texCoordArray(), nullptr);
    EXPECT_TRUE(b[0].texCoord(1) == (Vec3{1, 0, 0}));
    EXPECT_TRUE(b[0].texCoord(2) == (Vec3{0, 1, 0}));

    // A clone takes the vertices without their texture coordinates and with no spare capacity.
    std::unique_ptr<Vxc_ShapeDef> copy(p.clone());
    auto* c = dynamic_cast<Vxc_Polygon*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->hasTexCoords());
    EXPECT_EQ(c->vertexCount(), 3);
    EXPECT_EQ(c->vertexCapacity(), 3);
}

// ---- records --------------------------------------------------------------------------------

void FillSample(Vxc_Polygon& p) {
    // The sample mixes faces with and without given normals and turns both switches on, so a field
    // dropped by a save, a load or a clone differs from that of an empty patch.
    p.transform = {{1, 2, 3}, {10, 20, 30}, {4, 5, 6}};
    p.unitScale = 2.0f;
    // A tetrahedron and one triangle with stored normals.
    for (const Vec3& v : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) p.addVertex(v.x, v.y, v.z);
    for (const auto& f : {std::vector<int32_t>{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}})
        p.addPolygonFace(3, f.data(), 0);
    p.addNormal(0, 0, 1);
    p.addNormal(0, 1, 0);
    // The edge value has bits above the three that hide edges. They have to survive a round trip
    // as well.
    p.addFaceN(0, 1, 1, 0, 2, 1, 0x1234);
    p.scale = {0.5f, 2, 1};
    p.setSmoothing(1);
    p.setBackFaceCulling(1);
}

// Placement, capacity, texture coordinates and the culling switch are not compared, since loaded
// patches may rightly differ there; callers check those they care about. The ASSERTs on the counts
// keep the loops in range but leave this helper only, so the calling test goes on.
void ExpectSamePatch(const Vxc_Polygon& a, const Vxc_Polygon& b) {
    ASSERT_EQ(a.vertexCount(), b.vertexCount());
    ASSERT_EQ(a.normalCount(), b.normalCount());
    ASSERT_EQ(a.faceCount(), b.faceCount());
    for (int32_t i = 0; i < a.vertexCount(); ++i) EXPECT_TRUE(a.vertex(i) == b.vertex(i));
    for (int32_t i = 0; i < a.normalCount(); ++i) EXPECT_TRUE(a.normal(i) == b.normal(i));
    for (int32_t i = 0; i < a.faceCount(); ++i)
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(a.face(i).v[k], b.face(i).v[k]);
            EXPECT_EQ(a.face(i).n[k], b.face(i).n[k]);
            EXPECT_EQ(a.face(i).edges, b.face(i).edges);
        }
    EXPECT_TRUE(a.scale == b.scale);
    EXPECT_EQ(a.smoothing(), b.smoothing());
}

TEST_F(Polygon, RecordRoundTripAndDamagedRecords) {
    Vxc_Polygon p;
    FillSample(p);
    // The extra vertex gives the patch texture coordinates, which the record does not hold: they
    // must be gone after the load while the vertex itself stays.
    p.addVertexUV(9, 9, 9, 0.5f, 0.5f);
    for (int32_t version : {10, 8}) {
        std::string path = dir / ("patch" + std::to_string(version));
        ASSERT_EQ(SavePrimitive(p, path, version), 0);
        const std::string whole = ReadWholeFile(path);
        Vxc_Polygon back;
        ASSERT_EQ(LoadPrimitive(back, path, version), 0) << version;
        ExpectSamePatch(p, back);
        // The source had this switch on. It is not part of the record, so a loaded patch starts
        // with 0.
        EXPECT_EQ(back.backFaceCulling(), 0);
        EXPECT_FALSE(back.hasTexCoords());
        EXPECT_EQ(back.vertexCapacity(), back.vertexCount());
        EXPECT_EQ(back.faceCapacity(), back.faceCount());
        EXPECT_EQ(back.normalCapacity(), 2);
        if (version == 10) {
            EXPECT_TRUE(back.transform.size == p.transform.size);
        }
        std::string again = dir / "again";
        // Saving the loaded patch must give the same bytes, which also covers fields that have no
        // check of their own here.
        ASSERT_EQ(SavePrimitive(back, again, version), 0);
        EXPECT_EQ(ReadWholeFile(again), whole) << version;

        // The record is cut at each length from 0 to one byte short of the end, and each cut must
        // give a negative code.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            Vxc_Polygon q;
            EXPECT_LT(LoadPrimitive(q, dir.write("cut", whole.substr(0, n)), version), 0) << version << " " << n;
        }
        // Any byte damaged: a code, or a patch that builds.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            std::string bytes = whole;
            bytes[n] = static_cast<char>(~bytes[n]);
            Vxc_Polygon q;
            if (LoadPrimitive(q, dir.write("bad", bytes), version) == 0) {
                BuiltFaces b(q, kUnit);
                BuiltLines l(q, kUnit);
            }
        }
    }
}

TEST_F(Polygon, IndicesOutsideTheRecordAreRefused) {
    // A face record naming vertex 9 of 3 vertices (or normal 5 of 1).
    for (int32_t which : {0, 1}) {
        std::string path = dir / "bad";
        {
            // The block closes the file before it is read back. The empty record supplies a valid
            // beginning, so just the patch fields have to be written by hand.
            Vxc_File f(path.c_str(), "wb");
            Vxc_Polygon p;
            p.saveFileV8(f);  // an empty patch: ... vertex count 0, normals 0, faces 0, smoothing, -1 x 3
            ASSERT_EQ(f.close(), 0);
        }
        std::string bytes = ReadWholeFile(path);
        // Cut the empty patch fields and write our own.
        bytes.resize(bytes.size() - (2 + 2 + 2 + 4 + 12));
        // Values are appended as they lie in memory, so the test expects the byte order of the
        // machine to be that of the record.
        auto u16 = [&bytes](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
        auto f32 = [&bytes](float v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
        u16(3);
        for (int32_t k = 0; k < 9; ++k) f32(static_cast<float>(k));
        u16(1);
        f32(0), f32(0), f32(1);
        u16(1);
        // A face record is seven 16-bit words: three vertices, three normals and the edge bits.
        // The first pass puts 9 in the second vertex, the second pass puts 5 in the second normal.
        for (uint16_t v : {uint16_t(0), uint16_t(which == 0 ? 9 : 1), uint16_t(2), uint16_t(0),
                           uint16_t(which == 1 ? 5 : 0), uint16_t(0), uint16_t(0)})
            u16(v);
        for (int32_t w : {0, -1, -1, -1}) bytes.append(reinterpret_cast<const char*>(&w), 4);
        Vxc_Polygon q;
        EXPECT_EQ(LoadPrimitive(q, dir.write("bad", bytes), 8), vx::VXE_DAMAGED) << which;
        // The face must not stay behind after the refusal, as a build would then use its bad
        // index.
        EXPECT_EQ(q.faceCount(), 0);

        // The same with good indices loads.
        bytes[bytes.size() - 16 - 14 + 2] = 1;
        // The record ends in 14 bytes of face and 16 bytes of smoothing and reserved words. Offset
        // 2 in the face is the second vertex and offset 8 the second normal. Writing the low byte
        // is enough because the high byte is already 0.
        bytes[bytes.size() - 16 - 14 + 8] = 0;
        Vxc_Polygon good;
        EXPECT_EQ(LoadPrimitive(good, dir.write("good", bytes), 8), 0) << which;
        EXPECT_EQ(good.faceCount(), 1);
    }
}

// ---- plug-in polygon ---------------------------------------------------------------------------

// Bytes that look like record markers and hold zeros.
const std::string kPluginFile = std::string("%YEK09AA\0\x01\xff%KEY10AB\r\n", 22) + "end";

TEST_F(Polygon, PluginRecordLayout) {
    Vxc_PolygonEx p;
    std::string file = dir.write("param.dat", "0123456789");
    ASSERT_EQ(p.setObject(3, "A", nullptr, file.c_str()), 0);
    std::string path = dir / "plain";
    {
        Vxc_File f(path.c_str(), "wb");  // the plain stream: no padding
        f.setVersion(10);
        ASSERT_EQ(p.saveFile(f), 0);
        ASSERT_EQ(f.close(), 0);
    }
    std::string tail;
    auto i32 = [&tail](int32_t v) { tail.append(reinterpret_cast<const char*>(&v), 4); };
    // The order is kind, name length and name, text length and text, data length and data. A null
    // text is written as length 0, and three words of -1 close the record.
    i32(3), i32(1), tail += "A", i32(0), i32(10), tail += "0123456789";
    i32(-1), i32(-1), i32(-1);
    std::string whole = ReadWholeFile(path);
    // This keeps the subtraction in the next line from wrapping around on a record that is too
    // short.
    ASSERT_GT(whole.size(), tail.size());
    EXPECT_EQ(whole.substr(whole.size() - tail.size()), tail);

    // A new plug-in polygon saves kind -1 and no items.
    Vxc_PolygonEx none;
    ASSERT_EQ(SavePrimitive(none, path, 10), 0);
    Vxc_PolygonEx back;
    // The target is filled first, so the checks below prove that loading clears old items and does
    // not just leave defaults in place.
    back.setObject(4, "x", "y", nullptr);
    ASSERT_EQ(LoadPrimitive(back, path, 10), 0);
    EXPECT_EQ(back.kind(), -1);
    EXPECT_FALSE(back.name().has_value());
    EXPECT_FALSE(back.text().has_value());
}

TEST_F(Polygon, PluginItemsRoundTripByteExact) {
    // The content includes zero bytes. It has to be compared as std::string with its length, since
    // a C string would end at the first zero.
    const std::string file = dir.write("param.dat", kPluginFile);
    struct Case {
        int32_t kind;
        const char* name;
        const char* text;
        bool withFile;
    };
    // Kind 0 is a plug-in like any other: its file is kept too.
    for (const Case& c : {Case{3, "A", nullptr, true}, Case{0, "zero", "t", true}, Case{7, nullptr, "", false}}) {
        Vxc_PolygonEx p;
        p.addVertex(0, 0, 0), p.addVertex(1, 0, 0), p.addVertex(0, 1, 0);
        p.addFace(0, 1, 2, 1);
        ASSERT_EQ(p.setObject(c.kind, c.name, c.text, c.withFile ? file.c_str() : nullptr), 0);
        EXPECT_EQ(p.data(), c.withFile ? kPluginFile : "");
        for (int32_t version : {10, 9}) {
            std::string path = dir / "ex";
            ASSERT_EQ(SavePrimitive(p, path, version), 0);
            const std::string whole = ReadWholeFile(path);
            Vxc_PolygonEx back;
            ASSERT_EQ(LoadPrimitive(back, path, version), 0) << c.kind;
            ExpectSamePatch(p, back);
            EXPECT_EQ(back.kind(), c.kind);
            EXPECT_EQ(back.name().value_or("<none>"), c.name ? c.name : vx::Sjis("名称なし"));
            EXPECT_EQ(back.text().value_or(""), c.text ? c.text : "");
            EXPECT_EQ(back.data(), p.data());
            std::string again = dir / "again";
            ASSERT_EQ(SavePrimitive(back, again, version), 0);
            EXPECT_EQ(ReadWholeFile(again), whole) << c.kind;
            // Written back out byte for byte.
            std::string out = dir / "out.dat";
            int32_t kind = -5;
            const char* name = nullptr;
            const char* text = nullptr;
            // The output file still holds the bytes of the earlier cases when kind 7 runs without
            // data, so getObject must not leave the old contents there.
            EXPECT_EQ(back.getObject(kind, name, text, out.c_str()), 0);
            EXPECT_EQ(ReadWholeFile(out), p.data());
            EXPECT_EQ(kind, c.kind);

            // The sweep over the bytes writes two files per position, so it runs for one kind and
            // one version.
            if (c.kind != 3 || version != 10) continue;
            for (std::size_t n = 0; n < whole.size(); ++n) {
                Vxc_PolygonEx q;
                EXPECT_LT(LoadPrimitive(q, dir.write("cut", whole.substr(0, n)), version), 0) << n;
                std::string bytes = whole;
                bytes[n] = static_cast<char>(~bytes[n]);
                // The result is ignored because some damaged bytes still make a readable record.
                // What counts is that the load returns.
                LoadPrimitive(q, dir.write("bad", bytes), version);
            }
        }
    }
}

TEST_F(Polygon, OlderKindZeroRecordsReadAsNoPlugin) {
    // A record whose kind 0 is followed by the reserved words only.
    Vxc_PolygonEx p;
    FillSample(p);
    std::string path = dir / "old";
    {
        Vxc_KeyedFile f(path.c_str(), "wb", 10);
        f.setVersion(10);
        f.beginRecord(9);
        // The qualified name bypasses the virtual call, so the patch part is written without the
        // plug-in items.
        p.Vxc_Polygon::saveFile(f);
        f.writeInt32(0);
        // Where a current record has the name length, this one has -1. That lets the reader tell
        // it from a real plug-in of kind 0, whose items are kept.
        for (int32_t k = 0; k < 3; ++k) f.writeInt32(-1);
        f.endRecord(9);
        ASSERT_EQ(f.close(), 0);
    }
    Vxc_PolygonEx back;
    // Old items in the target must be cleared by the load, just as with a record that has no
    // plug-in.
    back.setObject(5, "n", "t", nullptr);
    ASSERT_EQ(LoadPrimitive(back, path, 10), 0);
    EXPECT_EQ(back.kind(), -1);
    EXPECT_FALSE(back.name().has_value());
    ExpectSamePatch(p, back);

    // Version 8 holds the patch alone.
    p.setObject(2, "n", nullptr, nullptr);
    ASSERT_EQ(SavePrimitive(p, path, 8), 0);
    Vxc_Polygon plain;
    FillSample(plain);
    ASSERT_EQ(SavePrimitive(plain, dir / "patch8", 8), 0);
    // Kind and name set just before do not reach version 8: the bytes equal those of a plain patch
    // filled in the same way.
    EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(dir / "patch8"));
    Vxc_PolygonEx v8;
    ASSERT_EQ(LoadPrimitive(v8, path, 8), 0);
    EXPECT_EQ(v8.kind(), -1);
    ExpectSamePatch(p, v8);
}

TEST_F(Polygon, PluginClonesOwnTheirItems) {
    Vxc_PolygonEx p;
    FillSample(p);
    std::string file = dir.write("param.dat", kPluginFile);
    p.setObject(4, "name", "text", file.c_str());
    std::unique_ptr<Vxc_ShapeDef> copy(p.clone());
    auto* c = dynamic_cast<Vxc_PolygonEx*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->typeId(), 11);
    ExpectSamePatch(p, *c);
    // A clone keeps the culling switch, unlike a patch that went through a record.
    EXPECT_EQ(c->backFaceCulling(), 1);
    // Replacing the items of the original shows that the clone has its own copies. The same call
    // turns the original's null name into the placeholder, removes its text and empties its data.
    p.setObject(9, nullptr, nullptr, nullptr);
    EXPECT_EQ(c->kind(), 4);
    EXPECT_EQ(*c->name(), "name");
    EXPECT_EQ(*c->text(), "text");
    EXPECT_EQ(c->data(), kPluginFile);
    EXPECT_EQ(*p.name(), vx::Sjis("名称なし"));
    EXPECT_FALSE(p.text().has_value());
    EXPECT_EQ(p.data(), "");

    // A missing file or a folder gives no data, and no error.
    EXPECT_EQ(p.setObject(1, "n", nullptr, (dir / "missing").c_str()), 0);
    EXPECT_EQ(p.data(), "");
    EXPECT_EQ(p.setObject(1, "n", nullptr, dir.path().c_str()), 0);
    EXPECT_EQ(p.data(), "");
}

// ---- exports -----------------------------------------------------------------------------------

class PolygonExports : public Polygon {
protected:
    // The library is initialized before the recording backend goes in, and models and shapes are
    // created after both. TearDown terminates the library while that backend is still installed
    // and then restores the real one.
    void SetUp() override {
        Polygon::SetUp();
        ASSERT_EQ(Vxi_Initialize(), 0);
        vx::gl::InstallRecordingBackend();
        model = Vxi_CreateModel();
        patch = Vxi_CreateShape(model, vx::kShapePolygon);
        plugin = Vxi_CreateShape(model, vx::kShapePolygonEx);
        box = Vxi_CreateShape(model, vx::kShapeBox);
        ASSERT_GE(model, 0);
        // Shape positions 0, 1 and 2 are fixed here. The tests rely on this when they use 5 or 9
        // as a shape that does not exist.
        ASSERT_EQ(std::vector<int32_t>({patch, plugin, box}), std::vector<int32_t>({0, 1, 2}));
    }
    void TearDown() override {
        Vxi_Terminate();
        vx::gl::InstallRealBackend();
        Polygon::TearDown();
    }
    // There is no check of the pointer, so pass positions of existing shapes.
    Vxc_Shape& shape(int32_t s) { return *vx::ModelAt(model)->shape(s); }
    // Strings returned by the exports belong to the caller. Take copies the text, frees it and
    // clears the pointer, so the variable can be passed to the next call; a null pointer gives an
    // empty string.
    static std::string Take(char*& s) {
        std::string r = s ? std::string(s, static_cast<std::size_t>(Vxi_StringLength(s))) : std::string();
        Vxi_FreeString(s);
        s = nullptr;
        return r;
    }
    int32_t model = -1, patch = -1, plugin = -1, box = -1;
};

TEST_F(PolygonExports, SwitchesMarkTheShapeOnlyWhenTheyChange) {
    for (int32_t s : {patch, plugin}) {
        struct Step {
            int32_t smoothing, backFaces;
            bool marks;
        };
        // A new shape has both switches off, so setting 0, 0 changes nothing and leaves the mark
        // at 0. The third step repeats the second and must not mark either; the last changes one
        // switch and must.
        for (const Step& step : {Step{0, 0, false}, Step{1, 0, true}, Step{1, 0, false}, Step{1, 1, true}}) {
            // The mark stays set until something clears it, so it is reset before each step.
            shape(s).rebuildMark = 0;
            EXPECT_EQ(Vxi_SetPolygonParameter(model, s, step.smoothing, step.backFaces), 0);
            EXPECT_EQ(shape(s).rebuildMark, step.marks ? 1 : 0) << s;
            int32_t a = -1, b = -1;
            EXPECT_EQ(Vxi_GetPolygonParameter(model, s, &a, &b), 0);
            EXPECT_EQ(std::make_pair(a, b), std::make_pair(step.smoothing, step.backFaces));
        }
    }
    int32_t a = 0, b = 0;
    EXPECT_EQ(Vxi_GetPolygonParameter(model, box, &a, &b), vx::VXE_BAD_KIND);
    EXPECT_EQ(Vxi_SetPolygonParameter(model, box, 1, 1), vx::VXE_BAD_KIND);
    // A position without a shape and a missing output pointer both give VXE_BAD_POSITION. A shape
    // of another kind and a model that does not exist have codes of their own.
    EXPECT_EQ(Vxi_GetPolygonParameter(model, 9, &a, &b), vx::VXE_BAD_POSITION);
    EXPECT_EQ(Vxi_GetPolygonParameter(model, patch, nullptr, &b), vx::VXE_BAD_POSITION);
    EXPECT_EQ(Vxi_SetPolygonParameter(7, 0, 1, 1), vx::VXE_BAD_INDEX);
}

TEST_F(PolygonExports, PluginItemsThroughTheExports) {
    const std::string file = dir.write("param.dat", kPluginFile);
    EXPECT_EQ(Vxi_GetPluginID(model, plugin), -1);  // never set
    // A shape that is no plug-in polygon answers -1, the same as one that was never given an item.
    EXPECT_EQ(Vxi_GetPluginID(model, box), -1);
    EXPECT_EQ(Vxi_GetPluginID(model, 5), vx::VXE_BAD_POSITION);
    EXPECT_EQ(vx::g_lastErrorCode, vx::VXE_BAD_POSITION);

    ASSERT_EQ(Vxi_SetPlugin(model, plugin, 2, nullptr, nullptr, file.c_str()), 0);
    EXPECT_EQ(Vxi_GetPluginID(model, plugin), 2);
    // A successful call clears the error left by the bad position above, so callers can read the
    // global after each call.
    EXPECT_EQ(vx::g_lastErrorCode, 0);
    int32_t kind = -9;
    char* name = nullptr;
    char* text = nullptr;
    std::string out = dir / "back.dat";
    ASSERT_EQ(Vxi_GetPlugin(model, plugin, &kind, &name, &text, out.c_str()), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(Take(name), vx::Sjis("名称なし"));
    EXPECT_EQ(Take(text), "");
    EXPECT_EQ(ReadWholeFile(out), kPluginFile);

    // A box: nothing stored, nothing written, empty strings.
    EXPECT_EQ(Vxi_SetPlugin(model, box, 4, "n", "t", file.c_str()), 0);
    std::string none = dir / "none.dat";
    // The odd start value shows whether the call writes to kind; for a box it must leave it alone.
    kind = -9;
    name = nullptr;
    ASSERT_EQ(Vxi_GetPlugin(model, box, &kind, &name, &text, none.c_str()), 0);
    EXPECT_EQ(kind, -9);
    EXPECT_EQ(Take(name), "");
    EXPECT_EQ(Take(text), "");
    // A missing file and an empty one both read as an empty string, so access is needed to prove
    // that no file was created.
    EXPECT_FALSE(ReadWholeFile(none).size() || access(none.c_str(), F_OK) == 0);
    EXPECT_EQ(Vxi_SetPlugin(9, 0, 1, "n", "t", nullptr), vx::VXE_BAD_INDEX);
}

TEST_F(PolygonExports, FailedWriteBackReturnsItsError) {
    ASSERT_EQ(Vxi_SetPlugin(model, plugin, 1, "n", "t", dir.write("p.dat", "new contents").c_str()), 0);
    int32_t kind = 0;
    char* name = nullptr;
    char* text = nullptr;
    // A folder that does not exist.
    EXPECT_EQ(Vxi_GetPlugin(model, plugin, &kind, &name, &text, (dir / "no/such/folder/p.dat").c_str()),
              vx::VXE_CANNOT_OPEN);
    EXPECT_EQ(vx::g_lastErrorCode, vx::VXE_CANNOT_OPEN);
    // Name and text are handed out even though the file could not be written, so the caller has to
    // free them after an error too.
    EXPECT_EQ(Take(name), "n");
    Take(text);
    // A folder where nothing may be created, and a write cut short by the
    // file-size limit, leave the old file whole (both bind root as well).
    for (const bool locked : {true, false}) {
        const std::string folder = dir.mkdirs(locked ? "locked" : "limited");
        const std::string old = dir.write(locked ? "locked/p.dat" : "limited/p.dat", "old contents");
        {
            // Both guards end with this block, the limit first. The chmod, the read and the next
            // dir.write therefore run under normal conditions.
            ScopedOwnerPermissions owner;
            std::optional<ScopedFileSizeLimit> limit;
            if (locked) {
                ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
            } else {
                // Four bytes is less than the 12 of "new contents", so the write starts and then
                // fails part way.
                limit.emplace(4);
            }
            EXPECT_LT(Vxi_GetPlugin(model, plugin, &kind, &name, &text, old.c_str()), 0) << locked;
        }
        // The folder becomes writable again so that the temporary directory can be removed.
        chmod(folder.c_str(), 0700);
        EXPECT_EQ(ReadWholeFile(old), "old contents") << locked;
        Take(name);
        Take(text);
    }
}

// ---- shape records of every kind built here ------------------------------------------------------

TEST_F(PolygonExports, ShapeRecordsOfEachKindSaveLoadSaveByteExact) {
    auto* p = dynamic_cast<Vxc_Polygon*>(shape(patch).primitive());
    auto* x = dynamic_cast<Vxc_PolygonEx*>(shape(plugin).primitive());
    ASSERT_TRUE(p && x);
    FillSample(*p);
    FillSample(*x);
    x->setObject(6, "plug", "text", dir.write("param.dat", kPluginFile).c_str());
    // Sphere and cylinder get values for each of their parameters, so a field lost in the record
    // changes what the second save writes.
    int32_t sphere = Vxi_CreateShape(model, vx::kShapeSphere);
    int32_t cylinder = Vxi_CreateShape(model, vx::kShapeCylinder);
    const float lat1 = 60, lat2 = -30, s = 10, e = 200, ratio = 0.25f;
    ASSERT_EQ(Vxi_SetSphereParameter(model, sphere, 6, 12, &lat1, &lat2, &s, &e, 1), 0);
    ASSERT_EQ(Vxi_SetCylinderParameter(model, cylinder, &ratio, 9, &s, &e, 1), 0);
    const float pos[3] = {1, 2, 3}, rot[3] = {0, 0, 30}, size[3] = {2, 3, 4};
    for (int32_t i = 0; i < Vxi_GetShapeNum(model); ++i) ASSERT_EQ(Vxi_SetShapeOffset(model, i, pos, rot, size), 0);

    // Shapes are loaded into a second model, which leaves the positions and contents of the first
    // untouched while it is being saved.
    int32_t other = Vxi_CreateModel();
    for (int32_t i : {patch, plugin, sphere, cylinder}) {
        auto save = [&](Vxc_Shape& sh, const std::string& path) {
            // Colour numbers collected by an earlier save or load could change the bytes written.
            // Clearing them gives both saves the same starting point.
            vx::g_colorIndex.clearNumbers();
            Vxc_KeyedFile f(path.c_str(), "wb", 10);
            f.setVersion(10);
            EXPECT_EQ(sh.saveFile(f), 0);
            // The file has to be closed before it is read back, or buffered bytes could be
            // missing.
            EXPECT_EQ(f.close(), 0);
            return ReadWholeFile(path);
        };
        std::string first = save(shape(i), dir / "shape");
        vx::g_colorIndex.clearNumbers();
        Vxc_KeyedFile in((dir / "shape").c_str(), "rb", 10);
        in.setVersion(10);
        // The result is the position of the new shape in the other model, or a negative code, so
        // it is checked before use as an index.
        int32_t back = Vxc_Shape::loadFile(in, other);
        ASSERT_GE(back, 0) << i;
        EXPECT_EQ(in.finishRead(), 0);
        Vxc_Shape& loaded = *vx::ModelAt(other)->shape(back);
        EXPECT_EQ(loaded.kind(), shape(i).kind());
        EXPECT_EQ(loaded.faceCount(), shape(i).faceCount()) << i;
        // Comparing whole files covers the fields of the shape and of its primitive together,
        // beyond the kind and face count checked above.
        EXPECT_EQ(save(loaded, dir / "again"), first) << "kind " << shape(i).kind();
    }
}

}  // namespace
