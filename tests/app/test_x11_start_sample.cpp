#include <QtTest>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "core/control_set.h"
#include "core/drw_picture.h"
#include "core/install_info.h"
#include "dialogs/wiz_open_form.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

// The program's own start on an X server, on a fresh machine, with the bundled sample house
// chosen in the start panel.
class StartWithSample : public QObject {
    Q_OBJECT
private slots:
    // The shading shown by the menu and the tool button is the shading the
    // engine draws: after the start (whatever order the areas were bound
    // in) and after the sample house is opened and four areas are shown.
    void shadingShownIsShadingDrawn() {
        SettingsSandbox box;
        Plt::RecordedSounds sounds;
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        auto agree = [] {
            int32_t shading = -1;
            Vxi_GetShadingMode(&shading);
            return shading == (Ui()[QStringLiteral("ShadingModeMenu")].checked() ? 1 : 0) &&
                   Ui()[QStringLiteral("ShadingModeMenuTB")].checked() == (shading == 1);
        };
        // The first start's panel is closed.
        Plt::ScriptedModalForms forms(
            {[](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("MakeCancelCmd"))->click(); }});
        OpnStart start = Opn_Start({});
        QVERIFY(start.window);
        MainWindow& w = *start.window;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(100);
        QVERIFY(agree());
        QVERIFY(Ui()[QStringLiteral("ShadingModeMenu")].checked());

        bool opened = false;
        forms.push([&](QDialog& d) {
            auto& panel = static_cast<Wiz_OpenForm&>(d);
            QCOMPARE(panel.makeItem(), 1);  // no house wizard here: the sample houses first
            d.findChild<QPushButton*>(QStringLiteral("MakeOkCmd"))->click();
            panel.selectFile(QStringLiteral("house.vxs"));
            opened = true;
            d.findChild<QPushButton*>(QStringLiteral("OKCommand"))->click();
        });
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QVERIFY(opened);
        QVERIFY(Vxi_GetChildPartsNum(0) > 0);

        auto* four = w.findChild<QAction*>(QStringLiteral("SplitAMenu_1"));
        QVERIFY(four);
        four->trigger();
        QTest::qWait(100);
        QVERIFY(w.drawArea(0)->isVisible() && w.drawArea(3)->isVisible());
        QVERIFY(agree());
        QVERIFY(Ui()[QStringLiteral("ShadingModeMenu")].checked());
        // What the area shows is the shaded drawing of the same view.
        w.drawArea(3)->redraw();
        const QImage shown = Drw_CopyPicture(3);
        QVERIFY(!shown.isNull());
        Vxi_SetShadingMode(1);
        w.drawArea(3)->redraw();
        QCOMPARE(Drw_CopyPicture(3), shown);
        QVERIFY(w.quitProgram());
    }
};

QTEST_MAIN(StartWithSample)
#include "test_x11_start_sample.moc"
