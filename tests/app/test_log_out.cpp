#include <QtTest>

#include <QProcess>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "support/file_bytes.h"
#include "support/installation.h"
#include "support/next_start.h"
#include "support/program_on_x.h"
#include "support/session_manager.h"
#include "support/settings_sandbox.h"
#include "support/x_desk.h"
#include "support/x_server.h"
#include "vxeng_api.h"

// The key symbols (XK_...) the desk presses.
#include <X11/keysym.h>

// The desktop's session and its log-out reach the program from outside: the
// desktop's session manager asks it to save itself, for the end of the
// session (a log-out: where the desktop lets it ask, it asks as for its
// close button; where not, it keeps the changes in an auto-saved copy and
// ends) or as a checkpoint the session goes on after (the program saves
// what the user allows and runs on), or tells it to die, or the X server
// goes away under it before anything is said. The program runs as a process
// of its own on an X server of the test's, on the sample house, and the
// change is made through its real window (a new parts level); the next
// start must offer the changes that were not saved.
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The copy the settings list first.
QString ListedCopy() { return setstore::Key("Files").path("AutoSaveFile0"); }

// The focused box's second button (No), as a user presses it: its buttons
// stand Yes (the default, with the focus), No and Cancel.
void PressNo(const XDesk& desk, unsigned long box) {
    desk.focus(box);
    desk.press({XK_Tab});
    desk.press({XK_space});
}

}  // namespace

