// An X server of a test's own (Xvfb, no window manager) for a program the
// test starts on it, which the test can end while the program runs, as a
// log-out ends the desktop's server.
#ifndef DOMORA2_TESTS_X_SERVER_H
#define DOMORA2_TESTS_X_SERVER_H

#include <QByteArray>
#include <QProcess>

class XServer {
public:
    // Starts the server with a screen of that size and depth; waits until it
    // takes clients.
    explicit XServer(const char* screen = "1280x1024x24");
    // Ends the server if it still runs.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Whether it runs and takes clients.
    bool running() const;
    // Its name for DISPLAY (":7").
    QByteArray display() const { return display_; }
    // Ends the server (SIGTERM, as a display manager ends its server at a
    // log-out) and waits for it; its clients' connections break.
    void end();
    // Starts a window manager (openbox) on the server, which frames, places
    // and stacks the windows as a desktop's does; true once it has taken
    // the server.
    bool startWindowManager();

private:
    QProcess server_;
    QProcess manager_;
    QByteArray display_;
};

#endif
