// Pictures and sounds whose files leave the disk while a house is open (the
// user moved the house's folder, a removable disk went away): every save
// takes each of them from the file that carries it, the file the house was
// opened from or last saved to, by that file's entry for exactly that name,
// and never from another file of the same name, not even one a parts file
// read in carried; where no file holds one any more the save names it and
// goes without it only when the user says so. A load whose work folder
// cannot take what the file carries goes on without it and takes it out of
// that file once there is room, into exactly that load's own names.
#include <QtTest>

#include <QScopeGuard>

#include <memory>

#include <sys/statvfs.h>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/mai_shared.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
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
#include "support/small_disk.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

bool RunCommand(const QString& command, int index = -1) { return Ui().commands().run(command, index); }

QString StatusText() { return Ui()[QStringLiteral("Message")].caption(); }

QString EngineName(const vxb::EngineString& name) { return vxb::PathFromEngine(name.bytes()); }

// The background picture's name, and its bytes where the engine names it
// now.
QString BackgroundName() {
    int32_t on = 0, mode = 0;
    vxb::EngineString name;
    if (Vxi_GetBackInfo(&on, &mode, name.out()) != 0) return QStringLiteral("<none>");
    return EngineName(name);
}
QByteArray BackgroundOf() { return ReadAll(BackgroundName()); }

// The name of the first event sound of the top-level parts `child`.
QString SoundNameOf(int32_t child) {
    int32_t on = 0;
    vxb::EngineString name;
    if (Vxi_GetSound(ModelOfChild(child), 0, &on, name.out()) < 0) return QStringLiteral("<none>");
    return EngineName(name);
}

// Writes the file `filler` so large that its disk has `room` bytes left;
// false when it cannot be done.
bool LeaveRoom(const QString& filler, qint64 room) {
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(fil::FolderOf(filler)).constData(), &disk) != 0) return false;
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    return free > room && WriteFile(filler, QByteArray(free - room, 'x'));
}

}  // namespace

class OwnedFiles : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> root_;

    QString At(const QString& name) const { return root_->filePath(name); }

    // A main window as the program starts one, with its work folder.
    void StartWindow() {
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        FileDialogs() = {};
        QVERIFY(w_->makeWorkFolder());
        AutoSave().g_autoSaveDue = 0;
        AutoSave().toldFailure.clear();
        AutoSave().toldLacking.clear();
        Cmd_SetEditState(1);
    }

    // The file opened in a run that holds nothing of this one (its work
    // folder made anew, nothing held, nothing owned): what it carries comes
    // out of it, and no picture is asked for.
    void OpenFresh(const QString& file, int16_t kind = 0) {
        if (!w_) StartWindow();
        w_->removeWorkFolder();
        QVERIFY(w_->makeWorkFolder());
        g_mai.g_docModified = 0;
        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        Plt::ScriptedModalForms noQuestion;
        Open(file, kind);
        QCOMPARE(noQuestion.shown(), 0);
    }

    // A new scene of one box that wears `picture`, rings `sound` and shows
    // `background` behind it, saved through Save As as `file`, carrying its
    // files (`choice` 1) or naming them where they lie (0). False after a
    // box.
    bool MakeHouse(const QString& file, const QString& picture, const QString& sound, const QString& background,
                   int16_t choice) {
        Plt::ScriptedMessageBoxes boxes;
        if (!MakeBox(picture, sound)) return false;
        if (!background.isEmpty() && Vxi_SetBackImage(vxb::EnginePath(background).c_str()) != 0) return false;
        const bool ran = SaveThroughFileDialog(file, choice);
        if (!boxes.asked().isEmpty()) qWarning("%s", qPrintable(Texts(boxes)));
        return ran && boxes.asked().isEmpty() && g_mai.g_docPath == file;
    }

