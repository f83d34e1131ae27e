/*
 * Brings about one auto-save by setting its state to due and letting the main window's timer fire.
 */
#include "support/auto_save_tick.h"

#include <QTimer>
#include <QtTest>

#include "core/app_state.h"
#include "core/autosave.h"
#include "mainwindow/main_window.h"

void AutoSaveTick(MainWindow& w) {
    AutoSaveState& st = AutoSave();
    st.g_autoSaveInterval = 1;
    st.g_autoSaveExecTiming = 0;
    st.g_autoSaveMinutes = 0;
    st.g_autoSaveDue = 0;
    st.toldFailure.clear();
    g_mai.g_docModified = 1;
    QTimer* timer = w.mainTimer();
    timer->setInterval(0);
    // A zero interval fires once events are processed, which the wait below does.
    timer->start();
    // The tick puts the timer back to its minute.
    QTRY_COMPARE_WITH_TIMEOUT(timer->interval(), 60000, 30000);
    timer->stop();
}
