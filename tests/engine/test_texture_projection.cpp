// Texture-coordinate projection of faces: each method and axis on known
// points, repeat counts against sizes, reversals, rotations, the seam of
// the cylinder, box planes by normal, and the cases without a plane or with
// a flat extent.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/face_mesh.h"
#include "geometry/matrix.h"
#include "geometry/texture_projection.h"
#include "render/texture_index.h"

using vx::Vec3;
using vx::TextureMapping;

namespace {

struct UV {
    float u, v;
};

// One polygon of the points, every vertex with the normal.
Vxc_FaceMesh MakeFace(const std::vector<Vec3>& pts, const Vec3& normal) {
    Vxc_FaceMesh f(static_cast<uint16_t>(pts.size()), static_cast<int32_t>(pts.size()) + 1);
    f.beginRun();
    for (const Vec3& p : pts) f.appendVertex(p, normal);
    // appendVertex does not index: add the run by hand.
    for (int32_t i = 0; i < static_cast<int32_t>(pts.size()); ++i) f.addIndex(i);
    f.calcBounds();
    return f;
}

std::vector<UV> Project(const TextureMapping& m, const std::vector<Vec3>& pts, const Vec3& normal, const Vec3& lo,
                        const Vec3& hi, const vx::Matrix4* frame = nullptr) {
    Vxc_FaceMesh f = MakeFace(pts, normal);
    f.projectTexture(m, lo, hi, frame);
    std::vector<UV> out;
    for (int32_t i = 0; i < f.vertexCount(); ++i) {
        Vec3 t = f.texCoord(i);
        EXPECT_EQ(t.z, 0.0f);
        out.push_back({t.x, t.y});
    }
    return out;
}

TextureMapping Map(int32_t projection, int32_t axis, float su = 1, float sv = 1, int32_t flip = 0, float rot = 0) {
    return {projection, axis, su, sv, flip, rot};
}

const Vec3 kUp{0, 0, 1};
// The 2 x 2 square in the x-y plane, counter-clockwise from the origin.
const std::vector<Vec3> kSquareXY = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
const std::vector<Vec3> kSquareXZ = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
const std::vector<Vec3> kSquareYZ = {{0, 0, 0}, {0, 2, 0}, {0, 2, 2}, {0, 0, 2}};
const Vec3 kO{0, 0, 0}, k2{2, 2, 2};

float Deg(float d) { return d * 3.14159265358979f / 180.0f; }

struct Case {
    std::string name;
    TextureMapping m;
    std::vector<Vec3> pts;
    Vec3 normal;
    Vec3 lo, hi;
    std::vector<UV> expected;
};

}  // namespace

