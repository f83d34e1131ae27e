// A cleaner of the temporary folder that removes single files from the
// work folder (age-based cleaners remove old files and keep a folder in
// use), not the folder: every save goes on carrying every picture and
// sound the scene took out of its file, and what can no longer be had is
// named with the real cause.
#include <QtTest>

#include <QDirIterator>
#include <QScopeGuard>
#include <QSet>

#include <memory>

#include <sys/resource.h>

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

// The bytes of the picture of each shape of the top-level parts `child`,
// read where the engine names it now.
QList<QByteArray> PicturesOf(int32_t child) {
    QList<QByteArray> pictures;
    const int32_t model = ModelOfChild(child);
    for (int32_t shape = 0; shape < Vxi_GetShapeNum(model); ++shape) {
        vxb::EngineString name;
        if (Vxi_GetTextureFilename(Vxi_GetShapeTexture(model, shape), name.out()) < 0) pictures << "<none>";
        else pictures << ReadAll(vxb::PathFromEngine(name.bytes()));
    }
    return pictures;
}

// The files that loads took out into their folders in the work folder.
QStringList TakenOut() {
    QStringList files;
    for (const QString& folder : fil::LoadFolders())
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) files << folder + name;
    return files;
}

}  // namespace

class CleanedWorkFiles : public QObject {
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
        Cmd_SetEditState(1);
    }

    // A new scene of one box whose shapes show `pictures` (one each, made
    // in the folder of `file` as "p000.bmp", "p001.bmp"... or under the
    // names `names`, and removed again, so that only the file carries them)
    // and, when `sound` is given, ringing it when clicked; saved through
    // Save As as `file`, carrying its pictures and sounds. False after a box.
    bool MakeScene(const QString& file, const QList<QByteArray>& pictures, const QByteArray& sound = {},
                   const QStringList& names = {}) {
        g_mai.g_docModified = 0;
        Plt::ScriptedMessageBoxes boxes;
        if (!RunCommand(QStringLiteral("InitMenu")) || Vxi_GetChildPartsNum(0) != 0) return false;
        const QString folder = fil::FolderOf(file);
        QStringList made;
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        for (int i = 0; i < pictures.size(); ++i) {
            const QString picture =
                folder + (i < names.size() ? names[i] : QStringLiteral("p%1.bmp").arg(i, 3, 10, QLatin1Char('0')));
            if (!WriteFile(picture, pictures[i])) return false;
            made << picture;
            const int32_t texture = Vxi_CreateTexture(vxb::EnginePath(picture).c_str());
            const int32_t shape = Vxi_CreateShape(model, 2);
            if (texture < 0 || shape < 0 || Vxi_SetShapeTexture(model, shape, texture) != 0) return false;
            Vxi_CalcShapeTexture(model, shape);
        }
        if (!sound.isEmpty()) {
            const QString wav = folder + QStringLiteral("door.wav");
            if (!WriteFile(wav, sound)) return false;
            made << wav;
            if (Vxi_CreateNewAction(model) != 0 || Vxi_SetSoundSwitch(model, 1) != 0 ||
                Vxi_SetSound(model, 0, 1, vxb::EnginePath(wav).c_str()) != 0)
                return false;
        }
        Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
        Drw_RedrawAll();
        g_mai.g_docModified = 1;
        const bool ran = SaveThroughFileDialog(file, 1);
        for (const QString& f : made) QFile::remove(f);
        return ran && boxes.asked().isEmpty() && g_mai.g_docPath == file;
    }

    // The file opened in a run that holds nothing of this one (its work
    // folder made anew, nothing held): what it carries comes out of it.
    void OpenFresh(const QString& file, int16_t kind) {
        if (!w_) StartWindow();
        w_->removeWorkFolder();
        QVERIFY(w_->makeWorkFolder());
        g_mai.g_docModified = 0;
        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms noQuestion;
        Open(file, kind);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(noQuestion.shown(), 0);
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
        Mai_LimitHeldBytes(-1);
        Mai_LimitHeldOpen(-1);
        if (w_) w_->removeWorkFolder();
        w_.reset();
        root_.reset();
    }

    // A house that carries two pictures and a sound, opened; a cleaner
    // takes a picture, the sound, or a load's folder with all in it (in one
    // row before a parts file that carries a picture of its own is read
    // in). Ctrl+S, Save As, the auto-save and the save on quit each write
    // a file without a box, which opened afresh has every picture and
    // sound with its own bytes.
    void savesGoOnAfterACleanerTookFiles_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("taken");
        for (const char* writer : {"save", "save as", "auto-save", "save on quit"})
            for (const char* taken : {"a picture", "the sound", "the load's folder", "a picture, then a part read in"})
                QTest::addRow("%s, %s", writer, taken) << QString::fromLatin1(writer) << QString::fromLatin1(taken);
    }
    void savesGoOnAfterACleanerTookFiles() {
        QFETCH(QString, writer);
        QFETCH(QString, taken);
        const QList<QByteArray> pictures = {Bitmap(Qt::red), Bitmap(Qt::blue)}, partPicture = {Bitmap(Qt::green)};
        const QByteArray door = Sound(4);
        const QString house = At(QStringLiteral("house/house.vxs")), part = At(QStringLiteral("part/part.qvm"));
        const bool withPart = taken.endsWith(QLatin1String("part read in"));
        if (withPart) QVERIFY(MakeScene(part, partPicture));
        QVERIFY(MakeScene(house, pictures, door));

        Plt::ScriptedMessageBoxes boxes;
        Open(house);
        QCOMPARE(g_mai.g_docPath, house);
        QCOMPARE(PicturesOf(0), pictures);
        const QStringList out = TakenOut();
        QCOMPARE(out.size(), 3);
        // The cleaner.
        if (taken == QLatin1String("the load's folder")) {
            QVERIFY(QDir(fil::FolderOf(out[0])).removeRecursively());
        } else {
            const QString name = taken == QLatin1String("the sound") ? QStringLiteral("door.wav") : QStringLiteral("p001.bmp");
            const QString file = fil::FolderOf(out[0]) + name;
            QVERIFY(out.contains(file));
            QVERIFY(QFile::remove(file));
        }
        if (withPart) {
            QVERIFY(Import(part));
            QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        }
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));

        QString written = At(QStringLiteral("out/house.vxs"));
        QVERIFY(QDir().mkpath(At(QStringLiteral("out"))));
        FileDialogs().qvFileInput = [&written](QvFileRequest& r) {
            r.file = written;
            r.textureChoice = r.soundChoice = 1;
            return int16_t(1);
        };
        int16_t kind = 0;
        g_mai.g_docModified = 1;
        if (writer == QLatin1String("save")) {
            written = house;
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
            QCOMPARE(g_mai.g_docModified, int16_t(0));
        } else if (writer == QLatin1String("save as")) {
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 1));
            QCOMPARE(g_mai.g_docPath, written);
            QCOMPARE(g_mai.g_docModified, int16_t(0));
        } else if (writer == QLatin1String("auto-save")) {
            AutoSaveTick(*w_);
            QVERIFY2(StatusText().startsWith(U("自動保存しました[")), qPrintable(StatusText()));
            written = setstore::Key("Files").path("AutoSaveFile0");
            kind = kOpenAutoSavedFile;
        } else {
            // 終了する前に変更を保存しますか？ Yes, then the file's name.
            boxes.push(Plt::MsgAnswer::Yes);
            QVERIFY(w_->quitProgram());
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(boxes.asked()[0].text, U("終了する前に変更を保存しますか？"));
            w_.reset();
        }
        const int asked = writer == QLatin1String("save on quit") ? 1 : 0;
        QVERIFY2(boxes.asked().size() == asked, qPrintable(Texts(boxes)));
        QVERIFY(QFileInfo(written).isFile());

        OpenFresh(written, kind);
        QCOMPARE(Vxi_GetChildPartsNum(0), withPart ? 2 : 1);
        QCOMPARE(PicturesOf(0), pictures);
        QCOMPARE(SoundOf(0), door);
        if (withPart) QCOMPARE(PicturesOf(1), partPicture);
    }

    // A house that carries more pictures than the program holds open, all
    // taken by a cleaner after it was opened: Ctrl+S writes it whole, and
    // every picture opens again with its own bytes, also when memory may
    // hold none of the pictures beyond those held open: those come back
    // from the house they came from, and the load names none of them.
    void manyCarriedFiles_data() {
        QTest::addColumn<bool>("heldInMemory");
        QTest::newRow("held") << true;
        QTest::newRow("beyond what is held") << false;
    }
    void manyCarriedFiles() {
        QFETCH(bool, heldInMemory);
        constexpr int kCount = 300;
        const QList<QByteArray> pictures = Pictures(kCount);
        const QString house = At(QStringLiteral("house/house.vxs"));
        QVERIFY(MakeScene(house, pictures));
        if (!heldInMemory) Mai_LimitHeldBytes(0);

        Plt::ScriptedMessageBoxes boxes;
        Open(house);
        QCOMPARE(g_mai.g_docPath, house);
        const QStringList out = TakenOut();
        QCOMPARE(out.size(), kCount);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        for (const QString& file : out) QVERIFY(QFile::remove(file));

        g_mai.g_docModified = 1;
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        // Every one is back in the work folder.
        for (const QString& file : out) QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        OpenFresh(house, 0);
        const QList<QByteArray> opened = PicturesOf(0);
        QCOMPARE(opened.size(), kCount);
        for (int i = 0; i < kCount; ++i) QVERIFY2(opened[i] == pictures[i], qPrintable(QString::number(i)));
    }

    // What a load took out is held whatever its name (one that begins with
    // a dot), and however few descriptors the process may open: a house
    // opened, every file it carried taken by a cleaner; Ctrl+S writes it
    // without a box, and it opens again with every picture.
    void everyFileALoadTookOutIsHeld_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("descriptors");  // the limit of open files; 0: as it is
        QTest::newRow("a name that begins with a dot") << 2 << QStringList{QStringLiteral(".kabe.bmp")} << 0;
        QTest::newRow("more files than descriptors") << 600 << QStringList() << 512;
        QTest::newRow("fewer descriptors than the program holds at most") << 600 << QStringList() << 262;
    }
    void everyFileALoadTookOutIsHeld() {
        QFETCH(int, count);
        QFETCH(QStringList, names);
        QFETCH(int, descriptors);
        const QList<QByteArray> pictures = Pictures(count);
        const QString house = At(QStringLiteral("house/house.vxs"));
        QVERIFY(MakeScene(house, pictures, {}, names));
        struct rlimit before {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
        const auto restore = qScopeGuard([&before] { ::setrlimit(RLIMIT_NOFILE, &before); });
        if (descriptors > 0) {
            struct rlimit fewer = before;
            fewer.rlim_cur = rlim_t(descriptors);
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &fewer), 0);
        }

        Plt::ScriptedMessageBoxes boxes;
        Open(house);
        QCOMPARE(g_mai.g_docPath, house);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        // Every file is held: the house itself is not kept open for them.
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
            QVERIFY2(fd.symLinkTarget() != QFileInfo(house).canonicalFilePath(), qPrintable(fd.filePath()));
        const QStringList out = TakenOut();
        QCOMPARE(out.size(), count);
        for (const QString& name : names) QVERIFY2(out.contains(fil::FolderOf(out[0]) + name), qPrintable(name));
        for (const QString& file : out) QVERIFY(QFile::remove(file));

        g_mai.g_docModified = 1;
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &before), 0);
        OpenFresh(house, 0);
        const QList<QByteArray> opened = PicturesOf(0);
        QCOMPARE(opened.size(), count);
        for (int i = 0; i < count; ++i) QVERIFY2(opened[i] == pictures[i], qPrintable(QString::number(i)));
    }

    // Beyond the files held open, the largest first, the rest are held in
    // memory while they fit, the largest first; what does not fit comes
    // back from the house it came from. Six pictures of six sizes, two held
    // open and memory for two: the two largest stay open, the third and the
    // fifth fit in memory, and the load names none; taken by a cleaner, all
    // six come back with their bytes.
    void theLargestAreHeldOpenTheRestInMemoryWhileTheyFit() {
        // By size: p001, p003, p005, p000, p004, p002.
        const int sides[] = {24, 48, 8, 40, 16, 32};
        QList<QByteArray> pictures;
        for (int i = 0; i < 6; ++i) pictures << Bitmap(QColor(40 * i, 200, 100), sides[i]);
        const QString house = At(QStringLiteral("house/house.vxs"));
        QVERIFY(MakeScene(house, pictures));
        Mai_LimitHeldOpen(2);
        Mai_LimitHeldBytes(pictures[5].size() + pictures[4].size());

        Plt::ScriptedMessageBoxes boxes;
        Open(house);
        QCOMPARE(g_mai.g_docPath, house);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));

        // The files this process holds open in the load's folder.
        const QStringList out = TakenOut();
        QCOMPARE(out.size(), 6);
        const QString folder = fil::FolderOf(out[0]);
        QStringList open;
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
            if (fd.symLinkTarget().startsWith(folder)) open << fil::NameOf(fd.symLinkTarget());
        open.sort();
        QCOMPARE(open, (QStringList{QStringLiteral("p001.bmp"), QStringLiteral("p003.bmp")}));

        for (const QString& file : out) QVERIFY(QFile::remove(file));
        QVERIFY(!Mai_WorkFolder().isEmpty());
        for (int i = 0; i < 6; ++i) {
            const QString file = folder + QStringLiteral("p%1.bmp").arg(i, 3, 10, QLatin1Char('0'));
            QCOMPARE(ReadAll(file), pictures[i]);
        }
    }

    // Opening another house lets go of what the first one took out: a
    // cleaner's removals bring back nothing of it, and a save of the second
    // carries none of it, not even for a sound of the second's of the same
    // name that is found nowhere.
    void openingAnotherHouseLetsGoOfTheFirstsFiles() {
        const QByteArray firstDoor = Sound(4);
        const QString first = At(QStringLiteral("first/house.vxs"));
        QVERIFY(MakeScene(first, {Bitmap(Qt::red)}, firstDoor));
        // The second names its picture and sound where they lie; the sound
        // goes.
        const QString second = At(QStringLiteral("second/house.vxs"));
        QVERIFY(WriteFile(At(QStringLiteral("second/p000.bmp")), Bitmap(Qt::blue)) &&
                WriteFile(At(QStringLiteral("second/door.wav")), Sound(12)));
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(MakeBox(At(QStringLiteral("second/p000.bmp")), At(QStringLiteral("second/door.wav"))));
            QVERIFY(SaveThroughFileDialog(second, 0));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        }
        QVERIFY(QFile::remove(At(QStringLiteral("second/door.wav"))));

        Plt::ScriptedMessageBoxes boxes;
        Open(first);
        QCOMPARE(TakenOut().size(), 2);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        Open(second);
        QCOMPARE(g_mai.g_docPath, second);
        QCOMPARE(boxes.asked().size(), 1);
        // Named beside the house, as it lay.
        QVERIFY2(boxes.asked()[0].text.contains(U("効果音：「door.wav」が見つかりません。")), qPrintable(boxes.asked()[0].text));

        // The work folder in use again: nothing of the first's is there.
        QVERIFY(!Mai_WorkFolder().isEmpty());
        QStringList files;
        for (QDirIterator it(g_mai.g_workDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        QVERIFY2(files.isEmpty(), qPrintable(files.join(u' ')));
        // Saved carrying its files, the second carries no sound.
        const QString written = At(QStringLiteral("out/house.vxs"));
        QVERIFY(QDir().mkpath(At(QStringLiteral("out"))));
        QVERIFY(SaveThroughFileDialog(written, 1));
        QCOMPARE(g_mai.g_docPath, written);
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(!ReadAll(written).contains(firstDoor));
    }

    // The work folder on a disk that is full when a cleaner has taken a
    // picture: it cannot be written back, but the auto-save, Ctrl+S and
    // Save As each carry it from the house it came from, without a box.
    // With room again, it is back in the work folder.
    void aFileThatCannotComeBackIsCarriedFromItsHouse_data() {
        QTest::addColumn<QString>("writer");
        for (const char* writer : {"auto-save", "save", "save as"}) QTest::newRow(writer) << QString::fromLatin1(writer);
    }
    void aFileThatCannotComeBackIsCarriedFromItsHouse() {
        QFETCH(QString, writer);
        SmallDisk disk(1 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        const QByteArray tmp = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&tmp] {
            if (tmp.isNull()) qunsetenv("TMPDIR");
            else qputenv("TMPDIR", tmp);
        });
        w_->removeWorkFolder();
        qputenv("TMPDIR", QFile::encodeName(disk.path()));
        QVERIFY(w_->makeWorkFolder());
        QVERIFY(g_mai.g_workDir.startsWith(disk.path()));
        const QList<QByteArray> pictures = {Bitmap(Qt::red), Bitmap(Qt::blue)};
        const QString house = At(QStringLiteral("house/house.vxs"));
        QVERIFY(MakeScene(house, pictures));

        Plt::ScriptedMessageBoxes boxes;
        Open(house);
        QCOMPARE(g_mai.g_docPath, house);
        const QString picture = fil::FolderOf(TakenOut().value(0)) + QStringLiteral("p001.bmp");
        QVERIFY(QFile::remove(picture));
        // Full to the last byte, also of what the picture took.
        const QString filler = disk.path() + QStringLiteral("/filler");
        QVERIFY(FillUp(filler));

        QString written = house;
        int16_t kind = 0;
        g_mai.g_docModified = 1;
        if (writer == QLatin1String("auto-save")) {
            AutoSaveTick(*w_);
            QVERIFY2(StatusText().startsWith(U("自動保存しました[")) && !StatusText().contains(U("埋め込めなかった")),
                     qPrintable(StatusText()));
            written = setstore::Key("Files").path("AutoSaveFile0");
            kind = kOpenAutoSavedFile;
        } else if (writer == QLatin1String("save")) {
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
            QCOMPARE(g_mai.g_docModified, int16_t(0));
        } else {
            written = At(QStringLiteral("out/house.vxs"));
            QVERIFY(QDir().mkpath(At(QStringLiteral("out"))));
            QVERIFY(SaveThroughFileDialog(written, 1));
            QCOMPARE(g_mai.g_docPath, written);
        }
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QVERIFY(!QFileInfo::exists(picture));

        // Room again.
        QVERIFY(QFile::remove(filler));
        QVERIFY(!Mai_WorkFolder().isEmpty());
        QCOMPARE(ReadAll(picture), pictures[1]);
        OpenFresh(written, kind);
        QCOMPARE(PicturesOf(0), pictures);
        // Gone before its disk is.
        w_->removeWorkFolder();
    }
};

QTEST_MAIN(CleanedWorkFiles)
#include "test_cleaned_work_files.moc"
