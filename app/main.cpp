#include <QApplication>
#include <QStringList>
#include <QThread>

#include <cstdlib>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "core/utl_fatal.h"
#include "platform/vx_binding.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/heaps.h"
#include "platform/message_box.h"
#include "platform/termination_signals.h"
#include "vxeng_api.h"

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
    Plt::InstallJapaneseTranslations(app);
    Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);

    // A log-out, kill or Ctrl+C ends the program through its shut-down (the
    // work folder goes, unsaved changes are auto-saved). A second such
    // signal ends it at once.
    static bool mainLoopRuns = false;
    Plt::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &Plt::TerminationSignals::arrived, &app, [](int number) {
        if (MainWindow* w = MainWindow::instance(); w && !w->ended()) w->endBySignal(number);
        // Arrived in a dialog's loop (a modal dialog, or one of the start-up
        // before the main loop runs): the code below the dialog would go on
        // against the ended program. Nothing is left to do, the process ends
        // here.
        if (!mainLoopRuns || QThread::currentThread()->loopLevel() > 1) std::_Exit(0);
        QCoreApplication::exit(0);
    });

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
