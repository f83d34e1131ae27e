#include <QtTest>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <cmath>
#include <memory>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/drw_picture.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "platform/vx_binding.h"
#include "dialogs/env_install.h"
#include "dialogs/fdl_install.h"
#include "mainwindow/mai_file.h"
#include "core/mai_views.h"
#include "mainwindow/mai_layout.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "support/file_bytes.h"
#include "support/shown_main_window.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"
#include "../common/owner_permissions.h"

using Plt::MsgAnswer;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// A parts with a model of a box and a sphere under the root.
void MakeScene() {
    const int32_t parts = Vxi_CreateChildParts(0);
    Vxi_SetPartsName(parts, vxb::EngineText(U("家")).c_str());
    const int32_t model = Vxi_CreateModel();
    Vxi_AddModel(parts, model);
    const float turn[3] = {0, 0, 0};
    const float boxAt[3] = {1000, 2000, 0}, boxSize[3] = {2000, 1500, 1000};
    const int32_t box = Vxi_CreateShape(model, 2);
    Vxi_SetShapeOffset(model, box, boxAt, turn, boxSize);
    Vxi_SetShapeName(model, box, vxb::EngineText(U("箱")).c_str());
    const float ballAt[3] = {-3000, 500, 800}, ballSize[3] = {600, 600, 600};
    Vxi_SetShapeOffset(model, Vxi_CreateShape(model, 1), ballAt, turn, ballSize);
}

// The root's children with their shapes: kind, name and placement.
QStringList Signature() {
    QStringList out;
    for (int i = 0; i < Vxi_GetChildPartsNum(0); ++i) {
        const int32_t parts = Vxi_GetChildPartsIndex(0, i);
        QString line;
        vxb::GetPartsName(parts, &line);
        const int32_t model = Vxi_GetPartsModelIndex(parts);
        for (int s = 0; model >= 0 && s < Vxi_GetShapeNum(model); ++s) {
            QString name;
            vxb::GetShapeName(model, s, &name);
            float at[3], turn[3], size[3];
            Vxi_GetShapeOffset(model, s, at, turn, size);
            line += QStringLiteral(" | %1 %2 %3,%4,%5 %6,%7,%8")
                        .arg(Vxi_GetShapeType(model, s))
                        .arg(name)
                        .arg(at[0])
                        .arg(at[1])
                        .arg(at[2])
                        .arg(size[0])
                        .arg(size[1])
                        .arg(size[2]);
        }
        out << line;
    }
    return out;
}

int32_t BitmapSize(const QString& path, int32_t* width = nullptr, int32_t* height = nullptr) {
    int32_t w = 0, h = 0, bits = 0, size = 0;
    if (Vxi_GetBmpSize(vxb::EngineText(path).c_str(), &w, &h, &bits, &size) < 0) return -1;
    if (width) *width = w;
    if (height) *height = h;
    return size;
}

QString Stored(const char* key, const char* name) {
    setstore::Key k(key);
    return k.text(name);
}

QStringList WorkFiles() { return QDir(g_mai.g_workDir).entryList(QDir::Files | QDir::Hidden); }

// The save dialog answering OK with a file and a comment.
void SaveDialogGives(const QString& file, const QString& comment = QString()) {
    FileDialogs().qvFileInput = [file, comment](QvFileRequest& r) {
        r.file = file;
        r.comment = comment;
        return int16_t(1);
    };
}

}  // namespace

// The File menu's document commands on a shown main window with a private
// settings store and work folder; files go through the real engine.
class FileCommandsTest : public QObject {
    Q_OBJECT

    SettingsSandbox box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> dir_;

    QString Path(const QString& name) const { return dir_->filePath(name); }

