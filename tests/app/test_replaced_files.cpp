#include <QtTest>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "dialogs/prn_printers.h"
#include "mainwindow/main_window.h"
#include "materials/clr_color_table.h"
#include "materials/col_main_form.h"
#include "materials/pal_name_form.h"
#include "materials/pal_palette.h"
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

// Faults of the system planted for a test. This program's own read(),
// fsync() and close() stand in for the system's, in the program and in the
// libraries it loads (the engine's streams, Qt's files), and do what the
// system does except where a test asks for a fault:
// - reads of the file kFailingSource names give its first kReadableBytes
//   bytes and then fail with EIO, as a disk that fails under the file;
// - fsync() or close() of a temporary file of a write (".vxtmp-...") in the
//   folder kFailingFolder names fails with EIO (close() closes it all the
//   same, as the system's does).
// Plain arrays: the stand-ins may be called before any constructor runs.
namespace {
char kFailingSource[4096];
constexpr off_t kReadableBytes = 10;
char kFailingFolder[4096];
bool g_failSync = false;
bool g_failClose = false;

// The path the descriptor `fd` has open; empty when it tells none.
bool PathOf(int fd, char* path, std::size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, size - 1);
    if (n <= 0) return false;
    path[n] = 0;
    return true;
}

// True when `fd` is the temporary file of a write in kFailingFolder.
bool FailingTemporary(int fd) {
    if (!kFailingFolder[0]) return false;
    char path[4096];
    if (!PathOf(fd, path, sizeof path)) return false;
    const std::size_t n = std::strlen(kFailingFolder);
    return std::strncmp(path, kFailingFolder, n) == 0 && std::strncmp(path + n, "/.vxtmp-", 8) == 0 &&
           !std::strchr(path + n + 1, '/');
}
}  // namespace

// Named read() for the linker only: the C library's header may define an
// inline read() of its own.
extern "C" ssize_t PlantedRead(int fd, void* buffer, size_t size) __asm__("read");
extern "C" ssize_t PlantedRead(int fd, void* buffer, size_t size) {
    if (kFailingSource[0]) {
        char path[4096];
        if (PathOf(fd, path, sizeof path) && std::strcmp(path, kFailingSource) == 0) {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at >= kReadableBytes) {
                errno = EIO;
                return -1;
            }
            size = std::min<size_t>(size, size_t(kReadableBytes - at));
        }
    }
    return ::syscall(SYS_read, fd, buffer, size);
}

extern "C" int fsync(int fd) {
    if (g_failSync && FailingTemporary(fd)) {
        errno = EIO;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int close(int fd) {
    const bool fail = g_failClose && FailingTemporary(fd);
    const int r = int(::syscall(SYS_close, fd));
    if (!fail || r != 0) return r;
    errno = EIO;
    return -1;
}

using Plt::MsgAnswer;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// What stands in a folder, hidden entries too.
QStringList Entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    names.sort();
    return names;
}

// The file that was there before each write.
const QByteArray kOld(100, 'o');

// A group other than the process's own that it may give its files (root
// may give any; another user those it belongs to); -1 when there is none.
gid_t AnotherGroupOfMine() {
    const gid_t mine = ::getegid();
    if (::geteuid() == 0) return mine == 65534 ? 100 : 65534;
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != mine) return groups[i];
    return gid_t(-1);
}

// Answers a file dialog with `file` the first time it is shown (after
// `more`) and cancels it after.
template <class Request>
std::function<int16_t(Request&)> Once(const QString& file, std::function<void(Request&)> more = nullptr) {
    auto shown = std::make_shared<int>(0);
    return [file, shown, more](Request& r) -> int16_t {
        if (++*shown > 1) return 0;
        r.file = file;
        if (more) more(r);
        return 1;
    };
}

bool RunCommand(const QString& command, int index = -1) { return Ui().commands().run(command, index); }

