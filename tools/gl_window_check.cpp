// Draws into a plain X11 window through the engine's GLX path and checks the
// pixels it reads back; also switches to and from an offscreen (EGL) area on
// the same thread. Exit status 0 when every check passes.
//
//   gl_window_check [--engine-display | --prepared | --loading | --ends-early | --exits]
//
// With --engine-display the engine opens its own X connection from $DISPLAY
// instead of using the one handed in; with --prepared the GLX driver is
// loaded in the background first, on a connection of the engine's own; with
// --loading it is loaded on the connection handed in, as the main program
// starts, and the window is bound while it loads; with --ends-early the
// drawing ends right after the driver's load started, as a start that hands
// its file to a running program ends: the warm-up of the software
// renderer's compiler that the load starts is over when the drawing ends;
// with --exits the program ends while the warm-up runs, the drawing never
// ended: the warm-up is over before the exit handlers the program set
// earlier run.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <cstring>
#include <vector>

#include "base/gl_context.h"
#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "base/gl_surface.h"
#include "base/state.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

constexpr int kWidth = 96, kHeight = 64;
int g_failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++g_failures;
}

struct Pixel {
    unsigned char r, g, b, a;
};

bool Near(const Pixel& p, int r, int g, int b) {
    auto close = [](int x, int y) { return x - y <= 2 && y - x <= 2; };
    return close(p.r, r) && close(p.g, g) && close(p.b, b);
}

Pixel ReadOne(int32_t area, int32_t x, int32_t y) {
    Pixel p{0, 0, 0, 0};
    VxArray arr{4, 1, &p};
    if (Vxi_ReadPixels(area, x, y, 1, 1, &arr) != 0) std::printf("read of area %d failed\n", area);
    return p;
}

void WaitForMap(Display* d, Window w) {
    XEvent e;
    do XWindowEvent(d, w, StructureNotifyMask, &e);
    while (e.type != MapNotify);
}

void BindWindow(Window w) {
    int32_t r = Vxi_InitDraw(static_cast<uint64_t>(w), 3);
    Check(r == static_cast<int32_t>(w), "window bound to area 3");
    Check(GlGetAreaKind(3) == GlAreaKind::OnWindow && GlAreaWidth(3) == kWidth && GlAreaHeight(3) == kHeight,
          "area 3 has the window's size");
    Check(Vxi_SetXDisplay(nullptr) == -1801, "display change refused while a window is bound");
}

