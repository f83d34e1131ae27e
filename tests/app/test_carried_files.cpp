// Pictures and sounds that scene and parts files carry: every load takes
// them out into a place of its own, so that each part keeps its own files
// in the views, in every save and in every output; no save names a file
// that only this run's work folder holds; and nothing is taken out where
// the user's own files lie, not even when there is no temporary folder.
// Some checks run in processes of their own (this test program run again
// for one of the halves below, which skip in a plain run): a fresh run
// opens what was saved, and a run without a usable temporary folder opens
// and imports files that carry pictures and sounds.
#include <QtTest>

#include <QAction>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <tuple>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/mai_shared.h"
#include "core/mai_work_folder.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "core/install_info.h"
#include "core/utl_stored_names.h"
#include "dialogs/prt_common.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/prt_allocate_form.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "materials/pal_palette.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "platform/vx_binding.h"
#include "support/auto_save_tick.h"
#include "support/box_texts.h"
#include "support/carried_files.h"
#include "support/file_bytes.h"
#include "support/no_temporary_folder.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

namespace {

// The half a process runs, the folder of the test's files, and the file
// the half opens with the kind of its opening.
const char kRole[] = "VX_CARRIED_FILES_ROLE";
const char kRoot[] = "VX_CARRIED_FILES_ROOT";
const char kFile[] = "VX_CARRIED_FILES_FILE";
const char kKind[] = "VX_CARRIED_FILES_KIND";
// A half's own temporary folder, and the folder its settings are made in.
const char kTemporary[] = "VX_CARRIED_FILES_TMP";
const char kSettingsFolder[] = "VX_CARRIED_FILES_SETTINGS";
// The outside program whose script names a parts file: "wizard" or "plug-in".
const char kRoad[] = "VX_CARRIED_FILES_ROAD";

QString U(const char* s) { return QString::fromUtf8(s); }
QString Root() { return qEnvironmentVariable(kRoot); }

bool RunCommand(const QString& command, int index = -1) { return Ui().commands().run(command, index); }

QString EngineName(const vxb::EngineString& name) { return vxb::PathFromEngine(name.bytes()); }

// A new scene of one box textured with the picture `picture` and, when
// `sound` is given, ringing it when clicked; saved through Save As as
// `file`, carrying its files (`choice` 1) or naming them where they lie
// (0). False after a box.
bool MakeScene(const QString& file, const QString& picture, const QString& sound, int16_t choice) {
    Plt::ScriptedMessageBoxes boxes;
    if (!MakeBox(picture, sound)) return false;
    const bool ran = SaveThroughFileDialog(file, choice);
    return ran && boxes.asked().isEmpty() && g_mai.g_docPath == file;
}

// Runs `role` in a process of this test program (through `wrapper`, a
// command the program's path and its argument follow, when given; in the
// folder `start` when given); its exit code, with its output shown when it
// failed.
int RunHalf(const QString& role, const QProcessEnvironment& extra, const QStringList& wrapper = {},
            const QString& start = {}) {
    QProcess half;
    if (!start.isEmpty()) half.setWorkingDirectory(start);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRole), role);
    env.insert(QString::fromLatin1(kRoot), Root());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(extra);
    half.setProcessEnvironment(env);
    half.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList program{QCoreApplication::applicationFilePath(), role};
    if (wrapper.isEmpty()) half.start(program[0], {role});
    else half.start(wrapper[0], wrapper.mid(1) + program);
    if (!half.waitForFinished(300000)) {
        half.kill();
        half.waitForFinished();
    }
    const int code = half.exitStatus() == QProcess::NormalExit ? half.exitCode() : -1;
    if (code != 0) qWarning().noquote() << role << "ended with" << code << '\n' << half.readAll();
    return code;
}

// A main window started as the program starts, on the settings of the
// running half.
std::unique_ptr<MainWindow> Start() {
    ResetAppState();
    g_maiHooks = {};
    auto w = std::make_unique<MainWindow>();
    FileDialogs() = {};
    w->load({});
    return w;
}

bool Quit(MainWindow& w) {
    g_mai.g_docModified = 0;
    Plt::ScriptedMessageBoxes yes({Plt::MsgAnswer::Yes});
    return w.quitProgram();
}

