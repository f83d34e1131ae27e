/*
 * Ties light and material GL work to the perspective window's context, made current through an
 * optional hook.
 */
#include "render/light_color_gl.h"

#include "base/state.h"

namespace vx {

namespace {
PerspectiveContextFn g_perspectiveContext = nullptr;
}

void SetPerspectiveContextHook(PerspectiveContextFn fn) { g_perspectiveContext = fn; }

bool LightUnitsReachable() {
    if (EngineState.currentWindow != kPerspectiveWindow) return false;
    return g_perspectiveContext == nullptr || g_perspectiveContext();
}

// The hook runs first, so a failure leaves the current drawing window unchanged.
bool MaterialContextCurrent() {
    if (g_perspectiveContext != nullptr && !g_perspectiveContext()) return false;
    EngineState.currentWindow = kPerspectiveWindow;
    return true;
}

}  // namespace vx
