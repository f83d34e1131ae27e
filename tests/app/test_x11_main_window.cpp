#include <QtTest>

#include <QScreen>

#include "core/app_state.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "platform/overlay_painter.h"
#include "support/test_environment.h"
#include "vxeng_api.h"

// The real main window on an X server: its four areas are native windows
// bound to the engine through GLX, and each frame shows the engine's
// background colour.
class X11MainWindow : public QObject {
    Q_OBJECT
private slots:
    // Each variable of the test environment arrives on its own.
    void initTestCase() {
        const QString problems = TestEnvironmentProblems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    void areasDrawThroughGlx() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        QCOMPARE(Vxi_Initialize(), 0);
        {
            MainWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            for (int area = 0; area < 4; ++area) {
                DrawArea* a = w.drawArea(area);
                QVERIFY(a->onWindow());
                QVERIFY(a->testAttribute(Qt::WA_NativeWindow));
                QVERIFY(a->bound());
                QCOMPARE(a->bindResult(), static_cast<int32_t>(a->winId()));
            }
            QTest::qWait(50);
            for (int area = 0; area < 4; ++area) {
                DrawArea* a = w.drawArea(area);
                // The window keeps its frame for the read.
                QCOMPARE(Vxi_KeepAreaPicture(area, 1), 0);
                QVERIFY(a->redraw() >= 0);
                uint8_t px[4] = {0, 0, 0, 0};
                VxArray one{4, 1, px};
                QCOMPARE(Vxi_ReadPixels(area, 2, 2, 1, 1, &one), 0);
                const QColor expected = area == 3 ? QColor(0x80, 0x80, 0xFF) : QColor(0xA0, 0xA0, 0xA0);
                QCOMPARE(QColor(px[0], px[1], px[2]), expected);
            }
            // A mark in the exclusive-or pen goes onto the window over the
            // frame, and drawing it again takes it away.
            DrawArea* a = w.drawArea(2);
            QVERIFY(a->redraw() >= 0);
            auto grab = [&] {
                QTest::qWait(20);
                return a->screen()->grabWindow(a->winId()).toImage().pixel(40, 30) & 0xFFFFFF;
            };
            const QRgb before = grab();
            Plt::OverlayPainter* p = a->overlay();
            QVERIFY(p);
            p->line(QPointF(10, 30), QPointF(80, 30), 0x50A0A0, Plt::PenMode::Xor);
            p->flush();
            QCOMPARE((grab() ^ before) & 0xFFFFFF, QRgb(0xA0A050));
            p->line(QPointF(10, 30), QPointF(80, 30), 0x50A0A0, Plt::PenMode::Xor);
            p->flush();
            QCOMPARE(grab(), before);
            w.close();
            QCOMPARE(Vxi_Terminate(), 0);
            QCOMPARE(Vxi_TerminateDraw(), 0);
        }
    }
};

QTEST_MAIN(X11MainWindow)
#include "test_x11_main_window.moc"
