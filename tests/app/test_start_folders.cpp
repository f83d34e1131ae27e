// A scene saved by a program started in one folder and opened by a program
// started in another, each a process of its own with settings of its own:
// the textures, sounds and background the scene names are found wherever
// either program was started. The processes run this test program again,
// each running one of the two halves below (which skip in a plain run).
#include <QtTest>

#include <QImage>
#include <QProcess>
#include <QScopeGuard>

#include <memory>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/engine_path.h"
#include "platform/modal_forms.h"
#include "platform/sound.h"
#include "platform/vx_binding.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "support/wave_file.h"
#include "vxeng_api.h"

namespace {

// The half a process runs, and the folder that holds the files of both.
const char kRole[] = "VX_START_FOLDERS_ROLE";
const char kRoot[] = "VX_START_FOLDERS_ROOT";

QString Root() { return qEnvironmentVariable(kRoot); }

// The files below the root. The first program is started in "a", where the
// wood texture, the background and the sound lie; the scene is saved in
// "a/proj" with a brick texture of its own folder, and the tile texture of
// the program's installation folder. Then "a/proj" is moved to "c/proj",
// and the second program, whose installation folder is another one with
// the same tile, is started in "b". Both programs have the library folders
// "a/pic" and "a/sound", whose names begin the names of the folders of the
// pictures and the sound but which hold none of them.
QString Wood() { return Root() + QStringLiteral("/a/pictures/wood.bmp"); }
QString Sky() { return Root() + QStringLiteral("/a/pictures/sky.bmp"); }
QString Door() { return Root() + QStringLiteral("/a/sounds/door.wav"); }
QString Install(char which) { return Root() + QStringLiteral("/install-") + QLatin1Char(which) + u'/'; }
QString Tile(char which) { return Install(which) + QStringLiteral("palette/tile.bmp"); }
QString Project(char folder) { return Root() + u'/' + QLatin1Char(folder) + QStringLiteral("/proj/"); }
QString Brick(char folder) { return Project(folder) + QStringLiteral("tex/brick.bmp"); }
QString Scene(char folder) { return Project(folder) + QStringLiteral("house.vxs"); }
QStringList Library() { return {Root() + QStringLiteral("/a/pic"), Root() + QStringLiteral("/a/sound")}; }

bool WriteBitmap(const QString& path, QColor colour) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(colour);
    return image.save(path, "BMP");
}

bool WriteWave(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    const QByteArray wave = WaveFile({});
    return f.open(QIODevice::WriteOnly) && f.write(wave) == wave.size();
}

QString EngineName(const vxb::EngineString& name) { return vxb::PathFromEngine(name.bytes()); }

QString TextureFile(int32_t model, int32_t shape) {
    vxb::EngineString name;
    if (Vxi_GetTextureFilename(Vxi_GetShapeTexture(model, shape), name.out()) < 0) return QStringLiteral("<none>");
    return EngineName(name);
}

// A settings store of its own for this process, naming `install` as the
// installation folder and the library folders.
std::unique_ptr<SettingsSandbox> FreshSettings(const QString& install) {
    auto box = std::make_unique<SettingsSandbox>();
    WriteInstallation(*box, install);
    setstore::Key directories("Directories");
    const QStringList library = Library();
    directories.setNumber("SearchPathNum", static_cast<int32_t>(library.size()));
    for (int i = 0; i < library.size(); ++i) directories.setPath(setstore::IndexedName("SearchPath", i), library[i]);
    return box;
}

std::unique_ptr<MainWindow> Start(const QStringList& arguments) {
    ResetAppState();
    g_maiHooks = {};
    auto w = std::make_unique<MainWindow>();
    FileDialogs() = {};
    w->load(arguments);
    return w;
}

bool Quit(MainWindow& w) {
    g_mai.g_docModified = 0;
    Plt::ScriptedMessageBoxes yes({Plt::MsgAnswer::Yes});
    return w.quitProgram();
}

// Runs one half in a process of this program started in `folder`; its exit
// code, its output shown when it failed.
int RunHalf(const QString& role, const QString& folder, const QString& tmp) {
    QProcess half;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRole), role);
    env.insert(QString::fromLatin1(kRoot), Root());
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    half.setProcessEnvironment(env);
    half.setWorkingDirectory(folder);
    half.setProcessChannelMode(QProcess::MergedChannels);
    half.start(QCoreApplication::applicationFilePath(), {role});
    if (!half.waitForFinished(300000)) {
        half.kill();
        half.waitForFinished();
    }
    const int code = half.exitStatus() == QProcess::NormalExit ? half.exitCode() : -1;
    if (code != 0) qWarning().noquote() << role << "in" << folder << "ended with" << code << '\n' << half.readAll();
    return code;
}

}  // namespace

