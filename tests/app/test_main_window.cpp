/*
 * Checks that the menus, tool bars and status bar of a MainWindow match the tables they are built
 * from, and that commands, edit states and drawing areas behave as expected. Menu actions are
 * flattened into records in pre-order, so that they can be compared with the menu table index by
 * index. Each test function builds its own window if it needs one, while controls, command
 * handlers and the g_ state are reached through globals. Qt Test therefore has to reset that state
 * before each run, and the engine is started once before the first test and ended after the last.
 */
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "core/main_window_tables.h"
#include "platform/pictures.h"
#include "vxeng_api.h"

namespace {

// One menu or action as found in the window. Walk and MenuTree fill it by position, so the order
// of the fields matters. A depth of 0 is an entry on the menu bar itself.
struct SeenItem {
    int depth;
    QString name, caption, shortcut;
    bool visible, separator;
};

// Appends a submenu before its own entries, so the list runs in pre-order with the depth giving
// the nesting. A submenu is recorded by the name and title of its QMenu rather than those of the
// action that opens it, and always with an empty shortcut and no separator mark.
void Walk(QMenu* menu, int depth, QList<SeenItem>& out) {
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            out.append({depth, a->menu()->objectName(), a->menu()->title(), QString(), a->isVisible(), false});
            Walk(a->menu(), depth + 1, out);
        } else {
            out.append({depth, a->objectName(), a->text(), a->shortcut().toString(QKeySequence::PortableText),
                        a->isVisible(), a->isSeparator()});
        }
    }
}

// Expects each action on the bar to own a menu. The bar entries get depth 0 and their contents
// start at 1, the numbering that the table's depth is compared with.
QList<SeenItem> MenuTree(MainWindow& w) {
    QList<SeenItem> out;
    for (QAction* a : w.menuBar()->actions()) {
        out.append({0, a->menu()->objectName(), a->menu()->title(), QString(), a->isVisible(), false});
        Walk(a->menu(), 1, out);
    }
    return out;
}

// Searches by object name at any depth below the window and gives null when nothing matches, so a
// misspelt name shows up as a null pointer.
QAction* Action(MainWindow& w, const QString& name) { return w.findChild<QAction*>(name); }

}  // namespace

