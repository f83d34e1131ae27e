#include "base/gl_context.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "base/gl_surface.h"
#include "base/state.h"
#include "base/boundary.h"
#include "platform/never_destroyed.h"

namespace vx {

void (*g_initDrawLightsHook)() = nullptr;

namespace {

struct DrawArea {
    std::unique_ptr<GlSurface> surface;
    GlAreaKind kind = GlAreaKind::Unbound;
    int32_t width = 0;
    int32_t height = 0;
    // Made current once: the start state is set.
    bool started = false;
    // A frame was begun: the context is current on the window itself (until
    // then, on a stand-in surface of its own, see GlSurface::makeCurrentForState).
    bool framed = false;
    uint32_t generation = 0;
    // KeepFor bits of those who want each swapped frame copied.
    uint32_t keepHolders = 0;
    // The frame being drawn, or the last one if it ended without a swap, is
    // in the back buffer.
    bool frameInBack = false;
    // The copy of the last frame swapped while it was asked for: RGBA rows
    // bottom to top, as GL reads them, at keptWidth x keptHeight.
    std::vector<uint8_t> kept;
    int32_t keptWidth = 0, keptHeight = 0;
};

uint32_t g_lastGeneration = 0;

bool g_skipWaiting = false;  // see GlSkipWaitingAreas

// Never destroyed: the contexts end with the process.
[[gnu::always_inline]] inline std::array<DrawArea, kDrawAreaCount>& Areas() {
    static NeverDestroyed<std::array<DrawArea, kDrawAreaCount>> areas;
    return *areas;
}

bool ValidArea(int32_t area) { return area >= 0 && area < kDrawAreaCount; }

bool HasContext(int32_t area) { return ValidArea(area) && Areas()[area].surface != nullptr; }

int32_t CheckSize(int32_t width, int32_t height) {
    if (width < 1) return VXE_WIDTH;
    if (height < 1) return VXE_HEIGHT;
    return 0;
}

// The picture of the area's last frame is gone (a new size, context or
// window).
void ForgetPicture(DrawArea& a) {
    a.frameInBack = false;
    a.kept.clear();
    a.kept.shrink_to_fit();
    a.keptWidth = a.keptHeight = 0;
}

// Reads w x h pixels at (x, y) from the bottom left of the current
// context's `buffer` (0: the surface's only one) into `rows`, bottom row
// first, without padding.
void ReadRows(int32_t x, int32_t y, int32_t w, int32_t h, GLenum buffer, uint8_t* rows) {
    // Colour mapping left on by a colour-index upload would map the read
    // colours too.
    gl::PixelTransferi(GL_MAP_COLOR, GL_FALSE);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (buffer != 0) gl::ReadBuffer(buffer);
    gl::ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows);
}

void Bind(int32_t area, std::unique_ptr<GlSurface> surface, GlAreaKind kind, int32_t width, int32_t height) {
    DrawArea& a = Areas()[area];
    ForgetPicture(a);
    a.surface = std::move(surface);
    a.kind = kind;
    a.width = width;
    a.height = height;
    a.started = false;
    a.framed = false;
    if (++g_lastGeneration == 0) ++g_lastGeneration;
    a.generation = g_lastGeneration;
    GlForgetAreaState(area);
}

}  // namespace

int32_t GlInitWindow(int32_t area, uint64_t window) {
    if (!ValidArea(area)) return VXE_WINDOW_NUMBER;
    GlReleaseArea(area);
    int32_t width = 0, height = 0, error = 0;
    const bool depth = area == kPerspectiveArea;
    std::unique_ptr<GlSurface> surface = GlxSurfaceWhileLoading(window, depth, &width, &height, &error);
    if (!surface && error == 0) {
        GlxFinishPreload();
        surface = CreateGlxSurface(window, depth, &width, &height, &error);
    }
    if (!surface) return error;
    if (!surface->waiting()) GlxClosePreload();
    Bind(area, std::move(surface), GlAreaKind::OnWindow, width, height);
    return 0;
}

