/*
 * Makes a main window for a test on freshly reset module state, and can move a window's work
 * folder into a chosen temporary folder.
 */
#include "support/shown_main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

bool MakeWorkFolderIn(MainWindow& w, const QString& temporary) {
    w.removeWorkFolder();
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    const bool made = w.makeWorkFolder();
    // A null array means that the variable was unset; an empty one was set to empty text and is
    // put back so.
    if (tmp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmp);
    return made && QFileInfo(QDir::cleanPath(g_mai.g_workDir)).absolutePath() == temporary;
}
