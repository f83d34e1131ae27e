#include <QtTest>

#include <QAction>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/sound.h"
#include "platform/vx_binding.h"
#include "support/installation.h"
#include "support/session_manager.h"
#include "support/settings_sandbox.h"
#include "support/x_desk.h"
#include "support/x_server.h"
#include "vxeng_api.h"

// The key symbols (XK_...) the desk presses.
#include <X11/keysym.h>

// A log-out on an X11 desktop ends the program from outside: the desktop's
// session manager asks it to save itself and end (where the desktop lets it
// ask, it asks as for its close button; where not, it keeps the changes in
// an auto-saved copy and ends), or tells it to die, or the X server goes
// away under it before anything is said. The program runs as a process of
// its own on an X server of the test's, on the sample house, and the change
// is made through its real window (a new parts level); the next start must
// offer the changes that were not saved.
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The name the dialog of a new parts level proposes.
constexpr char kNewParts[] = "新規パーツ";

// Generous bounds for a busy machine.
constexpr int kStartMs = 120000;
constexpr int kEndMs = 60000;

// The program on the sample house, on `server`, with the settings and data
// folder of the test's sandbox and a temporary folder of its own; one of the
// session of `manager` when given.
class Program {
public:
    Program(const XServer& server, const QString& tmp, const SessionManager* manager = nullptr) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.remove(QStringLiteral("SESSION_MANAGER"));
        if (manager) {
            env.insert(QStringLiteral("SESSION_MANAGER"), manager->address());
            // No cookie of another session is offered to it.
            env.insert(QStringLiteral("ICEAUTHORITY"), tmp + QStringLiteral("/none"));
        }
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(DOMORA2_BINARY),
                       {qEnvironmentVariable("VX_RESOURCE_DIR") + QStringLiteral("/sample/house/house.vxs")});
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kEndMs);
        }
    }
    QProcess& process() { return process_; }
    qint64 pid() const { return process_.processId(); }
    // Whether it ended with `code` (and not on a signal) within the bound.
    bool endsWith(int code) {
        if (!QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, kEndMs)) return false;
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == code;
    }

private:
    QProcess process_;
};

// A window of the process whose title holds `text`, once one shows; 0 when
// none came.
unsigned long WindowOf(const XDesk& desk, qint64 pid, const QString& text) {
    unsigned long found = 0;
    (void)QTest::qWaitFor(
        [&] {
            for (unsigned long w : desk.shownWindowsOf(pid))
                if (desk.title(w).contains(text)) found = w;
            return found != 0;
        },
        kStartMs);
    return found;
}

// The main window of the program once it has opened the sample house.
unsigned long MainWindowOf(const XDesk& desk, qint64 pid) { return WindowOf(desk, pid, QStringLiteral("house.vxs")); }

// A new parts level made in the program's main window, under the name its
// dialog proposes (Ctrl+H, Enter): true once the window's title says that
// the scene has changed. Without `made`, the dialog is cancelled (Escape):
// true once it has gone, nothing changed.
bool NewParts(const XDesk& desk, qint64 pid, bool made = true) {
    const unsigned long main = MainWindowOf(desk, pid);
    if (!main) return false;
    desk.focus(main);
    desk.press({XK_Control_L, XK_h});
    const unsigned long dialog = WindowOf(desk, pid, U("新規パーツの作成"));
    if (!dialog) return false;
    desk.focus(dialog);
    if (made) {
        desk.press({XK_Return});
        return WindowOf(desk, pid, U("（変更）")) != 0;
    }
    desk.press({XK_Escape});
    const auto shown = [&] {
        const std::vector<unsigned long> windows = desk.shownWindowsOf(pid);
        return std::find(windows.begin(), windows.end(), dialog) != windows.end();
    };
    return QTest::qWaitFor([&] { return !shown(); }, kStartMs) && !desk.title(main).contains(U("（変更）"));
}

