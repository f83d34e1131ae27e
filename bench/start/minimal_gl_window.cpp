// The least a Qt program of this build does to show one window with one GL
// area, as the main program's areas are made: a native child widget whose
// X11 window gets a GLX context; its first frame (cleared and swapped) is
// reported to $VX_BENCH_FRAME_FD as the monotonic clock in nanoseconds, and
// the program goes on running until it is ended.
#include <QApplication>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <X11/Xlib.h>
#include <GL/gl.h>
#include <GL/glx.h>

#include "start/report_frame.h"

namespace {

class GlArea : public QWidget {
public:
    GlArea() {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        Display* d = x11 ? x11->display() : nullptr;
        if (!d) return;
        const Window w = static_cast<Window>(winId());
        if (!context_) {
            XWindowAttributes a{};
            XGetWindowAttributes(d, w, &a);
            int count = 0;
            GLXFBConfig* configs = glXGetFBConfigs(d, XScreenNumberOfScreen(a.screen), &count);
            for (int i = 0; configs && i < count && !context_; ++i) {
                int visual = 0, doubled = 0;
                glXGetFBConfigAttrib(d, configs[i], GLX_VISUAL_ID, &visual);
                glXGetFBConfigAttrib(d, configs[i], GLX_DOUBLEBUFFER, &doubled);
                if (static_cast<VisualID>(visual) == XVisualIDFromVisual(a.visual) && doubled)
                    context_ = glXCreateNewContext(d, configs[i], GLX_RGBA_TYPE, nullptr, True);
            }
            if (configs) XFree(configs);
            if (!context_) return;
        }
        glXMakeCurrent(d, w, context_);
        glViewport(0, 0, width(), height());
        glClearColor(0.5f, 0.5f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glXSwapBuffers(d, w);
        if (!reported_) {
            reported_ = true;
            vxbench::ReportFrame();
        }
    }

private:
    GLXContext context_ = nullptr;
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new GlArea);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
