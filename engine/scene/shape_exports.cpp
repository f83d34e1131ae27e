// Exports of one shape, addressed by (model, shape): name, kind, placement,
// colour, bounds, faces and handle switches. Vxi_SetShapeOffset is where a
// shape's geometry follows the changes made to it.
#include <algorithm>

#include "geometry/face_base.h"
#include "geometry/shape_def.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// The floor for each side in the caller's units, applied before the division by unitScale.
constexpr float kSmallestSize = 0.00001f;

Vec3 Read3(const float* v) { return v ? Vec3{v[0], v[1], v[2]} : Vec3{0.0f, 0.0f, 0.0f}; }

// A null out is skipped, so a caller of the getters may ask for only some of the vectors.
void Write3(float* out, const Vec3& v) {
    if (!out) return;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

extern "C" {

// When the lookup fails, the result is whatever g_lastErrorCode holds after ShapeForExport; the
// exports below do the same.
VXEXPORT int32_t Vxi_GetShapeName(int32_t model, int32_t shape, char** name) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    if (!StrToCallerBstr(name, s->name())) return VXE_NOMEM;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetShapeName(int32_t model, int32_t shape, const char* name) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    s->setName(name);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetShapeType(int32_t model, int32_t shape) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    if (!s->primitive()) return ReturnError(VXE_NONE);
    return ReturnOk(s->kind());
}

// The transform is kept in the primitive's own unit: position and size are multiplied by unitScale
// on the way out, the rotation is not. With unitScale 10, a stored position of 2 reads as 20.
VXEXPORT int32_t Vxi_GetShapeOffset(int32_t model, int32_t shape, float* position, float* rotation, float* size) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    if (!s->primitive()) return ReturnError(VXE_NONE);
    const Vxc_ShapeDef& p = *s->primitive();
    Write3(position, p.transform.position * p.unitScale);
    Write3(rotation, p.transform.rotation);
    Write3(size, p.transform.size * p.unitScale);
    return ReturnOk(0);
}

// All checks come before the first store, so a refused call leaves the placement, the bounds state
// and the rebuild marks as they were.
VXEXPORT int32_t Vxi_SetShapeOffset(int32_t model, int32_t shape, const float* position, const float* rotation,
                                    const float* size) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    if (!s->primitive()) return ReturnError(VXE_NONE);
    if (!position || !rotation || !size) return ReturnError(VXE_BAD_POSITION);
    if (!AllFinite(Floats(position), Floats(rotation), Floats(size))) return ReturnError(VXE_NOT_FINITE);
    Vxc_ShapeDef& p = *s->primitive();
    const float scale = p.unitScale;
    Vec3 sz = Read3(size);
    // Zero and negative sides are raised to the floor too: a size of -2 becomes 0.00001, so no
    // side is stored mirrored or flat.
    for (float* c : {&sz.x, &sz.y, &sz.z})
        if (!(*c >= kSmallestSize)) *c = kSmallestSize;
    // The inverse of Vxi_GetShapeOffset. Finite input can still overflow here: 1e38 with unitScale
    // 0.01 would be 1e40, which a float turns into infinity.
    const Vec3 placed = Read3(position) * (1.0f / scale), sized = sz * (1.0f / scale);
    // Beyond what a float holds in the shape's own unit.
    if (!AllFinite(placed.x, placed.y, placed.z, sized.x, sized.y, sized.z)) return ReturnError(VXE_NOT_FINITE);
    p.transform.position = placed;
    p.transform.rotation = Read3(rotation);
    p.transform.size = sized;
    ModelAt(model)->markChanged();
    // Bounds worked out for the old placement no longer hold.
    s->setBoundsState(Vxc_Shape::kBoundsUnknown);

    // For a wall rebuildMark alone does not count; wallChanged must be 1.
    const bool n = (s->rebuildMark == 1 && s->kind() != kShapeWall) || s->wallChanged == 1;
    const bool t = s->texture != -1;
    const bool f = s->faceTextureCount() > 0;
    // An unselected shape ends with its faces in the placed frame, a selected one in the local
    // frame with its handle frame prepared.
    if (s->selected != 1) {
        if ((t || f) && n) {
            s->rebuild(3, Vxc_Shape::kFramePlaced, 1);
            s->calcTextureInShape();
        } else {
            s->rebuild(3, Vxc_Shape::kFramePlaced, 0);
        }
    } else {
        // The texture step runs on placed faces, so the shape is built placed first. As n is true
        // here, the rebuild below then brings it back to the local frame. A nonzero dragMode skips
        // this detour.
        if (EngineState.dragMode == 0 && n && (t || f)) {
            s->rebuild(3, Vxc_Shape::kFramePlaced, t && f ? 0 : 1);
            s->calcTextureInShape();
        }
        // Faces already local with n false are kept, so a plain move of a selected shape needs no
        // rebuild.
        if (s->faceFrame() != Vxc_Shape::kFrameLocal || n) s->rebuild(3, Vxc_Shape::kFrameLocal, 0);
        s->prepareHandleFrame();
    }
    // Cleared only after both branches have used them through n; left set, they would make the
    // next call repeat the texture work.
    s->rebuildMark = 0;
    s->wallChanged = 0;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetShapeColor(int32_t model, int32_t shape) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    return ReturnOk(s->colour);
}

VXEXPORT int32_t Vxi_SetShapeColor(int32_t model, int32_t shape, int32_t colour) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    s->colour = colour;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetShapeBoundary(int32_t model, int32_t shape, int32_t selector, float* vector) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    if (selector < 0 || selector > 3) return ReturnError(VXE_BAD_POSITION);
    Write3(vector, s->getBoundVector(selector, 0));
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetPrimitiveListNum(int32_t model, int32_t shape) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    return ReturnOk(s->faceCount());
}

VXEXPORT int32_t Vxi_GetPrimitiveName(int32_t model, int32_t shape, int32_t face, char** name) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    // Valid indices run from 0 to one below the count that Vxi_GetPrimitiveListNum returns.
    if (face < 0 || face >= s->faceCount()) return ReturnError(VXE_BAD_POSITION);
    if (!StrToCallerBstr(name, s->faceName(face))) return VXE_NOMEM;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetShapeHandleControlSW(int32_t model, int32_t shape, int32_t a, int32_t b, int32_t c) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    // Three 3-bit fields at bits 0, 4 and 8: 5, 2 and 7 give 0x725. Higher bits of an argument are
    // dropped, so 9 is stored as 1.
    s->handleControl = (a & 7) | ((b & 7) << 4) | ((c & 7) << 8);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetShapeHandleControlSW(int32_t model, int32_t shape, int32_t* a, int32_t* b, int32_t* c) {
    Vxc_Shape* s = ShapeForExport(model, shape);
    if (!s) return g_lastErrorCode;
    // Shifts and masks must match the packing above: 0x725 gives back 5, 2 and 7.
    if (a) *a = s->handleControl & 7;
    if (b) *b = (s->handleControl >> 4) & 7;
    if (c) *c = (s->handleControl >> 8) & 7;
    return ReturnOk(0);
}

}  // extern "C"
