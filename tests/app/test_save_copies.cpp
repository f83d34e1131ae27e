#include <QtTest>

#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/utl_fatal.h"
#include "mainwindow/main_window.h"
#include "core/control_set.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/wave_file.h"
#include "vxeng_api.h"

using Plt::MsgAnswer;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

QString Digest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// What stands in a folder, hidden entries too.
QStringList Entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    names.sort();
    return names;
}

// A picture of one colour, 8 by 8 pixels, as a BMP file.
bool SavePicture(const QString& path, QRgb colour) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(colour);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && picture.save(path, "BMP");
}

// A picture of noise (it does not pack smaller), `side` pixels square, as
// a BMP file.
bool SaveNoise(const QString& path, int side) {
    QImage picture(side, side, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) picture.setPixel(x, y, random.generate() | 0xff000000u);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && picture.save(path, "BMP");
}

// A parts under the root with a box showing the picture `picture` and,
// when `sound` is given, an action whose first event sounds it.
void AddBox(const QString& picture, const QString& sound = QString()) {
    const int32_t texture = Vxi_CreateTexture(vxb::EngineText(picture).c_str());
    QVERIFY2(texture >= 0, qPrintable(picture));
    const int32_t model = Vxi_CreateModel();
    Vxi_CreateShape(model, 2);
    Vxi_AddModel(Vxi_CreateChildParts(0), model);
    QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);
    Vxi_CalcShapeTexture(model, 0);
    if (sound.isEmpty()) return;
    QCOMPARE(Vxi_CreateNewAction(model), 0);
    QCOMPARE(Vxi_SetSoundSwitch(model, 1), 0);
    QCOMPARE(Vxi_SetSound(model, 0, 1, vxb::EngineText(sound).c_str()), 0);
}

// The file a texture of the scene shows and the one a sound of it plays.
QString TextureFile(int32_t model) {
    vxb::EngineString name;
    const int32_t texture = Vxi_GetShapeTexture(model, 0);
    if (texture < 0 || Vxi_GetTextureFilename(texture, name.out()) != 0) return QString();
    return vxb::PathFromEngine(vxb::ToCp932(name.text()).value_or(QByteArray()));
}

QString SoundFile(int32_t model) {
    vxb::EngineString name;
    int32_t on = 0;
    if (Vxi_CheckAction(model) != 0 || Vxi_GetSound(model, 0, &on, name.out()) != 0 || on != 1) return QString();
    return vxb::PathFromEngine(vxb::ToCp932(name.text()).value_or(QByteArray()));
}

// A fresh run of the program opening `scene` through its Open command:
// one line per parts under the root, the digests of the bytes of the
// picture its box shows and of the sound its action plays ("-" none),
// then a line for each box or question the opening showed.
int Reopen(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString scene = QString::fromLocal8Bit(argv[2]);
    // The settings of the test's sandbox, whose folders the environment
    // names.
    Vxi_RegSetProductCode(6702);
    Vxi_RegSetDefaultRoot(1);
    Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    if (Vxi_Initialize() != 0) return 2;
    QStringList out;
    {
        std::unique_ptr<MainWindow> w(ShowFreshMainWindow(QSize(900, 700)));
        if (!w || !w->makeWorkFolder()) return 3;
        FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t drag, int16_t) {
            if (drag != 0) return int16_t(0);
            c.folder = QFileInfo(scene).absolutePath() + u'/';
            c.fileName = QFileInfo(scene).fileName();
            c.dataOffset = fil::LeadingBitmapSize(scene);
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        QStringList asked;
        Plt::ScriptedModalForms forms;
        for (int i = 0; i < 8; ++i)
            forms.push([&](QDialog& d) {
                const QLabel* text = d.findChild<QLabel*>(QStringLiteral("MessageLabel"));
                asked << U("form: ") + d.objectName() + u' ' + (text ? text->text() : QString());
            });
        if (!Ui().commands().run(QStringLiteral("OpenMenu"), -1)) return 4;
        for (int i = 0; i < Vxi_GetChildPartsNum(0); ++i) {
            const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, i));
            const QString picture = TextureFile(model), sound = SoundFile(model);
            out << (picture.isEmpty() ? QStringLiteral("-") : Digest(ReadAll(picture))) + u' ' +
                       (sound.isEmpty() ? QStringLiteral("-") : Digest(ReadAll(sound)));
        }
        for (const auto& b : boxes.asked()) out << U("box: ") + b.text;
        out << asked;
        FileDialogs() = {};
        w->removeWorkFolder();
    }
    Vxi_SetMessageHandler(nullptr, nullptr);
    Vxi_Terminate();
    Vxi_TerminateDraw();
    std::fputs(out.join(u'\n').toUtf8().constData(), stdout);
    return 0;
}

}  // namespace

