#include <QtTest>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cerrno>
#include <functional>
#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/mai_shared.h"
#include "core/mai_work_folder.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "core/utl_write_target.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/tre_tree.h"
#include "mainwindow/main_window.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/vx_binding.h"
#include "support/auto_save_tick.h"
#include "support/box_texts.h"
#include "support/carried_files.h"
#include "support/file_bytes.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/wave_file.h"
#include "vxeng_api.h"

// The work folder of a running main window removed from under it (a
// cleaner of the temporary folder, the user's own clean-up): every command
// that writes into it makes it anew and works, and a work folder that
// cannot be made anew is told with its cause.
namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The bytes of the file `name` that the loads took out into their folders
// in the work folder; empty when none did, or when two such files differ.
QByteArray Carried(const QString& name) {
    QByteArray bytes;
    for (const QString& folder : fil::LoadFolders()) {
        if (!QFileInfo::exists(folder + name)) continue;
        const QByteArray here = ReadAll(folder + name);
        if (!bytes.isEmpty() && here != bytes) return QByteArray();
        bytes = here;
    }
    return bytes;
}

// The work folder goes, as a cleaner takes it: with what is in it.
QString TakeWorkFolder() {
    const QString work = QDir::cleanPath(g_mai.g_workDir);
    if (work.isEmpty() || !QFileInfo(work).isDir() || !QDir(work).removeRecursively()) return QString();
    return work;
}

bool RunCommand(const QString& command, int index = -1) { return Ui().commands().run(command, index); }

QString StatusText() { return Ui()[QStringLiteral("Message")].caption(); }

// Runs an outside reader: its exit code, with what it wrote to standard
// output and standard error.
int Run(const QString& program, const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) {
    QProcess p;
    // A world with sounds opens no sound device (OpenAL's would say on
    // standard error that there is none).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ALSOFT_DRIVERS"), QStringLiteral("null"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return -1;
    if (out) *out = p.readAllStandardOutput();
    if (err) *err = p.readAllStandardError();
    return p.exitCode();
}

}  // namespace

