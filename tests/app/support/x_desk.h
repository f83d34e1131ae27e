// The desktop of an X server with a window manager, worked as a person or
// a pager works it, independent of the toolkit: keys pressed on the
// keyboard (through the server's test extension, so that the window
// manager's own key bindings act on them), requests to the window manager
// as its pager or its close button send them, and the windows as it
// stacks them. On a server without a window manager, the windows a program
// shows are found by the program's process and given the keyboard's focus
// as a click would.
#ifndef DOMORA2_TESTS_X_DESK_H
#define DOMORA2_TESTS_X_DESK_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>
#include <vector>

class QWidget;
struct _XDisplay;

class XDesk {
public:
    // The server of DISPLAY, or the one named (":7").
    XDesk();
    explicit XDesk(const QByteArray& display);
    ~XDesk();
    XDesk(const XDesk&) = delete;
    XDesk& operator=(const XDesk&) = delete;

    // Whether the server could be reached.
    bool ok() const;
    // Whether it takes key presses through its test extension.
    bool pressesKeys() const;

    // Presses the keys (key symbols, XK_...) in order and lets them go in
    // the reverse order.
    void press(std::initializer_list<unsigned long> keysyms) const;

    // Asks the window manager to close the window, as its close button
    // does.
    void closeByManager(unsigned long window) const;

    // Asks the window manager to bring the window forward with the focus,
    // as a click on it or a pager does; a minimised window is restored.
    void activate(unsigned long window) const;

    // Asks the window manager to minimise the window, as the button on its
    // title bar does.
    void iconify(unsigned long window) const;

    // The client windows the window manager stacks, from the bottom up.
    std::vector<unsigned long> stacking() const;

    // The window the window manager keeps `window` in front of.
    unsigned long transientFor(unsigned long window) const;

    // The windows the process `pid` shows directly on the screen (a server
    // without a window manager), from the bottom up.
    std::vector<unsigned long> shownWindowsOf(long long pid) const;
    // The windows the process `pid` shows, whether a window manager frames
    // them or not: those shownWindowsOf finds and those of the window
    // manager's list that are shown now (none is minimised), from the
    // bottom up as the manager stacks them.
    std::vector<unsigned long> windowsOf(long long pid) const;
    // A window's title (its _NET_WM_NAME).
    QString title(unsigned long window) const;
    // Gives the window the keyboard's focus.
    void focus(unsigned long window) const;

    // Waits until the window manager has handled every request sent before:
    // it answers a request for the frame of a window of our own in turn.
    bool settle() const;

private:
    void send(unsigned long window, const char* message, std::initializer_list<long> data) const;
    unsigned long atom(const char* name) const;

    _XDisplay* display_;
};

// The X window of a shown window: that of its platform window, which a
// change of the window's flags makes anew; 0 without one.
unsigned long XWindowOf(const QWidget* w);

// The program's shown windows, from the bottom up as the window manager
// stacks them.
QList<QWidget*> StackedWindows(const XDesk& desk);

#endif
