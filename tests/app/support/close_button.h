// The window manager's close button on a window of the program under a
// platform without a window manager.
#ifndef DOMORA2_TESTS_CLOSE_BUTTON_H
#define DOMORA2_TESTS_CLOSE_BUTTON_H

class QWidget;

// A close event from outside the program (as the window manager sends it
// when its close button is pressed) to `w`: whether the window let itself
// be closed.
bool CloseButton(QWidget& w);

#endif
