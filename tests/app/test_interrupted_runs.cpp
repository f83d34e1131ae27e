#include <QtTest>

#include <QImage>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/sound.h"
#include "platform/vx_binding.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/folder_mount.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "support/small_disk.h"
#include "vxeng_api.h"

// Runs that end without their normal shut-down (killed, crashed, ended by a
// signal while a box of the start waits) and a disk that is full: what is
// left on disk, what the next start reports, and what a save says.
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A process id that no process has (one that ended and was reaped).
pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The program as a process of its own: offscreen, with its own settings
// store (so that it runs as a first instance) and temporary folder.
class Program {
public:
    Program(const QString& tmp, const QString& store, const QStringList& arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("VXENG_USER_SETTINGS"), store);
        env.insert(QStringLiteral("XDG_DATA_HOME"), store + QStringLiteral("-data"));
        env.remove(QStringLiteral("VXENG_MACHINE_SETTINGS"));  // the build's installation
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(DOMORA2_BINARY), arguments);
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    QProcess& process() { return process_; }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }

private:
    QProcess process_;
};

// The work folders in `tmp`.
QStringList WorkFolders(const QString& tmp) {
    return QDir(tmp).entryList({QStringLiteral("domora2-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The folder that appeared in `tmp` beside `before`; empty until one did.
QString NewFolder(const QString& tmp, const QStringList& before) {
    for (const QString& f : WorkFolders(tmp))
        if (!before.contains(f)) return f;
    return QString();
}

// The store's abnormal-end mark as the settings file holds it: 1, 0, or -1
// when the file does not hold it.
int StoredAbend(const QString& store) {
    const QByteArray text = ReadAll(store + QStringLiteral("/settings.txt"));
    if (text.contains("\"SystemAbend\"=dword:00000001")) return 1;
    if (text.contains("\"SystemAbend\"=dword:00000000")) return 0;
    return -1;
}

ino_t InodeOf(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

class InterruptedRuns : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

    QString Store(const QString& name) const { return home_.filePath(name); }

private slots:
    // The work folder of a run that was killed (a save half written in it)
    // and the engine's packing folder of a run that ended are swept by the
    // next start; the folders of runs still going, of other users, of
    // another name and links are left alone.
    void leftWorkFoldersAreSwept() {
        QTemporaryDir tmp, outside;
        const QString precious = outside.filePath(QStringLiteral("precious.txt"));
        {
            QFile f(precious);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }

        // A run killed half way through a save.
        QString killed;
        {
            Program run(tmp.path(), Store(QStringLiteral("killed")));
            QVERIFY(run.process().waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(!(killed = NewFolder(tmp.path(), {})).isEmpty(), 30000);
            QFile half(tmp.filePath(killed + QStringLiteral("/~tvlsave.tmp")));
            QVERIFY(half.open(QIODevice::WriteOnly));
            half.write(QByteArray(1 << 20, 'v'));
            half.close();
            QVERIFY(QFile::link(precious, tmp.filePath(killed + QStringLiteral("/texture.bmp"))));
            ::kill(run.pid(), SIGKILL);
            QVERIFY(run.process().waitForFinished(10000));
        }
        // A run still going.
        Program live(tmp.path(), Store(QStringLiteral("live")));
        QVERIFY(live.process().waitForStarted());
        QString going;
        QTRY_VERIFY_WITH_TIMEOUT(!(going = NewFolder(tmp.path(), {killed})).isEmpty(), 30000);

        // Names of the program's form that are no folder of a run that ended.
        const QString gone = QString::number(GonePid());
        const QDir t(tmp.path());
        QVERIFY(t.mkdir(QStringLiteral("domora2-Ab3dE9")));  // no process id in it
        QVERIFY(t.mkdir(QStringLiteral("domora2x-%1-qqqqqq").arg(gone)));
        QVERIFY(QFile::link(outside.path(), t.filePath(QStringLiteral("domora2-%1-linkto").arg(gone))));
        QFile(t.filePath(QStringLiteral("domora2-%1-afile0").arg(gone))).open(QIODevice::WriteOnly);
        // Held by a run this process cannot see (another process namespace).
        const QString held = QStringLiteral("domora2-%1-locked").arg(gone);
        QVERIFY(t.mkdir(held));
        const int lock = ::open(QFile::encodeName(t.filePath(held)).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        // Another user's (only root can make one).
        const QString foreign = QStringLiteral("domora2-%1-others").arg(gone);
        QVERIFY(t.mkdir(foreign));
        const bool foreignMade = ::chown(QFile::encodeName(t.filePath(foreign)).constData(), 65534, 65534) == 0;
        // The names folder of a run that ended: its links go, not what they
        // lead to.
        const QString names = QStringLiteral("domora2-names-%1-aaaaaa").arg(gone);
        QVERIFY(t.mkdir(names));
        QVERIFY(QFile::link(precious, t.filePath(names + QStringLiteral("/1.bmp"))));
        QVERIFY(QFile::link(outside.path(), t.filePath(names + QStringLiteral("/2"))));
        // The engine's packing folders of picture archives: of a run that
        // ended (its half-made archive in it), of a run still going, and of
        // a name without a process id.
        const QString packed = QStringLiteral("vxpack-%1-abcdef").arg(gone);
        QVERIFY(t.mkdir(packed));
        QVERIFY(WriteFile(t.filePath(packed + QStringLiteral("/brick.lzh")), QByteArray(4096, 'l')));
        QVERIFY(QFile::link(precious, t.filePath(packed + QStringLiteral("/brick.bmp"))));
        const QString packing = QStringLiteral("vxpack-%1-ghijkl").arg(live.pid());
        QVERIFY(t.mkdir(packing));
        QVERIFY(t.mkdir(QStringLiteral("vxpack-Ab3dE9")));

        const QStringList before = WorkFolders(tmp.path());
        Program next(tmp.path(), Store(QStringLiteral("next")));
        QVERIFY(next.process().waitForStarted());
        QString own;
        QTRY_VERIFY_WITH_TIMEOUT(!(own = NewFolder(tmp.path(), before)).isEmpty(), 30000);
        // The sweep runs before the new folder is made.
        QStringList expected = before;
        expected.removeAll(killed);
        expected.removeAll(names);
        if (!foreignMade) {
            expected.removeAll(foreign);
            QVERIFY(t.rmdir(foreign));
        }
        expected << own;
        expected.sort();
        QStringList now = WorkFolders(tmp.path());
        now.sort();
        QCOMPARE(now, expected);
        QVERIFY(now.contains(going));
        QVERIFY(QFileInfo(t.filePath(QStringLiteral("domora2-%1-linkto").arg(gone))).isSymLink());
        QVERIFY(t.exists(QStringLiteral("domora2x-%1-qqqqqq").arg(gone)));
        QVERIFY(QFileInfo(t.filePath(QStringLiteral("domora2-%1-afile0").arg(gone))).isFile());
        QVERIFY(!t.exists(packed));
        QVERIFY(t.exists(packing));
        QVERIFY(t.exists(QStringLiteral("vxpack-Ab3dE9")));
        QCOMPARE(ReadAll(precious), QByteArray("keep me"));
        QVERIFY(QFileInfo(outside.path()).isDir());
        ::close(lock);

        // The runs that go on end normally and take their folders along.
        for (Program* run : {&live, &next}) {
            QCOMPARE(::kill(run->pid(), SIGTERM), 0);
            QVERIFY(run->process().waitForFinished(20000));
            QCOMPARE(run->process().exitCode(), 0);
        }
        QVERIFY(!t.exists(going));
        QVERIFY(!t.exists(own));
    }

    // Neither the sweep at the start nor the removal at the end goes into a
    // mount: the user's folder bound as a left run's folder, inside one or
    // deeper, and a RAM disk mounted as one keep all they hold (a bind
    // mount of the same disk shares the device number of the folder it is
    // mounted in); the rest of such a folder goes, and a left folder
    // without a mount goes whole. So too the run's own work folder at its
    // end.
    void noRemovalEntersAMount() {
        QTemporaryDir tmp, data;
        const QDir t(tmp.path());
        const QString gone = QString::number(GonePid());
        // The user's files in `folder`.
        const auto fill = [](const QString& folder) {
            return QDir().mkpath(folder + QStringLiteral("/notes")) &&
                   WriteFile(folder + QStringLiteral("/plan.txt"), "the user's") &&
                   WriteFile(folder + QStringLiteral("/notes/n.txt"), "the user's too");
        };
        const auto whole = [](const QString& folder) {
            return ReadAll(folder + QStringLiteral("/plan.txt")) == "the user's" &&
                   ReadAll(folder + QStringLiteral("/notes/n.txt")) == "the user's too";
        };
        struct Case {
            const char* name;
            const char* mountAt;  // below the left folder; "" the folder itself
            bool ramDisk;
        };
        const Case cases[] = {{"bound as the folder", "", false},
                              {"bound inside", "/sub", false},
                              {"bound deeper", "/sub/deeper", false},
                              {"a RAM disk as the folder", "", true}};
        // Unmounted before the folders go.
        std::vector<std::unique_ptr<FolderMount>> mounts;
        QStringList left;
        for (const Case& c : cases) {
            const QString folder = t.filePath(QStringLiteral("domora2-%1-mount%2").arg(gone).arg(left.size()));
            const QString mine = data.filePath(QString::number(left.size()));
            left << folder;
            QVERIFY(QDir().mkpath(folder + QLatin1String(c.mountAt)));
            QVERIFY(WriteFile(folder + QStringLiteral("/left.tmp"), "left"));
            QVERIFY(c.ramDisk || fill(mine));
            mounts.push_back(
                std::make_unique<FolderMount>(c.ramDisk ? QString() : mine, folder + QLatin1String(c.mountAt)));
            if (!mounts.back()->mounted()) QSKIP("no folder can be mounted here (needs root)");
            QVERIFY(!c.ramDisk || fill(folder));
        }
        const QString plain = t.filePath(QStringLiteral("domora2-%1-plain0").arg(gone));
        QVERIFY(fill(plain + QStringLiteral("/sub")));

        const QStringList before = WorkFolders(tmp.path());
        Program next(tmp.path(), Store(QStringLiteral("mounts")));
        QVERIFY(next.process().waitForStarted());
        QString own;
        QTRY_VERIFY_WITH_TIMEOUT(!(own = NewFolder(tmp.path(), before)).isEmpty(), 30000);
        // The sweep runs before the new folder is made.
        QVERIFY(!QFileInfo::exists(plain));
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const Case& c = cases[i];
            const QString mounted = left[i] + QLatin1String(c.mountAt);
            QVERIFY2(whole(mounted), c.name);
            if (!c.ramDisk) QVERIFY2(whole(data.filePath(QString::number(i))), c.name);
            // Only the mount was kept.
            if (*c.mountAt) {
                QVERIFY2(!QFileInfo::exists(left[i] + QStringLiteral("/left.tmp")), c.name);
                QCOMPARE(QDir(left[i]).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                         QStringList{QStringLiteral("sub")});
            }
        }

        // The user's folder bound inside the run's own work folder.
        const QString mine = data.filePath(QStringLiteral("own"));
        QVERIFY(fill(mine));
        const QString work = t.filePath(own);
        QVERIFY(QDir().mkpath(work + QStringLiteral("/sub")));
        QVERIFY(WriteFile(work + QStringLiteral("/left.tmp"), "left"));
        FolderMount bound(mine, work + QStringLiteral("/sub"));
        QVERIFY(bound.mounted());
        QCOMPARE(::kill(next.pid(), SIGTERM), 0);
        QVERIFY(next.process().waitForFinished(20000));
        QCOMPARE(next.process().exitCode(), 0);
        QVERIFY(whole(mine));
        QVERIFY(whole(work + QStringLiteral("/sub")));
        QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("sub")});
    }

    // Ended by a signal while a box or panel of the start waits for the
    // user: the shut-down is a normal one, so the next start reports no
    // abnormal end; but while the start tells of the abnormal end of the
    // run before, the copies of that run stay on offer (the user has not
    // had a run since).
    void signalDuringTheStartIsANormalEnd_data() {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("abend");  // the mark the end leaves
        QTest::newRow("start panel") << QStringLiteral("panel") << 0;
        QTest::newRow("start file missing") << QStringLiteral("missing") << 0;
        QTest::newRow("start file not a scene") << QStringLiteral("empty") << 0;
        QTest::newRow("start file cut") << QStringLiteral("cut") << 0;
        QTest::newRow("recovery note") << QStringLiteral("recovery") << 1;
    }
    void signalDuringTheStartIsANormalEnd() {
        QFETCH(QString, stage);
        QFETCH(int, abend);
        QTemporaryDir tmp, files;
        const QString store = Store(QStringLiteral("start-") + stage);
        QStringList arguments;
        if (stage != QLatin1String("panel") && stage != QLatin1String("recovery")) {
            const QString file = files.filePath(QStringLiteral("plan.vxs"));
            if (stage == QLatin1String("cut")) {
                const QByteArray sample =
                    ReadAll(qEnvironmentVariable("VX_RESOURCE_DIR") + QStringLiteral("/sample/house/house.vxs"));
                QVERIFY(sample.size() > 1000);
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(sample.left(sample.size() / 2));
            } else if (stage == QLatin1String("empty")) {
                QFile(file).open(QIODevice::WriteOnly);
            }
            arguments << file;
        }
        if (stage == QLatin1String("recovery")) {
            // A run before was killed: it left the mark, and this start
            // shows the note about it (no start panel before it).
            Program before(tmp.path(), store);
            QVERIFY(before.process().waitForStarted());
            QTRY_COMPARE_WITH_TIMEOUT(StoredAbend(store), 1, 30000);
            ::kill(before.pid(), SIGKILL);
            QVERIFY(before.process().waitForFinished(10000));
            QFile settings(store + QStringLiteral("/settings.txt"));
            QVERIFY(settings.open(QIODevice::ReadWrite));
            QByteArray text = settings.readAll();
            QVERIFY(text.contains("\"WizardMenuShow\"=dword:00000001"));
            text.replace("\"WizardMenuShow\"=dword:00000001", "\"WizardMenuShow\"=dword:00000000");
            settings.resize(0);
            settings.write(text);
        }
        const ino_t stored = InodeOf(store + QStringLiteral("/settings.txt"));
        Program run(tmp.path(), store, arguments);
        QVERIFY(run.process().waitForStarted());
        // The start stores what it has (the mark among it) before it waits
        // for the user.
        QTRY_VERIFY_WITH_TIMEOUT(InodeOf(store + QStringLiteral("/settings.txt")) != stored &&
                                     StoredAbend(store) == 1,
                                 30000);
        QCOMPARE(WorkFolders(tmp.path()).size(), 1);
        QTest::qWait(200);
        QCOMPARE(run.process().state(), QProcess::Running);
        QCOMPARE(::kill(run.pid(), SIGTERM), 0);
        QVERIFY(run.process().waitForFinished(20000));
        QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process().exitCode(), 0);
        QCOMPARE(StoredAbend(store), abend);
        QCOMPARE(WorkFolders(tmp.path()), QStringList());
    }

    // A run that ended abnormally leaves its auto-saved copy offered in the
    // File menu of the next start. Opened from there, the copy is unsaved
    // work: the title marks it changed, and closing, New and Open ask to
    // save it. Kept unsaved (Cancel), it is still offered, until this run's
    // own auto-save moves it down the list.
    void recoveredCopyIsUnsavedWork() {
        QTemporaryDir install;
        SettingsSandbox box;
        WriteInstallation(box, install.path());
        Plt::ScriptedModalForms forms;  // the first start's start panel
        Plt::RecordedSounds sounds;
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        const auto start = [] {
            ResetAppState();
            auto w = std::make_unique<MainWindow>();
            FileDialogs() = {};
            w->load({});
            return w;
        };
        const auto item = [](int index) {
            return qobject_cast<QAction*>(Ui()[Ctl("AutoSaveFile", index)].object());
        };

        // A run auto-saves its scene of two parts, not saved by the user.
        QString copy, caption;
        {
            Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::No});  // quit without saving
            std::unique_ptr<MainWindow> w = start();
            for (int i = 0; i < 2; ++i) {
                const int32_t model = Vxi_CreateModel();
                Vxi_CreateShape(model, 2);
                Vxi_AddModel(Vxi_CreateChildParts(0), model);
            }
            g_mai.g_docModified = 1;
            AutoSave().g_autoSaveDue = 1;
            Utl_AutoSave();
            QCOMPARE(int(AutoSave().g_autoSaveDue), 0);
            {
                setstore::Key files("Files");
                copy = files.path("AutoSaveFile0");
                caption = Utl_AutoSaveCaption(setstore::TrimBlanks(files.text("AutoSaveDate0")),
                                              setstore::TrimBlanks(files.text("AutoSaveTime0")));
            }
            QVERIFY(QFileInfo(copy).isFile());
            QVERIFY(w->quitProgram());
            QCOMPARE(boxes.asked().size(), 1);
        }
        // The program runs again and is killed.
        const QString store = box.path() + QStringLiteral("/user");
        QCOMPARE(StoredAbend(store), 0);
        {
            QTemporaryDir tmp;
            Program killed(tmp.path(), store);
            QVERIFY(killed.process().waitForStarted());
            QTRY_COMPARE_WITH_TIMEOUT(StoredAbend(store), 1, 30000);
            ::kill(killed.pid(), SIGKILL);
            QVERIFY(killed.process().waitForFinished(10000));
        }

        // The next start tells of the abnormal end and offers the copy.
        Plt::ScriptedMessageBoxes boxes;
        std::unique_ptr<MainWindow> w = start();
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].title, U("データの復旧"));
        QAction* offered = item(0);
        QVERIFY(offered && offered->isVisible() && offered->isEnabled());
        QCOMPARE(offered->text(), caption);
        offered->trigger();
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        QCOMPARE(g_mai.g_docPath, QString());
        QVERIFY2(w->windowTitle().contains(U("（変更）")), qPrintable(w->windowTitle()));

        // Closing, New and Open ask to save it; Cancel keeps it as it is.
        struct Road {
            const char* command;
            const char* question;
        };
        const Road roads[] = {{"QuitMenu", "終了する前に変更を保存しますか？"},
                              {"InitMenu", "ファイルを開く前に、変更を保存しますか？"},
                              {"OpenMenu", "ファイルを開く前に、変更を保存しますか？"}};
        int browsed = 0;
        FileDialogs().qvmFileSelect = [&](QvmFileChoice&, int16_t, int16_t) {
            ++browsed;
            return int16_t(0);
        };
        for (const Road& road : roads) {
            const qsizetype before = boxes.asked().size();
            boxes.push(Plt::MsgAnswer::Cancel);
            QVERIFY(Ui().commands().run(QString::fromLatin1(road.command), -1));
            QCOMPARE(boxes.asked().size(), before + 1);
            QCOMPARE(boxes.asked().last().text, U(road.question));
            QVERIFY(!w->ended());
            QCOMPARE(Vxi_GetChildPartsNum(0), 2);
            QCOMPARE(int(g_mai.g_docModified), 1);
            QVERIFY(offered->isVisible());
        }
        QCOMPARE(browsed, 0);

        // This run's first auto-save moves the copy down one place.
        AutoSave().g_autoSaveDue = 1;
        Utl_AutoSave();
        QVERIFY(!offered->isVisible());
        QVERIFY(item(1)->isVisible());
        QCOMPARE(item(1)->text(), caption);
        QCOMPARE(setstore::Key("Files").path("AutoSaveFile1"), copy);
        QVERIFY(QFileInfo(copy).isFile());

        FileDialogs() = {};
        boxes.push(Plt::MsgAnswer::No);
        QVERIFY(w->quitProgram());
        w.reset();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // Ctrl+S of a scene whose work folder lies on a disk that is full, or
    // that the changed scene would fill: the save goes beside the file
    // (whose disk has room) and says nothing. A save the system refuses
    // wherever it goes (a limit on the size of files) leaves the file saved
    // before whole, and its box names the user's file and the cause in the
    // file's folder, never the save's temporary file.
    void refusedSaveNamesFileAndCause_data() {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("cause");  // empty: saved
        QTest::newRow("work folder's disk filled by the scene") << QStringLiteral("fills") << QString();
        QTest::newRow("work folder's disk full before") << QStringLiteral("full") << QString();
        QTest::newRow("file size limit") << QStringLiteral("limit") << U("には、これほど大きなファイルを書き込めないためです。");
    }
    void refusedSaveNamesFileAndCause() {
        QFETCH(QString, refusal);
        QFETCH(QString, cause);
        std::unique_ptr<SmallDisk> disk;
        if (refusal != QLatin1String("limit")) {
            disk = std::make_unique<SmallDisk>(2 << 20);
            if (!disk->mounted()) QSKIP("no small file system can be mounted here (needs root)");
        }
        QTemporaryDir files, install;
        SettingsSandbox box;
        WriteInstallation(box, install.path());
        Plt::ScriptedModalForms forms;  // the first start's start panel
        Plt::RecordedSounds sounds;
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        const QByteArray tmpBefore = qgetenv("TMPDIR");
        if (disk) qputenv("TMPDIR", QFile::encodeName(disk->path()));
        auto w = std::make_unique<MainWindow>();
        {
            Plt::ScriptedMessageBoxes quiet;
            FileDialogs() = {};
            w->load({});
        }
        const QString work = QDir::cleanPath(g_mai.g_workDir);
        const QString tmp = QFileInfo(work).absolutePath();
        if (disk) QCOMPARE(tmp, disk->path());

        // A scene saved with its textures carried inside.
        const QString plan = files.filePath(QStringLiteral("plan.vxs"));
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            r.file = plan;
            r.textureChoice = 1;
            return int16_t(1);
        };
        {
            Plt::ScriptedMessageBoxes quiet;
            QCOMPARE(int(Mai_WriteQvFile(1)), 0);
            QVERIFY(quiet.asked().isEmpty());
        }
        FileDialogs().qvFileInput = nullptr;
        const QByteArray saved = ReadAll(plan);
        QVERIFY(!saved.isEmpty());

        // Changed: a photograph-like texture (it does not pack) larger than
        // the room, or a second box and no room left at all.
        if (refusal == QLatin1String("full")) {
            QVERIFY(Vxi_CreateShape(model, 2) >= 0);
            QVERIFY(FillUp(disk->path() + QStringLiteral("/filler")));
        } else {
            QImage noise(1000, 1000, QImage::Format_RGB888);
            QRandomGenerator random(8);
            for (int y = 0; y < noise.height(); ++y)
                random.fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), 750);
            const QString texture = files.filePath(QStringLiteral("stone.bmp"));
            QVERIFY(noise.save(texture, "BMP"));
            QVERIFY(QFileInfo(texture).size() > (2 << 20));
            const vxb::EngineText name(texture);
            const int32_t tex = Vxi_CreateTexture(name.c_str());
            QVERIFY(tex >= 0);
            QCOMPARE(Vxi_SetShapeTexture(model, 0, tex), 0);
        }
        g_mai.g_docModified = 1;
        {
            Plt::ScriptedMessageBoxes boxes;
            {
                std::unique_ptr<FileSizeLimit> limit;
                if (refusal == QLatin1String("limit")) limit = std::make_unique<FileSizeLimit>(2 << 20);
                QCOMPARE(int(Mai_WriteQvFile(0)), cause.isEmpty() ? 0 : -1);
            }
            if (cause.isEmpty()) {
                QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            } else {
                QCOMPARE(boxes.asked().size(), 1);
                const QString text = boxes.asked()[0].text;
                QCOMPARE(text, U("「") + plan + U("」を保存できませんでした。\nフォルダ「") + files.path() + U("」") +
                                   cause);
            }
        }
        if (cause.isEmpty()) {
            // The changed scene: its thumbnail, then its data, carrying the
            // new texture.
            const QByteArray now = ReadAll(plan);
            QVERIFY(now != saved);
            QCOMPARE(int(g_mai.g_docModified), 0);
            const vxb::EngineText name(plan);
            int32_t width = 0, height = 0, bits = 0, offset = 0;
            QVERIFY(Vxi_GetBmpSize(name.c_str(), &width, &height, &bits, &offset) >= 0);
            QVERIFY(Vxi_GetFileComment(name.c_str(), offset, nullptr, nullptr) >= 0);
            if (refusal == QLatin1String("fills"))
                QVERIFY(now.contains(ReadAll(files.filePath(QStringLiteral("stone.bmp")))));
        } else {
            QCOMPARE(ReadAll(plan), saved);
            QCOMPARE(int(g_mai.g_docModified), 1);
        }
        QCOMPARE(g_mai.g_docPath, plan);
        QCOMPARE(QDir(files.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("plan.vxs")} +
                     (refusal == QLatin1String("full") ? QStringList() : QStringList{QStringLiteral("stone.bmp")}));
        QCOMPARE(QDir(work).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

        if (disk) QFile::remove(disk->path() + QStringLiteral("/filler"));
        g_mai.g_docModified = 0;
        {
            Plt::ScriptedMessageBoxes yes({Plt::MsgAnswer::Yes});
            QVERIFY(w->quitProgram());
        }
        w.reset();
        if (tmpBefore.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", tmpBefore);
    }

    // A file opened while a scene is open is read once into a folder of
    // its own in the work folder first, which goes afterwards: without
    // going into a mount, so that the user's folder bound there keeps all
    // it holds, and the file opens.
    void theTrialReadEntersNoMount() {
        QTemporaryDir files, install, data;
        SettingsSandbox box;
        WriteInstallation(box, install.path());
        Plt::ScriptedModalForms forms;  // the first start's start panel
        Plt::RecordedSounds sounds;
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        auto w = std::make_unique<MainWindow>();
        {
            Plt::ScriptedMessageBoxes quiet;
            FileDialogs() = {};
            w->load({});
        }
        // A scene saved; then one more parts in it, not saved.
        const QString plan = files.filePath(QStringLiteral("plan.vxs"));
        for (int i = 0; i < 2; ++i) {
            const int32_t model = Vxi_CreateModel();
            Vxi_CreateShape(model, 2);
            Vxi_AddModel(Vxi_CreateChildParts(0), model);
            if (i > 0) break;
            FileDialogs().qvFileInput = [&](QvFileRequest& r) {
                r.file = plan;
                return int16_t(1);
            };
            Plt::ScriptedMessageBoxes quiet;
            QCOMPARE(int(Mai_WriteQvFile(1)), 0);
            QVERIFY(quiet.asked().isEmpty());
        }
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        g_mai.g_docModified = 1;

        QVERIFY(WriteFile(data.filePath(QStringLiteral("plan.txt")), "the user's"));
        const QString bound = g_mai.g_workDir + QStringLiteral("trial/data");
        QVERIFY(QDir().mkpath(bound));
        {
            FolderMount mount(data.path(), bound);
            if (!mount.mounted()) QSKIP("no folder can be mounted here (needs root)");
            FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t drag, int16_t) {
                if (drag != 0) return int16_t(0);
                c.folder = files.path() + u'/';
                c.fileName = QStringLiteral("plan.vxs");
                c.dataOffset = fil::LeadingBitmapSize(plan);
                return int16_t(1);
            };
            Plt::ScriptedMessageBoxes no({Plt::MsgAnswer::No});  // save the changes first: no
            QVERIFY(Ui().commands().run(QStringLiteral("OpenMenu"), -1));
            QCOMPARE(ReadAll(bound + QStringLiteral("/plan.txt")), QByteArray("the user's"));
        }
        QCOMPARE(ReadAll(data.filePath(QStringLiteral("plan.txt"))), QByteArray("the user's"));
        QCOMPARE(g_mai.g_docPath, plan);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);

        FileDialogs() = {};
        g_mai.g_docModified = 0;
        {
            Plt::ScriptedMessageBoxes yes({Plt::MsgAnswer::Yes});
            QVERIFY(w->quitProgram());
        }
        w.reset();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
};

QTEST_MAIN(InterruptedRuns)
#include "test_interrupted_runs.moc"
