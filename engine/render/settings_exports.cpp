// Exports that read and change the view, unit, clipping, grid, walk and mode
// settings of the engine state, switch the current parts and convert between
// pixels of a drawing window and scene coordinates.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/state.h"
#include "render/view_settings.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Short access to the one state block that all these exports share; a value set by one call is
// seen by the next.
EngineStateBlock& St() { return EngineState; }

// A length, height or interval that may be stored: finite and not below
// zero (-0.0 passes).
bool NotNegative(float v) { return std::isfinite(v) && !(v < 0.0f); }
// Unlike NotNegative this also refuses zero, for values such as a clip distance or an angle step.
bool Positive(float v) { return std::isfinite(v) && v > 0.0f; }

// A negative code is reported as an error. Any other code counts as success and is itself dropped,
// so a caller that wants it returned must pass it as the value too, as Vxi_SetCurrentParts does.
int32_t Result(int32_t code, int32_t value = 0) { return code < 0 ? ReturnError(code) : ReturnOk(value); }

// Stores a float setting when it passes its check, else reports `code`.
template <typename Check>
int32_t SetFloat(const float* value, float& field, Check check, int32_t code) {
    // The pointer is tested before the check reads through it. On either failure the field keeps
    // its old value.
    if (!value) return ReturnError(VXE_NONE);
    if (!check(*value)) return ReturnError(code);
    field = *value;
    return ReturnOk(0);
}

// Writes a value through an output pointer.
template <typename T>
int32_t Get(T* out, T value) {
    if (!out) return ReturnError(VXE_NONE);
    *out = value;
    return ReturnOk(0);
}

// Stores an integer setting when it lies in lo..hi, else reports `code`.
int32_t SetInRange(int32_t value, int32_t& field, int32_t lo, int32_t hi, int32_t code) {
    // Both ends are allowed, and a refused value leaves the field as it was.
    if (value < lo || value > hi) return ReturnError(code);
    field = value;
    return ReturnOk(0);
}

// Windows 0..3 also index the per-window arrays of the state, so this test must come before any
// such access. Window 3 is the perspective one.
bool IsWindow(int32_t window) { return window >= 0 && window <= 3; }

}  // namespace

