// A main window made with the module state reset and shown on the test's
// platform, its drawing areas laid out; the file-dialog slots are empty
// (each test answers for the dialogs it reaches).
#ifndef DOMORA2_TESTS_SHOWN_MAIN_WINDOW_H
#define DOMORA2_TESTS_SHOWN_MAIN_WINDOW_H

#include <QSize>
#include <QString>

class MainWindow;

// Null when the window was not exposed. The caller deletes it.
MainWindow* ShowFreshMainWindow(QSize size = QSize(900, 700));

// The work folder of `w` made anew in the folder `temporary` (the
// temporary folder while it is made; $TMPDIR is as it was afterwards):
// false when it could not be made there.
bool MakeWorkFolderIn(MainWindow& w, const QString& temporary);

#endif