// The copies of the pictures and sounds a save puts beside the scene, into
// a folder named in the dialog or into the file itself: every file keeps
// its own, and the scene opens with them in a run of its own where the
// originals are gone.
class SaveCopies : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    QTemporaryDir install_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> out_;

    QString Out(const QString& name) const { return out_->filePath(name); }

    // Save as `scene` with the choices of the dialog; the dialog is
    // cancelled when it comes again. The boxes shown.
    QList<Plt::MessageRequest> SaveAs(const QString& scene, int textureChoice, const QString& textureFolder,
                                      int soundChoice, const QString& soundFolder, int& shown,
                                      QList<MsgAnswer> answers = {}) {
        shown = 0;
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            if (++shown > 1) return int16_t(0);
            r.file = scene;
            r.textureChoice = int16_t(textureChoice);
            r.textureFolder = textureFolder;
            r.soundChoice = int16_t(soundChoice);
            r.soundFolder = soundFolder;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes(answers);
        Ui().commands().run(QStringLiteral("WriteMenu"), 1);
        FileDialogs().qvFileInput = nullptr;
        return boxes.asked();
    }

    // The lines of a fresh run that opens `scene` (see Reopen).
    static QStringList ReopenElsewhere(const QString& scene) {
        QProcess run;
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--reopen"), scene});
        if (!run.waitForFinished(180000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
            qWarning() << "the second run failed" << run.exitCode() << run.readAllStandardError();
            return {QStringLiteral("failed")};
        }
        return QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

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
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        out_ = std::make_unique<QTemporaryDir>();
        Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
        Drw_RedrawAll();
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        out_.reset();
    }

    // Three pictures and three sounds of one name from two folders, two of
    // them in one folder under names that differ only in letter case: each
    // keeps a copy of its own ("wood.bmp", "wood_2.bmp", "WOOD_3.BMP"), and
    // where the originals are gone each box shows its own picture and each
    // action plays its own sound. A file used twice is copied once.
    void everyFileKeepsItsOwnCopy_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("folder");  // the dialog's, for choice 3
        QTest::newRow("carried in the file") << 1 << QString();
        QTest::newRow("beside the scene") << 2 << QString();
        QTest::newRow("in a folder") << 3 << QStringLiteral("tex");
    }
    void everyFileKeepsItsOwnCopy() {
        QFETCH(int, choice);
        QFETCH(QString, folder);
        const QStringList pictures = {Out(QStringLiteral("lib1/wood.bmp")), Out(QStringLiteral("lib2/wood.bmp")),
                                      Out(QStringLiteral("lib2/WOOD.BMP"))};
        const QStringList sounds = {Out(QStringLiteral("lib1/ring.wav")), Out(QStringLiteral("lib2/ring.wav")),
                                    Out(QStringLiteral("lib2/RING.WAV"))};
        const QRgb colours[3] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)};
        QStringList expected;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(SavePicture(pictures[i], colours[i]));
            QVERIFY(WriteFile(sounds[i], WaveFile("sound " + QByteArray::number(i))));
            AddBox(pictures[i], sounds[i]);
            expected << Digest(ReadAll(pictures[i])) + u' ' + Digest(ReadAll(sounds[i]));
        }
        // The first picture and sound once more, on a fourth box.
        AddBox(pictures[0], sounds[0]);
        expected << expected[0];

        const QString scene = Out(QStringLiteral("house/house.vxs"));
        QVERIFY(QDir().mkpath(QFileInfo(scene).absolutePath()));
        int shown = 0;
        const auto boxes = SaveAs(scene, choice, folder, choice, folder, shown);
        QCOMPARE(shown, 1);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
        QCOMPARE(g_mai.g_docPath, scene);
        if (choice >= 2) {
            const QString copies = QFileInfo(scene).absolutePath() + (choice == 3 ? u'/' + folder : QString());
            const QStringList names = {QStringLiteral("wood.bmp"),   QStringLiteral("wood_2.bmp"),
                                       QStringLiteral("WOOD_3.BMP"), QStringLiteral("ring.wav"),
                                       QStringLiteral("ring_2.wav"), QStringLiteral("RING_3.WAV")};
            QStringList there = names;
            if (choice == 2) there << QStringLiteral("house.vxs");
            there.sort();
            const auto copiesAreTheFiles = [&] {
                for (int i = 0; i < 3; ++i) {
                    QCOMPARE(ReadAll(copies + u'/' + names[i]), ReadAll(pictures[i]));
                    QCOMPARE(ReadAll(copies + u'/' + names[3 + i]), ReadAll(sounds[i]));
                }
                QCOMPARE(Entries(copies), there);
            };
            copiesAreTheFiles();
            if (QTest::currentTestFailed()) return;

            // Saved again into the same place, each copy is its file's own
            // and keeps its name.
            const auto again = SaveAs(scene, choice, folder, choice, folder, shown, {MsgAnswer::Yes});
            QCOMPARE(shown, 1);
            QCOMPARE(again.size(), 1);  // replace the scene: yes
            copiesAreTheFiles();
            if (QTest::currentTestFailed()) return;
        }

        // The originals go; a run of its own opens the scene.
        QVERIFY(QDir(Out(QStringLiteral("lib1"))).removeRecursively());
        QVERIFY(QDir(Out(QStringLiteral("lib2"))).removeRecursively());
        QCOMPARE(ReopenElsewhere(scene), expected);
    }

    // A copy is named in the file relative to the scene's folder, and the
    // engine finds a file again by a name of at most 255 bytes: a save whose
    // copy would be named longer is refused before anything is written,
    // with a box that names the file and the limit, and the dialog comes
    // again; one of 255 bytes is saved and opens with its picture.
    void copyNamesTheFileFindsAgain_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("sound");  // the long name is a sound's
        QTest::addColumn<int>("length");  // of the copy's name
        for (const int choice : {2, 3})
            for (const bool sound : {false, true})
                for (const int length : {255, 256})
                    QTest::addRow("%s, %s, %d bytes", choice == 2 ? "beside" : "in a folder", sound ? "sound" : "picture",
                                  length)
                        << choice << sound << length;
    }
    void copyNamesTheFileFindsAgain() {
        QFETCH(int, choice);
        QFETCH(bool, sound);
        QFETCH(int, length);
        const QString picture = Out(QStringLiteral("lib/wood.bmp")), ring = Out(QStringLiteral("lib/ring.wav"));
        QVERIFY(SavePicture(picture, qRgb(10, 120, 30)));
        QVERIFY(WriteFile(ring, WaveFile("a ring")));
        AddBox(picture, ring);
        const QString expected = Digest(ReadAll(picture)) + u' ' + Digest(ReadAll(ring));

        // The scene's folder is named so that the longer copy's name
        // (".../tex/wood.bmp" or ".../ring.wav") has `length` bytes.
        const QString tail = (choice == 3 ? QStringLiteral("/tex/") : QStringLiteral("/")) +
                             (sound ? QStringLiteral("ring.wav") : QStringLiteral("wood.bmp"));
        const int rest = length - int(QFile::encodeName(out_->path()).size()) - 1 - int(tail.size());
        QVERIFY(rest > 0 && rest < 256);
        const QString folder = out_->path() + u'/' + QString(rest, u'd');
        const QString scene = folder + QStringLiteral("/house.vxs");
        const QString copies = folder + (choice == 3 ? QStringLiteral("/tex") : QString());
        const QString longer = copies + u'/' + (sound ? QStringLiteral("ring.wav") : QStringLiteral("wood.bmp"));
        QCOMPARE(QFile::encodeName(longer).size(), qsizetype(length));
        QVERIFY(QDir().mkpath(folder));
        // The other kind is carried in the file.
        int shown = 0;
        const auto boxes = sound ? SaveAs(scene, 1, QString(), choice, QStringLiteral("tex"), shown)
                                 : SaveAs(scene, choice, QStringLiteral("tex"), 1, QString(), shown);
        if (length <= 255) {
            QCOMPARE(shown, 1);
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
            QCOMPARE(ReadAll(longer), ReadAll(sound ? ring : picture));
            QVERIFY(QDir(Out(QStringLiteral("lib"))).removeRecursively());
            QCOMPARE(ReopenElsewhere(scene), QStringList{expected});
            return;
        }
        QCOMPARE(shown, 2);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, Plt::MsgIcon::Warning);
        const QString& text = boxes[0].text;
        QVERIFY2(text.contains(U("「") + (sound ? ring : picture) + U("」")), qPrintable(text));
        QVERIFY2(text.contains(U("「") + longer + U("」")), qPrintable(text));
        QVERIFY2(text.contains(U("255バイトまで")), qPrintable(text));
        // Nothing was written: no scene, no copy.
        QCOMPARE(Entries(folder), QStringList());
        QVERIFY(g_mai.g_docPath.isEmpty());
        QCOMPARE(TextureFile(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0))), picture);
        QCOMPARE(SoundFile(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0))), ring);
    }

    // A folder of the user's where a copy's name goes (a picture's or a
    // sound's, beside the scene or in the folder named for the copies)
    // stops the save before anything is written: the box names the scene
    // and the folder of the copies, the user's folder keeps its name and
    // what it holds, and nothing else is left there; the scene still names
    // its files.
    void aFolderWhereACopysNameGoesStopsTheSave_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("sound");  // the folder has the sound copy's name
        for (const int choice : {2, 3})
            for (const bool sound : {false, true})
                QTest::addRow("%s, %s", choice == 2 ? "beside" : "in a folder", sound ? "sound" : "picture")
                    << choice << sound;
    }
    void aFolderWhereACopysNameGoesStopsTheSave() {
        QFETCH(int, choice);
        QFETCH(bool, sound);
        const QString picture = Out(QStringLiteral("lib/wood.bmp")), ring = Out(QStringLiteral("lib/ring.wav"));
        QVERIFY(SavePicture(picture, qRgb(10, 120, 30)));
        QVERIFY(WriteFile(ring, "RIFF of a ring"));
        AddBox(picture, ring);
        const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));

        const QString scene = Out(QStringLiteral("house/house.vxs"));
        const QString copies = Out(QStringLiteral("house")) + (choice == 3 ? QStringLiteral("/tex") : QString());
        const QString mine = copies + (sound ? QStringLiteral("/ring.wav") : QStringLiteral("/wood.bmp"));
        QVERIFY(WriteFile(mine + QStringLiteral("/plan.txt"), "the user's"));
        int shown = 0;
        const auto boxes = SaveAs(scene, choice, QStringLiteral("tex"), choice, QStringLiteral("tex"), shown);
        QCOMPARE(shown, 1);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, Plt::MsgIcon::Critical);
        QVERIFY2(boxes[0].text.contains(U("「") + scene + U("」を保存できませんでした。")), qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(U("「") + copies + U("」")), qPrintable(boxes[0].text));
        QCOMPARE(Entries(mine), QStringList{QStringLiteral("plan.txt")});
        QCOMPARE(ReadAll(mine + QStringLiteral("/plan.txt")), QByteArray("the user's"));
        QCOMPARE(Entries(copies), QStringList{QFileInfo(mine).fileName()});
        if (choice == 3) QCOMPARE(Entries(Out(QStringLiteral("house"))), QStringList{QStringLiteral("tex")});
        QVERIFY(g_mai.g_docPath.isEmpty());
        QCOMPARE(TextureFile(model), picture);
        QCOMPARE(SoundFile(model), ring);
    }

    // A save that fails after the scene was pointed at the copies (the
    // scene itself cannot be written: the pictures it carries make it
    // larger than the system lets the process write) points every sound
    // back at its file, as every picture: the copies that were never
    // placed are gone, and the next save copies the sounds again.
    void aFailedSavePutsEverySoundBack_data() {
        QTest::addColumn<int>("choice");
        QTest::newRow("beside the scene") << 2;
        QTest::newRow("in a folder") << 3;
    }
    void aFailedSavePutsEverySoundBack() {
        QFETCH(int, choice);
        const QString picture = Out(QStringLiteral("lib/stone.bmp"));
        QVERIFY(SaveNoise(picture, 500));
        QVERIFY(QFileInfo(picture).size() > (512 << 10));
        const QStringList sounds = {Out(QStringLiteral("lib/ring.wav")), Out(QStringLiteral("lib/door.wav"))};
        for (const QString& sound : sounds) {
            QVERIFY(WriteFile(sound, "RIFF of " + QFile::encodeName(sound)));
            AddBox(picture, sound);
        }
        const QString scene = Out(QStringLiteral("house/house.vxs"));
        const QString copies = Out(QStringLiteral("house")) + (choice == 3 ? QStringLiteral("/snd") : QString());
        QVERIFY(QDir().mkpath(Out(QStringLiteral("house"))));
        int shown = 0;
        QList<Plt::MessageRequest> boxes;
        {
            const FileSizeLimit limit(512 << 10);
            // The pictures carried in the file, the sounds copied.
            boxes = SaveAs(scene, 1, QString(), choice, QStringLiteral("snd"), shown);
        }
        // The dialog comes again after the box (another target may be
        // chosen there), and is cancelled.
        QCOMPARE(shown, 2);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.contains(U("これほど大きなファイルを書き込めないためです。")), qPrintable(boxes[0].text));
        QVERIFY(g_mai.g_docPath.isEmpty());
        for (int i = 0; i < 2; ++i) {
            const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, i));
            QCOMPARE(SoundFile(model), sounds[i]);
            QCOMPARE(TextureFile(model), picture);
        }
        QVERIFY(!QFileInfo::exists(copies + QStringLiteral("/ring.wav")));
        QVERIFY(!QFileInfo::exists(copies + QStringLiteral("/door.wav")));

        // Saved again with room, the sounds are copied and the scene names
        // the copies.
        boxes = SaveAs(scene, 1, QString(), choice, QStringLiteral("snd"), shown);
        QCOMPARE(shown, 1);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
        QCOMPARE(g_mai.g_docPath, scene);
        for (int i = 0; i < 2; ++i) {
            const QString copy = copies + u'/' + QFileInfo(sounds[i]).fileName();
            QCOMPARE(ReadAll(copy), ReadAll(sounds[i]));
            QCOMPARE(SoundFile(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, i))), copy);
        }
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--reopen") == 0) return Reopen(argc, argv);
    QApplication app(argc, argv);
    SaveCopies test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_save_copies.moc"
