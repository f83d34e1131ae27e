/*
 * Works an X desktop through an Xlib connection of its own, apart from Qt's. Requests to the
 * window manager go out through send() as client messages to the root window, and its answers are
 * read back as window properties. The manager acts on them in its own time, so settle() belongs
 * between a request and a look at its effect. The searches by process, title() and focus() hold an
 * OthersWindows guard, because a foreign window may vanish between two calls. Requests and queries
 * expect ok() to hold; pressesKeys() also answers without a display.
 */
#include "support/x_desk.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <map>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

XDesk::XDesk() : display_(XOpenDisplay(nullptr)) {}

XDesk::XDesk(const QByteArray& display) : display_(XOpenDisplay(display.constData())) {}

XDesk::~XDesk() {
    if (display_) XCloseDisplay(display_);
}

bool XDesk::ok() const { return display_ != nullptr; }

bool XDesk::pressesKeys() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
}

void XDesk::press(std::initializer_list<unsigned long> keysyms) const {
    // The key codes are collected first so that the releases can run backwards over the same list:
    // Alt and F4 give Alt down, F4 down, F4 up, Alt up.
    std::vector<unsigned int> codes;
    for (unsigned long k : keysyms) codes.push_back(XKeysymToKeycode(display_, k));
    for (unsigned int c : codes) XTestFakeKeyEvent(display_, c, True, CurrentTime);
    for (auto c = codes.rbegin(); c != codes.rend(); ++c) XTestFakeKeyEvent(display_, *c, False, CurrentTime);
    XFlush(display_);
}

// The requests carry 2 as their source: a pager or a person's tool.
void XDesk::closeByManager(unsigned long window) const { send(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2}); }

// The order of the data depends on the message: here the source comes before the time, in the
// close request after it.
void XDesk::activate(unsigned long window) const { send(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime}); }

void XDesk::iconify(unsigned long window) const { send(window, "WM_CHANGE_STATE", {IconicState}); }

std::vector<unsigned long> XDesk::stacking() const {
    std::vector<unsigned long> windows;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4096 windows are read. Where no window manager
    // publishes the list, the result is empty.
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), atom("_NET_CLIENT_LIST_STACKING"), 0, 4096, False,
                           XA_WINDOW, &type, &format, &count, &rest, &data) == Success &&
        data && format == 32) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        windows.assign(ids, ids + count);
    }
    if (data) XFree(data);
    return windows;
}

unsigned long XDesk::transientFor(unsigned long window) const {
    ::Window owner = 0;
    // A window without the hint gives 0.
    return XGetTransientForHint(display_, window, &owner) ? owner : 0;
}

namespace {

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// While it lives, the errors of requests on windows of another program
// (which may go at any time) are ignored.
class OthersWindows {
public:
    // Xlib reports errors late and has one handler for the whole process. The sync here lets
    // errors of earlier requests reach the former handler; the sync in the destructor collects
    // those of the guarded requests before that handler returns.
    explicit OthersWindows(Display* display) : display_(display) {
        XSync(display_, False);
        former_ = XSetErrorHandler(IgnoreError);
    }
    ~OthersWindows() {
        XSync(display_, False);
        XSetErrorHandler(former_);
    }
    OthersWindows(const OthersWindows&) = delete;
    OthersWindows& operator=(const OthersWindows&) = delete;

private:
    Display* display_;
    XErrorHandler former_ = nullptr;
};

// The process that shows `window` (its _NET_WM_PID); -1 when it does not
// say.
long long PidOf(Display* display, ::Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, rest = 0;
    unsigned char* data = nullptr;
    long long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &items, &rest, &data) == Success &&
        data && format == 32 && items == 1)
        pid = *reinterpret_cast<const long*>(data);
    if (data) XFree(data);
    return pid;
}

}  // namespace

std::vector<unsigned long> XDesk::shownWindowsOf(long long pid) const {
    std::vector<unsigned long> shown;
    const OthersWindows others(display_);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are listed, from the bottom up. A client that a window
    // manager has framed sits inside its frame window and is not among them.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A window that has gone since the query makes this call fail and is passed over.
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (PidOf(display_, children[i]) == pid) shown.push_back(children[i]);
    }
    if (children) XFree(children);
    return shown;
}

std::vector<unsigned long> XDesk::windowsOf(long long pid) const {
    std::vector<unsigned long> windows = shownWindowsOf(pid);
    const OthersWindows others(display_);
    // The manager's list adds the framed clients that the search among the root's children misses.
    for (unsigned long w : stacking()) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, w, &attributes) || attributes.map_state != IsViewable) continue;
        if (PidOf(display_, w) == pid) windows.push_back(w);
    }
    return windows;
}

QString XDesk::title(unsigned long window) const {
    const OthersWindows others(display_);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, rest = 0;
    unsigned char* data = nullptr;
    QString text;
    // The length of 1024 counts 32-bit units, so up to 4096 bytes of the title are read.
    if (XGetWindowProperty(display_, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type,
                           &format, &items, &rest, &data) == Success &&
        data && format == 8)
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(items));
    if (data) XFree(data);
    return text;
}

void XDesk::focus(unsigned long window) const {
    // Focusing a window that is not viewable is an X error, which would end the program under
    // Xlib's default handler.
    const OthersWindows others(display_);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
}

bool XDesk::settle() const {
    // The probe is never mapped, and it is new for each call, so no answer to an earlier call can
    // be mistaken for this one.
    const ::Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    send(probe, "_NET_REQUEST_FRAME_EXTENTS", {});
    // Qt events go on being handled between the looks at the property. Without an answer in 30
    // seconds, as with no window manager, the result is false.
    const bool answered = QTest::qWaitFor(
        [&] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, rest = 0;
            unsigned char* data = nullptr;
            const bool has = XGetWindowProperty(display_, probe, atom("_NET_FRAME_EXTENTS"), 0, 4, False,
                                                AnyPropertyType, &type, &format, &count, &rest, &data) == Success &&
                             count > 0;
            if (data) XFree(data);
            return has;
        },
        30000);
    XDestroyWindow(display_, probe);
    XFlush(display_);
    return answered;
}

void XDesk::send(unsigned long window, const char* message, std::initializer_list<long> data) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom(message);
    e.xclient.format = 32;
    int i = 0;
    // The event holds five longs, so data may have at most five values; slots not given stay zero.
    for (long v : data) e.xclient.data.l[i++] = v;
    // Sent to the root with the substructure masks, the message reaches the window manager, which
    // is the client that selects redirection there.
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display_);
}

unsigned long XDesk::atom(const char* name) const { return XInternAtom(display_, name, False); }

unsigned long XWindowOf(const QWidget* w) { return w && w->windowHandle() ? w->windowHandle()->winId() : 0; }

QList<QWidget*> StackedWindows(const XDesk& desk) {
    // Maps X ids to this program's widgets so that the manager's order can be carried over to
    // them. Ids of other programs find no entry and drop out, as do widgets the manager does not
    // list.
    std::map<unsigned long, QWidget*> ours;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && XWindowOf(w)) ours[XWindowOf(w)] = w;
    QList<QWidget*> stacked;
    for (unsigned long id : desk.stacking())
        if (auto it = ours.find(id); it != ours.end()) stacked.append(it->second);
    return stacked;
}
