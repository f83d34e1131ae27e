// 3x3 and 4x4 matrices of the engine. Both are row-major and act on row
// vectors from the left (v' = v M), so in a product A B, A acts first. A
// Matrix4 keeps its translation in the fourth row, the layout OpenGL expects.
// Rotations by three angles in degrees turn about X, then Y, then Z.
#ifndef VX_GEOMETRY_MATRIX_H
#define VX_GEOMETRY_MATRIX_H

#include "base/vector.h"

namespace vx {

// Nine floats, row r is m[3r], m[3r+1], m[3r+2].
struct Matrix3 {
    float m[9];
};

// Sixteen floats; rows 0..2 the linear part, row 3 the translation.
struct Matrix4 {
    float m[16];
};

// Row r of a Matrix3 as a vector.
inline Vec3 Matrix3Row(const Matrix3& a, int r) { return {a.m[3 * r], a.m[3 * r + 1], a.m[3 * r + 2]}; }

// v M: v'[j] = v.x m[j] + v.y m[3+j] + v.z m[6+j].
inline Vec3 Vec3RotateByMatrix(const Vec3& v, const Matrix3& a) {
    const float* m = a.m;
    return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
            v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

// [v, 1] M: the point moved by the transform of the matrix.
inline Vec3 Vec3TransformByMatrix4(const Vec3& v, const Matrix4& a) {
    const float* m = a.m;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
}

// The identity Matrix3.
constexpr Matrix3 Matrix3Identity() { return {{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }
// The identity Matrix4.
constexpr Matrix4 Matrix4Identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

// Turn about X by degrees: rows (1, 0, 0), (0, c, s), (0, -s, c).
Matrix3 RotationMatrixX(float degrees);
// Turn about Y by degrees: rows (c, 0, -s), (0, 1, 0), (s, 0, c).
Matrix3 RotationMatrixY(float degrees);
// Turn about Z by degrees: rows (c, s, 0), (-s, c, 0), (0, 0, 1).
Matrix3 RotationMatrixZ(float degrees);
// a b, a acting first; the result may be stored over either operand.
Matrix3 Matrix3Multiply(const Matrix3& a, const Matrix3& b);
// RotationMatrixX(rx) RotationMatrixY(ry) RotationMatrixZ(rz): about X first, then Y, then Z.
Matrix3 MakeRotationMatrix(float rx, float ry, float rz);
// Inline overload taking the three angles as a vector.
inline Matrix3 MakeRotationMatrix(const Vec3& r) { return MakeRotationMatrix(r.x, r.y, r.z); }
// The transpose, which is the inverse of a rotation.
Matrix3 Matrix3Transpose(const Matrix3& a);

// Matrix of a transform: scale by size, turn by rotation (degrees), move by position.
Matrix4 TransformToMatrix4(const Vec3& position, const Vec3& rotation, const Vec3& size);
// a b, a acting first (a child's matrix before its parent's); may overwrite either operand.
Matrix4 Matrix4Multiply(const Matrix4& a, const Matrix4& b);

// Axis-aligned bounds of the box (boxMin, boxMax) scaled, turned and moved by the transform.
void TransformBoxBounds(const Vec3& boxMin, const Vec3& boxMax, const Vec3& position, const Vec3& rotation,
                        const Vec3& size, Vec3& outMin, Vec3& outMax);

// Up vector of a camera looking along direction, with roll in radians; when it
// looks straight up or down, the heading (degrees) orients it instead.
Vec3 ViewUpVector(const Vec3& direction, float rollRadians, float headingDegrees);

}  // namespace vx

#endif
