#include <QtTest>

#include <QLabel>
#include <QScreen>

#include "dialogs/tool_tip_form.h"
#include "mainwindow/wait_form.h"

namespace {

constexpr int kShowMs = 60;
constexpr int kHideMs = 250;

}  // namespace

// Tool tips with shortened intervals, and the wait box.
class ToolTips : public QObject {
    Q_OBJECT
    ToolTipForm& tip() { return ToolTipForm::instance(); }

private slots:
    void initTestCase() { ToolTipForm::setIntervals(kShowMs, kHideMs); }
    void init() { tip().setShowFlag(0); }

    void tipShowsAfterTheRestAndHidesLater() {
        QCursor::setPos(120, 90);
        ShowToolTip("新規作成");
        QCOMPARE(tip().state(), 1);
        QVERIFY(!tip().isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(tip().state(), 2, 2000);
        QVERIFY(tip().isVisible());
        QCOMPARE(tip().label()->text(), QString("新規作成"));
        QCOMPARE(tip().pos(), QCursor::pos() + QPoint(0, 16));
        QCOMPARE(tip().size(), tip().label()->size());
        QCOMPARE(tip().timer()->interval(), kHideMs);
        // Further moves over the same button change nothing.
        ShowToolTip("新規作成");
        QCOMPARE(tip().state(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(tip().state(), 0, 2000);
        QVERIFY(!tip().isVisible());
        // Timed out, the same button shows nothing until a place clears it.
        ShowToolTip("新規作成");
        QTest::qWait(3 * kShowMs);
        QCOMPARE(tip().state(), 0);
        tip().setShowFlag(0);
        QCOMPARE(tip().label()->text(), QString());
        ShowToolTip("新規作成");
        QCOMPARE(tip().state(), 1);
    }

    void movingKeepsRestartingTheWait() {
        QElapsedTimer clock;
        clock.start();
        // Moves every few milliseconds over one button, then a second one.
        while (clock.elapsed() < 3 * kShowMs) {
            ShowToolTip("拡大");
            QCOMPARE(tip().state(), 1);
            QTest::qWait(kShowMs / 6);
        }
        QVERIFY(!tip().isVisible());
        ShowToolTip("縮小");
        QTRY_COMPARE_WITH_TIMEOUT(tip().state(), 2, 2000);
        QCOMPARE(tip().label()->text(), QString("縮小"));
        // An empty text hides the tip at once.
        ShowToolTip(QString());
        QVERIFY(!tip().isVisible());
        QVERIFY(!tip().timer()->isActive());
    }

    void pointerOverTheTipClearsIt() {
        ShowToolTip("全体表示");
        QTRY_COMPARE_WITH_TIMEOUT(tip().state(), 2, 2000);
        QTest::mouseMove(tip().label(), QPoint(2, 2));
        QCOMPARE(tip().state(), 0);
        QCOMPARE(tip().label()->text(), QString());
        QVERIFY(!tip().timer()->isActive());
    }

    void waitBoxIsCentredEachTime() {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        for (int round = 0; round < 2; ++round) {
            WaitForm* box = WaitForm::showWait();
            QVERIFY(box && box->isVisible());
            QCOMPARE(box->windowTitle(), QString("ドモラ２"));
            QCOMPARE(box->findChild<QLabel*>("Label1")->text(),
                     QString("ファイルを読み込んでいます。しばらくお待ちください。"));
            // Centred up to the window frame's few pixels.
            QVERIFY((box->geometry().center() - screen.center()).manhattanLength() <= 8);
            box->move(5, 5);  // moved away: the next showing is centred again
            WaitForm::unloadWait();
            QCOMPARE(WaitForm::current(), nullptr);
        }
    }
};

QTEST_MAIN(ToolTips)
#include "test_tool_tips.moc"