// Puts the picture `file` on a box of its own in the scene.
void ShowPictureOnABox(const QString& file) {
    const vxb::EngineText name(file);
    const int32_t texture = Vxi_CreateTexture(name.c_str());
    QVERIFY(texture >= 0);
    const int32_t model = Vxi_CreateModel();
    Vxi_CreateShape(model, 2);
    Vxi_AddModel(Vxi_CreateChildParts(0), model);
    QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);
    Vxi_CalcShapeTexture(model, 0);
}

// A picture of 100 bytes and more, of one colour.
bool SavePicture(const QString& path, QColor colour) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path, "BMP");
}

// The writers of files the user names, each reached through the command
// that uses it.
const char* const kWriters[] = {"scene, save as", "scene, over-write", "picture",        "VRML world",
                                "DirectX mesh",   "PDF print",         "video",          "colour file",
                                "tab name",       "copied texture",    "picture onto another disk"};

// Faults planted while this lives (see above).
class PlantedFaults {
public:
    PlantedFaults() = default;
    ~PlantedFaults() {
        kFailingSource[0] = 0;
        kFailingFolder[0] = 0;
        g_failSync = g_failClose = false;
    }
    PlantedFaults(const PlantedFaults&) = delete;
    PlantedFaults& operator=(const PlantedFaults&) = delete;
    void failReadsOf(const QString& file) { Put(kFailingSource, file); }
    void failTemporariesIn(const QString& folder, const QString& call) {
        Put(kFailingFolder, QDir::cleanPath(folder));
        g_failSync = call == QLatin1String("fsync");
        g_failClose = call == QLatin1String("close");
    }

private:
    static void Put(char* to, const QString& path) {
        const QByteArray bytes = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        QVERIFY(bytes.size() > 0 && bytes.size() < 4096);
        std::memcpy(to, bytes.constData(), std::size_t(bytes.size()) + 1);
    }
};

}  // namespace

