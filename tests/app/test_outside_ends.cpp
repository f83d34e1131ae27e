#include <QtTest>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/mount.h>

#include "core/autosave.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "support/file_bytes.h"
#include "support/folder_mount.h"
#include "support/installation.h"
#include "support/next_start.h"
#include "support/open_hold.h"
#include "support/program_on_x.h"
#include "support/session_manager.h"
#include "support/settings_sandbox.h"
#include "support/small_disk.h"
#include "support/x_desk.h"
#include "support/x_server.h"
#include "vxeng_api.h"

// The key symbols (XK_...) the desk presses.
#include <X11/keysym.h>

// Ends of the program that are not its user's: a termination signal, the
// end of the session, the X server gone. However they come, alone or one
// over the other, no window waits, the changes go into a copy with what can
// be kept wherever one of the user's folders takes it, the copy keeps a
// name of its own, the next start offers it, and a later start runs on its
// own. The program runs as a process of its own on an X server of the
// test's and is changed through its real window.
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The copy the settings in force list first.
QString ListedCopy() { return setstore::Key("Files").path("AutoSaveFile0"); }

// The copy the settings file of the store `store` lists first.
QString ListedCopyIn(const QString& store) {
    static const QRegularExpression kEntry(QStringLiteral("\"AutoSaveFile0\"=sz:\"([^\"]*)\""));
    return kEntry.match(QString::fromLocal8Bit(ReadAll(store + QStringLiteral("/settings.txt")))).captured(1);
}

// The new parts levels of the scene file `file` (named as the dialog of a
// new level proposes, numbered or not), read by the engine in this process;
// -1 when it does not read.
int LevelsIn(const QString& file) {
    Vxi_Terminate();
    if (Vxi_Initialize() != 0) return -1;
    const vxb::EnginePath name(file);
    // A level made while another is shown goes below it.
    const std::function<int(int32_t)> levelsBelow = [&](int32_t parts) {
        int found = 0;
        for (int32_t i = 0, n = Vxi_GetChildPartsNum(parts); i < n; ++i) {
            const int32_t child = Vxi_GetChildPartsIndex(parts, i);
            QString level;
            vxb::GetPartsName(child, &level);
            found += (level.startsWith(U("新規パーツ")) ? 1 : 0) + levelsBelow(child);
        }
        return found;
    };
    const int levels = Vxi_LoadFile(-1, name.c_str(), nullptr, 0, nullptr) >= 0 ? levelsBelow(0) : -1;
    Vxi_Terminate();
    return levels;
}

// A house of one box whose face shows the picture `picture` (a file beside
// it, which the house names and does not carry), saved as `house` behind a
// thumbnail, as the program saves one.
bool MakeHouseNaming(const QString& house, const QString& picture) {
    QImage bricks(16, 16, QImage::Format_RGB888);
    bricks.fill(Qt::darkRed);
    if (!bricks.save(picture, "BMP") || !bricks.save(house, "BMP")) return false;
    const auto thumbnail = static_cast<int32_t>(QFileInfo(house).size());
    Vxi_Terminate();
    if (Vxi_Initialize() != 0) return false;
    const int32_t model = Vxi_CreateModel();
    const vxb::EnginePath texture(picture);
    const int32_t tex = Vxi_CreateTexture(texture.c_str());
    const bool built = Vxi_CreateShape(model, 2) >= 0 && Vxi_AddModel(Vxi_CreateChildParts(0), model) >= 0 &&
                       tex >= 0 && Vxi_SetShapeTexture(model, 0, tex) == 0;
    const vxb::EnginePath file(house);
    const bool saved = built && Vxi_SaveFile(0, file.c_str(), "", thumbnail, 0) == 0;
    Vxi_Terminate();
    return saved;
}

}  // namespace

class OutsideEnds : public QObject {
    Q_OBJECT
    QTemporaryDir install_;
    std::unique_ptr<SettingsSandbox> box_;

    QString autoSaveFolder() const { return box_->dataHome() + QStringLiteral("/domora2/autosave"); }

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