// The settings of a half: the build's resources as the program folder.
std::unique_ptr<SettingsSandbox> HalfSettings() {
    auto box = std::make_unique<SettingsSandbox>();
    box->WriteMachine(
        {{"Directories", {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
    return box;
}

// The settings of a half without a usable temporary folder: made where
// files can be written ($VX_WRITABLE), then $TMPDIR read-only.
std::unique_ptr<SettingsSandbox> SettingsWithoutTemporaryFolder() {
    qputenv("TMPDIR", qgetenv("VX_WRITABLE"));
    auto settings = HalfSettings();
    qputenv("TMPDIR", qgetenv("VX_READ_ONLY"));
    return settings;
}

// The files of the tests, below the root: what each picture and sound holds.
QString Expected(const char* name) { return Root() + QStringLiteral("/expected/") + QLatin1String(name); }

// Everything in the folder `folder`, hidden names as well.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The files the loads of this run took out, by their names below the work
// folder.
QStringList TakenOut() {
    QStringList names;
    for (const QString& folder : fil::LoadFolders())
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            names << (folder + name).mid(g_mai.g_workDir.size());
    return names;
}

// The house wizard that made a part, as this run has it installed.
constexpr int32_t kWizardId = 7;

// A script's shape group of one part, read from the parts file `file`.
QByteArray PartsFileGroup(const QString& file) {
    const QByteArray name = vxb::EnginePath(file).bytes();
    return "SHAP QVMF 4 door 0 0 0 0 0 0 1 1 1 " + QByteArray::number(name.size()) + ' ' + name + '\n';
}

// What a house wizard writes: a shape group of one part, read from the
// parts file `file`.
QByteArray WizardScript(const QString& file) { return "2\n" + PartsFileGroup(file) + "EXIT\n"; }

// What a modelling plug-in writes: its shape, a square patch, and a shape
// group of one part read from the parts file `file`.
QByteArray PlugInScript(const QString& file) {
    return "2\nSHAP PART 4 step 0 0 0 0 0 0 1 1 1 1\n"
           "POLY 5 tread 0 0 0 0 0 0 1 1 1 65535 65535 4 0 0 0 100 0 0 100 100 0 0 100 0 0 1 4 0 1 2 3 0\n" +
           PartsFileGroup(file) + "EXIT\n";
}

// The part `parts` that the wizard made handed back to it from the parts
// placement dialog (ウィザード, はい; then OK), the wizard writing `script`;
// whether the wizard ran once.
bool ReEditByWizard(int32_t parts, const QByteArray& script, Plt::ScriptedMessageBoxes& boxes) {
    g_prtHooks.findWizard = [](int32_t id, QString& name, QString& program) {
        name = QStringLiteral("House");
        program = QStringLiteral("/opt/house");
        return id == kWizardId;
    };
    const auto noHook = qScopeGuard([] { g_prtHooks.findWizard = nullptr; });
    Plt::FakeProcessRunner wizard;
    wizard.onRun = [script](const Plt::ProcessRequest& r) { WriteFile(r.arguments.value(0), script); };
    Sel_Deselect();
    g_sel.g_currentParts = parts;
    Vxi_SelectParts(parts);
    Cmd_SetEditState(2);
    if (!RunCommand(QStringLiteral("AllocateMenu"))) return false;
    Prt_AllocateForm* form = Prt_AllocateForm::instance();
    QPushButton* button = form ? form->findChild<QPushButton*>(QStringLiteral("WizardCmd")) : nullptr;
    if (!button || !button->isEnabled()) return false;
    boxes.push(Plt::MsgAnswer::Yes);
    button->click();
    if (QPushButton* ok = form->findChild<QPushButton*>(QStringLiteral("OKCmd"))) ok->click();
    return wizard.requests().size() == 1;
}

// The modelling plug-in this run has installed.
constexpr int32_t kPlugInId = 12;
const char kPlugInProgram[] = "/opt/stairs";

// Registers the plug-in in the settings, as its installer does.
void InstallPlugIn() {
    setstore::Key("PLUGIN").setNumber("PluginNum", 1);
    setstore::Key plugIn("PLUGIN\\Stairs");
    plugIn.setNumber("PluginID", kPlugInId);
    plugIn.setText("ExePath", QString::fromLatin1(kPlugInProgram));
    plugIn.setText("PluginName", U("階段"));
}

// A shape made by the installed plug-in through the new-shape command's
// プラグイン (the plug-in chosen in its list, OK), the plug-in writing
// `script` and its parameters; whether the plug-in ran once.
bool MakeByPlugIn(const QByteArray& script, Plt::ScriptedModalForms& forms) {
    Plt::FakeProcessRunner plugIn;
    plugIn.onRun = [script](const Plt::ProcessRequest& r) {
        WriteFile(r.arguments.value(0), script);
        WriteFile(r.arguments.value(1), "steps=4\n");
    };
    forms.push([](QDialog& list) {
        if (QPushButton* ok = list.findChild<QPushButton*>(QStringLiteral("OKCmd"))) ok->click();
    });
    if (!RunCommand(QStringLiteral("ModelCreate"), 11)) return false;
    return plugIn.requests().size() == 1 && plugIn.requests()[0].program == QLatin1String(kPlugInProgram);
}

// The bytes of the background picture, read where the engine names it now;
// empty when that is no whole path of a file (a name kept for one not found).
QByteArray BackgroundOf() {
    int32_t on = 0, mode = 0;
    vxb::EngineString name;
    if (Vxi_GetBackInfo(&on, &mode, name.out()) != 0) return "<none>";
    const QString path = EngineName(name);
    return QDir::isAbsolutePath(path) ? ReadAll(path) : QByteArray();
}

// What a fresh run showed of a file it opened: the picture and the sound of
// each top-level part, the background picture and the boxes it said.
struct Opened {
    QList<QByteArray> pictures, sounds;
    QByteArray background;
    QString boxes;
};

// Where the half reportOpened writes what it saw.
QString Seen(const QString& name) { return Root() + QStringLiteral("/seen/") + name; }

// `file` opened (as `kind`) by a fresh run, the half reportOpened; its exit
// code, with what it saw in `opened`.
int OpenedByAFreshRun(const QString& file, int16_t kind, Opened& opened) {
    QDir(Seen(QString())).removeRecursively();
    QProcessEnvironment extra;
    extra.insert(QString::fromLatin1(kFile), file);
    extra.insert(QString::fromLatin1(kKind), QString::number(kind));
    const int code = RunHalf(QStringLiteral("reportOpened"), extra);
    opened = {};
    for (int i = 0; QFileInfo::exists(Seen(QString::number(i) + QStringLiteral(".bmp"))); ++i) {
        opened.pictures << ReadAll(Seen(QString::number(i) + QStringLiteral(".bmp")));
        opened.sounds << ReadAll(Seen(QString::number(i) + QStringLiteral(".wav")));
    }
    opened.background = ReadAll(Seen(QStringLiteral("back.bmp")));
    opened.boxes = QString::fromUtf8(ReadAll(Seen(QStringLiteral("boxes.txt"))));
    return code;
}

// The folders of the engine's first search row, in order.
QStringList RowZero() {
    QStringList folders;
    for (int32_t i = 0; i < Vxi_GetSearchPathNum(0); ++i) {
        vxb::EngineString folder;
        Vxi_GetSearchPath(0, i, folder.out());
        folders << EngineName(folder);
    }
    return folders;
}

}  // namespace

class CarriedFiles : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> root_;

    QString At(const char* name) const { return root_->filePath(QString::fromUtf8(name)); }

    bool Plain() const { return qEnvironmentVariable(kRole).isEmpty(); }

    // What a half without a usable temporary folder is told: the folders it
    // keeps read-only (besides /tmp and /var/tmp) and writable, made here;
    // this run's work folder goes first.
    QProcessEnvironment WithoutTemporaryFolderFolders() {
        w_->removeWorkFolder();
        QProcessEnvironment extra;
        if (!QDir().mkpath(At("readonly")) || !QDir().mkpath(At("writable"))) return extra;
        extra.insert(QStringLiteral("VX_READ_ONLY"), At("readonly"));
        extra.insert(QStringLiteral("VX_WRITABLE"), At("writable"));
        return extra;
    }

private slots:
    void initTestCase() {
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        if (!Plain()) return;
        box_ = HalfSettings();
        QCOMPARE(Vxi_Initialize(), 0);
    }
    void cleanupTestCase() {
        Vxi_SetMessageHandler(nullptr, nullptr);
        if (!Plain()) return;
        Vxi_Terminate();
        Vxi_TerminateDraw();
        box_.reset();
    }

    void init() {
        if (!Plain()) return;
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        FileDialogs() = {};
        QVERIFY(w_->makeWorkFolder());
        AutoSave().g_autoSaveDue = 0;
        AutoSave().toldFailure.clear();
        setstore::Key("Environment").setNumber("VRMLTextureFormat", 1);
        // Outside the temporary folder: a half without one reads them.
        root_ = std::make_unique<QTemporaryDir>(QDir::current().filePath(QStringLiteral("carried-XXXXXX")));
        QVERIFY(root_->isValid());
        qputenv(kRoot, QFile::encodeName(root_->path()));
        Cmd_SetEditState(1);
    }
    void cleanup() {
        if (!Plain()) return;
        FileDialogs() = {};
        if (Lev_WindowForm* tree = Lev_WindowForm::instance()) tree->close();
        if (w_) w_->removeWorkFolder();
        w_.reset();
        root_.reset();
        qunsetenv(kRoot);
    }

    // A house that carries "wall.bmp" and "door.wav", then parts files read
    // into it: one that carries another "wall.bmp" and "door.wav", one whose
    // own "pics/wall.bmp" lies beside it (not carried), and a third that
    // carries a "wall.bmp" of its own. Each part shows its own picture and
    // plays its own sound, in the views, in the file Ctrl+S writes (opened
    // again) and in the copies beside a VRML world.
    void everyPartKeepsItsOwnFiles() {
        const QByteArray red = Bitmap(Qt::red), blue = Bitmap(Qt::blue), green = Bitmap(Qt::green),
                         yellow = Bitmap(Qt::yellow), houseDoor = Sound(4), partDoor = Sound(16);
        struct Made {
            QString file, picture, sound;
            QByteArray pictureBytes, soundBytes;
            int16_t choice;
        };
        const Made made[] = {
            {At("house/house.vxs"), At("house/wall.bmp"), At("house/door.wav"), red, houseDoor, 1},
            {At("a/a.qvm"), At("a/wall.bmp"), At("a/door.wav"), blue, partDoor, 1},
            {At("b/b.qvm"), At("b/pics/wall.bmp"), QString(), green, {}, 0},
            {At("c/c.qvm"), At("c/wall.bmp"), QString(), yellow, {}, 1},
        };
        for (const Made& m : made) {
            QVERIFY(WriteFile(m.picture, m.pictureBytes));
            if (!m.sound.isEmpty()) QVERIFY(WriteFile(m.sound, m.soundBytes));
            QVERIFY(MakeScene(m.file, m.picture, m.sound, m.choice));
            // What is carried is found nowhere else.
            if (m.choice == 1) QVERIFY(QFile::remove(m.picture) && (m.sound.isEmpty() || QFile::remove(m.sound)));
        }

        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms noQuestion;
        Open(made[0].file);
        QCOMPARE(g_mai.g_docPath, made[0].file);
        for (int i = 1; i < 4; ++i) QVERIFY(Import(made[i].file));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(noQuestion.shown(), 0);
        const auto everyPartHasItsOwn = [&] {
            QCOMPARE(Vxi_GetChildPartsNum(0), 4);
            for (int i = 0; i < 4; ++i) QVERIFY2(PictureOf(i) == made[i].pictureBytes, qPrintable(made[i].file));
            QCOMPARE(SoundOf(0), houseDoor);
            QCOMPARE(SoundOf(1), partDoor);
        };
        everyPartHasItsOwn();

        // Saved as the house was (carrying its files), and opened again.
        g_mai.g_docModified = 1;
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(g_mai.g_docModified, int16_t(0));

        // The world's copies: one of each picture.
        const QString world = At("world/house.wrl");
        QVERIFY(QDir().mkpath(At("world")));
        FileDialogs().wrlFileInput = [&world](WrlFileRequest& r) {
            r.file = world;
            r.textureChoice = r.soundChoice = 2;
            r.scriptChoice = 0;
            return int16_t(1);
        };
        QVERIFY(RunCommand(QStringLiteral("VrmlWrite")));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QSet<QRgb> copies;
        for (const QString& name : QDir(At("world")).entryList({QStringLiteral("*.bmp")}, QDir::Files))
            copies << QImage(At("world/") + name).pixel(0, 0);
        QCOMPARE(copies, (QSet<QRgb>{QColor(Qt::red).rgb(), QColor(Qt::blue).rgb(), QColor(Qt::green).rgb(),
                                     QColor(Qt::yellow).rgb()}));

        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        Open(made[0].file);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(noQuestion.shown(), 0);
        everyPartHasItsOwn();
    }

    // A house that names its picture where it lies takes in a parts file
    // that carries its picture and sound. Whichever writes the house (Ctrl+S,
    // Save As with each choice, the level's own file, the auto-save), a
    // fresh run opens what it wrote with every picture and sound, after this
    // run's work folder is gone; what only the work folder held was carried
    // (the box names it, once) or copied as chosen.
    void savesNameNoFileOfTheWorkFolder_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("choice");  // Save As: where pictures and sounds go
        QTest::addColumn<bool>("told");   // the box names the files carried
        QTest::newRow("save") << QStringLiteral("save") << 0 << true;
        QTest::newRow("save as, named where they lie") << QStringLiteral("save as") << 0 << true;
        QTest::newRow("save as, carried") << QStringLiteral("save as") << 1 << false;
        QTest::newRow("save as, copied beside") << QStringLiteral("save as") << 2 << false;
        QTest::newRow("save as, copied into folders") << QStringLiteral("save as") << 3 << false;
        QTest::newRow("level's own file") << QStringLiteral("level") << 0 << true;
        QTest::newRow("auto-save") << QStringLiteral("auto-save") << 0 << false;
    }
    void savesNameNoFileOfTheWorkFolder() {
        QFETCH(QString, writer);
        QFETCH(int, choice);
        QFETCH(bool, told);
        const QByteArray brick = Bitmap(Qt::red), wall = Bitmap(Qt::blue), door = Sound(8);
        QVERIFY(WriteFile(At("house/brick.bmp"), brick));
        QVERIFY(WriteFile(At("part/wall.bmp"), wall) && WriteFile(At("part/door.wav"), door));
        QVERIFY(WriteFile(Expected("brick.bmp"), brick) && WriteFile(Expected("wall.bmp"), wall) &&
                WriteFile(Expected("door.wav"), door));
        QVERIFY(MakeScene(At("part/part.qvm"), At("part/wall.bmp"), At("part/door.wav"), 1));
        QVERIFY(QFile::remove(At("part/wall.bmp")) && QFile::remove(At("part/door.wav")));
        const QString house = At("house/house.vxs");
        QVERIFY(MakeScene(house, At("house/brick.bmp"), QString(), 0));
        QCOMPARE(g_mai.g_docSaveFlags, 0);

        Plt::ScriptedMessageBoxes boxes;
        Open(house);
        QVERIFY(Import(At("part/part.qvm")));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(PictureOf(1), wall);

        QString written = At("out/house.vxs");
        int16_t kind = 0;
        QVERIFY(QDir().mkpath(At("out")));
        FileDialogs().qvFileInput = [&written, choice](QvFileRequest& r) {
            r.file = written;
            r.textureChoice = r.soundChoice = int16_t(choice);
            r.textureFolder = QStringLiteral("pics");
            r.soundFolder = QStringLiteral("sounds");
            return int16_t(1);
        };
        g_mai.g_docModified = 1;
        if (writer == QLatin1String("save")) {
            written = house;
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        } else if (writer == QLatin1String("save as")) {
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 1));
        } else if (writer == QLatin1String("level")) {
            written = At("out/level.qvm");
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 2));
        } else {
            AutoSaveTick(*w_);
            QVERIFY2(StatusText().startsWith(U("自動保存しました[")), qPrintable(StatusText()));
            written = setstore::Key("Files").path("AutoSaveFile0");
            kind = kOpenAutoSavedFile;
        }
        QVERIFY(QFileInfo(written).isFile());
        const QList<Plt::MessageRequest> said = boxes.asked();
        if (writer == QLatin1String("save")) {
            // Told once: the house carries them from now on.
            g_mai.g_docModified = 1;
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        }
        const QList<Plt::MessageRequest> saidAgain = boxes.asked().mid(said.size());
        // No name of the file leads into the work folder.
        const QString work = QDir::cleanPath(g_mai.g_workDir);
        QVERIFY(!ReadAll(written).contains(QFile::encodeName(work)));

        // This run's work folder goes; a fresh run opens the file.
        w_->removeWorkFolder();
        QProcessEnvironment extra;
        extra.insert(QString::fromLatin1(kFile), written);
        extra.insert(QString::fromLatin1(kKind), QString::number(kind));
        QCOMPARE(RunHalf(QStringLiteral("openWritten"), extra), 0);

        if (told) {
            QCOMPARE(said.size(), 1);
            const QString text = said[0].text;
            QVERIFY2(text.contains(QStringLiteral("\nwall.bmp")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("\ndoor.wav")), qPrintable(text));
            QVERIFY2(text.contains(QDir::toNativeSeparators(written)), qPrintable(text));
            QVERIFY2(!text.contains(work), qPrintable(text));
        } else {
            QVERIFY2(said.isEmpty(), qPrintable(said.value(0).text));
        }
        QVERIFY2(saidAgain.isEmpty(), qPrintable(saidAgain.value(0).text));
    }

    // The half: the written file opened by a fresh run; the house's picture,
    // the part's picture and its sound are there, and nothing is asked.
    void openWritten() {
        if (qEnvironmentVariable(kRole) != QLatin1String("openWritten")) QSKIP("a half of a test above");
        const auto settings = HalfSettings();
        Plt::ScriptedModalForms noQuestion;
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        // The start panel of a first start is no question about the file.
        const int panels = noQuestion.shown();
        Open(qEnvironmentVariable(kFile), int16_t(qEnvironmentVariableIntValue(kKind)));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(noQuestion.shown(), panels);
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        QCOMPARE(PictureOf(0), ReadAll(Expected("brick.bmp")));
        QCOMPARE(PictureOf(1), ReadAll(Expected("wall.bmp")));
        QCOMPARE(SoundOf(1), ReadAll(Expected("door.wav")));
        // The house's own sound, where it rings one.
        if (QFileInfo::exists(Expected("house.wav"))) QCOMPARE(SoundOf(0), ReadAll(Expected("house.wav")));
        QVERIFY(Quit(*w));
    }

    // A house with a "wall.bmp" and a "door.wav" of its own takes in, in a
    // run with a temporary folder of its own (the half below), a parts file
    // that carries a "wall.bmp" and a "door.wav" of its own, named by the
    // script of an outside program: the house wizard that made a part of
    // the house, handed it back from the parts placement dialog, or a
    // modelling plug-in run from 新規形状. The new part shows and rings its
    // own, the house's box its own; a cleaner takes the work folder, and
    // Ctrl+S writes the house, carrying the part's files (a house that names
    // its own where they lie says so in a box). Once the run has ended,
    // nothing is left in its temporary folder, the house names nothing
    // there, and a fresh run opens it with every picture and sound.
    void aScriptsPartsFileKeepsItsOwnFiles_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("choice");  // how the house keeps its own files
        for (const char* road : {"wizard", "plug-in"}) {
            QTest::addRow("%s, house carries its files", road) << QString::fromLatin1(road) << 1;
            QTest::addRow("%s, house names its files where they lie", road) << QString::fromLatin1(road) << 0;
        }
    }
    void aScriptsPartsFileKeepsItsOwnFiles() {
        QFETCH(QString, road);
        QFETCH(int, choice);
        const QByteArray red = Bitmap(Qt::red), blue = Bitmap(Qt::blue), houseDoor = Sound(4), partDoor = Sound(16);
        QVERIFY(WriteFile(At("lib/wall.bmp"), blue) && WriteFile(At("lib/door.wav"), partDoor));
        QVERIFY(MakeScene(At("lib/part.qvm"), At("lib/wall.bmp"), At("lib/door.wav"), 1));
        QVERIFY(QFile::remove(At("lib/wall.bmp")) && QFile::remove(At("lib/door.wav")));
        const QString house = At("house/house.vxs");
        QVERIFY(WriteFile(At("house/wall.bmp"), red) && WriteFile(At("house/door.wav"), houseDoor));
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(MakeBox(At("house/wall.bmp"), At("house/door.wav")));
            if (road == QLatin1String("wizard")) {
                QVERIFY(WriteFile(At("house/house.qvp"), "rooms=3\n"));
                QCOMPARE(Vxi_SetWizard(Vxi_CreateChildParts(0), kWizardId, "House", "/opt/house",
                                       vxb::EnginePath(At("house/house.qvp")).c_str()),
                         0);
            }
            QVERIFY(SaveThroughFileDialog(house, int16_t(choice)));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(g_mai.g_docPath, house);
        }
        if (choice == 1) QVERIFY(QFile::remove(At("house/wall.bmp")) && QFile::remove(At("house/door.wav")));
        QVERIFY(WriteFile(Expected("brick.bmp"), red) && WriteFile(Expected("house.wav"), houseDoor) &&
                WriteFile(Expected("wall.bmp"), blue) && WriteFile(Expected("door.wav"), partDoor));

        const QString temporary = At("tmp");
        QVERIFY(QDir().mkpath(temporary) && QDir().mkpath(At("settings")));
        QProcessEnvironment extra;
        extra.insert(QString::fromLatin1(kFile), house);
        extra.insert(QString::fromLatin1(kKind), QString::number(choice));
        extra.insert(QString::fromLatin1(kRoad), road);
        extra.insert(QString::fromLatin1(kTemporary), temporary);
        extra.insert(QString::fromLatin1(kSettingsFolder), At("settings"));
        QCOMPARE(RunHalf(QStringLiteral("readScriptPart"), extra), 0);
        QCOMPARE(Entries(temporary), QStringList());
        QVERIFY(!ReadAll(house).contains(QFile::encodeName(temporary)));

        QVERIFY(QDir(temporary).removeRecursively());
        QProcessEnvironment fresh;
        fresh.insert(QString::fromLatin1(kFile), house);
        fresh.insert(QString::fromLatin1(kKind), QStringLiteral("0"));
        QCOMPARE(RunHalf(QStringLiteral("openWritten"), fresh), 0);
    }

    // The half: the house opened, the outside program's script read (the
    // wizard's part re-edited, or a shape made by the plug-in); a cleaner
    // takes the work folder, and Ctrl+S writes the house.
    void readScriptPart() {
        if (qEnvironmentVariable(kRole) != QLatin1String("readScriptPart")) QSKIP("a half of a test above");
        qputenv("TMPDIR", qgetenv(kSettingsFolder));
        const auto settings = HalfSettings();
        const QString temporary = qEnvironmentVariable(kTemporary), house = qEnvironmentVariable(kFile);
        const bool carries = qEnvironmentVariableIntValue(kKind) == 1;
        const bool wizard = qEnvironmentVariable(kRoad) == QLatin1String("wizard");
        if (!wizard) InstallPlugIn();
        qputenv("TMPDIR", QFile::encodeName(temporary));
        Plt::ScriptedModalForms forms;
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        Open(house);
        QCOMPARE(g_mai.g_docPath, house);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        const QString part = Root() + QStringLiteral("/lib/part.qvm");
        if (wizard) {
            QCOMPARE(Vxi_GetChildPartsNum(0), 2);
            QVERIFY(ReEditByWizard(Vxi_GetChildPartsIndex(0, 1), WizardScript(part), boxes));
            QCOMPARE(boxes.asked().size(), 1);  // the question
        } else {
            QCOMPARE(Vxi_GetChildPartsNum(0), 1);
            QVERIFY(MakeByPlugIn(PlugInScript(part), forms));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(Vxi_GetShapeType(g_sel.g_currentModel, g_sel.g_currentShape), 11);
            QCOMPARE(Vxi_GetPluginID(g_sel.g_currentModel, g_sel.g_currentShape), kPlugInId);
        }
        const qsizetype asked = boxes.asked().size();
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        QCOMPARE(PictureOf(0), ReadAll(Expected("brick.bmp")));
        QCOMPARE(SoundOf(0), ReadAll(Expected("house.wav")));
        QCOMPARE(PictureOf(1), ReadAll(Expected("wall.bmp")));
        QCOMPARE(SoundOf(1), ReadAll(Expected("door.wav")));
        // The part's files lie in a load folder of their own (beside the
        // house's when it carries its own); the temporary folder holds the
        // work folder alone.
        QCOMPARE(fil::LoadFolders().size(), carries ? 2 : 1);
        QCOMPARE(TakenOut().size(), carries ? 4 : 2);
        QCOMPARE(Entries(temporary), QStringList{QDir(g_mai.g_workDir).dirName()});

        QVERIFY(QDir(g_mai.g_workDir).removeRecursively());
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        const QList<Plt::MessageRequest> said = boxes.asked().mid(asked);
        if (carries) {
            QVERIFY2(said.isEmpty(), qPrintable(Texts(boxes)));
        } else {
            QCOMPARE(said.size(), 1);
            const QString text = said[0].text;
            QVERIFY2(text.contains(QStringLiteral("\nwall.bmp")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("\ndoor.wav")), qPrintable(text));
            QVERIFY2(text.contains(QDir::toNativeSeparators(house)), qPrintable(text));
        }
        QVERIFY(Quit(*w));
    }

    // A parts file cut short after the pictures it carries, read in by each
    // road: nothing of it is read in, the folder its load took them out
    // into is gone at once, and nothing of it is held to come back when a
    // cleaner has taken the work folder. No folder of the read is left in
    // the temporary folder either.
    void aReadInThatFailsLeavesNothingItTookOut_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("parts read in") << QStringLiteral("read in");
        QTest::newRow("palette drop") << QStringLiteral("palette drop");
        QTest::newRow("house wizard") << QStringLiteral("wizard");
        QTest::newRow("modelling plug-in") << QStringLiteral("plug-in");
    }
    void aReadInThatFailsLeavesNothingItTookOut() {
        QFETCH(QString, road);
        // A temporary folder of the test's own.
        const QByteArray temporaryBefore = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([this, temporaryBefore] {
            w_->removeWorkFolder();
            if (temporaryBefore.isNull()) qunsetenv("TMPDIR");
            else qputenv("TMPDIR", temporaryBefore);
            w_->makeWorkFolder();
        });
        const QString temporary = At("tmp");
        QVERIFY(QDir().mkpath(temporary));
        w_->removeWorkFolder();
        qputenv("TMPDIR", QFile::encodeName(temporary));
        QVERIFY(w_->makeWorkFolder());

        QVERIFY(WriteFile(At("made/wall.bmp"), Bitmap(Qt::blue)));
        QVERIFY(MakeScene(At("made/part.qvm"), At("made/wall.bmp"), QString(), 1));
        const QByteArray whole = ReadAll(At("made/part.qvm"));
        const QString cut = At("lib/D/cut.qvm");
        QVERIFY(WriteFile(cut, whole.left(whole.size() - 8)));
        QVERIFY(WriteFile(At("house/wall.bmp"), Bitmap(Qt::red)) && WriteFile(At("house/house.qvp"), "rooms=3\n"));
        QVERIFY(MakeScene(At("house/house.vxs"), At("house/wall.bmp"), QString(), 1));
        QVERIFY(QFile::remove(At("house/wall.bmp")));

        Plt::ScriptedMessageBoxes boxes;
        Open(At("house/house.vxs"));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        const QStringList folders = fil::LoadFolders(), taken = TakenOut();
        QCOMPARE(taken.size(), 1);
        const int32_t children = Vxi_GetChildPartsNum(0);
        int32_t into = 0;  // the parts the file was to be read into

        if (road == QLatin1String("read in")) {
            QVERIFY(Import(cut));
        } else if (road == QLatin1String("palette drop")) {
            setstore::Key("Directories").setPath("PartsLibDir0", At("lib"));
            QToolButton* parts = w_->findChild<QToolButton*>(QStringLiteral("TabStrip1_1"));
            QVERIFY(parts);
            parts->click();
            Pal_TabStrip2Click(1);
            QCOMPARE(g_pal.currentFolder, At("lib/D/"));
            QCOMPARE(g_pal.items.size(), std::size_t(1));
            QVERIFY(Pal_SelectCell(0, 0));
            QWidget* area = w_->drawArea(2);
            const QPointF at(area->width() / 2.0, area->height() / 2.0);
            QMimeData data;
            data.setData(QString::fromLatin1(kPalDragMime), "1");
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &drop);
        } else if (road == QLatin1String("plug-in")) {
            // The plug-in's own shape is made; the parts file is not read.
            InstallPlugIn();
            Plt::ScriptedModalForms forms;
            QVERIFY(MakeByPlugIn(PlugInScript(cut), forms));
            QCOMPARE(Vxi_GetShapeType(g_sel.g_currentModel, g_sel.g_currentShape), 11);
        } else {
            const int32_t made = Vxi_GetChildPartsIndex(0, 0);
            QCOMPARE(Vxi_SetWizard(made, kWizardId, "House", "/opt/house",
                                   vxb::EnginePath(At("house/house.qvp")).c_str()),
                     0);
            QVERIFY(ReEditByWizard(made, WizardScript(cut), boxes));
            into = g_sel.g_currentParts;
            QVERIFY(into != made);
        }
        // Nothing of the file is in the scene, and a box said so.
        QCOMPARE(Vxi_GetChildPartsNum(0), children);
        if (into != 0) QCOMPARE(Vxi_GetChildPartsNum(into), 0);
        QVERIFY(boxes.asked().size() > (road == QLatin1String("wizard") ? 1 : 0));
        // What the load took out is gone with its folder.
        QCOMPARE(fil::LoadFolders(), folders);
        QCOMPARE(TakenOut(), taken);
        QCOMPARE(Entries(temporary), QStringList{QDir(g_mai.g_workDir).dirName()});
        // Nothing of it comes back with what is held.
        QVERIFY(QDir(g_mai.g_workDir).removeRecursively());
        QVERIFY(!Mai_WorkFolder().isEmpty());
        QCOMPARE(TakenOut(), taken);
        QCOMPARE(Entries(temporary), QStringList{QDir(g_mai.g_workDir).dirName()});
    }

    // A name the scene keeps for a file it does not have (the house's
    // background or bell not found when it was opened, a part's bell cut
    // short in its file or not found when it was read in) beside a file of
    // that name another file of the scene carries (a part's picture or
    // bell, the house's own bell). Ctrl+S or the auto-save writes the scene,
    // and a fresh run opens the file: each name finds only its own file, so
    // what is missing is told missing and every other part shows and rings
    // its own. Put beside the house by the user, the missing file is the
    // one found (the carried one never takes its place).
    void aNameTheSceneKeepsFindsOnlyItsOwnFile_data() {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("writer");
        for (const char* kept : {"the house's background not found", "the house's bell not found",
                                 "the part's bell cut short", "the part's bell not found"})
            for (const char* writer : {"save", "auto-save"})
                QTest::addRow("%s, %s", kept, writer) << QString::fromLatin1(kept) << QString::fromLatin1(writer);
    }
    void aNameTheSceneKeepsFindsOnlyItsOwnFile() {
        QFETCH(QString, kept);
        QFETCH(QString, writer);
        const bool background = kept.contains(QLatin1String("background"));
        const bool partsBell = kept.startsWith(QLatin1String("the part's"));
        const QByteArray houseWall = Bitmap(Qt::red), partWall = Bitmap(Qt::blue), back = Bitmap(Qt::darkCyan),
                         ownBack = Bitmap(Qt::green), houseDoor = Sound(4), partDoor = Sound(16), ownDoor = Sound(2);
        const QString house = At("house/house.vxs"), part = At("part/part.qvm");

        // The part: its picture is "back.bmp" beside a house whose background
        // is, else "wall.bmp" with its bell "door.wav". It carries them, but
        // the one whose bell is not found, which names them where they lie.
        const QString partPicture = At(background ? "part/back.bmp" : "part/wall.bmp");
        const QString partSound = background ? QString() : At("part/door.wav");
        QVERIFY(WriteFile(partPicture, partWall));
        if (!background) QVERIFY(WriteFile(partSound, partDoor));
        const bool partCarries = kept != QLatin1String("the part's bell not found");
        QVERIFY(MakeScene(part, partPicture, partSound, partCarries ? 1 : 0));
        if (partCarries) QVERIFY(QFile::remove(partPicture));
        if (!background) QVERIFY(QFile::remove(partSound));
        if (kept == QLatin1String("the part's bell cut short")) {
            const QByteArray file = ReadAll(part);
            QCOMPARE(CarriedBytes(file, "door.wav"), partDoor);
            QVERIFY(WriteFile(part, WithCarried(file, "door.wav", partDoor.left(partDoor.size() - 100))));
        }

        // The house: its wall, its background or its bell. Beside a part
        // whose bell is missing it carries them; else it names them where
        // they lie, and the one the row names is gone.
        QVERIFY(WriteFile(At("house/wall.bmp"), houseWall));
        if (background) QVERIFY(WriteFile(At("house/back.bmp"), back));
        else QVERIFY(WriteFile(At("house/door.wav"), houseDoor));
        QVERIFY(MakeBox(At("house/wall.bmp"), background ? QString() : At("house/door.wav")));
        if (background) {
            const int32_t on = 1, mode = 0;
            QCOMPARE(Vxi_SetBackInfo(&on, &mode, vxb::EnginePath(At("house/back.bmp")).c_str()), 0);
        }
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(SaveThroughFileDialog(house, partsBell ? 1 : 0));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        }
        if (partsBell) QVERIFY(QFile::remove(At("house/wall.bmp")) && QFile::remove(At("house/door.wav")));
        else QVERIFY(QFile::remove(At(background ? "house/back.bmp" : "house/door.wav")));
        const QString missing = background ? QStringLiteral("back.bmp") : QStringLiteral("door.wav");

        Plt::ScriptedMessageBoxes boxes;
        Open(house);
        QCOMPARE(g_mai.g_docPath, house);
        QVERIFY(Import(part));
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        // The missing file is told, by the house's opening or the part's.
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY2(boxes.asked()[0].text.contains(missing), qPrintable(Texts(boxes)));

        QString written = house;
        int16_t kind = 0;
        g_mai.g_docModified = 1;
        if (writer == QLatin1String("save")) {
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
            QCOMPARE(g_mai.g_docModified, int16_t(0));
        } else {
            AutoSaveTick(*w_);
            QVERIFY2(StatusText().startsWith(U("自動保存しました[")), qPrintable(StatusText()));
            written = setstore::Key("Files").path("AutoSaveFile0");
            kind = kOpenAutoSavedFile;
        }
        // A house that named its files where they lie is told what it
        // carries now; nothing else is said.
        const qsizetype told = writer == QLatin1String("save") && !partsBell ? 1 : 0;
        QVERIFY2(boxes.asked().size() == 1 + told, qPrintable(Texts(boxes)));
        w_->removeWorkFolder();

        const QByteArray none = "<none>", unread;
        const QList<QByteArray> sounds = background  ? QList<QByteArray>{none, none}
                                         : partsBell ? QList<QByteArray>{houseDoor, unread}
                                                     : QList<QByteArray>{unread, partDoor};
        Opened opened;
        QCOMPARE(OpenedByAFreshRun(written, kind, opened), 0);
        QCOMPARE(opened.pictures, (QList<QByteArray>{houseWall, partWall}));
        QCOMPARE(opened.sounds, sounds);
        QCOMPARE(opened.background, QByteArray());
        QVERIFY2(opened.boxes.contains(missing + U("」が見つかりません。")), qPrintable(opened.boxes));
        if (writer != QLatin1String("save")) return;

        // The user's own file beside the house.
        QVERIFY(WriteFile(At(background ? "house/back.bmp" : "house/door.wav"), background ? ownBack : ownDoor));
        QCOMPARE(OpenedByAFreshRun(written, kind, opened), 0);
        QVERIFY2(opened.boxes.isEmpty(), qPrintable(opened.boxes));
        QCOMPARE(opened.pictures, (QList<QByteArray>{houseWall, partWall}));
        QCOMPARE(opened.background, background ? ownBack : QByteArray());
        QCOMPARE(opened.sounds, background  ? sounds
                                : partsBell ? (QList<QByteArray>{houseDoor, ownDoor})
                                            : (QList<QByteArray>{ownDoor, partDoor}));
    }

    // The half: the file opened by a fresh run, without a question; what
    // each part shows and rings, the background and the boxes written
    // below the root for the test above.
    void reportOpened() {
        if (qEnvironmentVariable(kRole) != QLatin1String("reportOpened")) QSKIP("a half of a test above");
        const auto settings = HalfSettings();
        Plt::ScriptedModalForms noQuestion;
        auto w = Start();
        const int panels = noQuestion.shown();
        Plt::ScriptedMessageBoxes boxes;
        Open(qEnvironmentVariable(kFile), int16_t(qEnvironmentVariableIntValue(kKind)));
        QCOMPARE(noQuestion.shown(), panels);
        QVERIFY(WriteFile(Seen(QStringLiteral("boxes.txt")), Texts(boxes).toUtf8()));
        for (int32_t i = 0; i < Vxi_GetChildPartsNum(0); ++i) {
            QVERIFY(WriteFile(Seen(QString::number(i) + QStringLiteral(".bmp")), PictureOf(i)));
            QVERIFY(WriteFile(Seen(QString::number(i) + QStringLiteral(".wav")), SoundOf(i)));
        }
        QVERIFY(WriteFile(Seen(QStringLiteral("back.bmp")), BackgroundOf()));
        QVERIFY(Quit(*w));
    }

    // The box after a save that carries what files read in brought (a house
    // that names its pictures and sounds where they lie, two parts read in
    // that each carry a "wall.bmp" and a "door.wav" of their own) names each
    // of those files once, by the name the saved file carries it under, and
    // says that the house carries its pictures and sounds from now on, its
    // own ones too, naming them. The level's own file is told what it
    // carries, the house nothing.
    void theBoxAfterASaveNamesWhatTheFileCarries_data() {
        QTest::addColumn<int>("command");  // WriteMenu
        QTest::newRow("save") << 0;
        QTest::newRow("save as, named where they lie") << 1;
        QTest::newRow("level's own file") << 2;
    }
    void theBoxAfterASaveNamesWhatTheFileCarries() {
        QFETCH(int, command);
        const QByteArray brick = Bitmap(Qt::red), ring = Sound(2);
        const QList<QByteArray> walls = {Bitmap(Qt::blue), Bitmap(Qt::green)}, doors = {Sound(4), Sound(16)};
        const QString parts[] = {At("a/part.qvm"), At("b/part.qvm")};
        for (int i = 0; i < 2; ++i) {
            const QString folder = fil::FolderOf(parts[i]);
            QVERIFY(WriteFile(folder + QStringLiteral("wall.bmp"), walls[i]));
            QVERIFY(WriteFile(folder + QStringLiteral("door.wav"), doors[i]));
            QVERIFY(MakeScene(parts[i], folder + QStringLiteral("wall.bmp"), folder + QStringLiteral("door.wav"), 1));
            QVERIFY(QFile::remove(folder + QStringLiteral("wall.bmp")) && QFile::remove(folder + QStringLiteral("door.wav")));
        }
        const QString house = At("house/house.vxs");
        QVERIFY(WriteFile(At("house/brick.bmp"), brick) && WriteFile(At("house/ring.wav"), ring));
        QVERIFY(MakeScene(house, At("house/brick.bmp"), At("house/ring.wav"), 0));

        Plt::ScriptedMessageBoxes boxes;
        Open(house);
        for (const QString& part : parts) QVERIFY(Import(part));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        const QString written = command == 0 ? house : At("out/house.vxs");
        QVERIFY(QDir().mkpath(At("out")));
        g_mai.g_docModified = 1;
        QVERIFY(SaveThroughFileDialog(written, 0, command));
        QVERIFY(QFileInfo(written).isFile());

        const QString target = U("「") + QDir::toNativeSeparators(written) + U("」");
        const QString fromNowOn = command == 2 ? QString() : target + U("は、これからはテクスチャと効果音を埋め込んで保存します。");
        QCOMPARE(Texts(boxes), U("次のファイルは、読み込んだファイルに埋め込まれていたもので、ディスク上にはないため、") + target +
                                   U("に埋め込みました。\n\nwall.bmp\nwall_2.bmp\ndoor.wav\ndoor_2.wav\n\n") + fromNowOn +
                                   U("ディスク上にある次のファイルも埋め込みました。\n\nbrick.bmp\nring.wav"));
        QCOMPARE(boxes.asked()[0].title, U("確認"));
        // Under those names the file carries them.
        const QByteArray file = ReadAll(written);
        const QList<QPair<QByteArray, QByteArray>> carried = {{"brick.bmp", brick},    {"wall.bmp", walls[0]},
                                                              {"wall_2.bmp", walls[1]}, {"ring.wav", ring},
                                                              {"door.wav", doors[0]},   {"door_2.wav", doors[1]}};
        for (const auto& [name, bytes] : carried) QVERIFY2(CarriedBytes(file, name) == bytes, name.constData());
    }

    // The first row of search folders as the program's start sets it (the
    // installation folder, then the folder of the pictures and sounds taken
    // in) is the same, folder by folder, after the opening of a house that
    // carries its files, the reading in of a part that carries its own, and
    // every writer of the house: Ctrl+S, Save As, the level's own file and
    // the auto-save.
    void theFirstSearchRowStaysAsTheStartSetsIt() {
        const QByteArray brick = Bitmap(Qt::red), wall = Bitmap(Qt::blue), ring = Sound(2), door = Sound(4);
        QVERIFY(WriteFile(At("part/wall.bmp"), wall) && WriteFile(At("part/door.wav"), door));
        QVERIFY(MakeScene(At("part/part.qvm"), At("part/wall.bmp"), At("part/door.wav"), 1));
        QVERIFY(WriteFile(At("house/brick.bmp"), brick) && WriteFile(At("house/ring.wav"), ring));
        const QString house = At("house/house.vxs");
        QVERIFY(MakeScene(house, At("house/brick.bmp"), At("house/ring.wav"), 1));
        for (const char* name : {"part/wall.bmp", "part/door.wav", "house/brick.bmp", "house/ring.wav"})
            QVERIFY(QFile::remove(At(name)));

        // The program started as it starts, on settings of its own (what the
        // start writes there stays out of the other tests).
        w_->removeWorkFolder();
        w_.reset();
        const auto settings = HalfSettings();
        const auto closed = qScopeGuard([this] {
            if (w_) w_->removeWorkFolder();
            w_.reset();
        });
        {
            Plt::ScriptedModalForms startPanel;
            w_ = Start();
        }
        const QStringList row = RowZero();
        QCOMPARE(row.size(), 2);
        QCOMPARE(QDir::cleanPath(row[0]), QDir::cleanPath(g_installInfo.InstallDir()));
        QCOMPARE(row[1], Utl_TakenInFolder());

        Plt::ScriptedMessageBoxes boxes;
        Open(house);
        QCOMPARE(g_mai.g_docPath, house);
        QVERIFY(Import(At("part/part.qvm")));
        QCOMPARE(fil::LoadFolders().size(), 2);
        QCOMPARE(RowZero(), row);
        QVERIFY(QDir().mkpath(At("out")));
        for (const char* writer : {"save", "save as", "level's own file", "auto-save"}) {
            g_mai.g_docModified = 1;
            if (QLatin1String(writer) == QLatin1String("auto-save")) {
                AutoSaveTick(*w_);
                QVERIFY2(StatusText().startsWith(U("自動保存しました[")), qPrintable(StatusText()));
            } else {
                const QLatin1String name(writer);
                const int command = name == QLatin1String("save") ? 0 : name == QLatin1String("save as") ? 1 : 2;
                const QString target = At(command == 1 ? "out/house.vxs" : "out/level.qvm");
                QVERIFY(SaveThroughFileDialog(target, 1, command));
                QVERIFY(QFileInfo(command == 0 ? house : target).isFile());
            }
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QVERIFY2(RowZero() == row, qPrintable(QLatin1String(writer) + u':' + RowZero().join(u' ')));
        }
        QVERIFY(Quit(*w_));
    }

    // Without a temporary folder the program can use ($TMPDIR, /tmp and
    // /var/tmp read-only), a house and a parts file that carry pictures and
    // sounds are opened and read in beside files of the same names of the
    // user's: nothing is taken out anywhere, those files keep their bytes,
    // and the box after each load names what was not taken out, why, and
    // the user's file the scene uses in its place. The hierarchy's listing
    // and the wizard's re-edit say why they cannot go on.
    void nothingIsTakenOutWithoutATemporaryFolder() {
        const QByteArray red = Bitmap(Qt::red), blue = Bitmap(Qt::blue), green = Bitmap(Qt::green),
                         yellow = Bitmap(Qt::yellow), door = Sound(8), ownDoor = Sound(2);
        QVERIFY(WriteFile(At("house/wall.bmp"), red) && WriteFile(At("house/door.wav"), door));
        QVERIFY(MakeScene(At("house/house.vxs"), At("house/wall.bmp"), At("house/door.wav"), 1));
        QVERIFY(WriteFile(At("lib/wall.bmp"), blue));
        QVERIFY(MakeScene(At("lib/part.qvm"), At("lib/wall.bmp"), QString(), 1));
        // The user's own files of the same names beside them.
        QVERIFY(WriteFile(At("house/wall.bmp"), green) && WriteFile(At("house/door.wav"), ownDoor));
        QVERIFY(WriteFile(At("lib/wall.bmp"), yellow));
        // Every temporary folder read-only, in a mount namespace of the
        // half's own.
        const QProcessEnvironment extra = WithoutTemporaryFolderFolders();
        QVERIFY(!extra.isEmpty());
        if (!MountNamespaces()) QSKIP("no mount namespace can be made here (needs root)");
        const int half = RunHalf(QStringLiteral("loadWithoutTemporaryFolder"), extra, WithoutTemporaryFolder());

        // Nothing was written over the user's files.
        QCOMPARE(ReadAll(At("house/wall.bmp")), green);
        QCOMPARE(ReadAll(At("house/door.wav")), ownDoor);
        QCOMPARE(ReadAll(At("lib/wall.bmp")), yellow);
        QCOMPARE(QDir(At("house")).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QCOMPARE(QDir(At("lib")).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QCOMPARE(half, 0);
    }

    // The half, in a namespace whose temporary folders are all read-only.
    void loadWithoutTemporaryFolder() {
        if (qEnvironmentVariable(kRole) != QLatin1String("loadWithoutTemporaryFolder"))
            QSKIP("a half of a test above");
        const auto settings = SettingsWithoutTemporaryFolder();
        QVERIFY(vxb::EngineTempFolder().isEmpty());
        Plt::ScriptedModalForms startPanel;
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        const QString cause = U("取り出せなかったのは、一時フォルダ「");
        // The boxes shown since the `from`th.
        const auto since = [&boxes](qsizetype from) { return boxes.asked().mid(from); };

        const auto standIn = [](const char* kind, const char* name, const QString& used) {
            return U(kind) + U("：ファイルに埋め込まれた「") + QLatin1String(name) +
                   U("」を取り出せなかったため、代わりに「") + Root() + used + U("」を使いました。");
        };

        // Opened: the box names the picture and the sound not taken out,
        // and the user's files of their names that the scene uses.
        qsizetype from = boxes.asked().size();
        Open(Root() + QStringLiteral("/house/house.vxs"));
        QCOMPARE(g_mai.g_docPath, Root() + QStringLiteral("/house/house.vxs"));
        QCOMPARE(since(from).size(), 1);
        QString text = since(from)[0].text;
        QVERIFY2(text.contains(standIn("埋め込み画像", "wall.bmp", QStringLiteral("/house/wall.bmp"))), qPrintable(text));
        QVERIFY2(text.contains(standIn("埋め込み効果音", "door.wav", QStringLiteral("/house/door.wav"))), qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));

        // Read in as parts: the same.
        from = boxes.asked().size();
        QVERIFY(Import(Root() + QStringLiteral("/lib/part.qvm")));
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        QCOMPARE(since(from).size(), 1);
        text = since(from)[0].text;
        QVERIFY2(text.contains(standIn("埋め込み画像", "wall.bmp", QStringLiteral("/lib/wall.bmp"))), qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));

        // The hierarchy window cannot list the parts: it says why, and stays
        // closed rather than show the scene without them.
        from = boxes.asked().size();
        QAction* levels = w->findChild<QAction*>(QStringLiteral("PartsLevelViewMenu"));
        QVERIFY(levels);
        levels->trigger();
        QVERIFY(!since(from).isEmpty());
        text = since(from)[0].text;
        QVERIFY2(text.startsWith(U("パーツ階層の一覧を作れませんでした。\n一時フォルダ「")), qPrintable(text));
        QVERIFY(!Lev_WindowForm::instance());
        QCOMPARE(g_mai.g_levWindowOpen, int16_t(0));

        // A part made by a wizard, re-edited: it says why the wizard does
        // not run.
        const int32_t parts = Vxi_GetChildPartsIndex(0, 0);
        QCOMPARE(Vxi_SetWizard(parts, 7, "House", "/opt/house", ""), 0);
        g_prtHooks.findWizard = [](int32_t, QString& name, QString& program) {
            name = QStringLiteral("House");
            program = QStringLiteral("/opt/house");
            return true;
        };
        Sel_Deselect();
        g_sel.g_currentParts = parts;
        Vxi_SelectParts(parts);
        Cmd_SetEditState(2);
        QVERIFY(RunCommand(QStringLiteral("AllocateMenu")));
        Prt_AllocateForm* form = Prt_AllocateForm::instance();
        QVERIFY(form);
        QPushButton* wizard = form->findChild<QPushButton*>(QStringLiteral("WizardCmd"));
        QVERIFY(wizard && wizard->isEnabled());
        from = boxes.asked().size();
        boxes.push(Plt::MsgAnswer::Yes);
        wizard->click();
        QCOMPARE(since(from).size(), 2);
        text = since(from)[1].text;
        QVERIFY2(text.startsWith(U("ウィザードを実行できませんでした。\n一時フォルダ「")), qPrintable(text));
        form->close();
        QVERIFY(Quit(*w));
    }

    // A house that carries two pictures and a sound, opened while no
    // temporary folder can be used (in a process of its own that starts in
    // a folder holding files of the same names), with a file of the name of
    // one picture (ita.bmp) beside it: the box after the load names the
    // others as not taken out and that one as standing in, no question asks
    // for a picture, and nothing of the start folder stands in for them.
    // Every save carries them from the house as it was opened: the
    // auto-save, Ctrl+S (the house written anew), and, with a temporary
    // folder again, they are taken out into the scene (also after the house
    // was touched or another file took its name). A house whose bytes were
    // changed since cannot give them: Ctrl+S names only what it would lose
    // (not the picture the file beside the house stands in for) and goes
    // without it when the user says so. After 新規作成 a save of the new
    // house names nothing of the old one, which is no longer held open.
    void aHouseOpenedWithoutATemporaryFolderKeepsWhatItCarries_data() {
        QTest::addColumn<QString>("then");
        for (const char* then : {"room again", "house touched", "house replaced", "house changed"})
            QTest::newRow(then) << QString::fromLatin1(then);
    }
    void aHouseOpenedWithoutATemporaryFolderKeepsWhatItCarries() {
        QFETCH(QString, then);
        const QByteArray picture = Bitmap(Qt::red), other = Bitmap(Qt::blue), sound = Sound(8);
        // The house where the half may change it (the folder it keeps
        // writable).
        QVERIFY(WriteFile(At("writable/house/pics/kabe.bmp"), picture) &&
                WriteFile(At("writable/house/pics/ita.bmp"), other) &&
                WriteFile(At("writable/house/snd/tobira.wav"), sound));
        QVERIFY(MakeBox(At("writable/house/pics/kabe.bmp"), At("writable/house/snd/tobira.wav")));
        const int32_t model = ModelOfChild(0);
        const int32_t texture = Vxi_CreateTexture(vxb::EnginePath(At("writable/house/pics/ita.bmp")).c_str());
        const int32_t shape = Vxi_CreateShape(model, 2);
        QVERIFY(texture >= 0 && shape >= 0 && Vxi_SetShapeTexture(model, shape, texture) == 0);
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(SaveThroughFileDialog(At("writable/house/house.vxs"), 1));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        }
        // Only the house has them; a file of the name of one stands beside it.
        QVERIFY(QDir(At("writable/house/pics")).removeRecursively() &&
                QDir(At("writable/house/snd")).removeRecursively());
        QVERIFY(WriteFile(At("writable/house/ita.bmp"), Bitmap(Qt::green)));
        QVERIFY(WriteFile(Expected("kabe.bmp"), picture) && WriteFile(Expected("tobira.wav"), sound));
        // The folder the program starts in holds others of their names.
        QVERIFY(WriteFile(At("start/kabe.bmp"), Bitmap(Qt::yellow)) && WriteFile(At("start/tobira.wav"), Sound(2)));
        QProcessEnvironment extra = WithoutTemporaryFolderFolders();
        QVERIFY(!extra.isEmpty());
        if (!MountNamespaces()) QSKIP("no mount namespace can be made here (needs root)");
        extra.insert(QStringLiteral("VX_THEN"), then);
        QCOMPARE(RunHalf(QStringLiteral("keepWhatItCarries"), extra, WithoutTemporaryFolder(), At("start")), 0);
    }

    // The half, in a namespace whose temporary folders are all read-only.
    void keepWhatItCarries() {
        if (qEnvironmentVariable(kRole) != QLatin1String("keepWhatItCarries")) QSKIP("a half of a test above");
        const QString then = qEnvironmentVariable("VX_THEN");
        const auto settings = SettingsWithoutTemporaryFolder();
        QVERIFY(vxb::EngineTempFolder().isEmpty());
        Plt::ScriptedModalForms forms;
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        const int panels = forms.shown();
        // 新規作成 makes an empty scene, without the start panel.
        setstore::Key("Environment").setNumber("WizardMenuShow", 0);
        const auto since = [&boxes](qsizetype from) { return boxes.asked().mid(from); };
        const QString writable = qEnvironmentVariable("VX_WRITABLE");
        const QString house = writable + QStringLiteral("/house/house.vxs");
        const QByteArray picture = ReadAll(Expected("kabe.bmp")), sound = ReadAll(Expected("tobira.wav"));
        const QByteArray standIn = ReadAll(writable + QStringLiteral("/house/ita.bmp"));

        qsizetype from = boxes.asked().size();
        Open(house);
        QCOMPARE(g_mai.g_docPath, house);
        QCOMPARE(since(from).size(), 1);
        QString text = since(from)[0].text;
        QVERIFY2(text.contains(U("埋め込み画像：ファイルに埋め込まれた「kabe.bmp」を取り出せませんでした。")), qPrintable(text));
        QVERIFY2(text.contains(U("埋め込み効果音：ファイルに埋め込まれた「tobira.wav」を取り出せませんでした。")), qPrintable(text));
        QVERIFY2(text.contains(U("「ita.bmp」を取り出せなかったため、代わりに「") + writable + U("/house/ita.bmp」を使いました。")),
                 qPrintable(text));
        QCOMPARE(text.count(U("を使いました。")), 1);
        QCOMPARE(forms.shown(), panels);
        // The picture waits unread under its name: the start folder's file
        // of that name is none of the scene's.
        vxb::EngineString unread;
        QVERIFY(Vxi_GetUnloadedImageTop(unread.out()) >= 0);
        QCOMPARE(fil::NameOf(EngineName(unread)), QStringLiteral("kabe.bmp"));
        QVERIFY(!EngineName(unread).startsWith(QDir::currentPath()));
        QCOMPARE(PictureOf(0), QByteArray());
        const auto housed = [&house](const QByteArray& name) { return CarriedBytes(ReadAll(house), name); };

        // The auto-save's copy carries them from the house.
        AutoSaveTick(*w);
        QVERIFY2(StatusText().startsWith(U("自動保存しました[")) && !StatusText().contains(U("埋め込めなかった")),
                 qPrintable(StatusText()));
        const QByteArray copy = ReadAll(setstore::Key("Files").path("AutoSaveFile0"));
        QCOMPARE(CarriedBytes(copy, "kabe.bmp"), picture);
        QCOMPARE(CarriedBytes(copy, "tobira.wav"), sound);
        QCOMPARE(CarriedBytes(copy, "ita.bmp"), standIn);
        QVERIFY2(since(from).size() == 1, qPrintable(Texts(boxes)));

        if (then == QLatin1String("house changed")) {
            // The picture's bytes in the house change where they lie, and
            // those of the one the file beside it stands in for.
            QFile file(house);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QByteArray bytes = file.readAll();
            for (const QByteArray& name : {QByteArrayLiteral("kabe.bmp"), QByteArrayLiteral("ita.bmp")}) {
                QVERIFY(CarriedAt(bytes, name) > 0);
                QVERIFY(file.seek(CarriedAt(bytes, name) + 60) && file.write("changed") == 7);
            }
            file.close();
        } else if (then == QLatin1String("house touched")) {
            QFile file(house);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        } else if (then == QLatin1String("house replaced")) {
            // Another file takes the house's name.
            const QString other = writable + QStringLiteral("/house/other.tmp");
            QVERIFY(WriteFile(other, "another file"));
            QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(house).constData()), 0);
        }
        const QByteArray changed = ReadAll(house);

        from = boxes.asked().size();
        g_mai.g_docModified = 1;
        if (then == QLatin1String("room again") || then == QLatin1String("house changed")) {
            // Ctrl+S, still without a temporary folder.
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
            if (then == QLatin1String("room again")) {
                QVERIFY2(since(from).isEmpty(), qPrintable(Texts(boxes)));
                QCOMPARE(g_mai.g_docModified, int16_t(0));
                QCOMPARE(housed("kabe.bmp"), picture);
                QCOMPARE(housed("tobira.wav"), sound);
                g_mai.g_docModified = 1;
            } else {
                // Only what it would lose: the file beside the house stands
                // in for the other picture. No: nothing is written.
                QCOMPARE(since(from).size(), 1);
                text = since(from)[0].text;
                QVERIFY2(text.startsWith(U("「") + house + U("」に埋め込む次のファイルを読み込めません。これらを埋め込まずに保存しますか？\n")),
                         qPrintable(text));
                QVERIFY2(text.contains(U("\n「ファイルに埋め込まれた「kabe.bmp」」\n    埋め込んでいたファイルが、読み込んだ後で変更されたためです。")),
                         qPrintable(text));
                QVERIFY2(!text.contains(QStringLiteral("ita.bmp")) && !text.contains(QStringLiteral("tobira.wav")),
                         qPrintable(text));
                QCOMPARE(ReadAll(house), changed);
                QCOMPARE(g_mai.g_docModified, int16_t(1));
            }
        }
        // A temporary folder can be used again.
        qputenv("TMPDIR", qgetenv("VX_WRITABLE"));
        from = boxes.asked().size();
        if (then == QLatin1String("house changed")) boxes.push(Plt::MsgAnswer::Yes);
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        QVERIFY2(since(from).size() == (then == QLatin1String("house changed") ? 1 : 0), qPrintable(Texts(boxes)));
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        // The scene has what the house still held, and so has the house
        // opened again.
        const QByteArray kabe = then == QLatin1String("house changed") ? QByteArray() : picture;
        QCOMPARE(PictureOf(0), kabe);
        QCOMPARE(SoundOf(0), sound);
        QCOMPARE(housed("tobira.wav"), sound);
        QCOMPARE(housed("ita.bmp"), standIn);
        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        from = boxes.asked().size();
        // The beside file gone, the picture after the one the house went
        // without shows the house's own bytes of it.
        QVERIFY(QFile::rename(writable + QStringLiteral("/house/ita.bmp"), writable + QStringLiteral("/ita.bmp")));
        Open(house);
        QVERIFY(QFile::rename(writable + QStringLiteral("/ita.bmp"), writable + QStringLiteral("/house/ita.bmp")));
        QCOMPARE(SoundOf(0), sound);
        QCOMPARE(PictureOf(0, 1), standIn);
        if (then != QLatin1String("house changed")) {
            QVERIFY2(since(from).isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(PictureOf(0), picture);
        }

        // Opened again while no temporary folder can be used (a cleaner
        // took the work folder), then 新規作成: the new house's save names
        // nothing of the old one, which nothing holds open any more.
        const auto holdsOpen = [](const QString& file) {
            for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
                if (fd.symLinkTarget() == QFileInfo(file).canonicalFilePath()) return true;
            return false;
        };
        qputenv("TMPDIR", qgetenv("VX_READ_ONLY"));
        QVERIFY(QDir(g_mai.g_workDir).removeRecursively());
        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        Open(house);
        QCOMPARE(g_mai.g_docPath, house);
        QVERIFY(holdsOpen(house));
        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        QVERIFY(MakeBox(writable + QStringLiteral("/house/ita.bmp"), QString()));
        from = boxes.asked().size();
        const QString fresh = writable + QStringLiteral("/new/house.vxs");
        QVERIFY(QDir().mkpath(fil::FolderOf(fresh)));
        QVERIFY(SaveThroughFileDialog(fresh, 1));
        QVERIFY2(since(from).isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(g_mai.g_docPath, fresh);
        QVERIFY(!ReadAll(fresh).contains(picture) && !ReadAll(fresh).contains(sound));
        QVERIFY(!holdsOpen(house));
        QVERIFY(Quit(*w));
    }

    // Two files that carry pictures and sounds of the same names, the first
    // opened while no temporary folder can be used, the second read into it
    // or opened after it: with a temporary folder again, Ctrl+S takes out
    // of each file exactly its own, and the house shows and carries the
    // second's as its, never the first's.
    void filesOfTheSameNamesKeepTheirOwn_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("read in") << QStringLiteral("read in");
        QTest::newRow("opened after it") << QStringLiteral("opened");
    }
    void filesOfTheSameNamesKeepTheirOwn() {
        QFETCH(QString, road);
        const QByteArray red = Bitmap(Qt::red), blue = Bitmap(Qt::blue), low = Sound(8), high = Sound(2);
        for (const auto& [file, picture, sound] : {std::tuple{"writable/h1/house.vxs", red, low},
                                                   std::tuple{"writable/hb/house.vxs", blue, high}}) {
            const QString folder = fil::FolderOf(At(file));
            QVERIFY(WriteFile(folder + QStringLiteral("pics/kabe.bmp"), picture) &&
                    WriteFile(folder + QStringLiteral("snd/tobira.wav"), sound));
            QVERIFY(MakeScene(At(file), folder + QStringLiteral("pics/kabe.bmp"), folder + QStringLiteral("snd/tobira.wav"), 1));
            QVERIFY(QDir(folder + QStringLiteral("pics")).removeRecursively() &&
                    QDir(folder + QStringLiteral("snd")).removeRecursively());
        }
        QVERIFY(WriteFile(Expected("red.bmp"), red) && WriteFile(Expected("blue.bmp"), blue) &&
                WriteFile(Expected("low.wav"), low) && WriteFile(Expected("high.wav"), high));
        QProcessEnvironment extra = WithoutTemporaryFolderFolders();
        QVERIFY(!extra.isEmpty());
        if (!MountNamespaces()) QSKIP("no mount namespace can be made here (needs root)");
        extra.insert(QString::fromLatin1(kRoad), road);
        QCOMPARE(RunHalf(QStringLiteral("keepTheirOwn"), extra, WithoutTemporaryFolder()), 0);
    }

    // The half, in a namespace whose temporary folders are all read-only.
    void keepTheirOwn() {
        if (qEnvironmentVariable(kRole) != QLatin1String("keepTheirOwn")) QSKIP("a half of a test above");
        const bool readIn = qEnvironmentVariable(kRoad) == QLatin1String("read in");
        const auto settings = SettingsWithoutTemporaryFolder();
        QVERIFY(vxb::EngineTempFolder().isEmpty());
        Plt::ScriptedModalForms forms;
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        setstore::Key("Environment").setNumber("WizardMenuShow", 0);
        const QString writable = qEnvironmentVariable("VX_WRITABLE");
        const QString h1 = writable + QStringLiteral("/h1/house.vxs"), hb = writable + QStringLiteral("/hb/house.vxs");
        const QByteArray red = ReadAll(Expected("red.bmp")), blue = ReadAll(Expected("blue.bmp"));
        const QByteArray low = ReadAll(Expected("low.wav")), high = ReadAll(Expected("high.wav"));

        Open(h1);
        QCOMPARE(g_mai.g_docPath, h1);
        if (readIn) {
            QVERIFY(Import(hb));
            QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        } else {
            Open(hb);
            QCOMPARE(g_mai.g_docPath, hb);
            QCOMPARE(Vxi_GetChildPartsNum(0), 1);
            // What the first left untaken is let go with it.
            for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
                QVERIFY2(fd.symLinkTarget() != QFileInfo(h1).canonicalFilePath(), qPrintable(fd.filePath()));
        }
        // A temporary folder can be used again.
        qputenv("TMPDIR", qgetenv("VX_WRITABLE"));
        g_mai.g_docModified = 1;
        const qsizetype from = boxes.asked().size();
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        QVERIFY2(boxes.asked().size() == from, qPrintable(Texts(boxes)));
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        const int32_t second = readIn ? 1 : 0;
        QCOMPARE(PictureOf(second), blue);
        QCOMPARE(SoundOf(second), high);
        if (readIn) {
            QCOMPARE(PictureOf(0), red);
            QCOMPARE(SoundOf(0), low);
        } else {
            QVERIFY(!ReadAll(hb).contains(red) && !ReadAll(hb).contains(low));
        }
        // Opened again, the house has the same.
        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        Open(readIn ? h1 : hb);
        QCOMPARE(PictureOf(second), blue);
        QCOMPARE(SoundOf(second), high);
        if (readIn) QCOMPARE(PictureOf(0), red);
        QVERIFY(Quit(*w));
    }

private:
    static QString StatusText() { return Ui()[QStringLiteral("Message")].caption(); }
};

QTEST_MAIN(CarriedFiles)
#include "test_carried_files.moc"
