#include <QtTest>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "dialogs/dir_new_form.h"
#include "dialogs/prn_printers.h"
#include "mainwindow/main_window.h"
#include "materials/clr_color_table.h"
#include "materials/col_main_form.h"
#include "materials/pal_name_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/file_bytes.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/small_disk.h"
#include "support/walk_path.h"
#include "vxeng_api.h"

using Plt::MsgAnswer;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Every file and folder below `folder`, hidden ones too.
QStringList Tree(const QString& folder) {
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) all << it.next();
    all.sort();
    return all;
}

// The box of a target refused for lying in the installation folder.
QString InstallationRefusal(const QString& folder) {
    return U("フォルダ「") + QDir::cleanPath(folder) +
           U("」はプログラムのインストールフォルダのため、保存できません。\n別のフォルダを指定してください。");
}

// Answers the dialog with `file` the first time it is shown and cancels it
// after; `shown` counts the times.
template <class Request>
std::function<int16_t(Request&)> Once(const QString& file, int& shown,
                                      std::function<void(Request&)> more = nullptr) {
    return [file, &shown, more](Request& r) -> int16_t {
        if (++shown > 1) return 0;
        r.file = file;
        if (more) more(r);
        return 1;
    };
}

// The file dialog of an output command (a command name, "_" and its index
// for a menu array) answered by Once().
void AnswerOutput(const QString& command, const QString& file, int& shown) {
    FileDialogSlots& d = FileDialogs();
    if (command == QLatin1String("ImageWriteMenu")) d.bmpFileInput = Once<BmpFileRequest>(file, shown);
    if (command == QLatin1String("VrmlWrite")) d.wrlFileInput = Once<WrlFileRequest>(file, shown);
    if (command == QLatin1String("RayWriteMenu")) d.rayFileInput = Once<RayFileRequest>(file, shown);
    if (command == QLatin1String("XFileWriteMenu")) d.xFileInput = Once<XFileRequest>(file, shown);
    if (command.startsWith(QLatin1String("WriteMenu"))) d.qvFileInput = Once<QvFileRequest>(file, shown);
    if (command == QLatin1String("AVIOutputMenu")) {
        const int32_t path = TwoKeyWalkPath();
        d.aviFileInput = Once<AviFileRequest>(file, shown, [path](AviFileRequest& r) {
            r.walkPath = path;
            r.startTime = 0;
            r.endTime = 0.6;
            r.framesPerSecond = 5;
            r.width = 160;
            r.height = 120;
        });
    }
}

bool RunCommand(const QString& command) {
    const qsizetype cut = command.indexOf(u'_');
    return Ui().commands().run(command.left(cut), cut < 0 ? -1 : command.mid(cut + 1).toInt());
}

// The compression dialog of a recording: its first choice.
void AcceptCompression(QDialog& d) {
    QCOMPARE(d.objectName(), QStringLiteral("AviCompressForm"));
    d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
}

}  // namespace

