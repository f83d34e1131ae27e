/*
 * Runs the edit-state refresh against a real MainWindow and a running engine, then compares the
 * control registry, and in places the window's own widgets, with hand-typed tables. A typical test
 * sets some globals, calls Cmd_SetEditState and reads the result back through Ui(). The engine is
 * started once for the whole run, while the globals and the window are made anew for each test and
 * data row. Anything a test creates in the engine therefore outlives that test unless it is
 * deleted there. Hooks that capture a test's local variables have to be unset before those
 * variables go away.
 */
#include <QtTest>

#include <QComboBox>
#include <QMenu>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_hooks.h"
#include "core/cmd_toolbar.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/sel_selection.h"
#include "platform/vx_binding.h"
#include "mainwindow/main_window.h"
#include "vxeng_api.h"

namespace {

// Reads the enabled flag held by the registry, not by the widget. Tests that care about what the
// window shows look up the QMenu or QAction as well.
bool On(const char* name) { return Ui()[QString::fromLatin1(name)].enabled(); }


}  // namespace

// The edit state: menus, tool buttons, caption and undo item of every state.
class EditStateTest : public QObject {
    Q_OBJECT
    MainWindow* w_ = nullptr;

private slots:
    // QtTest calls this once, before the first test. The engine then stays up across all tests, so
    // its numbers and buffers carry over from one test to the next.
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }
    // QtTest calls this before each test function and again before each data row. The globals are
    // reset first, so that the window is built on start values and not on what the previous row
    // left behind.
    void init() {
        ResetAppState();
        w_ = new MainWindow;
    }
    // Runs even when a QCOMPARE or QVERIFY has left the test early. The two hooks are dropped here
    // because hooksOfTheRefresh fills them with lambdas that refer to its local counters, which
    // are gone by now.
    void cleanup() {
        delete w_;
        g_cmdHooks.autoSave = nullptr;
        g_cmdHooks.eraseMeasureLine = nullptr;
        vxb::ClearEngineProcOverrides();
    }

    void menusOfEveryState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("variant");  // 1 viewpoint dialog / 15 recording, 2 playing
        // File, Edit, Level, Disp, View, Walk, Env, Measure; then the tool
        // buttons EditModeMenuTB, ModelCreateTB_0, BothViewChangeTB_1 and the
        // lists ViewNameCombo_1, PartsLayerCombo.
        QTest::addColumn<QString>("expected");
        // Each expected string has eight menu digits, a space and five digits for the buttons and
        // lists, where 1 means enabled. For example "10000100 00000" for state 15 while playing
        // leaves just FileMenu and WalkThroughMenu on, with all five tool controls off.
        auto row = [](const char* tag, int state, int variant, const char* expected) {
            QTest::newRow(tag) << state << variant << QString(expected);
        };
        row("0", 0, 0, "11111111 11111");
        row("0 with a viewpoint dialog", 0, 1, "00011011 00110");
        row("1", 1, 0, "11111111 11111");
        row("2", 2, 0, "11111111 11111");
        row("3", 3, 0, "00010000 00010");
        row("4", 4, 0, "11111111 11111");
        row("5", 5, 0, "00010000 00010");
        row("6", 6, 0, "00010000 00010");
        row("7", 7, 0, "00011000 00100");
        row("8", 8, 0, "00110000 00010");
        row("9", 9, 0, "00010001 00010");
        row("10", 10, 0, "00000100 00010");
        row("11", 11, 0, "00000000 00010");
        row("12", 12, 0, "01111110 11111");
        row("13", 13, 0, "00010000 00010");
        row("14", 14, 0, "11111111 10100");
        row("15 recording", 15, 1, "00000100 00010");
        row("15 playing", 15, 2, "10000100 00000");
        row("15 walking", 15, 0, "10011100 00110");
        row("16", 16, 0, "11111111 10100");
        row("17", 17, 0, "11111111 10100");
        row("18", 18, 0, "11111111 10100");
        row("19", 19, 0, "11111111 10100");
    }
    void menusOfEveryState() {
        QFETCH(int, state);
        QFETCH(int, variant);
        QFETCH(QString, expected);
        // The variant has a meaning in states 0 and 15 only. In state 0 it goes straight into
        // g_viewDialogMode; in state 15 the value 1 sets recording, 2 sets playing and 0 clears
        // both, which is plain walking.
        if (state == 0) g_viewModes.g_viewDialogMode = static_cast<int16_t>(variant);
        if (state == 15) {
            g_walk.g_walkRecording = variant == 1;
            g_walk.g_walkPlaying = variant == 2;
        }
        int cleared = 0;
        // Counts the calls of the hook during the one refresh. Exactly one is wanted for state 0
        // with a viewpoint dialog, and none in the other rows.
        g_cmdHooks.clearCameraModeCheck = [&](int) { ++cleared; };
        Cmd_SetEditState(static_cast<int16_t>(state));
        // Unset before the first QCOMPARE, since a failing QCOMPARE returns at once and would
        // leave the hook holding a reference to the dead local counter.
        g_cmdHooks.clearCameraModeCheck = nullptr;
        QCOMPARE(g_cmd.g_editState, state);
        QCOMPARE(cleared, state == 0 && variant == 1 ? 1 : 0);

        const char* menus[] = {"FileMenu", "EditMenu", "LevelMenu", "DispMenu",
                               "ViewMenu", "WalkThroughMenu", "EnvironmentMenu", "MeasureMenu"};
        const char* buttons[] = {"EditModeMenuTB", "ModelCreateTB_0", "BothViewChangeTB_1", "ViewNameCombo_1",
                                 "PartsLayerCombo"};
        // Built in the same order as the expected digits, so a failure prints both strings and the
        // position of the differing digit names the control.
        QString got;
        for (const char* m : menus) got += On(m) ? '1' : '0';
        got += ' ';
        for (const char* b : buttons) got += On(b) ? '1' : '0';
        QCOMPARE(got, expected);
        // Top-level menus show their state as it is.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(w_->findChild<QMenu*>(menus[i])->menuAction()->isEnabled(), expected[i] == '1');
        // The loop above stops at index 6, so MeasureMenu is compared through its registry digit
        // only. Its check mark is a separate matter: the menu is enabled in many states but
        // checked in state 19 alone.
        QCOMPARE(Ui()["MeasureMenu"].checked(), state == 19);
    }

    void caption_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("modified");
        QTest::addColumn<int>("runMode");
        QTest::addColumn<QString>("caption");
        const QString head = QString::fromUtf8("ドモラ２  －［");
        // The path is 48 characters long, so adding "x" gives 49, which is shown whole, and adding
        // "xy" gives 50, the first length that is shortened.
        const QString p49 = "/home/user/projects/houses/plan_of_the_house.vxs";  // 48
        QTest::newRow("new") << "" << 0 << 0 << head + QString::fromUtf8("新規］");
        QTest::newRow("modified") << "" << 1 << 0 << head + QString::fromUtf8("新規（変更）］");
        QTest::newRow("walk only") << "" << 1 << 1 << head + QString::fromUtf8("新規］ ＜ウォークスルー専用モード＞");
        QTest::newRow("walk start") << "" << 1 << 2 << head + QString::fromUtf8("新規］ ＜ウォークスルー起動モード＞");
        QTest::newRow("49 characters") << p49 + "x" << 0 << 0 << head + p49 + "x" + QString::fromUtf8("］");
        // The shortened captions fit one rule: the first 3 characters, three dots, then the last
        // 31 characters, cut to begin at the first separator among them. Here the last 31
        // characters already begin with "/houses", so nothing more is dropped and the result has 3
        // + 3 + 31 = 37 characters.
        QTest::newRow("50 characters") << p49 + "xy" << 0 << 0
                                       << head + "/ho.../houses/plan_of_the_house.vxsxy" + QString::fromUtf8("］");
        // The path has 58 characters. Its last 31 begin inside the folder name "two storey family
        // house", so the text up to the next backslash is dropped and "\plan_a.vxs" is left after
        // the dots.
        QTest::newRow("windows form") << "D:\\data\\projects\\houses\\two storey family house\\plan_a.vxs" << 0 << 0
                                      << head + "D:\\...\\plan_a.vxs" + QString::fromUtf8("］");
        // No separator lies within the last 31 characters, so all 31 are kept and the caption cuts
        // into the file name itself.
        QTest::newRow("long file name") << "/h/" + QString(60, 'a') << 0 << 0
                                        << head + "/h/..." + QString(31, 'a') + QString::fromUtf8("］");
    }
    void caption() {
        QFETCH(QString, path);
        QFETCH(int, modified);
        QFETCH(int, runMode);
        QFETCH(QString, caption);
        g_mai.g_docPath = path;
        g_mai.g_docModified = static_cast<int16_t>(modified);
        g_mai.g_runMode = runMode;
        // Setting the state that is already in force still rewrites the title, so a change of
        // path, modified flag or run mode needs no change of state to show up.
        Cmd_SetEditState(g_cmd.g_editState);
        QCOMPARE(w_->windowTitle(), caption);
    }

    void undoCaptions_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        const char* captions[] = {"", "貼り付け", "切り取り", "配置", "貼り付け", "切り取り", "視点変更", "視点変更",
                                  "ﾃｸｽﾁｬ", "ﾃｸｽﾁｬ", nullptr, "削除", "色", "色", "視点変更", "削除"};
        // The array index is the undo kind. The null entry at 10 gets no row, while the empty
        // string at 0 does get one: the bare caption, with the item disabled.
        for (int k = 0; k <= 15; ++k)
            if (captions[k])
                QTest::newRow(qPrintable(QString::number(k)))
                    << k << QString::fromUtf8("元に戻す(&U)") + QString::fromUtf8(captions[k]);
    }
    void undoCaptions() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        // An edit leaves its kind in g_lastUndoKind. The refresh moves it to g_undoKind and sets
        // g_lastUndoKind back to 0, so the undo offer lasts until the following refresh.
        g_cmd.g_lastUndoKind = static_cast<int16_t>(kind);
        Cmd_SetEditState(1);
        QCOMPARE(Ui()["UndoMenu"].caption(), caption);
        QCOMPARE(On("UndoMenu"), kind != 0);
        QCOMPARE(g_cmd.g_undoKind, kind);
        QCOMPARE(g_cmd.g_lastUndoKind, 0);
        // The next refresh without a new edit withdraws it.
        Cmd_SetEditState(1);
        QCOMPARE(Ui()["UndoMenu"].caption(), QString::fromUtf8("元に戻す(&U)"));
        QVERIFY(!On("UndoMenu"));
        QCOMPARE(g_cmd.g_undoKind, 0);
    }

    void undoHandOverEdges() {
        // Kind 1 puts a known caption on the item first. Without it the check for kind 18 could
        // not tell a kept caption from a bare one.
        g_cmd.g_lastUndoKind = 1;
        Cmd_SetEditState(2);
        // Kind 18 keeps what the item showed, and is still handed over.
        g_cmd.g_lastUndoKind = 18;
        Cmd_SetEditState(2);
        QCOMPARE(Ui()["UndoMenu"].caption(), QString::fromUtf8("元に戻す(&U)貼り付け"));
        QVERIFY(On("UndoMenu"));
        QCOMPARE(g_cmd.g_undoKind, 18);
        // Without the tool-bar copy nothing is handed over.
        g_cmd.g_lastUndoKind = 11;
        // With the copy off, the caption still follows kind 11, but g_lastUndoKind stays 11 and
        // g_undoKind keeps the 18 from before. The second refresh shows that the offer is not
        // withdrawn either, as the kind was never consumed.
        g_cmd.g_syncToolbar = 0;
        Cmd_SetEditState(2);
        Cmd_SetEditState(2);
        g_cmd.g_syncToolbar = -1;
        QCOMPARE(Ui()["UndoMenu"].caption(), QString::fromUtf8("元に戻す(&U)削除"));
        QCOMPARE(g_cmd.g_lastUndoKind, 11);
        QCOMPARE(g_cmd.g_undoKind, 18);
    }

    void hierarchyWindowOpen() {
        g_mai.g_levWindowOpen = -1;
        g_mai.g_docPath = "/tmp/a.vxs";
        // Starts as true, so the false checked after the loop can only have come through the hook.
        bool moveUp = true;
        g_cmdHooks.hierarchyMoveUpEnabled = [&](bool on) { moveUp = on; };
        for (int state : {0, 1, 2, 4, 10, 12, 14, 19}) {
            Cmd_SetEditState(static_cast<int16_t>(state));
            for (const char* m : {"InitMenu", "OpenMenu", "WriteMenu_0", "WriteMenu_1", "WriteMenu_2", "ImageWriteMenu",
                                  "PartsLevelViewMenu", "TabStrip1_4"})
                QVERIFY2(!On(m), m);
            // With the hierarchy window closed, WalkThroughMenu is enabled in all of these states,
            // as the table of menusOfEveryState shows. With the window open, state 10 is the one
            // in this list that keeps it.
            QCOMPARE(On("WalkThroughMenu"), state == 10);
        }
        QVERIFY(!moveUp);
        // A nonzero g_levelParts is what brings the move-up items back. The hook and both menu
        // items must agree on it.
        g_sel.g_levelParts = 4;
        Cmd_SetEditState(1);
        QVERIFY(moveUp && On("MoveUpMenu_0") && On("MoveUpMenu_1"));
        g_cmdHooks.hierarchyMoveUpEnabled = nullptr;
        // Closed again: the document commands come back.
        g_mai.g_levWindowOpen = 0;
        Cmd_SetEditState(0);
        QVERIFY(On("InitMenu") && On("WriteMenu_0") && On("TabStrip1_4"));
    }

    void sceneDependentItems() {
        Cmd_SetEditState(0);
        // The walk items depend on a walk path in the scene and PasteMenu on the copy buffer. Both
        // are absent at first, so the same list can be checked off here and on again after the
        // path and the copy are made.
        for (const char* m : {"PlayWalkThrough", "AVIOutputMenu", "RemoveLead", "PlayCmd", "WalkPlaySlider", "PasteMenu"})
            QVERIFY2(!On(m), m);
        // The grid-snap check follows bit 0 of the engine's grid mode.
        QCOMPARE(Ui()["AlignToGridMenu"].checked(), (Vxi_GetGridMode() & 1) != 0);
        // A walk path and a parts item in the buffer.
        const int32_t path = Vxi_CreateLead();
        QVERIFY(path >= 2);
        const int32_t parts = Vxi_CreateChildParts(0);
        QVERIFY(parts > 0);
        QVERIFY(Vxi_CopyPartsToBuffer(parts, 0) > 0);
        // The kind decides which engine buffer is asked: 2 looks at the parts buffer just filled,
        // 1 at the shape buffer. Paste goes off again below although the parts copy is still
        // there.
        g_sel.g_bufferKind = 2;
        Cmd_SetEditState(0);
        for (const char* m : {"PlayWalkThrough", "AVIOutputMenu", "RemoveLead", "PlayCmd", "WalkPlaySlider", "PasteMenu"})
            QVERIFY2(On(m), m);
        g_sel.g_bufferKind = 1;  // the shape buffer is empty
        Cmd_SetEditState(0);
        QVERIFY(!On("PasteMenu"));
        // The engine is not restarted between tests, so the path and the parts item are deleted by
        // hand. A path left behind would keep the walk items enabled in later tests.
        Vxi_DeleteLead(path);
        Vxi_DeleteParts(parts);
    }

    void walkThroughOnlyRunMode() {
        g_mai.g_runMode = 1;
        Cmd_SetEditState(0);
        for (const char* m : {"EditMenu", "LevelMenu", "EnvMenu", "InitMenu", "ReadMenu", "ImageWriteMenu",
                              "WriteMenu_0"}) {
            // Hidden and disabled are checked apart, because an item that is merely hidden could
            // still be reached by other means, such as its shortcut or tool button.
            QVERIFY2(!Ui()[m].visible(), m);
            QVERIFY2(!On(m), m);
        }
        QVERIFY(!Ui()["separator11"].visible() && !Ui()["separator12"].visible());
        QVERIFY(On("FileMenu") && On("OpenMenu"));
        g_mai.g_runMode = 0;
        // Setting the run mode back does not by itself show the menus again; this call does, with
        // -1 standing for true.
        Cmd_ShowDocMenus(-1);
        QVERIFY(Ui()["WriteMenu_2"].visible() && Ui()["EditMenu"].visible());
    }

    void wallHoleModeAndModeChecks() {
        // The marks are set by hand. A refresh to state 2 must leave the mark alone, while one to
        // state 0 must clear both the menu item and its tool button.
        Ui()["OpenWindowMode"].setChecked(true);
        Ui()["OpenWindowModeTB"].setChecked(true);
        Cmd_SetEditState(2);
        QVERIFY(Ui()["OpenWindowMode"].checked());
        Cmd_SetEditState(0);
        QVERIFY(!Ui()["OpenWindowMode"].checked() && !Ui()["OpenWindowModeTB"].checked());
        QVERIFY(Ui()["OrthogonalViewChange_1"].checked() && Ui()["PerspectiveViewChange_8"].checked());
        QVERIFY(Ui()["OrthogonalViewChangeTB_1"].checked() && Ui()["PerspectiveViewChangeTB_8"].checked());
        g_viewModes.g_zoomClickMode = 1;
        Cmd_SetEditState(0);
        QVERIFY(Ui()["BothViewChange_1"].checked() && Ui()["BothViewChangeTB_1"].checked());
        // The base set removes the marks of the modes in force before.
        g_viewModes.g_zoomClickMode = 0;
        // The zoom mode is put back to 0 before leaving state 0, so the marks expected to vanish
        // are those set by the earlier refreshes.
        Cmd_SetEditState(1);
        QVERIFY(!Ui()["OrthogonalViewChange_1"].checked() && !Ui()["PerspectiveViewChange_8"].checked());
        QVERIFY(Ui()["EditModeMenu"].checked() && Ui()["EditModeMenuTB"].checked());
        // The new-shape state checks the entry of the shape being made.
        g_crt.g_createShapeType = 2;
        Cmd_SetEditState(12);
        QVERIFY(Ui()["ModelCreate_4"].checked() && Ui()["ModelCreateTB_4"].checked());
        QVERIFY(!Ui()["ModelCreate_0"].checked());
        Cmd_SetEditState(1);
        QVERIFY(!Ui()["ModelCreateTB_4"].checked());
    }

    void hooksOfTheRefresh() {
        int saves = 0, erased = 0;
        g_cmdHooks.autoSave = [&] { ++saves; };
        g_cmdHooks.eraseMeasureLine = [&] { ++erased; };
        Cmd_SetEditState(19);
        g_mai.measureCount = 1;
        Cmd_SetEditState(19);
        Cmd_SetEditState(0);
        Cmd_SetEditState(0);
        // Each of the four refreshes saves, but only two erase the measure line. The counts are
        // sums over the whole sequence, so adding or moving a call above changes them.
        QCOMPARE(saves, 4);
        QCOMPARE(erased, 2);
        QCOMPARE(Ui()["FovyMenu"].caption(), QString::fromUtf8("画角(40.00°) (&F)"));
        QCOMPARE(Ui()["SpeedMenu"].caption(), QString::fromUtf8("速度(5) (&V)"));
    }

    void printAndCopyByLayout() {
        g_mai.g_splitMode = 3;
        // The hook stands in for the real layout and reports area 3 as having no size. Under split
        // mode 3 this turns off printing and CopyClipboard_3, and the print button changes to its
        // disabled picture.
        g_cmdHooks.areaHasSize = [](int area) { return area != 3; };
        Cmd_SetEditState(0);
        QVERIFY(!On("PrintPersMenu") && !On("PrintMenuTB") && !On("CopyClipboard_3"));
        QCOMPARE(Ui()["PrintMenuTB"].picture(), g_mai.g_bitmapDir + "printd.bmp");
        // Every area now has a size, so the two copy items that remain off do so because of split
        // mode 5 itself.
        g_mai.g_splitMode = 5;
        g_cmdHooks.areaHasSize = [](int) { return true; };
        Cmd_SetEditState(0);
        QVERIFY(!On("CopyClipboard_0") && !On("CopyClipboard_1") && On("CopyClipboard_2") && On("CopyClipboard_3"));
        QVERIFY(On("PrintPersMenu") && On("PrintTopMenu") && On("PrintMenuTB"));
        QCOMPARE(Ui()["PrintMenuTB"].picture(), g_mai.g_bitmapDir + "print.bmp");
    }

    void spinPictures() {
        auto* layers = w_->findChild<QComboBox*>("PartsLayerCombo");
        auto* views = w_->findChild<QComboBox*>("ViewNameCombo_1");
        // Gives the file names of four pictures without their folder: index 0 and 1 of the first
        // control, then of the second. In the expected names the ending "f" goes with a step that
        // is possible and "s" with one that is not.
        auto pics = [](const char* a, const char* b) {
            return QStringList{Ui()[Ctl(a, 0)].picture().section('/', -1), Ui()[Ctl(a, 1)].picture().section('/', -1),
                               Ui()[Ctl(b, 0)].picture().section('/', -1), Ui()[Ctl(b, 1)].picture().section('/', -1)};
        };
        // An empty QComboBox has the index -1. That is not 0, yet it equals count - 1, which fits
        // the expected pair: the up picture ends in "f" and the down picture in "s".
        Cmd_SetEditState(1);
        // One layer entry; an empty enabled viewpoint list.
        QCOMPARE(pics("LayerSpinBtn", "ViewSpinBtn"),
                 (QStringList{"spnupds.bmp", "spndwnds.bmp", "spnupdf.bmp", "spndwnds.bmp"}));
        // These are appended to the one entry already there, so the layer list has three and index
        // 2 is its last. There up is possible and down is not; the viewpoint list at index 0 is
        // the reverse.
        layers->addItems({"1F", "2F"});
        views->addItems({"a", "b", "c"});
        layers->setCurrentIndex(2);
        views->setCurrentIndex(0);
        Cmd_SetEditState(1);
        QCOMPARE(pics("LayerSpinBtn", "ViewSpinBtn"),
                 (QStringList{"spnupdf.bmp", "spndwnds.bmp", "spnupds.bmp", "spndwndf.bmp"}));
        layers->setCurrentIndex(1);
        views->setCurrentIndex(2);
        Cmd_SetEditState(1);
        QCOMPARE(pics("LayerSpinBtn", "ViewSpinBtn"),
                 (QStringList{"spnupdf.bmp", "spndwndf.bmp", "spnupdf.bmp", "spndwnds.bmp"}));
        // State 7: the lists are disabled.
        Cmd_SetEditState(7);
        QCOMPARE(pics("LayerSpinBtn", "ViewSpinBtn"),
                 (QStringList{"spnupds.bmp", "spndwnds.bmp", "spnupds.bmp", "spndwnds.bmp"}));
    }

    void toolButtonsOfDisabledMenus() {
        // Walking: the walk undo keeps the undo button while the edit menu is off.
        g_walk.g_walkPlaying = 0;
        Ui()["WalkUndoMenu"].setEnabled(true);
        // Copies the menu states to the tool buttons without a state refresh, so the enabled walk
        // undo shows up on UndoMenuTB. The full refresh to state 15 below turns that button off
        // again.
        Cmd_SyncToolbar();
        QVERIFY(On("UndoMenuTB"));
        Cmd_SetEditState(15);
        QVERIFY(!On("UndoMenuTB") && !On("InitMenuTB") && !On("ModelCreateTB_3"));
        // Walking: recording can start; the stop button serves recording and playing.
        QVERIFY(!On("StopCmd") && On("RecCmd"));
        g_walk.g_walkPlaying = 1;
        Cmd_SetEditState(15);
        QVERIFY(On("StopCmd") && !On("RecCmd"));
        QVERIFY(!On("WalkPaletteBtn_6"));
        QCOMPARE(Ui()["WalkPaletteBtn_6"].picture(), g_mai.g_bitmapDir + "fastdsl.bmp");
        QCOMPARE(Ui()["PlayCmd"].picture(), g_mai.g_bitmapDir + "playdsl.bmp");
    }

    void commandHelp_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("undoKind");
        QTest::addColumn<bool>("shading");
        QTest::addColumn<QString>("text");
        auto row = [](const char* tag, const char* key, int undo, bool shading, const char* text) {
            QTest::newRow(tag) << QString(key) << undo << shading << QString::fromUtf8(text);
        };
        row("Init", "Init", 0, true, "新規ファイルを作成します");
        row("Quit", "Quit", 0, true, "ドモラ２を終了します");
        // Keys are matched with their case. A key without a text gives an empty message, as does
        // an undo kind without one, such as 4.
        row("quit in lower case", "quit", 0, true, "");
        row("LinkCopy", "LinkCopy", 0, true, "");
        row("unknown", "PartsWrite", 0, true, "");
        row("Undo 1", "Undo", 1, true, "カットを取り消しました");
        row("Undo 2", "Undo", 2, true, "貼り付けを取り消しました");
        row("Undo 4", "Undo", 4, true, "");
        row("Undo 10", "Undo", 10, true, "ﾃｸｽﾁｬ設定を取り消しました");
        row("Undo 13", "Undo", 13, true, "色設定を取り消しました");
        // The message names the mode being switched to, so a checked shading item gives the
        // wireframe text and an unchecked one the shading text.
        row("shading on", "ShadingMode", 0, true, "ワイヤフレーム表示に切り替えました");
        row("shading off", "ShadingMode", 0, false, "シェーディング表示に切り替えました");
        row("texture", "TextureMode", 0, true, "テキスチャの表示をＯＦＦに切り替えました");
        row("ZoomOut", "ZoomOut", 0, true, "三面図・パース図を縮小（ﾋﾟｯｸした点を中心）");
        row("GeneralProperty", "GeneralProperty", 0, true, "描画に関する環境を設定");
    }
    void commandHelp() {
        QFETCH(QString, key);
        QFETCH(int, undoKind);
        QFETCH(bool, shading);
        QFETCH(QString, text);
        g_cmd.g_undoKind = static_cast<int16_t>(undoKind);
        Ui()["ShadingModeMenu"].setChecked(shading);
        // A nonempty caption beforehand proves that the rows expecting an empty text really clear
        // the message and do not just leave it untouched.
        Ui()["Message"].setCaption("before");
        Utl_ShowCommandHelp(key);
        QCOMPARE(Ui()["Message"].caption(), text);
    }

    // The edit items of every state with nothing, a parts item or a shape
    // selected, in the real main window's menu. The table is typed from the
    // state summary of the edit states: base set all disabled; 0 Deselect
    // with a selection and New shape; 1 New shape; 2 all but colour and
    // texture; 4 all but the link copy; 12 New shape, and with a selection
    // the rest but the link copy; the paste rule (P: the buffer holds what
    // a copy put there) in 0, 1, 2, 4 and 12. The buffer is filled by the
    // real copy command.
    void editItemsOfEveryStateAndSelection() {
        // The order fixes the digit positions in the rows below. PasteMenu is the eighth, where
        // the rows carry a P, and CopyMenu_1, the link copy, is the seventh, which is why state 4
        // reads "1111110P1111".
        const char* items[] = {"DeselectMenu", "ModelCreateMenu", "AllocateMenu", "CutMenu",
                               "LockMenu",     "CopyMenu_0",      "CopyMenu_1",   "PasteMenu",
                               "DeleteMenu",   "SetColorMenu",    "SetTextureMenu", "AlignModelMenu"};
        struct Row {
            int state;
            const char* none;  // nothing selected
            const char* parts;  // a parts item selected
            const char* shape;  // a shape selected
        };
        const char* off = "000000000000";
        const Row rows[] = {
            {0, "0100000P0000", "1100000P0000", "1100000P0000"},
            {1, "0100000P0000", "0100000P0000", "0100000P0000"},
            {2, "1111111P1001", "1111111P1001", "1111111P1001"},
            {3, off, off, off},
            {4, "1111110P1111", "1111110P1111", "1111110P1111"},
            {5, off, off, off}, {6, off, off, off}, {7, off, off, off}, {8, off, off, off},
            {9, off, off, off}, {10, off, off, off}, {11, off, off, off},
            {12, "0100000P0000", "1111110P1111", "1111110P1111"},
            {13, off, off, off}, {14, off, off, off}, {15, off, off, off}, {16, off, off, off},
            {17, off, off, off}, {18, off, off, off}, {19, off, off, off},
        };
        // A box in a model of a parts item below the top.
        const int32_t model = Vxi_CreateModel();
        QVERIFY(model >= 0);
        const int32_t shape = Vxi_CreateShape(model, 2);
        QVERIFY(shape >= 0);
        QCOMPARE(Vxi_FixShape(model, shape), 0);
        const int32_t parts = Vxi_CreateChildParts(0);
        QVERIFY(parts > 0);
        QCOMPARE(Vxi_AddModel(parts, model), 0);

        auto check = [&](const char* what, const Row& r, const char* want, bool bufferFull) {
            QString expected = QString::fromLatin1(want);
            // The paste digit depends on the buffer and not on the row, so one table serves both
            // the empty and the filled case.
            expected.replace(u'P', bufferFull ? u'1' : u'0');
            QString got, shown;
            for (const char* item : items) {
                got += On(item) ? '1' : '0';
                // The window's own action (or sub-menu) shows the same; an
                // item kept out of the menu (the link copy) is left to the
                // registry.
                QObject* o = Ui()[QString::fromLatin1(item)].object();
                QAction* a = qobject_cast<QAction*>(o);
                if (!a)
                    if (auto* m = qobject_cast<QMenu*>(o)) a = m->menuAction();
                // A hidden item repeats the registry digit and so cannot cause a mismatch. An
                // object that is neither an action nor a menu gives "?", which never equals an
                // expected digit and fails the comparison.
                shown += !a ? '?' : !a->isVisible() ? got.back() : a->isEnabled() ? '1' : '0';
            }
            QVERIFY2(got == expected, qPrintable(QStringLiteral("state %1, %2: %3, wanted %4")
                                                     .arg(r.state).arg(QLatin1String(what), got, expected)));
            QVERIFY2(shown == expected, qPrintable(QStringLiteral("state %1, %2, in the menu: %3, wanted %4")
                                                       .arg(r.state).arg(QLatin1String(what), shown, expected)));
        };
        // The member pointer picks the column of the table to compare with, so one loop covers the
        // three selections.
        auto everyState = [&](const char* what, const char* Row::*column, bool bufferFull) {
            for (const Row& r : rows) {
                Cmd_SetEditState(static_cast<int16_t>(r.state));
                check(what, r, r.*column, bufferFull);
                // A failed QVERIFY2 returns from the lambda it stands in, not from the test. Each
                // caller has to ask for the failure and stop by itself.
                if (QTest::currentTestFailed()) return;
            }
        };

        everyState("nothing selected, empty buffer", &Row::none, false);
        if (QTest::currentTestFailed()) return;

        // The parts item selected and copied.
        g_sel.g_currentParts = parts;
        // State 2 comes first because CopyMenu_0 is enabled there, and the copy then goes through
        // the same command table as a click in the menu.
        Cmd_SetEditState(2);
        QVERIFY(Ui().commands().run(QStringLiteral("CopyMenu"), 0));
        QCOMPARE(Vxi_CheckPartsBuffer(), 1);
        everyState("parts selected", &Row::parts, true);
        if (QTest::currentTestFailed()) return;

        // Nothing selected: the copy can still be pasted.
        Sel_Deselect();
        everyState("nothing selected, parts in the buffer", &Row::none, true);
        if (QTest::currentTestFailed()) return;

        // The shape selected and copied.
        g_sel.g_currentModel = model;
        g_sel.g_currentShape = shape;
        g_sel.g_currentShapeType = Vxi_GetShapeType(model, shape);
        // The globals above tell the program what is selected, and this call tells the engine.
        // Both are set so that the copy command finds the same shape on either side.
        Vxi_SelectShape(model, shape);
        Cmd_SetEditState(4);
        QVERIFY(Ui().commands().run(QStringLiteral("CopyMenu"), 0));
        QCOMPARE(Vxi_CheckShapeBuffer(), 1);
        everyState("shape selected", &Row::shape, true);
        if (QTest::currentTestFailed()) return;

        // The selection is dropped and the state refreshed before the parts item holding the
        // selected shape's model is deleted.
        Sel_Deselect();
        Cmd_SetEditState(1);
        Vxi_DeleteParts(parts);
    }
    // (Last of the slots: the engine's buffers stay filled.)
};

// Supplies main with a QApplication, which the widgets of MainWindow need. The .moc file is
// included below because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same file.
QTEST_MAIN(EditStateTest)
#include "test_edit_state.moc"
