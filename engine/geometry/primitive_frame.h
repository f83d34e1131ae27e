// What the primitive kinds (box, polygon patch, sphere, cylinder, prism,
// ring, ...) share when they build their geometry:
//
// - the unit frame: a kind describes its geometry inside the box -0.5..0.5
//   on every axis, z up; a unit point p is placed at (p * size) R + position
//   with R = MakeRotationMatrix(rotation), so a size is a full extent;
// - the two normal rules: a curved or slanted surface's unit normal is
//   divided by the size, normalised and turned; a flat cap's is only turned;
// - angle ranges in degrees and clamped division counts;
// - grid meshes (rows of points joined by quadrilateral runs) and caps
//   (triangle fans around a centre) on Vxc_FaceMesh;
// - the closed flag that buildFaces stores in cullBackFaces;
// - building a face or point-list array that is handed over whole or not
//   at all (-16 on a failed allocation).
#ifndef VX_GEOMETRY_PRIMITIVE_FRAME_H
#define VX_GEOMETRY_PRIMITIVE_FRAME_H

#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "geometry/face_mesh.h"
#include "geometry/matrix.h"
#include "geometry/shape_def.h"
#include "base/boundary.h"

namespace vx {

// A transform with its rotation matrix, mapping unit-frame points and normals.
struct UnitFrame {
    explicit UnitFrame(const PrimitiveTransform& transform)
        : t(transform), r(MakeRotationMatrix(transform.rotation)) {}

    // (p * size) R + position.
    Vec3 point(const Vec3& p) const { return Vxc_ShapeDef::localToParent(p, t, r); }
    // A normal of a curved or slanted surface: n divided per component by
    // the size, normalised, turned by R. Along an axis of zero size the
    // surface is flattened, and its normal is that axis (the sign of n).
    Vec3 curvedNormal(const Vec3& n) const;
    // A normal of a flat cap perpendicular to z (or any face whose normal
    // the size cannot tilt): turned by R only.
    Vec3 flatNormal(const Vec3& n) const { return Vec3RotateByMatrix(n, r); }

    PrimitiveTransform t;
    Matrix3 r;
};

// Normalises an angle range in degrees so that start lies in (-360, 360]
// and start <= end <= start + 360 (a span of exactly 360 is a full turn).
// The result is that of stepping by 360 one turn at a time; far-out values
// are reduced in one step, so no value makes this loop for long.
void NormalizeAngleRange(float& start, float& end);
// v - 360 while v > limit, and v + 360 while v < limit, with the same
// result; far-out values are reduced in one step.
float StepAngleDown(float v, float limit);
float StepAngleUp(float v, float limit);

// A division count clamped to min..max.
inline int32_t ClampDivisions(int32_t value, int32_t min, int32_t max) {
    return value <= min ? min : value >= max ? max : value;
}

// The cullBackFaces value of a build: 1 when the faces close the solid,
// never when a texture makes black transparent.
inline int32_t ClosedFlag(bool closesSolid, int32_t hasTransparentTexture) {
    return closesSolid && hasTransparentTexture != 1 ? 1 : 0;
}

// Rows i = 0..rows and columns j = 0..cols of points, given by
// at(i, j, point, normal) (placed already), are added to `mesh` row by row:
// every column but the last by reuse of an exactly equal earlier vertex,
// the last column always as a new vertex (so the seam of a full turn has two
// vertex columns). After each row i >= 1 one run per column j < cols:
// (i-1, j), (i, j), (i, j+1), (i-1, j+1). 0, or the first negative code.
template <class PointAt>
int32_t AddGridMesh(Vxc_FaceMesh& mesh, int32_t rows, int32_t cols, PointAt at);

// A cap around `centre`: for j = 1..steps one run (centre, rim[j-1],
// rim[j]), every vertex with `normal` and by exact-match reuse. rim holds
// steps + 1 points in walking order. 0, or the first negative code.
int32_t AddCap(Vxc_FaceMesh& mesh, const Vec3& centre, const Vec3& normal, const Vec3* rim, int32_t steps);

// Builds an array of faces (Vxc_FaceBase) or point lists (Vxc_PointList)
// that the caller gets whole or not at all. Objects made with make() are
// owned by the array at once; a failed allocation or a failed step noted
// with check() makes finish() report -16 (or the step's code), delete
// everything and hand out count 0 and a null array.
template <class T>
class PrimitiveArray {
public:
    explicit PrimitiveArray(int32_t capacity);
    ~PrimitiveArray() { discard(); }
    PrimitiveArray(const PrimitiveArray&) = delete;
    PrimitiveArray& operator=(const PrimitiveArray&) = delete;

