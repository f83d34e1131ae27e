// Vectors, matrices, ray and line tests, and the axis-angle conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "geometry/intersect.h"
#include "geometry/matrix.h"
#include "geometry/orient.h"
#include "base/vector.h"

using namespace vx;

namespace {

constexpr float kEps = 1e-5f;
const double kPi = std::acos(-1.0);

void ExpectVec(const Vec3& got, const Vec3& want, float eps = kEps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// v turned about the unit axis by angle radians, right-handed (Rodrigues).
Vec3 TurnAbout(const Vec3& v, const Vec3& axis, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return v * c + Vec3Cross(axis, v) * s + axis * (Vec3Dot(axis, v) * (1 - c));
}

}  // namespace

TEST(Vector, NormalizeGuardsShortVectors) {
    struct Case {
        Vec3 in, out;
        float len;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{1e-8f, 0, 0}, {0, 0, 0}, 0},
        {{3, 0, 4}, {0.6f, 0, 0.8f}, 5},
        {{0, -2, 0}, {0, -1, 0}, 2},
    };
    for (const Case& c : cases) {
        Vec3 v = c.in;
        EXPECT_FLOAT_EQ(Vec3Normalize(v), c.len);  // in place
        ExpectVec(v, c.out);
    }
}

TEST(Vector, ScalarGuards) {
    EXPECT_EQ(AsinDegrees(1.0), 90.0f);
    EXPECT_EQ(AsinDegrees(0.9999995), 90.0f);
    EXPECT_EQ(AsinDegrees(-1.5), -90.0f);
    EXPECT_NEAR(AsinDegrees(0.5), 30.0f, 1e-4);
    EXPECT_EQ(AcosDegrees(-1.0), 180.0f);
    EXPECT_EQ(AcosDegrees(1.2), 0.0f);
    EXPECT_NEAR(AcosDegrees(0.0), 90.0f, 1e-4);
    EXPECT_EQ(SanitizeFloat(1e-7f), 0.0f);
    EXPECT_EQ(SanitizeFloat(2e6f), 0.0f);
    EXPECT_EQ(SanitizeFloat(-0.5f), -0.5f);
    EXPECT_EQ(SanitizeFloat(INFINITY), 0.0f);
    EXPECT_EQ(SanitizeFloat(NAN), 0.0f);
    double now = NowSeconds();
    EXPECT_NEAR(now, double(std::time(nullptr)), 2.0);
}

TEST(Matrix, RotationTurnsAboutXThenYThenZ) {
    struct Case {
        Vec3 angles, in, out;
    } cases[] = {
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        // X first carries y onto z, which the Z turn leaves in place.
        {{90, 0, 90}, {0, 1, 0}, {0, 0, 1}},
        // X then Y: y -> z -> x (Y then X would give z).
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
        // Y then Z: x -> -z, unchanged by Z.
        {{0, 90, 90}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) ExpectVec(Vec3RotateByMatrix(c.in, MakeRotationMatrix(c.angles)), c.out);
}

TEST(Matrix, ProductAndInverseIdentities) {
    const Vec3 angles[] = {{10, 20, 30}, {-75, 140, 5}, {0, 0, 0}, {360, -90, 45}};
    for (const Vec3& a : angles) {
        Matrix3 r = MakeRotationMatrix(a);
        // The transpose undoes the rotation, on either side.
        Matrix3 rrt = Matrix3Multiply(r, Matrix3Transpose(r));
        Matrix3 rtr = Matrix3Multiply(Matrix3Transpose(r), r);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(rrt.m[i], i % 4 == 0 ? 1 : 0, kEps);
            EXPECT_NEAR(rtr.m[i], i % 4 == 0 ? 1 : 0, kEps);
        }
        // The product of the three axis turns, a acting first.
        Vec3 v{0.3f, -1.2f, 2.0f};
        Vec3 stepwise = Vec3RotateByMatrix(
            Vec3RotateByMatrix(Vec3RotateByMatrix(v, RotationMatrixX(a.x)), RotationMatrixY(a.y)), RotationMatrixZ(a.z));
        ExpectVec(Vec3RotateByMatrix(v, r), stepwise);
        // Transpose in place and product stored over an operand.
        Matrix3 t = r;
        t = Matrix3Transpose(t);
        EXPECT_EQ(t.m[1], r.m[3]);
        Matrix3 p = r;
        p = Matrix3Multiply(p, Matrix3Identity());
        for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(p.m[i], r.m[i]);
    }
}

