#include <QtTest>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "dialogs/dir_new_form.h"
#include "dialogs/prn_printers.h"
#include "mainwindow/main_window.h"
#include "materials/clr_color_table.h"
#include "materials/col_main_form.h"
#include "materials/pal_name_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/file_bytes.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/small_disk.h"
#include "support/walk_path.h"
#include "vxeng_api.h"

// A run of this program given to a child process (the test's own program,
// started with kChildRole set) halts at the first rename of a hidden file
// in the folder kHaltFolder names to a name there that is not hidden, or,
// with kHaltName set, at the first rename of anything to that name in the
// folder: it is killed there, or stopped (and so still runs, holding what
// it holds) when kHaltSignal is "STOP". That is the step between a write's
// temporary file, or an output's stand-in, and its target.
namespace {
constexpr char kChildRole[] = "VX_TEST_KILLED_RUN";
constexpr char kHaltFolder[] = "VX_TEST_HALT_AT_RENAME_INTO";
constexpr char kHaltName[] = "VX_TEST_HALT_AT_RENAME_TO";
constexpr char kHaltSignal[] = "VX_TEST_HALT_SIGNAL";

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string FolderOf(const char* path) {
    const std::string p(path);
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}
}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    static const std::string halt = Variable(kHaltFolder);
    static const std::string haltName = Variable(kHaltName);
    static const int haltSignal = Variable(kHaltSignal) == "STOP" ? SIGSTOP : SIGKILL;
    if (!halt.empty() && from && to && FolderOf(to) == halt &&
        (haltName.empty() ? FolderOf(from) == halt && std::string(from).compare(halt.size() + 1, 1, ".") == 0 &&
                                std::string(to).compare(halt.size() + 1, 1, ".") != 0
                          : std::string(to) == halt + '/' + haltName))
        ::raise(haltSignal);
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Every entry of `folder`, hidden ones too, sorted.
QStringList Entries(const QString& folder) {
    QStringList all = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    all.sort();
    return all;
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// The entries of `folder` named as the temporary files of process `pid`
// are: ".vxtmp-<pid>-" and six characters.
QStringList TemporariesOf(const QString& folder, qint64 pid) {
    const QRegularExpression form(QStringLiteral("^\\.vxtmp-%1-.{6}$").arg(pid));
    return Entries(folder).filter(form);
}

// The entries of `folder` named as the stand-in folders of process `pid`:
// ".vxdir-<pid>-" and six characters.
QStringList StandInFoldersOf(const QString& folder, qint64 pid) {
    const QRegularExpression form(QStringLiteral("^\\.vxdir-%1-.{6}$").arg(pid));
    return Entries(folder).filter(form);
}

// A process id that no process has (one that ended and was reaped).
pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The state letter of a process ('T' while stopped); 0 when it has none.
char ProcessState(qint64 pid) {
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

// The main window with a box in the scene and the perspective area drawn;
// null when it could not be shown or has no work folder.
MainWindow* SceneWindow() {
    std::unique_ptr<MainWindow> w(ShowFreshMainWindow(QSize(900, 700)));
    if (!w || !w->makeWorkFolder()) return nullptr;
    FileDialogs() = {};
    const int32_t model = Vxi_CreateModel();
    Vxi_CreateShape(model, 2);
    Vxi_AddModel(Vxi_CreateChildParts(0), model);
    Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
    Drw_RedrawAll();
    Cmd_SetEditState(1);
    return w.release();
}

// Answers a file dialog with `file` once and cancels it after.
template <class Request>
std::function<int16_t(Request&)> Once(const QString& file, std::function<void(Request&)> more = nullptr) {
    auto shown = std::make_shared<int>(0);
    return [file, shown, more](Request& r) -> int16_t {
        if (++*shown > 1) return 0;
        r.file = file;
        if (more) more(r);
        return 1;
    };
}

// The compression dialog of a recording: its first choice.
void AcceptCompression(QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click(); }

// The PDF printer chosen in the print dialog.
void PrintToPdf(QDialog& d) {
    auto* printers = d.findChild<QComboBox*>(QStringLiteral("PrinterCombo"));
    printers->setCurrentIndex(printers->findText(Prn::PdfPrinterName()));
    d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
}

// Runs the output or save command `command` ("WriteMenu_1": a menu array's
// item) with its file dialog answered by `file`; the boxes and forms it
// shows are answered by the caller's scripts.
bool RunWrite(const QString& command, const QString& file, Plt::ScriptedModalForms& forms) {
    FileDialogSlots& d = FileDialogs();
    if (command == QLatin1String("ImageWriteMenu")) d.bmpFileInput = Once<BmpFileRequest>(file);
    if (command == QLatin1String("VrmlWrite")) d.wrlFileInput = Once<WrlFileRequest>(file);
    if (command == QLatin1String("RayWriteMenu")) d.rayFileInput = Once<RayFileRequest>(file);
    if (command == QLatin1String("XFileWriteMenu")) d.xFileInput = Once<XFileRequest>(file);
    if (command.startsWith(QLatin1String("WriteMenu"))) d.qvFileInput = Once<QvFileRequest>(file);
    if (command == QLatin1String("PrintPersMenu")) {
        d.pdfFileInput = Once<PdfFileRequest>(file);
        forms.push(PrintToPdf);
    }
    if (command == QLatin1String("AVIOutputMenu")) {
        const int32_t path = TwoKeyWalkPath();
        d.aviFileInput = Once<AviFileRequest>(file, [path](AviFileRequest& r) {
            r.walkPath = path;
            r.startTime = 0;
            r.endTime = 0.6;
            r.framesPerSecond = 5;
            r.width = 160;
            r.height = 120;
        });
        forms.push(AcceptCompression);
    }
    const qsizetype cut = command.indexOf(u'_');
    return Ui().commands().run(command.left(cut), cut < 0 ? -1 : command.mid(cut + 1).toInt());
}

// The child's part: a run that records a video ("video"), saves its scene
// ("save") or runs the output command `role` as `target` and halts (see
// kHaltFolder) before the write's temporary file or stand-in takes the
// target's name. Its box wears a texture, whose picture an output copies
// beside its file. Returns only when it did not halt.
int KilledRun(const QString& role, const QString& target) {
    SettingsSandbox box;
    QTemporaryDir install;
    WriteInstallation(box, install.path());
    Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    if (Vxi_Initialize() != 0) return 2;
    std::unique_ptr<MainWindow> w(SceneWindow());
    if (!w) return 3;
    const QString picture = install.filePath(QStringLiteral("wood.bmp"));
    QImage wood(8, 8, QImage::Format_RGB32);
    wood.fill(QColor(150, 90, 40));
    if (!wood.save(picture, "BMP")) return 5;
    const vxb::EngineText pictureName(picture);
    const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
    if (Vxi_SetShapeTexture(model, 0, Vxi_CreateTexture(pictureName.c_str())) != 0) return 6;
    Vxi_CalcShapeTexture(model, 0);
    Plt::ScriptedMessageBoxes boxes;
    Plt::ScriptedModalForms forms;
    const QString command = role == QLatin1String("video")  ? QStringLiteral("AVIOutputMenu")
                            : role == QLatin1String("save") ? QStringLiteral("WriteMenu_1")
                                                            : role;
    RunWrite(command, target, forms);
    return 4;
}

// A run of the child's part, ended by a kill when this goes.
class ChildRun {
public:
    // With `atTarget` the run halts as its file takes the target's name.
    ChildRun(const QString& role, const QString& target, const char* signal, const QString& tmp, bool atTarget = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildRole), role);
        env.insert(QLatin1String(kHaltFolder), QFileInfo(target).absolutePath());
        if (atTarget) env.insert(QLatin1String(kHaltName), QFileInfo(target).fileName());
        env.insert(QLatin1String(kHaltSignal), QLatin1String(signal));
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("VX_TEST_CHILD_TARGET"), target);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QCoreApplication::applicationFilePath(), {});
        if (process_.waitForStarted(60000)) pid_ = process_.processId();
    }
    ~ChildRun() { end(); }
    void end() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(pid_), SIGKILL);
        process_.waitForFinished(30000);
    }
    QProcess& process() { return process_; }
    // Kept after the run ended (0 when it did not start).
    qint64 pid() const { return pid_; }