int32_t GlInitOffscreen(int32_t area, int32_t width, int32_t height) {
    if (!ValidArea(area)) return VXE_WINDOW_NUMBER;
    if (int32_t bad = CheckSize(width, height)) return bad;
    GlReleaseArea(area);
    int32_t error = 0;
    GlxFinishPreload();
    std::unique_ptr<GlSurface> surface = CreateEglSurface(width, height, &error);
    if (!surface) return error;
    GlxClosePreload();
    Bind(area, std::move(surface), GlAreaKind::Offscreen, width, height);
    return 0;
}

int32_t GlResizeArea(int32_t area, int32_t width, int32_t height) {
    if (!HasContext(area)) return VXE_WINDOW_NUMBER;
    if (int32_t bad = CheckSize(width, height)) return bad;
    DrawArea& a = Areas()[area];
    if (a.width == width && a.height == height) return 0;
    if (!a.surface->resize(width, height)) return VXE_NOMEM;
    ForgetPicture(a);
    a.width = width;
    a.height = height;
    return 0;
}

void GlReleaseArea(int32_t area) {
    if (!HasContext(area)) return;
    DrawArea& a = Areas()[area];
    a.surface.reset();  // unbinds it first when it is current
    a.kind = GlAreaKind::Unbound;
    a.width = a.height = 0;
    a.started = false;
    a.framed = false;
    a.generation = 0;
    ForgetPicture(a);
    GlForgetAreaState(area);
}

void GlReleaseWindows() {
    for (int32_t area = 0; area < kDrawAreaCount; ++area) GlReleaseArea(area);
    GlxClosePreload();
    // Before the program may end (and the compiler's library with it).
    GlxEndWarmUp();
    GlxCloseOwnDisplay();
}

int32_t GlSetXDisplay(void* display) {
    for (const DrawArea& a : Areas())
        if (a.kind == GlAreaKind::OnWindow) return VXE_WINDOW_NUMBER;
    // The preload may be loading the driver on the connection in use.
    GlxFinishPreload();
    GlxSetDisplay(display);
    return 0;
}

int32_t GlPrepareWindows() { return GlxStartPreload(std::getenv("DISPLAY")) ? 0 : VXE_WINDOW_NUMBER; }

GlAreaKind GlGetAreaKind(int32_t area) { return ValidArea(area) ? Areas()[area].kind : GlAreaKind::Unbound; }

uint32_t GlAreaGeneration(int32_t area) { return ValidArea(area) ? Areas()[area].generation : 0; }

int32_t GlAreaWidth(int32_t area) { return ValidArea(area) ? Areas()[area].width : 0; }

int32_t GlAreaHeight(int32_t area) { return ValidArea(area) ? Areas()[area].height : 0; }

bool GlMakeAreaCurrent(int32_t area, bool force) {
    if (!ValidArea(area)) return false;
    // The recording back end draws without a context.
    if (gl::ActiveRecorder()) return true;
    DrawArea& a = Areas()[area];
    if (!a.surface) return false;
    if (!a.started && a.kind == GlAreaKind::OnWindow && !force) return false;
    if (g_skipWaiting && a.surface->waiting()) return false;
    // The driver's compiler is not used from two threads at once: a warm-up
    // of it is over before an area's first use.
    if (!a.started) GlxFinishPreload();
    if (!a.framed && a.kind == GlAreaKind::OnWindow) {
        if (!a.surface->makeCurrentForState()) return false;
    } else if (!a.surface->isCurrent() && !a.surface->makeCurrent()) {
        return false;
    }
    if (!a.started) {
        a.started = true;
        GlSetUpAreaState(area);
    }
    return true;
}

bool GlMakeCurrentWindowCurrent(bool force) { return GlMakeAreaCurrent(EngineState.currentWindow, force); }

GlSkipWaitingAreas::GlSkipWaitingAreas() : was_(g_skipWaiting) { g_skipWaiting = true; }

GlSkipWaitingAreas::~GlSkipWaitingAreas() { g_skipWaiting = was_; }

// ---- frames ---------------------------------------------------------------

