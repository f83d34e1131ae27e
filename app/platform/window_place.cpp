#include "platform/window_place.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif

// Xlib's macros (None, Bool, Status ...) stay below every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Plt {

namespace {

long long Overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}

long long DistanceSquared(const QRect& a, const QRect& room) {
    const long long dx = std::max({room.left() - a.right(), a.left() - room.right(), 0});
    const long long dy = std::max({room.top() - a.bottom(), a.top() - room.bottom(), 0});
    return dx * dx + dy * dy;
}

int Clamp(int value, int size, int low, int roomSize) {
    // A frame wider than its room keeps its left (top) edge in the room.
    if (size >= roomSize) return low;
    return std::clamp(value, low, low + roomSize - size);
}

// The room that already holds most of `wanted`, else the nearest one.
const QRect& RoomFor(const QRect& wanted, const QList<QRect>& rooms) {
    const QRect* best = nullptr;
    long long bestOverlap = 0, bestDistance = 0;
    for (const QRect& room : rooms) {
        const long long overlap = Overlap(wanted, room), distance = DistanceSquared(wanted, room);
        if (!best || overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = &room;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return *best;
}

}  // namespace

QPoint PlaceOnScreen(QPoint place, QSize frame, const QList<QRect>& rooms) {
    if (rooms.isEmpty()) return place;
    const QRect wanted(place, frame.expandedTo(QSize(1, 1)));
    const QRect& best = RoomFor(wanted, rooms);
    return QPoint(Clamp(place.x(), wanted.width(), best.left(), best.width()),
                  Clamp(place.y(), wanted.height(), best.top(), best.height()));
}

QRect FitFrame(QRect frame, const QList<QRect>& rooms) {
    if (rooms.isEmpty() || frame.isEmpty()) return frame;
    const QRect& room = RoomFor(frame, rooms);
    if (frame.width() > room.width()) {
        frame.setLeft(room.left());
        frame.setWidth(room.width());
    }
    if (frame.height() > room.height()) {
        frame.setTop(room.top());
        frame.setHeight(room.height());
    }
    return frame;
}

QPoint ReachablePlace(QPoint place, QSize frame, const QList<QRect>& rooms) {
    // The title bar's strip: reachable when a piece of it large enough to
    // take hold of lies on a screen.
    constexpr int kStrip = 24, kHoldWidth = 64, kHoldHeight = 16;
    const QRect strip(place, QSize(std::max(frame.width(), 1), kStrip));
    for (const QRect& room : rooms) {
        const QRect common = strip.intersected(room);
        if (common.width() >= std::min(kHoldWidth, strip.width()) && common.height() >= kHoldHeight) return place;
    }
    return PlaceOnScreen(place, frame, rooms);
}

QList<QRect> ScreenRooms() {
    QList<QRect> rooms;
    for (QScreen* s : QGuiApplication::screens()) rooms << s->availableGeometry();
    return rooms;
}

int TitleWidth(const QWidget* window) {
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and the frame's buttons (window managers show up to three)
    // are about a line high each, with a margin of one more either side.
    return metrics.horizontalAdvance(window->windowTitle()) + 6 * (metrics.height() + 8);
}

QSize FrameSizeOf(const QWidget* window, const QWidget* framedLike) {
    if (!window) return {};
    const QSize frame = window->frameGeometry().size();
    if (frame != window->size()) return frame;
    // Not shown yet: the size its first showing will give it.
    QSize size = window->size();
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        size = window->sizeHint().expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    if (!framedLike) return size;
    const QSize margins = framedLike->frameGeometry().size() - framedLike->size();
    return size + margins.expandedTo(QSize(0, 0));
}

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// A framed window as the X server has it: the client area's top-left corner
// on the root and the frame's left and top extents that the window manager
// published.
struct ServerFrame {
    unsigned long frame = 0;  // the window manager's frame window
    QPoint client, extents;   // extents: the frame's left and top widths
    QPoint farExtents;        // its right and bottom widths
    QSize clientSize;
    QPoint place() const { return client - extents; }  // the frame's top-left corner
    QRect rect() const {
        return QRect(place(), clientSize + QSize(extents.x() + farExtents.x(), extents.y() + farExtents.y()));
    }
};

// Empty until the window manager has framed the window (taken the client
// into its frame, published the extents and shown it), and off X11.
std::optional<ServerFrame> ReadServerFrame(const QWidget* window) {
#if QT_CONFIG(xcb)
    if (!OnX11() || !window || !window->windowHandle()) return {};
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return {};
    const ::Window id = static_cast<::Window>(window->windowHandle()->winId());
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, id, &root, &parent, &children, &count)) return {};
    if (children) XFree(children);
    if (parent == root) return {};
    // The frame is made and moved about before it is shown: only a shown
    // one has its place.
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable) return {};
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, rest = 0;
    unsigned char* data = nullptr;
    std::optional<QPoint> extents;
    QPoint farExtents;
    if (XGetWindowProperty(display, id, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &items, &rest, &data) == Success &&
        data && format == 32 && items == 4) {
        const auto* v = reinterpret_cast<const long*>(data);  // left, right, top, bottom
        extents = QPoint(int(v[0]), int(v[2]));
        farExtents = QPoint(int(v[1]), int(v[3]));
    }
    if (data) XFree(data);
    if (!extents) return {};
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, id, root, 0, 0, &x, &y, &child)) return {};
    return ServerFrame{parent, QPoint(x, y), *extents, farExtents, QSize(attributes.width, attributes.height)};
