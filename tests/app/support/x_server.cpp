#include "support/x_server.h"

#include <QTest>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>

XServer::XServer(const char* screen) {
    // The server names the display it took once it takes clients; its log
    // goes to the test's error output.
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                            QStringLiteral("-screen"), QStringLiteral("0"),
                                            QString::fromLatin1(screen)});
    if (!server_.waitForStarted(60000)) return;
    QByteArray said;
    // A busy machine may take long: the wait lasts as long as the server
    // lives.
    (void)QTest::qWaitFor(
        [&] {
            said += server_.readAllStandardOutput();
            return said.contains('\n') || server_.state() == QProcess::NotRunning;
        },
        150000);
    const QByteArray number = said.trimmed();
    bool ok = false;
    number.toInt(&ok);
    if (ok && server_.state() == QProcess::Running) display_ = ':' + number;
}

XServer::~XServer() { end(); }

bool XServer::running() const { return !display_.isEmpty() && server_.state() == QProcess::Running; }

bool XServer::startWindowManager() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    env.remove(QStringLiteral("SESSION_MANAGER"));
    // Its settings and themes where the system keeps them, whatever folders
    // a test gave its own program.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
        env.remove(QString::fromLatin1(name));
    manager_.setProcessEnvironment(env);
    manager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!manager_.waitForStarted(60000)) return false;
    Display* x = XOpenDisplay(display_.constData());
    if (!x) return false;
    // The manager has taken the server once it names itself on the root
    // window.
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    const bool taken = QTest::qWaitFor(
        [&] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, rest = 0;
            unsigned char* data = nullptr;
            const bool named = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type,
                                                  &format, &count, &rest, &data) == Success &&
                               count > 0;
            if (data) XFree(data);
            return named || manager_.state() == QProcess::NotRunning;
        },
        60000);
    const bool running = manager_.state() == QProcess::Running;
    XCloseDisplay(x);
    return taken && running;
}

void XServer::end() {
    if (manager_.state() != QProcess::NotRunning) {
        manager_.kill();
        manager_.waitForFinished(30000);
    }
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(30000)) {
        server_.kill();
        server_.waitForFinished(30000);
    }
}
