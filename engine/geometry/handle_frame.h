// Selection handles: the wire frame of the selected parts, shape or sensor
// box, with a centre handle that moves it, handles at the edge midpoints
// that turn it about one of its own axes and handles at the face centres
// that resize it along one axis.
//
// One process-wide frame record holds what the last frame computation
// made. Drawing code computes the frame of what it is about to draw, so a
// handle pick is answered against the frame drawn last: callers draw the
// selection (and so compute its frame) before picking its handles.
//
// Which handles are drawn and picked follows the engine's handle-control
// word (EngineState.handleControl): bits 0..2 the move switches, bits 4, 5,
// 6 the rotation handles about x, y, z, bits 8, 9, 10 the resize handles
// along x, y, z.
#ifndef VX_GEOMETRY_HANDLE_FRAME_H
#define VX_GEOMETRY_HANDLE_FRAME_H

#include <cstdint>

#include "geometry/matrix.h"
#include "base/vector.h"
#include "geometry/offset.h"

namespace vx {

struct HandleFrame {
    Vec3 boxMin{0, 0, 0};  // the object's local box
    Vec3 boxMax{0, 0, 0};
    Vxc_Offset transform;                       // position, rotation (degrees), size
    Matrix3 rotation = Matrix3Identity();       // MakeRotationMatrix(transform.rotation)
    Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit x, y, z turned
    // Box corners in world: corner c takes the maximum x for bit 0, y for
    // bit 1, z for bit 2.
    Vec3 corners[8] = {};
    Vec3 edgeLines[24] = {};      // 12 segments: the box edges
    Vec3 edgeMidpoints[12] = {};  // 4 per axis x, y, z: the rotation handles
    Vec3 axisLines[6] = {};       // 3 segments through the local origin
    Vec3 faceCentres[6] = {};     // 2 per axis, minimum side first: the resize handles
};

// The frame computed last; nothing clears it.
extern HandleFrame g_handleFrame;

// The cube -0.5..0.5 drawn as a handle mark: its twelve edges and four space
// diagonals, 16 segments.
extern const float kHandleMarkLines[32][3];

// Handle kinds that a pick reports.
enum : int32_t {
    kHandleCentre = 0,  // index 0
    kHandleResize = 1,  // index -(axis + 1) minimum side, axis + 1 maximum side
    kHandleRotate = 2,  // index axis + 1
    kHandleInside = 3,  // the ray passes through the box, no handle; index 0
};

// Fills g_handleFrame for the local box placed by the transform: a local
// point p maps to world as (p * size) R + position.
void CalcHandleFrame(const Vec3& boxMin, const Vec3& boxMax, const Vxc_Offset& transform);
// The frame of the box -0.5..0.5 with that position and size and no
// rotation (sensor boxes).
void CalcHandleFrameForBox(const Vec3& position, const Vec3& size);

// Size of a handle mark at a point, so that marks keep their size on
// screen: in the perspective window tan(fov / 2) x |point - eye| x 0.015
// with the current view (SetPerspectiveEyeLookup); in the orthographic
// windows 1/120 of the window's larger visible side. The window is EngineState.currentWindow (the last one
// drawn or converted); without one the front window's extents are used.
float HandleMarkSize(const Vec3& point);

// Where the mark size finds the eye and field of view of the perspective
// window: the view table (render/view_index.h) installs its lookup when it
// is made; without one the perspective window is measured as the front one.
using PerspectiveEyeLookup = void (*)(Vec3& eye, float& fieldOfView);
void SetPerspectiveEyeLookup(PerspectiveEyeLookup lookup);

// Which handles the handle-control word switches on.
inline bool MoveHandleEnabled(uint16_t control) { return (control & 0x7) != 0; }
inline bool RotateHandleEnabled(uint16_t control, int axis) { return (control >> (4 + axis)) & 1; }
inline bool ResizeHandleEnabled(uint16_t control, int axis) { return (control >> (8 + axis)) & 1; }

// Distance between the point and the point of the ray (unit direction) at
// the same range from the origin, in handle-mark sizes; +infinity when the
// mark has no size.
float HandleDistance(const Vec3& origin, const Vec3& direction, const Vec3& point);

// The handle of g_handleFrame that the ray meets. kindMask 0 allows every
// kind; otherwise bit 0 the centre, bit 1 the rotation handles, bit 2 the
// resize handles. 0 with kind and index set when a handle (or the box
// itself, kind 3) is met; -1 with the outputs unchanged when nothing is.
int32_t PickSelectionHandle(const Vec3& origin, const Vec3& direction, int32_t kindMask, int32_t& kind,
                            int32_t& index);

}  // namespace vx

#endif