class StartFolders : public QObject {
    Q_OBJECT
    Plt::RecordedSounds sounds_;

private slots:
    void initTestCase() { Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr); }
    void cleanupTestCase() { Vxi_SetMessageHandler(nullptr, nullptr); }

    // Saved by a program started in the folder of its pictures and sound,
    // opened from elsewhere by a program with another installation folder:
    // nothing is asked, every picture and the sound are found, and a moved
    // project folder keeps what lies in it. A library folder whose name only
    // begins the name of the pictures' or the sound's folder is not theirs.
    void scenesKeepTheirFilesWhereverTheProgramStarts() {
        QTemporaryDir root, tmp;
        qputenv(kRoot, QFile::encodeName(root.path()));
        const auto unset = qScopeGuard([] { qunsetenv(kRoot); });
        QVERIFY(WriteBitmap(Wood(), QColor(150, 90, 40)));
        QVERIFY(WriteBitmap(Sky(), Qt::blue));
        QVERIFY(WriteWave(Door()));
        QVERIFY(WriteBitmap(Brick('a'), Qt::red));
        for (char install : {'a', 'b'}) QVERIFY(WriteBitmap(Tile(install), Qt::gray));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("b"))));
        for (const QString& folder : Library()) QVERIFY(QDir().mkpath(folder));

        QCOMPARE(RunHalf(QStringLiteral("saveInStartFolder"), root.filePath(QStringLiteral("a")), tmp.path()), 0);
        QVERIFY(QFileInfo(Scene('a')).isFile());
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("c"))));
        QVERIFY(QDir().rename(Project('a'), Project('c')));
        QCOMPARE(RunHalf(QStringLiteral("openFromAnotherFolder"), root.filePath(QStringLiteral("b")), tmp.path()),
                 0);
    }

    // The first half: a scene of three textured boxes, a sound and a
    // background saved through Save As, the files named, not carried.
    void saveInStartFolder() {
        if (qEnvironmentVariable(kRole) != QLatin1String("saveInStartFolder")) QSKIP("a half of a test above");
        QCOMPARE(QDir::current().canonicalPath(), QDir(Root() + QStringLiteral("/a")).canonicalPath());
        const auto settings = FreshSettings(Install('a'));
        Plt::ScriptedModalForms startPanel;  // a first start shows it
        Plt::ScriptedMessageBoxes boxes;     // none may wait
        auto w = Start({});
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        const QString textures[3] = {Wood(), Tile('a'), Brick('a')};
        for (int i = 0; i < 3; ++i) {
            const int32_t shape = Vxi_CreateShape(model, 2);
            const float at[3] = {1500.0f * i, 0, 0}, turn[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
            Vxi_SetShapeOffset(model, shape, at, turn, size);
            const int32_t texture = Vxi_CreateTexture(vxb::EnginePath(textures[i]).c_str());
            QVERIFY(texture >= 0);
            QCOMPARE(Vxi_SetShapeTexture(model, shape, texture), 0);
        }
        QCOMPARE(Vxi_CreateNewAction(model), 0);
        QCOMPARE(Vxi_SetActionNum(model, 2), 0);
        QCOMPARE(Vxi_SetSound(model, 1, 1, vxb::EnginePath(Door()).c_str()), 0);
        const vxb::EnginePath sky(Sky());
        QCOMPARE(Vxi_SetBackImage(sky.c_str()), 0);
        const int32_t on = 1, mode = 0;
        Vxi_SetBackInfo(&on, &mode, sky.c_str());
        g_mai.g_docModified = 1;

        QVERIFY(QDir().mkpath(Project('a')));
        FileDialogs().qvFileInput = [](QvFileRequest& r) {
            r.file = Scene('a');
            r.textureChoice = 0;
            r.soundChoice = 0;
            return int16_t(1);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 1));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        FileDialogs().qvFileInput = nullptr;
        QCOMPARE(g_mai.g_docPath, Scene('a'));
        QCOMPARE(int(g_mai.g_docModified), 0);
        QVERIFY(Quit(*w));
    }

    // The second half: the scene given on the command line.
    void openFromAnotherFolder() {
        if (qEnvironmentVariable(kRole) != QLatin1String("openFromAnotherFolder")) QSKIP("a half of a test above");
        QCOMPARE(QDir::current().canonicalPath(), QDir(Root() + QStringLiteral("/b")).canonicalPath());
        const auto settings = FreshSettings(Install('b'));
        Plt::ScriptedModalForms noQuestion;
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start({Scene('c')});
        QCOMPARE(noQuestion.shown(), 0);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        QCOMPARE(g_mai.g_docPath, Scene('c'));

        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
        QCOMPARE(Vxi_GetShapeNum(model), 3);
        QCOMPARE(TextureFile(model, 0), Wood());
        QCOMPARE(TextureFile(model, 1), Tile('b'));
        QCOMPARE(TextureFile(model, 2), Brick('c'));
        vxb::EngineString unloaded;
        QCOMPARE(Vxi_GetUnloadedImageTop(unloaded.out()), -1);

        int32_t soundOn = 0;
        vxb::EngineString sound;
        Vxi_GetSound(model, 1, &soundOn, sound.out());
        QCOMPARE(EngineName(sound), Door());
        QCOMPARE(soundOn, 1);

        int32_t backOn = 0, mode = 0;
        vxb::EngineString back;
        Vxi_GetBackInfo(&backOn, &mode, back.out());
        QCOMPARE(EngineName(back), Sky());
        QCOMPARE(backOn, 1);
        int16_t width = 0, height = 0;
        QCOMPARE(Vxi_GetBackImageSize(&width, &height), 0);
        QCOMPARE(int(width), 8);
        QVERIFY(Quit(*w));
    }
};

QTEST_MAIN(StartFolders)
#include "test_start_folders.moc"