// Registered before the preload starts, so it runs after the handlers the
// engine registers then.
void CheckWarmUpOverAtExit() {
    if (GlxWarmUpPending()) {
        std::printf("FAILED: warm-up still running at exit\n");
        std::fflush(stdout);
        _exit(1);
    }
    std::printf("ok: warm-up over at exit\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool engineDisplay = argc > 1 && std::strcmp(argv[1], "--engine-display") == 0;
    bool prepared = argc > 1 && std::strcmp(argv[1], "--prepared") == 0;
    bool loading = argc > 1 && std::strcmp(argv[1], "--loading") == 0;
    bool endsEarly = argc > 1 && std::strcmp(argv[1], "--ends-early") == 0;
    if (argc > 1 && std::strcmp(argv[1], "--exits") == 0) {
        std::atexit(CheckWarmUpOverAtExit);
        Check(Vxi_PrepareWindowDraw() == 0, "driver preload started");
        // Under Xvfb the renderer is a software one.
        Check(GlxWarmUpPending(), "the driver's load started a warm-up of its compiler");
        std::printf("%d failure(s)\n", g_failures);
        return g_failures == 0 ? 0 : 1;
    }
    // Before any other X11 call, as a program does it.
    if (prepared) {
        const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        unsetenv("DISPLAY");
        Check(Vxi_PrepareWindowDraw() == -1801, "no preload without a display");
        setenv("DISPLAY", display.c_str(), 1);
        Check(Vxi_PrepareWindowDraw() == 0 && Vxi_PrepareWindowDraw() == 0, "driver preload started");
    }
    // The refusals below would show their messages.
    Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::printf("no X display\n");
        return 1;
    }
    int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, kWidth, kHeight, 0, 0, 0);
    XSelectInput(d, w, StructureNotifyMask);
    XMapWindow(d, w);
    WaitForMap(d, w);
    XSync(d, False);

    if (!engineDisplay) Check(Vxi_SetXDisplay(d) == 0, "display handed in");
    if (endsEarly) {
        Check(Vxi_PrepareWindowDraw() == 0, "driver preload started on the connection handed in");
        // Under Xvfb the renderer is a software one.
        Check(GlxWarmUpPending(), "the driver's load started a warm-up of its compiler");
        Check(Vxi_TerminateDraw() == 0, "drawing ended");
        Check(!GlxWarmUpPending(), "warm-up over with the drawing");
        XDestroyWindow(d, w);
        XCloseDisplay(d);
        std::printf("%d failure(s)\n", g_failures);
        return g_failures == 0 ? 0 : 1;
    }
    if (loading) {
        // The driver takes far longer to load than these binds.
        Check(Vxi_PrepareWindowDraw() == 0, "driver preload started on the connection handed in");
        Check(Vxi_InitDraw(0x1FFFFFF, 1) == -1801, "unknown window refused while the driver loads");
        BindWindow(w);
        Check(!GlxPreloadOpen(), "no connection of the preload's own");
    }
    if (prepared) Check(GlxPreloadOpen(), "preload connection open until a context exists");
    // An EGL area alongside the window's GLX context.
    Check(Vxi_InitDrawOffscreen(0, 8, 8) == 0, "offscreen area 0 bound");
    if (prepared) Check(!GlxPreloadOpen(), "preload connection closed once a context exists");
    Check(GlClearFrame(0, 0xFF0000FFu, FrameEnd::Keep) == 0, "offscreen area 0 cleared");
    // The routines below act on the current window: the window, as when it
    // is bound last.
    if (loading) EngineState.currentWindow = 3;

    if (!loading) {
        // A window id the server does not know is refused, not fatal.
        Check(Vxi_InitDraw(0x1FFFFFF, 1) == -1801, "unknown window refused");
        BindWindow(w);
    }
    // The window's context waits for the first frame; routines aimed at the
    // area before it leave it alone.
    GlSetClearColor(0x00FFFFFFu);
    GlClear(3);
    Check(glXGetCurrentContext() == nullptr, "window context not current before its first frame");

    // Blue background, a yellow triangle in the upper half.
    Check(GlBeginFrame(3) == 0 && glXGetCurrentContext() != nullptr, "first frame makes the context current");
    GlSetClearColor(0x00FF0000u);
    GlClear(3);
    GlSetLighting(0);
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    GlSetColor(0x0000FFFFu);
    gl::Begin(GL_TRIANGLES);
    gl::Vertex3f(-1, 0.1f, 0);
    gl::Vertex3f(1, 0.1f, 0);
    gl::Vertex3f(0, 1, 0);
    gl::End();
    std::vector<Pixel> all(kWidth * kHeight);
    VxArray arr{4, kWidth * kHeight, all.data()};
    Check(Vxi_ReadPixels(3, 0, 0, kWidth, kHeight, &arr) == 0, "window read back before the swap");
    Check(Near(all[20 * kWidth + kWidth / 2], 255, 255, 0), "triangle in the upper half");
    Check(Near(all[2 * kWidth + 2], 0, 0, 255), "clear colour in the top left corner");
    Check(Near(all[(kHeight - 3) * kWidth + kWidth / 2], 0, 0, 255), "clear colour in the lower half");
    Check(GlEndFrame(3, FrameEnd::Swap) == 0, "frame swapped");

    // Back to the EGL area, then the window again.
    Check(Near(ReadOne(0, 4, 4), 255, 0, 0), "offscreen area keeps its picture after GLX drawing");
    Check(GlClearFrame(3, 0xFF00FF00u, FrameEnd::Keep) == 0, "second window frame");
    Check(Near(ReadOne(3, kWidth - 1, kHeight - 1), 0, 255, 0), "second window frame reads back");
    GlEndFrame(3, FrameEnd::Swap);

    // A window laid out after its context was bound and programmed (made
    // current before its first frame) shows its first frame at its new size.
    {
        Window small = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 40, 20, 0, 0, 0);
        XSelectInput(d, small, StructureNotifyMask);
        XMapWindow(d, small);
        WaitForMap(d, small);
        Check(Vxi_InitDraw(static_cast<uint64_t>(small), 1) == static_cast<int32_t>(small), "small window bound");
        Check(GlMakeAreaCurrent(1, true), "its state set before its first frame");
        XResizeWindow(d, small, kWidth, kHeight);
        XSync(d, False);
        Check(Vxi_ResizeArea(1, kWidth, kHeight) == 0, "window laid out to its size");
        Check(GlClearFrame(1, 0xFF00FF00u, FrameEnd::Swap) == 0, "first frame of the laid-out window");
        XSync(d, False);
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{kWidth - 2, kHeight - 2}}) {
            XImage* shot = XGetImage(d, small, x, y, 1, 1, AllPlanes, ZPixmap);
            const unsigned long pixel = shot ? XGetPixel(shot, 0, 0) : 0;
            if (shot) XDestroyImage(shot);
            std::printf("  pixel at %d,%d: %06lx\n", x, y, pixel);
            Check(pixel == 0x00FF00, "first frame covers the whole window");
        }
        Check(Vxi_ReleaseArea(1) == 0, "small window released");
        XDestroyWindow(d, small);
    }

    Check(Vxi_ResizeArea(3, 0, 10) == -1804, "window size 0 refused");
    Check(Vxi_ReleaseArea(3) == 0, "window area released");
    Check(Vxi_ReadPixels(3, 0, 0, 1, 1, &arr) == -1801, "released window area refused");
    XDestroyWindow(d, w);
    Check(Vxi_TerminateDraw() == 0, "drawing ended");
    XCloseDisplay(d);
    std::printf("%d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
