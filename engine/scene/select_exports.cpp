// Selection exports: ray picks of faces, the hit list, selection handles
// and sensor boxes.
#include "geometry/handle_frame.h"
#include "base/boundary.h"
#include "scene/hit_list.h"
#include "scene/select.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Reads three floats through the pointer with no test of its own; the exports refuse null and
// non-finite input before they come here.
Vec3 ReadVec(const float* v) { return {v[0], v[1], v[2]}; }

// A null pointer means the caller does not want this vector, so it is passed over without an
// error.
void WriteVec(float* out, const Vec3& v) {
    if (!out) return;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

template <class T>
void Put(T* out, T value) {
    if (out) *out = value;
}

// The seven values of a result; null pointers are passed over.
struct ResultOut {
    int32_t *parts, *model, *shape, *face, *sub1, *sub2;
    float* distance;

    void write(const PickHit& h) const {
        Put(parts, h.parts);
        Put(model, h.model);
        Put(shape, h.shape);
        Put(face, h.face);
        Put(sub1, h.sub1);
        Put(sub2, h.sub2);
        Put(distance, h.distance);
    }
    void write(const Vxc_HitNode& n) const {
        // The braces fill PickHit by position, so this order has to follow its field order; the
        // first six are all int32_t and a swapped pair would still compile.
        write(PickHit{n.parts, n.model, n.shape, n.face, n.sub1, n.sub2, n.distance});
    }
};

using PickFn = int32_t (*)(int32_t, const Vec3&, const Vec3&, int32_t, PickHit&);

// The common frame of the three gated picks.
int32_t GatedPick(PickFn pick, int32_t parts, const float* origin, const float* direction, int32_t mask,
                  const ResultOut& out) {
    // Null is tested before anything else because the finite test and ReadVec both read through
    // these pointers.
    if (!origin || !direction) return ReturnError(VXE_NONE);
    if (!AllFinite(Floats(origin), Floats(direction))) return ReturnError(VXE_NOT_FINITE);
    PickHit hit;
    int32_t rc = pick(parts, ReadVec(origin), ReadVec(direction), mask, hit);
    // Only a bad parts index becomes an error. A plain miss (-1) goes out through ReturnOk, so
    // callers can tell "nothing there" from a wrong call.
    if (rc == VXE_BAD_INDEX) return ReturnError(VXE_BAD_INDEX);
    // The caller's variables change on a hit only; after a miss or an error they still hold what
    // they held before.
    if (rc == 0) out.write(hit);
    return ReturnOk(rc);
}

// A null node, when the list has nothing further that way, is reported as VXE_NONE and leaves the
// outputs untouched.
int32_t StepSelection(const Vxc_HitNode* node, const ResultOut& out) {
    if (!node) return ReturnError(VXE_NONE);
    out.write(*node);
    return ReturnOk(0);
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_Select(int32_t parts, const float* origin, const float* direction, int32_t mask,
                            int32_t* hitParts, int32_t* model, int32_t* shape, int32_t* face, int32_t* sub1,
                            int32_t* sub2, float* distance) {
    // The pointers go into ResultOut by position: parts, model, shape, face, sub1, sub2, distance.
    return GatedPick(PickSelect, parts, origin, direction, mask, {hitParts, model, shape, face, sub1, sub2, distance});
}

VXEXPORT int32_t Vxi_SelectWithin(int32_t parts, const float* origin, const float* direction, int32_t mask,
                                  int32_t* hitParts, int32_t* model, int32_t* shape, int32_t* face, int32_t* sub1,
                                  int32_t* sub2, float* distance) {
    return GatedPick(PickSelectWithin, parts, origin, direction, mask,
                     {hitParts, model, shape, face, sub1, sub2, distance});
}

VXEXPORT int32_t Vxi_SelectWithout(int32_t parts, const float* origin, const float* direction, int32_t mask,
                                   int32_t* hitParts, int32_t* model, int32_t* shape, int32_t* face, int32_t* sub1,
                                   int32_t* sub2, float* distance) {
    return GatedPick(PickSelectWithout, parts, origin, direction, mask,
                     {hitParts, model, shape, face, sub1, sub2, distance});
}

VXEXPORT int32_t Vxi_SelectWithoutShape(int32_t model, int32_t shape, const float* origin, const float* direction,
                                        int32_t mask, int32_t* hitParts, int32_t* hitModel, int32_t* hitShape,
                                        int32_t* face, int32_t* sub1, int32_t* sub2, float* distance) {
    if (!origin || !direction) return ReturnError(VXE_NONE);
    if (!AllFinite(Floats(origin), Floats(direction))) return ReturnError(VXE_NOT_FINITE);
    PickHit hit;
    // This pick takes no starting parts and answers 0 or -1 only, so there is no bad-index case to
    // sort out as in GatedPick.
    int32_t rc = PickSelectWithoutShape(model, shape, ReadVec(origin), ReadVec(direction), mask, hit);
    if (rc == 0) ResultOut{hitParts, hitModel, hitShape, face, sub1, sub2, distance}.write(hit);
    return ReturnOk(rc);
}

VXEXPORT int32_t Vxi_SelectNum(void) { return ReturnOk(g_hitList.count()); }

VXEXPORT int32_t Vxi_NextSelection(int32_t* parts, int32_t* model, int32_t* shape, int32_t* face, int32_t* sub1,
                                   int32_t* sub2, float* distance) {
    return StepSelection(g_hitList.next(), {parts, model, shape, face, sub1, sub2, distance});
}

VXEXPORT int32_t Vxi_PrevSelection(int32_t* parts, int32_t* model, int32_t* shape, int32_t* face, int32_t* sub1,
                                   int32_t* sub2, float* distance) {
    return StepSelection(g_hitList.previous(), {parts, model, shape, face, sub1, sub2, distance});
}

VXEXPORT int32_t Vxi_SelectHandle(const float* origin, const float* direction, int32_t kinds, int32_t* kind,
                                  int32_t* index) {
    if (!origin || !direction) return ReturnError(VXE_NONE);
    if (!AllFinite(Floats(origin), Floats(direction))) return ReturnError(VXE_NOT_FINITE);
    int32_t k = 0, i = 0;
    // The result lands in locals first, so that kind and index are written together, and only when
    // a handle was hit.
    int32_t rc = PickSelectionHandle(ReadVec(origin), ReadVec(direction), kinds, k, i);
    if (rc == 0) {
        Put(kind, k);
        Put(index, i);
    }
    // Whatever nonzero code the handle pick gives, the caller sees -1.
    return ReturnOk(rc == 0 ? 0 : -1);
}

VXEXPORT int32_t Vxi_GetHandleInfo(float* boxMin, float* boxMax, float* row0, float* row1, float* row2) {
    // One frame serves the whole process: this returns the box and rotation of whichever selection
    // computed it last, for example a sensor through Vxc_Sensor::select().
    const HandleFrame& f = g_handleFrame;
    WriteVec(boxMin, f.boxMin);
    WriteVec(boxMax, f.boxMax);
    WriteVec(row0, Matrix3Row(f.rotation, 0));
    WriteVec(row1, Matrix3Row(f.rotation, 1));
    WriteVec(row2, Matrix3Row(f.rotation, 2));
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SelectSensor(const float* origin, const float* direction, int32_t* sensor) {
    if (!origin || !direction) return ReturnError(VXE_NONE);
    if (!AllFinite(Floats(origin), Floats(direction))) return ReturnError(VXE_NOT_FINITE);
    int32_t s = PickSensor(ReadVec(origin), ReadVec(direction));
    // Unlike the face picks, the output is written on a miss too and then holds -1.
    Put(sensor, s);
    // Index 0 is a real sensor, so the test is for zero or more.
    return ReturnOk(s >= 0 ? 0 : -1);
}

}  // extern "C"
