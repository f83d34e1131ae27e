#include <QApplication>
#include <QStringList>

#include "core/utl_fatal.h"
#include "core/vx_binding.h"
#include "dialogs/prn_printers.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

namespace {

// The engine's message boxes.
void ShowEngineMessage(const char* caption, const char* text, void*) {
    const QString title = vxb::FromCp932(caption), message = vxb::FromCp932(text);
    if (Utl_EngineMessage(title, message)) return;
    Plt::ShowMessage(nullptr, title, message, Plt::MsgIcon::Information);
}

}  // namespace

int main(int argc, char** argv) {
    // The drawing areas are native X11 windows handed to the engine's GLX
    // layer; Wayland desktops run the program through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    UtlGuardedApplication app(argc, argv);
    Utl_InstallFatalHandlers();
    Prn::StartPrinterQuery();
    Plt::InstallJapaneseTranslations(app);
    Vxi_SetMessageHandler(ShowEngineMessage, nullptr);

    // The command line: an optional switch ("/w", "/v") and a file name.
    OpnStart start = Opn_Start(app.arguments().mid(1).join(u' '));
    if (!start.window) return start.exitCode;
    QObject::connect(start.window.get(), &MainWindow::programEnded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}
