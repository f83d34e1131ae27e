#include "support/x_server.h"

#include <QTest>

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

void XServer::end() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(30000)) {
        server_.kill();
        server_.waitForFinished(30000);
    }
}