TEST(Matrix, TransformScalesThenTurnsThenMoves) {
    Matrix4 m = TransformToMatrix4({1, 2, 3}, {0, 0, 90}, {2, 1, 1});
    ExpectVec(Vec3TransformByMatrix4({1, 0, 0}, m), {1, 4, 3});
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);

    // A child's matrix followed by its parent's maps like the two in turn.
    Matrix4 child = TransformToMatrix4({0.5f, 0, 0}, {30, 0, 0}, {1, 2, 3});
    Matrix4 parent = TransformToMatrix4({-1, 4, 2}, {0, 45, 10}, {2, 2, 0.5f});
    Matrix4 world = Matrix4Multiply(child, parent);
    Vec3 p{0.2f, -0.4f, 0.7f};
    ExpectVec(Vec3TransformByMatrix4(p, world), Vec3TransformByMatrix4(Vec3TransformByMatrix4(p, child), parent), 1e-4f);
    Matrix4 same = Matrix4Multiply(world, Matrix4Identity());
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(same.m[i], world.m[i]);

    Vec3 lo, hi;
    TransformBoxBounds({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {1, 2, 3}, {0, 0, 90}, {2, 1, 1}, lo, hi);
    ExpectVec(lo, {0.5f, 1, 2.5f});
    ExpectVec(hi, {1.5f, 3, 3.5f});
}

TEST(Matrix, ViewUpVector) {
    const float c30 = std::cos(float(kPi / 6)), s30 = 0.5f;
    ExpectVec(ViewUpVector({0, 0, -1}, 0, 30), {-c30, -s30, 0});
    ExpectVec(ViewUpVector({0, 0, 1}, 1.0f, 30), {c30, s30, 0});  // roll ignored
    ExpectVec(ViewUpVector({1, 0, 0}, 0, 0), {0, 0, 1});
    ExpectVec(ViewUpVector({1, 0, 0}, float(kPi / 2), 0), {0, -1, 0});
    ExpectVec(ViewUpVector({1, 1, -1}, 0, 0), Vec3Normalized({1, 1, 2}));
}

TEST(Intersect, RayHitsBox) {
    const Vec3 lo{-0.5f, -0.5f, -0.5f}, hi{0.5f, 0.5f, 0.5f};
    struct Case {
        Vec3 origin, dir;
        int hit;
        float dist;
    } cases[] = {
        {{0, 0, 5}, {0, 0, -1}, 1, 4.5f},        // on the diagonal shared by two top triangles
        {{0, 0, 5}, {0, 0, -3}, 1, 4.5f},        // distance along the unit direction
        {{0, 0, 0}, {0, 0, -1}, 1, 0.5f},        // from inside: the exit face
        {{0, 0, 5}, {0, 0, 1}, 0, -7.0f},        // pointing away
        {{0.5f, 0.5f, 5}, {0, 0, -1}, 1, 4.5f},  // through a corner
        {{0.5f, 0, 5}, {0, 0, -1}, 1, 4.5f},     // along a side face
        {{3, 0.2f, 0.1f}, {-1, 0, 0}, 1, 2.5f},
        {{2, 2, 2}, {-1, -1, -1}, 1, std::sqrt(3.0f) * 1.5f},
        {{0, 2, 0}, {1, 0, 0}, 0, -7.0f},  // passes beside
    };
    for (const Case& c : cases) {
        float dist = -7.0f;
        EXPECT_EQ(RayHitBox(c.origin, c.dir, lo, hi, dist), c.hit);
        EXPECT_NEAR(dist, c.dist, 1e-5);
    }
}