TEST(TextureProjection, KnownPointsPerMethodAndAxis) {
    const std::vector<Vec3> tri = {{0, 0, 0}, {0.25f, 0.5f, 0}, {0.75f, 0.25f, 0}};
    const Vec3 unitHi{1, 1, 0};
    const std::vector<Case> cases = {
        {"planar Z", Map(0, 0), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"planar Z, v reversed", Map(0, 0, 1, 1, 2), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"planar Z, two repeats, u reversed", Map(0, 0, 2, 1, 1), kSquareXY, kUp, kO, {2, 2, 0},
         {{2, 1}, {0, 1}, {0, 0}, {2, 0}}},
        {"planar Y", Map(0, 1), kSquareXZ, {0, -1, 0}, kO, {2, 0, 2}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"planar X", Map(0, 2), kSquareYZ, {1, 0, 0}, kO, {0, 2, 2}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        // Four repeats over 2 units and an image of 0.5 units agree.
        {"planar, four repeats", Map(0, 0, 4, 4), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 4}, {4, 4}, {4, 0}, {0, 0}}},
        {"planar by size 0.5", Map(4, 0, 0.5f, 0.5f), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 4}, {4, 4}, {4, 0}, {0, 0}}},
        {"planar by size, v reversed", Map(4, 0, 0.5f, 0.5f, 2), kSquareXY, kUp, kO, {2, 2, 0},
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
        {"planar by size Y", Map(4, 1, 1, 1), kSquareXZ, {0, -1, 0}, kO, {2, 0, 2}, {{0, 2}, {2, 2}, {2, 0}, {0, 0}}},
        {"planar by size X", Map(4, 2, 1, 1), kSquareYZ, {1, 0, 0}, kO, {0, 2, 2}, {{0, 2}, {2, 2}, {2, 0}, {0, 0}}},
        // Rotations of (0,0) (0.25,0.5) (0.75,0.25), then the shift to >= 0.
        {"rotation 0", Map(0, 0, 1, 1, 2, 0), tri, kUp, kO, unitHi, {{0, 0}, {0.25f, 0.5f}, {0.75f, 0.25f}}},
        {"rotation 90", Map(0, 0, 1, 1, 2, 90), tri, kUp, kO, unitHi, {{0, 0.75f}, {0.5f, 0.5f}, {0.25f, 0}}},
        {"rotation 180", Map(0, 0, 1, 1, 2, 180), tri, kUp, kO, unitHi, {{0.75f, 0.5f}, {0.5f, 0}, {0, 0.25f}}},
        {"rotation 270", Map(0, 0, 1, 1, 2, 270), tri, kUp, kO, unitHi, {{0.5f, 0}, {0, 0.25f}, {0.25f, 0.75f}}},
        {"rotation 45 acts not", Map(0, 0, 1, 1, 2, 45), tri, kUp, kO, unitHi, {{0, 0}, {0.25f, 0.5f}, {0.75f, 0.25f}}},
        // Box: the dominant normal component picks the plane; u runs backwards
        // on faces looking down -Z, +Y and -X.
        {"box, Z down", Map(3, 0), kSquareXY, {0, 0, -1}, kO, k2, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        {"box, tie counts as Z", Map(3, 0), kSquareXY, {0.5f, 0.5f, 0.5f}, kO, k2, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"box, Y", Map(3, 0), kSquareXZ, {0, 1, 0}, kO, k2, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        {"box, X", Map(3, 0), kSquareYZ, {-1, 0, 0}, kO, k2, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        {"box by size, Z", Map(7, 0), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 3}, {2, 3}, {2, 1}, {0, 1}}},
        {"box by size, X", Map(7, 0), kSquareYZ, {1, 0, 0}, kO, k2, {{0, 3}, {2, 3}, {2, 1}, {0, 1}}},
        // Sphere: u by the angle about Z, v 0 at the top pole, 0.5 on the equator.
        {"sphere", Map(2, 0), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, kUp, {-1, -1, -1}, {1, 1, 1},
         {{1, 0.5f}, {0.25f, 0.5f}, {0.75f, 0}}},
        // No plane for axis 3: (0, 0) before the finishing steps.
        {"planar, axis 3", Map(0, 3), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 1}, {0, 1}, {0, 1}, {0, 1}}},
        {"cylinder, axis 3", Map(1, 3), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 1}, {0, 1}, {0, 1}, {0, 1}}},
        {"by size, axis 3", Map(4, 3), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        // A flat extent or a zero size divides by nothing: 0.
        {"planar Y on a flat face", Map(0, 1), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 1}, {1, 1}, {1, 1}, {0, 1}}},
        {"box with flat bounds", Map(3, 0), kSquareXY, kUp, kO, {2, 0, 0}, {{0, 1}, {1, 1}, {1, 1}, {0, 1}}},
        {"by size 0", Map(4, 0, 0, 0), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"box by size 0", Map(7, 0, 0, 0), kSquareXY, kUp, kO, {2, 2, 0}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        // Cylinder by size: radius 1, image a quarter of the circumference
        // wide: a quarter turn is one image; v by size from the top.
        {"cylinder by size", Map(5, 0, 3.14159265f / 2, 0.5f), {{1, 0, 0}, {0, 1, 0}, {0, 1, 1}}, kUp,
         {-1, -1, 0}, {1, 1, 1}, {{0, 2}, {1, 2}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<UV> got = Project(c.m, c.pts, c.normal, c.lo, c.hi);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].u, c.expected[i].u, 1e-5) << "vertex " << i;
            EXPECT_NEAR(got[i].v, c.expected[i].v, 1e-5) << "vertex " << i;
        }
    }
}

TEST(TextureProjection, CylinderSeamIsUnwrapped) {
    // A quad from 350 to 10 degrees about the axis: 20 degrees of the image
    // wide, not 340.
    for (float su : {1.0f, 3.0f}) {
        std::vector<Vec3> quad = {{std::cos(Deg(350)), std::sin(Deg(350)), 0},
                                  {std::cos(Deg(10)), std::sin(Deg(10)), 0},
                                  {std::cos(Deg(10)), std::sin(Deg(10)), 1},
                                  {std::cos(Deg(350)), std::sin(Deg(350)), 1}};
        std::vector<UV> t = Project(Map(1, 0, su), quad, {1, 0, 0}, {-1, -1, 0}, {1, 1, 1});
        EXPECT_NEAR(t[1].u - t[0].u, 20.0f / 360.0f * su, 1e-4);
        EXPECT_NEAR(t[2].u - t[3].u, 20.0f / 360.0f * su, 1e-4);
        EXPECT_NEAR(t[0].v, 1.0f, 1e-6);
        EXPECT_NEAR(t[3].v, 0.0f, 1e-6);
    }
}

