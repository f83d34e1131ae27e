#include <QApplication>

int main(int argc, char** argv) {
    // The drawing areas are native X11 windows handed to the engine's GLX
    // layer; Wayland desktops run the program through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return 0;
}
