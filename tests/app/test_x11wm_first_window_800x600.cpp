#include <QtTest>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>

#include <memory>

#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "core/control_set.h"
#include "core/set_store.h"
#include "dialogs/prn_printers.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "support/server_frame.h"
#include "support/settings_sandbox.h"
#include "support/test_environment.h"

namespace {

QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window manager has framed the window and left it still for 300 ms
// on end (a busy manager can move it once more after a short pause).
bool Settled(const QWidget* w) {
    if (!QTest::qWaitFor([w] { return w->isVisible() && w->frameGeometry() != w->geometry(); }, 15000))
        return false;
    QRect last = w->frameGeometry();
    QSize size = w->size();
    int still = 0;
    for (int i = 0; i < 100 && still < 6; ++i) {
        QTest::qWait(50);
        still = w->frameGeometry() == last && w->size() == size ? still + 1 : 0;
        last = w->frameGeometry();
        size = w->size();
    }
    return still >= 6;
}

}  // namespace

// The program's own start on a screen of 800 x 600 under a window manager,
// which adds a title bar and borders to the window: the whole window,
// frame and status bar, lies on the screen, on a first start (the stored
// size is the client area of 800 x 600) and with a stored placement from a
// larger screen or one as high as this screen but lower down.
class FirstWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QString problems = TestEnvironmentProblems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 600));
    }

    void wholeWindowOnTheScreen_data() {
        QTest::addColumn<QRect>("stored");  // left, top, width, height; empty: a first start
        QTest::newRow("first start") << QRect();
        QTest::newRow("from a larger screen") << QRect(60, 40, 1200, 900);
        QTest::newRow("as high as the screen, lower down") << QRect(0, 200, 700, 600);
    }
    void wholeWindowOnTheScreen() {
        QFETCH(QRect, stored);
        SettingsSandbox box;
        if (!stored.isEmpty()) {
            setstore::Key env("Environment");
            env.setNumber("MainWindowLeft", stored.x());
            env.setNumber("MainWindowTop", stored.y());
            env.setNumber("MainWindowWidth", stored.width());
            env.setNumber("MainWindowHeight", stored.height());
        }
        Plt::RecordedSounds sounds;
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        Plt::ScriptedModalForms forms;  // the first start's start panel is closed
        OpnStart start = Opn_Start({});
        QVERIFY(start.window);
        MainWindow& w = *start.window;
        QVERIFY(Settled(&w));
        const QRect room = w.screen()->availableGeometry();
        const QRect frame = w.frameGeometry();
        QVERIFY2(room.contains(frame), qPrintable(Describe(frame) + QStringLiteral(" on ") + Describe(room)));
        // The frame is the window manager's: wider and higher than the
        // client area, which the status bar closes at the bottom.
        QVERIFY(frame.width() > w.width() && frame.height() > w.height());
        QStatusBar* bar = w.findChild<QStatusBar*>(QStringLiteral("MainStatusBar"));
        QVERIFY(bar && bar->isVisible());
        const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        QVERIFY2(room.contains(barOnScreen), qPrintable(Describe(barOnScreen)));
        QCOMPARE(barOnScreen.bottom(), w.mapToGlobal(QPoint(0, w.height() - 1)).y());
        // A first start takes the screen's width, frame and all.
        if (stored.isEmpty()) QCOMPARE(frame.width(), room.width());
        QVERIFY(w.quitProgram());
    }

    // The program's other windows, opened by its commands over the main
    // window that fills this small screen, open wholly on it too, frame
    // included: wherever the toolkit, the window manager or the window's
    // own place would put them, and smaller when they would not fit.
    void otherWindowsOnTheScreen_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("modal");
        QTest::newRow("hierarchy window") << "PartsLevelViewMenu" << false;
        QTest::newRow("timeline editor") << "NewPath" << false;
        QTest::newRow("light editor") << "LightMenu" << false;
        QTest::newRow("colour selector") << "ColorPickMenu" << false;
        QTest::newRow("sensors") << "SensorSet" << false;
        QTest::newRow("numeric viewpoint") << "ViewNumericSet" << false;
        QTest::newRow("easy viewpoint") << "ViewEasySetMenu" << false;
        QTest::newRow("environment settings") << "EnvMenu" << true;
        QTest::newRow("file associations") << "RunEnvSet" << true;
    }
    void otherWindowsOnTheScreen() {
        QFETCH(QString, command);
        QFETCH(bool, modal);
        SettingsSandbox box;
        Plt::RecordedSounds sounds;
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        std::unique_ptr<Plt::ScriptedModalForms> forms = std::make_unique<Plt::ScriptedModalForms>();
        OpnStart start = Opn_Start({});
        QVERIFY(start.window);
        MainWindow& w = *start.window;
        QVERIFY(Settled(&w));
        forms.reset();
        const QRect room = w.screen()->availableGeometry();
        auto check = [&](QWidget& window) {
            QVERIFY(Settled(&window));
            QTRY_VERIFY2_WITH_TIMEOUT(room.contains(ServerFrameRect(&window)),
                                      qPrintable(window.objectName() + u' ' + Describe(ServerFrameRect(&window)) +
                                                 QStringLiteral(" on ") + Describe(room)),
                                      15000);
        };
        if (modal) {
            Plt::ScriptedModalForms dialog({[&](QDialog& d) { check(d); }});
            QVERIFY(Ui().commands().run(command, -1));
            QCOMPARE(dialog.shown(), 1);
        } else {
            QList<QWidget*> shown;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->isVisible()) shown << t;
            QVERIFY(Ui().commands().run(command, -1));
            QWidget* window = nullptr;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (!shown.contains(t) && t->isVisible()) window = t;
            QVERIFY(window);
            check(*window);
        }
        boxes.push(Plt::MsgAnswer::Yes);
        QVERIFY(w.quitProgram());
    }

    // The print dialog, taller than this screen with all its controls, opens
    // wholly on it, also when it comes back after its font dialog: its OK,
    // Cancel and store buttons show on the screen, and its font button is
    // reached from the title's place by Tab.
    void printDialogButtonsOnTheScreen() {
        SettingsSandbox box;
        QTemporaryDir out;
        Prn::PdfPrinters printers({QStringLiteral("pdfA")}, out.path());
        Plt::RecordedSounds sounds;
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        std::unique_ptr<Plt::ScriptedModalForms> forms = std::make_unique<Plt::ScriptedModalForms>();
        OpnStart start = Opn_Start({});
        QVERIFY(start.window);
        MainWindow& w = *start.window;
        QVERIFY(Settled(&w));
        forms.reset();
        const QRect room = w.screen()->availableGeometry();
        // Where the user sees the control: the dialog as the window manager
        // has put it (Qt knows it there), the control uncovered on it.
        auto onScreen = [&](QDialog& d, const char* name) {
            QTRY_COMPARE_WITH_TIMEOUT(d.frameGeometry(), ServerFrameRect(&d), 15000);
            auto* control = d.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(control && control->isVisible(), name);
            const QRect whole(control->mapToGlobal(QPoint(0, 0)), control->size());
            QVERIFY2(room.contains(whole), qPrintable(QString::fromLatin1(name) + u' ' + Describe(whole)));
            QVERIFY2(d.geometry().contains(whole), qPrintable(QString::fromLatin1(name) + u' ' + Describe(whole)));
            QCOMPARE(control->visibleRegion(), QRegion(control->rect()));
        };
        auto check = [&](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("PrintSetForm"));
            QVERIFY(Settled(&d));
            QTRY_VERIFY2_WITH_TIMEOUT(room.contains(ServerFrameRect(&d)),
                                      qPrintable(Describe(ServerFrameRect(&d)) + QStringLiteral(" on ") + Describe(room)),
                                      15000);
            // Its controls need more than the screen's height: it takes all
            // of it.
            QCOMPARE(ServerFrameRect(&d).height(), room.height());
            for (const char* name : {"OKCmd", "CancelCmd", "SaveSettingCmd"}) onScreen(d, name);
            auto* from = d.findChild<QLineEdit*>(QStringLiteral("TitleMarginText_1"));
            QVERIFY(from);
            from->setFocus(Qt::TabFocusReason);
            QTest::keyClick(from, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), d.findChild<QWidget*>(QStringLiteral("FontCmd")));
            onScreen(d, "FontCmd");
        };
        // Made as narrow as it goes, the dialog cuts no control at its side
        // (its controls scroll up and down only).
        auto noneCutAtTheSide = [&](QDialog& d) {
            d.resize(1, d.height());
            QTRY_COMPARE_WITH_TIMEOUT(d.width(), d.minimumWidth(), 15000);
            for (QWidget* c : d.findChildren<QWidget*>()) {
                if (!c->isVisible() || !(qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                                         qobject_cast<QComboBox*>(c)))
                    continue;
                const QRect seen = c->visibleRegion().boundingRect();
                QVERIFY2(seen.isEmpty() || seen.width() == c->width(), qPrintable(c->objectName()));
            }
        };
        Plt::ScriptedModalForms dialogs({[&](QDialog& d) {
                                             check(d);
                                             // The font button by the keyboard: the dialog steps
                                             // aside for the font dialog.
                                             QTest::keyClick(d.findChild<QWidget*>(QStringLiteral("FontCmd")),
                                                             Qt::Key_Space);
                                         },
                                         [](QDialog& font) { QVERIFY(qobject_cast<QFontDialog*>(&font)); },
                                         [&](QDialog& d) {
                                             check(d);
                                             noneCutAtTheSide(d);
                                             d.findChild<QAbstractButton*>(QStringLiteral("CancelCmd"))->click();
                                         }});
        QVERIFY(Ui().commands().run(QStringLiteral("PrintPersMenu"), -1));
        QCOMPARE(dialogs.shown(), 3);
        QVERIFY(printers.written().isEmpty());
        QVERIFY(w.quitProgram());
    }
};

QTEST_MAIN(FirstWindowTest)
#include "test_x11wm_first_window_800x600.moc"