// The main window's controls, built from the tables; the commands behind
// them; status panels and the drawing areas under the offscreen platform.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests. A result other than 0 fails here, and Qt Test then skips the
    // test functions.
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }
    // Runs before each test function and also before each data row, so the modes and selection
    // written by one row do not reach the next.
    void init() { ResetAppState(); }

    void menuBarIsTheTable() {
        MainWindow w;
        const QList<SeenItem> seen = MenuTree(w);
        const auto& table = MainMenuTable();
        // The sizes are compared first: a failed QCOMPARE leaves the function, so the loop below
        // cannot index past the end of the table.
        QCOMPARE(seen.size(), static_cast<qsizetype>(table.size()));
        for (qsizetype i = 0; i < seen.size(); ++i) {
            const MenuEntry& e = table[static_cast<std::size_t>(i)];
            const SeenItem& s = seen[i];
            const QString name = ControlName(e.name, e.index);
            QCOMPARE(s.name, name);
            QCOMPARE(s.depth, e.depth);
            // The mask gives the value of the flag's bit, not 1, so bool() is needed before
            // comparing it with a bool.
            QCOMPARE(s.separator, bool(e.flags & kMenuSeparator));
            QCOMPARE(s.visible, !(e.flags & kMenuHidden));
            QCOMPARE(s.shortcut, e.shortcut);
            // The edit state writes these two captions.
            if (name != "SpeedMenu" && name != "FovyMenu") QCOMPARE(s.caption, e.caption);
        }
        for (const MenuEntry& e : table)
            if (e.flags & kMenuChecked) QVERIFY2(Action(w, ControlName(e.name, e.index))->isChecked(), qPrintable(e.name));
    }

    void menuSpotChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("visible");
        // The control name doubles as the row's tag, so a failure names the control. Rows are
        // visible unless the last argument says otherwise.
        auto row = [](const char* n, const char* c, const char* k, bool v = true) {
            QTest::newRow(n) << QString(n) << QString::fromUtf8(c) << QString(k) << v;
        };
        row("InitMenu", "新規作成(&N)", "Ctrl+N");
        row("WriteMenu_0", "上書き保存(&S)", "Ctrl+S");
        // A hidden entry still has to exist with its caption and shortcut; only its visibility
        // differs. CopyMenu_1 below, for one, is hidden and yet keeps Ctrl+D.
        row("WriteMenu_2", "現在の階層を保存...", "", false);
        row("CopyClipboard_3", "パース図(&P)", "");
        row("OpenFileName_7", "OFile7", "", false);
        row("QuitMenu", "システム終了(&X)", "Ctrl+Q");
        row("DeleteMenu", "削除(&A)", "Del");
        row("CopyMenu_1", "リンクコピー", "Ctrl+D", false);
        row("ModelCreate_10", "掃引体(&A)", "");
        row("OpenWindowMode", "壁穴開けモード(&H)", "F2");
        row("AlignModelToMenu_1", "手前方向（Ｙ軸－方向） (&F)", "");
        row("SetTransparentToPartsMenu", "選択パーツ階層を表示(&V)", "Ctrl+F12");
        row("PerspectiveViewChange_8", "回転(&R)", "Ctrl+F8");
        row("FixedViewMenu_3", "正面から20°", "");
        row("ViewData_10", "視点１０", "", false);
        row("SpeedSelectMenu_1", "10", "");
        row("FovySelectMenu_10", "120°", "");
        row("RemoveLead", "導線削除....(&D)", "");
        row("AlignToGridMenu", "グリッドに吸着(&G)", "F8");
        row("RunModeTypeMenu_2", "ウォークスルー起動モード(&T)", "");
        row("HelpKeywordMenu", "オンラインマニュアル...(&H)", "F1");
        row("DemandMenuEntry_28", "Popup28", "");
    }
    void menuSpotChecks() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(bool, visible);
        MainWindow w;
        QAction* a = Action(w, name);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), shortcut);
        QCOMPARE(a->isVisible(), visible);
    }

    void toolBarsAreTheTable() {
        MainWindow w;
        QList<QToolButton*> seen;
        QList<QAction*> holders;
        for (QToolBar* bar : {w.mainToolBar(), w.modelingToolBar()})
            for (QAction* a : bar->actions())
                if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
                    if (!b->objectName().contains("SpinBtn")) {
                        seen.append(b);
                        // The action is kept beside its button because a tool bar shows or hides
                        // an embedded widget through its action; the visibility check below reads
                        // it from there.
                        holders.append(a);
                    }
        const auto& table = ToolButtonTable();
        QCOMPARE(seen.size(), static_cast<qsizetype>(table.size()));
        for (qsizetype i = 0; i < seen.size(); ++i) {
            const ToolButtonEntry& e = table[static_cast<std::size_t>(i)];
            QToolButton* b = seen[i];
            QCOMPARE(b->objectName(), ControlName(e.name, e.index));
            QCOMPARE(b->parentWidget()->objectName(), e.bar);
            QCOMPARE(b->toolTip(), e.tip);
            QCOMPARE(b->isCheckable(), e.kind == ToolKind::TwoState);
            QCOMPARE(holders[i]->isVisible(), !e.hidden);
            UiControl* c = Ui().find(b->objectName());
            QCOMPARE(c->command(), e.command);
            QCOMPARE(c->commandIndex(), e.commandIndex);
            // The hidden buttons have no pictures of their own.
            if (e.hidden) continue;
            QVERIFY2(Plt::KnownPicture(c->picture()), qPrintable(b->objectName() + " " + c->picture()));
            QVERIFY(!b->icon().isNull());
        }
        QCOMPARE(Ui().find("ModelCreateTB_4")->command(), QString("ModelCreate"));
        QCOMPARE(w.findChild<QToolButton*>("ModelCreateTB_9")->toolTip(), QString::fromUtf8("押し出し"));
        auto* layers = w.findChild<QComboBox*>("PartsLayerCombo");
        QVERIFY(layers && w.findChild<QComboBox*>("ViewNameCombo_1"));
        QCOMPARE(layers->itemText(0), QString::fromUtf8("最上層"));
        // These were filtered out of the comparison above, so their presence is checked here.
        for (const char* spin : {"ViewSpinBtn_0", "ViewSpinBtn_1", "LayerSpinBtn_0", "LayerSpinBtn_1"})
            QVERIFY(w.findChild<QToolButton*>(spin));
    }

    void picturesHaveTwoForms() {
        // The disabled form has a "d" after the base name: "new.bmp" and "newd.bmp". The calls use
        // both a full path and a bare file name, and the last one an upper-case extension, so
        // neither the folder nor the case may matter.
        for (const char* base : {"new", "save", "print", "floor", "sweep", "wallhol", "measure", "selall"}) {
            QImage on = Plt::LoadPicture(QString("/x/bitmap/%1.bmp").arg(base)).toImage();
            QImage off = Plt::LoadPicture(QString("/x/bitmap/%1d.bmp").arg(base)).toImage();
            QVERIFY2(on != off, base);
            QVERIFY(!Plt::PictureIsDisabled(QString("%1.bmp").arg(base)));
            QVERIFY(Plt::PictureIsDisabled(QString("%1d.BMP").arg(base)));
            // Not blank: some pixel is drawn.
            bool drawn = false;
            // Both loop conditions test the flag, so the scan stops at the first pixel that is not
            // fully transparent.
            for (int y = 0; y < on.height() && !drawn; ++y)
                for (int x = 0; x < on.width() && !drawn; ++x) drawn = qAlpha(on.pixel(x, y)) > 0;
            QVERIFY2(drawn, base);
            // A button's icon: its picture, and the disabled form when the
            // button is disabled (either picture's icon).
            for (const QString& name : {QString("%1.bmp").arg(base), QString("%1d.bmp").arg(base)}) {
                const QIcon icon = Plt::LoadIcon(name);
                const QSize side(Plt::kPictureSize, Plt::kPictureSize);
                QCOMPARE(icon.actualSize(side), side);
                // For "new.bmp" the normal icon is the enabled picture and the disabled icon is
                // "newd.bmp". For "newd.bmp" both modes give the disabled picture.
                QCOMPARE(icon.pixmap(side, QIcon::Normal).toImage(), Plt::LoadPicture(name).toImage());
                QCOMPARE(icon.pixmap(side, QIcon::Disabled).toImage(), off);
                QCOMPARE(icon.pixmap(side / 2, QIcon::Normal).size(), side / 2);
            }
        }
    }

    // A command without a handler is shown but cannot be chosen.
    void commandsRunThroughTheirHandlers() {
        MainWindow w;
        // Takes away the handlers so that the checks below start from commands that have none.
        for (const char* command : {"OpenMenu", "WriteMenu"}) Ui().commands().setHandler(command, nullptr);
        QAction* open = Action(w, "OpenMenu");
        auto* openTB = w.findChild<QToolButton*>("OpenMenuTB");
        // The control's own enabled flag stays true; the action and the button are disabled only
        // because the command has no handler.
        QVERIFY(Ui()["OpenMenu"].enabled());
        QVERIFY(!open->isEnabled());
        QVERIFY(!openTB->isEnabled());

        QList<int> runs;
        Ui().commands().setHandler("OpenMenu", [&](int i) { runs.append(i); });
        // Adding 10 tells the two commands apart in one list: WriteMenu with index 1 is logged as
        // 11, while OpenMenu, which has no index, logs -1.
        Ui().commands().setHandler("WriteMenu", [&](int i) { runs.append(10 + i); });
        QVERIFY(open->isEnabled());
        QVERIFY(openTB->isEnabled());
        open->trigger();
        openTB->click();
        // A new document has no path: saving it asks for one.
        QVERIFY(Action(w, "WriteMenu_0")->isEnabled());
        Action(w, "WriteMenu_1")->trigger();
        // A click while code sets the buttons does nothing.
        g_cmd.g_suppressComboClick = 0;
        openTB->click();
        // The value 0 is the one that suppresses clicks, so -1 lifts it again.
        g_cmd.g_suppressComboClick = -1;
        // One -1 from the menu entry, one from the tool button, then 11 from WriteMenu_1. The
        // suppressed click must add nothing.
        QCOMPARE(runs, (QList<int>{-1, -1, 11}));

        // A click does not put a check mark: the command sets it.
        Ui().commands().setHandler("GridModeMenu", [](int) {});
        // The empty handler is needed because an action without one is disabled and ignores
        // trigger(). The mark is tried from both sides: it starts checked and stays so, then is
        // cleared and stays cleared, although a checkable action would normally flip itself.
        QAction* grid = Action(w, "GridModeMenu");
        grid->trigger();
        QVERIFY(grid->isChecked());
        Ui()["GridModeMenu"].setChecked(false);
        grid->trigger();
        QVERIFY(!grid->isChecked());
        // Dropping the handlers disables the action at once. It also lets go of the lambdas that
        // refer to the local list, which must not be called after this function ends.
        Ui().commands().clear();
        QVERIFY(!open->isEnabled());
    }

    void statusPanels() {
        MainWindow w;
        QStatusBar* bar = w.findChild<QStatusBar*>("MainStatusBar");
        QVERIFY(bar);
        QStringList keys;
        for (const StatusPanelEntry& e : StatusPanelTable()) {
            QWidget* panel = bar->findChild<QWidget*>(e.key);
            QVERIFY2(panel, qPrintable(e.key));
            keys.append(panel->objectName());
        }
        // The keys were gathered in table order, so this fixes the order of the table and the
        // presence of each panel, not their positions on the screen.
        QCOMPARE(keys, (QStringList{"Message", "CurrentParts", "Status1", "Status2", "Status3", "GridInterval",
                                    "BaseSize"}));
        Utl_ShowCommandHelp("Open");
        QCOMPARE(bar->findChild<QWidget*>("Message")->findChild<QLabel*>()->text(),
                 QString::fromUtf8("ファイルを読み込みます"));
    }

    void statusPictures_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("orthoDrag");
        QTest::addColumn<bool>("wallHole");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("text2");
        // The pictures are base names for Status1 to Status3. In state 0, zoom 1 or 2 replaces the
        // second and third picture but leaves Camera1; in state 1, the wall hole mode changes only
        // the first, from select to wallhol.
        QTest::newRow("view") << 0 << 0 << 1 << false << -1 << QStringList{"Camera1", "scrol", "rotate3"} << "";
        QTest::newRow("zoom in") << 0 << 1 << 1 << false << -1 << QStringList{"Camera1", "zoomin", "zoomin"} << "";
        QTest::newRow("zoom out") << 0 << 2 << 2 << false << -1 << QStringList{"Camera1", "zoomout", "zoomout"} << "";
        QTest::newRow("walk") << 15 << 0 << 2 << false << -1 << QStringList{"walk", "camerDrg", "walk"} << "";
        QTest::newRow("select") << 1 << 0 << 1 << false << -1 << QStringList{"select", "null", "null"} << "";
        QTest::newRow("wall hole") << 1 << 0 << 1 << true << -1 << QStringList{"wallhol", "null", "null"} << "";
        QTest::newRow("parts") << 2 << 0 << 1 << false << 3 << QStringList{"select", "parts_m", "null"} << "(3)";
        QTest::newRow("no shape") << 4 << 0 << 1 << true << -1 << QStringList{"wallhol", "null", "null"} << "";
        QTest::newRow("new shape") << 12 << 0 << 1 << false << -1 << QStringList{"select", "null", "null"} << "";
    }
    void statusPictures() {
        QFETCH(int, state);
        QFETCH(int, zoom);
        QFETCH(int, orthoDrag);
        QFETCH(bool, wallHole);
        QFETCH(int, parts);
        QFETCH(QStringList, pictures);
        QFETCH(QString, text2);
        MainWindow w;
        // The modes, the selection and the check mark are set before Cmd_SetEditState, since the
        // panels are read right after that call.
        g_viewModes.g_zoomClickMode = static_cast<int16_t>(zoom);
        g_viewModes.g_orthoDragMode = static_cast<int16_t>(orthoDrag);
        g_sel.g_currentParts = parts;
        Ui()["OpenWindowMode"].setChecked(wallHole);
        Cmd_SetEditState(static_cast<int16_t>(state));
        // The panels count from 1 and the list from 0: in the "view" row, i = 1 compares Status2
        // with the bitmap folder plus "scrol.bmp".
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Ui()[QString("Status%1").arg(i + 1)].picture(), g_mai.g_bitmapDir + pictures[i] + ".bmp");
        QCOMPARE(Ui()["Status2"].caption(), text2);
        // The caption starts with (0) in each row, even in "parts", where the current parts number
        // is 3 and Status2 shows (3).
        QCOMPARE(Ui()["CurrentParts"].caption().left(3), QString("(0)"));

        // A state without its own pictures keeps them and empties the text.
        Cmd_SetEditState(7);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Ui()[QString("Status%1").arg(i + 1)].picture(), g_mai.g_bitmapDir + pictures[i] + ".bmp");
        QCOMPARE(Ui()["Status2"].caption(), QString());
    }

    void offscreenAreasShowTheEngineFrame() {
        MainWindow w;
        w.show();
        // The areas are examined only once the window has been exposed, as show() alone does not
        // wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int area = 0; area < 4; ++area) {
            DrawArea* a = w.drawArea(area);
            QVERIFY(!a->onWindow());
            QCOMPARE(a->bindResult(), 0);
            QVERIFY(a->redraw() >= 0);
            QCOMPARE(a->picture().size(), a->deviceSize());
            // A pixel near the corner stands for the background, as the window has just been made
            // and nothing was added to it.
            const QColor c = a->picture().pixelColor(2, 2);
            // The engine's background colours: perspective and the plan views.
            const QColor expected = area == 3 ? QColor(0x80, 0x80, 0xFF) : QColor(0xA0, 0xA0, 0xA0);
            // rgb() carries alpha in its top byte; the mask keeps the 24 colour bits, so
            // 0xFF8080FF becomes 0x8080FF.
            QCOMPARE(c.rgb() & 0xFFFFFF, expected.rgb() & 0xFFFFFF);
        }
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