    bool ok() const { return m_items && m_status >= 0; }
    // A new object at the end of the array; null after a failure.
    template <class U, class... Args>
    U* make(Args&&... args) {
        if (!ok()) return nullptr;
        if (m_count >= m_capacity) {  // more objects than the array was made for
            m_status = SetLastErrorCode(VXE_BAD_POSITION);
            return nullptr;
        }
        U* item = new (std::nothrow) U(static_cast<Args&&>(args)...);
        if (!item) {
            m_status = SetLastErrorCode(VXE_NOMEM);
            return nullptr;
        }
        m_items[m_count++] = item;
        return item;
    }
    // Notes the result of a step on an object; false once anything failed.
    bool check(int32_t rc) {
        if (rc < 0 && m_status >= 0) m_status = rc;
        return ok();
    }
    // Hands the array over (or nothing, after a failure); returns 0 or the code.
    int32_t finish(uint16_t& count, T**& items);

private:
    void discard();

    T** m_items = nullptr;
    uint16_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_status = 0;
};

using FaceArray = PrimitiveArray<Vxc_FaceBase>;
using PointListArray = PrimitiveArray<Vxc_PointList>;

// ---- template definitions ------------------------------------------------------

template <class PointAt>
int32_t AddGridMesh(Vxc_FaceMesh& mesh, int32_t rows, int32_t cols, PointAt at) {
    if (rows < 0 || cols < 0) return VXE_BAD_POSITION;
    const std::size_t width = static_cast<std::size_t>(cols) + 1;
    std::vector<int32_t> prev, cur;
    try {
        prev.resize(width);
        cur.resize(width);
    } catch (const std::bad_alloc&) {
        return SetLastErrorCode(VXE_NOMEM);
    }
    for (int32_t i = 0; i <= rows; ++i) {
        for (int32_t j = 0; j <= cols; ++j) {
            Vec3 p{0.0f, 0.0f, 0.0f}, n{0.0f, 0.0f, 0.0f};
            at(i, j, p, n);
            int32_t v = j < cols ? mesh.findOrAddVertex(p, n) : mesh.appendVertex(p, n);
            if (v < 0) return v;
            cur[static_cast<std::size_t>(j)] = v;
        }
        if (i >= 1) {
            for (std::size_t j = 0; j + 1 < width; ++j) {
                int32_t rc = mesh.beginRun();
                if (rc >= 0) rc = mesh.addIndex(prev[j]);
                if (rc >= 0) rc = mesh.addIndex(cur[j]);
                if (rc >= 0) rc = mesh.addIndex(cur[j + 1]);
                if (rc >= 0) rc = mesh.addIndex(prev[j + 1]);
                if (rc < 0) return rc;
            }
        }
        prev.swap(cur);
    }
    return 0;
}

template <class T>
PrimitiveArray<T>::PrimitiveArray(int32_t capacity) : m_capacity(capacity < 0 ? 0 : capacity) {
    if constexpr (std::is_same_v<T, Vxc_FaceBase>)
        m_items = NewFaceArray(m_capacity);
    else
        m_items = NewPointListArray(m_capacity);
    if (!m_items) m_status = VXE_NOMEM;
}

template <class T>
void PrimitiveArray<T>::discard() {
    if constexpr (std::is_same_v<T, Vxc_FaceBase>)
        DeleteFaces(m_count, m_items);
    else
        DeletePointLists(m_count, m_items);
}

template <class T>
int32_t PrimitiveArray<T>::finish(uint16_t& count, T**& items) {
    if (!ok()) {
        int32_t code = m_status < 0 ? m_status : VXE_NOMEM;
        discard();
        count = 0;
        items = nullptr;
        return code;
    }
    count = m_count;
    items = m_items;
    m_items = nullptr;
    m_count = 0;
    return 0;
}

}  // namespace vx

#endif
