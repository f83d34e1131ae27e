// Where the pictures, sounds and background a house names are sought when
// it is opened through the program's roads: beside the file a symbolic link
// leads to when the house is opened through the link (the document keeps
// the link's name, and Save writes through it), and never in the folder
// the program was started in, which may be another project's.
#include <QtTest>

#include <QImage>
#include <QScopeGuard>

#include <memory>
#include <optional>

#include <unistd.h>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/sound.h"
#include "platform/vx_binding.h"
#include "support/box_texts.h"
#include "support/carried_files.h"
#include "support/file_bytes.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "support/wave_file.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

bool WriteBitmap(const QString& path, QColor colour) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(colour);
    return image.save(path, "BMP");
}

bool Run(const char* command, int index = -1) { return Ui().commands().run(QLatin1String(command), index); }

int32_t FirstModel() { return Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)); }

// What the house shows and plays now: the picture of its box, the sound of
// its action ("switch name") and its background ("switch name").
QString Texture() {
    vxb::EngineString name;
    if (Vxi_GetTextureFilename(Vxi_GetShapeTexture(FirstModel(), 0), name.out()) < 0) return QStringLiteral("<none>");
    return vxb::PathFromEngine(name.bytes());
}
QString Sound() {
    int32_t on = -1;
    vxb::EngineString name;
    if (Vxi_GetSound(FirstModel(), 0, &on, name.out()) < 0) return QStringLiteral("<none>");
    return QString::number(on) + u' ' + vxb::PathFromEngine(name.bytes());
}
QString Background() {
    int32_t on = -1, mode = 0;
    vxb::EngineString name;
    Vxi_GetBackInfo(&on, &mode, name.out());
    return QString::number(on) + u' ' + vxb::PathFromEngine(name.bytes());
}

// The bytes a file holds for the folder `folder` (with its closing '/')
// when it names a file in it by its whole path.
QByteArray FolderBytes(const QString& folder) { return vxb::EnginePath(folder).bytes(); }

// The folder the process works in while it lives, the one before after.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString& folder) : before_(QDir::currentPath()) {
        changed_ = QDir::setCurrent(folder);
    }
    ~WorkingFolder() { QDir::setCurrent(before_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    bool changed() const { return changed_; }

private:
    QString before_;
    bool changed_ = false;
};

}  // namespace

class SceneFolders : public QObject {
    Q_OBJECT

    Plt::RecordedSounds sounds_;
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<MainWindow> w_;

    // Below the temporary folder as the system names it, links resolved.
    QString At(const QString& name) const { return QDir(root_->path()).canonicalPath() + u'/' + name; }
    QString Install() const { return At(QStringLiteral("install/")); }

    // Starts the program as a user does, with `arguments`; its installation
    // folder is Install(). Without a file to open, a first start may show
    // its start panel, which is closed.
    void Start(const QStringList& arguments) {
        if (w_) Quit();
        ResetAppState();
        g_maiHooks = {};
        std::optional<Plt::ScriptedModalForms> startPanel;
        if (arguments.isEmpty()) startPanel.emplace();
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->load(arguments);
    }
    void Quit() {
        g_mai.g_docModified = 0;
        Plt::ScriptedMessageBoxes yes({Plt::MsgAnswer::Yes});
        Plt::ScriptedModalForms none;
        w_->quitProgram();
        w_.reset();
    }

