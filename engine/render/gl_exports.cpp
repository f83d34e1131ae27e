// Exports that bind the drawing areas to windows or offscreen pictures,
// size them, read their pixels and release them.
#include <cstdint>
#include <new>
#include <vector>

#include "platform/vxstr.h"
#include "base/gl_context.h"
#include "base/state.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// What every area binding does after its context exists: the area becomes
// the current window; area 3 is drawn shaded with the default light on. A
// context still being made (bound while the driver loads) is not waited for
// here: its light units are set by its first frame, as by every frame.
void AfterAreaBound(int32_t area) {
    EngineState.currentWindow = area;
    if (area == kPerspectiveArea) {
        EngineState.shadingMode = 1;
        GlSkipWaitingAreas skip;
        if (g_initDrawLightsHook) g_initDrawLightsHook();
    } else {
        EngineState.shadingMode = 0;
    }
}

int32_t Result(int32_t code, int32_t value = 0) { return code < 0 ? ReturnError(code) : ReturnOk(value); }

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_SetXDisplay(void* display) { return Result(GlSetXDisplay(display)); }

VXEXPORT int32_t Vxi_PrepareWindowDraw(void) { return Result(GlPrepareWindows()); }

VXEXPORT int32_t Vxi_InitDraw(uint64_t window, int32_t area) {
    int32_t code = GlInitWindow(area, window);
    if (code < 0) return ReturnError(code);
    AfterAreaBound(area);
    return ReturnOk(static_cast<int32_t>(window));
}

VXEXPORT int32_t Vxi_InitDrawOffscreen(int32_t area, int32_t width, int32_t height) {
    int32_t code = GlInitOffscreen(area, width, height);
    if (code < 0) return ReturnError(code);
    AfterAreaBound(area);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_ResizeArea(int32_t area, int32_t width, int32_t height) {
    return Result(GlResizeArea(area, width, height));
}

VXEXPORT int32_t Vxi_ReadPixels(int32_t area, int32_t x, int32_t y, int32_t w, int32_t h, VxArray* pixels) {
    if (GlGetAreaKind(area) == GlAreaKind::Unbound) return ReturnError(VXE_WINDOW_NUMBER);
    if (w < 1) return ReturnError(VXE_WIDTH);
    if (h < 1) return ReturnError(VXE_HEIGHT);
    int64_t count = int64_t{w} * h;
    if (!pixels || pixels->elemSize != 4 || !pixels->data || pixels->count < count)
        return ReturnError(VXE_BAD_POSITION);
    std::vector<uint8_t> rgba;
    try {
        rgba.resize(static_cast<std::size_t>(count) * 4);
    } catch (const std::bad_alloc&) {
        return ReturnError(VXE_NOMEM);
    }
    int32_t code = GlReadPixels(area, x, y, w, h, rgba.data());
    if (code < 0) return ReturnError(code);
    for (int64_t i = 0; i < count; ++i)
        VxArrayPut(pixels, static_cast<int32_t>(i), rgba.data() + i * 4, 4);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_KeepAreaPicture(int32_t area, int32_t on) {
    if (area < 0 || area >= kDrawAreaCount) return ReturnError(VXE_WINDOW_NUMBER);
    GlKeepPictures(area, KeepFor::Host, on != 0);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_ReleaseArea(int32_t area) {
    if (area < 0 || area >= kDrawAreaCount) return ReturnError(VXE_WINDOW_NUMBER);
    GlReleaseArea(area);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_TerminateDraw(void) {
    GlReleaseWindows();
    return ReturnOk(0);
}

}  // extern "C"
