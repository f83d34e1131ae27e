#include <QProcess>
#include <QtTest>

#include "platform/vx_binding.h"
#include "mainwindow/draw_area.h"
#include "core/mai_shared.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/modal_forms.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "support/settings_sandbox.h"
#include "support/test_environment.h"
#include "vxeng_api.h"

// The program's own start on an X server: splash, single-instance claim,
// main window; every area the first start's split mode shows (top view and
// perspective) then shows the engine's clear colour.
class X11Start : public QObject {
    Q_OBJECT
private slots:
    // Each variable of the test environment arrives on its own.
    void initTestCase() {
        const QString problems = TestEnvironmentProblems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    void startShowsItsAreasInTheClearColour() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        SettingsSandbox box;
        Plt::RecordedSounds sounds;
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        Plt::ScriptedModalForms forms;  // the first start's start panel is closed
        OpnStart start = Opn_Start({});
        QVERIFY(start.window);
        QCOMPARE(start.link->role(), Plt::InstanceLink::Role::First);
        MainWindow& w = *start.window;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(50);
        QVERIFY(w.drawArea(0)->isHidden() && w.drawArea(1)->isHidden());
        for (int area = 2; area < 4; ++area) {
            DrawArea* a = w.drawArea(area);
            QVERIFY(a->bound());
            // The window keeps its frame for the read.
            QCOMPARE(Vxi_KeepAreaPicture(area, 1), 0);
            QVERIFY(a->redraw() >= 0);
            uint8_t px[4] = {0, 0, 0, 0};
            VxArray one{4, 1, px};
            QCOMPARE(Vxi_ReadPixels(area, 2, 2, 1, 1, &one), 0);
            uint32_t clear = 0;
            QCOMPARE(Vxi_GetBackColor(area == 3 ? 3 : 4, &clear), 0);
            QCOMPARE(QColor(px[0], px[1], px[2]),
                     QColor(int(clear & 0xFF), int((clear >> 8) & 0xFF), int((clear >> 16) & 0xFF)));
        }
        QVERIFY(w.quitProgram());
        QCOMPARE(boxes.asked().size(), 1);
    }

    // A second start on the X server hands its file over and ends well,
    // though it began loading the GLX driver on the toolkit's connection
    // before it knew it was the second.
    void secondStartHandsItsFileOverAndEnds() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        SettingsSandbox box;
        Plt::RecordedSounds sounds;
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        Plt::ScriptedModalForms forms;
        OpnStart first = Opn_Start({});
        QVERIFY(first.window);
        QCOMPARE(first.link->role(), Plt::InstanceLink::Role::First);
        QStringList opened;
        g_maiHooks.openFileByPath = [&](const QString& path, int16_t) { opened.append(path); };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("missing.vxs"));
        for (int i = 0; i < 3; ++i) {
            QProcess second;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            second.setProcessEnvironment(env);
            second.start(QStringLiteral(DOMORA2_BINARY), {file});
            QVERIFY(second.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QTRY_COMPARE(opened.size(), i + 1);
            QCOMPARE(opened.last(), file);
        }
        g_maiHooks = {};
        QVERIFY(first.window->quitProgram());
    }
};

QTEST_MAIN(X11Start)
#include "test_x11_start.moc"
