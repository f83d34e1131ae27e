// EGL contexts for offscreen drawing: Mesa's surfaceless platform with one
// pbuffer per drawing area (llvmpipe when there is no GPU). Needs no X
// server.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <memory>

#include "base/gl_surface.h"
#include "base/boundary.h"
#include "platform/system_library.h"

namespace vx {

namespace {

// An EGL function has to be in this list before the code below can call it through the Egl()
// table.
#define VX_EGL_CALLS(X)                                                                              \
    X(eglQueryString) X(eglGetProcAddress) X(eglInitialize) X(eglChooseConfig) X(eglBindAPI)         \
    X(eglCreateContext) X(eglDestroyContext) X(eglCreatePbufferSurface) X(eglDestroySurface)          \
    X(eglMakeCurrent) X(eglGetCurrentContext) X(eglGetCurrentSurface) X(eglSwapBuffers)
VX_SYSTEM_CALLS(EglCalls, Egl, "libEGL.so.1", VX_EGL_CALLS)

EGLDisplay g_eglDisplay = EGL_NO_DISPLAY;
// Set before the first attempt, so a failed start is remembered too: later calls get
// EGL_NO_DISPLAY at once and do not try again.
bool g_eglTried = false;

// The surfaceless display, initialised once per process.
EGLDisplay UseEglDisplay() {
    if (g_eglTried) return g_eglDisplay;
    g_eglTried = true;
    const EglCalls* egl = Egl();
    if (!egl) return EGL_NO_DISPLAY;
    const char* clientExtensions = egl->eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(egl->eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // A null string means that the EGL library has no client extensions, and so no platform
    // display to ask for.
    if (!clientExtensions || !getPlatformDisplay) return EGL_NO_DISPLAY;
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !egl->eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
    // Stored only once eglInitialize has succeeded, so a value other than EGL_NO_DISPLAY tells
    // EglReleaseCurrent that EGL is loaded and running.
    g_eglDisplay = d;
    return d;
}

// Owns its context and its pbuffer and destroys both; the display is shared by the whole process
// and only borrowed. The configuration is kept because resize needs it for the next pbuffer.
class EglSurface final : public GlSurface {
public:
    EglSurface(EGLDisplay d, EGLConfig c, EGLContext x, EGLSurface s)
        : display_(d), config_(c), context_(x), surface_(s) {}
    ~EglSurface() override {
        // EGL puts off destroying what is still current, so the context is let go first and both
        // objects really go here.
        if (Egl()->eglGetCurrentContext() == context_)
            Egl()->eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        Egl()->eglDestroySurface(display_, surface_);
        Egl()->eglDestroyContext(display_, context_);
    }
    GlApi api() const override { return GlApi::Egl; }
    bool isCurrent() const override {
        return Egl()->eglGetCurrentContext() == context_ && Egl()->eglGetCurrentSurface(EGL_DRAW) == surface_;
    }
    bool makeCurrent() override {
        // A GLX context still current on this thread is let go before the EGL one takes its place;
        // GlxSurface does the same the other way round.
        GlxReleaseCurrent();
        // The bound API belongs to the thread and starts as OpenGL ES, so it is set here and not
        // just at creation.
        Egl()->eglBindAPI(EGL_OPENGL_API);
        return Egl()->eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
    }
    bool resize(int32_t width, int32_t height) override {
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        // A pbuffer cannot change its size, so a new one replaces it. It is made before the old
        // one is touched: on failure the surface stays usable at its former size. The context and
        // its GL state carry over, the old picture does not.
        EGLSurface fresh = Egl()->eglCreatePbufferSurface(display_, config_, attributes);
        if (fresh == EGL_NO_SURFACE) return false;
        bool wasCurrent = Egl()->eglGetCurrentContext() == context_;
        if (wasCurrent) Egl()->eglMakeCurrent(display_, fresh, fresh, context_);
        Egl()->eglDestroySurface(display_, surface_);
        surface_ = fresh;
        return true;
    }
    // EGL defines a swap on a pbuffer as having no effect, which agrees with doubleBuffered()
    // being false.
    void swap() override { Egl()->eglSwapBuffers(display_, surface_); }
    bool doubleBuffered() const override { return false; }

private:
    EGLDisplay display_;
    EGLConfig config_;
    EGLContext context_;
    EGLSurface surface_;
};

}  // namespace

void EglReleaseCurrent() {
    // The display is tested first, so a program that draws only through GLX does not load libEGL
    // by coming here from GlxSurface::makeCurrent.
    if (g_eglDisplay != EGL_NO_DISPLAY && Egl()->eglGetCurrentContext() != EGL_NO_CONTEXT) {
        Egl()->eglBindAPI(EGL_OPENGL_API);
        Egl()->eglMakeCurrent(g_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

std::unique_ptr<GlSurface> CreateEglSurface(int32_t width, int32_t height, int32_t* error) {
    *error = VXE_WINDOW_NUMBER;
    EGLDisplay d = UseEglDisplay();
    if (d == EGL_NO_DISPLAY) return nullptr;
    // The sizes are minimums: at least 8 bits for each colour and 24 for depth.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed with no match, hence the test of count as well.
    if (!Egl()->eglChooseConfig(d, configAttributes, &config, 1, &count) || count < 1) return nullptr;
    if (!Egl()->eglBindAPI(EGL_OPENGL_API)) return nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = Egl()->eglCreateContext(d, config, EGL_NO_CONTEXT, contextAttributes);
    // An EGL that refuses the profile attribute gets a second request without attributes.
    if (context == EGL_NO_CONTEXT) context = Egl()->eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) return nullptr;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = Egl()->eglCreatePbufferSurface(d, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        // No EglSurface owns the context yet, so it is destroyed by hand. This failure alone
        // reports VXE_NOMEM; the earlier ones leave VXE_WINDOW_NUMBER.
        Egl()->eglDestroyContext(d, context);
        *error = VXE_NOMEM;
        return nullptr;
    }
    *error = 0;
    return std::make_unique<EglSurface>(d, config, context, surface);
}

}  // namespace vx
