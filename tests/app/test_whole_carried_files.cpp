// The pictures and sounds a scene carries, and those a save or a render
// file is to carry, are taken whole or named: a carried entry that is not
// the whole file its own header announces is never taken out and gives way
// to the file beside the house; a file that is there but cannot be read
// whole fails the save that was to carry it; a render file that cannot
// pack a picture the scene holds leaves the file there before as it was.
// And a background picture that is missing is named after the load
// whatever its switch holds, as long as it is not off.
#include <QtTest>

#include <QtEndian>

#include <cerrno>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/mai_shared.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "mainwindow/main_window.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/box_texts.h"
#include "support/carried_files.h"
#include "support/file_bytes.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

bool RunCommand(const QString& command, int index = -1) { return Ui().commands().run(command, index); }

// The files the loads of this run took out into their folders.
QStringList TakenOut() {
    QStringList names;
    for (const QString& folder : fil::LoadFolders())
        names += QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    return names;
}

QString EngineName(const vxb::EngineString& name) { return vxb::PathFromEngine(name.bytes()); }

// The picture of the first shape of the first part, as the engine names it.
QString PictureOfTheBox() {
    vxb::EngineString name;
    const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
    if (Vxi_GetTextureFilename(Vxi_GetShapeTexture(model, 0), name.out()) < 0) return QStringLiteral("<none>");
    return EngineName(name);
}

// The sound of the first event of the first part.
QString SoundOfTheBox() {
    int32_t on = 0;
    vxb::EngineString name;
    const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
    if (Vxi_GetSound(model, 0, &on, name.out()) < 0 || on == 0) return QStringLiteral("<none>");
    return EngineName(name);
}

}  // namespace

class WholeCarriedFiles : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> dir_;

    QString At(const QString& name) const { return dir_->filePath(name); }

    // Saved through 名前を付けて保存 as `file`, carrying its pictures and
    // sounds; false after a box.
    bool SaveAsCarrying(const QString& file) {
        Plt::ScriptedMessageBoxes boxes;
        const bool ran = SaveThroughFileDialog(file, 1);
        if (!boxes.asked().isEmpty()) qWarning("%s", qPrintable(Texts(boxes)));
        return ran && boxes.asked().isEmpty() && g_mai.g_docPath == file;
    }

