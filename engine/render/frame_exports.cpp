// Exports that draw a frame of a drawing area and set the drawing switches,
// fog and colours of the frame.
#include <cstdint>

#include "render/frame.h"
#include "base/gl_context.h"
#include "base/state.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

EngineStateBlock& St() { return EngineState; }

// The value is passed in already read from the state, so a null pointer costs nothing but the
// error return.
template <typename T>
int32_t Get(T* out, T value) {
    if (!out) return ReturnError(VXE_NONE);
    *out = value;
    return ReturnOk(0);
}

// Stores whatever it is given; a setter with a limited range has to narrow the value before the
// call.
int32_t Set(int32_t& field, int32_t value) {
    field = value;
    return ReturnOk(0);
}

int32_t SetColour(uint32_t& field, uint32_t colour) {
    field = colour;
    return ReturnOk(0);
}

// Kinds of background colour: 5 sets both colours, 4 the orthographic one alone, and any other
// number means the perspective one.
constexpr int32_t kBackBoth = 5;
constexpr int32_t kBackOrtho = 4;

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_Draw(int32_t area) {
    int32_t result = DrawFrame(area);
    // DrawFrame returns codes below zero and part counts from zero up in one number; the sign
    // separates them.
    return result < 0 ? ReturnError(result) : ReturnOk(result);
}

// Draws nothing itself: it only asks for a repaint of the perspective area.
VXEXPORT int32_t Vxi_JustifyWindow(void) {
    GlRequestRepaint(kPerspectiveArea);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetZoomFactor(const float* zoomX, const float* zoomY) {
    if (!zoomX || !zoomY) return ReturnError(VXE_NONE);
    // Both factors are checked before either is stored, so a refused call leaves the old pair
    // whole. Zero and negative factors pass; DrawFrame then keeps the unzoomed viewport size for
    // that axis.
    if (!AllFinite(*zoomX, *zoomY)) return ReturnError(VXE_NOT_FINITE);
    St().zoomX = *zoomX;
    St().zoomY = *zoomY;
    // Called after the state is updated, so a hook that reads the state finds the new factors.
    if (g_backImageZoomHook) g_backImageZoomHook(*zoomX);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetZoomFactor(float* zoomX, float* zoomY) {
    if (!zoomX || !zoomY) return ReturnError(VXE_NONE);
    *zoomX = St().zoomX;
    *zoomY = St().zoomY;
    return ReturnOk(0);
}

// Only exactly 1 switches the handles on; 2 or -1 switches them off.
VXEXPORT int32_t Vxi_SetHandleSW(int32_t on) { return Set(St().handleSwitch, on == 1 ? 1 : 0); }

VXEXPORT int32_t Vxi_SetHandleControlSW(int32_t move, int32_t rotate, int32_t resize) {
    // Three bits for each action, at bits 0, 4 and 8: move 1, rotate 2, resize 4 gives 0x421.
    // Higher bits are dropped, so 9 counts as 1.
    St().handleControl = static_cast<uint16_t>((move & 7) | ((rotate & 7) << 4) | ((resize & 7) << 8));
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetSensorDefineMode(int32_t on) {
    // Unlike the handle switch, any nonzero value counts as on.
    St().sensorDefineMode = on != 0 ? 1 : 0;
    // Runs when the mode is switched off as well as on, for the current parts and after the new
    // mode is stored.
    if (g_refreshSensorMarksHook) g_refreshSensorMarksHook(St().currentParts);
    return ReturnOk(0);
}

// The mode is not range-checked. The ray-tracing writers take 0 as no fog and scale the density
// for 2 and 3 only.
VXEXPORT int32_t Vxi_SetFogMode(int32_t mode) { return Set(St().fogMode, mode); }

// Leaves the last-error word as it is.
VXEXPORT int32_t Vxi_GetFogMode(void) { return St().fogMode; }

VXEXPORT int32_t Vxi_SetFogDensity(float density) {
    if (!AllFinite(density)) return ReturnError(VXE_NOT_FINITE);
    St().fogDensity = density;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetFogDensity(float* density) { return Get(density, St().fogDensity); }

VXEXPORT int32_t Vxi_SetFogExpParam(float a, float b) {
    // One non-finite parameter refuses the pair, so a and b change together or not at all.
    if (!AllFinite(a, b)) return ReturnError(VXE_NOT_FINITE);
    St().fogParamA = a;
    St().fogParamB = b;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetBackColor(int32_t kind, uint32_t colour) {
    // The two tests overlap on purpose: 5 passes both, 4 only this one, and 0 only the next.
    if (kind == kBackBoth || kind == kBackOrtho) St().orthoBackColour = colour;
    if (kind != kBackOrtho) St().perspBackColour = colour;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetBackColor(int32_t kind, uint32_t* colour) {
    // Kind 5 reads back the perspective colour, which may differ from the orthographic one if they
    // were set separately.
    return Get(colour, kind == kBackOrtho ? St().orthoBackColour : St().perspBackColour);
}

VXEXPORT int32_t Vxi_SetGridColor(uint32_t colour) { return SetColour(St().gridColour, colour); }
VXEXPORT int32_t Vxi_GetGridColor(uint32_t* colour) { return Get(colour, St().gridColour); }
VXEXPORT int32_t Vxi_SetAxisColor(uint32_t colour) { return SetColour(St().axisColour, colour); }
VXEXPORT int32_t Vxi_GetAxisColor(uint32_t* colour) { return Get(colour, St().axisColour); }
VXEXPORT int32_t Vxi_SetOrthoForeColor(uint32_t colour) { return SetColour(St().orthoLineColour, colour); }
VXEXPORT int32_t Vxi_GetOrthoForeColor(uint32_t* colour) { return Get(colour, St().orthoLineColour); }

VXEXPORT int32_t Vxi_SetForceModulation(int32_t value) { return Set(St().forceModulation, value); }
VXEXPORT int32_t Vxi_UseDrawFactor(int32_t value) { return Set(St().useDrawFactor, value); }
VXEXPORT int32_t Vxi_SetForceTrueColor(int32_t value) { return Set(St().forceTrueColor, value); }

VXEXPORT int32_t Vxi_SetPartsDispMode(int32_t mode) {
    // A mode outside 0 to 2 is not an error: 3 or -1 stores 0 and the call still succeeds.
    return Set(St().partsDisplayMode, mode >= 0 && mode <= 2 ? mode : 0);
}

VXEXPORT int32_t Vxi_GetPartsDispMode(void) { return ReturnOk(St().partsDisplayMode); }

}  // extern "C"