TEST(TextureProjection, FrameMatrixCarriesVerticesNotBounds) {
    vx::Matrix4 move = vx::TransformToMatrix4({2, 0, 0}, {0, 0, 0}, {1, 1, 1});
    std::vector<UV> t = Project(Map(0, 0, 1, 1, 2), kSquareXY, kUp, {2, 0, 0}, {4, 2, 0}, &move);
    EXPECT_NEAR(t[0].u, 0.0f, 1e-6);
    EXPECT_NEAR(t[2].u, 1.0f, 1e-6);
    EXPECT_NEAR(t[2].v, 1.0f, 1e-6);
}

TEST(TextureProjection, PolarAngle) {
    EXPECT_FLOAT_EQ(vx::PolarAngleDegrees(1, 0, 0, 0), 0);
    EXPECT_FLOAT_EQ(vx::PolarAngleDegrees(0, 1, 0, 0), 90);
    EXPECT_FLOAT_EQ(vx::PolarAngleDegrees(-1, 0, 0, 0), 180);
    EXPECT_FLOAT_EQ(vx::PolarAngleDegrees(0, -1, 0, 0), 270);
    EXPECT_FLOAT_EQ(vx::PolarAngleDegrees(0, 0, 0, 0), 270);
    EXPECT_NEAR(vx::PolarAngleDegrees(5, 5, 4, 4), 45, 1e-4);
}

TEST(TextureProjection, EveryMethodGivesFiniteCoordinatesForEveryVertex) {
    for (int32_t p = 0; p <= 7; ++p)
        for (int32_t axis = 0; axis <= 3; ++axis)
            for (float size : {0.0f, 1.0f}) {
                SCOPED_TRACE(std::to_string(p) + "/" + std::to_string(axis) + "/" + std::to_string(size));
                // A flat face with flat bounds along two directions.
                std::vector<UV> t = Project(Map(p, axis, size, size), {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, kUp, kO,
                                            {1, 0, 0});
                ASSERT_EQ(t.size(), 3u);
                for (const UV& c : t) {
                    EXPECT_TRUE(std::isfinite(c.u) && std::isfinite(c.v));
                    EXPECT_GE(c.u, 0.0f);
                    EXPECT_GE(c.v, 0.0f);
                }
            }
}

TEST(TextureProjection, ByIndexOfTheTextureTable) {
    ASSERT_EQ(Vxc_TextureIndex::init(5), 0);
    int32_t slot = Vxc_TextureIndex::newSlot();
    Vxc_Texture* t = Vxc_TextureIndex::texture(slot);
    t->scaleY = 3;
    t->flip = 2;
    Vxc_FaceMesh f = MakeFace(kSquareXY, kUp);
    f.calcTextureCoords(slot, kO, {2, 2, 0}, nullptr);
    EXPECT_NEAR(f.texCoord(2).y, 3.0f, 1e-6);
    f.mirrorTexV(slot);  // v <- scaleY - v
    EXPECT_NEAR(f.texCoord(2).y, 0.0f, 1e-6);
    EXPECT_NEAR(f.texCoord(0).y, 3.0f, 1e-6);

    // The face's own texture over its own bounds.
    f.setTexture(slot);
    f.freeTexCoords();
    f.recalcTexture();
    EXPECT_NEAR(f.texCoord(2).x, 1.0f, 1e-6);

    // An empty slot leaves the face alone; a face without vertices gets no
    // coordinates.
    Vxc_FaceMesh none(0, 0);
    none.calcTextureCoords(slot, kO, k2, nullptr);
    EXPECT_EQ(none.texCoordArray(), nullptr);
    Vxc_FaceMesh g = MakeFace(kSquareXY, kUp);
    g.calcTextureCoords(4, kO, k2, nullptr);
    EXPECT_EQ(g.texCoordArray(), nullptr);
    f.setTexture(-1);
    Vxc_TextureIndex::freeAll();
}
