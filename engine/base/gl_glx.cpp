// GLX contexts on the X11 windows of the drawing areas.
#include <X11/Xlib.h>
#include <GL/glx.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/gl_surface.h"
#include "base/boundary.h"
#include "base/llvm_warm_up.h"
#include "platform/never_destroyed.h"
#include "platform/system_library.h"

namespace vx {

namespace {

#define VX_X11_CALLS(X)                                                                         \
    X(XOpenDisplay) X(XCloseDisplay) X(XSync) X(XFlush) X(XFree) X(XSetErrorHandler)            \
    X(XGetWindowAttributes) X(XScreenNumberOfScreen) X(XVisualIDFromVisual) X(XClearArea)       \
    X(XInitThreads)
VX_SYSTEM_CALLS(X11Calls, X11, "libX11.so.6", VX_X11_CALLS)

#define VX_GLX_CALLS(X)                                                                           \
    X(glXQueryExtension) X(glXQueryVersion) X(glXGetFBConfigs) X(glXGetFBConfigAttrib)           \
    X(glXGetProcAddressARB) X(glXCreateNewContext) X(glXDestroyContext) X(glXMakeCurrent)        \
    X(glXGetCurrentContext) X(glXGetCurrentDrawable) X(glXGetCurrentDisplay) X(glXSwapBuffers)        \
    X(glXCreatePbuffer) X(glXDestroyPbuffer)
VX_SYSTEM_CALLS(GlxCalls, Glx, "libGLX.so.0", VX_GLX_CALLS)

// Both tables, once a window has asked for them: until then no GLX context
// can be current.
bool g_glxLoaded = false;
bool LoadGlx() {
    if (!g_glxLoaded) g_glxLoaded = X11() && Glx();
    return g_glxLoaded;
}

Display* g_display = nullptr;   // the connection in use
bool g_ownDisplay = false;      // opened here from $DISPLAY

// X errors inside a trap are noted instead of ending the process (the
// default handler exits on a bad window id).
int g_xError = 0;
int TrapHandler(Display*, XErrorEvent* e) {
    g_xError = e->error_code;
    return 0;
}

class XErrorTrap {
public:
    explicit XErrorTrap(Display* d) : display_(d) {
        X11()->XSync(display_, False);
        g_xError = 0;
        old_ = X11()->XSetErrorHandler(TrapHandler);
    }
    ~XErrorTrap() { X11()->XSetErrorHandler(old_); }
    // Waits for the server's answers; true when no error came.
    bool ok() {
        X11()->XSync(display_, False);
        return g_xError == 0;
    }

private:
    Display* display_;
    int (*old_)(Display*, XErrorEvent*) = nullptr;
};

Display* UseDisplay() {
    if (g_display) return g_display;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    g_display = X11()->XOpenDisplay(name);
    g_ownDisplay = g_display != nullptr;
    return g_display;
}

int ConfigAttrib(Display* d, GLXFBConfig c, int attribute) {
    int value = 0;
    Glx()->glXGetFBConfigAttrib(d, c, attribute, &value);
    return value;
}

// The double-buffered RGBA window configuration of the visual: with
// `depth` the deepest depth buffer, otherwise the shallowest; single-sample
// and without a caveat where there is a choice.
GLXFBConfig PickConfig(Display* d, int screen, VisualID visual, bool depth) {
    int count = 0;
    GLXFBConfig* configs = Glx()->glXGetFBConfigs(d, screen, &count);
    if (!configs) return nullptr;
    GLXFBConfig best = nullptr;
    long bestScore = 0;
    for (int i = 0; i < count; ++i) {
        GLXFBConfig c = configs[i];
        if (static_cast<VisualID>(ConfigAttrib(d, c, GLX_VISUAL_ID)) != visual) continue;
        if (!ConfigAttrib(d, c, GLX_DOUBLEBUFFER)) continue;
        if (!(ConfigAttrib(d, c, GLX_RENDER_TYPE) & GLX_RGBA_BIT)) continue;
        if (!(ConfigAttrib(d, c, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT)) continue;
        int depthBits = ConfigAttrib(d, c, GLX_DEPTH_SIZE);
        long score = 1000000;
        score += depth ? depthBits * 1000L : (64 - depthBits) * 1000L;
        if (ConfigAttrib(d, c, GLX_SAMPLES) == 0) score += 100;
        if (ConfigAttrib(d, c, GLX_CONFIG_CAVEAT) == GLX_NONE) score += 10;
        if (ConfigAttrib(d, c, GLX_STENCIL_SIZE) == 0) score += 1;
        if (score > bestScore) {
            best = c;
            bestScore = score;
        }
    }
    X11()->XFree(configs);
    return best;
}

using CreateContextAttribsFn = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

// A compatibility-profile context (the drawing code is fixed-function GL).
GLXContext CreateCompatibilityContext(Display* d, GLXFBConfig config) {
    auto createAttribs = reinterpret_cast<CreateContextAttribsFn>(
        Glx()->glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    GLXContext context = nullptr;
    if (createAttribs) {
        const int attributes[] = {GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                                  None};
        XErrorTrap trap(d);
        context = createAttribs(d, config, nullptr, True, attributes);
        if (!trap.ok()) context = nullptr;
    }
    if (!context) {
        // Contexts made the old way are always compatibility contexts.
        XErrorTrap trap(d);
        context = Glx()->glXCreateNewContext(d, config, GLX_RGBA_TYPE, nullptr, True);
        if (!trap.ok()) context = nullptr;
    }
    return context;
}

class GlxSurface final : public GlSurface {
public:
    GlxSurface(Display* d, Window w, GLXFBConfig config, GLXContext c)
        : display_(d), window_(w), config_(config), context_(c) {}
    ~GlxSurface() override {
        if (Glx()->glXGetCurrentContext() == context_) Glx()->glXMakeCurrent(display_, None, nullptr);
        Glx()->glXDestroyContext(display_, context_);
        if (standIn_) Glx()->glXDestroyPbuffer(display_, standIn_);
        X11()->XFlush(display_);
    }
    GlApi api() const override { return GlApi::Glx; }
    bool isCurrent() const override {
        return Glx()->glXGetCurrentContext() == context_ && Glx()->glXGetCurrentDrawable() == window_;
    }
    bool makeCurrent() override {
        EglReleaseCurrent();
        // A window that went away gives an X error, not the end of the
        // process.
        XErrorTrap trap(display_);
        Bool done = Glx()->glXMakeCurrent(display_, window_, context_);
        return trap.ok() && done;
    }
    bool makeCurrentForState() override {
        if (Glx()->glXGetCurrentContext() == context_ && Glx()->glXGetCurrentDrawable() == standIn_ && standIn_)
            return true;
        if (!standIn_ && !triedStandIn_) {
            triedStandIn_ = true;
            const int attributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
            XErrorTrap trap(display_);
            standIn_ = Glx()->glXCreatePbuffer(display_, config_, attributes);
            if (!trap.ok()) standIn_ = 0;
        }
        // Without one (a configuration without pbuffers), the window.
        if (!standIn_) return isCurrent() || makeCurrent();
        EglReleaseCurrent();
        XErrorTrap trap(display_);
        Bool done = Glx()->glXMakeCurrent(display_, standIn_, context_);
        return trap.ok() && done;
    }
    bool resize(int32_t, int32_t) override {
        // Before the first frame the window's size is taken when the frame
        // makes the context current on it (see makeCurrentForState).
        resized_ = swapped_;
        return true;
    }
    void beginFrame() override {
        if (!resized_) return;
        resized_ = false;
        swap();
    }
    void swap() override {
        Glx()->glXSwapBuffers(display_, window_);
        swapped_ = true;
    }
    // An exposure of the whole window: its owner paints it again.
    void requestRepaint() override {
        X11()->XClearArea(display_, window_, 0, 0, 0, 0, True);
        X11()->XFlush(display_);
    }
    bool doubleBuffered() const override { return true; }

private:
    Display* display_;
    Window window_;
    GLXFBConfig config_;
    GLXContext context_;
    GLXPbuffer standIn_ = 0;  // 1 x 1, for the state set before the first frame
    bool triedStandIn_ = false;
    bool swapped_ = false;  // a frame has been shown
    bool resized_ = false;  // since the last frame
};

// The first GLX use of a process loads the vendor's driver and sets it up
// (with Mesa the driver, LLVM and its start: the better part of what a
// program waits for before its first frame). The preload does that on a
// thread of its own while the program builds its windows: on the host's
// connection when the host handed it in first (the driver's screen is then
// set up once, on the connection the windows use), otherwise on a connection
// of its own that stays open until the first context of the program's own
// exists, so that the driver it loaded is not unloaded in between.
//
// A window bound while the driver loads on the host's connection does not
// wait for it: the preload thread makes the window's context once the driver
// is loaded (see PendingGlxSurface), while the program goes on. Nothing else
// touches GLX or EGL until the thread has ended (the drivers' own start is
// not made for two threads at once).
//
// A renderer that compiles on the processor (not accelerated) compiles its
// first shaders in the first frame, and with LLVM pays for LLVM's first use
// there. Once the driver has set up its screen (and LLVM), a thread of its
// own pays that beside the context's making (WarmUpLlvm): once per process,
// over before the program's own first GL use (GlxFinishPreload), when the
// drawing ends (GlxEndWarmUp) or with the process.
class GlxPreload;
GlxPreload& Preload();

class GlxPreload {
public:
    // A window's context made by the thread, held by the thread and by the
    // window's surface; the last to let go deletes it (the surface may go
    // after the preload, at the process's end). `done` is set (release) when
    // the thread is through with it, so that a holder that sees it set needs
    // the preload no more.
    struct Job {
        uint64_t window = 0;
        bool depth = false;
        std::unique_ptr<GlSurface> surface;
        int32_t error = VXE_WINDOW_NUMBER;
        std::atomic<bool> done{false};
        std::atomic<int> holders{2};
    };
    static void LetGo(Job* job) {
        if (job->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete job;
    }

    bool start(const char* displayName) {
        if (thread_.joinable() || display_) return true;
        if (!X11() || !Glx()) return false;
        Display* host = g_display;
        if (!host && (!displayName || !*displayName)) return false;
        // Two threads on one connection, or each with a connection of its own.
        if (!X11()->XInitThreads()) return false;
        // The libraries the first frame calls are opened here, on the
        // calling thread: one library loads at a time, and the driver's take
        // a while.
        OpenSystemLibrary("libOpenGL.so.0");
        OpenSystemLibrary("libGLU.so.1");
        g_glxLoaded = true;
        host_ = host;
        loading_ = true;
        thread_ = std::thread([this, name = std::string(displayName ? displayName : "")] { load(name); });
        // The threads are waited for when the process ends; its connection
        // goes with the process. Registered by the first start only, so a
        // program that never starts one runs nothing at exit.
        [[maybe_unused]] static const bool waitAtExit = std::atexit(WaitAtExit) == 0;
        // The compiler the warm-up drives makes some of its tables on first
        // use, and their destructors, registered then, would run at exit
        // before any handler registered earlier: an exit during the warm-up
        // would pull them from under it. The destructors of the exiting
        // thread's thread-locals run before every exit handler, so the
        // thread that started the preload (the program's main thread, which
        // is the one that ends it) waits there first.
        thread_local const WaitAtThreadEnd waitFirst;
        return true;
    }
    void finish() {
        if (thread_.joinable()) thread_.join();
    }
    bool open() {
        finish();
        return display_ != nullptr;
    }
    void close() {
        finish();
        if (display_) X11()->XCloseDisplay(display_);
        display_ = nullptr;
    }
    // Waits for the preload and the warm-up it started.
    void endWarmUp() {
        finish();
        if (warmUp_.joinable()) warmUp_.join();
    }
    // Whether a warm-up was started and not yet waited for (after waiting for
    // the preload).
    bool warmUpPending() {
        finish();
        return warmUp_.joinable();
    }
    // Hands the window's context to the thread when it is still loading the
    // driver on `d` and has no window yet; null otherwise.
    Job* takeWindow(Display* d, uint64_t window, bool depth) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!takesWindowLocked(d)) return nullptr;
        job_ = new Job;
        job_->window = window;
        job_->depth = depth;
        return job_;
    }

    // Whether a window would be handed to the thread now. Until one is, the
    // thread makes no X request that could meet an error.
    bool takesWindow(Display* d) {
        std::lock_guard<std::mutex> lock(mutex_);
        return takesWindowLocked(d);
    }

private:
    static void WaitAtExit() { Preload().endWarmUp(); }
    struct WaitAtThreadEnd {
        WaitAtThreadEnd() = default;
        WaitAtThreadEnd(const WaitAtThreadEnd&) = delete;
        WaitAtThreadEnd& operator=(const WaitAtThreadEnd&) = delete;
        ~WaitAtThreadEnd() { WaitAtExit(); }
    };

    bool takesWindowLocked(Display* d) const { return loading_ && !job_ && host_ && host_ == d; }

    void load(const std::string& name) {
        Display* d = host_ ? host_ : X11()->XOpenDisplay(name.c_str());
        if (d) {
            int errorBase = 0, eventBase = 0, count = 0;
            if (Glx()->glXQueryExtension(d, &errorBase, &eventBase)) {
                // The configurations come from the driver: asking for them
                // loads it.
                GLXFBConfig* configs = Glx()->glXGetFBConfigs(d, DefaultScreen(d), &count);
                if (configs) X11()->XFree(configs);
                if (configs && !warmedUp_ && CompilesOnProcessor(d, DefaultScreen(d))) {
                    warmedUp_ = true;
                    // The driver's compiler registered the destructors of its
                    // tables while it loaded: exit handlers run last first, so
                    // the wait registered now comes before them and the
                    // warm-up never runs on a destroyed compiler.
                    [[maybe_unused]] static const bool waitBeforeDriverExit = std::atexit(WaitAtExit) == 0;
                    warmUp_ = std::thread([] { WarmUpLlvm(); });
                }
            }
            if (!host_) display_ = d;
        }
        Job* job = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            loading_ = false;
            job = job_;
            job_ = nullptr;
        }
        if (!job) return;
        int32_t width = 0, height = 0;
        job->surface = CreateGlxSurface(job->window, job->depth, &width, &height, &job->error);
        job->done.store(true, std::memory_order_release);
        LetGo(job);
    }

    // Whether the screen's renderer is a software one (GLX_MESA_query_renderer;
    // false when the driver cannot tell).
    static bool CompilesOnProcessor(Display* d, int screen) {
        using QueryFn = Bool (*)(Display*, int, int, int, unsigned*);
        auto query = reinterpret_cast<QueryFn>(
            Glx()->glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryRendererIntegerMESA")));
        unsigned accelerated = 1;
        return query && query(d, screen, 0, GLX_RENDERER_ACCELERATED_MESA, &accelerated) && accelerated == 0;
    }

    std::thread thread_;
    std::thread warmUp_;          // started by the thread, joined after it ended
    bool warmedUp_ = false;       // written by the thread, read by the next one
    Display* display_ = nullptr;  // its own connection: written by the thread, read after it ended
    Display* host_ = nullptr;     // the host's connection it loads on
    std::mutex mutex_;
    bool loading_ = false;        // a window handed over now is made by the thread
    Job* job_ = nullptr;          // handed over, not yet taken by the thread
};

// Never destroyed: the threads are waited for at exit by the handlers start()
// and load() register.
GlxPreload& Preload() {
    static NeverDestroyed<GlxPreload> preload;
    return *preload;
}

// The context of a window bound while the driver loads: the preload thread
// makes it; what needs it (making it current, a swap) waits for the thread.
// Until then it is not current, and sizes are only noted, as a window's are.
class PendingGlxSurface final : public GlSurface {
public:
    explicit PendingGlxSurface(GlxPreload::Job* job) : job_(job) {}
    PendingGlxSurface(const PendingGlxSurface&) = delete;
    PendingGlxSurface& operator=(const PendingGlxSurface&) = delete;
    ~PendingGlxSurface() override { ready(); }  // the thread's context goes with it
    GlApi api() const override { return GlApi::Glx; }
    bool waiting() const override { return job_ != nullptr; }
    bool isCurrent() const override { return !job_ && surface_ && surface_->isCurrent(); }
    bool makeCurrent() override { return ready() && surface_->makeCurrent(); }
    bool makeCurrentForState() override { return ready() && surface_->makeCurrentForState(); }
    bool resize(int32_t width, int32_t height) override { return !surface_ || surface_->resize(width, height); }
    void beginFrame() override {
        if (ready()) surface_->beginFrame();
    }
    void swap() override {
        if (ready()) surface_->swap();
    }
    void requestRepaint() override {
        if (ready()) surface_->requestRepaint();
    }
    bool doubleBuffered() const override { return true; }

private:
    GlSurface* ready() {
        if (job_) {
            // Once the thread is through with it, the preload is not needed
            // (nor, at the process's end, still there).
            if (!job_->done.load(std::memory_order_acquire)) Preload().finish();
            surface_ = std::move(job_->surface);
            GlxPreload::LetGo(job_);
            job_ = nullptr;
        }
        return surface_.get();
    }

    GlxPreload::Job* job_;  // until taken
    std::unique_ptr<GlSurface> surface_;
};

}  // namespace

bool GlxStartPreload(const char* displayName) { return Preload().start(displayName); }

void GlxFinishPreload() { Preload().endWarmUp(); }

std::unique_ptr<GlSurface> GlxSurfaceWhileLoading(uint64_t window, bool depth, int32_t* width, int32_t* height,
                                                  int32_t* error) {
    *error = 0;
    if (!g_display || window == 0 || window > 0xFFFFFFFFu || !Preload().takesWindow(g_display)) return nullptr;
    // The window is checked now: one the server does not know is refused
    // at once, as without the preload.
    XWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    {
        XErrorTrap trap(g_display);
        const Status got = X11()->XGetWindowAttributes(g_display, static_cast<Window>(window), &attributes);
        if (!trap.ok() || !got || !attributes.visual) {
            *error = VXE_WINDOW_NUMBER;
            return nullptr;
        }
    }
    GlxPreload::Job* job = Preload().takeWindow(g_display, window, depth);
    if (!job) return nullptr;
    *width = attributes.width;
    *height = attributes.height;
    return std::make_unique<PendingGlxSurface>(job);
}

void GlxClosePreload() { Preload().close(); }

void GlxEndWarmUp() { Preload().endWarmUp(); }

bool GlxWarmUpPending() { return Preload().warmUpPending(); }

bool GlxPreloadOpen() { return Preload().open(); }

void GlxSetDisplay(void* display) {
    GlxCloseOwnDisplay();
    g_display = static_cast<Display*>(display);
    g_ownDisplay = false;
}

void GlxCloseOwnDisplay() {
    if (g_display && g_ownDisplay) {
        GlxReleaseCurrent();
        X11()->XCloseDisplay(g_display);
        g_display = nullptr;
    }
    g_ownDisplay = false;
}

void GlxReleaseCurrent() {
    if (!g_glxLoaded) return;
    Display* d = Glx()->glXGetCurrentDisplay();
    if (d && Glx()->glXGetCurrentContext()) Glx()->glXMakeCurrent(d, None, nullptr);
}

std::unique_ptr<GlSurface> CreateGlxSurface(uint64_t window, bool depth, int32_t* width,
                                            int32_t* height, int32_t* error) {
    *error = VXE_WINDOW_NUMBER;
    // Without X11 and GLX there are no windows to draw in.
    if (!LoadGlx()) return nullptr;
    Display* d = UseDisplay();
    if (!d || window == 0 || window > 0xFFFFFFFFu) return nullptr;
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    if (!Glx()->glXQueryExtension(d, &errorBase, &eventBase) || !Glx()->glXQueryVersion(d, &major, &minor) ||
        major < 1 || (major == 1 && minor < 3))
        return nullptr;

    XWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    Window w = static_cast<Window>(window);
    {
        XErrorTrap trap(d);
        Status got = X11()->XGetWindowAttributes(d, w, &attributes);
        if (!trap.ok() || !got || !attributes.visual) return nullptr;
    }
    GLXFBConfig config = PickConfig(d, X11()->XScreenNumberOfScreen(attributes.screen),
                                    X11()->XVisualIDFromVisual(attributes.visual), depth);
    if (!config) return nullptr;
    GLXContext context = CreateCompatibilityContext(d, config);
    if (!context) return nullptr;
    *width = attributes.width;
    *height = attributes.height;
    *error = 0;
    return std::make_unique<GlxSurface>(d, w, config, context);
}

}  // namespace vx