class LostWorkFolder : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> out_;
    int32_t parts_ = -1;
    int32_t model_ = -1;

    QString Out(const QString& name) const { return out_->filePath(name); }

    // A box with the picture `bmp` (an 8 x 8 BMP of one colour) on it.
    void TexturedBox(const QString& bmp) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        QVERIFY(picture.save(bmp, "BMP"));
        const int32_t texture = Vxi_CreateTexture(vxb::EngineText(bmp).c_str());
        QVERIFY(texture >= 0);
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        parts_ = Vxi_CreateChildParts(0);
        Vxi_AddModel(parts_, model);
        QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);
        Vxi_CalcShapeTexture(model, 0);
        model_ = model;
    }

    // The box rings `wav` (a short sound of its own: 8-bit mono PCM at
    // 8000 Hz) when it is clicked.
    void RingingBox(const QString& wav) {
        QByteArray samples;
        for (int i = 0; i < 800; ++i) samples += char(128 + ((i / 8) % 2 ? 60 : -60));
        QVERIFY(WriteFile(wav, WaveFile(samples)));
        QCOMPARE(Vxi_CreateNewAction(model_), 0);
        QCOMPARE(Vxi_SetSoundSwitch(model_, 1), 0);
        QCOMPARE(Vxi_SetSound(model_, 0, 1, vxb::EngineText(wav).c_str()), 0);
    }

    // Saved as a new scene that carries its pictures and sounds (`choice`
    // 1) or names them where they lie (0); false after a box.
    bool SaveCarrying(const QString& scene, int16_t choice = 1) {
        FileDialogs().qvFileInput = [scene, choice](QvFileRequest& r) {
            r.file = scene;
            r.textureChoice = r.soundChoice = choice;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        const bool ran = RunCommand(QStringLiteral("WriteMenu"), 1);
        FileDialogs().qvFileInput = nullptr;
        return ran && boxes.asked().isEmpty() && QFileInfo(scene).size() > 0;
    }

private slots:
    void initTestCase() {
        box_ = std::make_unique<SettingsSandbox>();
        // The program's folder holds the engine's message table.
        box_->WriteMachine({{"Directories",
                             {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        // The engine's boxes come to the test's answerer.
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
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        FileDialogs() = {};
        QVERIFY(w_->makeWorkFolder());
        // No auto-save is due from a test before.
        AutoSave().g_autoSaveDue = 0;
        AutoSave().toldFailure.clear();
        out_ = std::make_unique<QTemporaryDir>();
        TexturedBox(Out(QStringLiteral("brick.bmp")));
        setstore::Key("Environment").setNumber("VRMLTextureFormat", 1);
        Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
        Drw_RedrawAll();
        Cmd_SetEditState(1);
    }
    void cleanup() {
        FileDialogs() = {};
        if (Lev_WindowForm* tree = Lev_WindowForm::instance()) tree->close();
        if (w_) w_->removeWorkFolder();
        w_.reset();
        out_.reset();
    }

    // Each command that writes into the work folder, with the folder
    // removed before the command or while its dialog is open: the command
    // does its work with no box, in a new work folder of this run (the
    // picture of the view, taken before its dialog, needs none after it).
    void commandsWorkAfterTheFolderWentAway_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("duringDialog");  // removed while the dialog is open
        for (const char* c : {"save as", "save", "view picture", "VRML world", "open carried pictures",
                              "save carried pictures", "hierarchy"})
            QTest::newRow(c) << QString::fromLatin1(c) << false;
        for (const char* c : {"save as", "view picture", "VRML world"})
            QTest::addRow("%s, removed while the dialog is open", c) << QString::fromLatin1(c) << true;
    }
    void commandsWorkAfterTheFolderWentAway() {
        QFETCH(QString, command);
        QFETCH(bool, duringDialog);
        const QString scene = Out(QStringLiteral("house.vxs"));
        QString removed;
        const auto take = [&removed] { removed = TakeWorkFolder(); };

        const QByteArray pictureBytes = ReadAll(Out(QStringLiteral("brick.bmp")));
        QVERIFY(pictureBytes.startsWith("BM"));
        const bool carried = command.endsWith(QLatin1String("carried pictures"));
        if (carried) {
            // A scene that carries its picture, which is gone from its own
            // place: the picture comes out of the file into the work folder.
            FileDialogs().qvFileInput = [&scene](QvFileRequest& r) {
                r.file = scene;
                r.textureChoice = r.soundChoice = 1;
                return int16_t(1);
            };
            QCOMPARE(RunCommand(QStringLiteral("WriteMenu"), 1), true);
            QVERIFY(QFileInfo(scene).size() > 0);
            QVERIFY(QFile::remove(Out(QStringLiteral("brick.bmp"))));
            g_mai.g_docModified = 0;
        }
        if (command == QLatin1String("save carried pictures")) {
            // Opened, its picture in the work folder that goes away: the
            // scene saved again still carries the picture.
            Plt::ScriptedMessageBoxes boxes;
            g_maiHooks.openFileByPath(scene, 0);
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(g_mai.g_docSaveFlags & 1, 1);
            QCOMPARE(Carried(QStringLiteral("brick.bmp")), pictureBytes);
            QVERIFY(WriteFile(scene, "old"));
        }
        if (command == QLatin1String("save")) {
            // A document with a path: over-written without a dialog.
            QVERIFY(WriteFile(scene, "old"));
            g_mai.g_docPath = scene;
            g_mai.g_docSaveFlags = 0;
        }
        if (!duringDialog) take();
        if (!duringDialog) QVERIFY(!removed.isEmpty());

        Plt::ScriptedMessageBoxes boxes;
        g_mai.g_docModified = 1;
        if (command == QLatin1String("save as") || command.startsWith(QLatin1String("save"))) {
            FileDialogs().qvFileInput = [&](QvFileRequest& r) {
                if (duringDialog) take();
                r.file = scene;
                return int16_t(1);
            };
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), command == QLatin1String("save as") ? 1 : 0));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(g_mai.g_docPath, scene);
            QCOMPARE(g_mai.g_docModified, int16_t(0));
            // A thumbnail, then the scene the engine reads back.
            const QByteArray bytes = ReadAll(scene);
            QVERIFY(bytes.startsWith("BM"));
            QVERIFY(!QImage::fromData(bytes, "BMP").isNull());
            const vxb::EngineText name(scene);
            int32_t width = 0, height = 0, bits = 0, offset = 0;
            QVERIFY(Vxi_GetBmpSize(name.c_str(), &width, &height, &bits, &offset) >= 0);
            // What the file carries comes out into the work folder.
            const fil::SearchPathScope paths(out_->path() + u'/');
            const int32_t read = Vxi_LoadFile(-1, name.c_str(), nullptr, offset, nullptr);
            QVERIFY2(read >= 0, qPrintable(QString::number(read)));
            if (carried) {
                // The picture's bytes went into the file, and the work
                // folder has the picture back.
                QVERIFY(bytes.contains(pictureBytes));
                QCOMPARE(Carried(QStringLiteral("brick.bmp")), pictureBytes);
            }
        } else if (command == QLatin1String("view picture")) {
            const QString picture = Out(QStringLiteral("view.bmp"));
            FileDialogs().bmpFileInput = [&](BmpFileRequest& r) {
                if (duringDialog) take();
                r.file = picture;
                return int16_t(1);
            };
            QVERIFY(RunCommand(QStringLiteral("ImageWriteMenu")));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(QImage(picture).size(), Drw_Host()->areaSize(3));
        } else if (command == QLatin1String("VRML world")) {
            // Its picture copied beside it: the engine's list of the
            // pictures goes through the work folder.
            const QString world = Out(QStringLiteral("house.wrl"));
            FileDialogs().wrlFileInput = [&](WrlFileRequest& r) {
                if (duringDialog) take();
                r.file = world;
                r.textureChoice = 2;
                return int16_t(1);
            };
            QVERIFY(RunCommand(QStringLiteral("VrmlWrite")));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QVERIFY(ReadAll(world).startsWith("#VRML V2.0"));
            QVERIFY(ReadAll(world).contains("brick.bmp"));
            QCOMPARE(QImage(Out(QStringLiteral("brick.bmp"))).size(), QSize(8, 8));
        } else if (command == QLatin1String("open carried pictures")) {
            g_mai.g_docModified = 0;
            g_maiHooks.openFileByPath(scene, 0);
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(g_mai.g_docPath, scene);
            QCOMPARE(Vxi_GetChildPartsNum(0), 1);
            // The picture came out of the file into the new work folder.
            QCOMPARE(QImage::fromData(Carried(QStringLiteral("brick.bmp")), "BMP").size(), QSize(8, 8));
        } else {
            QAction* menu = w_->findChild<QAction*>(QStringLiteral("PartsLevelViewMenu"));
            QVERIFY(menu);
            menu->trigger();
            QVERIFY(Lev_WindowForm::instance());
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            // The listing of the parts went through the work folder.
            QVERIFY(Tre_FindPartsNode(0, parts_));
        }
        QVERIFY(!removed.isEmpty());
        if (command == QLatin1String("view picture") && duringDialog) {
            QCOMPARE(QDir::cleanPath(g_mai.g_workDir), removed);
            QVERIFY(!QFileInfo::exists(removed));
            return;
        }
        // A new folder of this run, in the same temporary folder.
        const QString now = QDir::cleanPath(g_mai.g_workDir);
        QVERIFY(QFileInfo(now).isDir());
        QVERIFY(now != removed);
        QCOMPARE(QFileInfo(now).absolutePath(), QFileInfo(removed).absolutePath());
        QVERIFY(QFileInfo(now).fileName().startsWith(QStringLiteral("domora2-%1-").arg(::getpid())));
        // It goes at the end of the run as the first one did.
        w_->removeWorkFolder();
        QVERIFY(!QFileInfo::exists(now));
    }

    // The work folder removed from under an opened scene that carries its
    // picture and its sound (in some rows made anew by a save since): the
    // auto-save and every output find both where the work folder holds
    // them now, carry or copy their bytes, and say nothing.
    void carriedFilesReachEveryWriter_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("savedFirst");  // a save made the folder anew before
        for (const char* writer : {"auto-save", "render file", "DirectX", "VRML world"}) {
            QTest::newRow(writer) << QString::fromLatin1(writer) << false;
            QTest::addRow("%s after a save", writer) << QString::fromLatin1(writer) << true;
        }
    }
    void carriedFilesReachEveryWriter() {
        QFETCH(QString, writer);
        QFETCH(bool, savedFirst);
        const QString scene = Out(QStringLiteral("house.vxs"));
        const QString brick = Out(QStringLiteral("brick.bmp")), door = Out(QStringLiteral("door.wav"));
        RingingBox(door);
        const QByteArray picture = ReadAll(brick), sound = ReadAll(door);
        QVERIFY(picture.startsWith("BM") && sound.startsWith("RIFF"));
        QVERIFY(SaveCarrying(scene));
        // Opened where the picture and the sound are gone from their own
        // places: they come out of the scene into the work folder.
        QVERIFY(QFile::remove(brick) && QFile::remove(door));
        Plt::ScriptedMessageBoxes boxes;
        g_mai.g_docModified = 0;
        g_maiHooks.openFileByPath(scene, 0);
        QCOMPARE(g_mai.g_docPath, scene);
        QCOMPARE(Carried(QStringLiteral("brick.bmp")), picture);
        QCOMPARE(Carried(QStringLiteral("door.wav")), sound);
        const QString removed = TakeWorkFolder();
        QVERIFY(!removed.isEmpty());
        if (savedFirst) {
            g_mai.g_docModified = 1;
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
            QCOMPARE(g_mai.g_docModified, int16_t(0));
        }

        if (writer == QLatin1String("auto-save")) {
            AutoSaveTick(*w_);
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QVERIFY2(StatusText().startsWith(U("自動保存しました[")), qPrintable(StatusText()));
            const QString copy = setstore::Key("Files").path("AutoSaveFile0");
            QVERIFY(QFileInfo(copy).isFile());
            // What the copy carries comes out into a folder of its own.
            QTemporaryDir into;
            {
                const fil::SearchPathScope paths(out_->path() + u'/', into.path() + u'/');
                QVERIFY(Vxi_LoadFile(-1, vxb::EngineText(copy).c_str(), nullptr, 0, nullptr) >= 0);
            }
            QCOMPARE(ReadAll(into.filePath(QStringLiteral("brick.bmp"))), picture);
            QCOMPARE(ReadAll(into.filePath(QStringLiteral("door.wav"))), sound);
        } else if (writer == QLatin1String("render file")) {
            const QString target = Out(QStringLiteral("house.qvb"));
            FileDialogs().rayFileInput = [&target](RayFileRequest& r) {
                r.file = target;
                r.render = 0;
                return int16_t(1);
            };
            QVERIFY(RunCommand(QStringLiteral("RayWriteMenu")));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            // The picture packed into it, as lhasa unpacks it.
            const QMap<QString, QByteArray> packed = RenderFilePictures(target);
            QCOMPARE(packed.keys(), QStringList{QStringLiteral("brick.bmp")});
            QCOMPARE(packed.value(QStringLiteral("brick.bmp")), picture);
        } else if (writer == QLatin1String("DirectX")) {
            const QString target = Out(QStringLiteral("house.x"));
            FileDialogs().xFileInput = [&target](XFileRequest& r) {
                r.file = target;
                return int16_t(1);
            };
            QVERIFY(RunCommand(QStringLiteral("XFileWriteMenu")));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QByteArray info;
            QCOMPARE(Run(QStringLiteral("assimp"), {QStringLiteral("info"), target}, &info), 0);
            QVERIFY(info.contains("Meshes"));
            // The material names the picture's copy beside the file.
            QVERIFY(ReadAll(target).contains("\"house/brick.bmp\";"));
            QCOMPARE(ReadAll(Out(QStringLiteral("house/brick.bmp"))), picture);
        } else {
            const QString world = Out(QStringLiteral("house.wrl"));
            FileDialogs().wrlFileInput = [&world](WrlFileRequest& r) {
                r.file = world;
                r.textureChoice = r.soundChoice = 2;
                r.scriptChoice = 0;
                return int16_t(1);
            };
            QVERIFY(RunCommand(QStringLiteral("VrmlWrite")));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QByteArray out, err;
            QCOMPARE(Run(QStringLiteral("tovrmlx3d"), {world}, &out, &err), 0);
            QCOMPARE(QString::fromUtf8(err).trimmed(), QString());
            QVERIFY(out.contains("ImageTexture"));
            const QString check = qEnvironmentVariable("VX_VRML_CHECK");
            if (!check.isEmpty()) {
                QCOMPARE(Run(check, {world}, &out, &err), 0);
                QCOMPARE(QString::fromUtf8(err).trimmed(), QString());
            }
            const QByteArray text = ReadAll(world);
            QVERIFY(text.contains("\"brick.bmp\""));
            QVERIFY(text.contains("\"door.wav\""));
            QCOMPARE(ReadAll(Out(QStringLiteral("brick.bmp"))), picture);
            QCOMPARE(ReadAll(Out(QStringLiteral("door.wav"))), sound);
        }
        // The work folder of this run was made anew with both in it.
        QVERIFY(QDir::cleanPath(g_mai.g_workDir) != removed);
        QCOMPARE(Carried(QStringLiteral("brick.bmp")), picture);
    }

    // A picture or a sound the scene has (made here, or found where it lies
    // when the scene was opened) that is gone from its place when the scene
    // is saved carrying it. Made here and saved carrying it, the house's
    // file has it: the save and the auto-save carry it from there without a
    // box. Opened where it lay, no file has it: the save names it and why
    // and asks whether to go without it (No: nothing is written, the old
    // file stays whole); the auto-save goes without it and says so.
    void aFileToCarryThatIsGoneIsNamed_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<bool>("opened");
        for (const bool opened : {false, true})
            for (const char* writer : {"save", "auto-save"})
                for (const char* gone : {"brick.bmp", "door.wav"})
                    QTest::addRow("%s, %s%s", writer, gone, opened ? ", opened" : "")
                        << QString::fromLatin1(writer) << QString::fromLatin1(gone) << opened;
    }
    void aFileToCarryThatIsGoneIsNamed() {
        QFETCH(QString, writer);
        QFETCH(QString, gone);
        QFETCH(bool, opened);
        const QString scene = Out(QStringLiteral("house.vxs"));
        RingingBox(Out(QStringLiteral("door.wav")));
        QVERIFY(SaveCarrying(scene, opened ? 0 : 1));
        if (opened) {
            QVERIFY(RunCommand(QStringLiteral("InitMenu")));
            QCOMPARE(Vxi_GetChildPartsNum(0), 0);
            Plt::ScriptedMessageBoxes boxes;
            g_maiHooks.openFileByPath(scene, 0);
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(g_mai.g_docPath, scene);
        }
        const QByteArray before = ReadAll(scene);
        const QByteArray bytes = ReadAll(Out(gone));
        QVERIFY(QFile::remove(Out(gone)));
        const QString named = U("\n「") + Out(gone) + U("」\n    ファイルが見付かりません。");

        Plt::ScriptedMessageBoxes boxes;
        QString written;
        if (writer == QLatin1String("save")) {
            g_mai.g_docModified = 1;
            // The scene opened names its files where they lie: saved as
            // another that carries them.
            written = opened ? Out(QStringLiteral("carrying.vxs")) : scene;
            FileDialogs().qvFileInput = [written](QvFileRequest& r) {
                r.file = written;
                r.textureChoice = r.soundChoice = 1;
                return int16_t(1);
            };
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), opened ? 1 : 0));
            if (opened) {
                QCOMPARE(boxes.asked().size(), 1);
                QCOMPARE(boxes.asked()[0].text,
                         U("「") + written +
                             U("」に埋め込む次のファイルを読み込めません。これらを埋め込まずに保存しますか？\n"
                               "ファイル名はそのまま残るので、ファイルが元の場所に戻れば、また使えます。\n") +
                             named);
                QCOMPARE(g_mai.g_docModified, int16_t(1));
                QVERIFY(!QFileInfo::exists(written));
                QCOMPARE(ReadAll(scene), before);
                return;
            }
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(g_mai.g_docModified, int16_t(0));
        } else {
            AutoSaveTick(*w_);
            QCOMPARE(StatusText().left(9), U("自動保存しました["));
            QCOMPARE(AutoSave().g_autoSaveDue, int16_t(0));
            written = setstore::Key("Files").path("AutoSaveFile0");
            if (opened) {
                QCOMPARE(boxes.asked().size(), 1);
                QVERIFY2(boxes.asked()[0].text.contains(U("」を保存しました。\nファイルに埋め込むファイルを読み込めませんでした。\n") +
                                                        named + U("\nこれらのファイルは埋め込まずに保存しました。")),
                         qPrintable(boxes.asked()[0].text));
                QVERIFY2(StatusText().contains(QString(named).replace(u'\n', u' ')), qPrintable(StatusText()));
                QCOMPARE(ReadAll(scene), before);
                return;
            }
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        }
        // The house's file had it: carried from there.
        QCOMPARE(CarriedBytes(ReadAll(written), gone.toLatin1()), bytes);
    }

    // Files that loads put in their folders below the work folder, as each
    // load lists them (whatever their names), come back in the same folders
    // when the work folder is made anew, and the engine's names lead to them
    // there; a link or a pipe in a load's list is not held, and is handed
    // back as such; what no load listed (the program's own files, the folder
    // of trial loads) is not brought back.
    void heldFilesComeBackInTheirFolders() {
        const QString work = g_mai.g_workDir;
        const QString outside = Out(QStringLiteral("outside.bmp"));
        QVERIFY(WriteFile(outside, "outside"));
        struct Entry {
            const char* path;
            QByteArray bytes;  // empty: a link to `outside` or a pipe
            bool back;
        };
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        QByteArray bmp;
        {
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(picture.save(&buffer, "BMP"));
        }
        const QList<Entry> entries = {
            {"wall.bmp", "top wall", false},
            {"load-1/wall.bmp", bmp, true},
            {"load-1/snd/deep/door.wav", "door", true},
            {"load-1/~tilde.bmp", "a carried name", true},
            {"load-2/wall.bmp", "second wall", true},
            {"load-2/.hidden.bmp", "hidden", true},
            {"~own.txt", "the program's", false},
            {"trial/wall.bmp", "trial", false},
            {"load-1/link.bmp", {}, false},
            {"load-2/pipe.wav", {}, false},
        };
        for (const Entry& e : entries) {
            const QString path = work + QString::fromLatin1(e.path);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (!e.bytes.isEmpty()) QVERIFY(WriteFile(path, e.bytes));
            else if (path.endsWith(QLatin1String(".bmp"))) QVERIFY(QFile::link(outside, path));
            else QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        // The box shows the picture of the first load's folder.
        const int32_t texture = Vxi_CreateTexture(vxb::EngineText(work + QStringLiteral("load-1/wall.bmp")).c_str());
        QVERIFY(texture >= 0);
        QCOMPARE(Vxi_SetShapeTexture(model_, 0, texture), 0);
        const QList<Mai_UnheldFile> first = Mai_HoldWorkFiles(
            work + QStringLiteral("load-1/"), {QStringLiteral("wall.bmp"), QStringLiteral("snd/deep/door.wav"),
                                               QStringLiteral("~tilde.bmp"), QStringLiteral("link.bmp")});
        const QList<Mai_UnheldFile> second =
            Mai_HoldWorkFiles(work + QStringLiteral("load-2/"),
                              {QStringLiteral("wall.bmp"), QStringLiteral(".hidden.bmp"), QStringLiteral("pipe.wav")});
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0].name, QStringLiteral("link.bmp"));
        QCOMPARE(first[0].error, ELOOP);
        QCOMPARE(second.size(), 1);
        QCOMPARE(second[0].name, QStringLiteral("pipe.wav"));
        QVERIFY(second[0].error != 0);

        const QString removed = TakeWorkFolder();
        QVERIFY(!removed.isEmpty());
        const QString now = Mai_WorkFolder();
        QVERIFY(!now.isEmpty() && now != work);
        for (const Entry& e : entries) {
            const QString path = now + QString::fromLatin1(e.path);
            QVERIFY2(QFileInfo::exists(path) == e.back, e.path);
            if (e.back) QCOMPARE(ReadAll(path), e.bytes);
        }
        QVERIFY(!QFileInfo::exists(now + QStringLiteral("trial")));
        vxb::EngineString name;
        QCOMPARE(Vxi_GetTextureFilename(Vxi_GetShapeTexture(model_, 0), name.out()), 0);
        QCOMPARE(vxb::PathFromEngine(name.bytes()), now + QStringLiteral("load-1/wall.bmp"));
    }

    // The folder of the names the engine takes a path through (a folder
    // named with a character it cannot hold) removed from under the run:
    // it is made again with its names, and a scene there opens again.
    void namesFolderMadeAgain() {
        const QString folder = Out(QStringLiteral("zoë"));
        QVERIFY(!vxb::UnfitCharacter(folder).isEmpty());
        QVERIFY(QDir().mkpath(folder));
        const QString scene = folder + QStringLiteral("/house.vxs");
        FileDialogs().qvFileInput = [&scene](QvFileRequest& r) {
            r.file = scene;
            r.textureChoice = r.soundChoice = 1;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 1));
        g_mai.g_docModified = 0;
        g_maiHooks.openFileByPath(scene, 0);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(g_mai.g_docPath, scene);
        // The names folder of this run goes.
        const QDir temporary(QFileInfo(QDir::cleanPath(g_mai.g_workDir)).absolutePath());
        const QStringList names =
            temporary.entryList({QStringLiteral("domora2-names-%1-*").arg(::getpid())}, QDir::Dirs);
        QCOMPARE(names.size(), 1);
        QVERIFY(QDir(temporary.filePath(names[0])).removeRecursively());

        // Any use of the work folder brings it back.
        QVERIFY(!Mai_WorkFolder().isEmpty());
        QVERIFY(QFileInfo(temporary.filePath(names[0])).isDir());
        QVERIFY(QDir(temporary.filePath(names[0])).removeRecursively());

        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        g_maiHooks.openFileByPath(scene, 0);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(g_mai.g_docPath, scene);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QVERIFY(QFileInfo(temporary.filePath(names[0])).isDir());
    }

    // The temporary folder turned read-only after the work folder went
    // away: the new one is made in the next temporary folder that takes it,
    // and the command works.
    void readOnlyTemporaryFolder_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("save as") << QStringLiteral("WriteMenu");
        QTest::newRow("view picture") << QStringLiteral("ImageWriteMenu");
    }
    void readOnlyTemporaryFolder() {
        QFETCH(QString, command);
        // A temporary folder of the test's own, mounted over itself so that
        // it can be turned read-only alone.
        QTemporaryDir temporary;
        const QByteArray path = QFile::encodeName(temporary.path());
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("no folder can be mounted here (needs root)");
        struct Unmount {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{path};
        w_->removeWorkFolder();
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", path);
        const bool made = w_->makeWorkFolder();
        const QString first = TakeWorkFolder();
        const bool readOnly =
            ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        const QString target = Out(QStringLiteral("written"));
        FileDialogs().qvFileInput = [&target](QvFileRequest& r) {
            r.file = target;
            return int16_t(1);
        };
        FileDialogs().bmpFileInput = [&target](BmpFileRequest& r) {
            r.file = target;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        if (readOnly) RunCommand(command, 1);
        if (tmp.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", tmp);
        QVERIFY(made);
        QCOMPARE(QFileInfo(first).absolutePath(), temporary.path());
        QVERIFY(readOnly);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QVERIFY(ReadAll(target).startsWith("BM"));
        const QString now = QDir::cleanPath(g_mai.g_workDir);
        QVERIFY(QFileInfo(now).isDir());
        QVERIFY(QFileInfo(now).absolutePath() != temporary.path());
    }

    // A write into the work folder that failed because the folder went
    // away names that, not a full or write-protected disk; a work folder
    // that cannot be made anew names the temporary folder's cause.
    void causesAreNamed() {
        const QString work = QDir::cleanPath(g_mai.g_workDir);
        const QString temporary = QFileInfo(work).absolutePath();
        QVERIFY(!TakeWorkFolder().isEmpty());
        for (const int error : {ENOENT, 0})
            QCOMPARE(Utl_WriteFailureCause(work, true, error),
                     U("作業フォルダ「") + work + U("」が一時フォルダ「") + temporary + U("」から削除されたためです。"));
        Plt::ScriptedMessageBoxes boxes;
        Mai_WorkFolderFailed(w_.get(), Out(QStringLiteral("house.vxs")), EROFS);
        QCOMPARE(Texts(boxes), U("「") + Out(QStringLiteral("house.vxs")) + U("」を保存できませんでした。\n一時フォルダ「") +
                                   temporary + U("」が書き込みのできないディスクにあるためです。"));
    }
};

QTEST_MAIN(LostWorkFolder)
#include "test_lost_work_folder.moc"
