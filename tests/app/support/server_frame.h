// Where the window manager has put a window, read from the X server as a
// pager does, not from Qt (which learns of frames in its own time).
#ifndef DOMORA2_TESTS_SERVER_FRAME_H
#define DOMORA2_TESTS_SERVER_FRAME_H

#include <QRect>

class QWidget;

// The window's frame: the client's place on the root and its size, with
// the frame extents the window manager published; an empty rectangle
// while the window is not framed and shown.
QRect ServerFrameRect(const QWidget* w);

#endif
