#include "platform/window_place.h"

#include <QGuiApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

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

}  // namespace

void PlaceWindow(QWidget* window, QPoint place, const QWidget* framedLike) {
    if (!window) return;
    const QPoint on = PlaceOnScreen(place, FrameSizeOf(window, framedLike), ScreenRooms());
    window->move(on);
    // The first showing may put the client area where the frame belongs:
    // the frame goes to its place once it is known.
    if (!window->isVisible() && window->frameGeometry() == window->geometry())
        new WhenFramed(window, "vxFramePlacer", [on](QWidget* w) {
            if (w->pos() != on) w->move(on);
        });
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

void KeepWindowOnScreen(QWidget* window) {
    if (!window) return;
    const QPoint place = window->pos();
    const QPoint on = PlaceOnScreen(place, window->frameGeometry().size(), ScreenRooms());
    if (on != place) window->move(on);
}

}  // namespace Plt
