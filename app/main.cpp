#include <QApplication>
#include <QStringList>
#include <QThread>

#include <cstdlib>
#include <optional>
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
#include "platform/session_client.h"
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
    // The program answers the desktop's session manager itself (below).
    const QByteArray sessionAddress = Plt::TakeSessionManagerAddress();
    UtlGuardedApplication app(argc, argv);
    fonts.join();
    Opn_ConnectSessionBus();
    Utl_InstallFatalHandlers();
    Plt::EndAtOnceOnOtherThreads();
    Plt::InstallJapaneseTranslations(app);
    Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);

    // A log-out, kill or Ctrl+C, the end of the session and the X server
    // gone end the program on the one road of an end that is not the
    // user's (MainWindow::endFromOutside): no window waits, unsaved changes
    // go into a copy the next start offers, the work folder goes. A second
    // such signal ends it at once.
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
    const auto endFromOutside = [](MainWindow::OutsideEnd why, int signalNumber = 0) {
        if (MainWindow* w = MainWindow::instance()) w->endFromOutside(why, signalNumber);
    };
    Plt::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &Plt::TerminationSignals::arrived, &app,
                     [endProcess, endFromOutside](int number) {
                         endFromOutside(MainWindow::OutsideEnd::Signal, number);
                         endProcess();
                     });

    // The desktop's session manager. At a log-out (a save for the end of
    // the session) the program asks as for its close button where the
    // desktop lets it, and ends on the road of a signal where it does not;
    // a user who stays cancels the log-out. A checkpoint (a save of a
    // session that goes on) keeps what the user allows and the program
    // runs on. The end of the session ends it as a signal does. Every save
    // is answered before the program ends.
    Plt::SessionClient session(sessionAddress);
    // The log-out (true) or checkpoint (false) that waits for the user's
    // turn.
    static std::optional<bool> waitsToAsk;
    QObject::connect(&session, &Plt::SessionClient::saveYourself, &app,
                     [&session, endProcess](bool shutdown, bool mayAsk, bool data) {
                         MainWindow* w = MainWindow::instance();
                         waitsToAsk.reset();
                         // Nothing of the user's to keep: its end (if this
                         // is one) comes with the session's die.
                         if (!w || w->ending() || !data) {
                             session.saveYourselfDone(true);
                             return;
                         }
                         if (shutdown ? mayAsk : w->checkpointAsks(mayAsk)) {
                             waitsToAsk = shutdown;
                             session.requestInteraction();
                             return;
                         }
                         if (!shutdown) {
                             session.saveYourselfDone(w->saveForCheckpoint(false));
                             return;
                         }
                         w->endFromOutside(MainWindow::OutsideEnd::LogOut);
                         session.saveYourselfDone(true);
                         endProcess();
                     });
    QObject::connect(&session, &Plt::SessionClient::interactionGranted, &app, [&session, endProcess] {
        MainWindow* w = MainWindow::instance();
        const std::optional<bool> shutdown = std::exchange(waitsToAsk, std::nullopt);
        if (!shutdown) return;
        if (!w || w->ending()) {
            session.interactionDone(false);
            session.saveYourselfDone(true);
            return;
        }
        if (!*shutdown) {
            const bool saved = w->saveForCheckpoint(true);
            session.interactionDone(false);
            session.saveYourselfDone(saved);
            return;
        }
        const bool ended = w->endForLogOut(true);
        session.interactionDone(!ended);
        session.saveYourselfDone(ended);
        if (ended) endProcess();
    });
    QObject::connect(&session, &Plt::SessionClient::shutdownCancelled, &app, [] { waitsToAsk.reset(); });
    QObject::connect(&session, &Plt::SessionClient::die, &app, [endProcess, endFromOutside] {
        endFromOutside(MainWindow::OutsideEnd::SessionEnd);
        endProcess();
    });
    // The X server went away (a log-out ends it before any signal comes): the
    // unsaved changes are kept without a window, and the process ends.
    g_utlFatalHooks.displayLost = [endFromOutside] { endFromOutside(MainWindow::OutsideEnd::LostDisplay); };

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
