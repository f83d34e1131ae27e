/*
 * Checks the pane layout first as plain arithmetic, by calling Mai_LayoutRects with fixed sizes,
 * and then through a live main window driven by menu commands, tool buttons, synthetic mouse
 * events and direct calls. Results are read back from widget geometry and from the shared globals
 * g_mai, g_drw and g_viewModes, some of which the tests also write to set up a case. The engine is
 * started once, while init gives each test and each data row a new window. Qt Test pairs each
 * _data slot with the slot of the same name and runs that slot once per row.
 */
#include <QtTest>

#include <QToolButton>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/drw_mode_menu.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/mai_layout.h"
#include "mainwindow/main_window.h"
#include "support/shown_main_window.h"
#include "mainwindow/split.h"
#include "vxeng_api.h"

namespace {

using Rects = std::array<QRect, 4>;

// Digits of the areas that are not hidden, in ascending order, so "23" means areas 2 and 3, and an
// empty string means none. isHidden asks about the area's own hide state, so it does not depend on
// whether its parents are on screen.
QString Visible(MainWindow& w) {
    QString s;
    for (int a = 0; a < 4; ++a)
        if (!w.drawArea(a)->isHidden()) s += QString::number(a);
    return s;
}

}  // namespace

// Needed for Rects to be a QTest column type. The macro has to stand at global scope, hence its
// place after the namespace.
Q_DECLARE_METATYPE(Rects)

