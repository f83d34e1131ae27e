/*
 * Opens its own connection to the X server for each call, checks that the widget's window is
 * reparented and viewable, and widens its client rectangle by the published frame extents. Any
 * check that does not hold leaves the rectangle empty.
 */
#include "support/server_frame.h"

#include <QWidget>
#include <QWindow>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

QRect ServerFrameRect(const QWidget* w) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    ::Window id = w->windowHandle() ? w->windowHandle()->winId() : 0;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XWindowAttributes attributes{};
    // A parent equal to the root means that no frame has been put around the window yet, so the id
    // is cleared and the steps below are skipped.
    if (id && XQueryTree(display, id, &root, &parent, &children, &count)) {
        if (children) XFree(children);
        if (parent == root || !XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable)
            id = 0;
    }
    QRect frame;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, rest = 0;
    unsigned char* data = nullptr;
    int x = 0, y = 0;
    ::Window child = 0;
    if (id &&
        XGetWindowProperty(display, id, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &items, &rest, &data) == Success &&
        data && format == 32 && items == 4 &&
        XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        // Xlib hands back items of format 32 as longs, even where a long has 64 bits.
        const auto* v = reinterpret_cast<const long*>(data);  // left, right, top, bottom
        // With the client at (105, 130), 900 by 700, and extents 5, 5, 30, 5, the frame is at
        // (100, 100), 910 by 735.
        frame = QRect(x - int(v[0]), y - int(v[2]), attributes.width + int(v[0] + v[1]),
                      attributes.height + int(v[2] + v[3]));
    }
    if (data) XFree(data);
    XCloseDisplay(display);
    return frame;
}