TEST(Intersect, RayTriangleWeights) {
    float w[3] = {-1, -1, -1};
    EXPECT_EQ(RayTriangleWeights({1, 0, 0}, {2, 0, 0}, {3, 0, 0}, w), 0);  // no area
    EXPECT_EQ(RayTriangleWeights({1, 1, 0}, {2, 1, 0}, {1, 2, 0}, w), 0);  // axis outside
    // Both windings: weights summing to 1 that reproduce the axis point.
    const Vec3 a{-1, -1, 2}, b{3, -1, 4}, c{-1, 3, 6};
    for (bool reversed : {false, true}) {
        const Vec3& q = reversed ? c : b;
        const Vec3& r = reversed ? b : c;
        ASSERT_EQ(RayTriangleWeights(a, q, r, w), 1);
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, kEps);
        EXPECT_NEAR(w[0] * a.x + w[1] * q.x + w[2] * r.x, 0.0f, kEps);
        EXPECT_NEAR(w[0] * a.y + w[1] * q.y + w[2] * r.y, 0.0f, kEps);
    }
}

TEST(Intersect, LinesAndPlanes) {
    float d = -1;
    EXPECT_EQ(LineLineDistance({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, d), 0);  // parallel
    ASSERT_EQ(LineLineDistance({0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {0, 1, 0}, d), 1);
    EXPECT_NEAR(d, 2.0f, kEps);
    ASSERT_EQ(LineLineDistance({0, 0, 0}, {2, 0, 0}, {3, 1, 1}, {0, 1, 0}, d), 1);  // skew, unscaled d1
    EXPECT_NEAR(d, 3.0f, kEps);
    EXPECT_EQ(LineLineDistance({0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, d), 0);  // no direction

    float s = -1;
    ASSERT_EQ(LinePlaneDistance({0.3f, 0.2f, 5}, {0, 0, -1}, {0, 0, 0}, {1, 0, 1}, {0, 1, 0}, s), 1);
    EXPECT_NEAR(s, 4.7f, kEps);
    ASSERT_EQ(LinePlaneDistance({0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {1, 0, 0}, {0, 1, 0}, s), 1);
    EXPECT_NEAR(s, 2.0f, kEps);
    ASSERT_EQ(LinePlaneDistance({0, 0, 1}, {0, 0, 1}, {0, 0, -3}, {1, 0, 0}, {0, 1, 0}, s), 1);
    EXPECT_NEAR(s, -4.0f, kEps);  // plane behind
    EXPECT_EQ(LinePlaneDistance({0, 0, 5}, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, s), 0);
}

TEST(Intersect, CurveInterpolate) {
    const Vec3 p0{-1, 0, 0}, p1{0, 0, 0}, p2{1, 2, 0}, p3{3, 2, 1};
    ExpectVec(CurveInterpolate(p0, p1, p2, p3, 0), p1);
    ExpectVec(CurveInterpolate(p0, p1, p2, p3, 1), p2);
    for (float t : {0.0f, 0.3f, 1.0f}) ExpectVec(CurveInterpolate(p0, p1, p1, p3, t), p1);
    for (float t : {0.25f, 0.5f, 0.9f}) {
        Vec3 q = CurveInterpolate({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, t);
        ExpectVec(q, {1 + t, 1 + t, 1 + t});  // on the line, evenly
    }
    // End keys without neighbours: the curve still runs from p1 to p2.
    Vec3 mid = CurveInterpolate(p1, p1, p2, p2, 0.5f);
    ExpectVec(mid, Vec3Midpoint(p1, p2));
}

TEST(Orient, EulerToAxisAngle) {
    const float r3 = 1 / std::sqrt(3.0f);
    struct Case {
        Vec3 angles, axis;
        double angle;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{-0.0f, 0, -0.0f}, {0, 0, 0}, 0},
        {{90, 0, 0}, {1, 0, 0}, kPi / 2},
        {{0, 0, 90}, {0, 0, 1}, kPi / 2},
        {{0, -90, 0}, {0, -1, 0}, kPi / 2},
        {{90, 90, 0}, {r3, r3, -r3}, 2 * kPi / 3},
    };
    for (const Case& c : cases) {
        Vec3 axis;
        float angle;
        EulerToAxisAngle(c.angles.x, c.angles.y, c.angles.z, axis, angle);
        ExpectVec(axis, c.axis, 1e-4f);
        EXPECT_NEAR(angle, c.angle, 1e-4);
    }
    // The axis and angle turn points as the rotation matrix does.
    const Vec3 more[] = {{10, 20, 30}, {-75, 140, 5}, {45, 0, -120}};
    for (const Vec3& a : more) {
        Vec3 axis;
        float angle;
        EulerToAxisAngle(a.x, a.y, a.z, axis, angle);
        for (Vec3 v : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0.3f, -0.5f, 2}})
            ExpectVec(TurnAbout(v, axis, angle), Vec3RotateByMatrix(v, MakeRotationMatrix(a)), 1e-4f);
    }
    // Angles that add up to no turn still give a finite axis.
    for (Vec3 a : {Vec3{720, 0, 0}, Vec3{360, 360, 360}}) {
        Vec3 axis;
        float angle;
        EulerToAxisAngle(a.x, a.y, a.z, axis, angle);
        EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
        EXPECT_NEAR(std::fmod(angle, 2 * kPi), 0.0, 1e-3);
    }
}

TEST(Orient, ViewOrientation) {
    struct Case {
        Vec3 target, up, axis;
        double angle;
    } cases[] = {
        {{0, 0, -5}, {0, 1, 0}, {1, 0, 0}, 0},        // the default view
        {{5, 0, 0}, {0, 1, 0}, {0, -1, 0}, kPi / 2},  // looking along +x
        {{0, 0, 5}, {0, 1, 0}, {0, 1, 0}, kPi},       // straight behind: half turn about y
        {{0, 0, -5}, {-1, 0, 0}, {0, 0, 1}, kPi / 2}, // rolled a quarter turn
    };
    for (const Case& c : cases) {
        Vec3 up = c.up, axis;
        float angle;
        ViewOrientationAxisAngle({0, 0, 0}, c.target, up, axis, angle);
        // acos of a cosine rounded just below 1 leaves a roll of a few 1e-4 rad.
        ExpectVec(axis, c.axis, 1e-3f);
        EXPECT_NEAR(angle, c.angle, 1e-3);
    }
    // The rotation carries the default view direction and up onto the view's.
    Vec3 eye{1, 2, 3}, target{4, -2, 0}, up{0, 0, 3}, axis;
    float angle;
    ViewOrientationAxisAngle(eye, target, up, axis, angle);
    ExpectVec(up, {0, 0, 1});  // normalised in place
    Vec3 d = Vec3Normalized(target - eye);
    ExpectVec(TurnAbout({0, 0, -1}, axis, angle), d, 1e-4f);
    Vec3 t = TurnAbout({0, 1, 0}, axis, angle);
    EXPECT_NEAR(Vec3Dot(t, d), 0.0f, 1e-4);
    EXPECT_GT(t.z, 0.5f);
    // An up vector along the view or a target at the eye gives a finite answer.
    for (Vec3 tg : {Vec3{0, 0, 5}, Vec3{0, 0, 0}}) {
        Vec3 u{0, 0, 1};
        ViewOrientationAxisAngle({0, 0, 0}, tg, u, axis, angle);
        EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z) && std::isfinite(angle));
    }
}