#else
    Q_UNUSED(window);
    return {};
#endif
}

// Runs a step on a window once the window manager has framed it, then
// goes: until then neither Qt nor the window knows the frame. A later one
// of the same name replaces an earlier one that has not run.
class WhenFramed : public QObject {
public:
    WhenFramed(QWidget* window, const char* name, std::function<void(QWidget*)> step)
        : QObject(window), window_(window), step_(std::move(step)) {
        for (QObject* earlier : window->findChildren<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
            delete earlier;
        setObjectName(QString::fromLatin1(name));
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // The frame's extents arrive without an event of their own: look at
        // every event of the window until they are known.
        if (event->type() != QEvent::DeferredDelete && window_->isVisible() &&
            window_->frameGeometry() != window_->geometry()) {
            window_->removeEventFilter(this);
            deleteLater();
            step_(window_);
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void(QWidget*)> step_;
};

// Puts the frame of a window about to be shown at `place` once the window
// manager has framed it, and keeps it there until the program sees it there
// too; then goes.
//
// The window manager frames the window in steps (the frame made at the
// screen's corner, the client taken into it, the extents published, the
// frame moved to its place), and Qt learns the client area's place (from
// configure events) and the frame's extents (when it asks for them) at
// moments of its own among those steps. On a busy machine a move computed
// from what Qt knows then can put the client area where the frame belongs,
// a border and a title bar astray. The frame is therefore read from the X
// server, and the client area is sent where the frame's published extents
// put it, whatever the order of the window manager's events.
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget* window, QPoint place) : QObject(window), window_(window), place_(place) {
        // A window hidden a moment ago may still be in the frame it had:
        // only a frame made for this showing counts.
        if (const std::optional<ServerFrame> old = ReadServerFrame(window)) oldFrame_ = old->frame;
        for (QObject* earlier : window->findChildren<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
            delete earlier;
        setObjectName(QString::fromLatin1(kName));
        window->installEventFilter(this);
        // The window manager's last step may come without an event of the
        // window: look again now and then until the frame is in place.
        poll_.setInterval(25);
        connect(&poll_, &QTimer::timeout, this, &FramePlacer::check);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && shown_)
            // Closed before it was placed: nothing left to do.
            QTimer::singleShot(0, this, [this] { finish(); });
        else if (event->type() != QEvent::DeferredDelete && window_->isVisible())
            check();
        return false;
    }

private:
    static constexpr char kName[] = "vxFramePlacer";
    // The window manager answers each request (ICCCM); a few are enough for
    // one that moves the window on its own meanwhile.
    static constexpr int kMaxRequests = 6;
    // A window manager that keeps the window elsewhere is left alone then.
    static constexpr int kGiveUpMs = 15000;

    void check() {
        if (!shown_) {
            shown_ = true;
            since_.start();
            poll_.start();
        }
        std::optional<ServerFrame> frame = ReadServerFrame(window_);
        if (frame && frame->frame == oldFrame_) frame.reset();
        // The place was brought onto a screen for the frame size expected
        // before the window was framed; the frame as it is may be larger.
        if (frame) place_ = PlaceOnScreen(place_, frame->rect().size(), ScreenRooms());
        const bool qtSees = window_->frameGeometry() != window_->geometry() && window_->pos() == place_;
        if (frame && frame->place() == place_ && qtSees) {
            finish();
            return;
        }
        if (frame && requests_ < kMaxRequests) {
            if (frame->place() != place_) {
                // Asked for once for each state the frame is seen in, so that
                // requests do not pile up while the window manager works.
                if (!asked_ || asked_->client != frame->client || asked_->extents != frame->extents) ask(*frame);
            } else if (!qtSees && !askedInPlace_) {
                // In place, but Qt has not seen it (what it took for the frame
                // came before the frame was done): the same place asked for
                // once more brings a configure event that shows it.
                askedInPlace_ = true;
                ask(*frame);
            }
        }
        if (since_.hasExpired(kGiveUpMs)) finish();
    }

    void ask(const ServerFrame& seen) {
        asked_ = seen;
        ++requests_;
        // The client area's own place (static gravity): the window manager
        // keeps the client there and frames it around.
        if (QWindow* handle = window_->windowHandle()) handle->setPosition(place_ + seen.extents);
    }

    void finish() {
        poll_.stop();
        window_->removeEventFilter(this);
        deleteLater();
    }

    QWidget* window_;
    QPoint place_;
    QTimer poll_;
    QElapsedTimer since_;
    bool shown_ = false, askedInPlace_ = false;
    std::optional<ServerFrame> asked_;
    unsigned long oldFrame_ = 0;
    int requests_ = 0;
};

// Whether a window manager runs on the display (one that frames windows
// names its own window on the root, EWMH).
bool WindowManagerRuns() {
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, rest = 0;
    unsigned char* data = nullptr;
    const bool runs = XGetWindowProperty(display, DefaultRootWindow(display),
                                         XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                         XA_WINDOW, &type, &format, &items, &rest, &data) == Success &&
                      data && items == 1;
    if (data) XFree(data);
    return runs;
#else
    return false;
#endif
}

// Brings a window that has just been shown wholly onto the screen it
// opened on, frame included, once the window manager has framed and placed
// it: wherever the window was put (by the toolkit centred over its owner,
// by the window manager, by a place of its own), no part of it lies off
// that screen's available area, and a window larger than that area is made
// smaller to fit. A window that is being put in a place of its own
// (FramePlacer) is looked at when that is done. Then goes.
class ScreenKeeper : public QObject {
public:
    explicit ScreenKeeper(QWidget* window) : QObject(window), window_(window) {
        for (QObject* earlier : window->findChildren<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
            delete earlier;
        setObjectName(QString::fromLatin1(kName));
        // The window manager's last step may come without an event of the
        // window: look now and then until it is framed and placed.
        poll_.setInterval(25);
        connect(&poll_, &QTimer::timeout, this, &ScreenKeeper::check);
        poll_.start();
        since_.start();
    }

private:
    static constexpr char kName[] = "vxScreenKeeper";
    static constexpr int kMaxRequests = 3;
    static constexpr int kGiveUpMs = 15000;

    void check() {
        if (!window_->isVisible() || since_.hasExpired(kGiveUpMs)) {
            finish();
            return;
        }
        if (window_->findChild<QObject*>(QString::fromLatin1("vxFramePlacer"), Qt::FindDirectChildrenOnly)) return;
        const std::optional<ServerFrame> seen = ReadServerFrame(window_);
        if (!seen || (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
            if (seen) finish();
            return;
        }
        const QList<QRect> rooms = ScreenRooms();
        const QRect frame = seen->rect();
        const QRect fitted = FitFrame(frame, rooms);
        const QPoint place = PlaceOnScreen(fitted.topLeft(), fitted.size(), rooms);
        if (rooms.isEmpty() || (place == frame.topLeft() && fitted.size() == frame.size()) ||
            requests_ >= kMaxRequests) {
            finish();
            return;
        }
        // Asked once for each frame seen off the screen: the window
        // manager answers in its own time.
        if (asked_ == frame) return;
        asked_ = frame;
        ++requests_;
        if (fitted.size() != frame.size()) window_->resize(window_->size() - (frame.size() - fitted.size()));
        // The client area's own place: the window manager frames it around.
        if (QWindow* handle = window_->windowHandle()) handle->setPosition(place + seen->extents);
    }

    void finish() {
        poll_.stop();
        deleteLater();
    }

    QWidget* window_;
    QTimer poll_;
    QElapsedTimer since_;
    QRect asked_;
    int requests_ = 0;
};

// Gives each window of the program but `main` a ScreenKeeper when it is
// shown.
class ShownWindows : public QObject {
public:
    ShownWindows(QWidget* main) : QObject(main), main_(main) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the program's own showing: a window the window system shows
        // again (restored with its minimised owner) stands where it stood,
        // and while the window manager maps it back its frame can be read
        // in passing places that are none of its own.
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w == main_ || !w->isWindow()) return false;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::SplashScreen) return false;
        if (WindowManagerRuns()) new ScreenKeeper(w);
        return false;
    }

private:
    QWidget* main_;
};

}  // namespace

