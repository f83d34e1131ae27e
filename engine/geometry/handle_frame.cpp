/*
 * Computes the world-space wire frame and handle positions of a placed box, and finds which handle
 * a ray meets. CalcHandleFrame fills the shared g_handleFrame, and PickSelectionHandle reads it,
 * so a pick refers to whichever box was computed last. Both drawing positions and pick targets
 * come from one local-to-world mapping, which the pick undoes when it tests the box itself. Pick
 * distances are measured in mark sizes, which depend on the current window and its view in
 * EngineState.
 */
#include "geometry/handle_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/intersect.h"
#include "base/state.h"

namespace vx {

// Constant initialisation makes the frame valid before any dynamic initialiser runs, whatever the
// order of the source files.
constinit HandleFrame g_handleFrame;

const float kHandleMarkLines[32][3] = {
    // the square z = -0.5
    {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f},
    {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
    {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
    {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f},
    // the vertical edges
    {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f},
    {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},
    {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f},
    {-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f},
    // the square z = 0.5
    {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
    {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
    {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f},
    {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f},
    // the space diagonals
    {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f},
    {-0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},
    {-0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, -0.5f},
    {-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, -0.5f},
};

namespace {

constexpr float kPickRadius = 2.5f;        // in handle-mark sizes
// Compared with the cosine between two unit vectors: 0.98 excludes rays within about 11.5 degrees
// of the axis.
constexpr float kAlongAxisLimit = 0.98f;   // resize: the ray must not look along the axis
// A cosine of 0.17 is about 80 degrees, so rays within roughly 10 degrees of perpendicular to the
// axis are excluded.
constexpr float kAcrossAxisLimit = 0.17f;  // rotation: the ray must not run across the axis

// Edges whose midpoints are the rotation handles about x, y and z.
constexpr int kRotationEdges[3][4][2] = {
    {{0, 1}, {2, 3}, {4, 5}, {6, 7}},
    {{0, 2}, {1, 3}, {4, 6}, {5, 7}},
    {{0, 4}, {1, 5}, {2, 6}, {3, 7}},
};

float Component(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

Vec3 AxisPoint(int axis, float value) {
    Vec3 p{0, 0, 0};
    (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = value;
    return p;
}

// Scale, then rotate, then move. PickSelectionHandle undoes these steps in reverse, so a change to
// the order here must be made there too.
Vec3 ToWorld(const HandleFrame& f, const Vec3& local) {
    return Vec3RotateByMatrix(Vec3Scale(local, f.transform.size), f.rotation) + f.transform.position;
}

PerspectiveEyeLookup g_eyeLookup = nullptr;

}  // namespace

void SetPerspectiveEyeLookup(PerspectiveEyeLookup lookup) { g_eyeLookup = lookup; }

void CalcHandleFrame(const Vec3& boxMin, const Vec3& boxMax, const Vxc_Offset& transform) {
    HandleFrame& f = g_handleFrame;
    f.boxMin = boxMin;
    f.boxMax = boxMax;
    f.transform = transform;
    // The transform and rotation must be stored before any corner or handle is computed, because
    // ToWorld reads both from the frame.
    f.rotation = MakeRotationMatrix(transform.rotation);
    for (int i = 0; i < 3; ++i) f.axes[i] = Matrix3Row(f.rotation, i);

    for (int c = 0; c < 8; ++c) {
        // Corner 5 has bits 0 and 2 set, so it takes maximum x, minimum y and maximum z.
        Vec3 local{(c & 1) ? boxMax.x : boxMin.x, (c & 2) ? boxMax.y : boxMin.y, (c & 4) ? boxMax.z : boxMin.z};
        f.corners[c] = ToWorld(f, local);
    }

    // The corner ring 0, 4, 6, 2, 0: each step gives the x edges at both of
    // its ends and the edge between them; together the twelve box edges.
    constexpr int kRing[5] = {0, 4, 6, 2, 0};
    int n = 0;
    for (int k = 0; k < 4; ++k) {
        // Ring entries are all even, that is on the minimum x side, so adding 1 gives the partner
        // on the maximum x side. Four steps of three segments fill the 24 entries exactly.
        int e = kRing[k], g = kRing[k + 1];
        f.edgeLines[n++] = f.corners[e];
        f.edgeLines[n++] = f.corners[e + 1];
        f.edgeLines[n++] = f.corners[e];
        f.edgeLines[n++] = f.corners[g];
        f.edgeLines[n++] = f.corners[e + 1];
        f.edgeLines[n++] = f.corners[g + 1];
    }

    // The two corner numbers of each edge differ only in the bit of the axis, so the four handles
    // for an axis sit on the edges parallel to it.
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 4; ++k)
            f.edgeMidpoints[axis * 4 + k] =
                Vec3Midpoint(f.corners[kRotationEdges[axis][k][0]], f.corners[kRotationEdges[axis][k][1]]);

    for (int axis = 0; axis < 3; ++axis) {
        // Including 0 makes the line pass through the local origin even when the box lies to one
        // side: x from 2 to 6 gives a line from -0.6 to 6.6.
        float lo = std::min(Component(boxMin, axis), 0.0f);
        float hi = std::max(Component(boxMax, axis), 0.0f);
        float margin = 0.1f * (hi - lo);
        f.axisLines[axis * 2] = ToWorld(f, AxisPoint(axis, lo - margin));
        f.axisLines[axis * 2 + 1] = ToWorld(f, AxisPoint(axis, hi + margin));
        // These points lie on the local axis, with the other two coordinates 0, so they are the
        // middle of a face only where the box is symmetric about the origin in those coordinates.
        f.faceCentres[axis * 2] = ToWorld(f, AxisPoint(axis, Component(boxMin, axis)));
        f.faceCentres[axis * 2 + 1] = ToWorld(f, AxisPoint(axis, Component(boxMax, axis)));
    }
}

void CalcHandleFrameForBox(const Vec3& position, const Vec3& size) {
    Vxc_Offset t;
    t.position = position;
    t.size = size;
    CalcHandleFrame({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, t);
}

float HandleMarkSize(const Vec3& point) {
    const EngineStateBlock& st = EngineState;
    int32_t window = st.currentWindow;
    if (window == 3 && g_eyeLookup) {
        Vec3 eye{0, 0, 0};
        float fieldOfView = 0.0f;
        g_eyeLookup(eye, fieldOfView);
        // The field of view is in radians. At pi / 2 and a distance of 100 the tangent is 1 and
        // the mark measures 1.5.
        return static_cast<float>(std::tan(double(fieldOfView) / 2.0) * Vec3Length(point - eye) * 0.015);
    }
    // Window 3 without a lookup also ends up here, which keeps the index within the three
    // orthographic entries.
    if (window < 0 || window > 2) window = 0;
    float extent = std::max(st.virtualWidth[window], st.virtualHeight[window]);
    // A larger side of 1200 at scale 1 gives a mark of 10, the same at every point.
    return static_cast<float>(double(extent) * st.orthoScale * 0.008333333333333333);
}

float HandleDistance(const Vec3& origin, const Vec3& direction, const Vec3& point) {
    // For a unit ray along x from the origin and a point (3, 4, 0), the range is 5, the ray point
    // is (5, 0, 0) and the gap about 4.47. With marks of size 2 that is 2.24, within the pick
    // radius. A point behind the origin gives a gap of up to twice its range.
    float range = Vec3Length(point - origin);
    Vec3 along = origin + direction * range;
    float size = HandleMarkSize(point);
    // The negated test also catches a NaN size. Infinity is never below the pick radius, so such a
    // handle is not picked.
    if (!(size > 0.0f)) return std::numeric_limits<float>::infinity();
    return Vec3Length(point - along) / size;
}

// Tries centre, resize, rotation and finally the box; the first match wins, not the nearest. The
// order therefore decides between overlapping handles, and the box comes last because it would
// otherwise hide handles in front of it.
int32_t PickSelectionHandle(const Vec3& origin, const Vec3& rayDirection, int32_t kindMask, int32_t& kind,
                            int32_t& index) {
    const HandleFrame& f = g_handleFrame;
    uint16_t control = EngineState.handleControl;
    Vec3 direction = Vec3Normalized(rayDirection);
    bool all = kindMask == 0;

    if ((all || (kindMask & 1)) && (control & 1) &&
        HandleDistance(origin, direction, f.transform.position) < kPickRadius) {
        kind = kHandleCentre;
        index = 0;
        return 0;
    }
    if (all || (kindMask & 4)) {
        for (int axis = 0; axis < 3; ++axis) {
            if (!ResizeHandleEnabled(control, axis)) continue;
            if (!(std::fabs(Vec3Dot(f.axes[axis], direction)) < kAlongAxisLimit)) continue;
            for (int side = 0; side < 2; ++side) {
                if (HandleDistance(origin, direction, f.faceCentres[axis * 2 + side]) < kPickRadius) {
                    kind = kHandleResize;
                    // Adding 1 lets the sign carry the side for axis 0 as well: the x faces give
                    // -1 and 1, the z faces -3 and 3.
                    index = side == 0 ? -(axis + 1) : axis + 1;
                    return 0;
                }
            }
        }
    }
    if (all || (kindMask & 2)) {
        for (int axis = 0; axis < 3; ++axis) {
            if (!RotateHandleEnabled(control, axis)) continue;
            if (!(std::fabs(Vec3Dot(f.axes[axis], direction)) > kAcrossAxisLimit)) continue;
            for (int k = 0; k < 4; ++k) {
                if (HandleDistance(origin, direction, f.edgeMidpoints[axis * 4 + k]) < kPickRadius) {
                    kind = kHandleRotate;
                    // All four midpoints of an axis report the same index, as they turn the box
                    // about the same axis.
                    index = axis + 1;
                    return 0;
                }
            }
        }
    }

    // Inside the box: the ray brought into the box's own frame. A box that
    // is flat along an axis (size 0) cannot be entered.
    const Vec3& size = f.transform.size;
    // Guards the divisions below. Handles were tested earlier, so those of a flat box can still be
    // picked.
    if (size.x == 0.0f || size.y == 0.0f || size.z == 0.0f) return -1;
    // The transpose of a rotation matrix is its inverse, so this turns world vectors back into the
    // box's axes.
    Matrix3 back = Matrix3Transpose(f.rotation);
    Vec3 localOrigin = Vec3RotateByMatrix(origin - f.transform.position, back);
    Vec3 localDirection = Vec3RotateByMatrix(direction, back);
    localOrigin = {localOrigin.x / size.x, localOrigin.y / size.y, localOrigin.z / size.z};
    // The direction is scaled like the origin, but never shifted by the position. It is generally
    // no longer of unit length, so distance is not a world distance; it is not used further.
    localDirection = {localDirection.x / size.x, localDirection.y / size.y, localDirection.z / size.z};
    float distance = 0.0f;
    if (!RayHitBox(localOrigin, localDirection, f.boxMin, f.boxMax, distance)) return -1;
    kind = kHandleInside;
    index = 0;
    return 0;
}

}  // namespace vx
