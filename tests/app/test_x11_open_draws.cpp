#include <QtTest>

#include <array>

#include <QScreen>

#include "platform/vx_binding.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/sound.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

// Frames the engine drew of each area since the count was cleared, and of
// those the ones that showed a scene (the root has a child parts).
std::array<int, 4> g_frames{}, g_sceneFrames{};
// The areas bound to the engine when the perspective area's first frame
// began.
std::array<bool, 4> g_boundAtFirstPerspectiveFrame{};

int32_t CountingDraw(int32_t area) {
    if (area == 3 && g_frames[3] == 0)
        if (MainWindow* w = MainWindow::instance())
            for (int a = 0; a < 4; ++a) g_boundAtFirstPerspectiveFrame[static_cast<std::size_t>(a)] = w->drawArea(a)->bound();
    const int32_t r = Vxi_Draw(area);
    if (area >= 0 && area < 4) {
        ++g_frames[static_cast<std::size_t>(area)];
        if (Vxi_GetChildPartsNum(0) > 0) ++g_sceneFrames[static_cast<std::size_t>(area)];
    }
    return r;
}

// A scene of a few boxes saved to `path` with the engine's exports; the
// engine is started anew afterwards.
bool WriteScene(const QString& path) {
    if (Vxi_Initialize() != 0) return false;
    const int32_t parts = Vxi_CreateChildParts(0), model = Vxi_CreateModel();
    if (Vxi_AddModel(parts, model) != 0) return false;
    for (int i = 0; i < 5; ++i) {
        const float p[3] = {float(i) * 1500.0f, 0, 500}, r[3] = {0, 0, 0}, z[3] = {1000, 1000, 1000};
        if (Vxi_SetShapeOffset(model, Vxi_CreateShape(model, 2), p, r, z) != 0) return false;
    }
    // A scene file begins with its picture, as the program saves it.
    QImage picture(2, 1, QImage::Format_RGB888);
    picture.fill(Qt::gray);
    if (!picture.save(path, "BMP")) return false;
    const int32_t offset = static_cast<int32_t>(QFileInfo(path).size());
    const bool saved = Vxi_SaveFile(0, path.toLocal8Bit().constData(), "", offset, 0) == 0;
    return Vxi_Initialize() == 0 && saved;
}

}  // namespace

// The program started with a scene file on an X server: once the scene is
// loaded, every area it shows is drawn once, however many times the
// toolkit repaints the window; an exposure by the window system still
// draws the area again.
class X11OpenDraws : public QObject {
    Q_OBJECT
private slots:
    void aLoadedSceneIsDrawnOncePerArea() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        SettingsSandbox box;
        Plt::RecordedSounds sounds;
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        Plt::ScriptedModalForms forms;  // the first start's start panel is closed
        const QString scene = box.path() + QStringLiteral("/boxes.vxs");
        QVERIFY(WriteScene(scene));
        const vxb::DrawFunction previous = vxb::SetDrawFunction(&CountingDraw);
        g_frames = {};
        g_sceneFrames = {};
        g_boundAtFirstPerspectiveFrame = {};

        OpnStart start = Opn_Start({scene});
        QVERIFY(start.window);
        MainWindow& w = *start.window;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(300);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        for (int area = 0; area < 4; ++area) {
            const int frames = g_sceneFrames[static_cast<std::size_t>(area)];
            const int want = w.drawArea(area)->isHidden() ? 0 : 1;
            QVERIFY2(frames == want, qPrintable(QStringLiteral("area %1: %2 frames").arg(area).arg(frames)));
        }
        QVERIFY(!w.drawArea(3)->isHidden());
        // No frame of the empty scene went before the scene's.
        QCOMPARE(g_frames, g_sceneFrames);
        // The first frame waited for the perspective area's context alone;
        // the others were bound for their own first frames.
        QCOMPARE(g_boundAtFirstPerspectiveFrame, (std::array<bool, 4>{false, false, false, true}));
        for (int area = 0; area < 4; ++area) QCOMPARE(w.drawArea(area)->bound(), !w.drawArea(area)->isHidden());
        // The first frame shows on the whole window, as laid out: the X
        // server has it in the corner away from the area's first place.
        {
            DrawArea& area = *w.drawArea(3);
            QVERIFY(area.width() > 200 && area.height() > 200);
            const QImage shown = area.screen()->grabWindow(area.winId()).toImage();
            QCOMPARE(shown.size(), area.deviceSize());
            for (const QPoint& p : {QPoint(shown.width() - 3, shown.height() - 3), QPoint(shown.width() - 3, 3)})
                QVERIFY2(shown.pixelColor(p) != QColor(Qt::black),
                         qPrintable(QStringLiteral("black at %1,%2").arg(p.x()).arg(p.y())));
        }
        // The toolkit repainting the window draws nothing again.
        w.repaint();
        QTest::qWait(100);
        QCOMPARE(g_sceneFrames[3], 1);
        // The window system asking for the perspective area again does.
        QCOMPARE(Vxi_JustifyWindow(), 0);
        QTRY_COMPARE(g_sceneFrames[3], 2);
        QCOMPARE(g_sceneFrames[2], 1);

        vxb::SetDrawFunction(previous);
        QVERIFY(w.quitProgram());
    }
};

QTEST_MAIN(X11OpenDraws)
#include "test_x11_open_draws.moc"
