#include <QtTest>

#include <QDialog>
#include <QScreen>

#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/mai_layout.h"
#include "mainwindow/main_window.h"
#include "platform/modal_forms.h"
#include "support/server_frame.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/x_desk.h"
#include "vxeng_api.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/keysym.h>

namespace {

constexpr int16_t kWalkThrough = 15;

// What the X server shows of an area: the pixels of its window.
QImage Shown(const DrawArea* a) {
    return a->screen()->grabWindow(a->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The engine's last frame of an area, at the area's size; null while it
// has none of that size.
QImage EngineFrame(DrawArea* a) {
    const QSize size = a->deviceSize();
    QImage frame(size, QImage::Format_RGBA8888);
    VxArray pixels{4, size.width() * size.height(), frame.bits()};
    if (frame.isNull() || Vxi_ReadPixels(a->area(), 0, 0, size.width(), size.height(), &pixels) != 0) return {};
    return frame.convertToFormat(QImage::Format_RGB32);
}

// Where two pictures of an area differ, outside `covered` (area
// coordinates): empty when they are alike.
QString Differences(const QImage& want, const QImage& got, const QRect& covered = QRect()) {
    if (want.isNull() || got.size() != want.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(want.width())
            .arg(want.height())
            .arg(got.width())
            .arg(got.height());
    int count = 0;
    QRect where;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (!covered.contains(x, y) && (want.pixel(x, y) & 0xFFFFFF) != (got.pixel(x, y) & 0xFFFFFF)) {
                ++count;
                where |= QRect(x, y, 1, 1);
            }
    if (count == 0) return QString();
    return QStringLiteral("%1 pixels differ in %2,%3 %4x%5")
        .arg(count)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height());
}

}  // namespace

// The pictures of the drawing areas as the X server shows them, on a
// desktop with a window manager (openbox, and fluxbox, which gives a
// minimised window back in its own order): after the main window is
// minimised and restored while the environment settings are open, every
// shown area shows its picture again; after walk-through ends from its
// menu, the perspective area shows its frame on its whole height.
class AreaPictures : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;
    XDesk desk_;

    QList<DrawArea*> ShownAreas() const {
        QList<DrawArea*> shown;
        for (int a = 0; a < 4; ++a)
            if (!w_->drawArea(a)->isHidden()) shown << w_->drawArea(a);
        return shown;
    }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(desk_.ok());
        QVERIFY(desk_.pressesKeys());
        QCOMPARE(Vxi_Initialize(), 0);
    }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }
    void init() {
        sandbox_ = std::make_unique<SettingsSandbox>();
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        QVERIFY(QTest::qWaitFor([this] { return !ServerFrameRect(w_.get()).isEmpty(); }, 15000));
        // The layout of a first start: the top view and the perspective.
        Mai_SetSplitMode(5);
        const int32_t parts = Vxi_CreateChildParts(0), model = Vxi_CreateModel();
        Vxi_AddModel(parts, model);
        const float at[3] = {0, 0, 0}, turn[3] = {0, 0, 0}, size[3] = {3000, 2000, 1500};
        Vxi_SetShapeOffset(model, Vxi_CreateShape(model, 2), at, turn, size);
        Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
        Cmd_SetEditState(1);
        Drw_RedrawAll();
        QCOMPARE(ShownAreas().size(), 2);
    }
    void cleanup() {
        Vxi_KeepAreaPicture(3, 0);
        w_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sandbox_.reset();
    }

    // The main window minimised and restored from the task bar while the
    // environment settings are open: each area shows what it showed before,
    // wherever the dialog leaves it uncovered.
    void areasShowTheirPicturesAfterARestoreUnderADialog() {
        // What the areas show once the program has drawn them (still for a
        // while: a frame may still be on its way).
        QList<QImage> before;
        for (DrawArea* a : ShownAreas()) {
            QImage last;
            int still = 0;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const QImage now = Shown(a);
                    still = now == last ? still + 1 : 0;
                    last = now;
                    return still >= 5;
                },
                15000));
            before << last;
        }
        bool restored = false;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            QVERIFY(QTest::qWaitFor([&d] { return !ServerFrameRect(&d).isEmpty() && d.isActiveWindow(); }, 15000));
            desk_.iconify(XWindowOf(w_.get()));
            QTRY_VERIFY_WITH_TIMEOUT(ServerFrameRect(w_.get()).isEmpty(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(w_->isMinimized(), 15000);
            desk_.activate(XWindowOf(w_.get()));
            QTRY_VERIFY_WITH_TIMEOUT(!ServerFrameRect(w_.get()).isEmpty() && !ServerFrameRect(&d).isEmpty(), 15000);
            const QList<DrawArea*> areas = ShownAreas();
            for (qsizetype i = 0; i < areas.size(); ++i) {
                DrawArea* a = areas[i];
                const auto covered = [&] {
                    return ServerFrameRect(&d).translated(-a->mapToGlobal(QPoint(0, 0)));
                };
                QTRY_VERIFY2_WITH_TIMEOUT(Differences(before[i], Shown(a), covered()).isEmpty(),
                                          qPrintable(QStringLiteral("area %1: ").arg(a->area()) +
                                                     Differences(before[i], Shown(a), covered())),
                                          20000);
            }
            restored = true;
            d.reject();
        }});
        QVERIFY(Ui().commands().run(QStringLiteral("EnvMenu"), -1));
        QCOMPARE(forms.shown(), 1);
        QVERIFY(restored);
    }

    // Walk-through started and ended from its menu, by the keys a user
    // presses: the walk panel goes and the perspective area grows again;
    // the window shows the engine's frame of the area at its new size, to
    // the last row.
    void walkThroughEndShowsTheWholePerspective() {
        DrawArea* pers = w_->drawArea(3);
        // No marks over the frame: the window shows the engine's picture,
        // which it keeps for the test to read.
        g_drw.g_showAxes = 0;
        QCOMPARE(Vxi_KeepAreaPicture(3, 1), 0);
        w_->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(w_->isActiveWindow(), 15000);
        const QSize editing = pers->size();
        desk_.press({XK_Alt_L, XK_w});
        desk_.press({XK_s});
        QTRY_COMPARE_WITH_TIMEOUT(g_cmd.g_editState, kWalkThrough, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(pers->height() < editing.height(), 15000);
        desk_.press({XK_Alt_L, XK_w});
        desk_.press({XK_x});
        QTRY_VERIFY_WITH_TIMEOUT(g_cmd.g_editState != kWalkThrough, 15000);
        QCOMPARE(pers->size(), editing);
        QTRY_VERIFY2_WITH_TIMEOUT(Differences(EngineFrame(pers), Shown(pers)).isEmpty(),
                                  qPrintable(Differences(EngineFrame(pers), Shown(pers))), 20000);
    }
};

QTEST_MAIN(AreaPictures)
#include "test_x11wm_area_pictures.moc"
