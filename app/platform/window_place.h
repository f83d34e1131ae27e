// Places of top-level windows on the desktop. A window's place is the
// top-left corner of its frame (the title bar and borders the window
// manager adds), which is what QWidget::pos() reports and move() takes: a
// place read with pos() and given back with move() puts the window where
// it was. Places that would leave a window off every screen are brought
// onto the nearest one.
#ifndef DOMORA2_PLATFORM_WINDOW_PLACE_H
#define DOMORA2_PLATFORM_WINDOW_PLACE_H

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace Plt {

// The place nearest to `place` at which a frame of `frame` size lies
// within one of the `rooms` (the screens' available areas): the room that
// already holds most of the frame, else the nearest one. A frame larger
// than its room keeps its top-left corner (title bar) inside the room.
// No rooms: `place` unchanged.
QPoint PlaceOnScreen(QPoint place, QSize frame, const QList<QRect>& rooms);

// `place` when the top of the frame (where its title bar lies) can be
// reached on one of the `rooms`, else the place PlaceOnScreen gives: a
// window partly off the screen stays where the user left it, one whose
// title bar is off every screen comes back.
QPoint ReachablePlace(QPoint place, QSize frame, const QList<QRect>& rooms);

// `frame` cut to the room that holds most of it (the nearest one when
// none does): on an axis where it is larger than the room it takes the
// room's extent and place; on an axis where it fits it keeps its place, on
// the screen or partly off it. No rooms: `frame` unchanged.
QRect FitFrame(QRect frame, const QList<QRect>& rooms);

// The available areas of the screens now attached.
QList<QRect> ScreenRooms();

// The size of the window's frame: its frame geometry once the window
// manager has framed it, before that its size with the frame margins of
// `framedLike` (a framed window of the same kind, such as the main
// window), or its bare size.
QSize FrameSizeOf(const QWidget* window, const QWidget* framedLike = nullptr);

// The width a small dialog needs so that the window manager's title bar
// shows its whole caption: the caption in a bold form of the window's font
// and room for the frame's icon and buttons.
int TitleWidth(const QWidget* window);

// The top-left corner of a shown window's frame where the user sees it:
// on X11 as the window manager has put it (Qt can miss the frame's extents
// on a busy machine), else pos().
QPoint FramePlace(const QWidget* window);

// Moves a top-level window so that its frame's top-left corner stands at
// `place`, brought onto a screen.
void PlaceWindow(QWidget* window, QPoint place, const QWidget* framedLike = nullptr);

// Once the window manager has framed the window (at once when it has): its
// frame goes to `place` (the first showing may have put the client area
// there), and a frame larger than its screen's available area is made
// smaller, and moved, so that it spans that area on that axis (FitFrame).
// A maximised window is left alone.
void FitWindowOnScreen(QWidget* window, QPoint place);

// Brings a shown window whose frame reaches off every screen back onto
// the nearest one; a window already on a screen does not move.
void KeepWindowOnScreen(QWidget* window);

// From now on every window of the program but `main` (which keeps the
// place its user left it in) opens wholly on the screen it opens on, frame
// included: once the window manager has framed and placed a window that the
// program shows, a window reaching off its screen's available area is moved
// onto it, and one larger than that area made smaller. A window the window
// system shows again (restored with its minimised owner) is left where it
// stands. On X11 under a window manager; elsewhere windows stay where the
// toolkit puts them. Ends with `main`.
void KeepWindowsOnScreen(QWidget* main);

}  // namespace Plt

#endif