int32_t GlBeginFrame(int32_t area) {
    if (!HasContext(area)) return VXE_WINDOW_NUMBER;
    Areas()[area].framed = true;
    if (!GlMakeAreaCurrent(area, true)) return VXE_WINDOW_NUMBER;
    EngineState.currentWindow = area;
    if (!gl::ActiveRecorder()) Areas()[area].surface->beginFrame();
    // Until the frame is swapped, the back buffer holds it.
    Areas()[area].frameInBack = true;
    gl::Viewport(0, 0, Areas()[area].width, Areas()[area].height);
    return 0;
}

int32_t GlEndFrame(int32_t area, FrameEnd end) {
    if (!HasContext(area) || !GlMakeAreaCurrent(area, true)) return VXE_WINDOW_NUMBER;
    DrawArea& a = Areas()[area];
    if (!a.surface->doubleBuffered()) {
        gl::Flush();
        return 0;
    }
    if (end == FrameEnd::Keep) {
        gl::Flush();
        a.frameInBack = true;
        return 0;
    }
    // What a window shows after the swap is the window system's: a copy of
    // the frame is taken from the back buffer first when one is wanted.
    a.frameInBack = false;
    if (a.keepHolders != 0) {
        const std::size_t bytes = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 4;
        try {
            a.kept.resize(bytes);
            ReadRows(0, 0, a.width, a.height, GL_BACK, a.kept.data());
            a.keptWidth = a.width;
            a.keptHeight = a.height;
        } catch (const std::bad_alloc&) {
            ForgetPicture(a);
        }
    } else if (!a.kept.empty()) {
        ForgetPicture(a);
    }
    a.surface->swap();
    return 0;
}

int32_t GlReadPixels(int32_t area, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* rgba) {
    if (!HasContext(area)) return VXE_WINDOW_NUMBER;
    if (int32_t bad = CheckSize(w, h)) return bad;
    DrawArea& a = Areas()[area];
    if (x < 0 || y < 0 || w > a.width - x || h > a.height - y || !rgba) return VXE_BAD_POSITION;
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // GL counts rows from the bottom.
    const int32_t bottom = a.height - y - h;
    if (a.surface->doubleBuffered() && !a.frameInBack && !gl::ActiveRecorder()) {
        // A swapped window frame: only its copy is known.
        if (a.keptWidth != a.width || a.keptHeight != a.height || a.kept.empty()) return VXE_NONE;
        const std::size_t keptRow = static_cast<std::size_t>(a.keptWidth) * 4;
        for (int32_t r = 0; r < h; ++r)
            std::copy_n(a.kept.data() + static_cast<std::size_t>(bottom + h - 1 - r) * keptRow +
                            static_cast<std::size_t>(x) * 4,
                        row, rgba + static_cast<std::size_t>(r) * row);
        return 0;
    }
    if (!GlMakeAreaCurrent(area, true)) return VXE_WINDOW_NUMBER;
    std::vector<uint8_t> rows;
    try {
        rows.resize(row * static_cast<std::size_t>(h));
    } catch (const std::bad_alloc&) {
        return VXE_NOMEM;
    }
    ReadRows(x, bottom, w, h, a.surface->doubleBuffered() ? GL_BACK : 0, rows.data());
    for (int32_t r = 0; r < h; ++r)
        std::copy_n(rows.data() + static_cast<std::size_t>(h - 1 - r) * row, row,
                    rgba + static_cast<std::size_t>(r) * row);
    return 0;
}

void GlKeepPictures(int32_t area, KeepFor holder, bool on) {
    if (!ValidArea(area)) return;
    DrawArea& a = Areas()[area];
    if (on)
        a.keepHolders |= static_cast<uint32_t>(holder);
    else
        a.keepHolders &= ~static_cast<uint32_t>(holder);
}

void GlRequestRepaint(int32_t area) {
    if (HasContext(area)) Areas()[area].surface->requestRepaint();
}

int32_t GlClearFrame(int32_t area, uint32_t colour, FrameEnd end) {
    if (int32_t bad = GlBeginFrame(area)) return bad;
    GlSetClearColor(colour);
    GlClear(area);
    return GlEndFrame(area, end);
}

}  // namespace vx
