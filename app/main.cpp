#include <QApplication>

#include "core/vx_binding.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

namespace {

// The engine's message boxes.
void ShowEngineMessage(const char* caption, const char* text, void*) {
    Plt::ShowMessage(nullptr, vxb::FromCp932(caption), vxb::FromCp932(text), Plt::MsgIcon::Information);
}

}  // namespace

int main(int argc, char** argv) {
    // The drawing areas are native X11 windows handed to the engine's GLX
    // layer; Wayland desktops run the program through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    Vxi_SetMessageHandler(ShowEngineMessage, nullptr);
    Vxi_RegSetProductCode(6702);
    Vxi_RegSetDefaultRoot(1);
    Vxi_Initialize();

    int result = 0;
    {
        MainWindow window;
        window.show();
        result = app.exec();
        Vxi_Terminate();
        // The areas' contexts go before their windows.
        Vxi_TerminateDraw();
    }
    return result;
}
