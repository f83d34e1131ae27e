/*
 * Starts a main window inside the test's process, with scripted forms and message boxes and
 * recorded sounds, then checks the recovery box and the first auto-save menu item. When a copy is
 * offered it is opened through that item, and the window quits in either case.
 */
#include "support/next_start.h"

#include <QAction>
#include <QtTest>

#include <memory>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/sound.h"
#include "support/program_on_x.h"

void NextStartOffers(bool offered, int levels) {
    Plt::ScriptedModalForms forms;  // the start panel
    Plt::RecordedSounds sounds;
    Plt::ScriptedMessageBoxes boxes;
    ResetAppState();
    auto w = std::make_unique<MainWindow>();
    FileDialogs() = {};
    w->load({});
    auto* copy = qobject_cast<QAction*>(Ui()[Ctl("AutoSaveFile", 0)].object());
    // A check that fails returns from this function only and the caller runs on, so nothing after
    // the call may rely on it.
    QVERIFY(copy);
    if (!offered) {
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(!copy->isVisible());
    } else {
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].title, QString::fromUtf8("データの復旧"));
        QVERIFY(copy->isVisible() && copy->isEnabled());
        copy->trigger();
        QCOMPARE(NewPartsLevels(), levels);
        QVERIFY2(w->windowTitle().contains(QString::fromUtf8("（変更）")), qPrintable(w->windowTitle()));
    }
    // Ends without saving the copy.
    boxes.push(offered ? Plt::MsgAnswer::No : Plt::MsgAnswer::Yes);
    // The answer is queued before this call, because the question about unsaved work comes up
    // while it runs.
    QVERIFY(w->quitProgram());
}
