#include "platform/display_connection.h"

#include <QGuiApplication>
#include <QThread>

#include <cstdlib>

#include <pthread.h>
#include <unistd.h>

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#endif

namespace Plt {

namespace {

bool OnX11() { return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb"); }

#if QT_CONFIG(xcb)
bool OnMainThread() { return QThread::currentThread() == qApp->thread(); }

XIOErrorHandler g_toolkitHandler = nullptr;
// The toolkit's connection and the main thread, for a handler of a crash
// signal.
xcb_connection_t* g_connection = nullptr;
pthread_t g_mainThread;

[[noreturn]] void EndForBrokenConnection() {
    static const char line[] = "domora2: 画面との接続が切れたため終了します。\n";
    (void)!::write(STDERR_FILENO, line, sizeof line - 1);
    std::_Exit(1);
}

// Xlib's handler of a broken connection. On the main thread the toolkit's:
// it says so and ends the process through exit. Another thread (the
// engine's, loading the GL driver while the program starts, before anything
// can be changed) ends the process at once: an exit there would wait for
// that very thread, and a thread that went on would fail in the driver.
int OnBrokenConnection(Display* display) {
    if (OnMainThread() && g_toolkitHandler) return g_toolkitHandler(display);
    EndForBrokenConnection();
}
#endif

}  // namespace

bool DisplayConnectionBroken() {
#if QT_CONFIG(xcb)
    if (!OnX11()) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && xcb_connection_has_error(connection) != 0;
#else
    return false;
#endif
}

void EndAtOnceOnOtherThreads() {
#if QT_CONFIG(xcb)
    if (!OnX11()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || g_toolkitHandler) return;
    g_mainThread = pthread_self();
    g_connection = x11->connection();
    g_toolkitHandler = XSetIOErrorHandler(OnBrokenConnection);
#endif
}

void EndIfDisplayGoneOnOtherThread() {
#if QT_CONFIG(xcb)
    if (g_connection && !pthread_equal(pthread_self(), g_mainThread) && xcb_connection_has_error(g_connection) != 0)
        EndForBrokenConnection();
#endif
}

}  // namespace Plt