// Every file the program writes replaces the old file whole, and the
// replacement keeps what the old file had: its permissions and its group.
// A source that cannot be read to its end, or a write that the disk fails
// as it is finished, leaves the old file whole, no temporary file, and a
// box that names the file and the cause.
class ReplacedFiles : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    QTemporaryDir install_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> out_;
    std::unique_ptr<SmallDisk> disk_;
    mode_t mask_ = 0;

    QString Out(const QString& name) const { return out_->filePath(name); }
    QStringList WorkFiles() const { return Entries(g_mai.g_workDir); }

    // The file `writer` writes, in `folder` (made first), and what must be
    // there for it; empty when the writer cannot be set up here.
    QString Prepare(const QString& writer, const QString& folder) {
        QDir().mkpath(folder);
        if (writer == QLatin1String("scene, save as") || writer == QLatin1String("scene, over-write"))
            return folder + QStringLiteral("/house.vxs");
        if (writer == QLatin1String("picture") || writer == QLatin1String("picture onto another disk"))
            return folder + QStringLiteral("/view.bmp");
        if (writer == QLatin1String("VRML world")) return folder + QStringLiteral("/house.wrl");
        if (writer == QLatin1String("PDF print")) return folder + QStringLiteral("/house.pdf");
        if (writer == QLatin1String("video")) return folder + QStringLiteral("/walk.avi");
        // A name the engine cannot take: written beside it first.
        if (writer == QLatin1String("DirectX mesh")) return folder + U("/家\U0001F3E0.x");
        if (writer == QLatin1String("colour file")) {
            Clr_LoadColorList();
            return folder + QStringLiteral("/blue.qvc");
        }
        if (writer == QLatin1String("tab name")) {
            const QString tab = folder + QStringLiteral("/B");
            QDir().mkpath(tab);
            if (setstore::Key("Directories").setText("TextureLibDir0", folder) != 0) return QString();
            return tab + QStringLiteral("/tabname.txt");
        }
        if (writer == QLatin1String("copied texture")) {
            const QString source = Out(QStringLiteral("wood.bmp"));
            if (!SavePicture(source, QColor(150, 90, 40))) return QString();
            ShowPictureOnABox(source);
            QDir().mkpath(folder + QStringLiteral("/tex"));
            return folder + QStringLiteral("/tex/wood.bmp");
        }
        return QString();
    }

    // Runs `writer` on `target` (prepared above), with the boxes answered
    // by `boxes`' script.
    void Write(const QString& writer, const QString& target) {
        FileDialogSlots& d = FileDialogs();
        if (writer == QLatin1String("scene, save as")) {
            d.qvFileInput = Once<QvFileRequest>(target);
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 1));
        } else if (writer == QLatin1String("scene, over-write")) {
            g_mai.g_docPath = target;
            g_mai.g_docSaveFlags = 0;
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        } else if (writer.startsWith(QLatin1String("picture"))) {
            d.bmpFileInput = Once<BmpFileRequest>(target);
            QVERIFY(RunCommand(QStringLiteral("ImageWriteMenu")));
        } else if (writer == QLatin1String("VRML world")) {
            d.wrlFileInput = Once<WrlFileRequest>(target);
            QVERIFY(RunCommand(QStringLiteral("VrmlWrite")));
        } else if (writer == QLatin1String("DirectX mesh")) {
            d.xFileInput = Once<XFileRequest>(target);
            QVERIFY(RunCommand(QStringLiteral("XFileWriteMenu")));
        } else if (writer == QLatin1String("PDF print")) {
            d.pdfFileInput = Once<PdfFileRequest>(target);
            Plt::ScriptedModalForms forms({[](QDialog& dialog) {
                auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("PrinterCombo"));
                printers->setCurrentIndex(printers->findText(Prn::PdfPrinterName()));
                dialog.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
            }});
            QVERIFY(RunCommand(QStringLiteral("PrintPersMenu")));
        } else if (writer == QLatin1String("video")) {
            const int32_t path = TwoKeyWalkPath();
            QVERIFY(path >= 0);
            d.aviFileInput = Once<AviFileRequest>(target, [path](AviFileRequest& r) {
                r.walkPath = path;
                r.startTime = 0;
                r.endTime = 0.4;
                r.framesPerSecond = 5;
                r.width = 64;
                r.height = 48;
            });
            Plt::ScriptedModalForms forms(
                {[](QDialog& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click(); }});
            QVERIFY(RunCommand(QStringLiteral("AVIOutputMenu")));
        } else if (writer == QLatin1String("colour file")) {
            Plt::ScriptedModalForms forms(
                {[](QDialog& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click(); }});
            Col_MainForm::OpenFilePalette(0, QFileInfo(target).absolutePath(), QFileInfo(target).fileName());
        } else if (writer == QLatin1String("tab name")) {
            w_->findChild<QToolButton*>(QStringLiteral("TabStrip1_2"))->click();
            Pal_TabStrip2Click(1);
            g_pal.rightClickedTab = g_pal.chosenTab;
            Plt::ScriptedModalForms forms({[](QDialog& dialog) {
                dialog.findChild<QLineEdit*>(QStringLiteral("TabName"))->setText(U("新しい棚"));
                dialog.findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
            }});
            Mai_TabEdit(2);
        } else if (writer == QLatin1String("copied texture")) {
            d.qvFileInput = Once<QvFileRequest>(QFileInfo(target).absolutePath() + QStringLiteral("/../house.vxs"),
                                                [](QvFileRequest& r) {
                                                    r.textureChoice = 3;
                                                    r.textureFolder = QStringLiteral("tex");
                                                });
            QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 1));
        }
    }

    // The folder a writer's target goes into: the test's own, or for the
    // writer onto another disk a small file system of its own (false when
    // none can be mounted here).
    bool FolderFor(const QString& writer, QString& folder) {
        if (writer != QLatin1String("picture onto another disk")) {
            folder = Out(QStringLiteral("files"));
            return true;
        }
        disk_ = std::make_unique<SmallDisk>(4 << 20);
        folder = disk_->path();
        return disk_->mounted();
    }