// Where the program writes the files the user names, and what a write that
// fails says: every write refuses the installation folder with one
// message; every output, save and print that fails names the file and the
// cause, and an old file is replaced only by a whole new one. Driven
// through the main window's commands and the dialogs that write, with a
// small scene and the engine's boxes shown as the program shows them.
class OutputTargets : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    QTemporaryDir install_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> out_;

    QString Out(const QString& name) const { return out_->filePath(name); }
    QString Installed(const QString& name) const { return install_.filePath(name); }
    QStringList WorkFiles() const {
        return QDir(g_mai.g_workDir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase() {
        box_ = std::make_unique<SettingsSandbox>();
        // The installation folder, writable here, named by the settings; the
        // program's folder holds the engine's message table.
        WriteInstallation(*box_, install_.path());
        QCOMPARE(QDir::cleanPath(g_installInfo.InstallDir()), QDir::cleanPath(install_.path()));
        QVERIFY(QDir().mkpath(Installed(QStringLiteral("palette"))));
        QVERIFY(WriteFile(Installed(QStringLiteral("palette/red.qvc")), "a colour"));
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
        out_ = std::make_unique<QTemporaryDir>();
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
        Drw_RedrawAll();
        Cmd_SetEditState(1);
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        out_.reset();
    }

    // A file or folder the user names inside the installation folder is
    // refused by the same box, whatever writes it; nothing is written there
    // and a file dialog comes back for another name.
    void everyWriteRefusesTheInstallationFolder_data() {
        QTest::addColumn<QString>("road");   // a command, or a dialog that writes
        QTest::addColumn<QString>("target");  // below the installation folder
        QTest::addColumn<QString>("refused");  // the folder the box names
        QTest::newRow("picture") << "ImageWriteMenu" << "view.bmp" << "";
        QTest::newRow("VRML") << "VrmlWrite" << "house.wrl" << "";
        QTest::newRow("render file") << "RayWriteMenu" << "house.qvb" << "";
        QTest::newRow("render file as text") << "RayWriteMenu" << "house.qva" << "";
        QTest::newRow("DirectX") << "XFileWriteMenu" << "house.x" << "";
        QTest::newRow("video") << "AVIOutputMenu" << "walk.avi" << "";
        QTest::newRow("save as") << "WriteMenu_1" << "plan.vxs" << "";
        QTest::newRow("level saved as parts") << "WriteMenu_2" << "part.vxs" << "";
        QTest::newRow("VRML textures") << "VRML textures" << "tex" << "tex";
        QTest::newRow("PDF print") << "PrintPersMenu" << "house.pdf" << "";
        QTest::newRow("colour file") << "colour file" << "palette/blue.qvc" << "palette";
        QTest::newRow("colour file deleted") << "colour file deleted" << "palette/red.qvc" << "palette";
        QTest::newRow("palette tab") << "palette tab" << "palette/01user" << "palette";
        QTest::newRow("new folder") << "new folder" << "neu" << "";
    }
    void everyWriteRefusesTheInstallationFolder() {
        QFETCH(QString, road);
        QFETCH(QString, target);
        QFETCH(QString, refused);
        const QString file = Installed(target);
        const QStringList before = Tree(install_.path());
        int shown = 0, expectShown = 2;
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        if (road == QLatin1String("VRML textures")) {
            FileDialogs().wrlFileInput = Once<WrlFileRequest>(Out(QStringLiteral("house.wrl")), shown, [&](WrlFileRequest& r) {
                r.textureChoice = 3;
                r.textureFolder = file;
            });
            QVERIFY(RunCommand(QStringLiteral("VrmlWrite")));
            QVERIFY(!QFileInfo::exists(Out(QStringLiteral("house.wrl"))));
        } else if (road == QLatin1String("PrintPersMenu")) {
            FileDialogs().pdfFileInput = Once<PdfFileRequest>(file, shown);
            forms.push([](QDialog& d) {
                auto* printers = d.findChild<QComboBox*>(QStringLiteral("PrinterCombo"));
                printers->setCurrentIndex(printers->findText(Prn::PdfPrinterName()));
                d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
            });
            QVERIFY(RunCommand(road));
            QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("印刷を中止しました"));
        } else if (road == QLatin1String("colour file")) {
            // OK is refused and the editor stays open; it is then cancelled.
            expectShown = 0;
            Clr_LoadColorList();
            bool openAfterOk = false;
            forms.push([&](QDialog& d) {
                d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
                openAfterOk = d.isVisible();
            });
            QVERIFY(!Col_MainForm::OpenFilePalette(0, QFileInfo(file).absolutePath(), QFileInfo(file).fileName()));
            QVERIFY(openAfterOk);
        } else if (road == QLatin1String("colour file deleted")) {
            expectShown = 0;
            QVERIFY(!Clr_DeleteColorFile(file));
        } else if (road == QLatin1String("palette tab")) {
            // The folder dialog comes back after the refusal; cancelled.
            expectShown = 0;
            forms.push([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("OkCmd"))->click(); });
            QCOMPARE(int(Pal_NameForm::Execute(1, Installed(QStringLiteral("palette/x")))), 0);
            QCOMPARE(forms.shown(), 2);
        } else if (road == QLatin1String("new folder")) {
            expectShown = 0;
            forms.push([](QDialog& d) {
                d.findChild<QLineEdit*>(QStringLiteral("NewName"))->setText(QStringLiteral("neu"));
                d.findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
            });
            QString made = QStringLiteral("(none)");
            Dir_NewForm::SetNewDirName(install_.path(), made, w_.get());
            QCOMPARE(made, QString());
        } else {
            AnswerOutput(road, file, shown);
            QVERIFY(RunCommand(road));
        }
        QCOMPARE(shown, expectShown);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, InstallationRefusal(Installed(refused)));
        QCOMPARE(Tree(install_.path()), before);
        QVERIFY(WorkFiles().isEmpty());
        QCOMPARE(g_cmd.g_editState, int16_t(1));
    }

    // An output, save or print into a folder that is not there, or onto a
    // disk without room, names the file and the cause. A missing folder is
    // refused before anything is written and the dialog comes back; on a
    // full disk the old file stays whole and nothing is left beside it.
    void failedWriteNamesFileAndCause_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("dialogs");  // file dialogs shown on a full disk
        const struct {
            const char* row;
            const char* command;
            const char* name;
            int dialogs;
        } outputs[] = {{"picture", "ImageWriteMenu", "view.bmp", 1},  {"VRML", "VrmlWrite", "house.wrl", 1},
                       {"render file", "RayWriteMenu", "house.qvb", 1},   {"render file as text", "RayWriteMenu", "house.qva", 1},
                       {"DirectX", "XFileWriteMenu", "house.x", 1},     {"video", "AVIOutputMenu", "walk.avi", 1},
                       {"save as", "WriteMenu_1", "plan.vxs", 2},       {"PDF print", "PrintPersMenu", "house.pdf", 1}};
        for (const auto& o : outputs)
            for (const bool full : {false, true})
                QTest::addRow("%s, %s", o.row, full ? "full disk" : "missing folder")
                    << QString::fromLatin1(o.command) << QString::fromLatin1(o.name) << full << o.dialogs;
    }
    void failedWriteNamesFileAndCause() {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(bool, full);
        QFETCH(int, dialogs);
        std::unique_ptr<SmallDisk> disk;
        QString folder = Out(QStringLiteral("gone"));
        const QByteArray old = "the old file, whole";
        if (full) {
            disk = std::make_unique<SmallDisk>(1 << 20);
            if (!disk->mounted()) QSKIP("no small file system can be mounted here (needs root)");
            folder = disk->path();
            QVERIFY(WriteFile(folder + u'/' + name, old));
            QVERIFY(FillUp(folder + QStringLiteral("/filler")));
        }
        const QString target = folder + u'/' + name;
        int shown = 0;
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes});  // replace the old file: yes
        Plt::ScriptedModalForms forms;
        if (command == QLatin1String("PrintPersMenu")) {
            FileDialogs().pdfFileInput = Once<PdfFileRequest>(target, shown);
            forms.push([](QDialog& d) {
                auto* printers = d.findChild<QComboBox*>(QStringLiteral("PrinterCombo"));
                printers->setCurrentIndex(printers->findText(Prn::PdfPrinterName()));
                d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
            });
        } else {
            AnswerOutput(command, target, shown);
        }
        if (full && command == QLatin1String("AVIOutputMenu")) forms.push(AcceptCompression);
        QVERIFY(RunCommand(command));

        const QString failure = U("「") + target + U("」を保存できませんでした。\n");
        const QString cause = U("フォルダ「") + folder +
                              (full ? U("」のディスクの空き容量が足りないためです。") : U("」がありません。"));
        QCOMPARE(shown, full ? dialogs : 2);
        QCOMPARE(boxes.asked().size(), full ? 2 : 1);
        if (full) QCOMPARE(boxes.asked()[0].text, U("同名ファイルが存在します。上書きしますか？"));
        QCOMPARE(boxes.asked().last().text, failure + cause);
        if (full) {
            QCOMPARE(ReadAll(target), old);
            QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            left.sort();
            QCOMPARE(left, (QStringList{QStringLiteral("filler"), name}));
        } else {
            QVERIFY(!QFileInfo::exists(folder));
        }
        QVERIFY(WorkFiles().isEmpty());
        QCOMPARE(g_cmd.g_editState, int16_t(1));
    }

    // An output that fails on a full disk, with room for the copies of its
    // pictures but not for its file, leaves none of those copies: the folder
    // of pictures keeps what it held (a picture under a copy's name as it
    // was) and nothing is added to the disk.
    void failedOutputLeavesNoPictureCopies_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pictures");  // the folder of the copies, below the target's
        QTest::addColumn<QString>("copy");      // the name of the ordinary picture's copy
        QTest::newRow("VRML") << "VrmlWrite" << "house.wrl" << "image" << "good.jpg";
        QTest::newRow("render file") << "RayWriteMenu" << "house.qvb" << "house" << "good.bmp";
        QTest::newRow("render file as text") << "RayWriteMenu" << "house.qva" << "house" << "good.bmp";
        QTest::newRow("DirectX") << "XFileWriteMenu" << "house.x" << "house" << "good.bmp";
    }
    void failedOutputLeavesNoPictureCopies() {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, pictures);
        QFETCH(QString, copy);
        SmallDisk disk(1 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        // Three pictures (named with a quotation mark, with a line break, and
        // plainly), each on a box of its own, outside the small disk; many
        // more boxes make the file larger than the room left.
        const QString names[3] = {QStringLiteral("say \"hi\".bmp"), QStringLiteral("two\nlines.bmp"),
                                  QStringLiteral("good.bmp")};
        for (int i = 0; i < 3; ++i) {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(QColor(40 * i, 90, 200));
            QVERIFY(picture.save(Out(names[i]), "BMP"));
            const vxb::EngineText file(Out(names[i]));
            const int32_t texture = Vxi_CreateTexture(file.c_str());
            QVERIFY(texture >= 0);
            const int32_t model = Vxi_CreateModel();
            Vxi_CreateShape(model, 2);
            Vxi_AddModel(Vxi_CreateChildParts(0), model);
            QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);
            Vxi_CalcShapeTexture(model, 0);
        }
        for (int i = 0; i < 400; ++i) {
            const int32_t model = Vxi_CreateModel();
            Vxi_CreateShape(model, 2);
            Vxi_AddModel(Vxi_CreateChildParts(0), model);
        }
        setstore::Key("Environment").setNumber("VRMLTextureFormat", 0);
        const QString folder = disk.path(), target = folder + u'/' + name;
        QVERIFY(QDir().mkpath(folder + u'/' + pictures));
        const QByteArray old = "a picture that was there before";
        QVERIFY(WriteFile(folder + u'/' + pictures + u'/' + copy, old));
        const QStringList before = Tree(folder);
        // The disk filled up, then 32 KiB given back: room for the copies.
        const QString filler = folder + QStringLiteral("/filler");
        QVERIFY(FillUp(filler));
        QVERIFY(QFile::resize(filler, QFileInfo(filler).size() - 32 * 1024));

        int shown = 0;
        if (command == QLatin1String("VrmlWrite"))
            FileDialogs().wrlFileInput = Once<WrlFileRequest>(target, shown, [&](WrlFileRequest& r) {
                r.textureChoice = 3;
                r.textureFolder = pictures;
            });
        else
            AnswerOutput(command, target, shown);
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(RunCommand(command));
        QCOMPARE(shown, 1);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, U("「") + target + U("」を保存できませんでした。\n") + U("フォルダ「") + folder +
                                            U("」のディスクの空き容量が足りないためです。"));
        QStringList after = Tree(folder);
        after.removeOne(filler);
        QCOMPARE(after, before);
        QCOMPARE(ReadAll(folder + u'/' + pictures + u'/' + copy), old);
        QVERIFY(WorkFiles().isEmpty());
        QCOMPARE(g_cmd.g_editState, int16_t(1));
    }

    // A DirectX file whose name the engine's text cannot hold is written
    // under a stand-in name and then given its own. When that fails (a
    // folder has the name) its picture is not put beside it either: the
    // folder of pictures keeps what it held, and no stand-in is left.
    void outputThatCannotTakeItsNameLeavesNoPictureCopies() {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(QColor(200, 120, 40));
        QVERIFY(picture.save(Out(QStringLiteral("good.bmp")), "BMP"));
        const vxb::EngineText file(Out(QStringLiteral("good.bmp")));
        const int32_t texture = Vxi_CreateTexture(file.c_str());
        QVERIFY(texture >= 0);
        const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
        QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);
        Vxi_CalcShapeTexture(model, 0);
        const QString target = Out(U("家\U0001F3E0.x")), pictures = Out(U("家\U0001F3E0"));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QDir().mkpath(pictures));
        const QByteArray old = "a picture that was there before";
        QVERIFY(WriteFile(pictures + QStringLiteral("/good.bmp"), old));
        const QStringList before = Tree(out_->path());

        int shown = 0;
        AnswerOutput(QStringLiteral("XFileWriteMenu"), target, shown);
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes});  // replace what has the name: yes
        QVERIFY(RunCommand(QStringLiteral("XFileWriteMenu")));
        QCOMPARE(shown, 1);
        QCOMPARE(boxes.asked().size(), 2);
        QVERIFY2(boxes.asked()[1].text.startsWith(U("「") + target + U("」を保存できませんでした。\n")),
                 qPrintable(boxes.asked()[1].text));
        QCOMPARE(Tree(out_->path()), before);
        QCOMPARE(ReadAll(pictures + QStringLiteral("/good.bmp")), old);
        QVERIFY(WorkFiles().isEmpty());
    }

    // Pictures an output cannot copy beside it or pack into it: one that
    // cannot be read (a folder or a FIFO stands at its name), or whose copy
    // finds the disk full. The output is written and ends with one box that
    // names each such picture and why; the copies it could make stay, with
    // their pictures' bytes, and the outside readers take the file. A render
    // file that packs its pictures and cannot pack two the scene holds is
    // not written: its box names it and each picture.
    void outputsNameThePicturesTheyCouldNotCopy_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("full");  // the disk full for the large pictures
        const struct {
            const char* row;
            const char* command;
            const char* name;
            bool full;
        } rows[] = {{"VRML", "VrmlWrite", "house.wrl", false},
                    {"VRML, full disk", "VrmlWrite", "house.wrl", true},
                    {"render file as text", "RayWriteMenu", "house.qva", false},
                    {"render file as text, full disk", "RayWriteMenu", "house.qva", true},
                    {"render file", "RayWriteMenu", "house.qvb", false},
                    {"DirectX", "XFileWriteMenu", "house.x", false},
                    {"DirectX, full disk", "XFileWriteMenu", "house.x", true},
                    {"DirectX under a stand-in name", "XFileWriteMenu", "家\U0001F3E0.x", false},
                    {"DirectX under a stand-in name, full disk", "XFileWriteMenu", "家\U0001F3E0.x", true}};
        for (const auto& r : rows)
            QTest::newRow(r.row) << QString::fromLatin1(r.command) << QString::fromUtf8(r.name) << r.full;
    }
    void outputsNameThePicturesTheyCouldNotCopy() {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(bool, full);
        std::unique_ptr<SmallDisk> disk;
        QString folder = Out(QStringLiteral("out"));
        if (full) {
            disk = std::make_unique<SmallDisk>(2 << 20);
            if (!disk->mounted()) QSKIP("no small file system can be mounted here (needs root)");
            folder = disk->path();
        }
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + u'/' + name;
        const bool vrml = command == QLatin1String("VrmlWrite"), packed = name.endsWith(QLatin1String(".qvb"));
        const bool background = !name.endsWith(QLatin1String(".x"));  // DirectX files carry none
        // Where the copies go: a folder named in the VRML dialog, else one
        // named after the file.
        const QString pictures = vrml ? folder + QStringLiteral("/image") : folder + u'/' + QFileInfo(name).completeBaseName();

        // The pictures, each on a box of its own; the background picture.
        // The ordinary one is copied; the others fail.
        auto picture = [&](const QString& file, int width, const QColor& colour) {
            QImage image(width, width / 2, QImage::Format_RGB32);
            image.fill(colour);
            return image.save(file, "BMP");
        };
        auto texture = [&](const QString& file) {
            const vxb::EngineText engineName(file);
            const int32_t t = Vxi_CreateTexture(engineName.c_str());
            const int32_t model = Vxi_CreateModel();
            Vxi_CreateShape(model, 2);
            Vxi_AddModel(Vxi_CreateChildParts(0), model);
            if (t < 0 || Vxi_SetShapeTexture(model, 0, t) != 0) return false;
            Vxi_CalcShapeTexture(model, 0);
            return true;
        };
        const QString lib = Out(QStringLiteral("lib")), good = lib + QStringLiteral("/good.bmp");
        QVERIFY(QDir().mkpath(lib));
        QVERIFY(picture(good, 8, QColor(200, 120, 40)));
        QVERIFY(texture(good));
        QStringList failing;  // the pictures the box must name
        QStringList causes;   // and why, each
        const QString fullCause =
            U("フォルダ「") + pictures + U("」のディスクの空き容量が足りないためです。（ディスクの空き容量が足りません）");
        QString sky;
        if (full) {
            // Larger than the room left on the disk.
            const QString big = lib + QStringLiteral("/big.bmp");
            QVERIFY(picture(big, 640, QColor(20, 160, 90)));
            QVERIFY(texture(big));
            failing << big;
            causes << fullCause;
            sky = lib + QStringLiteral("/bigsky.bmp");
            QVERIFY(picture(sky, 640, QColor(90, 140, 220)));
            if (background) {
                failing << sky;
                causes << fullCause;
            }
        } else {
            // Read once as pictures, then a folder and a FIFO at their names.
            const QString folderPicture = lib + QStringLiteral("/folder.bmp"), fifo = lib + QStringLiteral("/pipe.bmp");
            for (const QString& f : {folderPicture, fifo}) {
                QVERIFY(picture(f, 8, QColor(10, 10, 10)));
                QVERIFY(texture(f));
                QVERIFY(QFile::remove(f));
            }
            QVERIFY(QDir().mkdir(folderPicture));
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
            failing << folderPicture << fifo;
            causes << U("ファイルではなくフォルダのため読み込めません。") << U("通常のファイルではないため読み込めません。");
            sky = lib + QStringLiteral("/sky.bmp");
            QCOMPARE(::mkfifo(QFile::encodeName(sky).constData(), 0644), 0);
            if (background) {
                failing << sky;
                causes << U("通常のファイルではないため読み込めません。");
            }
        }
        {
            const vxb::EngineText skyName(sky);
            const int32_t on = 1, mode = 0;
            QCOMPARE(Vxi_SetBackInfo(&on, &mode, skyName.c_str()), 0);
        }
        setstore::Key("Environment").setNumber("VRMLTextureFormat", 1);  // copied as they are
        if (full) {
            // Room for the file and the small copies, not for the large ones.
            const QString filler = folder + QStringLiteral("/filler");
            QVERIFY(FillUp(filler));
            QVERIFY(QFile::resize(filler, QFileInfo(filler).size() - 320 * 1024));
        }

        int shown = 0;
        if (vrml)
            FileDialogs().wrlFileInput = Once<WrlFileRequest>(target, shown, [&](WrlFileRequest& r) {
                r.textureChoice = 3;
                r.textureFolder = QStringLiteral("image");
            });
        else
            AnswerOutput(command, target, shown);
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(RunCommand(command));
        QCOMPARE(shown, 1);
        QCOMPARE(QFileInfo(target).isFile(), !packed);

        // One box, naming each failing picture once, with its cause.
        QCOMPARE(boxes.asked().size(), 1);
        const QString text = boxes.asked()[0].text;
        const QString heading = packed ? U("「") + target + U("」を保存できませんでした。\n") +
                                             U("次のファイルを埋め込めなかったためです。\n")
                                       : U("いくつかのファイルを保存できませんでした。\n");
        QVERIFY2(text.startsWith(heading), qPrintable(text));
        QCOMPARE(text.count(U("「")) - text.count(U("フォルダ「")), failing.size() + (packed ? 1 : 0));
        for (int i = 0; i < failing.size(); ++i)
            QVERIFY2(text.contains(U("\n「") + failing[i] + U("」\n    ") + causes[i] + u'\n') ||
                         text.endsWith(U("\n「") + failing[i] + U("」\n    ") + causes[i]),
                     qPrintable(failing[i] + QStringLiteral(" in: ") + text));
        QCOMPARE(boxes.asked()[0].title, U("確認"));

        // The copy made stays with its picture's bytes; none of the others.
        if (!packed) {
            QCOMPARE(ReadAll(pictures + QStringLiteral("/good.bmp")), ReadAll(good));
            QStringList copies = QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            QCOMPARE(copies, QStringList{QStringLiteral("good.bmp")});
        }
        // Nothing left beside the file but what it made.
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("filler"));
        left.sort();
        QStringList made;
        if (!packed) made << name << QFileInfo(pictures).fileName();
        made.sort();
        QCOMPARE(left, made);
        QVERIFY(WorkFiles().isEmpty());
        QCOMPARE(g_cmd.g_editState, int16_t(1));

        // The outside readers take the file.
        if (vrml) {
            QProcess reader;
            reader.start(QStringLiteral("tovrmlx3d"), {target});
            QVERIFY(reader.waitForFinished(60000));
            QCOMPARE(reader.exitCode(), 0);
            QVERIFY(reader.readAllStandardOutput().contains("ImageTexture"));
            const QString check = qEnvironmentVariable("VX_VRML_CHECK");
            if (!check.isEmpty()) {
                QProcess checker;
                checker.start(check, {target});
                QVERIFY(checker.waitForFinished(60000));
                QCOMPARE(QString::fromUtf8(checker.readAllStandardError()).trimmed(), QString());
                QCOMPARE(checker.exitCode(), 0);
            } else if (qEnvironmentVariable("VX_READERS_REQUIRED") == QLatin1String("1")) {
                QFAIL("the Coin checker is not built");
            }
        } else if (name.endsWith(QLatin1String(".x"))) {
            QProcess assimp;
            assimp.start(QStringLiteral("assimp"), {QStringLiteral("info"), target});
            QVERIFY(assimp.waitForFinished(60000));
            QCOMPARE(assimp.exitCode(), 0);
            QVERIFY(assimp.readAllStandardOutput().contains("Meshes"));
            // Each material names its picture's copy by its way from the file.
            const QByteArray x = ReadAll(target);
            QVERIFY2(x.contains("\"" + QFileInfo(pictures).fileName().toUtf8() + "/good.bmp\";"), x.constData());
        }
    }

    // The render file packs its pictures in the temporary folder of the one
    // rule the program's own folders follow: a TMPDIR that is missing,
    // read-only or full is passed over, and the picture beside the scene is
    // packed all the same, with no box. Where the temporary folder has too
    // little room for a picture's archive, the archive is made in memory:
    // the render file carries the picture all the same, with no box.
    void renderFilePacksInTheTemporaryFolderOfTheRule_data() {
        QTest::addColumn<QString>("tmpdir");
        for (const char* row : {"missing", "read-only", "full", "little room"})
            QTest::newRow(row) << QString::fromLatin1(row);
    }
    void renderFilePacksInTheTemporaryFolderOfTheRule() {
        QFETCH(QString, tmpdir);
        // A picture of noise, which packing cannot make smaller.
        QImage noise(160, 160, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                noise.setPixel(x, y, seed >> 8);
            }
        const QString picture = Out(QStringLiteral("noise.bmp"));
        QVERIFY(noise.save(picture, "BMP"));
        const int32_t texture = Vxi_CreateTexture(vxb::EngineText(picture).c_str());
        QVERIFY(texture >= 0);
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);

        std::unique_ptr<SmallDisk> disk;
        struct Unmount {
            QByteArray path;
            ~Unmount() {
                if (!path.isEmpty()) ::umount2(path.constData(), MNT_DETACH);
            }
        } unmount;
        QString folder = Out(QStringLiteral("gone"));
        if (tmpdir == QLatin1String("read-only")) {
            // A folder mounted over itself, so that it can be turned
            // read-only alone.
            folder = Out(QStringLiteral("read-only"));
            QVERIFY(QDir().mkpath(folder));
            const QByteArray path = QFile::encodeName(folder);
            if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
                QSKIP("no folder can be mounted here (needs root)");
            unmount.path = path;
            QCOMPARE(::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        } else if (tmpdir != QLatin1String("missing")) {
            disk = std::make_unique<SmallDisk>(1 << 20);
            if (!disk->mounted()) QSKIP("no small file system can be mounted here (needs root)");
            folder = disk->path();
            const QString filler = folder + QStringLiteral("/filler");
            QVERIFY(FillUp(filler));
            // Room for the packing folder, not for the picture's archive.
            if (tmpdir == QLatin1String("little room"))
                QVERIFY(QFile::resize(filler, QFileInfo(filler).size() - 32 * 1024));
        }
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(folder));
        const QString target = Out(QStringLiteral("house.qvb"));
        int shown = 0;
        AnswerOutput(QStringLiteral("RayWriteMenu"), target, shown);
        Plt::ScriptedMessageBoxes boxes;
        const bool ran = RunCommand(QStringLiteral("RayWriteMenu"));
        if (tmp.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", tmp);
        QVERIFY(ran);
        QCOMPARE(shown, 1);

        // The count of the pictures packed into the file, then the first
        // one's name.
        const QByteArray file = ReadAll(target);
        int32_t count = -1, length = 0;
        QCOMPARE(file.left(4), QByteArray("#RAY"));
        std::memcpy(&count, file.constData() + 12, 4);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        QCOMPARE(count, 1);
        std::memcpy(&length, file.constData() + 16, 4);
        QCOMPARE(file.mid(20, length), QByteArray("noise.bmp"));
        // Its archive, as lhasa unpacks it.
        int32_t size = 0;
        std::memcpy(&size, file.constData() + 20 + length, 4);
        QTemporaryDir unpacked;
        const QString archive = unpacked.filePath(QStringLiteral("noise.lzh"));
        QVERIFY(WriteFile(archive, file.mid(24 + length, size)));
        QProcess lhasa;
        lhasa.start(QStringLiteral("lhasa"), {QStringLiteral("xqw=") + unpacked.path(), archive});
        QVERIFY(lhasa.waitForFinished(60000));
        QCOMPARE(lhasa.exitCode(), 0);
        QCOMPARE(ReadAll(unpacked.filePath(QStringLiteral("noise.bmp"))), ReadAll(picture));
        // No packing folder is left behind.
        if (disk) QCOMPARE(QDir(folder).entryList({QStringLiteral("vxpack-*")}, QDir::Dirs), QStringList());
        QVERIFY(WorkFiles().isEmpty());
    }

    // A picture the work folder has no room for is offered all the same,
    // without a preview, and saved where the user names it with no box.
    void pictureWithoutRoomInTheWorkFolder() {
        SmallDisk disk(1 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        QVERIFY(MakeWorkFolderIn(*w_, disk.path()));
        QVERIFY(FillUp(disk.path() + QStringLiteral("/filler")));
        const QString target = Out(QStringLiteral("view.bmp"));
        int shown = 0;
        QString preview = QStringLiteral("<not asked>");
        FileDialogs().bmpFileInput = [&](BmpFileRequest& r) -> int16_t {
            if (++shown > 1) return 0;
            preview = r.preview;
            r.file = target;
            return 1;
        };
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(RunCommand(QStringLiteral("ImageWriteMenu")));
        QCOMPARE(shown, 1);
        QCOMPARE(preview, QString());
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        QCOMPARE(QImage(target).size(), Drw_Host()->areaSize(3));
        QVERIFY(WorkFiles().isEmpty());
        w_->removeWorkFolder();
    }
};

QTEST_MAIN(OutputTargets)
#include "test_output_targets.moc"
