#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "core/utl_copy_files.h"
#include "mainwindow/mai_file.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "dialogs/fdl_install.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "mainwindow/version_info.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/engine_path.h"
#include "platform/process_runner.h"
#include "support/carried_files.h"
#include "support/file_bytes.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/walk_path.h"
#include "support/wave_file.h"
#include "vxeng_api.h"
#include "../common/owner_permissions.h"

using Plt::MsgAnswer;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Runs a program; its standard output, or a null string when it failed.
QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A parts under the root showing one box of `size` at x.
int32_t BoxParts(float x, float size) {
    const int32_t model = Vxi_CreateModel();
    const int32_t shape = Vxi_CreateShape(model, 2);
    const float at[3] = {x, 0, 0}, turn[3] = {0, 0, 0}, dims[3] = {size, size, size};
    Vxi_SetShapeOffset(model, shape, at, turn, dims);
    Vxi_FixShape(model, shape);
    const int32_t parts = Vxi_CreateChildParts(0);
    Vxi_AddModel(parts, model);
    return parts;
}

void Look(const float* eye, const float* target) {
    const float dir[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const vxb::EngineText name(U("現在の視点"));
    Vxi_SetView(0, 0, eye, dir, 40, 0, 1000, name.c_str());
}

template <class T>
T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("control %s not found", name);
    return w;
}

void Click(QWidget& form, const char* name) { Find<QPushButton>(form, name)->click(); }

// ffprobe's view of a video's stream: "codec,width,height,rate,frames".
QString ProbeVideo(const QString& file) {
    return Run(QStringLiteral("ffprobe"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                QStringLiteral("stream=codec_name,width,height,r_frame_rate,nb_read_frames"), QStringLiteral("-of"),
                QStringLiteral("csv=p=0"), file});
}

// Posts Esc down and up once the video's frame 0 is being drawn.
int32_t EscapeAtFirstFrame(int32_t area) {
    const QString status = Ui()[QStringLiteral("Message")].caption();
    if (area == 3 && status.startsWith(U("ビデオ出力中")) && status.contains(U("] 0/"))) {
        QWidget* w = MainWindow::instance();
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    }
    return Vxi_Draw(area);
}

}  // namespace

