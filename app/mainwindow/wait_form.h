// The box that asks the user to wait while a scene or parts file is read.
// It takes no input and is not modal; each showing makes it anew, centred
// on the screen. While a modal window is up meanwhile (a box about the
// file, a question) it steps aside, and comes back when that is done.
#ifndef DOMORA2_MAINWINDOW_WAIT_FORM_H
#define DOMORA2_MAINWINDOW_WAIT_FORM_H

#include <QList>
#include <QPointer>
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hidden while a modal window shown after it is up; shown again once
    // none is.
    void modalWindow(QWidget* window, bool shown);
    QList<QPointer<QWidget>> over_;
    bool aside_ = false;
};

#endif