private slots:
    void initTestCase() {
        box_ = std::make_unique<SettingsSandbox>();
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
        StartWindow();
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        root_.reset();
    }

    // A house whose picture, background and sound lie beside it (named
    // where they lie), opened and saved as another file that carries them
    // (名前を付けて保存); the old folder goes, as when the user moved the
    // house. Changed, every writer saves it without a box: Ctrl+S, Save As
    // into a third folder, the save on quit and the auto-save, also with a
    // parts file read in that carries a picture, a background and a sound
    // of the same names. Opened afresh, the written file shows the house's
    // own files, and the part its own.
    void aSaveTakesAFileThatLeftTheDiskFromTheFileThatCarriesIt_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("withPart");
        for (const char* writer : {"save", "save as", "save on quit", "auto-save"}) {
            QTest::addRow("%s", writer) << QString::fromLatin1(writer) << false;
            QTest::addRow("%s, a part of the same names read in", writer) << QString::fromLatin1(writer) << true;
        }
    }
    void aSaveTakesAFileThatLeftTheDiskFromTheFileThatCarriesIt() {
        QFETCH(QString, writer);
        QFETCH(bool, withPart);
        const QByteArray wall = Bitmap(Qt::red), back = Bitmap(Qt::blue, 16), door = Sound(4);
        const QByteArray partWall = Bitmap(Qt::green), partBack = Bitmap(Qt::yellow, 16), partDoor = Sound(16);
        QVERIFY(WriteFile(At("old/wall.bmp"), wall) && WriteFile(At("old/back.bmp"), back) &&
                WriteFile(At("old/door.wav"), door));
        QVERIFY(MakeHouse(At("old/house.vxs"), At("old/wall.bmp"), At("old/door.wav"), At("old/back.bmp"), 0));
        if (withPart) {
            QVERIFY(WriteFile(At("part/wall.bmp"), partWall) && WriteFile(At("part/back.bmp"), partBack) &&
                    WriteFile(At("part/door.wav"), partDoor));
            QVERIFY(MakeHouse(At("part/part.vxs"), At("part/wall.bmp"), At("part/door.wav"), At("part/back.bmp"), 1));
            // Only the part's file has them.
            for (const char* f : {"part/wall.bmp", "part/back.bmp", "part/door.wav"}) QVERIFY(QFile::remove(At(f)));
        }

        Plt::ScriptedMessageBoxes boxes;
        Open(At("old/house.vxs"));
        QCOMPARE(g_mai.g_docPath, At("old/house.vxs"));
        if (withPart) QVERIFY(Import(At("part/part.vxs")));
        QVERIFY(QDir().mkpath(At("new")) && QDir().mkpath(At("other")));
        QVERIFY(SaveThroughFileDialog(At("new/house.vxs"), 1));
        QCOMPARE(g_mai.g_docPath, At("new/house.vxs"));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        // The user moves the house: its old folder goes.
        QVERIFY(QDir(At("old")).removeRecursively());

        g_mai.g_docModified = 1;
        QString written = At("new/house.vxs");
        int16_t kind = 0;
        int asked = 0;
        if (writer == QLatin1String("save")) {
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
            QCOMPARE(g_mai.g_docModified, int16_t(0));
        } else if (writer == QLatin1String("save as")) {
            written = At("other/house.vxs");
            QVERIFY(SaveThroughFileDialog(written, 1));
            QCOMPARE(g_mai.g_docPath, written);
        } else if (writer == QLatin1String("save on quit")) {
            // 終了する前に変更を保存しますか？ Yes, then the file's name.
            written = At("other/house.vxs");
            FileDialogs().qvFileInput = [&written](QvFileRequest& r) {
                r.file = written;
                r.textureChoice = r.soundChoice = 1;
                return int16_t(1);
            };
            boxes.push(Plt::MsgAnswer::Yes);
            QVERIFY(w_->quitProgram());
            asked = 1;
            w_.reset();
        } else {
            const QByteArray before = ReadAll(written);
            AutoSaveTick(*w_);
            QCOMPARE(StatusText().left(9), U("自動保存しました["));
            QVERIFY2(!StatusText().contains(U("埋め込めなかった")), qPrintable(StatusText()));
            written = setstore::Key("Files").path("AutoSaveFile0");
            kind = kOpenAutoSavedFile;
            QCOMPARE(ReadAll(At("new/house.vxs")), before);
        }
        QVERIFY2(boxes.asked().size() == asked, qPrintable(Texts(boxes)));

        OpenFresh(written, kind);
        QVERIFY2(boxes.asked().size() == asked, qPrintable(Texts(boxes)));
        QCOMPARE(Vxi_GetChildPartsNum(0), withPart ? 2 : 1);
        QCOMPARE(PictureOf(0), wall);
        QCOMPARE(BackgroundOf(), back);
        QCOMPARE(SoundOf(0), door);
        if (withPart) {
            QCOMPARE(PictureOf(1), partWall);
            QCOMPARE(SoundOf(1), partDoor);
        }
    }

    // The same house, its old folder gone, written where its files are
    // copied beside what is written: Save As with the pictures and sounds
    // copied beside the file or into folders named in the dialog, a VRML
    // world, a render file (its text form copies the pictures into a
    // folder, its binary form packs them) and a DirectX file. Each copy is
    // the house's own file, taken from the file that carries it, without a
    // box; the house saved so opens afresh with all of them.
    void aCopyTakesAFileThatLeftTheDiskFromTheFileThatCarriesIt_data() {
        QTest::addColumn<QString>("writer");
        QTest::newRow("save as, copied beside") << QStringLiteral("copied beside");
        QTest::newRow("save as, copied into folders") << QStringLiteral("copied into folders");
        QTest::newRow("VRML world") << QStringLiteral("VRML");
        QTest::newRow("render file, text") << QStringLiteral("render text");
        QTest::newRow("render file, binary") << QStringLiteral("render binary");
        QTest::newRow("DirectX file") << QStringLiteral("DirectX");
    }
    void aCopyTakesAFileThatLeftTheDiskFromTheFileThatCarriesIt() {
        QFETCH(QString, writer);
        const QByteArray wall = Bitmap(Qt::red), back = Bitmap(Qt::blue, 16), door = Sound(4);
        QVERIFY(WriteFile(At("old/wall.bmp"), wall) && WriteFile(At("old/back.bmp"), back) &&
                WriteFile(At("old/door.wav"), door));
        QVERIFY(MakeHouse(At("old/house.vxs"), At("old/wall.bmp"), At("old/door.wav"), At("old/back.bmp"), 0));
        Plt::ScriptedMessageBoxes boxes;
        Open(At("old/house.vxs"));
        QVERIFY(QDir().mkpath(At("new")) && QDir().mkpath(At("out")));
        QVERIFY(SaveThroughFileDialog(At("new/house.vxs"), 1));
        QCOMPARE(g_mai.g_docPath, At("new/house.vxs"));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QVERIFY(QDir(At("old")).removeRecursively());
        g_mai.g_docModified = 1;

        QMap<QString, QByteArray> copies;  // each copy made and the bytes it must hold
        if (writer.startsWith(QLatin1String("copied"))) {
            const bool folders = writer == QLatin1String("copied into folders");
            FileDialogs().qvFileInput = [this, folders](QvFileRequest& r) {
                r.file = At("out/house.vxs");
                r.textureChoice = r.soundChoice = folders ? 3 : 2;
                r.textureFolder = QStringLiteral("pics");
                r.soundFolder = QStringLiteral("sounds");
                return int16_t(1);
            };
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 1));
            FileDialogs().qvFileInput = nullptr;
            QVERIFY2(g_mai.g_docPath == At("out/house.vxs"), qPrintable(Texts(boxes)));
            copies.insert(At(folders ? "out/pics/wall.bmp" : "out/wall.bmp"), wall);
            copies.insert(At(folders ? "out/sounds/door.wav" : "out/door.wav"), door);
            // No copy takes the background: the file carries it, and says so.
            QVERIFY2(boxes.asked().size() == 1 && boxes.asked()[0].text.contains(U("back.bmp")) &&
                         boxes.asked()[0].buttons == Plt::MsgButtons::Ok,
                     qPrintable(Texts(boxes)));
        } else if (writer == QLatin1String("VRML")) {
            FileDialogs().wrlFileInput = [this](WrlFileRequest& r) {
                r.file = At("out/house.wrl");
                r.textureChoice = r.soundChoice = 2;
                r.scriptChoice = 0;
                return int16_t(1);
            };
            setstore::Key("Environment").setNumber("VRMLTextureFormat", 1);
            QVERIFY(RunCommand(QStringLiteral("VrmlWrite")));
            copies.insert(At("out/wall.bmp"), wall);
            copies.insert(At("out/back.bmp"), back);
            copies.insert(At("out/door.wav"), door);
        } else if (writer.startsWith(QLatin1String("render"))) {
            const bool binary = writer == QLatin1String("render binary");
            const QString file = At(binary ? "out/house.qvb" : "out/house.qva");
            FileDialogs().rayFileInput = [file](RayFileRequest& r) {
                r.file = file;
                r.render = 0;
                return int16_t(1);
            };
            QVERIFY(RunCommand(QStringLiteral("RayWriteMenu")));
            QVERIFY(QFileInfo::exists(file));
            if (binary) {
                const QMap<QString, QByteArray> packed = RenderFilePictures(file);
                QCOMPARE(packed.value(QStringLiteral("wall.bmp")), wall);
                QCOMPARE(packed.value(QStringLiteral("back.bmp")), back);
            } else {
                copies.insert(At("out/house/wall.bmp"), wall);
            }
        } else {
            FileDialogs().xFileInput = [this](XFileRequest& r) {
                r.file = At("out/house.x");
                return int16_t(1);
            };
            QVERIFY(RunCommand(QStringLiteral("XFileWriteMenu")));
            QVERIFY(QFileInfo::exists(At("out/house.x")));
            copies.insert(At("out/house/wall.bmp"), wall);
        }
        if (!writer.startsWith(QLatin1String("copied"))) QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        for (auto c = copies.cbegin(); c != copies.cend(); ++c) QVERIFY2(ReadAll(c.key()) == c.value(), qPrintable(c.key()));

        if (!writer.startsWith(QLatin1String("copied"))) return;
        const qsizetype told = boxes.asked().size();
        OpenFresh(At("out/house.vxs"));
        QVERIFY2(boxes.asked().size() == told, qPrintable(Texts(boxes)));
        QCOMPARE(PictureOf(0), wall);
        QCOMPARE(BackgroundOf(), back);
        QCOMPARE(SoundOf(0), door);
    }

    // A house whose picture lies beside it (named where it lies, carried by
    // no file) loses it: saved as a file that carries its files, the save
    // names the picture as not found and asks whether to save without it.
    // No: nothing is written. Yes: the file is written without it, keeping
    // its name, so that the house finds it again once it is back. The
    // auto-save goes without it at once and says so, in one box while it
    // stays missing and in the status bar.
    void aFileNoFileHoldsIsNamedAndTheSaveMayGoWithoutIt_data() {
        QTest::addColumn<QString>("writer");
        QTest::newRow("save as") << QStringLiteral("save as");
        QTest::newRow("save as, copied beside") << QStringLiteral("save as, copied");
        QTest::newRow("auto-save") << QStringLiteral("auto-save");
    }
    void aFileNoFileHoldsIsNamedAndTheSaveMayGoWithoutIt() {
        QFETCH(QString, writer);
        const QByteArray wall = Bitmap(Qt::red), door = Sound(4);
        QVERIFY(WriteFile(At("old/wall.bmp"), wall) && WriteFile(At("old/door.wav"), door));
        QVERIFY(MakeHouse(At("old/house.vxs"), At("old/wall.bmp"), At("old/door.wav"), QString(), 0));
        QVERIFY(QFile::remove(At("old/wall.bmp")));
        const QString gone = QDir::toNativeSeparators(At("old/wall.bmp"));
        QVERIFY(QDir().mkpath(At("new")));
        const QString target = At("new/house.vxs");
        g_mai.g_docModified = 1;

        Plt::ScriptedMessageBoxes boxes;
        QString written = target;
        int16_t kind = 0;
        const bool copied = writer == QLatin1String("save as, copied");
        if (writer.startsWith(QLatin1String("save as"))) {
            // No: nothing is written.
            const int16_t choice = copied ? 2 : 1;
            QVERIFY(SaveThroughFileDialog(target, choice));
            QCOMPARE(boxes.asked().size(), 1);
            const Plt::MessageRequest asked = boxes.asked()[0];
            QCOMPARE(asked.buttons, Plt::MsgButtons::YesNo);
            QCOMPARE(asked.defaultAnswer, Plt::MsgAnswer::No);
            const QString question =
                copied ? U("」と一緒にコピーする次のファイルを読み込めません。これらをコピーせずに保存しますか？\n")
                       : U("」に埋め込む次のファイルを読み込めません。これらを埋め込まずに保存しますか？\n");
            QCOMPARE(asked.text, U("「") + QDir::toNativeSeparators(target) + question +
                                     U("ファイル名はそのまま残るので、ファイルが元の場所に戻れば、また使えます。\n\n「") +
                                     gone + U("」\n    ファイルが見付かりません。"));
            QVERIFY(!QFileInfo::exists(target));
            QVERIFY(!QFileInfo::exists(At("new/door.wav")));
            QCOMPARE(g_mai.g_docPath, At("old/house.vxs"));
            QCOMPARE(g_mai.g_docModified, int16_t(1));
            // Yes: written without it.
            boxes.push(Plt::MsgAnswer::Yes);
            QVERIFY(SaveThroughFileDialog(target, choice));
            QCOMPARE(boxes.asked().size(), 2);
            QCOMPARE(boxes.asked()[1].text, asked.text);
            QCOMPARE(g_mai.g_docPath, target);
            QCOMPARE(g_mai.g_docModified, int16_t(0));
        } else {
            AutoSaveTick(*w_);
            QCOMPARE(boxes.asked().size(), 1);
            const QString text = boxes.asked()[0].text;
            written = setstore::Key("Files").path("AutoSaveFile0");
            QVERIFY2(text.startsWith(U("自動保存ファイル「") + QDir::toNativeSeparators(written) + U("」を保存しました。\n")),
                     qPrintable(text));
            QVERIFY2(text.contains(U("\n「") + gone + U("」\n    ファイルが見付かりません。\nこれらのファイルは埋め込まずに保存しました。")),
                     qPrintable(text));
            QCOMPARE(StatusText().left(9), U("自動保存しました["));
            QVERIFY2(StatusText().contains(U("埋め込めなかったファイルがあります")) && StatusText().contains(gone),
                     qPrintable(StatusText()));
            // Told once while it stays missing.
            AutoSaveTick(*w_);
            QCOMPARE(boxes.asked().size(), 1);
            QVERIFY2(StatusText().contains(gone), qPrintable(StatusText()));
            written = setstore::Key("Files").path("AutoSaveFile0");
            kind = kOpenAutoSavedFile;
        }
        // It carries (or copies) the sound and keeps the picture's name;
        // once the picture is back where it lay, the house finds it.
        const QByteArray file = ReadAll(written);
        if (copied) {
            QCOMPARE(ReadAll(At("new/door.wav")), door);
            QVERIFY(!QFileInfo::exists(At("new/wall.bmp")));
        } else {
            QCOMPARE(CarriedBytes(file, "door.wav"), door);
            QCOMPARE(CarriedBytes(file, "wall.bmp"), QByteArray());
        }
        QVERIFY(WriteFile(At("old/wall.bmp"), wall));
        const int told = int(boxes.asked().size());
        OpenFresh(written, kind);
        QVERIFY2(boxes.asked().size() == told, qPrintable(Texts(boxes)));
        QCOMPARE(PictureOf(0), wall);
        QCOMPARE(SoundOf(0), door);
    }

    // The work folder's disk is full when a house is opened or a parts
    // file read in (or fills while the file's pictures are taken out): the
    // load goes on, the one box after it names each file not taken out and
    // why, and nothing of another file stands in for them: the house's own
    // background and bell that are missing stay missing, though the part
    // carries files of their names. With room again, Ctrl+S takes them out
    // of the file they came from into exactly their own names: the scene
    // shows them, and the written house opened afresh has them.
    void aLoadWithAFullWorkFolderGoesOn_data() {
        QTest::addColumn<bool>("partsFile");
        QTest::addColumn<bool>("fillsWhileTakenOut");
        for (const bool parts : {false, true}) {
            const char* what = parts ? "parts file" : "house";
            QTest::addRow("%s, full before", what) << parts << false;
            QTest::addRow("%s, fills while its files are taken out", what) << parts << true;
        }
    }
    void aLoadWithAFullWorkFolderGoesOn() {
        QFETCH(bool, partsFile);
        QFETCH(bool, fillsWhileTakenOut);
        SmallDisk disk(1 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        const QByteArray tmp = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([this, &tmp] {
            if (w_) w_->removeWorkFolder();
            if (tmp.isNull()) qunsetenv("TMPDIR");
            else qputenv("TMPDIR", tmp);
        });
        // The carried file: two pictures (each takes four pages of the small
        // disk) and a sound, named like the house's own missing ones.
        const QByteArray red = Bitmap(Qt::red, 64), blue = Bitmap(Qt::blue, 64), door = Sound(16);
        QVERIFY(WriteFile(At("part/back.bmp"), red) && WriteFile(At("part/wall.bmp"), blue) &&
                WriteFile(At("part/door.wav"), door));
        QVERIFY(MakeHouse(At("part/part.vxs"), At("part/back.bmp"), At("part/door.wav"), At("part/wall.bmp"), 1));
        for (const char* f : {"part/back.bmp", "part/wall.bmp", "part/door.wav"}) QVERIFY(QFile::remove(At(f)));
        // The house names its background and bell where they lay, gone.
        const QByteArray own = Bitmap(Qt::green);
        QVERIFY(WriteFile(At("house/own.bmp"), own) && WriteFile(At("house/back.bmp"), Bitmap(Qt::gray, 16)) &&
                WriteFile(At("house/door.wav"), Sound(2)));
        QVERIFY(MakeHouse(At("house/house.vxs"), At("house/own.bmp"), At("house/door.wav"), At("house/back.bmp"), 0));
        QVERIFY(QFile::remove(At("house/back.bmp")) && QFile::remove(At("house/door.wav")));

        w_->removeWorkFolder();
        qputenv("TMPDIR", QFile::encodeName(disk.path()));
        QVERIFY(w_->makeWorkFolder());
        const QString filler = disk.path() + QStringLiteral("/filler");
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        if (partsFile) {
            Open(At("house/house.vxs"));
            QCOMPARE(g_mai.g_docPath, At("house/house.vxs"));
        }
        const qsizetype before = boxes.asked().size();
        // Room for one picture, or none.
        QVERIFY(fillsWhileTakenOut ? LeaveRoom(filler, 6 * 4096) : FillUp(filler));
        if (partsFile) {
            QVERIFY(Import(At("part/part.vxs")));
        } else {
            Open(At("part/part.vxs"));
            QCOMPARE(g_mai.g_docPath, At("part/part.vxs"));
        }
        const int32_t part = partsFile ? 1 : 0;
        QCOMPARE(Vxi_GetChildPartsNum(0), part + 1);
        QVERIFY2(boxes.asked().size() == before + 1, qPrintable(Texts(boxes)));
        const QString text = boxes.asked().last().text;
        const auto notTakenOut = [](const char* kind, const char* name) {
            return U(kind) + U("：ファイルに埋め込まれた「") + QLatin1String(name) + U("」を取り出せませんでした。");
        };
        // The picture that did not fit, or every one.
        QVERIFY2(text.contains(notTakenOut("埋め込み画像", "wall.bmp")), qPrintable(text));
        if (!fillsWhileTakenOut) {
            QVERIFY2(text.contains(notTakenOut("埋め込み画像", "back.bmp")), qPrintable(text));
            QVERIFY2(text.contains(notTakenOut("埋め込み効果音", "door.wav")), qPrintable(text));
            QVERIFY(PictureOf(part) != red);
            QVERIFY(SoundOf(part) != door);
        }
        QVERIFY2(text.contains(U("のディスクの空き容量が足りないためです。")), qPrintable(text));
        QVERIFY2(!text.contains(U("代わりに")), qPrintable(text));
        QCOMPARE(forms.shown(), 0);

        // Room again.
        QVERIFY(QFile::remove(filler));
        g_mai.g_docModified = 1;
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        // The house that names its files where they lie carries the part's
        // from now on, and says so.
        QVERIFY2(boxes.asked().size() == before + 1 + part, qPrintable(Texts(boxes)));
        const auto sceneHasItsOwn = [&] {
            QCOMPARE(PictureOf(part), red);
            QCOMPARE(SoundOf(part), door);
            if (partsFile) {
                // The house's own, gone, are taken by nothing else.
                QCOMPARE(PictureOf(0), own);
                QVERIFY(!fil::InWorkFolder(BackgroundName()));
                QCOMPARE(BackgroundOf(), QByteArray());
                QVERIFY(!fil::InWorkFolder(SoundNameOf(0)));
                QCOMPARE(SoundOf(0), QByteArray());
            } else {
                QCOMPARE(BackgroundOf(), blue);
            }
        };
        sceneHasItsOwn();
        const QString written = g_mai.g_docPath;
        OpenFresh(written);
        sceneHasItsOwn();
    }

    // A sound the house rings that is cut short on the disk is carried by
    // no save with its broken bytes: the save names it, and written without
    // it the file keeps its name and carries nothing for it; whole again,
    // the house rings it.
    void aCutSoundIsNamedAndCarriedWithNothing() {
        const QByteArray wall = Bitmap(Qt::red), door = Sound(4);
        QVERIFY(WriteFile(At("house/wall.bmp"), wall) && WriteFile(At("house/door.wav"), door));
        QVERIFY(MakeHouse(At("house/house.vxs"), At("house/wall.bmp"), At("house/door.wav"), QString(), 0));
        QVERIFY(WriteFile(At("house/door.wav"), door.left(door.size() / 2)));
        QVERIFY(QDir().mkpath(At("out")));
        const QString target = At("out/house.vxs");
        g_mai.g_docModified = 1;
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        QVERIFY(SaveThroughFileDialog(target, 1));
        QCOMPARE(boxes.asked().size(), 1);
        const QString text = boxes.asked()[0].text;
        QVERIFY2(text.contains(U("\n「") + QDir::toNativeSeparators(At("house/door.wav")) +
                               U("」\n    壊れているか途中で切れているため、埋め込めません。")),
                 qPrintable(text));
        QCOMPARE(g_mai.g_docPath, target);
        const QByteArray file = ReadAll(target);
        QCOMPARE(CarriedBytes(file, "wall.bmp"), wall);
        QVERIFY(!file.contains(door.left(door.size() / 2)));
        QVERIFY(WriteFile(At("house/door.wav"), door));
        OpenFresh(target);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(SoundNameOf(0), At("house/door.wav"));
        QCOMPARE(SoundOf(0), door);
    }
};

QTEST_MAIN(OwnedFiles)
#include "test_owned_files.moc"