// The output commands of the main window (VRML world, picture, video) and
// the Help menu, on a shown main window with a small scene of two boxes.
class OutputCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    QTemporaryDir help_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> out_;

    QString Out(const QString& name) const { return out_->filePath(name); }
    QStringList WorkFiles() const { return QDir(g_mai.g_workDir).entryList(QDir::Files | QDir::Hidden); }

    // The first box takes the texture of a one-coloured bitmap written at
    // `bmp` (its folder made); worlds get their textures as PNG.
    void TextureFirstBox(const QString& bmp, const QColor& colour) {
        QDir().mkpath(QFileInfo(bmp).absolutePath());
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(colour);
        QVERIFY(picture.save(bmp, "BMP"));
        const vxb::EngineText bmpName(bmp);
        const int32_t texture = Vxi_CreateTexture(bmpName.c_str());
        QVERIFY(texture >= 0);
        const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
        QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);
        Vxi_CalcShapeTexture(model, 0);
        setstore::Key("Environment").setNumber("VRMLTextureFormat", 3);
    }

    // Runs the VRML output to `world` with a texture choice and folder, no
    // box asked; the world's text (empty when it was not written).
    QByteArray WriteWorld(const QString& world, int16_t textureChoice, const QString& textureFolder = {}) {
        FileDialogs().wrlFileInput = [&](WrlFileRequest& r) {
            r.file = world;
            r.textureChoice = textureChoice;
            r.textureFolder = textureFolder;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        if (!Ui().commands().run(QStringLiteral("VrmlWrite"), -1)) return {};
        if (!boxes.asked().isEmpty()) qWarning("asked: %s", qPrintable(boxes.asked().value(0).text));
        QFile f(world);
        return boxes.asked().isEmpty() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        box_ = std::make_unique<SettingsSandbox>();
        // The program's folder holds the engine's message table.
        box_->WriteMachine({{"Directories",
                             {QStringLiteral("\"HelpDir\"=sz:\"%1\"").arg(help_.path()),
                              QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        QCOMPARE(Vxi_Initialize(), 0);
    }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
        box_.reset();
    }

    void init() {
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        FileDialogs() = {};  // no real dialog: each test answers for them
        QVERIFY(w_->makeWorkFolder());
        out_ = std::make_unique<QTemporaryDir>();
        BoxParts(-800, 1000);
        BoxParts(800, 1000);
        const float eye[3] = {0, -6000, 1500}, target[3] = {0, 0, 500};
        Look(eye, target);
        Drw_RedrawAll();
        Cmd_SetEditState(1);
    }
    void cleanup() {
        FileDialogs() = {};
        vxb::SetDrawFunction(nullptr);
        w_.reset();
        out_.reset();
    }

    // The world of the shown level read by Coin with its two boxes; the
    // texture of one box converted to PNG into a named folder beside it.
    void vrmlOutputWritesAWorldTheReaderAccepts() {
        TextureFirstBox(Out(QStringLiteral("brick.bmp")), QColor(200, 40, 40));
        if (QTest::currentTestFailed()) return;

        const QString world = Out(QStringLiteral("world/house.wrl"));
        QDir().mkpath(Out(QStringLiteral("world")));
        int asked = 0;
        int16_t offered = 0;
        FileDialogs().wrlFileInput = [&](WrlFileRequest& r) {
            ++asked;
            offered = r.textureChoice;
            r.file = world;
            r.textureChoice = 3;
            r.textureFolder = QStringLiteral("tex");
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(QStringLiteral("VrmlWrite"), -1));
        QCOMPARE(asked, 1);
        QCOMPARE(offered, int16_t(1));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        QVERIFY(QFileInfo::exists(world));
        QVERIFY(WorkFiles().isEmpty());  // no temporary world, no file lists
        QCOMPARE(g_cmd.g_editState, int16_t(1));

        const QString check = qEnvironmentVariable("VX_VRML_CHECK");
        if (check.isEmpty()) {
            // Where the setup installs Coin the checker is always built.
            if (qEnvironmentVariable("VX_READERS_REQUIRED") == QLatin1String("1")) QFAIL("the Coin checker is not built");
            QSKIP("the Coin checker is not built");
        }
        // The plain box is one shape; the textured one a shape per face.
        QCOMPARE(Run(check, {QStringLiteral("--count"), QStringLiteral("Shape"), world}), QStringLiteral("7"));
        QCOMPARE(QImage(Out(QStringLiteral("world/tex/brick.png"))).pixelColor(3, 3), QColor(200, 40, 40));
        QFile f(world);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\"tex/brick.png\""));
    }

    // The File menu's outputs, each run through its menu item: the world
    // read by tovrmlx3d and the Coin checker, the render file in its binary
    // and text forms, the DirectX file read by assimp.
    void fileOutputsRunThroughTheMenu() {
        auto* outputs = w_->findChild<QMenu*>(QStringLiteral("OutputFileMenu"));
        QVERIFY(outputs && outputs->isEnabled());
        QVERIFY(outputs->menuAction()->isVisible());
        QCOMPARE(outputs->parent(), w_->findChild<QMenu*>(QStringLiteral("FileMenu")));
        auto item = [&](const char* name) {
            auto* a = w_->findChild<QAction*>(QString::fromLatin1(name));
            return a && outputs->actions().contains(a) && a->isEnabled() ? a : nullptr;
        };

        // VRML world.
        const QString world = Out(QStringLiteral("house.wrl"));
        FileDialogs().wrlFileInput = [&](WrlFileRequest& r) {
            r.file = world;
            r.textureChoice = r.soundChoice = 0;
            r.scriptChoice = 2;
            return int16_t(1);
        };
        QAction* vrml = item("VrmlWriteMenu");
        QVERIFY(vrml);
        vrml->trigger();
        QVERIFY(QFileInfo::exists(world));
        QProcess reader;
        reader.start(QStringLiteral("tovrmlx3d"), {world});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardError()).trimmed(), QString());
        QVERIFY(reader.readAllStandardOutput().contains("Box"));
        const QString check = qEnvironmentVariable("VX_VRML_CHECK");
        if (!check.isEmpty())
            QCOMPARE(Run(check, {QStringLiteral("--count"), QStringLiteral("Shape"), world}), QStringLiteral("2"));

        // Render file: ".qvb" binary, a name typed with "qva" the text form;
        // the renderer asked for but not installed is reported.
        Plt::FakeProcessRunner runner;
        const QString binary = Out(QStringLiteral("house.qvb")), text = Out(QStringLiteral("house.qva"));
        QStringList names = {binary, text};
        FileDialogs().rayFileInput = [&](RayFileRequest& r) {
            r.file = names.takeFirst();
            r.render = r.file == text ? 1 : 0;
            return int16_t(1);
        };
        QAction* ray = item("RayWriteMenu");
        QVERIFY(ray);
        {
            Plt::ScriptedMessageBoxes boxes;
            ray->trigger();
            ray->trigger();
            QCOMPARE(boxes.asked().size(), 1);
            QVERIFY(boxes.asked()[0].text.contains(QStringLiteral("vxrender")));
        }
        QFile b(binary);
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.read(8), QByteArray("#RAY\x01\0\0\0", 8));
        QFile t(text);
        QVERIFY(t.open(QIODevice::ReadOnly));
        const QByteArray qva = t.readAll();
        QVERIFY(qva.startsWith("#VIEW"));
        QVERIFY(qva.contains("\n#POLYGON\n"));
        QVERIFY(qva.trimmed().endsWith("#POLYGON-END"));

        // DirectX: the two boxes as two frames of 12 triangles each.
        const QString mesh = Out(QStringLiteral("house.x"));
        FileDialogs().xFileInput = [&](XFileRequest& r) {
            r.file = mesh;
            return int16_t(1);
        };
        QAction* x = item("XFileWriteMenu");
        QVERIFY(x);
        x->trigger();
        const QString info = Run(QStringLiteral("assimp"), {QStringLiteral("info"), mesh, QStringLiteral("-r")});
        QVERIFY(!info.isEmpty());
        int faces = 0, corners = 0, meshes = 0;
        static const QRegularExpression kMesh(QStringLiteral(R"(\(part\d+\): \[(\d+) / \d+ / (\d+) \|)"));
        for (auto it = kMesh.globalMatch(info); it.hasNext();) {
            const auto m = it.next();
            ++meshes;
            corners += m.captured(1).toInt();
            faces += m.captured(2).toInt();
        }
        QVERIFY2(meshes > 0, qPrintable(info));
        QCOMPARE(faces, 24);
        QCOMPARE(corners, 72);
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral(R"(Nodes:\s+3\b)"))), qPrintable(info));
        QVERIFY(WorkFiles().isEmpty());
    }

    // The output dialogs open first in the document's folder, then in the
    // folder they were left in; the picture dialog likewise.
    void outputDialogsStartInTheirLastFolder() {
        Fdl_InstallDialogs();
        g_mai.g_docPath = Out(QStringLiteral("plan.vxs"));
        g_fdl.g_lastImageFolder.clear();
        g_fdl.g_lastImageDrive.clear();
        QVERIFY(QDir().mkpath(Out(QStringLiteral("meshes"))));
        auto folderOf = [](QDialog& d) { return d.findChild<FdlFolderList*>(QStringLiteral("DirView"))->path(); };
        QStringList seen;
        Plt::ScriptedModalForms forms;
        forms.push([&](QDialog& d) {
            seen << folderOf(d);
            QVERIFY(d.findChild<FdlFolderList*>(QStringLiteral("DirView"))->setPath(Out(QStringLiteral("meshes"))));
            d.findChild<QLineEdit*>(QStringLiteral("Filename"))->setText(QStringLiteral("house"));
            d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
        });
        forms.push([&](QDialog& d) {
            seen << folderOf(d);
            d.findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
        });
        forms.push([&](QDialog& d) {
            seen << folderOf(d);
            d.findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
        });
        QVERIFY(Ui().commands().run(QStringLiteral("XFileWriteMenu"), -1));
        QVERIFY(Ui().commands().run(QStringLiteral("XFileWriteMenu"), -1));
        QVERIFY(Ui().commands().run(QStringLiteral("ImageWriteMenu"), -1));
        QCOMPARE(forms.shown(), 3);
        const QString doc = QDir::cleanPath(out_->path());
        QCOMPARE(seen, (QStringList{doc, Out(QStringLiteral("meshes")), doc}));
        QVERIFY(QFileInfo::exists(Out(QStringLiteral("meshes/house.x"))));
        g_mai.g_docPath.clear();
    }

    // Save As of a new scene and the render file start in the user's
    // documents folder (as the desktop names it), never in the installation
    // folder, whether or not files could be made there, also after the
    // browser was in the installation.
    void saveDialogsStartWhereFilesCanBeMade_data() {
        QTest::addColumn<bool>("writable");
        QTest::newRow("installation read-only") << false;
        QTest::newRow("installation writable") << true;
    }
    void saveDialogsStartWhereFilesCanBeMade() {
        QFETCH(bool, writable);
        Fdl_InstallDialogs();
        QTemporaryDir install, home;
        const QString documents = home.filePath(U("書類"));
        QVERIFY(QDir().mkpath(documents));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".config"))));
        QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/" + U("書類").toUtf8() + "\"\n");
        dirs.close();
        const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        box_->WriteMachine({{"Directories", {QStringLiteral("\"InstallDir\"=sz:\"%1\"").arg(install.path()),
                                             QStringLiteral("\"HelpDir\"=sz:\"%1\"").arg(help_.path())}}});
        g_installInfo = InstallInfoClass();
        if (!writable) QVERIFY(QFile::setPermissions(install.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        g_mai.g_docPath.clear();
        g_fdl.g_lastSceneFolder.clear();
        g_fdl.g_lastSceneDrive.clear();
        {
            // No scene saved before.
            setstore::Key dirs("Directories");
            Vxi_RegDeleteValue(dirs.handle(), "LastQvmPath");
            Vxi_RegDeleteValue(dirs.handle(), "LastQvmDrive");
        }
        auto folderOf = [](QDialog& d) { return d.findChild<FdlFolderList*>(QStringLiteral("DirView"))->path(); };
        QStringList seen;
        {
            ScopedOwnerPermissions owner;  // the folder's rights bind root too
            Plt::ScriptedModalForms forms;
            for (int i = 0; i < 2; ++i)
                forms.push([&](QDialog& d) {
                    seen << folderOf(d);
                    d.findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
                });
            Plt::ScriptedMessageBoxes boxes;
            QCOMPARE(int(Mai_WriteQvFile(1)), -1);
            // The browser was in the installation folder last.
            g_fdl.g_lastSceneFolder = QDir::cleanPath(install.path());
            QVERIFY(Ui().commands().run(QStringLiteral("RayWriteMenu"), -1));
            QCOMPARE(forms.shown(), 2);
        }
        QFile::setPermissions(install.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", savedHome);
        if (savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
        // The program's folder holds the engine's message table.
        box_->WriteMachine({{"Directories",
                             {QStringLiteral("\"HelpDir\"=sz:\"%1\"").arg(help_.path()),
                              QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        g_installInfo = InstallInfoClass();
        const QString start = QDir::cleanPath(documents);
        QCOMPARE(seen, (QStringList{start, start}));
    }

    // A texture folder chosen beside the world's folder: the world reaches
    // the converted picture with a "../" step, and the reader finds it.
    void vrmlTexturesBesideTheWorldAreReachedWithParentSteps() {
        TextureFirstBox(Out(QStringLiteral("lib/moss.bmp")), QColor(40, 160, 40));
        if (QTest::currentTestFailed()) return;

        const QString world = Out(QStringLiteral("site/world/house.wrl"));
        QDir().mkpath(Out(QStringLiteral("site/world")));
        const QByteArray text = WriteWorld(world, 3, QStringLiteral("../tex"));
        QVERIFY2(text.contains("url [\"../tex/moss.png\"]"), text.constData());
        QCOMPARE(QImage(QFileInfo(world).dir().filePath(QStringLiteral("../tex/moss.png"))).pixelColor(3, 3),
                 QColor(40, 160, 40));
    }

    // A path typed whole in the VRML dialog, into a folder other than the
    // one it shows: the pictures the world names (a texture whose name has
    // two dots, the background picture) go into its picture folder beside
    // the file written, named as its urls name them, and both readers find
    // them there. Only a folder that receives files is made: none in the
    // folder shown, no sound or script folder beside the world.
    void vrmlTypedPathPutsWhatTheWorldNamesBesideIt() {
        Fdl_InstallDialogs();
        TextureFirstBox(Out(QStringLiteral("lib/wood.old.bmp")), QColor(150, 90, 30));
        if (QTest::currentTestFailed()) return;
        QImage sky(16, 8, QImage::Format_RGB32);
        sky.fill(QColor(90, 140, 220));
        const QString skyFile = Out(QStringLiteral("lib/sky.day.bmp"));
        QVERIFY(sky.save(skyFile, "BMP"));
        {
            const vxb::EngineText name(skyFile);
            int32_t on = 1, mode = 0;
            QCOMPARE(Vxi_SetBackImage(name.c_str()), 0);
            QCOMPARE(Vxi_SetBackInfo(&on, &mode, name.c_str()), 0);
        }
        const QString shown = Out(QStringLiteral("shown")), world = Out(QStringLiteral("vr/w.wrl"));
        QVERIFY(QDir().mkpath(shown));
        QVERIFY(QDir().mkpath(Out(QStringLiteral("vr"))));
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            QVERIFY(Find<FdlFolderList>(d, "DirView")->setPath(shown));
            Find<QLineEdit>(d, "Filename")->setText(world);
            Click(d, "OKCmd");
        }});
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(QStringLiteral("VrmlWrite"), -1));
        QCOMPARE(forms.shown(), 1);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        QFile f(world);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(text.contains("url [\"image/wood.old.png\"]"), text.constData());
        QVERIFY2(text.contains("backUrl [\"image/sky.day.png\"]"), text.constData());
        QCOMPARE(QImage(Out(QStringLiteral("vr/image/wood.old.png"))).pixelColor(3, 3), QColor(150, 90, 30));
        QCOMPARE(QImage(Out(QStringLiteral("vr/image/sky.day.png"))).pixelColor(3, 3), QColor(90, 140, 220));
        QCOMPARE(QDir(shown).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(QDir(Out(QStringLiteral("vr"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"image"});

        QProcess reader;
        reader.start(QStringLiteral("tovrmlx3d"), {world});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardError()).trimmed(), QString());
        const QString check = qEnvironmentVariable("VX_VRML_CHECK");
        if (check.isEmpty()) {
            if (qEnvironmentVariable("VX_READERS_REQUIRED") == QLatin1String("1")) QFAIL("the Coin checker is not built");
            QSKIP("the Coin checker is not built");
        }
        QProcess checker;
        checker.start(check, {QStringLiteral("--resources"), world});
        QVERIFY(checker.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(checker.readAllStandardError()).trimmed(), QString());
        QCOMPARE(checker.exitCode(), 0);
    }

    // Pictures of one file name from different folders (two box textures
    // and the background picture, each wood.bmp) are copied into the
    // texture folder under names of their own, each url leading to the copy
    // of its own picture; a picture shown twice is copied once.
    void vrmlPicturesOfOneNameKeepTheirOwnCopies() {
        const QString folders[3] = {Out(QStringLiteral("oak")), Out(QStringLiteral("pine")), Out(QStringLiteral("sky"))};
        const QColor colours[3] = {QColor(150, 90, 40), QColor(230, 200, 140), QColor(90, 150, 230)};
        QByteArray bytes[3];
        for (int i = 0; i < 3; ++i) {
            QDir().mkpath(folders[i]);
            const QString bmp = folders[i] + QStringLiteral("/wood.bmp");
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(colours[i]);
            QVERIFY(picture.save(bmp, "BMP"));
            QFile f(bmp);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes[i] = f.readAll();
        }
        // The boxes' textures; a third box shows the oak picture again,
        // named by another way to its file.
        int32_t boxes[3] = {Vxi_GetChildPartsIndex(0, 0), Vxi_GetChildPartsIndex(0, 1), BoxParts(2400, 1000)};
        for (int b = 0; b < 3; ++b) {
            const vxb::EngineText name(b == 2 ? folders[1] + QStringLiteral("/../oak/wood.bmp")
                                              : folders[b] + QStringLiteral("/wood.bmp"));
            const int32_t texture = Vxi_CreateTexture(name.c_str());
            QVERIFY(texture >= 0);
            const int32_t model = Vxi_GetPartsModelIndex(boxes[b]);
            QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);
            Vxi_CalcShapeTexture(model, 0);
        }
        const int32_t on = 1, mode = 0;
        const vxb::EngineText sky(folders[2] + QStringLiteral("/wood.bmp"));
        QCOMPARE(Vxi_SetBackInfo(&on, &mode, sky.c_str()), 0);
        setstore::Key("Environment").setNumber("VRMLTextureFormat", 1);  // copied as they are

        const QString world = Out(QStringLiteral("world/house.wrl"));
        QDir().mkpath(Out(QStringLiteral("world")));
        const QByteArray text = WriteWorld(world, 3, QStringLiteral("tex"));
        QVERIFY(!text.isEmpty());
        // Each box's first texture node and the url it names.
        QMap<QString, QString> urls;
        const QRegularExpression node(QStringLiteral("DEF (TEXTURE_\\d+) ImageTexture \\{ url \\[\"([^\"]*)\"\\]"));
        for (auto it = node.globalMatch(QString::fromUtf8(text)); it.hasNext();) {
            const auto m = it.next();
            urls[m.captured(1)] = m.captured(2);
        }
        QStringList seen;
        for (int b = 0; b < 3; ++b) {
            const qsizetype at = text.indexOf("DEF PARTS_" + QByteArray::number(boxes[b]) + " ");
            QVERIFY(at >= 0);
            const auto m = QRegularExpression(QStringLiteral("(TEXTURE_\\d+)")).match(QString::fromUtf8(text.mid(at)));
            QVERIFY(m.hasMatch());
            const QString url = urls.value(m.captured(1));
            QVERIFY2(!url.isEmpty(), qPrintable(m.captured(1)));
            QFile copy(Out(QStringLiteral("world/")) + url);
            QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(url));
            QVERIFY2(copy.readAll() == bytes[b == 2 ? 0 : b], qPrintable(url));
            seen << url;
        }
        const auto back = QRegularExpression(QStringLiteral("backUrl \\[\"([^\"]*)\"\\]")).match(QString::fromUtf8(text));
        QVERIFY(back.hasMatch());
        QFile backCopy(Out(QStringLiteral("world/")) + back.captured(1));
        QVERIFY2(backCopy.open(QIODevice::ReadOnly), qPrintable(back.captured(1)));
        QVERIFY(backCopy.readAll() == bytes[2]);
        seen << back.captured(1);
        // Three pictures, three names; the oak picture shown twice has one.
        QCOMPARE(seen[0], seen[2]);
        QCOMPARE(QSet<QString>({seen[0], seen[1], seen[3]}).size(), 3);
        QCOMPARE(QDir(Out(QStringLiteral("world/tex"))).entryList(QDir::Files).size(), 3);
        const QString check = qEnvironmentVariable("VX_VRML_CHECK");
        if (!check.isEmpty()) {
            QProcess checker;
            checker.start(check, {QStringLiteral("--resources"), world});
            QVERIFY(checker.waitForFinished(60000));
            QCOMPARE(QString::fromUtf8(checker.readAllStandardError()).trimmed(), QString());
            QCOMPARE(checker.exitCode(), 0);
        }
    }

    // Pictures whose file names hold a quotation mark or a line break, and
    // an ordinary one, each on a box of its own: each url of the world names
    // a copy with '_' in their place, the copy of its own picture (the
    // background picture's likewise), and both readers accept the world. A
    // copy that cannot be made (a folder stands in its place) is told by the
    // box, and the others are still made.
    void vrmlPicturesWithQuotesAndLineBreaksAreCopied_data() {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("every copy made") << false;
        QTest::newRow("first copy blocked") << true;
    }
    void vrmlPicturesWithQuotesAndLineBreaksAreCopied() {
        QFETCH(bool, blocked);
        const QString names[3] = {QStringLiteral("say \"hi\".bmp"), QStringLiteral("two\nlines.bmp"),
                                  QStringLiteral("good.bmp")};
        const QString copies[3] = {QStringLiteral("say _hi_.bmp"), QStringLiteral("two_lines.bmp"),
                                   QStringLiteral("good.bmp")};
        const QColor colours[3] = {QColor(150, 90, 40), QColor(230, 200, 140), QColor(90, 150, 230)};
        const int32_t boxes[3] = {Vxi_GetChildPartsIndex(0, 0), Vxi_GetChildPartsIndex(0, 1), BoxParts(2400, 1000)};
        QByteArray bytes[3];
        QDir().mkpath(Out(QStringLiteral("lib")));
        for (int i = 0; i < 3; ++i) {
            const QString file = Out(QStringLiteral("lib/")) + names[i];
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(colours[i]);
            QVERIFY(picture.save(file, "BMP"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes[i] = f.readAll();
            const vxb::EngineText name(file);
            const int32_t texture = Vxi_CreateTexture(name.c_str());
            QVERIFY(texture >= 0);
            const int32_t model = Vxi_GetPartsModelIndex(boxes[i]);
            QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);
            Vxi_CalcShapeTexture(model, 0);
        }
        // The background picture's name holds a quotation mark too.
        const QString back = Out(QStringLiteral("lib/back \"b\".bmp"));
        QImage sky(16, 8, QImage::Format_RGB32);
        sky.fill(QColor(90, 140, 220));
        QVERIFY(sky.save(back, "BMP"));
        {
            const vxb::EngineText name(back);
            const int32_t on = 1, mode = 0;
            QCOMPARE(Vxi_SetBackInfo(&on, &mode, name.c_str()), 0);
        }
        setstore::Key("Environment").setNumber("VRMLTextureFormat", 1);  // copied as they are

        const QString world = Out(QStringLiteral("world/house.wrl")), images = Out(QStringLiteral("world/image/"));
        QVERIFY(QDir().mkpath(Out(QStringLiteral("world"))));
        if (blocked) QVERIFY(QDir().mkpath(images + copies[0]));
        FileDialogs().wrlFileInput = [&](WrlFileRequest& r) {
            r.file = world;
            r.textureChoice = 3;
            r.textureFolder = QStringLiteral("image");
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes asked;
        QVERIFY(Ui().commands().run(QStringLiteral("VrmlWrite"), -1));
        if (blocked) {
            QCOMPARE(asked.asked().size(), 1);
            // The box names the picture and why.
            QCOMPARE(asked.asked()[0].text, U("いくつかのファイルを保存できませんでした。\n\n「") + Out(QStringLiteral("lib/")) +
                                                names[0] + U("」\n    コピー先に同じ名前のフォルダがあるためです。"));
        } else {
            QVERIFY2(asked.asked().isEmpty(), qPrintable(asked.asked().value(0).text));
        }
        QVERIFY(WorkFiles().isEmpty());
        QFile f(world);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QMap<QString, QString> urls;  // texture node -> url
        const QRegularExpression node(QStringLiteral("DEF (TEXTURE_\\d+) ImageTexture \\{ url \\[\"([^\"]*)\"\\]"));
        for (auto it = node.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            urls[m.captured(1)] = QUrl::fromPercentEncoding(m.captured(2).toUtf8());
        }
        for (int i = 0; i < 3; ++i) {
            const qsizetype at = text.indexOf(QStringLiteral("DEF PARTS_%1 ").arg(boxes[i]));
            QVERIFY(at >= 0);
            const auto m = QRegularExpression(QStringLiteral("(TEXTURE_\\d+)")).match(text.mid(at));
            QVERIFY(m.hasMatch());
            QCOMPARE(urls.value(m.captured(1)), QStringLiteral("image/") + copies[i]);
            if (blocked && i == 0) continue;
            QFile copy(images + copies[i]);
            QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(copies[i]));
            QVERIFY2(copy.readAll() == bytes[i], qPrintable(copies[i]));
        }
        const auto backUrl = QRegularExpression(QStringLiteral("backUrl \\[\"([^\"]*)\"\\]")).match(text);
        QVERIFY(backUrl.hasMatch());
        QCOMPARE(QUrl::fromPercentEncoding(backUrl.captured(1).toUtf8()), QStringLiteral("image/back _b_.bmp"));
        QCOMPARE(QImage(images + QStringLiteral("back _b_.bmp")).pixelColor(3, 3), QColor(90, 140, 220));
        QCOMPARE(QDir(images).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 4);
        if (blocked) return;

        QProcess reader;
        reader.start(QStringLiteral("tovrmlx3d"), {world});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardError()).trimmed(), QString());
        const QString check = qEnvironmentVariable("VX_VRML_CHECK");
        if (check.isEmpty()) {
            if (qEnvironmentVariable("VX_READERS_REQUIRED") == QLatin1String("1")) QFAIL("the Coin checker is not built");
            QSKIP("the Coin checker is not built");
        }
        QProcess checker;
        checker.start(check, {QStringLiteral("--resources"), world});
        QVERIFY(checker.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(checker.readAllStandardError()).trimmed(), QString());
        QCOMPARE(checker.exitCode(), 0);
    }

    // Sounds of one file name from two folders, copied beside the world or
    // into a folder of their own: each action's url leads to a copy of its
    // own file; the file reached by a second name is copied once.
    void vrmlSoundsOfOneNameKeepTheirOwnCopies() {
        const QString files[2] = {Out(QStringLiteral("a/ring.wav")), Out(QStringLiteral("b/ring.wav"))};
        QByteArray bytes[2];
        for (int i = 0; i < 2; ++i) {
            QDir().mkpath(QFileInfo(files[i]).absolutePath());
            QFile f(files[i]);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Samples that tell the two apart.
            bytes[i] = WaveFile(QByteArray(256, char(i == 0 ? 0x40 : 0xC0)));
            QCOMPARE(f.write(bytes[i]), bytes[i].size());
        }
        // The boxes' actions play a, b, and a again by another name.
        const int32_t parts[3] = {Vxi_GetChildPartsIndex(0, 0), Vxi_GetChildPartsIndex(0, 1), BoxParts(2400, 1000)};
        const QString names[3] = {files[0], files[1], Out(QStringLiteral("b/../a/ring.wav"))};
        for (int b = 0; b < 3; ++b) {
            const int32_t model = Vxi_GetPartsModelIndex(parts[b]);
            QCOMPARE(Vxi_CreateNewAction(model), 0);
            QCOMPARE(Vxi_SetActionNum(model, 2), 0);
            const float two = 2, at[3] = {100, 0, 0}, turn[3] = {0, 0, 0}, one[3] = {1, 1, 1};
            QCOMPARE(Vxi_SetActionOffset(model, 1, &two, at, turn, one), 0);
            QCOMPARE(Vxi_SetSoundSwitch(model, 1), 0);
            const vxb::EngineText name(names[b]);
            QCOMPARE(Vxi_SetSound(model, 0, 1, name.c_str()), 0);
        }

        struct Choice {
            int16_t choice;
            const char* folder;  // the dialog's sound folder
            const char* copies;  // where the copies go, below the world's folder
        } choices[] = {{2, "", ""}, {3, "snd", "snd/"}};
        for (const Choice& c : choices) {
            const QString folder = Out(QStringLiteral("world%1/").arg(c.choice));
            QDir().mkpath(folder);
            FileDialogs().wrlFileInput = [&](WrlFileRequest& r) {
                r.file = folder + QStringLiteral("house.wrl");
                r.soundChoice = c.choice;
                r.soundFolder = QString::fromLatin1(c.folder);
                return int16_t(1);
            };
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(Ui().commands().run(QStringLiteral("VrmlWrite"), -1));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            QFile world(folder + QStringLiteral("house.wrl"));
            QVERIFY(world.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(world.readAll());
            QStringList urls;
            for (int b = 0; b < 3; ++b) {
                const auto m = QRegularExpression(QStringLiteral("DEF Sound0_P%1 AudioClip \\{ url \\[\"([^\"]*)\"\\]")
                                                      .arg(parts[b]))
                                   .match(text);
                QVERIFY2(m.hasMatch(), qPrintable(text));
                const QString url = QUrl::fromPercentEncoding(m.captured(1).toUtf8());
                QVERIFY2(url.startsWith(QLatin1String(c.copies)), qPrintable(url));
                QFile copy(folder + url);
                QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(url));
                QVERIFY2(copy.readAll() == bytes[b == 1 ? 1 : 0], qPrintable(url));
                urls << url;
            }
            QCOMPARE(urls[0], urls[2]);
            QVERIFY(urls[0] != urls[1]);
            QCOMPARE(QDir(folder + QLatin1String(c.copies)).entryList({QStringLiteral("*.wav")}, QDir::Files).size(), 2);
            QVERIFY(WorkFiles().isEmpty());
        }
    }

    // A house whose clicked boxes ring sounds that lie beside it, one of
    // which left the disk after the house was opened or before: the VRML
    // output copies the sound that is there beside the world and names the
    // one that is gone in its box (the world names a copy of it all the
    // same), in the name the house keeps for it, which no other file of
    // that name answers.
    void vrmlOutputNamesTheSoundsItCouldNotCopy_data() {
        QTest::addColumn<bool>("goneBeforeOpening");
        QTest::newRow("gone after opening") << false;
        QTest::newRow("gone before opening") << true;
    }
    void vrmlOutputNamesTheSoundsItCouldNotCopy() {
        QFETCH(bool, goneBeforeOpening);
        const QString house = Out(QStringLiteral("house/"));
        const QByteArray bell = Sound(8);
        QVERIFY(WriteFile(house + QStringLiteral("wall.bmp"), Bitmap(QColor(150, 90, 40))));
        QVERIFY(WriteFile(house + QStringLiteral("door.wav"), Sound(4)));
        QVERIFY(WriteFile(house + QStringLiteral("bell.wav"), bell));
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(MakeBox(house + QStringLiteral("wall.bmp"), house + QStringLiteral("door.wav")));
        {
            const int32_t model = Vxi_GetPartsModelIndex(BoxParts(2400, 1000));
            const vxb::EngineText name(house + QStringLiteral("bell.wav"));
            QCOMPARE(Vxi_CreateNewAction(model), 0);
            QCOMPARE(Vxi_SetSoundSwitch(model, 1), 0);
            QCOMPARE(Vxi_SetSound(model, 0, 1, name.c_str()), 0);
        }
        QVERIFY(SaveThroughFileDialog(house + QStringLiteral("house.vxs"), 0));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        if (goneBeforeOpening) QVERIFY(QFile::remove(house + QStringLiteral("door.wav")));
        Open(house + QStringLiteral("house.vxs"));
        QCOMPARE(g_mai.g_docPath, house + QStringLiteral("house.vxs"));
        if (!goneBeforeOpening) QVERIFY(QFile::remove(house + QStringLiteral("door.wav")));
        // The name the house keeps for the sound that is gone: where it was
        // found at the opening, else as the file names it.
        const QString kept = goneBeforeOpening ? QStringLiteral("door.wav") : house + QStringLiteral("door.wav");
        {
            int32_t on = 0;
            vxb::EngineString name;
            QCOMPARE(Vxi_GetSound(ModelOfChild(0), 0, &on, name.out()), 0);
            QCOMPARE(vxb::PathFromEngine(name.bytes()), kept);
        }

        const QString world = Out(QStringLiteral("world/house.wrl"));
        QVERIFY(QDir().mkpath(Out(QStringLiteral("world"))));
        FileDialogs().wrlFileInput = [&](WrlFileRequest& r) {
            r.file = world;
            r.soundChoice = 2;
            return int16_t(1);
        };
        // A file of that name in the folder the program was started in is
        // another file: it neither fills the copy nor changes what the box
        // says.
        QVERIFY(WriteFile(Out(QStringLiteral("started/door.wav")), Sound(2)));
        const QString startedIn = QDir::currentPath();
        const auto back = qScopeGuard([&startedIn] { QDir::setCurrent(startedIn); });
        QVERIFY(QDir::setCurrent(Out(QStringLiteral("started"))));
        Plt::ScriptedMessageBoxes told;
        QVERIFY(Ui().commands().run(QStringLiteral("VrmlWrite"), -1));
        QCOMPARE(told.asked().size(), 1);
        QCOMPARE(told.asked()[0].text,
                 U("いくつかのファイルを保存できませんでした。\n\n「") + kept + U("」\n    ファイルが見付かりません。"));
        const QByteArray text = ReadAll(world);
        QVERIFY2(text.contains("url [\"door.wav\"]") && text.contains("url [\"bell.wav\"]"), text.constData());
        QCOMPARE(ReadAll(Out(QStringLiteral("world/bell.wav"))), bell);
        QVERIFY(!QFileInfo::exists(Out(QStringLiteral("world/door.wav"))));
        QVERIFY(WorkFiles().isEmpty());
    }

    // A folder whose name the engine's text cannot hold: the world is
    // written in the work folder and moved there, the texture copied beside
    // it and named by its file name; no temporary file is left.
    void vrmlOutputReachesAFolderTheEngineTextCannotName() {
        TextureFirstBox(Out(QStringLiteral("slate.bmp")), QColor(40, 40, 160));
        if (QTest::currentTestFailed()) return;

        const QString folder = Out(QStringLiteral("zo\u00eb"));
        QVERIFY(!vxb::FitsCp932(folder));
        QDir().mkpath(folder);
        const QByteArray text = WriteWorld(folder + QStringLiteral("/house.wrl"), 2);
        QVERIFY2(text.contains("url [\"slate.png\"]"), text.constData());
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/slate.png")));
        QVERIFY(WorkFiles().isEmpty());
    }

    // The sound list of a world: present files are copied (one already in
    // the folder stays as it is), one under the copy name its line gives
    // (quotes within the names doubled, a line break written as '"' and
    // "0A"), missing ones are named in one box. A line naming a copy
    // outside the folder refuses the list.
    void copyFilesCopiesTheListAndNamesTheMissing() {
        QDir().mkpath(Out(QStringLiteral("snd")));
        const QString there = Out(QStringLiteral("snd/here.wav")), source = Out(QStringLiteral("door, open.wav")),
                      quoted = Out(QStringLiteral("say \"hi\".wav")), broken = Out(QStringLiteral("two\nbells.wav"));
        for (const QString& f : {there, source, quoted, broken}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(f.toUtf8());
        }
        const QString list = Out(QStringLiteral("soundlist.txt"));
        auto writeList = [&](const QString& text) {
            QFile l(list);
            QVERIFY(l.open(QIODevice::WriteOnly));
            l.write(text.toUtf8());
        };
        writeList(QStringLiteral("5\n     0  %1\n     1  %2\n\"%3\" \"say \"\"hi\"\"_2.wav\"\n     3  %4\n"
                                 "\"%5\" \"two\"0abells.wav\"\n")
                      .arg(source, there, QString(quoted).replace(u'"', QStringLiteral("\"\"")),
                           Out(QStringLiteral("gone.wav")), QString(broken).replace(u'\n', QStringLiteral("\"0A"))));
        Plt::ScriptedMessageBoxes boxes;
        QCOMPARE(Utl_CopyFiles(Out(QStringLiteral("snd")), list), 1);
        QFile copy(Out(QStringLiteral("snd/door, open.wav")));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), source.toUtf8());
        QFile renamed(Out(QStringLiteral("snd/say \"hi\"_2.wav")));
        QVERIFY(renamed.open(QIODevice::ReadOnly));
        QCOMPARE(renamed.readAll(), quoted.toUtf8());
        QVERIFY(!QFileInfo::exists(Out(QStringLiteral("snd/say \"hi\".wav"))));
        QFile bells(Out(QStringLiteral("snd/two\nbells.wav")));
        QVERIFY(bells.open(QIODevice::ReadOnly));
        QCOMPARE(bells.readAll(), broken.toUtf8());
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, U("以下のファイルが見付かりません。\n    「gone.wav」\n"));
        QCOMPARE(Utl_CopyFiles(Out(QStringLiteral("snd")), Out(QStringLiteral("nolist.txt"))), -1);
        writeList(QStringLiteral("1\n\"%1\" \"../out.wav\"\n").arg(source));
        QCOMPARE(Utl_CopyFiles(Out(QStringLiteral("snd")), list), -1);
        QVERIFY(!QFileInfo::exists(Out(QStringLiteral("out.wav"))));
    }

    // The perspective area, axes left out, as a 24-bit bitmap; an existing
    // file is kept when the user declines, replaced when he agrees.
    void imageOutputWritesThePerspectiveArea() {
        const QString target = Out(QStringLiteral("view.bmp"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const QSize area = w_->drawArea(3)->deviceSize();
        int asked = 0;
        QSize offered;
        bool preview = false;
        FileDialogs().bmpFileInput = [&](BmpFileRequest& r) {
            ++asked;
            offered = QSize(r.width, r.height);
            preview = QFileInfo::exists(r.preview);
            r.file = target;
            return int16_t(1);
        };
        g_drw.g_showAxes = 1;
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::No, MsgAnswer::Yes});
        QVERIFY(Ui().commands().run(QStringLiteral("ImageWriteMenu"), -1));
        QCOMPARE(asked, 2);
        QCOMPARE(offered, area);
        QVERIFY(preview);
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked()[0].text, U("同名ファイルが存在します。上書きしますか？"));
        QCOMPARE(g_drw.g_showAxes, int16_t(1));
        QVERIFY(WorkFiles().isEmpty());

        QFile bmp(target);
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        const QByteArray head = bmp.read(30);
        QCOMPARE(head.left(2), QByteArray("BM"));
        QCOMPARE(int(uchar(head[28])), 24);
        const QImage image(target);
        QCOMPARE(image.size(), area);
        const QColor background = image.pixelColor(0, 0);
        int drawn = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) drawn += image.pixelColor(x, y) != background;
        QVERIFY(drawn > 50);
    }

    // The status bar's message tells of the command that started last, also
    // while that command's dialog is open: a command without a help text of
    // its own (the VRML output) leaves no other command's help behind; one
    // with a text puts it in place.
    void statusBarHelpFollowsTheMenuCommands() {
        Plt::ScriptedMessageBoxes boxes;
        const auto message = [] { return Ui()[QStringLiteral("Message")].caption(); };
        QString shown;
        FileDialogs().wrlFileInput = [&](WrlFileRequest&) {
            shown = message();
            return int16_t(0);
        };
        FileDialogs().bmpFileInput = [&](BmpFileRequest&) {
            shown = message();
            return int16_t(0);
        };
        auto trigger = [&](const char* name) {
            auto* a = w_->findChild<QAction*>(QString::fromLatin1(name));
            QVERIFY2(a && a->isEnabled(), name);
            shown = QStringLiteral("(no dialog)");
            a->trigger();
        };
        trigger("ImageWriteMenu");
        QCOMPARE(shown, QString::fromUtf8("パース図の表示内容をイメージファイル(BMP)に保存"));
        trigger("VrmlWriteMenu");
        QCOMPARE(shown, QString());
        trigger("ImageWriteMenu");
        trigger("GridModeMenu");
        QCOMPARE(message(), QString());
        trigger("EditModeMenu");
        QCOMPARE(message(), QString::fromUtf8("形状を選択可能なモードに設定しました"));
        QVERIFY(boxes.asked().isEmpty());
    }

    void imageOutputCancelledLeavesNoPicture() {
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(QStringLiteral("ImageWriteMenu"), -1));  // empty dialog slot: Cancel
        QVERIFY(WorkFiles().isEmpty());
        QVERIFY(boxes.asked().isEmpty());
    }

    // A walk path of two keys recorded at 5 frames a second into a small
    // video; the layout is put back afterwards. Esc at frame 0 keeps a
    // video of that one frame.
    void videoOutputRecordsTheWalkPath_data() {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("frames");
        QTest::newRow("whole path") << false << 4;
        QTest::newRow("esc at frame 0") << true << 1;
    }
    void videoOutputRecordsTheWalkPath() {
        QFETCH(bool, escape);
        QFETCH(int, frames);
        const int32_t path = TwoKeyWalkPath();
        QVERIFY(path >= 2);
        const QSize before = w_->drawArea(3)->size();
        const QString target = Out(QStringLiteral("walk.avi"));
        QSize offered;
        FileDialogs().aviFileInput = [&](AviFileRequest& r) {
            offered = QSize(r.width, r.height);
            r.file = target;
            r.walkPath = path;
            r.startTime = 0;
            r.endTime = 0.6;
            r.framesPerSecond = 5;
            r.width = 160;
            r.height = 120;
            return int16_t(1);
        };
        if (escape) vxb::SetDrawFunction(EscapeAtFirstFrame);
        setstore::DeleteKeyTree("AviCompression");  // first use: full frames
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms({[](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("AviCompressForm"));
            Click(d, "OKCmd");
        }});
        QVERIFY(Ui().commands().run(QStringLiteral("AVIOutputMenu"), -1));
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(offered, before);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, U("ビデオ出力が終了しました。"));
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QCOMPARE(w_->drawArea(3)->size(), before);
        // No file of the recording is left beside the video.
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("walk.avi")});
        QCOMPARE(ProbeVideo(target), QStringLiteral("rawvideo,160,120,5/1,%1").arg(frames));
    }

    // The compression dialog of the video command offers the encoders by
    // name and takes only what the chosen one can use; the video is
    // written with the choice, which the dialog shows again next time.
    // Cancel there leaves no video, no message and the axes as they were.
    void videoCompressionIsChosenAndRemembered() {
        const int32_t path = TwoKeyWalkPath();
        QVERIFY(path >= 2);
        const QString target = Out(QStringLiteral("walk.avi"));
        FileDialogs().aviFileInput = [&](AviFileRequest& r) {
            r.file = target;
            r.walkPath = path;
            r.startTime = 0;
            r.endTime = 0.6;
            r.framesPerSecond = 5;
            r.width = 160;
            r.height = 120;
            return int16_t(1);
        };
        setstore::DeleteKeyTree("AviCompression");
        QStringList captions;
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            auto* codec = Find<QComboBox>(d, "CodecCombo");
            for (int i = 0; i < codec->count(); ++i) captions << codec->itemText(i);
            QCOMPARE(codec->currentData().toString(), QStringLiteral("rawvideo"));
            QVERIFY(!Find<QSlider>(d, "QualitySlider")->isEnabled());
            QVERIFY(!Find<QCheckBox>(d, "KeyFrameCheck")->isEnabled());
            const int mpeg4 = codec->findData(QStringLiteral("mpeg4"));
            QVERIFY(mpeg4 >= 0);
            codec->setCurrentIndex(mpeg4);
            QVERIFY(Find<QSlider>(d, "QualitySlider")->isEnabled());
            Find<QSlider>(d, "QualitySlider")->setValue(90);
            Find<QCheckBox>(d, "KeyFrameCheck")->setChecked(true);
            QVERIFY(Find<QSpinBox>(d, "KeyFrameText")->isEnabled());
            Find<QSpinBox>(d, "KeyFrameText")->setValue(2);
            Find<QCheckBox>(d, "DataRateCheck")->setChecked(false);
            QVERIFY(!Find<QSpinBox>(d, "DataRateText")->isEnabled());
            Click(d, "OKCmd");
        }});
        QVERIFY(Ui().commands().run(QStringLiteral("AVIOutputMenu"), -1));
        QCOMPARE(forms.shown(), 1);
        for (const QString& name : {U("全フレーム (非圧縮)"), QStringLiteral("Motion JPEG"), QStringLiteral("MPEG-4 Part 2")})
            QVERIFY2(captions.contains(name), qPrintable(captions.join(u',')));
        QCOMPARE(captions.first(), U("全フレーム (非圧縮)"));
        QCOMPARE(ProbeVideo(target), QStringLiteral("mpeg4,160,120,5/1,4"));
        QCOMPARE(Run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                 QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                                 QStringLiteral("-show_entries"), QStringLiteral("frame=key_frame"),
                                                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), target})
                     .split(u'\n'),
                 QStringList({"1", "0", "1", "0"}));
        QProcess decode;
        decode.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                target, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        QVERIFY(decode.waitForFinished(60000));
        QCOMPARE(decode.exitCode(), 0);
        QCOMPARE(decode.readAllStandardError(), QByteArray());
        QCOMPARE(boxes.asked().size(), 1);

        // Next time: the choice is shown again; Cancel.
        QVERIFY(QFile::remove(target));
        g_drw.g_showAxes = 1;
        Plt::ScriptedModalForms again({[](QDialog& d) {
            QCOMPARE(Find<QComboBox>(d, "CodecCombo")->currentData().toString(), QStringLiteral("mpeg4"));
            QCOMPARE(Find<QSlider>(d, "QualitySlider")->value(), 90);
            QVERIFY(Find<QCheckBox>(d, "KeyFrameCheck")->isChecked());
            QCOMPARE(Find<QSpinBox>(d, "KeyFrameText")->value(), 2);
            QVERIFY(!Find<QCheckBox>(d, "DataRateCheck")->isChecked());
            Click(d, "CancelCmd");
        }});
        QVERIFY(Ui().commands().run(QStringLiteral("AVIOutputMenu"), -1));
        QCOMPARE(again.shown(), 1);
        QCOMPARE(boxes.asked().size(), 1);  // no message
        QVERIFY(QDir(out_->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(g_drw.g_showAxes, int16_t(1));
        QCOMPARE(g_cmd.g_editState, int16_t(1));
    }

    // Without the video libraries (here: no video module where the engine
    // looks) the video command records nothing: the engine's message names
    // what is missing, the compression is not asked for, no file is left,
    // and the picture output still works.
    void videoOutputWithoutTheVideoLibraries() {
        QTemporaryDir empty;
        qputenv("VXENG_VIDEO_MODULE", empty.filePath(QStringLiteral("libvxeng_video.so.2")).toUtf8());
        QStringList engineBoxes;
        Vxi_SetMessageHandler(
            [](const char*, const char* text, void* user) {
                static_cast<QStringList*>(user)->append(vxb::FromCp932(text));
            },
            &engineBoxes);
        const int32_t path = TwoKeyWalkPath();
        QVERIFY(path >= 2);
        const QString target = Out(QStringLiteral("walk.avi"));
        FileDialogs().aviFileInput = [&](AviFileRequest& r) {
            r.file = target;
            r.walkPath = path;
            r.endTime = 0.6;
            r.framesPerSecond = 5;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        QVERIFY(Ui().commands().run(QStringLiteral("AVIOutputMenu"), -1));
        Vxi_SetMessageHandler(nullptr, nullptr);
        qunsetenv("VXENG_VIDEO_MODULE");
        QCOMPARE(forms.shown(), 0);
        QCOMPARE(engineBoxes, QStringList{U("AVIの記録を開始できません\nlibvxeng_video.so.2: cannot open shared "
                                            "object file: No such file or directory")});
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(QDir(out_->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(g_cmd.g_editState, int16_t(1));

        const QString picture = Out(QStringLiteral("view.bmp"));
        FileDialogs().bmpFileInput = [&](BmpFileRequest& r) {
            r.file = picture;
            return int16_t(1);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("ImageWriteMenu"), -1));
        QCOMPARE(QImage(picture).size(), w_->drawArea(3)->deviceSize());
    }

    // Cancel in the dialog the engine shows at the start of a recording
    // gives 1 and creates no file.
    void compressionCancelGivesOneAndNoFile() {
        Plt::ScriptedModalForms forms({[](QDialog& d) { Click(d, "CancelCmd"); }});
        Drw_RedrawView(3);
        const vxb::EngineText name(Out(QStringLiteral("cancelled.avi")));
        QCOMPARE(Vxi_InitAVIRecording(name.c_str(), 3, 10), 1);
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(Vxi_WriteAVIFrame(3, 0), -2801);
        QCOMPARE(Vxi_TerminateAVIRecording(), 0);
        QVERIFY(QDir(out_->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // F1: the PDF manual first, index.htm when the PDF has no program or
    // is missing, a status text when neither is there. When no program
    // takes the page (the desktop's opener starts but fails: no browser),
    // a box says where the manual is.
    void helpOpensTheManual_data() {
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<bool>("index");
        QTest::addColumn<int>("pdfExit");    // -2 the opener does not start, else its exit code
        QTest::addColumn<int>("indexExit");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("told");   // the file the box names, "" no box
        const QString open = U("ヘルプファイルを開きます");
        const QStringList both = {QStringLiteral("REFERENCE.PDF"), QStringLiteral("index.htm")};
        QTest::newRow("pdf") << true << true << 0 << 0 << QStringList{both[0]} << open << QString();
        QTest::newRow("pdf without opener") << true << true << -2 << 0 << both << open << QString();
        QTest::newRow("pdf without program") << true << true << 3 << 0 << both << open << QString();
        QTest::newRow("pdf without opener, no index") << true << false << -2 << 0 << QStringList{both[0]} << open
                                                      << both[0];
        QTest::newRow("index only") << false << true << 0 << 0 << QStringList{both[1]} << open << QString();
        QTest::newRow("index without browser") << false << true << 0 << 3 << QStringList{both[1]} << open
                                               << both[1];
        QTest::newRow("neither opens") << true << true << 4 << -2 << both << open << both[1];
        QTest::newRow("none") << false << false << 0 << 0 << QStringList{} << U("ヘルプファイルが見つかりません")
                              << QString();
    }
    void helpOpensTheManual() {
        QFETCH(bool, pdf);
        QFETCH(bool, index);
        QFETCH(int, pdfExit);
        QFETCH(int, indexExit);
        QFETCH(QStringList, opened);
        QFETCH(QString, status);
        QFETCH(QString, told);
        const QDir dir(help_.path());
        for (const auto& [name, present] : {std::pair{QStringLiteral("REFERENCE.PDF"), pdf},
                                            std::pair{QStringLiteral("index.htm"), index}}) {
            QFile::remove(dir.filePath(name));
            if (present) QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
        }
        Plt::FakeProcessRunner runner;
        for (const int code : {pdf ? pdfExit : indexExit, pdf ? indexExit : 0}) {
            Plt::ProcessResult result;
            result.started = code != -2;
            result.exitCode = code == -2 ? -1 : code;
            runner.push(result);
        }
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(QStringLiteral("HelpKeywordMenu"), -1));
        QStringList expected;
        for (const QString& name : opened) expected.append(dir.filePath(name));
        QCOMPARE(runner.documents(), expected);
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), status);
        QCOMPARE(boxes.asked().size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty()) {
            QCOMPARE(boxes.asked()[0].title, U("ドモラ２"));
            QVERIFY2(boxes.asked()[0].text.endsWith(u'\n' + dir.filePath(told)), qPrintable(boxes.asked()[0].text));
        }
    }

    // Without a help folder of its own the program opens the manual it
    // ships, a Japanese page that names the File menu's commands.
    void helpOpensTheShippedManual() {
        box_->WriteMachine({});
        g_installInfo = InstallInfoClass();
        Plt::FakeProcessRunner runner;
        QVERIFY(Ui().commands().run(QStringLiteral("HelpKeywordMenu"), -1));
        const QString manual = Inst_ResourceDir() + QStringLiteral("index.htm");
        QCOMPARE(runner.documents(), QStringList{manual});
        QFile f(manual);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(f.readAll());
        QVERIFY(page.contains(QStringLiteral("<html lang=\"ja\">")));
        auto* file = w_->findChild<QMenu*>(QStringLiteral("FileMenu"));
        QVERIFY(file);
        static const QRegularExpression kDecoration(QStringLiteral(R"((\.\.\.)?\(&.\)$)"));
        int named = 0;
        for (QAction* a : file->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            QString caption = a->text();
            caption.remove(kDecoration);
            if (caption.startsWith(QStringLiteral("OFile")) || caption.startsWith(QStringLiteral("AFile"))) continue;
            QVERIFY2(page.contains(caption), qPrintable(caption));
            ++named;
        }
        QVERIFY(named >= 10);
        // The program's folder holds the engine's message table.
        box_->WriteMachine({{"Directories",
                             {QStringLiteral("\"HelpDir\"=sz:\"%1\"").arg(help_.path()),
                              QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        g_installInfo = InstallInfoClass();
    }

    // The program's own boxes show Japanese button captions and answer
    // with the button pressed.
    void messageBoxesSpeakJapanese() {
        QVERIFY(Plt::InstallJapaneseTranslations(*qApp));
        QStringList captions;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The toolkit's translation adds the access key: "いいえ(&N)".
            for (QAbstractButton* b : box->buttons()) captions << b->text().remove(QRegularExpression(QStringLiteral(R"(\(&.\)$)")));
            box->button(QMessageBox::No)->click();
        });
        const MsgAnswer answer = Plt::ShowMessage(w_.get(), U("確認"), U("保存しますか？"), Plt::MsgIcon::Question,
                                                  Plt::MsgButtons::YesNoCancel, MsgAnswer::Yes);
        QCOMPARE(answer, MsgAnswer::No);
        captions.sort();
        QStringList expected = {U("はい"), U("いいえ"), U("キャンセル")};
        expected.sort();
        QCOMPARE(captions, expected);
        // The toolkit's own dialogs are Japanese too.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), U("キャンセル"));
    }

    void aboutBoxShowsNameAndVersion() {
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<VersionInfo*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = true;
            QCOMPARE(box->windowTitle(), U("バージョン情報"));
            QCOMPARE(box->NameLabel->text(), U("ドモラ２"));
            QCOMPARE(box->NameLabel->font().pointSize(), 14);
            QCOMPARE(box->VersionLabel->text(), QStringLiteral("Version 2.02"));
            QVERIFY(!box->GraphicLibLabel->isVisible());
            QVERIFY(box->LicenseLabel1->isVisible());
            // Laid out to its content: the whole notice shows, and the frame
            // ends just below the button.
            QLabel* notice = box->LicenseLabel1;
            QVERIFY(notice->height() >= notice->heightForWidth(notice->width()));
            auto* frame = box->Command1->parentWidget();
            QVERIFY2(frame->height() - box->Command1->geometry().bottom() < 30,
                     qPrintable(QStringLiteral("%1 below the button").arg(frame->height() - box->Command1->geometry().bottom())));
            QVERIFY(box->rect().contains(box->Command1->mapTo(box, box->Command1->rect().bottomRight())));
            box->Command1->click();
        });
        QVERIFY(Ui().commands().run(QStringLiteral("VersionInfoMenu"), -1));
        QVERIFY(seen);
    }
};

QTEST_MAIN(OutputCommands)
#include "test_output_commands.moc"