private slots:
    void initTestCase() {
        box_ = std::make_unique<SettingsSandbox>();
        WriteInstallation(*box_, install_.path());
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        QCOMPARE(Vxi_Initialize(), 0);
        // New files get what this mask leaves: 664, readable by all.
        mask_ = ::umask(002);
    }
    void cleanupTestCase() {
        ::umask(mask_);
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
        disk_.reset();
    }

    // Each writer over a file of mode 600 or 640, of the user's own group
    // or another one of the user's: the new file has that mode and group
    // (nobody else may read it); a file that was not there gets the mode of
    // the file-creation mask and the user's group.
    void replacedFilesKeepModeAndGroup_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("mode");  // 0: no file before
        QTest::addColumn<bool>("otherGroup");
        for (const char* writer : kWriters) {
            QTest::addRow("%s, 600", writer) << QString::fromLatin1(writer) << 0600 << false;
            QTest::addRow("%s, 640", writer) << QString::fromLatin1(writer) << 0640 << false;
            QTest::addRow("%s, 640 of another group", writer) << QString::fromLatin1(writer) << 0640 << true;
            // An over-write and a tab name replace a file that is there.
            if (std::strcmp(writer, "scene, over-write") != 0 && std::strcmp(writer, "tab name") != 0)
                QTest::addRow("%s, new file", writer) << QString::fromLatin1(writer) << 0 << false;
        }
    }
    void replacedFilesKeepModeAndGroup() {
        QFETCH(QString, writer);
        QFETCH(int, mode);
        QFETCH(bool, otherGroup);
        const gid_t group = otherGroup ? AnotherGroupOfMine() : ::getegid();
        if (group == gid_t(-1)) QSKIP("the user has no other group");
        QString folder;
        if (!FolderFor(writer, folder)) QSKIP("no small file system can be mounted here (needs root)");
        const QString target = Prepare(writer, folder);
        QVERIFY(!target.isEmpty());
        const QByteArray name = QFile::encodeName(target);
        if (mode != 0) {
            QVERIFY(WriteFile(target, kOld));
            QCOMPARE(::chown(name.constData(), uid_t(-1), group), 0);
            QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        }

        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes, MsgAnswer::Yes});  // replace the old file: yes
        Write(writer, target);
        // No box but the question and a video's end.
        for (const auto& asked : boxes.asked())
            QVERIFY2(asked.text == U("同名ファイルが存在します。上書きしますか？") ||
                         asked.text == U("ビデオ出力が終了しました。"),
                     qPrintable(asked.text));
        const QByteArray written = ReadAll(target);
        QVERIFY2(!written.isEmpty() && written != kOld, qPrintable(writer));
        struct stat st {};
        QCOMPARE(::stat(name.constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), mode != 0 ? mode : 0664);
        QCOMPARE(st.st_gid, group);
        for (const QString& entry : Entries(QFileInfo(target).absolutePath()))
            QVERIFY2(!entry.startsWith(QLatin1String(".vx")), qPrintable(entry));
    }

    // A picture the save copies beside the scene, or the world beside the
    // world, whose reads fail part way (the disk under it fails): the copy
    // that stood there keeps its bytes, nothing is left beside it, and the
    // box names the picture and why; the scene is not saved.
    void sourceFailingPartWay_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("scene save") << "WriteMenu";
        QTest::newRow("VRML world") << "VrmlWrite";
    }
    void sourceFailingPartWay() {
        QFETCH(QString, command);
        const QString source = Out(QStringLiteral("wood.bmp"));
        QVERIFY(SavePicture(source, QColor(150, 90, 40)));
        QVERIFY(QFileInfo(source).size() > 100);
        ShowPictureOnABox(source);
        const QString pictures = Out(QStringLiteral("tex"));
        const QString copy = pictures + QStringLiteral("/wood.bmp");
        QVERIFY(QDir().mkpath(pictures));
        QVERIFY(WriteFile(copy, kOld));
        const bool scene = command == QLatin1String("WriteMenu");
        const QString target = Out(scene ? QStringLiteral("house.vxs") : QStringLiteral("house.wrl"));
        QVERIFY(WriteFile(target, kOld));

        FileDialogs().qvFileInput = Once<QvFileRequest>(target, [](QvFileRequest& r) {
            r.textureChoice = 3;
            r.textureFolder = QStringLiteral("tex");
        });
        FileDialogs().wrlFileInput = Once<WrlFileRequest>(target, [pictures](WrlFileRequest& r) {
            r.textureChoice = 3;
            r.textureFolder = pictures;
        });
        setstore::Key("Environment").setNumber("VRMLTextureFormat", 1);  // BMP: copied as it is
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes});  // replace the old file: yes
        {
            PlantedFaults faults;
            faults.failReadsOf(source);
            QVERIFY(RunCommand(command, scene ? 1 : -1));
        }
        QCOMPARE(ReadAll(copy), kOld);
        QCOMPARE(Entries(pictures), QStringList{QStringLiteral("wood.bmp")});
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked()[0].text, U("同名ファイルが存在します。上書きしますか？"));
        const QString& text = boxes.asked()[1].text;
        QCOMPARE(boxes.asked()[1].icon, Plt::MsgIcon::Critical);
        // The picture, and that it could not be read: the disk's words.
        QVERIFY2(text.contains(U("「") + source + U("」\n    読み込めません（ディスクの読み書きでエラーが起きました）。")),
                 qPrintable(text));
        if (scene) {
            QVERIFY2(text.startsWith(U("「") + target + U("」を保存できませんでした。")), qPrintable(text));
            QCOMPARE(ReadAll(target), kOld);
            QCOMPARE(g_mai.g_docPath, QString());
        }
        QVERIFY(WorkFiles().isEmpty());
    }

    // A write whose last sync or close the disk fails (a disk that gives
    // out as the file is finished): the old file stays whole, no temporary
    // file is left, and the box names the file and the cause.
    void finishingFailsKeepsTheOldFile_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("call");
        for (const char* call : {"fsync", "close"}) {
            for (const char* writer : {"colour file", "tab name", "copied texture", "picture onto another disk"})
                QTest::addRow("%s, %s", writer, call) << QString::fromLatin1(writer) << QString::fromLatin1(call);
        }
        // A scene is written beside the target (its thumbnail, then the
        // scene the engine writes behind it in a file of its own), synced
        // there and renamed to the target.
        for (const char* call : {"fsync", "close"})
            QTest::addRow("scene, %s", call) << QStringLiteral("scene, over-write") << QString::fromLatin1(call);
    }
    void finishingFailsKeepsTheOldFile() {
        QFETCH(QString, writer);
        QFETCH(QString, call);
        QString folder;
        if (!FolderFor(writer, folder)) QSKIP("no small file system can be mounted here (needs root)");
        const QString target = Prepare(writer, folder);
        QVERIFY(!target.isEmpty());
        QVERIFY(WriteFile(target, kOld));
        const QString into = QFileInfo(target).absolutePath();
        const QStringList before = Entries(into);
        // The file the box names: the scene whose save copies the texture.
        const QString named = writer == QLatin1String("copied texture")
                                  ? QDir::cleanPath(into + QStringLiteral("/../house.vxs"))
                                  : target;

        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes});  // replace the old file: yes
        {
            PlantedFaults faults;
            faults.failTemporariesIn(into, call);
            Write(writer, target);
        }
        QCOMPARE(ReadAll(target), kOld);
        QCOMPARE(Entries(into), before);
        QVERIFY(WorkFiles().isEmpty());
        QVERIFY(!boxes.asked().isEmpty());
        const QString& text = boxes.asked().last().text;
        QCOMPARE(boxes.asked().last().icon, Plt::MsgIcon::Critical);
        QVERIFY2(text.startsWith(U("「") + named + U("」を保存できませんでした。\n")), qPrintable(text));
        QVERIFY2(text.contains(U("のディスクで読み書きのエラーが起きたためです。")), qPrintable(text));
        if (writer == QLatin1String("copied texture")) QCOMPARE(g_mai.g_docPath, QString());
    }
};

QTEST_MAIN(ReplacedFiles)
#include "test_replaced_files.moc"