private:
    QProcess process_;
    qint64 pid_ = 0;
};

}  // namespace

// Temporary files that writes leave beside their targets when their run is
// killed half way, and the writes that remove them: every write into a
// folder, of any kind, first removes what runs that are gone left there,
// and never a file a run still at work holds or a file of another name.
class LeftTemporaries : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    QTemporaryDir install_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> out_;

private slots:
    void initTestCase() {
        box_ = std::make_unique<SettingsSandbox>();
        WriteInstallation(*box_, install_.path());
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        QCOMPARE(Vxi_Initialize(), 0);
    }
    void cleanupTestCase() {
        Vxi_SetMessageHandler(nullptr, nullptr);
        Vxi_Terminate();
        Vxi_TerminateDraw();
        box_.reset();
    }
    void init() {
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(SceneWindow());
        QVERIFY(w_);
        out_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        out_.reset();
    }

    // A save onto another file system killed between its copy and its
    // rename, and a video killed as its recording ends, leave their
    // temporary files (the save's of the scene's size) beside their
    // targets. The next write into the folder of another kind removes
    // them, a picture the save's and a scene save the video's, while a
    // video still being written keeps its file, and names of other forms
    // stay, whatever they are.
    void killedRunsLeaveWhatTheNextWriteRemoves() {
        SmallDisk disk(64 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        const QString folder = disk.path();
        QTemporaryDir childTmp, outside;

        // Names of other forms, one of them held locked by a run this
        // process cannot see, and another user's.
        const QString gone = QString::number(GonePid());
        const QString precious = outside.filePath(QStringLiteral("precious.txt"));
        QVERIFY(WriteFile(precious, "keep me"));
        const QStringList others = {QStringLiteral(".vxtmp-%1-abcde").arg(gone),
                                    QStringLiteral(".vxtmp-%1-abcdef.avi").arg(gone),
                                    QStringLiteral(".vxtmp-%1abcdef").arg(gone),
                                    QStringLiteral(".vxtmp--abcdef"),
                                    QStringLiteral("vxtmp-%1-abcdef").arg(gone),
                                    QStringLiteral(".~domora2-abcdef"),
                                    QStringLiteral(".vxtmp-%1-locked").arg(gone)};
        for (const QString& name : others) QVERIFY(WriteFile(folder + u'/' + name, "not a left file"));
        const int lock = ::open(QFile::encodeName(folder + u'/' + others.last()).constData(), O_RDONLY);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        QVERIFY(QDir(folder).mkdir(QStringLiteral(".vxtmp-%1-folder").arg(gone)));
        QVERIFY(QFile::link(precious, folder + QStringLiteral("/.vxtmp-%1-linkto").arg(gone)));
        const QString foreign = folder + QStringLiteral("/.vxtmp-%1-others").arg(gone);
        QVERIFY(WriteFile(foreign, "another user's"));
        if (::chown(QFile::encodeName(foreign).constData(), 65534, 65534) != 0) QVERIFY(QFile::remove(foreign));
        // Names of the stand-in folders' form that are no such folder of a
        // gone run of this user, or hold what is not the user's: a file, a
        // folder of the wrong length, a link to a folder, another user's
        // folder, one a run holds locked, and one with another user's file
        // in it (that file stays, with the folder).
        QVERIFY(WriteFile(folder + QStringLiteral("/.vxdir-%1-abcdef").arg(gone), "not a left folder"));
        QVERIFY(QDir(folder).mkdir(QStringLiteral(".vxdir-%1-abcde").arg(gone)));
        QVERIFY(QDir(outside.path()).mkdir(QStringLiteral("shown")));
        const QString shown = outside.filePath(QStringLiteral("shown/precious.txt"));
        QVERIFY(WriteFile(shown, "keep me too"));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("shown")),
                            folder + QStringLiteral("/.vxdir-%1-linkto").arg(gone)));
        const QString foreignFolder = folder + QStringLiteral("/.vxdir-%1-others").arg(gone);
        QVERIFY(QDir().mkdir(foreignFolder));
        QVERIFY(WriteFile(foreignFolder + QStringLiteral("/output.x"), "another user's"));
        const bool otherUser = ::chown(QFile::encodeName(foreignFolder).constData(), 65534, 65534) == 0;
        if (!otherUser) QVERIFY(QDir(foreignFolder).removeRecursively());
        const QString lockedFolder = folder + QStringLiteral("/.vxdir-%1-locked").arg(gone);
        QVERIFY(QDir().mkdir(lockedFolder));
        QVERIFY(WriteFile(lockedFolder + QStringLiteral("/output.x"), "a run's"));
        const int folderLock = ::open(QFile::encodeName(lockedFolder).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(folderLock >= 0);
        QCOMPARE(::flock(folderLock, LOCK_EX | LOCK_NB), 0);
        const QString mixed = folder + QStringLiteral("/.vxdir-%1-mixed0").arg(gone);
        QVERIFY(QDir().mkpath(mixed + QStringLiteral("/output")));
        QVERIFY(WriteFile(mixed + QStringLiteral("/output/theirs.bmp"), "another user's picture"));
        if (otherUser)
            QCOMPARE(::chown(QFile::encodeName(mixed + QStringLiteral("/output/theirs.bmp")).constData(), 65534, 65534), 0);
        else
            QVERIFY(QDir(mixed).removeRecursively());
        const QStringList kept = Entries(folder);

        // A video written while a save runs: stopped as its file is about
        // to take the video's name, so it holds its file still.
        ChildRun video(QStringLiteral("video"), folder + QStringLiteral("/walk.avi"), "STOP", childTmp.path());
        QVERIFY(video.pid() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessState(video.pid()) == 'T' || video.process().state() == QProcess::NotRunning,
                                 120000);
        QCOMPARE(ProcessState(video.pid()), 'T');
        const QStringList recording = TemporariesOf(folder, video.pid());
        QVERIFY2(recording.size() == 1, qPrintable(Entries(folder).join(u' ')));
        QCOMPARE(ReadAll(folder + u'/' + recording[0]).left(4), QByteArray("RIFF"));

        // The save is killed as its file is to take the target's name: the
        // file, the thumbnail its work folder (on the system's temporary
        // disk) keeps and the scene behind it, stays beside the target.
        ChildRun save(QStringLiteral("save"), folder + QStringLiteral("/plan.vxs"), "KILL", childTmp.path());
        QVERIFY(save.pid() > 0);
        QVERIFY(save.process().waitForFinished(120000));
        QCOMPARE(save.process().exitStatus(), QProcess::CrashExit);
        const QStringList saving = TemporariesOf(folder, save.pid());
        QVERIFY2(saving.size() == 1, qPrintable(Entries(folder).join(u' ')));
        const QStringList work = QDir(childTmp.path()).entryList({QStringLiteral("domora2-%1-*").arg(save.pid())},
                                                                 QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(work.size(), 1);
        const QByteArray thumbnail = ReadAll(childTmp.filePath(work[0] + QStringLiteral("/~tvlsave.tmp")));
        QVERIFY(thumbnail.startsWith("BM"));
        const QByteArray scene = ReadAll(folder + u'/' + saving[0]);
        QVERIFY(scene.size() > thumbnail.size() + 1000);
        QVERIFY(scene.startsWith(thumbnail));
        QCOMPARE(Entries(folder), Sorted(kept + recording + saving));

        // A picture: the save's file goes, the video's stays.
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        QVERIFY(RunWrite(QStringLiteral("ImageWriteMenu"), folder + QStringLiteral("/view.bmp"), forms));
        QCOMPARE(Entries(folder), Sorted(kept + recording + QStringList{QStringLiteral("view.bmp")}));

        // The video killed: a scene save takes its file.
        video.end();
        QCOMPARE(Entries(folder), Sorted(kept + recording + QStringList{QStringLiteral("view.bmp")}));
        QVERIFY(RunWrite(QStringLiteral("WriteMenu_1"), folder + QStringLiteral("/house.vxs"), forms));
        QCOMPARE(g_mai.g_docPath, folder + QStringLiteral("/house.vxs"));
        QCOMPARE(Entries(folder), Sorted(kept + QStringList{QStringLiteral("house.vxs"), QStringLiteral("view.bmp")}));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        QCOMPARE(ReadAll(precious), QByteArray("keep me"));
        QCOMPARE(ReadAll(shown), QByteArray("keep me too"));
        QCOMPARE(ReadAll(lockedFolder + QStringLiteral("/output.x")), QByteArray("a run's"));
        if (otherUser) {
            QCOMPARE(ReadAll(foreignFolder + QStringLiteral("/output.x")), QByteArray("another user's"));
            QCOMPARE(ReadAll(mixed + QStringLiteral("/output/theirs.bmp")), QByteArray("another user's picture"));
        }
        ::close(lock);
        ::close(folderLock);
    }

    // An output whose name the engine cannot take goes through a stand-in
    // beside it (a DirectX or render file in a stand-in folder with its
    // pictures, a VRML world in a stand-in file), and a video through a
    // file of its own, until it takes its name. A run killed at that
    // moment leaves its stand-in; the next write into the folder removes it,
    // while a run still at work there keeps its own until it is killed too.
    void killedStandInsGoWithTheNextWrite_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");  // how the stand-in file begins
        QTest::newRow("DirectX") << "XFileWriteMenu" << U("家\U0001F3E0.x") << "xof 0302txt";
        QTest::newRow("render file") << "RayWriteMenu" << U("家\U0001F3E0.qvb") << "#RAY";
        QTest::newRow("VRML") << "VrmlWrite" << U("家\U0001F3E0.wrl") << "#VRML V2.0";
        QTest::newRow("video") << "AVIOutputMenu" << "walk.avi" << "RIFF";
    }
    void killedStandInsGoWithTheNextWrite() {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, content);
        const QString folder = out_->filePath(QStringLiteral("outputs"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteFile(folder + QStringLiteral("/plan.txt"), "a file of the user's"));
        const QStringList before = Entries(folder);
        QTemporaryDir childTmp;

        // What a run leaves at the moment its stand-in takes the target's
        // name: one stand-in, holding the output (and, in a folder, the
        // picture copied beside it).
        auto standInOf = [&](qint64 pid) -> QString {
            const QStringList files = TemporariesOf(folder, pid), folders = StandInFoldersOf(folder, pid);
            if (files.size() + folders.size() != 1) {
                qWarning() << "left:" << Entries(folder);
                return QString();
            }
            if (!folders.isEmpty()) {
                const QString inside = folder + u'/' + folders[0];
                const QString file = QStringLiteral("output.") + QFileInfo(name).suffix();
                if (!ReadAll(inside + u'/' + file).startsWith(content.toUtf8())) return QString();
                if (name.endsWith(QLatin1String(".x")) &&
                    !ReadAll(inside + QStringLiteral("/output/wood.bmp")).startsWith("BM"))
                    return QString();
                return folders[0];
            }
            return ReadAll(folder + u'/' + files[0]).startsWith(content.toUtf8()) ? files[0] : QString();
        };

        // A run still at work (stopped at that moment), and one killed there.
        ChildRun live(command, folder + u'/' + name, "STOP", childTmp.path(), true);
        QVERIFY(live.pid() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessState(live.pid()) == 'T' || live.process().state() == QProcess::NotRunning,
                                 120000);
        QCOMPARE(ProcessState(live.pid()), 'T');
        const QString liveStandIn = standInOf(live.pid());
        QVERIFY(!liveStandIn.isEmpty());
        ChildRun killed(command, folder + u'/' + name, "KILL", childTmp.path(), true);
        QVERIFY(killed.pid() > 0);
        QVERIFY(killed.process().waitForFinished(120000));
        QCOMPARE(killed.process().exitStatus(), QProcess::CrashExit);
        const QString killedStandIn = standInOf(killed.pid());
        QVERIFY(!killedStandIn.isEmpty());
        QCOMPARE(Entries(folder), Sorted(before + QStringList{liveStandIn, killedStandIn}));

        // A picture written there: the killed run's stand-in goes, the live
        // run's stays.
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        QVERIFY(RunWrite(QStringLiteral("ImageWriteMenu"), folder + QStringLiteral("/view.bmp"), forms));
        QCOMPARE(Entries(folder), Sorted(before + QStringList{liveStandIn, QStringLiteral("view.bmp")}));
        QCOMPARE(standInOf(live.pid()), liveStandIn);

        // That run killed too: the next write takes its stand-in.
        live.end();
        QVERIFY(RunWrite(QStringLiteral("ImageWriteMenu"), folder + QStringLiteral("/view2.bmp"), forms));
        QCOMPARE(Entries(folder),
                 Sorted(before + QStringList{QStringLiteral("view.bmp"), QStringLiteral("view2.bmp")}));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        QCOMPARE(ReadAll(folder + QStringLiteral("/plan.txt")), QByteArray("a file of the user's"));
    }

    // A run killed as its output's stand-in folder takes the output's name
    // leaves that folder beside the house. The next start of the program
    // sweeps it from the folders it knows writes go to (that of the file it
    // opens, those of the recent files, the one the scene file dialogs last
    // showed, the auto-saved copies' folder), before anything waits for the
    // user; the folder of a run still at work there, the other files a run
    // left and names of that form that are no such folder of a gone run of
    // this user stay, and so does what a link among them leads to.
    void killedRunsFoldersGoAtTheNextStart_data() {
        QTest::addColumn<QString>("known");  // how the start knows the folder
        QTest::newRow("the file the start opens") << "opened";
        QTest::newRow("a recent file") << "recent";
        QTest::newRow("the dialogs' last folder") << "dialog";
        QTest::newRow("the auto-saved copies' folder") << "autosave";
    }
    void killedRunsFoldersGoAtTheNextStart() {
        QFETCH(QString, known);
        const QString folder =
            known == QLatin1String("autosave") ? QDir::cleanPath(Utl_AutoSaveDir()) : out_->filePath(U("zoë дом"));
        QVERIFY(QDir().mkpath(folder));
        const QString house = folder + QStringLiteral("/house.vxs");
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        // Saved, and so the newest of the recent files; where the start is
        // to know the folder otherwise, the list is emptied.
        QVERIFY(RunWrite(QStringLiteral("WriteMenu_1"), house, forms));
        QCOMPARE(g_mai.g_docPath, house);
        if (known == QLatin1String("dialog") || known == QLatin1String("autosave")) {
            QVERIFY(setstore::DeleteKeyTree("Files"));
            setstore::DeleteKeyTree("Directories");
        }
        if (known == QLatin1String("dialog")) QCOMPARE(setstore::Key("Directories").setPath("LastQvmPath", folder), 0);

        QTemporaryDir childTmp;
        // A DirectX output whose name the engine cannot take goes through a
        // stand-in folder: one run stopped and one killed as theirs take the
        // output's name.
        const QString output = folder + U("/家\U0001F3E0.x");
        ChildRun live(QStringLiteral("XFileWriteMenu"), output, "STOP", childTmp.path(), true);
        QVERIFY(live.pid() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessState(live.pid()) == 'T' || live.process().state() == QProcess::NotRunning,
                                 120000);
        QCOMPARE(ProcessState(live.pid()), 'T');
        ChildRun killed(QStringLiteral("XFileWriteMenu"), output, "KILL", childTmp.path(), true);
        QVERIFY(killed.pid() > 0);
        QVERIFY(killed.process().waitForFinished(120000));
        QCOMPARE(killed.process().exitStatus(), QProcess::CrashExit);
        const QStringList liveFolder = StandInFoldersOf(folder, live.pid());
        const QStringList killedFolder = StandInFoldersOf(folder, killed.pid());
        QCOMPARE(liveFolder.size(), 1);
        QCOMPARE(killedFolder.size(), 1);
        QVERIFY(QFileInfo::exists(folder + u'/' + killedFolder[0] + QStringLiteral("/output.x")));
        // Names of that form that are no folder of a gone run of this user,
        // and a temporary file a killed run left.
        const QString gone = QString::number(GonePid());
        QTemporaryDir outside;
        QVERIFY(WriteFile(outside.filePath(QStringLiteral("precious.txt")), "keep me"));
        QVERIFY(WriteFile(folder + QStringLiteral("/.vxdir-%1-abcdef").arg(gone), "a file of that name"));
        QVERIFY(WriteFile(folder + QStringLiteral("/.vxtmp-%1-abcdef").arg(gone), "a left temporary file"));
        for (const QString& name : {QStringLiteral(".vxdir-%1-abcde"), QStringLiteral(".vxdirx-%1-abcdef"),
                                    QStringLiteral("vxdir-%1-abcdef"), QStringLiteral("domora2-%1-abcdef")})
            QVERIFY(WriteFile(folder + u'/' + name.arg(gone) + QStringLiteral("/inside.txt"), "kept"));
        QVERIFY(QFile::link(outside.path(), folder + QStringLiteral("/.vxdir-%1-linkto").arg(gone)));
        // Held by a run this process cannot see (another process namespace).
        const QString locked = folder + QStringLiteral("/.vxdir-%1-locked").arg(gone);
        QVERIFY(WriteFile(locked + QStringLiteral("/output.x"), "a run's"));
        const int lock = ::open(QFile::encodeName(locked).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        const QString theirs = folder + QStringLiteral("/.vxdir-%1-others").arg(gone);
        QVERIFY(WriteFile(theirs + QStringLiteral("/output.x"), "another user's"));
        if (::chown(QFile::encodeName(theirs).constData(), 65534, 65534) != 0) QVERIFY(QDir(theirs).removeRecursively());

        QStringList kept = Entries(folder);
        kept.removeAll(killedFolder[0]);

        // The program started on a store of its own given the house to
        // open, or on this test's settings.
        QTemporaryDir programTmp, store;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), programTmp.path());
        env.remove(QStringLiteral("VXENG_MACHINE_SETTINGS"));  // the build's installation
        const bool opened = known == QLatin1String("opened");
        if (opened) env.insert(QStringLiteral("VXENG_USER_SETTINGS"), store.path());
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(DOMORA2_BINARY), opened ? QStringList{house} : QStringList());
        QVERIFY(program.waitForStarted(60000));
        // Waited for as QTRY would, without its second wait on a failure
        // (every row that fails would wait three times as long).
        const QString left = folder + u'/' + killedFolder[0];
        const QDeadlineTimer deadline(60000);
        while (QFileInfo::exists(left) && program.state() == QProcess::Running && !deadline.hasExpired())
            QTest::qWait(20);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(!QFileInfo::exists(left));
        // Ended by a signal, after the start's sweep (which runs whole
        // before the start goes on to anything the signal is taken in).
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(Entries(folder), kept);
        QCOMPARE(ReadAll(locked + QStringLiteral("/output.x")), QByteArray("a run's"));
        QCOMPARE(ReadAll(outside.filePath(QStringLiteral("precious.txt"))), QByteArray("keep me"));
        ::close(lock);
        live.end();
    }

    // Every write into a folder removes first what runs that are gone left
    // there: the temporary file of a process that no longer runs, and one
    // named after this process that nothing holds (an earlier run that had
    // the same process id); a file another process that runs may be
    // writing, and one this run holds, stay. In a folder whose name the
    // engine can only take through an alias.
    void everyWriteRemovesWhatGoneRunsLeft_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("name");  // the file or folder written
        QTest::newRow("picture") << "ImageWriteMenu" << "view.bmp";
        QTest::newRow("save as") << "WriteMenu_1" << "plan.vxs";
        QTest::newRow("save over the open file") << "WriteMenu_0" << "plan.vxs";
        QTest::newRow("level saved as parts") << "WriteMenu_2" << "part.vxs";
        QTest::newRow("VRML") << "VrmlWrite" << "house.wrl";
        QTest::newRow("render file") << "RayWriteMenu" << "house.qvb";
        QTest::newRow("DirectX") << "XFileWriteMenu" << "house.x";
        QTest::newRow("video") << "AVIOutputMenu" << "walk.avi";
        QTest::newRow("PDF print") << "PrintPersMenu" << "house.pdf";
        QTest::newRow("colour file") << "colour file" << "blue.qvc";
        QTest::newRow("new folder") << "new folder" << "neu";
        QTest::newRow("palette tab") << "palette tab" << "";
    }
    void everyWriteRemovesWhatGoneRunsLeft() {
        QFETCH(QString, road);
        QFETCH(QString, name);
        const QString folder = out_->filePath(U("zoë дом 🏠"));
        QVERIFY(QDir().mkpath(folder));
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        if (road == QLatin1String("WriteMenu_0")) {
            // The open file saved before: it is written over.
            QVERIFY(RunWrite(QStringLiteral("WriteMenu_1"), folder + u'/' + name, forms));
            QCOMPARE(g_mai.g_docPath, folder + u'/' + name);
        }
        const QStringList before = Entries(folder);

        const QString self = QString::number(::getpid());
        const QString dead = QStringLiteral(".vxtmp-%1-dead00").arg(GonePid());
        const QString mine = QStringLiteral(".vxtmp-%1-mine00").arg(self);
        const QString held = QStringLiteral(".vxtmp-%1-held00").arg(self);
        const QString live = QStringLiteral(".vxtmp-1-live00");  // the first process runs
        for (const QString& n : {dead, mine, held, live}) QVERIFY(WriteFile(folder + u'/' + n, "left"));
        const int lock = ::open(QFile::encodeName(folder + u'/' + held).constData(), O_RDONLY);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);

        if (road == QLatin1String("colour file")) {
            Clr_LoadColorList();
            forms.push([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click(); });
            QVERIFY(Col_MainForm::OpenFilePalette(0, folder, name));
        } else if (road == QLatin1String("new folder")) {
            forms.push([name](QDialog& d) {
                d.findChild<QLineEdit*>(QStringLiteral("NewName"))->setText(name);
                d.findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
            });
            QString made;
            Dir_NewForm::SetNewDirName(folder, made, w_.get());
            QCOMPARE(made, name);
        } else if (road == QLatin1String("palette tab")) {
            forms.push([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("OkCmd"))->click(); });
            QCOMPARE(int(Pal_NameForm::Execute(1, folder + QStringLiteral("/x"))), 1);
        } else {
            QVERIFY(RunWrite(road, folder + u'/' + name, forms));
        }
        ::close(lock);
        // A video ends with its box; nothing else says anything.
        for (const Plt::MessageRequest& r : boxes.asked())
            QVERIFY2(road == QLatin1String("AVIOutputMenu") && r.text == U("ビデオ出力が終了しました。"), qPrintable(r.text));

        QStringList now = Entries(folder);
        QVERIFY2(!now.contains(dead) && !now.contains(mine), qPrintable(now.join(u' ')));
        QVERIFY(now.contains(held) && now.contains(live));
        for (const QString& n : before) QVERIFY2(now.contains(n), qPrintable(n));
        // What the write made: its file (and a folder of images beside
        // it), a new folder, or the palette tab's folder.
        for (const QString& n : before + QStringList{held, live, name}) now.removeAll(n);
        if (road == QLatin1String("palette tab")) {
            QCOMPARE(now.size(), 1);
            QVERIFY(QFileInfo::exists(folder + u'/' + now[0] + QStringLiteral("/tabname.txt")));
        } else {
            QVERIFY(QFileInfo::exists(folder + u'/' + name));
            QVERIFY2(now.isEmpty() || now == QStringList{QFileInfo(name).completeBaseName()}, qPrintable(now.join(u' ')));
        }
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString role = qEnvironmentVariable(kChildRole);
    if (!role.isEmpty()) return KilledRun(role, qEnvironmentVariable("VX_TEST_CHILD_TARGET"));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    LeftTemporaries test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_left_temporaries.moc"