QPoint FramePlace(const QWidget* window) {
    if (!window) return {};
    if (window->isVisible())
        if (const std::optional<ServerFrame> frame = ReadServerFrame(window)) return frame->place();
    return window->pos();
}

void PlaceWindow(QWidget* window, QPoint place, const QWidget* framedLike) {
    if (!window) return;
    const QPoint on = PlaceOnScreen(place, FrameSizeOf(window, framedLike), ScreenRooms());
    window->move(on);
    // The first showing may put the client area where the frame belongs:
    // the frame goes to its place once it is known.
    if (!window->isVisible() && OnX11()) new FramePlacer(window, on);
}

void FitWindowOnScreen(QWidget* window, QPoint place) {
    if (!window) return;
    auto fit = [place](QWidget* w) {
        if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
        const QRect wanted(place, w->frameGeometry().size());
        const QRect fitted = FitFrame(wanted, ScreenRooms());
        if (fitted.size() != wanted.size()) w->resize(w->size() - (wanted.size() - fitted.size()));
        if (w->pos() != fitted.topLeft()) w->move(fitted.topLeft());
    };
    if (window->isVisible() && window->frameGeometry() != window->geometry())
        fit(window);
    else
        new WhenFramed(window, "vxScreenFitter", fit);
}

void KeepWindowsOnScreen(QWidget* main) {
    if (!main || !OnX11()) return;
    for (QObject* earlier : main->findChildren<QObject*>(QStringLiteral("vxShownWindows"), Qt::FindDirectChildrenOnly))
        delete earlier;
    (new ShownWindows(main))->setObjectName(QStringLiteral("vxShownWindows"));
}

void KeepWindowOnScreen(QWidget* window) {
    if (!window) return;
    const QPoint place = window->pos();
    const QPoint on = PlaceOnScreen(place, window->frameGeometry().size(), ScreenRooms());
    if (on != place) window->move(on);
}

}  // namespace Plt
