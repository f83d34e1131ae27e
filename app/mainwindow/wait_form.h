// The box that asks the user to wait while a scene or parts file is read.
// It takes no input and is not modal; each showing makes it anew, centred
// on the screen.
#ifndef DOMORA2_MAINWINDOW_WAIT_FORM_H
#define DOMORA2_MAINWINDOW_WAIT_FORM_H

#include <QWidget>

class WaitForm : public QWidget {
    Q_OBJECT
public:
    WaitForm();

    // Shows the box (made on first use) and lets it paint.
    static WaitForm* showWait();
    // Closes and deletes the box.
    static void unloadWait();
    // The box while it is shown (null otherwise).
    static WaitForm* current();
};

#endif
