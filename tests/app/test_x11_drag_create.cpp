#include <QtTest>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "support/test_environment.h"
#include "vxeng_api.h"

// A box dragged out in the real top area of the main window on an X server
// shows in the perspective area's GLX frame.
class X11DragCreate : public QObject {
    Q_OBJECT

    static QPoint Pixel(int area, float x, float y, float z) {
        const float p[3] = {x, y, z};
        int32_t px = 0, py = 0;
        Vxi_GetPosInWindow(area, p, &px, &py);
        return QPoint(px, py);
    }

    static QRgb ReadPixel(int area, QPoint at) {
        uint8_t px[4] = {0, 0, 0, 0};
        VxArray one{4, 1, px};
        if (Vxi_ReadPixels(area, at.x(), at.y(), 1, 1, &one) != 0) return 0xFF000000;  // never a read colour
        return qRgb(px[0], px[1], px[2]) & 0xFFFFFF;
    }

private slots:
    // Each variable of the test environment arrives on its own.
    void initTestCase() {
        const QString problems = TestEnvironmentProblems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    void boxDraggedInTheTopAreaShowsInPerspective() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        ResetAppState();
        QCOMPARE(Vxi_Initialize(), 0);
        {
            MainWindow w;
            w.resize(900, 700);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::qWait(50);
            Vxi_SetUnit(2);
            const float half = 5, centre[3] = {0, 0, 0}, step = 0.5f, factor = 1;
            Vxi_SetUnitLength(&half);
            Vxi_SetUnitFactor(&factor);
            Vxi_SetTheCenter(centre);
            Vxi_SetGridMode(1);  // snap, no grid drawn
            Vxi_SetGridInterval(&step);
            Drw_SetClippingVolume();
            g_crt.g_defaultHeightMode = 0;
            g_crt.g_defaultHeight = 0.5f;
            Cmd_SetEditState(1);
            // The windows keep their frames for the reads below.
            for (int area = 0; area < 4; ++area) QCOMPARE(Vxi_KeepAreaPicture(area, 1), 0);

            // The engine knows each area at the size of its window.
            for (int area = 0; area < 4; ++area) {
                DrawArea* a = w.drawArea(area);
                QVERIFY(a->bound());
                QVERIFY(a->deviceSize().width() > 100 && a->deviceSize().height() > 100);
                QVERIFY(a->redraw() >= 0);
                QVERIFY2(ReadPixel(area, QPoint(a->deviceSize().width() - 3, a->deviceSize().height() - 3)) !=
                             0xFF000000,
                         qPrintable(QString("area %1").arg(area)));
            }

            Ui().commands().run(QStringLiteral("ModelCreate"), 4);
            QCOMPARE(g_cmd.g_editState, int16_t(12));
            DrawArea* top = w.drawArea(2);
            // The creation point is 10 pixels up and left of the pointer.
            const QPoint hot(10, 10);
            const QPoint from = Pixel(2, 0.5f, 0.5f, 0) + hot, to = Pixel(2, -0.5f, -0.5f, 0) + hot;
            QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(top, from + QPoint(3, 3));
            QTest::mouseMove(top, (from + to) / 2);
            QTest::mouseMove(top, to);
            QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, to);
            QCOMPARE(g_sel.g_currentShapeType, 2);
            QVERIFY(Sel_ShapeSelected());

            DrawArea* persp = w.drawArea(3);
            QVERIFY(persp->redraw() >= 0);
            const QSize size = persp->deviceSize();
            const QRgb background = qRgb(0x80, 0x80, 0xFF) & 0xFFFFFF;
            const QPoint boxCentre = Pixel(3, 0, 0, 0.25f);
            QVERIFY2(QRect(QPoint(0, 0), size).contains(boxCentre),
                     qPrintable(QString("%1,%2 in %3x%4").arg(boxCentre.x()).arg(boxCentre.y()).arg(size.width()).arg(size.height())));
            const QRgb onBox = ReadPixel(3, boxCentre);
            QVERIFY(onBox != 0xFF000000);
            QVERIFY2(onBox != background, qPrintable(QString::number(onBox, 16)));
            // The box stays clear of the corners; the frame fills the area.
            for (const QPoint corner : {QPoint(2, 2), QPoint(size.width() - 3, 2), QPoint(2, size.height() - 3),
                                        QPoint(size.width() - 3, size.height() - 3)})
                QCOMPARE(ReadPixel(3, corner), background);
            w.close();
        }
        QCOMPARE(Vxi_Terminate(), 0);
        QCOMPARE(Vxi_TerminateDraw(), 0);
    }
};

QTEST_MAIN(X11DragCreate)
#include "test_x11_drag_create.moc"