    // A house of one box that wears `wall`, whose action plays the sound
    // `door` as it starts, with the background `sky` switched on, made in
    // the empty scene of a program just started; saved through Save As as
    // `file`, naming its files where they lie. False after a box.
    bool MakeHouse(const QString& file, const QString& wall, const QString& door, const QString& sky) {
        Plt::ScriptedMessageBoxes boxes;
        if (Vxi_GetChildPartsNum(0) != 0) return false;
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        const int32_t texture = Vxi_CreateTexture(vxb::EnginePath(wall).c_str());
        if (texture < 0 || Vxi_SetShapeTexture(model, 0, texture) != 0) return false;
        if (Vxi_CreateNewAction(model) != 0 || Vxi_SetSoundSwitch(model, 1) != 0 ||
            Vxi_SetSound(model, 0, 1, vxb::EnginePath(door).c_str()) != 0)
            return false;
        const vxb::EnginePath back(sky);
        const int32_t on = 1, mode = 0;
        if (Vxi_SetBackImage(back.c_str()) != 0) return false;
        Vxi_SetBackInfo(&on, &mode, back.c_str());
        g_mai.g_docModified = 1;
        const bool saved = SaveThroughFileDialog(file, 0) && g_mai.g_docPath == file;
        if (!boxes.asked().isEmpty()) qWarning("%s", qPrintable(Texts(boxes)));
        return saved && boxes.asked().isEmpty();
    }

private slots:
    void initTestCase() { Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr); }
    void cleanupTestCase() { Vxi_SetMessageHandler(nullptr, nullptr); }

    void init() {
        box_ = std::make_unique<SettingsSandbox>();
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        QVERIFY(QDir().mkpath(Install()));
        WriteInstallation(*box_, Install());
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) Quit();
        root_.reset();
        box_.reset();
    }

    // A house opened through a symbolic link (made in another folder, by
    // its whole path or relative to the link's folder, or a link to such a
    // link) finds its picture, sound and background beside the file the
    // link leads to: nothing is asked or named. The title and the recent
    // list keep the link's name; Save writes the file the link leads to,
    // the link stays a link, and the file still names its files relative
    // to its own folder, so that it opens whole directly too.
    void houseOpenedThroughALinkFindsItsFiles_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("link");
        QTest::newRow("open command, link by its whole path") << "open" << "whole";
        QTest::newRow("recent file, link relative to its folder") << "recent" << "relative";
        QTest::newRow("start file, link to a link") << "start" << "chain";
    }
    void houseOpenedThroughALinkFindsItsFiles() {
        QFETCH(QString, road);
        QFETCH(QString, link);
        const QString project = At(QStringLiteral("project/"));
        const QString house = project + QStringLiteral("house.vxs"), wall = project + QStringLiteral("pics/wall.bmp"),
                      door = project + QStringLiteral("sounds/door.wav"), sky = project + QStringLiteral("pics/sky.bmp");
        QVERIFY(WriteBitmap(wall, Qt::darkRed));
        QVERIFY(WriteBitmap(sky, Qt::cyan));
        QVERIFY(WriteFile(door, WaveFile(QByteArray(64, '\x80'))));
        Start({});
        QVERIFY(MakeHouse(house, wall, door, sky));
        QVERIFY(!ReadAll(house).contains(FolderBytes(project)));

        // The link lies in a folder of its own, which holds nothing else.
        const QString desk = At(QStringLiteral("desk/"));
        QVERIFY(QDir().mkpath(desk));
        const QString opened = desk + QStringLiteral("house-link.vxs");
        const QByteArray target = link == QLatin1String("relative") ? QByteArray("../project/house.vxs")
                                                                     : QFile::encodeName(house);
        if (link == QLatin1String("chain")) {
            const QString middle = At(QStringLiteral("middle.vxs"));
            QCOMPARE(::symlink(target.constData(), QFile::encodeName(middle).constData()), 0);
            QCOMPARE(::symlink("../middle.vxs", QFile::encodeName(opened).constData()), 0);
        } else {
            QCOMPARE(::symlink(target.constData(), QFile::encodeName(opened).constData()), 0);
        }
        const QString linkTarget = QFileInfo(opened).symLinkTarget();

        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms noQuestion;
        if (road == QLatin1String("start")) {
            Start({opened});
        } else if (road == QLatin1String("recent")) {
            Set_AddRecentFile(0, opened);
            Set_LoadFileMenus();
            QVERIFY(Run("OpenFileName", 0));
        } else {
            FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t, int16_t) {
                c.folder = desk;
                c.fileName = QStringLiteral("house-link.vxs");
                c.dataOffset = fil::LeadingBitmapSize(opened);
                return int16_t(1);
            };
            QVERIFY(Run("OpenMenu"));
            FileDialogs().qvmFileSelect = nullptr;
        }
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(noQuestion.shown(), 0);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QCOMPARE(Texture(), wall);
        QCOMPARE(Sound(), U("1 ") + door);
        QCOMPARE(Background(), U("1 ") + sky);

        QCOMPARE(g_mai.g_docPath, opened);
        QVERIFY2(w_->windowTitle().contains(Cmd_CaptionDocumentPart(opened)), qPrintable(w_->windowTitle()));
        if (road != QLatin1String("start"))
            QCOMPARE(setstore::Key("Files").path(setstore::IndexedName("OpenFile", 0)), opened);

        // A second box joins the house; Ctrl+S writes it through the link.
        Vxi_CreateChildParts(0);
        g_mai.g_docModified = 1;
        QVERIFY(Run("WriteMenu", 0));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(g_mai.g_docPath, opened);
        QVERIFY(QFileInfo(opened).isSymLink());
        QCOMPARE(QFileInfo(opened).symLinkTarget(), linkTarget);
        const QByteArray saved = ReadAll(house);
        QVERIFY(!saved.contains(FolderBytes(project)));
        QVERIFY(!saved.contains(FolderBytes(desk)));

        // Opened directly, it is the house saved, whole.
        g_maiHooks.openFileByPath(house, 0);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(noQuestion.shown(), 0);
        QCOMPARE(g_mai.g_docPath, house);
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        QCOMPARE(Texture(), wall);
        QCOMPARE(Sound(), U("1 ") + door);
        QCOMPARE(Background(), U("1 ") + sky);
    }

    // A house opened by a program started in another project's folder,
    // which holds files of the same names as the house's: a file that lies
    // beside the house or in the installation folder is the house's own, as
    // ever; one missing beside the house is never taken from the start
    // folder. It is asked about (the picture) or named in the box after the
    // load (the sound and the background, which keep the names the house
    // gives them), and Ctrl+S writes no name of the other project.
    void startFolderLendsTheHouseNothing_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("beside the house") << "beside";
        QTest::newRow("in the installation folder") << "installation";
        QTest::newRow("missing beside the house") << "missing";
    }
    void startFolderLendsTheHouseNothing() {
        QFETCH(QString, where);
        const bool missing = where == QLatin1String("missing"), installed = where == QLatin1String("installation");
        // The other project, where the program is started, has the house's
        // files under the same names.
        const QString other = At(QStringLiteral("other/"));
        for (const char* name : {"pics/wall.bmp", "pics/sky.bmp", "palette/tile.bmp"})
            QVERIFY(WriteBitmap(other + QLatin1String(name), Qt::yellow));
        QVERIFY(WriteFile(other + QStringLiteral("sounds/door.wav"), WaveFile(QByteArray(32, '\x10'))));

        const QString project = At(QStringLiteral("house/"));
        const QString house = project + QStringLiteral("house.vxs"),
                      wall = installed ? Install() + QStringLiteral("palette/tile.bmp")
                                       : project + QStringLiteral("pics/wall.bmp"),
                      door = project + QStringLiteral("sounds/door.wav"), sky = project + QStringLiteral("pics/sky.bmp");
        QVERIFY(WriteBitmap(wall, Qt::darkGreen));
        QVERIFY(WriteBitmap(sky, Qt::cyan));
        QVERIFY(WriteFile(door, WaveFile(QByteArray(64, '\x80'))));
        Start({});
        QVERIFY(MakeHouse(house, wall, door, sky));
        Quit();
        if (missing)
            for (const QString& file : {wall, door, sky}) QVERIFY(QFile::remove(file));
        const QByteArray before = ReadAll(house);

        WorkingFolder there(other);
        QVERIFY(there.changed());
        Start({});
        Plt::ScriptedMessageBoxes boxes;
        QString asked;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            asked = d.findChild<QLineEdit*>(QStringLiteral("FilenameText"))->text();
            d.findChild<QPushButton*>(QStringLiteral("DiscardCmd"))->click();
        }});
        g_maiHooks.openFileByPath(house, 0);
        QCOMPARE(g_mai.g_docPath, house);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        if (!missing) {
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(forms.shown(), 0);
            QCOMPARE(Texture(), wall);
            QCOMPARE(Sound(), U("1 ") + door);
            QCOMPARE(Background(), U("1 ") + sky);
            return;
        }
        // The picture is asked about as a missing one and dropped; the
        // sound and the background are named, keeping their names.
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(asked, U("wall.bmp"));
        QCOMPARE(Vxi_GetShapeTexture(FirstModel(), 0), -1);
        QCOMPARE(boxes.asked().size(), 1);
        const QString text = boxes.asked()[0].text;
        QVERIFY2(text.contains(U("効果音：「sounds/door.wav」が見つかりません。")), qPrintable(text));
        QVERIFY2(text.contains(U("背景画像：「pics/sky.bmp」が見つかりません。")), qPrintable(text));
        QVERIFY2(!text.contains(other), qPrintable(text));
        QCOMPARE(Sound(), U("1 sounds/door.wav"));
        QCOMPARE(Background(), U("1 pics/sky.bmp"));

        // Saved, the house names the sound and the background as it did,
        // and nothing of the other project.
        QVERIFY(Run("WriteMenu", 0));
        QCOMPARE(boxes.asked().size(), 1);
        const QByteArray saved = ReadAll(house);
        QVERIFY(saved != before);  // the picture was dropped
        QVERIFY(!saved.contains(FolderBytes(other)));
        QVERIFY(saved.contains("sounds/door.wav"));
        QVERIFY(saved.contains("pics/sky.bmp"));
    }
};

QTEST_MAIN(SceneFolders)
#include "test_scene_folders.moc"