class LogOut : public QObject {
    Q_OBJECT
    QTemporaryDir install_;
    std::unique_ptr<SettingsSandbox> box_;

private slots:
    void initTestCase() {
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty());
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    }
    // Each case with settings of its own.
    void init() {
        box_ = std::make_unique<SettingsSandbox>();
        WriteInstallation(*box_, install_.path());
    }
    void cleanup() { box_.reset(); }
    void cleanupTestCase() { Vxi_SetMessageHandler(nullptr, nullptr); }

    // The X server goes away under the program, as a log-out ends it before
    // any signal comes: unsaved changes go into an auto-saved copy, which
    // standard error names and the next start offers; without changes the
    // end counts as a normal one. The work folder goes either way.
    void lostDisplayKeepsTheChanges_data() {
        QTest::addColumn<bool>("changed");
        QTest::newRow("changed") << true;
        QTest::newRow("unchanged") << false;
    }
    void lostDisplayKeepsTheChanges() {
        QFETCH(bool, changed);
        QTemporaryDir tmp;
        XServer server;
        QVERIFY(server.running());
        ProgramOnX program(server, tmp.path());
        QVERIFY(program.process().waitForStarted(kProgramStartMs));
        {
            // The desk's own connection goes before the server does.
            XDesk desk(server.display());
            QVERIFY(desk.pressesKeys());
            // Unchanged, the dialog is opened and cancelled: the program has
            // started and drawn when it answers.
            QVERIFY(NewParts(desk, program.pid(), QStringLiteral("house.vxs"), changed));
        }

        server.end();
        QVERIFY2(program.endsWith(1), qPrintable(program.said()));
        const QString copy = ListedCopy();
        QCOMPARE(copy.isEmpty(), !changed);
        if (changed) {
            QVERIFY(QFileInfo(copy).isFile());
            QVERIFY2(program.said().contains(U("自動保存ファイル「") + copy + U("」に保存しました。")),
                     qPrintable(program.said()));
        }
        QCOMPARE(StoredAbend(), changed ? 1 : 0);
        QCOMPARE(WorkFolders(tmp.path()), QStringList());
        NextStartOffers(changed);
    }

    // The desktop's log-out through its session manager. Where it lets the
    // program ask, the program asks as for its close button: No ends it
    // without a copy, Cancel cancels the log-out and the program goes on
    // with its changes (kept at its later end on a signal). Where it may
    // not ask, it ends through its shut-down with the changes in an
    // auto-saved copy that the next start offers, and tells the session
    // that it is done before it ends, also from inside a dialog; so too
    // when it is told to die without a save before. It ends by itself,
    // before the session tells it to die.
    void logOutEndsTheProgram_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("dialogOpen");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("offered");
        QTest::newRow("asked, not saved") << QStringLiteral("ask-no") << false << true << false;
        QTest::newRow("asked, cancelled") << QStringLiteral("ask-cancel") << false << false << true;
        QTest::newRow("not to ask") << QStringLiteral("no-ask") << false << true << true;
        QTest::newRow("not to ask, a dialog open") << QStringLiteral("no-ask") << true << true << true;
        QTest::newRow("told to die") << QStringLiteral("die") << false << true << true;
    }
    void logOutEndsTheProgram() {
        QFETCH(QString, way);
        QFETCH(bool, dialogOpen);
        QFETCH(bool, ends);
        QFETCH(bool, offered);
        const bool asks = way.startsWith(QLatin1String("ask"));
        QTemporaryDir tmp;
        SessionManager manager;
        QVERIFY2(manager.listening(), qPrintable(manager.error()));
        XServer server;
        QVERIFY(server.running());
        XDesk desk(server.display());
        QVERIFY(desk.pressesKeys());
        ProgramOnX program(server, tmp.path(), &manager);
        QVERIFY(program.process().waitForStarted(kProgramStartMs));
        QTRY_VERIFY_WITH_TIMEOUT(manager.clientConnected(), kProgramStartMs);
        QVERIFY(NewParts(desk, program.pid()));
        if (dialogOpen) QVERIFY(OpenNewPartsDialog(desk, program.pid()));

        if (way == QLatin1String("die")) {
            manager.die();
        } else {
            manager.logOut(asks);
        }
        if (asks) {
            const unsigned long question = WindowOf(desk, program.pid(), U("保存確認"));
            QVERIFY(question);
            if (way == QLatin1String("ask-no")) {
                PressNo(desk, question);
            } else {
                desk.focus(question);
                desk.press({XK_Escape});
            }
        }
        if (way != QLatin1String("die")) {
            QTRY_VERIFY_WITH_TIMEOUT(manager.saveDone().has_value(), kProgramEndMs);
            QCOMPARE(*manager.saveDone(), ends);
            QCOMPARE(manager.askedToInteract(), asks);
            QCOMPARE(manager.cancelledLogOut(), !ends);
        }
        if (!ends) {
            // It goes on with its changes, and ends on a signal later.
            QVERIFY(WindowOf(desk, program.pid(), U("（変更）")));
            QCOMPARE(program.process().state(), QProcess::Running);
            program.process().terminate();
        }
        QVERIFY2(program.endsWith(0), qPrintable(program.said()));
        QCOMPARE(StoredAbend(), offered ? 1 : 0);
        QCOMPARE(WorkFolders(tmp.path()), QStringList());
        NextStartOffers(offered);
    }

    // A checkpoint of the session (the desktop saves its session, or saves
    // it on a timer) keeps the program running. Where it may ask, the
    // question comes, yes saves the house as 上書き保存 does and no leaves
    // it changed; where it may not, the changes go into a recovery copy,
    // which the next normal end takes away and which a run killed later
    // leaves on offer. Each save is answered as done, and the program takes
    // the next change.
    void checkpointKeepsTheProgram_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("asked, saved") << QStringLiteral("ask-yes");
        QTest::newRow("asked, not saved") << QStringLiteral("ask-no");
        QTest::newRow("not to ask") << QStringLiteral("no-ask");
        QTest::newRow("not to ask, killed later") << QStringLiteral("no-ask-killed");
    }
    void checkpointKeepsTheProgram() {
        QFETCH(QString, way);
        const bool asks = way.startsWith(QLatin1String("ask"));
        QTemporaryDir tmp, files;
        // The house of the user's own (a sample of the installation is
        // saved under a new name).
        const QString house = files.filePath(QStringLiteral("house.vxs"));
        QVERIFY(QFile::copy(ProgramOnX::SampleHouse(), house));
        const QByteArray before = ReadAll(house);
        SessionManager manager;
        QVERIFY2(manager.listening(), qPrintable(manager.error()));
        XServer server;
        QVERIFY(server.running());
        XDesk desk(server.display());
        QVERIFY(desk.pressesKeys());
        ProgramOnX program(server, tmp.path(), &manager, {house});
        QVERIFY(program.process().waitForStarted(kProgramStartMs));
        QTRY_VERIFY_WITH_TIMEOUT(manager.clientConnected(), kProgramStartMs);
        QVERIFY(NewParts(desk, program.pid()));

        manager.checkpoint(asks);
        if (asks) {
            const unsigned long question = WindowOf(desk, program.pid(), U("保存確認"));
            QVERIFY(question);
            if (way == QLatin1String("ask-yes")) {
                desk.focus(question);
                desk.press({XK_Return});
            } else {
                PressNo(desk, question);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(manager.saveDone().has_value(), kProgramEndMs);
        QCOMPARE(*manager.saveDone(), true);
        QCOMPARE(manager.askedToInteract(), asks);
        QVERIFY(!manager.cancelledLogOut());
        // Saved, the house holds the change and the title no longer says
        // that the scene has changed.
        if (way == QLatin1String("ask-yes")) {
            QTRY_VERIFY_WITH_TIMEOUT(ReadAll(house) != before, kProgramEndMs);
            const unsigned long main = WindowOf(desk, program.pid(), QStringLiteral("house.vxs"));
            QTRY_VERIFY_WITH_TIMEOUT(!desk.title(main).contains(U("（変更）")), kProgramEndMs);
        } else {
            QCOMPARE(ReadAll(house), before);
        }
        // A copy only where the program might not ask.
        const QString copy = ListedCopy();
        QCOMPARE(copy.isEmpty(), asks);
        if (!asks) QVERIFY(QFileInfo(copy).isFile());
        // The program runs on: it takes the next change.
        QVERIFY(NewParts(desk, program.pid()));

        if (way == QLatin1String("no-ask-killed")) {
            ::kill(static_cast<pid_t>(program.pid()), SIGKILL);
            QVERIFY(program.process().waitForFinished(kProgramEndMs));
            QCOMPARE(ListedCopy(), copy);
            QCOMPARE(StoredAbend(), 1);
            NextStartOffers(true);
            return;
        }
        // The user's normal end: the checkpoint's copy goes with it.
        const unsigned long main = WindowOf(desk, program.pid(), QStringLiteral("house.vxs"));
        desk.focus(main);
        desk.press({XK_Control_L, XK_q});
        const unsigned long question = WindowOf(desk, program.pid(), U("保存確認"));
        QVERIFY2(question, qPrintable(program.said()));
        PressNo(desk, question);
        QVERIFY2(program.endsWith(0), qPrintable(program.said()));
        QCOMPARE(StoredAbend(), 0);
        QCOMPARE(ListedCopy(), QString());
        if (!asks) QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(WorkFolders(tmp.path()), QStringList());
    }

    // A log-out that may ask while a dialog of the program holds it (the
    // program's windows minimised meanwhile): the program stays and cancels
    // the log-out, and the dialog comes to the front with the program's
    // window, as for the close button, so that the user sees why.
    void logOutShowsWhatHoldsTheProgram() {
        QTemporaryDir tmp;
        SessionManager manager;
        QVERIFY2(manager.listening(), qPrintable(manager.error()));
        XServer server;
        QVERIFY(server.running());
        QVERIFY(server.startWindowManager());
        XDesk desk(server.display());
        QVERIFY(desk.pressesKeys());
        ProgramOnX program(server, tmp.path(), &manager);
        QVERIFY(program.process().waitForStarted(kProgramStartMs));
        QTRY_VERIFY_WITH_TIMEOUT(manager.clientConnected(), kProgramStartMs);
        QVERIFY(NewParts(desk, program.pid()));
        const unsigned long main = WindowOf(desk, program.pid(), QStringLiteral("house.vxs"));
        const unsigned long dialog = OpenNewPartsDialog(desk, program.pid());
        QVERIFY(dialog);
        const auto shown = [&](unsigned long window) {
            const std::vector<unsigned long> windows = desk.windowsOf(program.pid());
            return std::find(windows.begin(), windows.end(), window) != windows.end();
        };
        // Both minimised (the window manager takes them as they come).
        QVERIFY(desk.settle());
        desk.iconify(main);
        desk.iconify(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(main) && !shown(dialog), kProgramEndMs);

        manager.logOut(true);
        QTRY_VERIFY_WITH_TIMEOUT(manager.saveDone().has_value(), kProgramEndMs);
        QCOMPARE(*manager.saveDone(), false);
        QVERIFY(manager.cancelledLogOut());
        // The dialog in front of the program's window, both shown.
        QTRY_VERIFY_WITH_TIMEOUT(shown(main) && shown(dialog) && desk.windowsOf(program.pid()).back() == dialog,
                                 kProgramEndMs);
        QCOMPARE(program.process().state(), QProcess::Running);
        program.process().terminate();
        QVERIFY2(program.endsWith(0), qPrintable(program.said()));
        QCOMPARE(StoredAbend(), 1);
    }
};

QTEST_MAIN(LogOut)
#include "test_log_out.moc"
