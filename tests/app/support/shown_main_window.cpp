#include "support/shown_main_window.h"

#include <QTest>

#include "core/app_state.h"
#include "core/file_dialogs.h"
#include "mainwindow/main_window.h"

MainWindow* ShowFreshMainWindow(QSize size) {
    ResetAppState();
    auto* w = new MainWindow;
    FileDialogs() = {};  // no real file dialog may wait for input in a test
    w->resize(size);
    w->show();
    if (!QTest::qWaitForWindowExposed(w)) {
        delete w;
        return nullptr;
    }
    return w;
}