private slots:
    void initTestCase() {
        box_ = std::make_unique<SettingsSandbox>();
        box_->WriteMachine({{"Directories",
                             {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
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
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        Cmd_SetEditState(1);
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        dir_.reset();
    }

    // A house carries its sound and its picture, and each also lies beside
    // it (snd/door.wav, pics/wall.bmp). When what the house carries of one
    // of them is not the whole file its own header announces (a wave whose
    // RIFF size, or whose data chunk, runs past the bytes carried; a bitmap
    // whose file size, or whose rows, do), the house opens with one box
    // that names the carried file as damaged and the file beside the house
    // it uses instead (never that it went without), takes nothing out for
    // it; Ctrl+S carries that file from then on, and the house opens again
    // without a word.
    void aCarriedFileThatIsNotWholeGivesWayToTheFileBesideTheHouse_data() {
        QTest::addColumn<QString>("damage");
        for (const char* row : {"wave cut short", "wave whose data run past its end", "bitmap cut short",
                                "bitmap whose rows run past its end"})
            QTest::newRow(row) << QString::fromLatin1(row);
    }
    void aCarriedFileThatIsNotWholeGivesWayToTheFileBesideTheHouse() {
        QFETCH(QString, damage);
        const bool sound = damage.startsWith(QLatin1String("wave"));
        const QString house = At(QStringLiteral("house/house.vxs"));
        const QString door = At(QStringLiteral("house/snd/door.wav")), wall = At(QStringLiteral("house/pics/wall.bmp"));
        const QByteArray doorBytes = Sound(8), wallBytes = Bitmap(Qt::darkGreen);
        QVERIFY(WriteFile(door, doorBytes) && WriteFile(wall, wallBytes));
        QVERIFY(MakeBox(wall, door));
        QVERIFY(SaveAsCarrying(house));
        const QByteArray name = sound ? "door.wav" : "wall.bmp";
        const QByteArray whole = sound ? doorBytes : wallBytes;

        // What the house carries of the one, damaged as the row says.
        QByteArray file = ReadAll(house);
        QCOMPARE(CarriedBytes(file, name), whole);
        QByteArray cut;
        if (damage == QLatin1String("wave cut short") || damage == QLatin1String("bitmap cut short")) {
            cut = whole.left(whole.size() - 100);  // its header as it was
        } else if (sound) {
            // The RIFF size made to fit the bytes left; the data chunk's
            // size says what it held.
            cut = whole.left(whole.size() - 100);
            const auto riff = qFromLittleEndian<qint32>(cut.constData() + 4);
            qToLittleEndian<qint32>(riff - 100, cut.data() + 4);
        } else {
            // No file size (a writer may leave it 0); the rows are cut.
            cut = whole.left(whole.size() - 20);
            qToLittleEndian<qint32>(0, cut.data() + 2);
        }
        QVERIFY(CarriedAt(file, name) > 0);
        QVERIFY(WriteFile(house, WithCarried(file, name, cut)));

        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        {
            Plt::ScriptedMessageBoxes boxes;
            Plt::ScriptedModalForms noQuestion;
            g_maiHooks.openFileByPath(house, 0);
            QCOMPARE(g_mai.g_docPath, house);
            QCOMPARE(noQuestion.shown(), 0);
            QCOMPARE(boxes.asked().size(), 1);
            const QString text = boxes.asked()[0].text;
            const QString line = (sound ? U("埋め込み効果音") : U("埋め込み画像")) + U("：ファイルに埋め込まれた「") +
                                 QString::fromLatin1(name) + U("」は壊れているため、代わりに「") + (sound ? door : wall) +
                                 U("」を使いました。");
            QVERIFY2(text.startsWith(U("次の埋め込みファイルの代わりに、同じ名前のファイルを使って読み込みました。\n\n")),
                     qPrintable(text));
            QVERIFY2(text.contains(line), qPrintable(text));
            QVERIFY2(!text.contains(U("なしで読み込みました")), qPrintable(text));
            QCOMPARE(text.count(U("：")), 1);
        }
        // Nothing is taken out for it; the file beside the house is used.
        QVERIFY2(!TakenOut().contains(QString::fromLatin1(name)), qPrintable(TakenOut().join(u' ')));
        QCOMPARE(ReadAll(sound ? SoundOfTheBox() : PictureOfTheBox()), whole);

        // Saved, the house carries the whole file.
        {
            Plt::ScriptedMessageBoxes boxes;
            g_mai.g_docModified = 1;
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(g_mai.g_docModified, int16_t(0));
        }
        QCOMPARE(CarriedBytes(ReadAll(house), name), whole);
        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        {
            Plt::ScriptedMessageBoxes boxes;
            g_maiHooks.openFileByPath(house, 0);
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        }
        QCOMPARE(ReadAll(sound ? SoundOfTheBox() : PictureOfTheBox()), whole);
    }

    // A file the save is to carry that is there and opens but cannot be
    // read whole: one whose reading fails (a link to this process's memory
    // file, which answers EIO), one larger than a scene file can carry (a
    // sparse file above 2 GiB), one whose size changes while it is read (a
    // link to this process's status file, whose size says 0). Ctrl+S of a
    // house that carries its files, and 名前を付けて保存 carrying them,
    // ask in one box that names the file and why whether to save without
    // it; answered No, the old file stays whole, the new one is not made,
    // the scene stays changed.
    void aFileToCarryThatCannotBeReadWholeFailsTheSave_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("saveAs");
        for (const char* fault : {"read error", "too large", "changes while read"})
            for (const bool saveAs : {false, true})
                QTest::addRow("%s, %s", fault, saveAs ? "save as" : "save") << QString::fromLatin1(fault) << saveAs;
    }
    void aFileToCarryThatCannotBeReadWholeFailsTheSave() {
        QFETCH(QString, fault);
        QFETCH(bool, saveAs);
        const QString house = At(QStringLiteral("house.vxs")), door = At(QStringLiteral("door.wav"));
        QVERIFY(WriteFile(At(QStringLiteral("wall.bmp")), Bitmap(Qt::darkRed)) && WriteFile(door, Sound(8)));
        QVERIFY(MakeBox(At(QStringLiteral("wall.bmp")), door));
        QVERIFY(SaveAsCarrying(house));
        const QByteArray before = ReadAll(house);

        QString why;
        QVERIFY(QFile::remove(door));
        if (fault == QLatin1String("read error")) {
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), door));
            why = U("読み込めません（ディスクの読み書きでエラーが起きました）。");
        } else if (fault == QLatin1String("too large")) {
            QFile big(door);
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize((qint64(1) << 31) + 4096));
            why = U("読み込めません（ファイルが大きすぎます）。");
        } else {
            QVERIFY(QFile::link(QStringLiteral("/proc/self/status"), door));
            why = U("読み込んでいる間にファイルの大きさが変わったため、読み込めません。");
        }

        const QString target = saveAs ? At(QStringLiteral("carrying.vxs")) : house;
        Plt::ScriptedMessageBoxes boxes;
        g_mai.g_docModified = 1;
        QVERIFY(SaveThroughFileDialog(target, 1, saveAs ? 1 : 0));
        // The question whether to go without it, answered No.
        QCOMPARE(Texts(boxes), U("「") + target +
                                   U("」に埋め込む次のファイルを読み込めません。これらを埋め込まずに保存しますか？\n"
                                     "ファイル名はそのまま残るので、ファイルが元の場所に戻れば、また使えます。\n\n「") +
                                   door + U("」\n    ") + why);
        QCOMPARE(boxes.asked()[0].title, U("確認"));
        QCOMPARE(boxes.asked()[0].defaultAnswer, Plt::MsgAnswer::No);
        QVERIFY(ReadAll(house) == before);
        QCOMPARE(QFileInfo::exists(At(QStringLiteral("carrying.vxs"))), false);
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        QCOMPARE(g_mai.g_docPath, house);
        QVERIFY(QFile::remove(door));
    }

    // A render file (.qvb) carries the pictures of the scene packed in it.
    // Written once whole, it is written again after one of the pictures
    // the scene holds went from its place (removed, or a folder there):
    // the render file is not written, the one before stays as it was,
    // with both pictures, as lhasa unpacks them, and one box names the
    // render file and the picture with why.
    void aRenderFileThatCannotCarryEveryPictureLeavesTheOldOne_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("removed") << QStringLiteral("removed");
        QTest::newRow("a folder in its place") << QStringLiteral("a folder in its place");
    }
    void aRenderFileThatCannotCarryEveryPictureLeavesTheOldOne() {
        QFETCH(QString, fault);
        const QString brick = At(QStringLiteral("brick.bmp")), tile = At(QStringLiteral("tile.bmp"));
        const QByteArray brickBytes = Bitmap(Qt::red), tileBytes = Bitmap(Qt::blue);
        QVERIFY(WriteFile(brick, brickBytes) && WriteFile(tile, tileBytes));
        QVERIFY(MakeBox(brick, QString()));
        {
            const int32_t texture = Vxi_CreateTexture(vxb::EnginePath(tile).c_str());
            const int32_t model = Vxi_CreateModel();
            Vxi_CreateShape(model, 2);
            Vxi_AddModel(Vxi_CreateChildParts(0), model);
            QVERIFY(texture >= 0);
            QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);
        }
        const QString target = At(QStringLiteral("house.qvb"));
        // The dialog gives the render file once; asked again it is cancelled.
        int asked = 0;
        FileDialogs().rayFileInput = [&target, &asked](RayFileRequest& r) {
            r.file = target;
            r.render = 0;
            return int16_t(asked++ == 0 ? 1 : 0);
        };
        const QMap<QString, QByteArray> both{{QStringLiteral("brick.bmp"), brickBytes},
                                             {QStringLiteral("tile.bmp"), tileBytes}};
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(RunCommand(QStringLiteral("RayWriteMenu")));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        }
        QCOMPARE(asked, 1);
        QCOMPARE(RenderFilePictures(target), both);
        const QByteArray before = ReadAll(target);

        QVERIFY(QFile::remove(tile));
        QString why = U("ファイルが見付かりません。");
        if (fault == QLatin1String("a folder in its place")) {
            QVERIFY(QDir().mkdir(tile));
            why = U("ファイルではなくフォルダのため読み込めません。");
        }
        // Written over the one there (the question of the over-write answered
        // with はい).
        asked = 0;
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes});
        QVERIFY(RunCommand(QStringLiteral("RayWriteMenu")));
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked()[0].text, U("同名ファイルが存在します。上書きしますか？"));
        QCOMPARE(boxes.asked()[1].text, U("「") + target + U("」を保存できませんでした。\n") +
                                            U("次のファイルを埋め込めなかったためです。\n\n「") + tile +
                                            U("」\n    ") + why);
        QCOMPARE(boxes.asked()[1].title, U("確認"));
        QVERIFY(ReadAll(target) == before);
        QCOMPARE(RenderFilePictures(target), both);
        // Nothing of this render file is left beside it.
        QStringList left = QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        QStringList expected{QStringLiteral("brick.bmp"), QStringLiteral("house.qvb")};
        if (fault != QLatin1String("removed")) expected << QStringLiteral("tile.bmp");
        QCOMPARE(left, expected);
    }

    // A scene whose background picture is missing opens with the box that
    // names it, whatever value its switch holds but 0 (other programs, and
    // older files, store other values than 1 for on); switched off, it is
    // not named. The switch and the name are kept.
    void aMissingBackgroundIsNamedWhateverItsSwitchHolds_data() {
        QTest::addColumn<int>("value");
        for (const int value : {1, 2, -1, 255, 0}) QTest::addRow("switch %d", value) << value;
    }
    void aMissingBackgroundIsNamedWhateverItsSwitchHolds() {
        QFETCH(int, value);
        // The background lies elsewhere: the scene names it by its whole path.
        QTemporaryDir elsewhere;
        const QString site = elsewhere.filePath(U("敷地.bmp")), scene = At(QStringLiteral("plan.vxs"));
        QVERIFY(WriteFile(site, Bitmap(Qt::darkCyan)));
        QVERIFY(WriteFile(At(QStringLiteral("wall.bmp")), Bitmap(Qt::gray)));
        QVERIFY(MakeBox(At(QStringLiteral("wall.bmp")), QString()));
        const int32_t on = value, mode = 0;
        QCOMPARE(Vxi_SetBackInfo(&on, &mode, vxb::EnginePath(site).c_str()), 0);
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(SaveThroughFileDialog(scene, 0));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        }
        QCOMPARE(g_mai.g_docPath, scene);
        QVERIFY(QFile::remove(site));

        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        Plt::ScriptedMessageBoxes boxes;
        g_maiHooks.openFileByPath(scene, 0);
        QCOMPARE(g_mai.g_docPath, scene);
        if (value == 0) {
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            return;
        }
        QCOMPARE(boxes.asked().size(), 1);
        const QString text = boxes.asked()[0].text;
        QVERIFY2(text.contains(U("\n背景画像：「") + site + U("」が見つかりません。")), qPrintable(text));
        QVERIFY2(text.contains(U("背景画像と効果音は、ファイル名をそのまま残してあります。")), qPrintable(text));
        int32_t kept = 0, keptMode = -1;
        vxb::EngineString name;
        QCOMPARE(Vxi_GetBackInfo(&kept, &keptMode, name.out()), 0);
        QCOMPARE(kept, int32_t(value));
        QCOMPARE(EngineName(name), site);
    }
};

QTEST_MAIN(WholeCarriedFiles)
#include "test_whole_carried_files.moc"