extern "C" {

// ---- pixels and scene coordinates -----------------------------------------------

VXEXPORT int32_t Vxi_GetVirtualCoordinates(int32_t window, const float* px, const float* py, float* point) {
    if (!IsWindow(window)) return ReturnError(VXE_WINDOW_NUMBER);
    if (!AllFinite(Floats(px, 1), Floats(py, 1))) return ReturnError(VXE_NOT_FINITE);
    // Made current before the remaining checks: a call that then fails, for instance on a null
    // point, still leaves this window selected.
    St().currentWindow = window;
    if (!px || !py || !point) return ReturnError(VXE_NONE);
    Vec3 p{};
    // Any code other than 0 ends the call. The result goes to a local first, so the caller's point
    // is written only on success.
    if (int32_t code = WindowToScene(window, *px, *py, p)) return ReturnError(code);
    point[0] = p.x;
    point[1] = p.y;
    point[2] = p.z;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetPosInWindow(int32_t window, const float* point, int32_t* x, int32_t* y) {
    if (!IsWindow(window)) return ReturnError(VXE_WINDOW_NUMBER);
    if (!AllFinite(Floats(point))) return ReturnError(VXE_NOT_FINITE);
    // As in Vxi_GetVirtualCoordinates, the window stays selected even when a null output ends the
    // call.
    St().currentWindow = window;
    if (!point || !x || !y) return ReturnError(VXE_NONE);
    return Result(SceneToWindow(window, {point[0], point[1], point[2]}, *x, *y));
}

VXEXPORT int32_t Vxi_GetVirtualWindowSize(int32_t window, float* width, float* height) {
    // The number must be checked first, as it indexes the size arrays below. The size in scene
    // units is the virtual size times the scale: a width of 10 at a scale of 0.5 gives 5. The
    // current window is not changed.
    if (!IsWindow(window)) return ReturnError(VXE_WINDOW_NUMBER);
    if (!width || !height) return ReturnError(VXE_NONE);
    *width = St().virtualWidth[window] * St().orthoScale;
    *height = St().virtualHeight[window] * St().orthoScale;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetAxisOnPersView(float* sx, float* ux, float* sy, float* uy, float* sz, float* uz) {
    float* outs[6] = {sx, ux, sy, uy, sz, uz};
    // All six pointers are tested before the first write, so a failed call changes none of the
    // outputs.
    if (std::find(outs, outs + 6, nullptr) != outs + 6) return ReturnError(VXE_NONE);
    float axes[6];
    PerspectiveScreenAxes(axes);
    // The order of outs must match that of the axes array: a pair for x, then for y, then for z.
    for (int i = 0; i < 6; ++i) *outs[i] = axes[i];
    return ReturnOk(0);
}

// ---- orthographic views ---------------------------------------------------------

VXEXPORT int32_t Vxi_GetTheCenter(float* centre) {
    if (!centre) return ReturnError(VXE_NONE);
    centre[0] = St().orthoCentre.x;
    centre[1] = St().orthoCentre.y;
    centre[2] = St().orthoCentre.z;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetTheCenter(const float* centre) {
    if (!centre) return ReturnError(VXE_NONE);
    if (!AllFinite(Floats(centre))) return ReturnError(VXE_NOT_FINITE);
    St().orthoCentre = {centre[0], centre[1], centre[2]};
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetUnitLength(const float* length) {
    if (!length) return ReturnError(VXE_NONE);
    if (!AllFinite(*length)) return ReturnError(VXE_NOT_FINITE);
    // The state holds twice the length: 5 is stored as 10, and Vxi_GetUnitLength halves it again.
    // The two must change together.
    St().baseExtent = 2.0f * *length;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetUnitLength(float* length) { return Get(length, St().baseExtent / 2.0f); }

VXEXPORT int32_t Vxi_SetUnitFactor(const float* factor) {
    if (!factor) return ReturnError(VXE_NONE);
    if (!AllFinite(*factor)) return ReturnError(VXE_NOT_FINITE);
    EngineStateBlock& st = St();
    st.orthoScale = *factor;
    // With bit 4 of the grid mode set, the grid interval follows the scale and replaces what
    // Vxi_SetGridInterval stored. It is worked out from the shorter side of window 0 in scene
    // units: a factor of 2 with sides 8 and 6 passes 12.
    if (st.gridMode & 4)
        st.gridInterval = AutoGridInterval(*factor * std::min(st.virtualWidth[0], st.virtualHeight[0]));
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetUnitFactor(float* factor) { return Get(factor, St().orthoScale); }

VXEXPORT int32_t Vxi_SetClippingVolume(int32_t w0, int32_t h0, int32_t w1, int32_t h1, int32_t w2, int32_t h2,
                                       int32_t w3, int32_t h3) {
    // Width and height pairs in window order, 0 to 3.
    const int32_t sizes[8] = {w0, h0, w1, h1, w2, h2, w3, h3};
    return Result(SetClippingVolume(sizes));
}

// ---- perspective clipping ----------------------------------------------------------

VXEXPORT int32_t Vxi_SetFixedNearClip(const float* distance) {
    if (!AllFinite(Floats(distance, 1))) return ReturnError(VXE_NOT_FINITE);
    // The perspective window becomes current even when the distance below is not stored.
    St().currentWindow = 3;
    // A zero or negative distance is ignored and the call still returns success, unlike the
    // setters that report a refused value.
    if (distance && Positive(*distance)) St().fixedNear = *distance;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetFixedFarClip(const float* distance) {
    if (!AllFinite(Floats(distance, 1))) return ReturnError(VXE_NOT_FINITE);
    St().currentWindow = 3;
    if (distance && Positive(*distance)) St().fixedFar = *distance;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetNearClip(int32_t useFixed, float* distance) {
    // Set before Get tests the pointer, so the window is selected even when the call fails on a
    // null distance.
    St().currentWindow = 3;
    // A nonzero useFixed reads back the stored setting; 0 asks for the distance worked out by
    // NearClipDistance.
    return Get(distance, useFixed ? St().fixedNear : NearClipDistance(0));
}

VXEXPORT int32_t Vxi_GetFarClip(int32_t useFixed, float* distance) {
    St().currentWindow = 3;
    return Get(distance, useFixed ? St().fixedFar : FarClipDistance(0));
}

VXEXPORT int32_t Vxi_SetClippingMode(int32_t mode) {
    return SetInRange(mode, St().clippingMode, 0, 1, VXE_CLIP_MODE);
}

VXEXPORT int32_t Vxi_GetClippingMode(void) { return ReturnOk(St().clippingMode); }

// ---- walking -------------------------------------------------------------------------

VXEXPORT int32_t Vxi_SetTall(const float* height) {
    if (!height) return ReturnError(VXE_NONE);
    if (!NotNegative(*height)) return ReturnError(VXE_EYE_HEIGHT);
    // Kept in metres whatever the unit, so a later Vxi_SetUnit changes the number Vxi_GetTall
    // gives back but not the height itself.
    St().eyeHeight = LengthToMetres(*height, St().unit);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetTall(float* height) { return Get(height, MetresToLength(St().eyeHeight, St().unit)); }

// Takes the height by value, so there is no null case, and shares its error code with Vxi_SetTall.
// Like the eye height it is stored in metres.
VXEXPORT int32_t Vxi_SetThreshold(float height) {
    if (!NotNegative(height)) return ReturnError(VXE_EYE_HEIGHT);
    St().stepHeight = LengthToMetres(height, St().unit);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetThreshold(float* height) {
    return Get(height, MetresToLength(St().stepHeight, St().unit));
}

VXEXPORT int32_t Vxi_SetWalkThroughMode(int32_t collision, int32_t gravity) {
    // Both flags are stored as given, with no range check.
    St().collision = collision;
    St().gravity = gravity;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetWalkThroughMode(int32_t* collision, int32_t* gravity) {
    if (!collision || !gravity) return ReturnError(VXE_NONE);
    *collision = St().collision;
    *gravity = St().gravity;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetPanning(float pitch, float yaw) {
    if (!AllFinite(pitch, yaw)) return ReturnError(VXE_NOT_FINITE);
    St().panPitch = pitch;
    // Stored with its sign turned: a yaw of 30 is kept as -30, so code that reads the field must
    // allow for it.
    St().panYawNeg = -yaw;
    return ReturnOk(0);
}

// ---- current parts -----------------------------------------------------------------

VXEXPORT int32_t Vxi_SetCurrentParts(int32_t parts) {
    int32_t result = SetCurrentParts(parts);
    // Passed twice on purpose: as the code it decides between error and success, as the value it
    // is handed back to the caller.
    return Result(result, result);
}

// ---- base size, grid, angle step, unit ------------------------------------------------

VXEXPORT int32_t Vxi_SetBaseSize(const float* size) {
    if (!size) return ReturnError(VXE_NONE);
    if (!Positive(*size)) return ReturnError(VXE_BASE_SIZE);
    // The rounded size is what is kept, so Vxi_GetBaseSize can return a slightly different number
    // from the one passed in.
    St().baseSize = RoundBaseSize(*size);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetBaseSize(float* size) {
    // Without a positive base size the grid interval stands in: a base size of 0 and an interval
    // of 0.5 give 0.5.
    return Get(size, St().baseSize > 0.0f ? St().baseSize : St().gridInterval);
}

VXEXPORT int32_t Vxi_SetBaseSizeMode(int32_t mode) {
    St().baseSizeMode = mode;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetBaseSizeMode(int32_t* mode) { return Get(mode, St().baseSizeMode); }

VXEXPORT int32_t Vxi_SetGridInterval(const float* interval) {
    // Zero is accepted here, while the angle step in Vxi_SetUnitDegree must be above zero.
    return SetFloat(interval, St().gridInterval, NotNegative, VXE_GRID_INTERVAL);
}

VXEXPORT int32_t Vxi_GetGridInterval(float* interval) { return Get(interval, St().gridInterval); }

// Four flag bits. Setting bit 4 does not recompute the grid interval at once; that happens at the
// next Vxi_SetUnitFactor.
VXEXPORT int32_t Vxi_SetGridMode(int32_t mode) { return SetInRange(mode, St().gridMode, 0, 15, VXE_GRID_MODE); }

VXEXPORT int32_t Vxi_GetGridMode(void) {
    int32_t mode = St().gridMode;
    // The mode travels as the return value, where a negative number means an error, so a negative
    // mode cannot be passed on as it is.
    return mode < 0 ? ReturnError(VXE_GRID_MODE) : ReturnOk(mode);
}

VXEXPORT int32_t Vxi_SetUnitDegree(const float* degrees) {
    return SetFloat(degrees, St().angleSnap, Positive, VXE_ANGLE_STEP);
}

VXEXPORT int32_t Vxi_GetUnitDegree(float* degrees) { return Get(degrees, St().angleSnap); }

// Only the unit's number changes. Heights already stored stay in metres and are converted when
// read.
VXEXPORT int32_t Vxi_SetUnit(int32_t unit) { return SetInRange(unit, St().unit, 0, 3, VXE_UNIT); }

VXEXPORT int32_t Vxi_GetUnit(int32_t* unit) { return Get(unit, St().unit); }

// ---- modes -------------------------------------------------------------------------

VXEXPORT int32_t Vxi_SetCameraMode(int32_t mode) {
    return SetInRange(mode, St().cameraMode, 0, 1, VXE_CAMERA_MODE);
}

VXEXPORT int32_t Vxi_SetDragMode(int32_t mode) { return SetInRange(mode, St().dragMode, 0, 1, VXE_DRAG_MODE); }

VXEXPORT int32_t Vxi_GetDragMode(void) { return ReturnOk(St().dragMode); }

VXEXPORT int32_t Vxi_SetShadingMode(int32_t mode) {
    // Stored without a range check, unlike the camera and drag modes.
    St().shadingMode = mode;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetShadingMode(int32_t* mode) { return Get(mode, St().shadingMode); }

VXEXPORT int32_t Vxi_GetHouseInfo(float* a, float* b, float* c) {
    // Tested together, so that either all three values are written or none.
    if (!a || !b || !c) return ReturnError(VXE_NONE);
    *a = St().houseInfo[0];
    *b = St().houseInfo[1];
    *c = St().houseInfo[2];
    return ReturnOk(0);
}

}  // extern "C"