// The drawing areas in the splitter: rectangles by split mode and cross,
// switching modes from the menus, the splitter's notifications, the least
// window height, and the pointers and new-shape checks of the view modes.
class SplitLayout : public QObject {
    Q_OBJECT
    MainWindow* w_ = nullptr;

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    // Runs after the last cleanup, so no window is left when the engine is terminated.
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }
    void init() {
        w_ = ShowFreshMainWindow();
        QVERIFY(w_);
    }
    void cleanup() { delete w_; }

    void rectanglesByModeAndCross_data() {
        QTest::addColumn<int>("panes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("cross");
        QTest::addColumn<Rects>("expected");
        // These coordinates match no expected rectangle below, so an area that was wrongly placed
        // or wrongly left alone shows up.
        const QRect old(1, 2, 3, 4);  // areas a layout does not place keep theirs
        // Splitter 600 x 400, bar width 2.
        QTest::newRow("four areas") << 4 << 4 << QPoint(300, 200)
                                    << Rects{QRect(0, 203, 298, 197), QRect(303, 203, 297, 197), QRect(0, 0, 298, 198),
                                             QRect(303, 0, 297, 198)};
        // Sizes stop at 0 instead of going negative: the left width would be 1 - 2 = -1. The right
        // column starts at 1 + 2 + 1 = 4 and keeps 600 - 4 = 596.
        QTest::newRow("four areas, cross at the top left")
            << 4 << 4 << QPoint(1, 0)
            << Rects{QRect(0, 3, 0, 397), QRect(4, 3, 596, 397), QRect(0, 0, 0, 0), QRect(4, 0, 596, 0)};
        // The far side is cut off the same way: the right column starts at 599 + 3 = 602, beyond
        // the 600 wide splitter, and gets width 0.
        QTest::newRow("four areas, cross at the bottom right")
            << 4 << 4 << QPoint(599, 399)
            << Rects{QRect(0, 402, 597, 0), QRect(602, 402, 0, 0), QRect(0, 0, 597, 397), QRect(602, 0, 0, 397)};
        // Only the cross's x counts here: left width 250 - 2 = 248, right start 253, full height
        // 400. Areas 0 and 1 get the same rectangles as 2 and 3, although this mode shows only 2
        // and 3.
        QTest::newRow("top and perspective")
            << 2 << 5 << QPoint(250, 100)
            << Rects{QRect(0, 0, 248, 400), QRect(253, 0, 347, 400), QRect(0, 0, 248, 400), QRect(253, 0, 347, 400)};
        // With one pane the mode number is itself the index of the area that fills the splitter,
        // and the cross has no effect.
        for (int mode = 0; mode <= 3; ++mode) {
            Rects r{old, old, old, old};
            r[static_cast<std::size_t>(mode)] = QRect(0, 0, 600, 400);
            QTest::newRow(qPrintable(QString("one area %1").arg(mode))) << 1 << mode << QPoint(300, 200) << r;
        }
    }
    void rectanglesByModeAndCross() {
        QFETCH(int, panes);
        QFETCH(int, mode);
        QFETCH(QPoint, cross);
        const QRect old(1, 2, 3, 4);
        Rects rects{old, old, old, old};
        Mai_LayoutRects(panes, mode, QSize(600, 400), cross, 2, rects);
        QTEST(rects, "expected");
    }

    void switchingModesShowsTheirAreas_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<int>("panes");
        QTest::newRow("two areas") << "SplitAMenu_0" << 5 << "23" << 2;
        QTest::newRow("four areas") << "SplitAMenu_1" << 4 << "0123" << 4;
        QTest::newRow("perspective") << "SplitBMenu_0" << 3 << "3" << 1;
        QTest::newRow("front") << "SplitBMenu_1" << 0 << "0" << 1;
        QTest::newRow("side") << "SplitBMenu_2" << 1 << "1" << 1;
        QTest::newRow("top") << "SplitBMenu_3" << 2 << "2" << 1;
    }
    void switchingModesShowsTheirAreas() {
        QFETCH(QString, menu);
        QFETCH(int, mode);
        UiControl& item = Ui()[menu];
        Ui().commands().run(item.command(), item.commandIndex());
        QCOMPARE(int(g_mai.g_splitMode), mode);
        QTEST(Visible(*w_), "visible");
        QTEST(w_->split()->paneCount(), "panes");
        QVERIFY(item.checked());
        // Both menus are counted together, because choosing an entry in one must also clear the
        // check in the other.
        int checks = 0;
        for (int i = 0; i < 2; ++i) checks += Ui()[Ctl("SplitAMenu", i)].checked();
        for (int i = 0; i < 4; ++i) checks += Ui()[Ctl("SplitBMenu", i)].checked();
        QCOMPARE(checks, 1);
        // The areas lie where the layout puts them, the shown ones inside the splitter.
        Split& s = *w_->split();
        Rects expected;
        // Seeded with the present geometry because Mai_LayoutRects leaves areas it does not place
        // untouched; with one pane the other three therefore compare equal to themselves.
        for (std::size_t i = 0; i < 4; ++i) expected[i] = w_->drawArea(int(i))->geometry();
        Mai_LayoutRects(s.paneCount(), mode, s.size(), QPoint(s.crossX(), s.crossY()), s.barWidth(), expected);
        for (int a = 0; a < 4; ++a) {
            QCOMPARE(w_->drawArea(a)->geometry(), expected[static_cast<std::size_t>(a)]);
            if (!w_->drawArea(a)->isHidden()) QVERIFY(s.rect().contains(w_->drawArea(a)->geometry()));
        }
        // Choosing it again shows its hint and changes nothing.
        const QRect before = w_->drawArea(3)->geometry();
        // Emptied first, so that any text found afterwards must come from the second run of the
        // command.
        Ui()["Message"].setCaption(QString());
        Ui().commands().run(item.command(), item.commandIndex());
        QVERIFY(!Ui()["Message"].caption().isEmpty());
        QTEST(Visible(*w_), "visible");
        QCOMPARE(w_->drawArea(3)->geometry(), before);
    }

    void pressedModeButtonStaysPressed() {
        Mai_SetSplitMode(4);
        auto* button = w_->findChild<QToolButton*>("SplitAMenuTB_1");
        QVERIFY(button && button->isChecked());
        // A click normally toggles a checkable button, so choosing the active mode again could
        // leave it released while the mode is still 4.
        button->click();
        QVERIFY(button->isChecked());
        QCOMPARE(int(g_mai.g_splitMode), 4);
        w_->findChild<QToolButton*>("SplitAMenuTB_0")->click();
        QCOMPARE(int(g_mai.g_splitMode), 5);
        QVERIFY(!button->isChecked());
    }

    void splitterNotificationsAndCross() {
        Mai_SetSplitMode(4);
        Split& s = *w_->split();
        // The spy has to exist before the press, since it records only signals emitted after its
        // construction.
        QSignalSpy started(&s, &Split::moveStarted);
        // Dragging the cross: the areas hide at the start and come back in
        // their new places, all marked for the next forced redraw.
        const QPoint cross(s.crossX(), s.crossY());
        QTest::mousePress(&s, Qt::LeftButton, {}, cross);
        QCOMPARE(started.count(), 1);
        QCOMPARE(Visible(*w_), QString());
        QTest::mouseMove(&s, cross + QPoint(-60, 40));
        QTest::mouseRelease(&s, Qt::LeftButton, {}, cross + QPoint(-60, 40));
        QCOMPARE(QPoint(s.crossX(), s.crossY()), cross + QPoint(-60, 40));
        QCOMPARE(Visible(*w_), QString("0123"));
        for (int16_t d : g_drw.g_viewDirty) QCOMPARE(int(d), 1);
        // The left column ends one bar width before the cross, as in the table above where a cross
        // at 300 gives 298.
        QCOMPARE(w_->drawArea(2)->width(), s.crossX() - s.barWidth());
        // The reset command puts the cross in the middle.
        Ui().commands().run("ResetSplitMenu", -1);
        // Integer halves, so an odd width or height rounds down.
        QCOMPARE(QPoint(s.crossX(), s.crossY()), QPoint(s.width() / 2, s.height() / 2));
        // A stored cross in percent is applied by the layout while it is set.
        g_mai.splitCrossX = 30;
        g_mai.splitCrossY = 70;
        w_->arrangeDrawArea();
        QCOMPARE(QPoint(s.crossX(), s.crossY()), QPoint(30 * s.width() / 100, 70 * s.height() / 100));
    }

    void windowKeepsItsLeastHeight() {
        w_->resize(700, 300);
        // Lets pending resize and layout events run before the height is read.
        QCoreApplication::processEvents();
        QCOMPARE(w_->height(), kMainWindowMinHeight);
        w_->resize(700, 520);
        QCoreApplication::processEvents();
        QCOMPARE(w_->height(), 520);
    }

    void perspectiveAreaToAGivenSize() {
        Mai_SetSplitMode(4);
        Drw_LayoutViews(300, 200);
        QCOMPARE(w_->drawArea(3)->size(), QSize(300, 200));
        // Repeated with area 3 alone, since the requested size must hold for it in both layouts.
        Mai_SetSplitMode(3);
        Drw_LayoutViews(320, 450);
        QCOMPARE(w_->drawArea(3)->size(), QSize(320, 450));
    }

    void viewPointers_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("ortho");
        QTest::addColumn<int>("pers");
        QTest::addColumn<QString>("orthoFile");
        QTest::addColumn<QString>("persFile");
        QTest::newRow("zoom in") << 1 << 2 << 5 << "Zoomin.ico" << "Zoomin.ico";
        QTest::newRow("zoom out") << 2 << 1 << 1 << "Zoomout.ico" << "Zoomout.ico";
        QTest::newRow("scroll, bank") << 0 << 1 << 7 << "scroll.ico" << "Bank.ico";
        QTest::newRow("camera drag, about the selection") << 0 << 2 << 8 << "camerdrg.ico" << "Rotate3.ico";
    }
    void viewPointers() {
        QFETCH(int, zoom);
        QFETCH(int, ortho);
        QFETCH(int, pers);
        // A nonzero zoom mode wins over both drag modes: the "zoom in" row has drag modes 2 and 5,
        // yet both files are Zoomin.ico. The drag modes decide only when zoom is 0.
        g_viewModes.g_zoomClickMode = static_cast<int16_t>(zoom);
        g_viewModes.g_orthoDragMode = static_cast<int16_t>(ortho);
        g_viewModes.g_persDragMode = static_cast<int16_t>(pers);
        // Starts from a value other than "-1", so the check below proves that Drw_SetViewCursor
        // itself resets it.
        g_drw.g_areaPointerKind = "4";
        Drw_SetViewCursor();
        QCOMPARE(g_drw.g_areaPointerKind, QString("-1"));
        QFETCH(QString, orthoFile);
        QFETCH(QString, persFile);
        QCOMPARE(g_drw.g_orthoCursorFile, g_mai.g_bitmapDir + orthoFile);
        QCOMPARE(g_drw.g_persCursorFile, g_mai.g_bitmapDir + persFile);
    }

    void newPointerAtTheNextMoveOverTheSameArea() {
        g_viewModes.g_orthoDragMode = 1;
        Drw_SetViewCursor();
        DrawArea* area = w_->drawArea(0);
        QTest::mouseMove(area, QPoint(20, 20));
        QCOMPARE(area->property("vxPointerFile").toString(), g_drw.g_orthoCursorFile);
        QCOMPARE(g_drw.g_areaPointerKind, QString("4"));
        g_viewModes.g_orthoDragMode = 2;
        // Puts the kind back to "-1" after the first move had set it to "4"; the next move then
        // has to load the new file even though the pointer never left area 0. The expected
        // camerdrg.ico also relies on the zoom mode being 0.
        Drw_SetViewCursor();
        QTest::mouseMove(area, QPoint(22, 20));
        QCOMPARE(area->property("vxPointerFile").toString(), g_mai.g_bitmapDir + "camerdrg.ico");
        QVERIFY(!area->cursor().pixmap().isNull());
    }

    void newShapeChecks_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("entry");
        QTest::newRow("slab") << 99 << 0;
        QTest::newRow("wall") << 9 << 1;
        QTest::newRow("roof") << 10 << 2;
        QTest::newRow("sphere") << 1 << 3;
        QTest::newRow("sweep") << 8 << 10;
        // Entry -1 equals no index from 0 to 10, so the loop in the test then expects every one of
        // those entries to be unchecked.
        QTest::newRow("polygon patch") << 0 << -1;
        QTest::newRow("plug-in") << 11 << -1;
        QTest::newRow("none") << -1 << -1;
    }
    void newShapeChecks() {
        QFETCH(int, code);
        QFETCH(int, entry);
        // Another code goes first, so the second call must also clear whatever check this one
        // left.
        Drw_CheckModeMenu(2);
        g_mai.g_pluginMenuShow = static_cast<int16_t>(code == 11 ? 1 : 0);
        Drw_CheckModeMenu(code);
        for (int i = 0; i <= 10; ++i) QCOMPARE(Ui()[Ctl("ModelCreate", i)].checked(), i == entry);
        QCOMPARE(Ui()[Ctl("ModelCreate", 11)].enabled(), code == 11);
    }
};

QTEST_MAIN(SplitLayout)
#include "test_split_layout.moc"
