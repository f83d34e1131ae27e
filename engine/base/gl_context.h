// The rendering contexts of the four drawing areas (0 front, 1 side, 2 top,
// 3 perspective) and the rule that makes one current.
//
// An area is bound either to an X11 window (GLX) or to an offscreen pbuffer
// (EGL, no X server needed). A window's context is made current for the
// first time at its first frame: the window system may still be settling the
// window's size when it is bound. Each context gets its start state (vertex
// arrays, and for area 3 lighting, depth test and the default material list
// 15) when it is first made current.
//
// Every routine that issues GL calls for an area first makes the area's
// context current; an area without a context is refused, never drawn into
// whichever context happens to be current. While the recording back end of
// the GL layer is installed no context is needed.
#ifndef VX_RENDER_GL_CONTEXT_H
#define VX_RENDER_GL_CONTEXT_H

#include <cstdint>

namespace vx {

inline constexpr int32_t kDrawAreaCount = 4;
inline constexpr int32_t kPerspectiveArea = 3;

enum class GlAreaKind { Unbound, OnWindow, Offscreen };

// Binds the area to an X11 window (its id); releases an earlier binding of
// the area. 0, or -1801 for an area outside 0..3, a bad window or no X
// display, GLX or matching configuration.
int32_t GlInitWindow(int32_t area, uint64_t window);
// Binds the area to an offscreen picture of width x height pixels. 0, -1801
// for a bad area or when EGL offscreen drawing is missing, -1804 / -1805 for
// a width / height below 1, -16 when the picture cannot be made.
int32_t GlInitOffscreen(int32_t area, int32_t width, int32_t height);
// The area's size in device pixels: offscreen areas get a new picture (its
// contents are lost). 0, -1801 for an area without a context, -1804 /
// -1805 for a width / height below 1, -16 when the picture cannot be made
// (the old one stays).
int32_t GlResizeArea(int32_t area, int32_t width, int32_t height);
// Releases the area's context (before its window goes away). Nothing for an
// area without one.
void GlReleaseArea(int32_t area);
// Releases all four, and the X connection the engine opened itself.
void GlReleaseWindows();

// The host's X display (a Display*) for the windows bound later; null: the
// engine opens one from $DISPLAY. 0, or -1801 while a window is bound.
int32_t GlSetXDisplay(void* display);
// Starts loading the GLX driver of $DISPLAY in the background; 0, -1801
// without a display or GLX.
int32_t GlPrepareWindows();

GlAreaKind GlGetAreaKind(int32_t area);
// A number that changes whenever the area gets a new context or loses it
// (never 0 while it has one; 0 without): display lists made under one
// number belong to that context only.
uint32_t GlAreaGeneration(int32_t area);
int32_t GlAreaWidth(int32_t area);   // 0 without a context
int32_t GlAreaHeight(int32_t area);

// Makes the area's context current when another one is. A window whose first
// frame has not begun is only made current when `force` is set. False for an
// area without a context or when it cannot be made current.
bool GlMakeAreaCurrent(int32_t area, bool force = false);

// While one lives, an area whose context another thread is still making
// (bound while the driver loads) is not made current: what would be set on
// it is skipped instead of waited for. For state that each frame sets
// again anyway.
class GlSkipWaitingAreas {
public:
    GlSkipWaitingAreas();
    ~GlSkipWaitingAreas();
    GlSkipWaitingAreas(const GlSkipWaitingAreas&) = delete;
    GlSkipWaitingAreas& operator=(const GlSkipWaitingAreas&) = delete;

private:
    bool was_;
};
// The same for EngineState.currentWindow.
bool GlMakeCurrentWindowCurrent(bool force = false);

// ---- frames -------------------------------------------------------------
// Makes the area current (the first time for a window), sets currentWindow
// to it and the viewport to the whole area. 0 or -1801.
int32_t GlBeginFrame(int32_t area);
enum class FrameEnd { Swap, Keep };
// Ends the frame: Swap shows a window's back buffer; Keep (and any
// offscreen area) leaves the picture in the back buffer for reading.
int32_t GlEndFrame(int32_t area, FrameEnd end);
// Reads w x h pixels whose top left corner is (x, y), counted from the top
// left of the area, of the picture the area's last frame drew, as RGBA
// bytes, top row first: an offscreen area's picture; a window's back buffer
// while its frame is kept (FrameEnd::Keep), else the copy made before the
// swap while the area keeps its pictures (GlKeepPictures). The front buffer
// is never read: the window system need not keep what a window shows. 0,
// -1801 for an area without a context, -1804 / -1805 for w / h below 1, -3
// for a rectangle that is not inside the area, -1 for a window whose last
// frame was swapped without a copy (or drawn at another size), -16.
int32_t GlReadPixels(int32_t area, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* rgba);
// Who asks an area's window to keep a copy of each frame it swaps: the host
// (Vxi_KeepAreaPicture) and a running recording, independently. The
// request outlives a new binding of the area. Nothing for a bad area.
enum class KeepFor : uint32_t { Host = 1, Recording = 2 };
void GlKeepPictures(int32_t area, KeepFor holder, bool on);
// Asks the window system to repaint the area's window (its owner gets an
// exposure); nothing for an offscreen area or one without a context.
void GlRequestRepaint(int32_t area);
// One frame that only clears to the colour (0x00BBGGRR) and ends.
int32_t GlClearFrame(int32_t area, uint32_t colour, FrameEnd end);

// Set by the light table: switches every light unit off and the default
// light on (Vxi_InitDraw of area 3).
extern void (*g_initDrawLightsHook)();

}  // namespace vx

#endif
