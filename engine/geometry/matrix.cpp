/*
 * Builds and combines the rotation and transform matrices, and derives box bounds and camera up
 * vectors from them. Angles in degrees pass through one sine and cosine helper into the three axis
 * rotations, whose product MakeRotationMatrix keeps in a per-thread table. The transform, bounds
 * and up vector functions all take their rotation from there, so they agree on the order of the
 * turns.
 */
#include "geometry/matrix.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

namespace vx {

// Cosine and sine of an angle in degrees.
static void cosSinDegrees(float degrees, float& c, float& s) {
    double r = degrees * kDegToRad;
    c = static_cast<float>(std::cos(r));
    s = static_cast<float>(std::sin(r));
}

Matrix3 RotationMatrixX(float degrees) {
    float c, s;
    cosSinDegrees(degrees, c, s);
    return {{1, 0, 0, 0, c, s, 0, -s, c}};
}

Matrix3 RotationMatrixY(float degrees) {
    float c, s;
    cosSinDegrees(degrees, c, s);
    return {{c, 0, -s, 0, 1, 0, s, 0, c}};
}

Matrix3 RotationMatrixZ(float degrees) {
    float c, s;
    cosSinDegrees(degrees, c, s);
    return {{c, s, 0, -s, c, 0, 0, 0, 1}};
}

// Products are summed in double and rounded once per element, and the local result keeps both
// operands intact until the end.
Matrix3 Matrix3Multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[3 * i + j] = static_cast<float>(double(a.m[3 * i]) * b.m[j] + double(a.m[3 * i + 1]) * b.m[3 + j] +
                                                double(a.m[3 * i + 2]) * b.m[6 + j]);
    return r;
}

Matrix3 MakeRotationMatrix(float rx, float ry, float rz) {
    // A shape's faces and outlines are built one after the other with the
    // same rotation, and the shapes of a scene mostly share a few angles:
    // the matrices of the last angles met are kept (per thread, in a small
    // table by the angles' bits) and found again for the same bits.
    struct Entry {
        uint32_t key[3] = {0, 0, 0};
        bool valid = false;
        Matrix3 r;
    };
    constexpr std::size_t kEntries = 64;
    thread_local Entry table[kEntries];
    // Comparing bits rather than values keeps 0 and -0 apart, and lets a NaN angle find its own
    // entry again.
    const uint32_t key[3] = {std::bit_cast<uint32_t>(rx), std::bit_cast<uint32_t>(ry), std::bit_cast<uint32_t>(rz)};
    const uint64_t h = (uint64_t{key[0]} * 0x9E3779B97F4A7C15ull) ^ (uint64_t{key[1]} * 0xC2B2AE3D27D4EB4Full) ^
                       (uint64_t{key[2]} * 0x165667B19E3779F9ull);
    // The upper half of the hash picks one of 64 slots. Angles that land on the same slot simply
    // replace each other, so a collision costs a recomputation and never a wrong matrix.
    Entry& e = table[(h >> 32) % kEntries];
    // The valid flag matters for angles (0, 0, 0), whose key equals that of a slot not yet filled.
    if (e.valid && key[0] == e.key[0] && key[1] == e.key[1] && key[2] == e.key[2]) return e.r;
    e.r = Matrix3Multiply(Matrix3Multiply(RotationMatrixX(rx), RotationMatrixY(ry)), RotationMatrixZ(rz));
    std::copy(key, key + 3, e.key);
    e.valid = true;
    return e.r;
}

Matrix3 Matrix3Transpose(const Matrix3& a) {
    const float* m = a.m;
    return {{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}};
}

Matrix4 TransformToMatrix4(const Vec3& position, const Vec3& rotation, const Vec3& size) {
    Matrix3 r = MakeRotationMatrix(rotation);
    const float scale[3] = {size.x, size.y, size.z};
    Matrix4 out;
    for (int i = 0; i < 3; ++i) {
        // Scaling whole rows makes the size act before the rotation. With size (2, 1, 1) and 90
        // degrees about Z, the point (1, 0, 0) ends up at about (0, 2, 0).
        for (int j = 0; j < 3; ++j) out.m[4 * i + j] = scale[i] * r.m[3 * i + j];
        out.m[4 * i + 3] = 0.0f;
    }
    out.m[12] = position.x;
    out.m[13] = position.y;
    out.m[14] = position.z;
    out.m[15] = 1.0f;
    return out;
}

Matrix4 Matrix4Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += double(a.m[4 * i + k]) * b.m[4 * k + j];
            r.m[4 * i + j] = static_cast<float>(sum);
        }
    return r;
}

void TransformBoxBounds(const Vec3& boxMin, const Vec3& boxMax, const Vec3& position, const Vec3& rotation,
                        const Vec3& size, Vec3& outMin, Vec3& outMax) {
    Matrix3 r = MakeRotationMatrix(rotation);
    Vec3 lo{}, hi{};
    for (int c = 0; c < 8; ++c) {
        Vec3 corner{(c & 1) ? boxMax.x : boxMin.x, (c & 2) ? boxMax.y : boxMin.y, (c & 4) ? boxMax.z : boxMin.z};
        Vec3 p = Vec3RotateByMatrix(Vec3Scale(corner, size), r);
        // The first corner seeds both bounds; starting from zero would wrongly draw the origin
        // into the box. Taking the minimum and maximum over every corner also covers negative
        // sizes, which swap the ends.
        if (c == 0) {
            lo = hi = p;
            continue;
        }
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    outMin = lo + position;
    outMax = hi + position;
}

Vec3 ViewUpVector(const Vec3& direction, float rollRadians, float headingDegrees) {
    const Vec3 up{0.0f, 0.0f, 1.0f};
    // Close to the vertical the cross product with up nearly vanishes and gives no dependable
    // side. The heading supplies the vector here and the roll is not used.
    if (std::fabs(direction.x) < 0.01f && std::fabs(direction.y) < 0.01f) {
        double h = headingDegrees * kDegToRad;
        float sign = direction.z > 0.0f ? 1.0f : -1.0f;
        return {sign * static_cast<float>(std::cos(h)), sign * static_cast<float>(std::sin(h)), 0.0f};
    }
    Vec3 side = Vec3Normalized(Vec3Cross(direction, up));
    Vec3 top = Vec3Normalized(Vec3Cross(side, direction));
    // (0, 0, 1) turned about Y by the roll: (sin roll, 0, cos roll).
    Vec3 turned = Matrix3Row(MakeRotationMatrix(0.0f, static_cast<float>(rollRadians * kRadToDeg), 0.0f), 2);
    // With no roll this is top, and a quarter turn of roll gives side. Looking along +Y, side is
    // (1, 0, 0) and top is (0, 0, 1).
    return side * turned.x + top * turned.z;
}

}  // namespace vx