    // A signal or the display gone with unsaved changes, where the
    // auto-save folder cannot take the copy (something else in its place,
    // its disk full or read-only) or a picture the house names has left the
    // disk: no box waits, the program ends, the copy goes with what it can
    // carry into the auto-save folder or else into the recovery folder,
    // standard error says where and what it lacks or what could not be
    // kept, and the next start offers it.
    void anEndKeepsWhatItCan_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("signal");  // 0: the display goes
        QTest::addColumn<QString>("kept");  // the folder of the copy: "autosave", "recovery", "" none
        QTest::newRow("a file in the folder's place, SIGTERM") << QStringLiteral("file") << int(SIGTERM)
                                                               << QStringLiteral("recovery");
        QTest::newRow("the folder's disk full, SIGHUP") << QStringLiteral("full") << int(SIGHUP)
                                                        << QStringLiteral("recovery");
        QTest::newRow("the folder read-only, the display gone") << QStringLiteral("read-only") << 0
                                                                << QStringLiteral("recovery");
        QTest::newRow("a picture of the house gone, SIGTERM") << QStringLiteral("picture") << int(SIGTERM)
                                                              << QStringLiteral("autosave");
        QTest::newRow("no folder takes it, SIGINT") << QStringLiteral("nowhere") << int(SIGINT) << QString();
    }
    void anEndKeepsWhatItCan() {
        QFETCH(QString, obstacle);
        QFETCH(int, signal);
        QFETCH(QString, kept);
        QTemporaryDir tmp, files, state;
        std::unique_ptr<SmallDisk> disk;
        std::unique_ptr<FolderMount> mount;
        QString dataHome = box_->dataHome();
        if (obstacle == QLatin1String("full")) {
            disk = std::make_unique<SmallDisk>(1 << 20);
            if (!disk->mounted()) QSKIP("no small file system can be mounted here (needs root)");
            dataHome = disk->path();
        }
        const QString folder = dataHome + QStringLiteral("/domora2/autosave");
        const QString recovery = state.path() + QStringLiteral("/domora2/recovery");
        QVERIFY(QDir().mkpath(folder));
        if (obstacle == QLatin1String("read-only")) {
            mount = std::make_unique<FolderMount>(folder, folder);
            if (!mount->mounted()) QSKIP("no folder can be mounted here (needs root)");
        }
        // The house: the sample, or one that names a picture beside it.
        QString house = ProgramOnX::SampleHouse();
        const QString picture = files.filePath(QStringLiteral("bricks.bmp"));
        if (obstacle == QLatin1String("picture")) {
            house = files.filePath(QStringLiteral("plan.vxs"));
            QVERIFY(MakeHouseNaming(house, picture));
        }
        const QString title = QFileInfo(house).fileName();

        XServer server;
        QVERIFY(server.running());
        ProgramOnX program(server, tmp.path(), nullptr, {house},
                           {{QStringLiteral("XDG_DATA_HOME"), dataHome},
                            {QStringLiteral("XDG_STATE_HOME"), state.path()}});
        QVERIFY(program.process().waitForStarted(kProgramStartMs));
        {
            // The desk's own connection goes before the server does.
            XDesk desk(server.display());
            QVERIFY(desk.pressesKeys());
            QVERIFY(NewParts(desk, program.pid(), title));
        }
        // The obstacle comes while the program runs.
        if (obstacle == QLatin1String("file") || obstacle == QLatin1String("nowhere")) {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(WriteFile(folder, "not a folder"));
        }
        if (obstacle == QLatin1String("nowhere")) QVERIFY(WriteFile(recovery, "not a folder"));
        if (obstacle == QLatin1String("full")) QVERIFY(FillUp(disk->path() + QStringLiteral("/filler")));
        if (obstacle == QLatin1String("read-only")) QVERIFY(mount->setReadOnly(true));
        if (obstacle == QLatin1String("picture")) QVERIFY(QFile::remove(picture));

        if (signal != 0) QCOMPARE(::kill(static_cast<pid_t>(program.pid()), signal), 0);
        else server.end();
        QVERIFY2(program.endsWith(signal != 0 ? 0 : 1), qPrintable(program.said()));
        const QString said = program.said();
        QCOMPARE(StoredAbend(), 1);
        QCOMPARE(WorkFolders(tmp.path()), QStringList());
        const QString copy = ListedCopy();
        if (kept.isEmpty()) {
            QCOMPARE(copy, QString());
            QVERIFY2(said.contains(U("変更を保存できませんでした。")), qPrintable(said));
            QVERIFY2(said.contains(recovery), qPrintable(said));
            return;
        }
        QCOMPARE(QFileInfo(copy).absolutePath(), kept == QLatin1String("recovery") ? recovery : folder);
        QVERIFY(QFileInfo(copy).isFile());
        QVERIFY2(said.contains(U("自動保存ファイル「") + copy + U("」に保存しました。")), qPrintable(said));
        // What could not be kept is named: the folder that could not take
        // the copy, or the picture it goes without.
        QVERIFY2(said.contains(kept == QLatin1String("recovery") ? folder : picture), qPrintable(said));
        if (mount) QVERIFY(mount->setReadOnly(false));
        NextStartOffers(true);
    }

    // A second end that is not the user's leaves the mark of the abnormal
    // end as the first set it: the display gone while the copy of a signal
    // is being written (the usual log-out ends the X server and signals the
    // programs at once), or a signal, the display gone or the session's end
    // while the start tells of an abnormal end before. The next start
    // offers the copy.
    void aSecondEndKeepsTheOffer_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("the display gone during a signal's copy") << QStringLiteral("signal-display");
        QTest::newRow("a signal while the start tells of the copy") << QStringLiteral("told-signal");
        QTest::newRow("the display gone while the start tells of the copy") << QStringLiteral("told-display");
        QTest::newRow("the session's end while the start tells of the copy") << QStringLiteral("told-die");
    }
    void aSecondEndKeepsTheOffer() {
        QFETCH(QString, way);
        QTemporaryDir tmp;
        QVERIFY(QDir().mkpath(autoSaveFolder()));
        {
            XServer server;
            QVERIFY(server.running());
            ProgramOnX program(server, tmp.path());
            QVERIFY(program.process().waitForStarted(kProgramStartMs));
            {
                XDesk desk(server.display());
                QVERIFY(desk.pressesKeys());
                QVERIFY(NewParts(desk, program.pid()));
            }
            if (way == QLatin1String("signal-display")) {
                // The signal's copy waits at its first file while the
                // server goes.
                OpenHold hold(autoSaveFolder(), program.pid());
                if (!hold.marked()) QSKIP("the opens of another process cannot be held here (needs root)");
                QCOMPARE(::kill(static_cast<pid_t>(program.pid()), SIGTERM), 0);
                QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), kProgramEndMs);
                server.end();
                hold.release();
                QVERIFY2(program.ends(), qPrintable(program.said()));
            } else {
                server.end();
                QVERIFY2(program.endsWith(1), qPrintable(program.said()));
            }
        }
        const QString copy = ListedCopy();
        QVERIFY(QFileInfo(copy).isFile());
        QCOMPARE(StoredAbend(), 1);

        if (way.startsWith(QLatin1String("told"))) {
            SessionManager manager;
            QVERIFY2(manager.listening(), qPrintable(manager.error()));
            XServer server;
            QVERIFY(server.running());
            ProgramOnX program(server, tmp.path(), &manager);
            QVERIFY(program.process().waitForStarted(kProgramStartMs));
            QTRY_VERIFY_WITH_TIMEOUT(manager.clientConnected(), kProgramStartMs);
            {
                XDesk desk(server.display());
                QVERIFY(desk.pressesKeys());
                QVERIFY(WindowOf(desk, program.pid(), U("データの復旧")));
            }
            if (way == QLatin1String("told-signal")) QCOMPARE(::kill(static_cast<pid_t>(program.pid()), SIGTERM), 0);
            else if (way == QLatin1String("told-display")) server.end();
            else manager.die();
            QVERIFY2(program.ends(), qPrintable(program.said()));
            QCOMPARE(ListedCopy(), copy);
        }
        QCOMPARE(StoredAbend(), 1);
        NextStartOffers(true);
    }

    // From the moment its end begins the program takes no more files from
    // later starts: the display of a changed program goes, and while it
    // writes its copy the program is started again with a file (on the
    // next display). That start opens its own window with the file; the
    // first program ends with its copy kept.
    void aStartDuringAnEndRunsOnItsOwn() {
        QTemporaryDir tmp, tmpNext, files, runtime;
        QVERIFY(QDir().mkpath(autoSaveFolder()));
        const QString other = files.filePath(QStringLiteral("other.vxs"));
        QVERIFY(QFile::copy(ProgramOnX::SampleHouse(), other));
        // The user's runtime folder, where a running program listens for
        // later starts.
        const std::map<QString, QString> user{{QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()}};
        auto server = std::make_unique<XServer>();
        QVERIFY(server->running());
        ProgramOnX ending(*server, tmp.path(), nullptr, {ProgramOnX::SampleHouse()}, user);
        QVERIFY(ending.process().waitForStarted(kProgramStartMs));
        {
            XDesk desk(server->display());
            QVERIFY(desk.pressesKeys());
            QVERIFY(NewParts(desk, ending.pid()));
        }
        OpenHold hold(autoSaveFolder(), ending.pid());
        if (!hold.marked()) QSKIP("the opens of another process cannot be held here (needs root)");
        server.reset();
        // Its copy waits at its first file.
        QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), kProgramEndMs);

        XServer next;
        QVERIFY(next.running());
        XDesk desk(next.display());
        QVERIFY(desk.pressesKeys());
        ProgramOnX start(next, tmpNext.path(), nullptr, {other}, user);
        QVERIFY(start.process().waitForStarted(kProgramStartMs));
        // It tells of the run before (whose start left the mark), then opens
        // the file.
        const unsigned long told = WindowOf(desk, start.pid(), U("データの復旧"));
        QVERIFY2(told, qPrintable(start.said()));
        desk.focus(told);
        desk.press({XK_Return});
        QVERIFY2(WindowOf(desk, start.pid(), QStringLiteral("other.vxs")), qPrintable(start.said()));

        hold.release();
        QVERIFY2(ending.endsWith(1), qPrintable(ending.said()));
        QVERIFY(QFileInfo(ListedCopy()).isFile());
        QCOMPARE(start.process().state(), QProcess::Running);
        start.process().terminate();
        QVERIFY2(start.endsWith(0), qPrintable(start.said()));
    }

    // Two programs, each with its settings of its own, lose their display
    // together and write their copies into one data folder, which holds
    // copies of other programs for every second of the minutes to come:
    // each copy keeps a name of its own, holds its own house, and no other
    // copy is written over.
    void copiesOfOneMomentKeepTheirNames() {
        QTemporaryDir tmp, otherTmp, otherStore;
        const QString folder = autoSaveFolder();
        QVERIFY(QDir().mkpath(folder));
        const QDateTime now = QDateTime::currentDateTime();
        QStringList others;
        for (int s = -5; s < 600; ++s) {
            others << folder + u'/' + Utl_AutoSaveFileName(now.addSecs(s));
            QVERIFY(WriteFile(others.last(), "another house"));
        }
        XServer server;
        QVERIFY(server.running());
        ProgramOnX first(server, tmp.path());
        ProgramOnX second(server, otherTmp.path(), nullptr, {ProgramOnX::SampleHouse()},
                          {{QStringLiteral("VXENG_USER_SETTINGS"), otherStore.path()}});
        QVERIFY(first.process().waitForStarted(kProgramStartMs));
        QVERIFY(second.process().waitForStarted(kProgramStartMs));
        {
            XDesk desk(server.display());
            QVERIFY(desk.pressesKeys());
            QVERIFY(NewParts(desk, first.pid()));
            for (int i = 0; i < 2; ++i) QVERIFY(NewParts(desk, second.pid()));
        }
        server.end();
        QVERIFY2(first.endsWith(1), qPrintable(first.said()));
        QVERIFY2(second.endsWith(1), qPrintable(second.said()));

        const QString firstCopy = ListedCopy(), secondCopy = ListedCopyIn(otherStore.path());
        QVERIFY(QFileInfo(firstCopy).isFile());
        QVERIFY(QFileInfo(secondCopy).isFile());
        QVERIFY(firstCopy != secondCopy);
        for (const QString& copy : others) QCOMPARE(ReadAll(copy), QByteArray("another house"));
        QCOMPARE(LevelsIn(firstCopy), 1);
        QCOMPARE(LevelsIn(secondCopy), 2);
    }
};

QTEST_MAIN(OutsideEnds)
#include "test_outside_ends.moc"