    // Saves the scene as `name` through the save-as command.
    QString SaveAs(const QString& name, const QString& comment = QString()) {
        SaveDialogGives(Path(name), comment);
        Plt::ScriptedMessageBoxes boxes;
        const int16_t r = Mai_WriteQvFile(1);
        FileDialogs().qvFileInput = nullptr;
        return r == 0 ? Path(name) : QString();
    }

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }

    void init() {
        ResetAppState();
        g_filHooks = {};
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        dir_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        if (dir_) QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), dir_->path()});
        dir_.reset();
    }

    void thumbnailFactor_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("factor");
        QTest::newRow("149 x 100 unreduced") << 149 << 100 << 1;
        QTest::newRow("150 x 100") << 150 << 100 << 2;
        QTest::newRow("250 x 200, half to even") << 250 << 200 << 2;
        QTest::newRow("251 x 200") << 251 << 200 << 3;
        QTest::newRow("tall 200 x 350, half to even") << 200 << 350 << 4;
    }
    void thumbnailFactor() {
        QFETCH(int, width);
        QFETCH(int, height);
        QTEST(int(Mai_ThumbnailFactor(width, height)), "factor");
    }

    // Save as writes a thumbnail followed by the scene; the engine reads
    // the scene back and QImage the thumbnail.
    void saveAsWritesSceneBehindThumbnail() {
        MakeScene();
        const QStringList scene = Signature();
        g_mai.g_docModified = 1;
        const QString target = Path(QStringLiteral("house.vxs"));
        QvFileRequest asked;
        bool previewThere = false;
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            asked = r;
            previewThere = BitmapSize(r.preview) > 0;
            r.file = target;
            r.comment = U("二階建て");
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 1));

        QVERIFY(previewThere);
        QCOMPARE(int(asked.textureChoice), 1);
        QCOMPARE(int(asked.soundChoice), 1);
        QVERIFY(boxes.asked().isEmpty());
        QCOMPARE(g_mai.g_docPath, target);
        QCOMPARE(g_mai.g_docComment, U("二階建て"));
        QCOMPARE(int(g_mai.g_docModified), 0);
        QCOMPARE(g_mai.g_docSaveFlags, 3);
        QCOMPARE(Stored("Files", "OpenFile0"), target);
        QVERIFY2(WorkFiles().isEmpty(), qPrintable(WorkFiles().join(u' ')));

        // The thumbnail: the perspective area reduced k times.
        const QSize area = Drw_CopyPicture(3).size();
        const int k = Mai_ThumbnailFactor(area.width(), area.height());
        QImage thumbnail;
        QVERIFY(thumbnail.load(target, "BMP"));
        QCOMPARE(thumbnail.size(), QSize((area.width() + k - 1) / k, (area.height() + k - 1) / k));

        const int32_t offset = BitmapSize(target);
        QVERIFY(offset > 0);
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        QCOMPARE(Signature(), QStringList());
        vxb::EngineString comment;
        int32_t flags = 0;
        QCOMPARE(Vxi_LoadFile(-1, vxb::EngineText(target).c_str(), comment.out(), offset, &flags), 0);
        QCOMPARE(Signature(), scene);
        QCOMPARE(comment.text(), U("二階建て"));
    }

    // Open with the browser replaces the scene with the file's.
    void openThroughBrowserLoadsScene() {
        MakeScene();
        const QStringList scene = Signature();
        const QString file = SaveAs(QStringLiteral("plan.vxs"), U("見本"));
        QVERIFY(!file.isEmpty());
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QCOMPARE(Signature(), QStringList());
        QVERIFY(g_mai.g_docPath.isEmpty());

        FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t drag, int16_t) {
            if (drag != 0) return int16_t(0);
            c.folder = dir_->path() + u'/';
            c.fileName = QStringLiteral("plan.vxs");
            c.dataOffset = BitmapSize(file);
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(QStringLiteral("OpenMenu"), -1));
        QVERIFY(boxes.asked().isEmpty());
        QCOMPARE(Signature(), scene);
        QCOMPARE(g_mai.g_docPath, file);
        QCOMPARE(g_mai.g_docComment, U("見本"));
        QCOMPARE(int(g_mai.g_docModified), 0);
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("読み込みが終了しました"));
        float eye[3], dir[3], fov, roll, distance;
        vxb::EngineString name;
        QCOMPARE(Vxi_GetView(0, 0, eye, dir, &fov, &roll, &distance, name.out()), 0);
        QCOMPARE(g_maiViews.g_fileView.eye[0], eye[0]);
        QCOMPARE(g_maiViews.g_fileView.distance, distance);
    }

    // Names holding Japanese text, spaces and a line end go through Save
    // As, the recent list, Open with the browser and the open by path that
    // a second start's hand-over takes, and come back as they were.
    void oddPathsSaveAndOpen_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("Japanese and spaces") << U("設計 図面") << U("二階 建て の家.vxs");
        QTest::newRow("line end") << QStringLiteral("a  b") << U("line\nend 家.vxs");
    }
    void oddPathsSaveAndOpen() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QVERIFY(QDir(dir_->path()).mkpath(folder));
        MakeScene();
        const QStringList scene = Signature();
        const QString file = SaveAs(folder + u'/' + name, U("見本"));
        QCOMPARE(file, Path(folder + u'/' + name));
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(QDir(Path(folder)).entryList(QDir::Files), QStringList{name});
        QCOMPARE(g_mai.g_docPath, file);
        QCOMPARE(Stored("Files", "OpenFile0"), file);

        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QCOMPARE(Signature(), QStringList());
        FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t drag, int16_t) {
            if (drag != 0) return int16_t(0);
            c.folder = Path(folder) + u'/';
            c.fileName = name;
            c.dataOffset = BitmapSize(file);
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(QStringLiteral("OpenMenu"), -1));
        QCOMPARE(Signature(), scene);
        QCOMPARE(g_mai.g_docPath, file);
        QCOMPARE(g_mai.g_docComment, U("見本"));

        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QCOMPARE(Signature(), QStringList());
        g_maiHooks.openFileByPath(file, 0);
        QCOMPARE(Signature(), scene);
        QCOMPARE(g_mai.g_docPath, file);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().isEmpty() ? QString() : boxes.asked()[0].text));
    }

    // A path that is gone is refused; an auto-saved copy (written by the
    // auto-save writer) opens untitled and stays out of the recent list.
    void openByPathAndAutoSavedCopy() {
        MakeScene();
        const QStringList scene = Signature();
        Plt::ScriptedMessageBoxes boxes;
        const QString gone = Path(QStringLiteral("gone.vxs"));
        g_maiHooks.openFileByPath(gone, 0);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].title, U("確認"));
        QCOMPARE(boxes.asked()[0].text, U("ファイル [") + gone + U("] は存在しません"));
        QCOMPARE(Signature(), scene);

        g_mai.g_docModified = 1;
        QVERIFY(AutoSave().hooks.docModified());
        const QString copy = Path(QStringLiteral("~qvtmp4636938107"));
        QString why;
        QCOMPARE(AutoSave().hooks.saveScene(copy, U("自動保存ファイル"), why, nullptr), 0);
        QVERIFY(why.isEmpty());
        g_mai.g_docModified = 0;
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        g_maiHooks.openFileByPath(QStringLiteral("  ") + copy + QStringLiteral(" "), 1);
        QCOMPARE(Signature(), scene);
        QVERIFY(g_mai.g_docPath.isEmpty());
        QCOMPARE(g_mai.g_docComment, U("自動保存ファイル"));
        QVERIFY(Stored("Files", "OpenFile0") != copy);
        QCOMPARE(boxes.asked().size(), 1);
    }

    // A file that fails to load: the engine's box names it, once; no area
    // draws the half-read scene while the box is up; the scene that was
    // open stays, with its parts, its title and its changes.
    void failedOpenKeepsTheScene_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("picture only") << "picture";
        QTest::newRow("not a scene") << "text";
    }
    void failedOpenKeepsTheScene() {
        QFETCH(QString, damage);
        // The engine's messages come from the installation's table.
        box_.WriteMachine({{QStringLiteral("Directories"),
                            {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        MakeScene();
        const QString kept = SaveAs(QStringLiteral("plan.vxs"));
        QVERIFY(!kept.isEmpty());
        const QStringList scene = Signature();
        g_mai.g_docModified = 1;
        const QString title = w_->windowTitle();
        QVERIFY(title.contains(QStringLiteral("plan.vxs")));
        const QByteArray whole = ReadAll(kept);
        const int32_t data = BitmapSize(kept);
        QByteArray bytes;
        if (damage == QLatin1String("cut")) bytes = whole.left(data + (whole.size() - data) / 2);
        if (damage == QLatin1String("picture")) bytes = whole.left(data);
        if (damage == QLatin1String("text")) bytes = "not a scene at all\n";
        const QString broken = Path(QStringLiteral("broken.vxs"));
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        static int draws = 0;
        static QStringList engineBoxes;
        static QList<int> drawsInBoxes;
        draws = 0;
        engineBoxes.clear();
        drawsInBoxes.clear();
        const vxb::DrawFunction previous = vxb::SetDrawFunction([](int32_t area) {
            ++draws;
            return Vxi_Draw(area);
        });
        // The engine's box lets the areas repaint behind it, as a modal box does.
        Vxi_SetMessageHandler(
            [](const char*, const char* text, void*) {
                engineBoxes << vxb::FromCp932(text);
                const int before = draws;
                Drw_RedrawAll();
                QCoreApplication::processEvents();
                drawsInBoxes << draws - before;
            },
            nullptr);
        // The changes are not saved first.
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::No});
        g_maiHooks.openFileByPath(broken, 0);
        Vxi_SetMessageHandler(nullptr, nullptr);
        vxb::SetDrawFunction(previous);

        QCOMPARE(engineBoxes.size(), 1);
        QVERIFY2(engineBoxes[0].endsWith(u'\n' + broken), qPrintable(engineBoxes[0]));
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].title, U("保存確認"));
        QCOMPARE(drawsInBoxes, QList<int>{0});
        QVERIFY(draws > 0);  // drawn again once the load was over
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("読み込みに失敗しました"));
        QCOMPARE(Signature(), scene);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QCOMPARE(g_mai.g_docPath, kept);
        QCOMPARE(int(g_mai.g_docModified), 1);
        QCOMPARE(w_->windowTitle(), title);
        // The recent list does not take the file that did not open.
        QCOMPARE(Stored("Files", "OpenFile0"), kept);
    }

    // A texture's picture that is gone is called missing when the scene
    // opens; one that is there but cannot be read (no permission, a folder
    // under its name) is first named in the box after the load with why,
    // then called unreadable and named by its path. 破棄 drops the texture
    // and the scene opens either way.
    void unloadedPictureAtOpen_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("byPath");
        QTest::addColumn<QString>("why");  // in the box, after the picture's path
        QTest::newRow("gone") << "gone" << U("ビットマップファイルが見つかりません。") << false << QString();
        QTest::newRow("no permission") << "locked" << U("ビットマップファイルを読み込めません。") << true
                                       << U("を読み込む権限がないため、開けません。");
        QTest::newRow("a folder of its name") << "folder" << U("ビットマップファイルを読み込めません。") << true
                                              << U("はフォルダです。");
    }
    void unloadedPictureAtOpen() {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        QFETCH(bool, byPath);
        QFETCH(QString, why);
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("pics")));
        const QString picture = Path(U("pics/木目.bmp"));
        QImage image(8, 8, QImage::Format_RGB888);
        image.fill(Qt::darkYellow);
        QVERIFY(image.save(picture, "BMP"));
        MakeScene();
        const int32_t texture = Vxi_CreateTexture(vxb::EngineText(picture).c_str());
        QVERIFY(texture >= 0);
        QCOMPARE(Vxi_SetShapeTexture(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), 0, texture), 0);
        const QStringList scene = Signature();
        // The scene keeps the picture's name, not a copy of the picture.
        const QString file = Path(QStringLiteral("plan.vxs"));
        FileDialogs().qvFileInput = [file](QvFileRequest& r) {
            r.file = file;
            r.textureChoice = 0;
            return int16_t(1);
        };
        {
            Plt::ScriptedMessageBoxes boxes;
            QCOMPARE(Mai_WriteQvFile(1), int16_t(0));
        }
        FileDialogs().qvFileInput = nullptr;
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QCOMPARE(Signature(), QStringList());

        if (damage == QLatin1String("gone")) {
            QVERIFY(QFile::remove(picture));
        } else if (damage == QLatin1String("locked")) {
            QVERIFY(QFile::setPermissions(picture, QFileDevice::Permissions()));
        } else {
            QVERIFY(QFile::remove(picture));
            QVERIFY(QDir().mkdir(picture));
        }
        QString said, named;
        int boxesBefore = -1;
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            boxesBefore = boxes.asked().size();
            QCOMPARE(d.objectName(), QStringLiteral("Tex_QueryForm"));
            auto* label = d.findChild<QLabel*>(QStringLiteral("MessageLabel"));
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("FilenameText"));
            auto* discard = d.findChild<QPushButton*>(QStringLiteral("DiscardCmd"));
            QVERIFY(label && name && discard);
            said = label->text();
            named = name->text();
            discard->click();
        }});
        {
            ScopedOwnerPermissions owner;  // the picture's rights bind root too
            g_maiHooks.openFileByPath(file, 0);
        }
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(said, says);
        QCOMPARE(named, byPath ? picture : U("木目.bmp"));
        if (why.isEmpty()) {
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        } else {
            QCOMPARE(boxesBefore, 1);
            QCOMPARE(boxes.asked().size(), 1);
            const QString text = boxes.asked()[0].text;
            QVERIFY2(text.contains(U("テクスチャ：「") + picture + U("」") + why), qPrintable(text));
        }
        QCOMPARE(Signature(), scene);
        QCOMPARE(g_mai.g_docPath, file);
        QCOMPARE(Vxi_GetShapeTexture(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), 0), -1);
        QCOMPARE(int(g_mai.g_docModified), 1);
    }

    // A scene file in the last-used folder that cannot be read: the Open
    // command's browser and the New command's start panel list it without
    // a single box, and chosen it shows no comment; the good file beside
    // it shows its own.
    void unreadableFileInLastFolderIsQuiet_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("picture only") << "picture";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("not a scene") << "text";
        QTest::newRow("noise reading as a newer version") << "noise";
    }
    void unreadableFileInLastFolderIsQuiet() {
        QFETCH(QString, damage);
        // The engine's messages come from the installation's table.
        box_.WriteMachine({{QStringLiteral("Directories"),
                            {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        MakeScene();
        const QString good = SaveAs(QStringLiteral("plan.vxs"), U("二階建て"));
        QVERIFY(!good.isEmpty());
        const QByteArray whole = ReadAll(good);
        const int32_t data = BitmapSize(good);
        QByteArray bytes;
        if (damage == QLatin1String("cut")) bytes = whole.left(data + 40);
        if (damage == QLatin1String("picture")) bytes = whole.left(data);
        if (damage == QLatin1String("text")) bytes = "not a scene at all\n";
        if (damage == QLatin1String("noise")) {
            // Noise whose words behind the header happen to read as an
            // empty comment and a version far too new.
            QRandomGenerator noise(51);
            bytes.resize(whole.size());
            for (char& b : bytes) b = char(noise.bounded(256));
            bytes.replace(64, 8, QByteArray("\0\0\0\0\xff\xff\xff\x7f", 8));
        }
        {
            // Listed first, so it is the file a list would pick by itself.
            QFile f(Path(QStringLiteral("broken.vxs")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        {
            setstore::Key key("Directories");
            key.setPath("LastQvmPath", dir_->path());
            setstore::Key env("Environment");
            env.setNumber("WizardMenuShow", 1);
            env.setNumber("WizardTabIndex", 2);
        }
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        Fdl_InstallDialogs();
        Env_InstallDialogs();
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        // Per dialog: boxes before it showed, the comment shown at first,
        // then with the broken file and with the good one chosen.
        QList<int> boxesBefore;
        QStringList comments;
        forms.push([&](QDialog& d) {
            boxesBefore << int(boxes.asked().size());
            auto* comment = d.findChild<QPlainTextEdit*>(QStringLiteral("Filecomment"));
            comments << comment->toPlainText();
            for (int cell : {0, 1}) {
                QTest::mousePress(d.findChild<QLabel*>(QStringLiteral("Img_%1").arg(cell)), Qt::LeftButton);
                comments << comment->toPlainText();
            }
            d.findChild<QPushButton*>(QStringLiteral("CancelCommand"))->click();
        });
        forms.push([&](QDialog& d) {
            boxesBefore << int(boxes.asked().size());
            auto* comment = d.findChild<QPlainTextEdit*>(QStringLiteral("Filecomment"));
            auto* list = d.findChild<QListWidget*>(QStringLiteral("Picture1"));
            comments << comment->toPlainText();
            for (int row : {0, 1}) {
                list->setCurrentRow(row);
                comments << comment->toPlainText();
            }
            d.findChild<QPushButton*>(QStringLiteral("CancelCommand"))->click();
        });
        QTest::keyClick(w_.get(), Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(w_.get(), Qt::Key_N, Qt::ControlModifier);
        Vxi_SetMessageHandler(nullptr, nullptr);
        Env_UninstallDialogs();
        {
            setstore::Key env("Environment");
            env.setNumber("WizardMenuShow", 0);
        }

        QCOMPARE(forms.shown(), 2);
        QCOMPARE(boxesBefore, (QList<int>{0, 0}));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().isEmpty() ? QString() : boxes.asked()[0].text));
        const QString none;
        QCOMPARE(comments, (QStringList{none, none, U("二階建て"), none, none, U("二階建て")}));
    }

    // A file that loads once but not a second time (it changed between
    // the two reads) leaves an empty, untitled scene: the old one is gone.
    void fileThatFailsOnTheSecondReadLeavesAnEmptyScene() {
        MakeScene();
        const QString kept = SaveAs(QStringLiteral("plan.vxs"));
        QVERIFY(!kept.isEmpty());
        static int reads = 0;
        reads = 0;
        vxb::SetEngineProcOverride("Vxi_LoadFile", reinterpret_cast<void*>(+[](int32_t parts, const char* file, char** comment,
                                                                                int32_t offset, int32_t* flags) -> int32_t {
            ++reads;
            return parts == -1 ? -12 : Vxi_LoadFile(parts, file, comment, offset, flags);
        }));
        Plt::ScriptedMessageBoxes boxes;
        g_maiHooks.openFileByPath(kept, 0);
        vxb::ClearEngineProcOverrides();
        QCOMPARE(reads, 2);
        QCOMPARE(Signature(), QStringList());
        QVERIFY(g_mai.g_docPath.isEmpty());
        QCOMPARE(w_->windowTitle(), Cmd_WindowCaption(QString(), 0, 0));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("読み込みに失敗しました"));
    }

    // Ctrl+S on a scene without a file asks for a name, with an empty
    // comment, and saves there.
    void overWriteOfAnUntitledSceneAsksForAName() {
        MakeScene();
        g_mai.g_docComment = U("前のコメント");
        g_mai.g_docModified = 1;
        Cmd_SetEditState(0);
        QAction* save = w_->findChild<QAction*>(QStringLiteral("WriteMenu_0"));
        QVERIFY(save);
        QCOMPARE(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QVERIFY(save->isEnabled());
        QvFileRequest asked;
        int shown = 0;
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            ++shown;
            asked = r;
            r.file = Path(QStringLiteral("named.vxs"));
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        save->trigger();
        QCOMPARE(shown, 1);
        QVERIFY(asked.file.isEmpty());
        QVERIFY(asked.comment.isEmpty());
        QCOMPARE(g_mai.g_docPath, Path(QStringLiteral("named.vxs")));
        QVERIFY(BitmapSize(g_mai.g_docPath) > 0);
        QVERIFY(boxes.asked().isEmpty());
    }

    // The question before New (and Open) about unsaved changes.
    void unsavedChangesQuestion_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("modified");
        QTest::addColumn<int>("answer");  // 0: no box expected
        QTest::addColumn<bool>("dialogOk");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("saved");
        QTest::newRow("clean scene") << true << 0 << 0 << false << true << false;
        QTest::newRow("empty scene, modified") << false << 1 << 0 << false << true << false;
        QTest::newRow("No discards") << true << 1 << int(MsgAnswer::No) << false << true << false;
        QTest::newRow("Cancel keeps") << true << 1 << int(MsgAnswer::Cancel) << false << false << false;
        QTest::newRow("Yes saves first") << true << 1 << int(MsgAnswer::Yes) << true << true << true;
        QTest::newRow("Yes, save cancelled") << true << 1 << int(MsgAnswer::Yes) << false << false << false;
    }
    void unsavedChangesQuestion() {
        QFETCH(bool, full);
        QFETCH(int, modified);
        QFETCH(int, answer);
        QFETCH(bool, dialogOk);
        QFETCH(bool, cleared);
        QFETCH(bool, saved);
        if (full) MakeScene();
        const QStringList scene = Signature();
        g_mai.g_docModified = static_cast<int16_t>(modified);
        // Only the front view: a save needs the perspective area back.
        Mai_SetSplitMode(1);
        const QString target = Path(QStringLiteral("kept.vxs"));
        if (dialogOk) SaveDialogGives(target);
        Plt::ScriptedMessageBoxes boxes;
        if (answer) boxes.push(static_cast<MsgAnswer>(answer));
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));

        QCOMPARE(boxes.asked().size(), answer ? 1 : 0);
        if (answer) {
            QCOMPARE(boxes.asked()[0].title, U("保存確認"));
            QCOMPARE(boxes.asked()[0].text, U("ファイルを開く前に、変更を保存しますか？"));
            QCOMPARE(int(boxes.asked()[0].buttons), int(Plt::MsgButtons::YesNoCancel));
        }
        QCOMPARE(Signature(), cleared ? QStringList() : scene);
        QCOMPARE(QFile::exists(target), saved);
        if (answer == int(MsgAnswer::Yes)) QCOMPARE(int(g_mai.g_splitMode), 4);
        if (cleared) {
            QVERIFY(g_mai.g_docPath.isEmpty());
            QCOMPARE(int(g_mai.g_docModified), 0);
        }
    }

    // A save that cannot be made says so and leaves the old file and the
    // document state as they were.
    void failedSaveLeavesOldFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only document") << "file" << U("読み取り専用ファイルのため、上書き保存ができません。");
        QTest::newRow("read-only folder") << "folder" << U("に書き込む権限がない");
        QTest::newRow("folder is a file") << "blocked" << U("」がありません。");
    }
    void failedSaveLeavesOldFile() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        MakeScene();
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("locked")));
        const QString old = SaveAs(QStringLiteral("locked/old.vxs"));
        QVERIFY(!old.isEmpty());
        const QByteArray before = ReadAll(old);
        g_mai.g_docModified = 1;

        int16_t mode = 1;
        QString target = old;
        if (kind == QLatin1String("file")) {
            mode = 0;
            QVERIFY(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QFile::setPermissions(Path(QStringLiteral("locked")),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            QFile blocker(Path(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            target = Path(QStringLiteral("blocker/new.vxs"));
        }
        // The dialog gives the target; shown again after a refusal, it is
        // cancelled.
        int shown = 0;
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            r.file = target;
            return int16_t(++shown == 1 ? 1 : 0);
        };
        const QString docPath = g_mai.g_docPath;
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes});  // over-write: yes
        {
            // The folder's permission binds root too.
            ScopedOwnerPermissions owner;
            QCOMPARE(int(Mai_WriteQvFile(mode)), -1);
        }

        QCOMPARE(shown, kind == QLatin1String("file") ? 0 : 2);
        QVERIFY(!boxes.asked().isEmpty());
        QVERIFY2(boxes.asked().last().text.contains(message), qPrintable(boxes.asked().last().text));
        QCOMPARE(ReadAll(old), before);
        QVERIFY(!QFile::exists(Path(QStringLiteral("blocker/new.vxs"))));
        QCOMPARE(g_mai.g_docPath, docPath);
        QCOMPARE(int(g_mai.g_docModified), 1);
        QVERIFY2(WorkFiles().isEmpty(), qPrintable(WorkFiles().join(u' ')));
    }

    // Save As through the program's own dialog with a path typed in the
    // name box: a missing folder is refused by name and the dialog stays;
    // a path into an existing folder is saved there.
    void saveAsTakesATypedPath() {
        MakeScene();
        Fdl_InstallDialogs();
        const QString missing = Path(QStringLiteral("no/such"));
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
        QStringList typed = {missing + QStringLiteral("/plan.vxs"), Path(QStringLiteral("sub/plan"))};
        Plt::ScriptedModalForms forms;
        for (int i = 0; i < 2; ++i)
            forms.push([&typed](QDialog& d) {
                d.findChild<QLineEdit*>(QStringLiteral("Filename"))->setText(typed.takeFirst());
                d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
            });
        Plt::ScriptedMessageBoxes boxes;
        QCOMPARE(int(Mai_WriteQvFile(1)), 0);

        QCOMPARE(forms.shown(), 2);
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY2(boxes.asked()[0].text.contains(U("「") + missing + U("」がありません")),
                 qPrintable(boxes.asked()[0].text));
        const QString saved = Path(QStringLiteral("sub/plan.vxs"));
        QCOMPARE(g_mai.g_docPath, saved);
        QVERIFY(BitmapSize(saved) > 0);
        QVERIFY(!QFileInfo::exists(missing));
    }

    // A parts import (the browser's OK) puts the file under the shown
    // level, named after the file, moved by the allocation base point.
    void partsImportNamesAndPlacesTheNewParts() {
        MakeScene();
        const QString file = SaveAs(QStringLiteral("annex.vxs"));
        QVERIFY(!file.isEmpty());
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        g_crt.g_allocBasePoint[0] = 500;
        FileDialogs().qvmFileSelect = [&](QvmFileChoice&, int16_t drag, int16_t hide) {
            if (drag != 1 || hide != 1) return int16_t(0);
            Mai_ReadQvFile(dir_->path() + u'/', QStringLiteral("annex.vxs"), BitmapSize(file));
            return int16_t(2);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("ReadQvMenu"), -1));

        QCOMPARE(int(g_fil.dragFromBrowser), 1);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        const int32_t parts = Vxi_GetChildPartsIndex(0, 0);
        QCOMPARE(g_sel.g_currentParts, parts);
        QString name;
        vxb::GetPartsName(parts, &name);
        QCOMPARE(name, QStringLiteral("annex"));
        float at[3], turn[3], size[3];
        Vxi_GetPartsOffset(parts, at, turn, size);
        QCOMPARE(at[0], 500.0f);
        QCOMPARE(int(g_cmd.g_editState), 2);
        QCOMPARE(int(g_mai.g_docModified), 1);
        QVERIFY(g_mai.g_docPath.isEmpty());
    }

    // A DXF drawing becomes a selected parts centred on the views' centre;
    // a drawing without the chosen entities adds nothing.
    void dxfImport_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("added");
        QTest::newRow("3D faces") << "faces.dxf" << true;
        QTest::newRow("lines only") << "lines.dxf" << false;
    }
    void dxfImport() {
        QFETCH(QString, file);
        QFETCH(bool, added);
        const QString script = qEnvironmentVariable("VX_TEST_DATA") + QStringLiteral("/dxf/make_fixtures.py");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {script, dir_->path()}) != 0) {
            // Where the setup installs the fixtures' maker, its absence is a failure.
            if (qEnvironmentVariable("VX_READERS_REQUIRED") == QLatin1String("1"))
                QFAIL("the DXF fixtures could not be made (python3-ezdxf)");
            QSKIP("the DXF fixtures could not be made (python3-ezdxf)");
        }
        FileDialogs().dxfFileSelect = [&](DxfFileChoice& c) {
            c.file = Path(file);
            c.unit = 0;
            return int16_t(1);
        };
        const float centre[3] = {1500, -700, 0};
        Vxi_SetTheCenter(centre);
        QVERIFY(Ui().commands().run(QStringLiteral("ReadDxfMenu"), -1));

        QCOMPARE(Vxi_GetChildPartsNum(0), added ? 1 : 0);
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(),
                 added ? U("読み込みが終了しました") : U("読み込みに失敗しました"));
        if (!added) return;
        const int32_t parts = Vxi_GetChildPartsIndex(0, 0);
        QCOMPARE(g_sel.g_currentParts, parts);
        QCOMPARE(int(g_cmd.g_editState), 2);
        QCOMPARE(int(g_mai.g_docModified), 1);
        QVERIFY(Vxi_GetShapeNum(Vxi_GetPartsModelIndex(parts)) > 0);
        float low[3], high[3];
        Vxi_GetPartsBoundary(parts, 0, low);
        Vxi_GetPartsBoundary(parts, 1, high);
        for (int i = 0; i < 3; ++i) QVERIFY(std::fabs((low[i] + high[i]) / 2 - centre[i]) < 0.01f);
    }

    // New with the start panel's wizard: the wizard gets the script and
    // parameter files of the work folder; its script becomes the first
    // parts of a new, modified scene, its lights the scene's lights. A
    // wizard that writes no script, or one that cannot be read, leaves the
    // scene as it was. The engine's messages go to the program's boxes: a
    // script that loads shows none, an empty one tells that it could not be
    // read.
    void wizardNewScene_data() {
        QTest::addColumn<bool>("writesScript");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("outcome");  // 0 ran, 1 did not start, 2 broke off, 3 exit code 4
        QTest::addColumn<QString>("report");
        const QByteArray lights = "2\nLIGT 1 P 4 lamp 255 255 255 25 25 25 1 0 0 100 200 300 Y\nEXIT\n";
        QTest::newRow("empty script written")
            << true << QByteArray() << 0 << U("ファイルが壊れているか途中で切れているため、読み込めません");
        QTest::newRow("script with a light") << true << lights << 0 << QString();
        QTest::newRow("wizard cancelled") << false << QByteArray() << 0 << QString();
        QTest::newRow("wizard missing") << false << QByteArray() << 1
                                        << U("「/opt/wizard/house」が見つからないか、実行できません。");
        QTest::newRow("wizard broke off") << false << QByteArray() << 2 << U("が異常終了しました。");
        QTest::newRow("wizard failed") << false << QByteArray() << 3 << U("がエラーで終了しました（終了コード 4）。");
    }
    void wizardNewScene() {
        QFETCH(bool, writesScript);
        QFETCH(QByteArray, script);
        QFETCH(int, outcome);
        QFETCH(QString, report);
        MakeScene();
        const QStringList scene = Signature();
        {
            setstore::Key env("Environment");
            env.setNumber("WizardMenuShow", 1);
        }
        g_filHooks.wizardSelect = [](WizSelection& s) {
            s.choice = 1;
            s.path = QStringLiteral("/opt/wizard/house");
            s.wizardId = 10000;
            s.wizardName = U("ドモラ簡易作成");
            return int16_t(1);
        };
        Plt::FakeProcessRunner runner;
        runner.onRun = [&](const Plt::ProcessRequest& r) {
            if (!writesScript) return;
            for (const QString& file : r.arguments) QFile(file).open(QIODevice::WriteOnly);
            QFile out(r.arguments.value(0));
            if (out.open(QIODevice::WriteOnly)) out.write(script);
        };
        Plt::ProcessResult result;
        result.started = outcome != 1;
        result.crashed = outcome == 2;
        result.exitCode = outcome == 3 ? 4 : 0;
        runner.push(result);
        Plt::ScriptedMessageBoxes boxes;
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        const bool ran = Ui().commands().run(QStringLiteral("InitMenu"), -1);
        Vxi_SetMessageHandler(nullptr, nullptr);
        QVERIFY(ran);
        if (report.isEmpty()) {
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        } else {
            QCOMPARE(boxes.asked().size(), 1);
            if (outcome != 0)
                QVERIFY2(boxes.asked()[0].text.contains(U("ウィザード「ドモラ簡易作成」")), qPrintable(boxes.asked()[0].text));
            QVERIFY2(boxes.asked()[0].text.contains(report), qPrintable(boxes.asked()[0].text));
        }
        {
            setstore::Key env("Environment");
            env.setNumber("WizardMenuShow", 0);
        }

        QCOMPARE(runner.requests().size(), 1);
        QCOMPARE(runner.requests()[0].program, QStringLiteral("/opt/wizard/house"));
        QCOMPARE(runner.requests()[0].arguments, (QStringList{g_mai.g_workDir + QStringLiteral("~QVWIZ.QVS"),
                                                              g_mai.g_workDir + QStringLiteral("~QVWIZ.QVP")}));
        if (!writesScript || script.isEmpty()) {
            QCOMPARE(Signature(), scene);
            return;
        }
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QCOMPARE(Vxi_GetWizardID(Vxi_GetChildPartsIndex(0, 0)), 10000);
        QCOMPARE(int(g_mai.g_docModified), 1);
        QVERIFY(g_mai.g_docPath.isEmpty());
        QCOMPARE(int(g_cmd.g_syncToolbar), -1);
        // The script's light came in beside the default light, switched on.
        QStringList lights;
        for (int32_t i = 0; i < Vxi_GetMaxLightNum(); ++i) {
            LightValues values{};
            vxb::EngineString name;
            if (Vxi_GetLight(i, &values, name.out()) == 0)
                lights << QStringLiteral("%1 %2").arg(name.text()).arg(Vxi_GetLightSwitch(i));
        }
        QCOMPARE(lights.size(), 2);
        QCOMPARE(lights[1], QStringLiteral("lamp 1"));
    }

    // The wizard's house values go to the settings in metres; the grid
    // interval goes from the engine to the settings.
    void houseParametersInInches() {
        Vxi_SetUnit(3);
        g_crt.g_wallDefaultHeight = 100;
        const float grid = 12;
        Vxi_SetGridInterval(&grid);
        Mai_CheckHouseParameter();
        QCOMPARE(Stored("Environment", "WallDefaultHeight"), QStringLiteral("2.54"));
        QCOMPARE(Stored("Environment", "GridInterval"), QStringLiteral("12"));
    }
};

QTEST_MAIN(FileCommandsTest)
#include "test_file_commands.moc"
