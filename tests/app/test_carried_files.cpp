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
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/mai_shared.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "dialogs/prt_common.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/prt_allocate_form.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/auto_save_tick.h"
#include "support/box_texts.h"
#include "support/carried_files.h"
#include "support/file_bytes.h"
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

QString U(const char* s) { return QString::fromUtf8(s); }
QString Root() { return qEnvironmentVariable(kRoot); }

bool RunCommand(const QString& command, int index = -1) { return Ui().commands().run(command, index); }

QString EngineName(const vxb::EngineString& name) { return vxb::PathFromEngine(name.bytes()); }

// The bytes of the picture of the first shape of the top-level parts
// `child`, as the engine names it now.
QByteArray PictureOf(int32_t child) {
    vxb::EngineString name;
    if (Vxi_GetTextureFilename(Vxi_GetShapeTexture(ModelOfChild(child), 0), name.out()) < 0) return "<none>";
    return ReadAll(EngineName(name));
}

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
// command the program's path and its argument follow, when given); its exit
// code, with its output shown when it failed.
int RunHalf(const QString& role, const QProcessEnvironment& extra, const QStringList& wrapper = {}) {
    QProcess half;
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

// The files of the tests, below the root: what each picture and sound holds.
QString Expected(const char* name) { return Root() + QStringLiteral("/expected/") + QLatin1String(name); }

}  // namespace

class CarriedFiles : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> root_;

    QString At(const char* name) const { return root_->filePath(QString::fromUtf8(name)); }

    bool Plain() const { return qEnvironmentVariable(kRole).isEmpty(); }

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
        QVERIFY(Quit(*w));
    }

    // Without a temporary folder the program can use ($TMPDIR, /tmp and
    // /var/tmp read-only), a house and a parts file that carry pictures and
    // sounds are opened and read in beside files of the same names of the
    // user's: nothing is taken out anywhere, those files keep their bytes,
    // and the box after each load names what was not taken out and why. The
    // hierarchy's listing and the wizard's re-edit say why they cannot go on.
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
        QVERIFY(QDir().mkpath(At("readonly")));
        w_->removeWorkFolder();

        // Every temporary folder read-only, in a mount namespace of the
        // half's own.
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")});
        if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("no mount namespace can be made here (needs root)");
        const QString readOnly = At("readonly");
        const QStringList wrapper{
            QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
            QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("for d in /tmp /var/tmp \"$VX_READ_ONLY\"; do mount -t tmpfs -o ro none \"$d\" || exit 3; "
                           "done; exec \"$@\""),
            QStringLiteral("sh")};
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("VX_READ_ONLY"), readOnly);
        extra.insert(QStringLiteral("VX_WRITABLE"), At("writable"));
        QVERIFY(QDir().mkpath(At("writable")));
        const int half = RunHalf(QStringLiteral("loadWithoutTemporaryFolder"), extra, wrapper);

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
        // The settings' own folder is made where files can be written.
        qputenv("TMPDIR", qgetenv("VX_WRITABLE"));
        const auto settings = HalfSettings();
        qputenv("TMPDIR", qgetenv("VX_READ_ONLY"));
        QVERIFY(vxb::EngineTempFolder().isEmpty());
        Plt::ScriptedModalForms startPanel;
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        const QString cause = U("取り出せなかったのは、一時フォルダ「");
        // The boxes shown since the `from`th.
        const auto since = [&boxes](qsizetype from) { return boxes.asked().mid(from); };

        // Opened: the box names the picture and the sound not taken out.
        qsizetype from = boxes.asked().size();
        Open(Root() + QStringLiteral("/house/house.vxs"));
        QCOMPARE(g_mai.g_docPath, Root() + QStringLiteral("/house/house.vxs"));
        QCOMPARE(since(from).size(), 1);
        QString text = since(from)[0].text;
        QVERIFY2(text.contains(U("埋め込み画像：ファイルに埋め込まれた「wall.bmp」を取り出せませんでした。")), qPrintable(text));
        QVERIFY2(text.contains(U("埋め込み効果音：ファイルに埋め込まれた「door.wav」を取り出せませんでした。")), qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));

        // Read in as parts: the same.
        from = boxes.asked().size();
        QVERIFY(Import(Root() + QStringLiteral("/lib/part.qvm")));
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        QCOMPARE(since(from).size(), 1);
        text = since(from)[0].text;
        QVERIFY2(text.contains(U("埋め込み画像：ファイルに埋め込まれた「wall.bmp」を取り出せませんでした。")), qPrintable(text));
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

private:
    static QString StatusText() { return Ui()[QStringLiteral("Message")].caption(); }
};

QTEST_MAIN(CarriedFiles)
#include "test_carried_files.moc"