// The work folders of runs in `tmp`.
QStringList WorkFolders(const QString& tmp) {
    return QDir(tmp).entryList({QStringLiteral("domora2-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

int StoredAbend() { return setstore::Key("Environment").number("SystemAbend", -1); }

// The parts directly below the top level named as a new parts level is.
int NewPartsLevels() {
    int found = 0;
    for (int32_t i = 0, n = Vxi_GetChildPartsNum(0); i < n; ++i) {
        QString name;
        vxb::GetPartsName(Vxi_GetChildPartsIndex(0, i), &name);
        if (name == U(kNewParts)) ++found;
    }
    return found;
}

}  // namespace

class LogOut : public QObject {
    Q_OBJECT
    QTemporaryDir install_;
    std::unique_ptr<SettingsSandbox> box_;

    // The next start, in this process: with `offered`, it tells of the
    // abnormal end and its first auto-saved copy holds the new parts level,
    // opened as unsaved work; without, it says nothing and offers no copy.
    void nextStartOffers(bool offered) {
        Plt::ScriptedModalForms forms;  // the start panel
        Plt::RecordedSounds sounds;
        Plt::ScriptedMessageBoxes boxes;
        ResetAppState();
        auto w = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w->load({});
        auto* copy = qobject_cast<QAction*>(Ui()[Ctl("AutoSaveFile", 0)].object());
        QVERIFY(copy);
        if (!offered) {
            QVERIFY(boxes.asked().isEmpty());
            QVERIFY(!copy->isVisible());
        } else {
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(boxes.asked()[0].title, U("データの復旧"));
            QVERIFY(copy->isVisible() && copy->isEnabled());
            copy->trigger();
            QCOMPARE(NewPartsLevels(), 1);
            QVERIFY2(w->windowTitle().contains(U("（変更）")), qPrintable(w->windowTitle()));
        }
        // Ends without saving the copy.
        boxes.push(offered ? Plt::MsgAnswer::No : Plt::MsgAnswer::Yes);
        QVERIFY(w->quitProgram());
    }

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
        Program program(server, tmp.path());
        QVERIFY(program.process().waitForStarted(kStartMs));
        {
            // The desk's own connection goes before the server does.
            XDesk desk(server.display());
            QVERIFY(desk.pressesKeys());
            // Unchanged, the dialog is opened and cancelled: the program has
            // started and drawn when it answers.
            QVERIFY(NewParts(desk, program.pid(), changed));
        }

        server.end();
        const bool ended = program.endsWith(1);
        const QString said = QString::fromLocal8Bit(program.process().readAllStandardError());
        QVERIFY2(ended, qPrintable(said));
        const QString copy = setstore::Key("Files").path("AutoSaveFile0");
        QCOMPARE(copy.isEmpty(), !changed);
        if (changed) {
            QVERIFY(QFileInfo(copy).isFile());
            QVERIFY2(said.contains(U("自動保存ファイル「") + copy + U("」に保存しました。")), qPrintable(said));
        }
        QCOMPARE(StoredAbend(), changed ? 1 : 0);
        QCOMPARE(WorkFolders(tmp.path()), QStringList());
        nextStartOffers(changed);
    }

    // The desktop's log-out through its session manager. Where it lets the
    // program ask, the program asks as for its close button: No ends it
    // without a copy, Cancel cancels the log-out and the program goes on
    // with its changes (kept at its later end on a signal). Where it may
    // not ask, it ends through its shut-down with the changes in an
    // auto-saved copy that the next start offers; so too when it is told to
    // die without a save before. It ends by itself, before the session
    // tells it to die.
    void logOutEndsTheProgram_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("offered");
        QTest::newRow("asked, not saved") << QStringLiteral("ask-no") << true << false;
        QTest::newRow("asked, cancelled") << QStringLiteral("ask-cancel") << false << true;
        QTest::newRow("not to ask") << QStringLiteral("no-ask") << true << true;
        QTest::newRow("told to die") << QStringLiteral("die") << true << true;
    }
    void logOutEndsTheProgram() {
        QFETCH(QString, way);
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
        Program program(server, tmp.path(), &manager);
        QVERIFY(program.process().waitForStarted(kStartMs));
        QTRY_VERIFY_WITH_TIMEOUT(manager.clientConnected(), kStartMs);
        QVERIFY(NewParts(desk, program.pid()));

        if (way == QLatin1String("die")) {
            manager.die();
        } else {
            manager.logOut(asks);
        }
        if (asks) {
            const unsigned long question = WindowOf(desk, program.pid(), U("保存確認"));
            QVERIFY(question);
            desk.focus(question);
            // The buttons are Yes (the default, with the focus), No and
            // Cancel.
            if (way == QLatin1String("ask-no")) {
                desk.press({XK_Tab});
                desk.press({XK_space});
            } else {
                desk.press({XK_Escape});
            }
        }
        if (way != QLatin1String("die")) {
            QTRY_VERIFY_WITH_TIMEOUT(manager.saveDone().has_value(), kEndMs);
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
        QVERIFY(program.endsWith(0));
        QCOMPARE(StoredAbend(), offered ? 1 : 0);
        QCOMPARE(WorkFolders(tmp.path()), QStringList());
        nextStartOffers(offered);
    }
};

QTEST_MAIN(LogOut)
#include "test_log_out.moc"
