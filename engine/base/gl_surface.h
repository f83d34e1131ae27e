// The rendering context of one drawing area and the surface it draws on: a
// GLX context on an X11 window, or an EGL context on a pbuffer of Mesa's
// surfaceless platform. The system headers of both stay inside their .cpp
// files (X11's macros break enums elsewhere).
//
// glvnd lets one thread have a context of one API at a time: making a GLX
// context current first releases any current EGL context, and the reverse.
#ifndef VX_RENDER_GL_SURFACE_H
#define VX_RENDER_GL_SURFACE_H

#include <cstdint>
#include <memory>

namespace vx {

enum class GlApi { Glx, Egl };

class GlSurface {
public:
    virtual ~GlSurface() = default;
    virtual GlApi api() const = 0;
    // Whether its context and surface are the thread's current ones.
    virtual bool isCurrent() const = 0;
    virtual bool makeCurrent() = 0;
    // Current for setting state before the surface's first frame. A window
    // context goes current on a small stand-in surface of its own instead of
    // the window: a driver may take the window's size when the window is
    // first made current and keep it until a swap (Mesa's software driver
    // does), and a window laid out after that would show its first frame at
    // the old size. The first frame makes it current on the window.
    virtual bool makeCurrentForState() { return isCurrent() || makeCurrent(); }
    // A new size: an offscreen surface gets a new pbuffer (the picture is
    // lost, the context and its lists stay); a window only takes note.
    virtual bool resize(int32_t width, int32_t height) = 0;
    // Called with the context current, before a frame is drawn. A window
    // resized since its last frame shows that frame once more first: a
    // driver that took the window's size when the context was made current
    // keeps it until a swap (Mesa's software driver does), and the frame
    // would otherwise be drawn at the old size, the rest of the window left
    // as the window system cleared it.
    virtual void beginFrame() {}
    // Shows the back buffer (windows); offscreen surfaces keep their picture.
    virtual void swap() = 0;
    virtual bool doubleBuffered() const = 0;
    // Asks the window system to repaint a window (an exposure event to its
    // owner); nothing for offscreen surfaces.
    virtual void requestRepaint() {}
    // Its context is still being made on another thread (see
    // GlxSurfaceWhileLoading): not current yet, the first use waits for it.
    virtual bool waiting() const { return false; }
};

// The host's X display connection (a Display*), or null to open one from
// $DISPLAY when the first window is bound. Closes a connection the engine
// opened itself.
void GlxSetDisplay(void* display);
// Closes the connection the engine opened itself, if any.
void GlxCloseOwnDisplay();
// Starts loading the GLX driver of the display of that name on another
// thread and a connection of its own (once; false when there is no display
// name or no X11 / GLX library). GlxFinishPreload waits for it (and the
// warm-up it started, see below) to end: call it before any GLX or EGL use.
// GlxClosePreload also closes its connection:
// call it once a context of the program's own exists (that one keeps the
// driver loaded).
bool GlxStartPreload(const char* displayName);
void GlxFinishPreload();
void GlxClosePreload();
// Whether the preload's connection is open (after waiting for its end).
bool GlxPreloadOpen();
// A preload that found a renderer compiling on the processor starts a
// warm-up of its compiler beside it (see GlxPreload). GlxEndWarmUp waits for
// the preload and the warm-up; GlxWarmUpPending says, after waiting for the
// preload, whether a warm-up was started and not yet waited for.
void GlxEndWarmUp();
bool GlxWarmUpPending();
// For a window bound while the preload loads the driver on the host's
// connection (handed in before it started) and has no window yet: its
// context, which the preload thread makes once the driver is loaded. The
// window is checked now (*error -1801 and null when the server does not
// know it) and its size written. Otherwise null with *error 0: bind it the
// ordinary way.
std::unique_ptr<GlSurface> GlxSurfaceWhileLoading(uint64_t window, bool depth, int32_t* width,
                                                  int32_t* height, int32_t* error);
// Leaves no GLX / EGL context current on this thread.
void GlxReleaseCurrent();
void EglReleaseCurrent();

// A GLX context for the X11 window, from the frame-buffer configuration
// whose visual is the window's; `depth` asks for a depth buffer. Writes the
// window's size. Null and *error set (-1801) when there is no display, no
// such window, no matching configuration or no context.
std::unique_ptr<GlSurface> CreateGlxSurface(uint64_t window, bool depth, int32_t* width,
                                            int32_t* height, int32_t* error);
// An EGL context with a pbuffer of the size. Null and *error set (-1801)
// when EGL or its surfaceless platform is missing, -16 when the pbuffer
// cannot be made.
std::unique_ptr<GlSurface> CreateEglSurface(int32_t width, int32_t height, int32_t* error);

}  // namespace vx

#endif
