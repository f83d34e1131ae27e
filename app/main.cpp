#include <QApplication>
#include <QSessionManager>
#include <QStringList>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

#include <fontconfig/fontconfig.h>

#include "core/utl_fatal.h"
#include "platform/vx_binding.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/display_connection.h"
#include "platform/heaps.h"
#include "platform/message_box.h"
#include "platform/termination_signals.h"
#include "vxeng_api.h"

namespace {

// Runs `onQuit` when the application is asked to quit (the session
// manager's end of a session sends the toolkit's quit event to it), before
// the toolkit closes the windows and leaves the loops.
class QuitRequestWatch : public QObject {
public:
    explicit QuitRequestWatch(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == qApp) onQuit_();
        return false;
    }

private:
    std::function<void()> onQuit_;
};

}  // namespace

int main(int argc, char** argv) {
    Plt::LimitHeaps();  // before the first thread
    // fontconfig reads its configuration and its font caches at the first
    // text; that starts beside the toolkit's own start, and the toolkit's
    // font database then finds it read (it is read once: the toolkit's start
    // reads no font).
    std::thread fonts([] { FcInit(); });
    // The drawing areas are native X11 windows handed to the engine's GLX
    // layer; Wayland desktops run the program through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    UtlGuardedApplication app(argc, argv);
    fonts.join();
    Opn_ConnectSessionBus();
    Utl_InstallFatalHandlers();
    Plt::EndAtOnceOnOtherThreads();
    Plt::InstallJapaneseTranslations(app);
    Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);

    // A log-out, kill or Ctrl+C ends the program through its shut-down (the
    // work folder goes, unsaved changes are auto-saved). A second such
    // signal ends it at once.
    static bool mainLoopRuns = false;
    // The program has ended on a request from outside: the process ends.
    // Arrived in a dialog's loop (a modal dialog, or one of the start-up
    // before the main loop runs), the code below the dialog would go on
    // against the ended program. Nothing is left to do, the process ends
    // here.
    const auto endProcess = [] {
        if (!mainLoopRuns || QThread::currentThread()->loopLevel() > 1) std::_Exit(0);
        QCoreApplication::exit(0);
    };
    Plt::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &Plt::TerminationSignals::arrived, &app, [endProcess](int number) {
        if (MainWindow* w = MainWindow::instance(); w && !w->ended()) w->endBySignal(number);
        endProcess();
    });
    // The desktop's log-out (its session manager's request to commit the
    // data): the program asks as for its close button where the desktop
    // lets it, and ends as on a signal where it does not; a user who stays
    // cancels the log-out.
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &app,
        [endProcess](QSessionManager& manager) {
            MainWindow* w = MainWindow::instance();
            if (!w || w->ended()) return;
            if (!w->endForLogOut(manager.allowsInteraction())) {
                manager.cancel();
                return;
            }
            endProcess();
        },
        Qt::DirectConnection);
    // The session manager ends the program (its end of a log-out, or an end
    // without one): as on a signal.
    QuitRequestWatch quitRequest([endProcess] {
        MainWindow* w = MainWindow::instance();
        if (!w || w->ended()) return;
        w->endBySignal(0);
        endProcess();
    });
    // The X server went away (a log-out ends it before any signal comes): the
    // unsaved changes are kept without a window, and the process ends.
    g_utlFatalHooks.displayLost = [] {
        if (MainWindow* w = MainWindow::instance(); w && !w->ended()) w->endByLostDisplay();
    };

    // The arguments: an optional switch ("/w", "/v") and a file name.
    OpnStart start = Opn_Start(app.arguments().mid(1));
    if (!start.window) {
        // A start that ends here (a second start that handed its file over)
        // waits for the driver's load in the background: it uses the
        // toolkit's X connection, which goes with the application.
        Vxi_TerminateDraw();
        return start.exitCode;
    }
    QObject::connect(start.window.get(), &MainWindow::programEnded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainLoopRuns = true;
    return app.exec();
}
