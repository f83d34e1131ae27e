#include "support/close_button.h"

#include <QApplication>
#include <QCloseEvent>
#include <QtTest/qtestspontaneevent.h>

bool CloseButton(QWidget& w) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    qApp->notify(&w, &close);  // as it comes from outside (sendEvent would make it the program's own)
    return close.isAccepted();
}
