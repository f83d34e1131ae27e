// The operations of a parts on its sensors that need the sensor class
// itself (marks, selection, picking), and the sensor exports.
#include "geometry/intersect.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/sensor.h"
#include "scene/shape.h"
#include "vxeng_api.h"

using vx::Vec3;

// Calls through each pointer without a null test, so the list must hold no empty entries.
void Vxc_Parts::resetSensorMarks() {
    for (Vxc_Sensor* s : m_sensors) s->markDirty();
}

// The position is stored even when no sensor is there, which is how -1 clears the selection. It
// counts within this parts' own list, while the stored selection is shared by the whole engine.
void Vxc_Parts::selectSensor(int32_t position) {
    vx::EngineState.selectedSensor = position;
    if (Vxc_Sensor* s = sensorAt(position)) s->select();
}

// Tests the ray against each sensor's box and returns the position of the nearest hit, or -1. The
// comparison is strict, so ties go to the lower position: distances 5, 3, 3 at positions 0, 1, 2
// give 1.
int32_t Vxc_Parts::pickSensor(const Vec3& origin, const Vec3& direction) const {
    int32_t nearest = -1;
    float best = 0.0f;
    for (int32_t i = 0; i < sensorCount(); ++i) {
        Vxc_Sensor* s = m_sensors[static_cast<std::size_t>(i)];
        float distance = 0.0f;
        if (!vx::RayHitBox(origin, direction, s->bound(0), s->bound(1), distance)) continue;
        // Reported before the distance comparison, so the hook, when one is set, receives every
        // box hit in list order and not just the nearest.
        if (vx::g_hitListInsert) vx::g_hitListInsert(i, 0, 0, 0, 0, 0, distance);
        // The first hit must be taken unconditionally, because best starts at 0 and no positive
        // distance would be below it.
        if (nearest < 0 || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}

// Holds the selected sensor back from the loop and draws it last through drawSelected. With a
// selection of -1 the loop draws them all.
void Vxc_Parts::drawSensors() {
    const int32_t selected = vx::EngineState.selectedSensor;
    for (int32_t i = 0; i < sensorCount(); ++i)
        if (i != selected) m_sensors[static_cast<std::size_t>(i)]->draw();
    if (Vxc_Sensor* s = sensorAt(selected)) s->drawSelected();
}

// ---- exports ------------------------------------------------------------------------------------

using namespace vx;

namespace {

// A non-null pointer must lead to at least three floats.
Vec3 VecOr(const float* v, Vec3 fallback) { return v ? Vec3{v[0], v[1], v[2]} : fallback; }

void PutVec(float* out, const Vec3& v) {
    // A null output means the caller does not want this value.
    if (!out) return;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Counts go out as unsigned 16-bit values.
int32_t Count16(int32_t n) { return n & 0xFFFF; }

// Shared body of the two add exports. The index and the numbers are checked before the parts is
// changed; a null centre becomes the origin and a null size becomes 1 in each direction.
int32_t AddSensor(int32_t parts, int32_t position, const char* name, const float* centre, const float* size,
                  int32_t kind, int32_t target) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (!AllFinite(Floats(centre), Floats(size))) return ReturnError(VXE_NOT_FINITE);
    int32_t n = p->addSensor(position, name, VecOr(centre, {0, 0, 0}), VecOr(size, {1, 1, 1}), kind, target);
    return ReturnOk(Count16(n));
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_GetSensorNum(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    return ReturnOk(Count16(p->sensorCount()));
}

VXEXPORT int32_t Vxi_AddSensor(int32_t parts, int32_t position, const char* name, const float* centre,
                               const float* size, int32_t kind, int32_t target) {
    return AddSensor(parts, position, name, centre, size, kind, target);
}

VXEXPORT int32_t Vxi_AddSensorForC(int32_t parts, int32_t position, const char* name, const float* centre,
                                   const float* size, int32_t kind, int32_t target) {
    return AddSensor(parts, position, name, centre, size, kind, target);
}

VXEXPORT int32_t Vxi_SetSensor(int32_t parts, int32_t position, const char* name, const float* centre,
                               const float* size, int32_t kind, int32_t target) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (!AllFinite(Floats(centre), Floats(size))) return ReturnError(VXE_NOT_FINITE);
    // Null does not mean "keep the old value" here: a missing centre or size is passed on as the
    // origin or the unit size, just as when adding.
    int32_t n = p->setSensor(position, name, VecOr(centre, {0, 0, 0}), VecOr(size, {1, 1, 1}), kind, target);
    return ReturnOk(Count16(n));
}

// Each output is optional. Both error returns come before the first write, so on failure the
// caller's variables keep their values.
VXEXPORT int32_t Vxi_GetSensor(int32_t parts, int32_t position, char** name, float* centre, float* size,
                               int32_t* kind, int32_t* target) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    const Vxc_Sensor* s = p->sensorAt(position);
    if (!s) return ReturnError(VXE_NONE);
    if (name) StrToCallerBstr(name, s->name());
    PutVec(centre, s->centre());
    PutVec(size, s->size());
    if (kind) *kind = s->kind();
    if (target) *target = s->target();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_DelSensor(int32_t parts, int32_t position) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    const int32_t n = p->deleteSensor(position);
    // The selection of the current parts' sensors follows its sensor.
    int32_t& selected = EngineState.selectedSensor;
    // Positions after the deleted one move down by one. With 3 selected, deleting 1 gives 2,
    // deleting 3 gives -1 and deleting 5 leaves 3. Other parts are left out because the selection
    // counts in the current parts' list, and n is negative when nothing was deleted.
    if (n >= 0 && parts == EngineState.currentParts && selected >= position)
        selected = selected == position ? -1 : selected - 1;
    // -1 for a position outside the list goes out as 65535.
    return ReturnOk(Count16(n));
}

VXEXPORT int32_t Vxi_SwapSensor(int32_t parts, int32_t a, int32_t b) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (p->swapSensors(a, b) != 0) return ReturnError(VXE_NONE);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_CheckSensor(int32_t parts, const float* point, int32_t mode) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (!AllFinite(Floats(point))) return ReturnError(VXE_NOT_FINITE);
    // A null point is checked as the origin. The return code tells only that the check ran, not
    // what it found.
    p->checkSensors(VecOr(point, {0, 0, 0}), mode);
    return ReturnOk(0);
}

// Works on the engine's current parts, so it takes no parts index. With three sensors, -1 to 2 are
// accepted, -1 meaning no selection.
VXEXPORT int32_t Vxi_SetSelectSensor(int32_t position) {
    Vxc_Parts* p = PartsAt(EngineState.currentParts);
    const int32_t count = p ? p->sensorCount() : 0;
    if (position < -1 || position >= count) return ReturnError(VXE_NONE);
    // Without a current parts the count is 0, so only -1 gets this far and the selection is
    // cleared directly.
    if (p)
        p->selectSensor(position);
    else
        EngineState.selectedSensor = -1;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetSensorBoundary(int32_t parts, int32_t position, int32_t selector, float* corner) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    Vxc_Sensor* s = p->sensorAt(position);
    if (!s) return ReturnError(VXE_NONE);
    // Selectors 0 and 1 give the two box corners that pickSensor tests the ray against.
    PutVec(corner, s->bound(selector));
    return ReturnOk(0);
}

}  // extern "C"