TEST(Orient, QuaternionEdges) {
    Vec3 axis;
    float angle;
    QuatToAxisAngle({0, 0, 0, 1}, axis, angle);
    ExpectVec(axis, {1, 0, 0});
    EXPECT_EQ(angle, 0.0f);
    Quat q;
    QuatFromAxisCos(q, 0, 0, 1, 1.5f);  // treated as a cosine of 1
    EXPECT_NEAR(q.w, 1.0f, kEps);
    EXPECT_NEAR(q.z, 0.0f, kEps);
    QuatFromAxisCos(q, 0, 0, 1, -2.0f);  // a half turn
    EXPECT_NEAR(q.w, 0.0f, kEps);
    EXPECT_NEAR(q.z, 1.0f, kEps);
    // q2 (x) q1 turns by q1 first: a quarter turn about x, then about y.
    Quat qx, qy, r;
    QuatFromAxisAngle(1, 0, 0, float(kPi / 2), qx);
    QuatFromAxisAngle(0, 1, 0, float(kPi / 2), qy);
    QuatMultiply(r, qy, qx);
    Quat pre = qx;
    QuatPremultiply(pre, qy, pre);  // out may be the first operand
    EXPECT_FLOAT_EQ(pre.x, r.x);
    EXPECT_FLOAT_EQ(pre.w, r.w);
    QuatToAxisAngle(r, axis, angle);
    ExpectVec(TurnAbout({0, 1, 0}, axis, angle), {1, 0, 0}, 1e-4f);
}
