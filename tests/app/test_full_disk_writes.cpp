#include <QtTest>

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>

#include <sys/statvfs.h>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "mainwindow/main_window.h"
#include "materials/col_main_form.h"
#include "materials/clr_color_table.h"
#include "materials/pal_name_form.h"
#include "materials/pal_palette.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/sound.h"
#include "platform/vx_binding.h"
#include "support/auto_save_tick.h"
#include "support/box_texts.h"
#include "support/file_bytes.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/small_disk.h"
#include "vxeng_api.h"

using Plt::MsgAnswer;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// What stands in a folder, hidden entries too.
QStringList Entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    names.sort();
    return names;
}

// The file that was there before each write: a size of no block's measure.
const QByteArray kOld(3000, 'o');

// The levels of room a write is given, against the bytes it needs: a
// byte short of them, 3 KiB short, half of them, none at all; or a disk
// that is not filled.
const char* const kLevels[] = {"a byte short", "3 KiB short", "half the room", "no room", "enough room"};

// The room of a level for a write of `need` bytes; -1 a disk left as it is.
qint64 RoomAt(const QString& level, qint64 need) {
    if (level == QLatin1String("a byte short")) return need - 1;
    if (level == QLatin1String("3 KiB short")) return qMax<qint64>(0, need - 3 * 1024);
    if (level == QLatin1String("half the room")) return need / 2;
    if (level == QLatin1String("no room")) return 0;
    return -1;
}

void AddLevelRows() {
    QTest::addColumn<QString>("level");
    for (const char* level : kLevels) QTest::newRow(level) << QString::fromLatin1(level);
}

// Fills the disk of `folder` and gives back the room of `bytes`, rounded
// down to the disk's blocks: a write of more than that fails in the block
// where the room ends. False when the disk would not be brought there.
bool LeaveRoom(const QString& folder, qint64 bytes) {
    if (bytes < 0) return true;
    const QString filler = folder + QStringLiteral("/filler");
    if (!FillUp(filler)) return false;
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0 || disk.f_bavail != 0) return false;
    const qint64 block = qint64(disk.f_bsize);
    const qint64 blocks = bytes / block;
    const qint64 used = (QFileInfo(filler).size() + block - 1) / block;
    if (blocks > used || !QFile::resize(filler, (used - blocks) * block)) return false;
    return ::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && qint64(disk.f_bavail) == blocks;
}

// A picture of noise (no format makes it much smaller) saved as a BMP.
bool SaveNoise(const QString& path, int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator noise(width * 1000 + height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, 0xFF000000u | (noise.generate() & 0xFFFFFFu));
    return picture.save(path, "BMP");
}

// The bytes of a picture file written in `format` by the image writer.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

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

// Answers a file dialog with `file` the first time it is shown (after
// `more`) and cancels it after; `shown` counts the times.
template <class Request>
std::function<int16_t(Request&)> Once(const QString& file, int& shown, std::function<void(Request&)> more = nullptr) {
    return [file, &shown, more](Request& r) -> int16_t {
        if (++shown > 1) return 0;
        r.file = file;
        if (more) more(r);
        return 1;
    };
}

bool RunCommand(const QString& command, int index = -1) { return Ui().commands().run(command, index); }

// The box of a write that failed for want of room.
QString NoRoom(const QString& file, const QString& folder) {
    return U("「") + file + U("」を保存できませんでした。\nフォルダ「") + folder +
           U("」のディスクの空き容量が足りないためです。");
}

}  // namespace

// Files the program writes itself on a disk that fills up at any byte: at
// every level of room short of what the write needs, the file that stood at
// the target keeps its bytes, nothing is left beside it, and the box names
// the file and the cause; with room, the file gets its bytes. Each writer
// is reached through the main window's command that uses it, on a small
// file system of the test's own.
class FullDiskWrites : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    QTemporaryDir install_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> out_;

    QString Out(const QString& name) const { return out_->filePath(name); }
    QStringList WorkFiles() const { return Entries(g_mai.g_workDir); }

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

    // The picture of the perspective area, put at the target the user
    // names (its preview in the work folder): a target's disk that fills
    // leaves the old picture there and says which disk; a work folder's
    // disk that fills only takes the preview away.
    void pictureOutput_data() {
        QTest::addColumn<bool>("workFolder");  // the work folder's disk fills, else the target's
        QTest::addColumn<QString>("level");
        for (const bool work : {true, false})
            for (const char* level : kLevels)
                QTest::addRow("%s, %s", work ? "work folder" : "target", level) << work << QString::fromLatin1(level);
    }
    void pictureOutput() {
        QFETCH(bool, workFolder);
        QFETCH(QString, level);
        SmallDisk disk(4 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        if (workFolder) QVERIFY(MakeWorkFolderIn(*w_, disk.path()));
        const QString folder = workFolder ? out_->path() : disk.path();
        const QString target = folder + QStringLiteral("/view.bmp");
        QVERIFY(WriteFile(target, kOld));
        // An uncompressed 24-bit picture of the area, rows padded to 4 bytes.
        const QSize area = Drw_Host()->areaSize(3);
        QVERIFY(area.width() > 16 && area.height() > 16);
        const qint64 need = 54 + qint64((area.width() * 3 + 3) & ~3) * area.height();
        QVERIFY(LeaveRoom(disk.path(), RoomAt(level, need)));
        const QStringList before = Entries(folder);

        int shown = 0;
        FileDialogs().bmpFileInput = Once<BmpFileRequest>(target, shown);
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes});  // replace the old picture: yes
        QVERIFY(RunCommand(QStringLiteral("ImageWriteMenu")));
        if (RoomAt(level, need) < 0 || workFolder) {
            QCOMPARE(shown, 1);
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(QFileInfo(target).size(), need);
            QCOMPARE(QImage(target).size(), area);
        } else {
            QCOMPARE(shown, 1);
            QCOMPARE(boxes.asked().size(), 2);
            QCOMPARE(boxes.asked()[1].text, NoRoom(target, disk.path()));
            QCOMPARE(ReadAll(target), kOld);
            QCOMPARE(Entries(folder), before);
        }
        QVERIFY(WorkFiles().isEmpty());
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        w_->removeWorkFolder();
    }

    // The work folder on a disk that is full, or whose room is far short of
    // the picture of the view: every write to a disk with room goes on
    // without it, and says nothing but its questions. The file is the one
    // the same write makes with room in the work folder, names no temporary
    // file, and nothing is left beside it or in the work folder. Where the
    // target's disk is full as well, the box names the target's folder and
    // its cause, the old file keeps its bytes and nothing new is left
    // beside it.
    void aFullWorkFolderStopsNoWrite_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<qint64>("room");  // left on the work folder's disk
        QTest::addColumn<bool>("targetFull");
        for (const char* writer : {"save", "save as", "save on quit", "auto-save", "view picture", "VRML world"})
            for (const qint64 room : {qint64(0), qint64(64 * 1024)})
                QTest::addRow("%s, %s", writer, room == 0 ? "no room" : "little room")
                    << QString::fromLatin1(writer) << room << false;
        for (const char* writer : {"save", "save as", "view picture", "VRML world"})
            QTest::addRow("%s, the target's disk full too", writer) << QString::fromLatin1(writer) << qint64(0) << true;
    }
    void aFullWorkFolderStopsNoWrite() {
        QFETCH(QString, writer);
        QFETCH(qint64, room);
        QFETCH(bool, targetFull);
        SmallDisk workDisk(4 << 20);
        if (!workDisk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        std::unique_ptr<SmallDisk> targetDisk;
        if (targetFull) targetDisk = std::make_unique<SmallDisk>(4 << 20);
        const QString folder = targetFull ? targetDisk->path() : out_->path();
        // A box that wears a picture of a folder of its own beside the file.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/lib")));
        const QString wood = folder + QStringLiteral("/lib/wood.bmp");
        QVERIFY(SaveNoise(wood, 64, 48));
        ShowPictureOnABox(wood);
        Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
        Drw_RedrawAll();

        const bool picture = writer == QLatin1String("view picture"), world = writer == QLatin1String("VRML world");
        const bool autoSave = writer == QLatin1String("auto-save"), quit = writer == QLatin1String("save on quit");
        const QString name = picture ? QStringLiteral("view.bmp") : world ? QStringLiteral("house.wrl") : QStringLiteral("house.vxs");
        const QString target = folder + u'/' + name;
        // The scene carries its picture; a world copies it beside itself,
        // as it is.
        setstore::Key("Environment").setNumber("VRMLTextureFormat", 1);
        const auto answer = [](auto& r) {
            r.textureChoice = std::is_same_v<std::decay_t<decltype(r)>, WrlFileRequest> ? 2 : 1;
        };
        // What the same write makes with room in the work folder, beside
        // (the scene names its picture by its way from the scene's folder).
        const bool withReference = picture || (!world && !autoSave);
        const QString reference = folder + QStringLiteral("/reference-") + name;
        if (withReference) {
            int shown = 0;
            FileDialogs().qvFileInput = Once<QvFileRequest>(reference, shown, answer);
            FileDialogs().bmpFileInput = Once<BmpFileRequest>(reference, shown);
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(RunCommand(picture ? QStringLiteral("ImageWriteMenu") : QStringLiteral("WriteMenu"), picture ? -1 : 1));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QVERIFY(ReadAll(reference).startsWith("BM"));
        }
        if (writer == QLatin1String("save")) {
            // A document with a path, carrying its pictures and sounds: no
            // dialog.
            g_mai.g_docPath = target;
            g_mai.g_docSaveFlags = 3;
        }
        if (!autoSave) QVERIFY(WriteFile(target, kOld));
        g_mai.g_docModified = 1;

        // The work folder on its disk, then filled.
        QVERIFY(MakeWorkFolderIn(*w_, workDisk.path()));
        const QString work = g_mai.g_workDir;
        QVERIFY(LeaveRoom(workDisk.path(), room));
        if (targetFull) QVERIFY(LeaveRoom(folder, 0));
        const QStringList before = Entries(folder);

        int shown = 0;
        FileDialogs().qvFileInput = Once<QvFileRequest>(target, shown, answer);
        FileDialogs().bmpFileInput = Once<BmpFileRequest>(target, shown);
        FileDialogs().wrlFileInput = Once<WrlFileRequest>(target, shown, answer);
        // The questions: save before quitting, replace the old file.
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes, MsgAnswer::Yes});
        Plt::RecordedSounds sounds;
        QStringList asked;
        if (quit) asked << U("終了する前に変更を保存しますか？");
        if (!autoSave && writer != QLatin1String("save")) asked << U("同名ファイルが存在します。上書きしますか？");
        if (quit) QVERIFY(w_->quitProgram());
        else if (autoSave) AutoSaveTick(*w_);
        else if (picture) QVERIFY(RunCommand(QStringLiteral("ImageWriteMenu")));
        else if (world) QVERIFY(RunCommand(QStringLiteral("VrmlWrite")));
        else QVERIFY(RunCommand(QStringLiteral("WriteMenu"), writer == QLatin1String("save") ? 0 : 1));

        if (targetFull) {
            asked << NoRoom(target, folder);
            QCOMPARE(Texts(boxes), asked.join(QStringLiteral(" | ")));
            QCOMPARE(ReadAll(target), kOld);
            QCOMPARE(Entries(folder), before);
            if (!picture && !world) QCOMPARE(g_mai.g_docModified, int16_t(1));
        } else {
            QCOMPARE(Texts(boxes), asked.join(QStringLiteral(" | ")));
            const QString written = autoSave ? setstore::Key("Files").path("AutoSaveFile0") : target;
            const QByteArray bytes = ReadAll(written);
            if (world) {
                QVERIFY(bytes.startsWith("#VRML V2.0"));
                QVERIFY(bytes.contains("\"wood.bmp\""));
                QCOMPARE(ReadAll(folder + QStringLiteral("/wood.bmp")), ReadAll(wood));
            } else if (autoSave) {
                QVERIFY2(QFileInfo(written).isFile(), qPrintable(written));
                QVERIFY(bytes.contains(ReadAll(wood)));
            } else {
                QCOMPARE(bytes, ReadAll(reference));
            }
            for (const char* temporary : {".vxdir", ".vxtmp", "~tvl", "texlist", "domora2-"})
                QVERIFY2(!bytes.contains(temporary), temporary);
            if (!picture && !world && !autoSave) {
                QCOMPARE(g_mai.g_docPath, target);
                QCOMPARE(g_mai.g_docModified, int16_t(0));
            }
            QStringList there = {QStringLiteral("lib"), name};
            if (world) there << QStringLiteral("wood.bmp");
            if (withReference) there << QFileInfo(reference).fileName();
            there.sort();
            if (autoSave) QCOMPARE(Entries(QFileInfo(written).absolutePath()).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());
            else QCOMPARE(Entries(folder), there);
        }
        // The work folder as it was (gone with the window that quit).
        if (!quit) QCOMPARE(Entries(work), QStringList());
        if (!quit) QCOMPARE(g_mai.g_workDir, work);
        if (!quit) w_->removeWorkFolder();
    }

    // The copies of a VRML world's pictures in a folder on a disk that fills
    // while they are made, copied as they are or converted: the copy that
    // cannot be made whole leaves the picture that had its name as it was,
    // and the world's box says that a copy failed in that folder.
    void vrmlPictureCopies_data() {
        QTest::addColumn<int>("format");  // the world's picture format
        QTest::addColumn<QString>("level");
        const struct {
            const char* row;
            int format;
        } formats[] = {{"BMP copy", 1}, {"JPEG", 0}, {"PNG", 3}};
        for (const auto& f : formats)
            for (const char* level : kLevels) QTest::addRow("%s, %s", f.row, level) << f.format << QString::fromLatin1(level);
    }
    void vrmlPictureCopies() {
        QFETCH(int, format);
        QFETCH(QString, level);
        SmallDisk disk(4 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        const QString source = Out(QStringLiteral("plain.bmp"));
        QVERIFY(SaveNoise(source, 240, 200));
        ShowPictureOnABox(source);
        setstore::Key("Environment").setNumber("VRMLTextureFormat", format);
        const char* const kinds[4] = {"JPEG", "BMP", "GIF", "PNG"};
        const char* const extensions[4] = {".jpg", ".bmp", ".gif", ".png"};
        const QImage picture(source);
        const QByteArray expected = format == 1 ? ReadAll(source) : Encoded(picture, kinds[format]);
        QVERIFY2(expected.size() > 16 * 1024, qPrintable(QString::number(expected.size())));

        const QString pictures = disk.path() + QStringLiteral("/image");
        const QString copy = pictures + QStringLiteral("/plain") + QLatin1String(extensions[format]);
        QVERIFY(QDir().mkpath(pictures));
        QVERIFY(WriteFile(copy, kOld));
        QVERIFY(LeaveRoom(disk.path(), RoomAt(level, expected.size())));

        const QString world = Out(QStringLiteral("house.wrl"));
        int shown = 0;
        FileDialogs().wrlFileInput = Once<WrlFileRequest>(world, shown, [&](WrlFileRequest& r) {
            r.textureChoice = 3;
            r.textureFolder = pictures;
        });
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(RunCommand(QStringLiteral("VrmlWrite")));
        QCOMPARE(shown, 1);
        QVERIFY(QFileInfo(world).isFile());
        if (RoomAt(level, expected.size()) < 0) {
            QCOMPARE(boxes.asked().size(), 0);
            QCOMPARE(ReadAll(copy), expected);
        } else {
            QCOMPARE(ReadAll(copy), kOld);
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(boxes.asked()[0].icon, Plt::MsgIcon::Critical);
            // The picture that was not copied, and why.
            const QString& text = boxes.asked()[0].text;
            QVERIFY2(text.contains(U("「") + source + U("」")), qPrintable(text));
            QVERIFY2(text.contains(U("フォルダ「") + pictures + U("」のディスクの空き容量が足りないためです。")),
                     qPrintable(text));
        }
        QCOMPARE(Entries(pictures), QStringList{QFileInfo(copy).fileName()});
        QVERIFY(WorkFiles().isEmpty());
        QCOMPARE(g_cmd.g_editState, int16_t(1));
    }

    // The copies of a scene's pictures that a save makes in a folder beside
    // the file: a copy the disk has no room for stops the save before the
    // scene is written; the old scene and the old copy keep their bytes,
    // and the box names the scene and why.
    void sceneSaveCopies_data() { AddLevelRows(); }
    void sceneSaveCopies() {
        QFETCH(QString, level);
        SmallDisk disk(4 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        const QString source = Out(QStringLiteral("wood.bmp"));
        QVERIFY(SaveNoise(source, 240, 200));
        ShowPictureOnABox(source);
        const QByteArray expected = ReadAll(source);

        const QString scene = disk.path() + QStringLiteral("/house.vxs");
        const QString pictures = disk.path() + QStringLiteral("/tex");
        const QString copy = pictures + QStringLiteral("/wood.bmp");
        QVERIFY(WriteFile(scene, kOld));
        QVERIFY(QDir().mkpath(pictures));
        QVERIFY(WriteFile(copy, kOld));
        QVERIFY(LeaveRoom(disk.path(), RoomAt(level, expected.size())));

        int shown = 0;
        FileDialogs().qvFileInput = Once<QvFileRequest>(scene, shown, [](QvFileRequest& r) {
            r.textureChoice = 3;
            r.textureFolder = QStringLiteral("tex");
        });
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes});  // replace the old scene: yes
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 1));
        QCOMPARE(shown, 1);
        QCOMPARE(boxes.asked().value(0).text, U("同名ファイルが存在します。上書きしますか？"));
        if (RoomAt(level, expected.size()) < 0) {
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(ReadAll(copy), expected);
            QVERIFY(ReadAll(scene).startsWith("BM"));
            QCOMPARE(g_mai.g_docPath, scene);
        } else {
            QCOMPARE(boxes.asked().size(), 2);
            QCOMPARE(boxes.asked()[1].text, NoRoom(scene, pictures));
            QCOMPARE(ReadAll(copy), kOld);
            QCOMPARE(ReadAll(scene), kOld);
            QCOMPARE(Entries(pictures), QStringList{QStringLiteral("wood.bmp")});
            QCOMPARE(g_mai.g_docPath, QString());
        }
        QVERIFY(WorkFiles().isEmpty());
        QCOMPARE(g_cmd.g_editState, int16_t(1));
    }

    // A save whose copies of the pictures fit on the disk but whose scene
    // does not: the copies take their names only with the scene, so the old
    // copy and the old scene keep their bytes, nothing new is left beside
    // them, the scene's textures still name the pictures they named, and
    // the box names the scene and why; the dialog then comes again. With
    // room, the copy and the scene get their bytes.
    void sceneAfterCopies_data() { AddLevelRows(); }
    void sceneAfterCopies() {
        QFETCH(QString, level);
        SmallDisk disk(4 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        const QString picture = Out(QStringLiteral("wood.bmp"));
        QVERIFY(SaveNoise(picture, 240, 200));
        ShowPictureOnABox(picture);
        const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 1));
        const auto shown = [model] {
            vxb::EngineString name;
            Vxi_GetTextureFilename(Vxi_GetShapeTexture(model, 0), name.out());
            return name.text();
        };
        const QByteArray expected = ReadAll(picture);

        // The bytes the scene takes: the same save elsewhere, whose copy is
        // then the picture the scene shows.
        const QString first = Out(QStringLiteral("first/house.vxs"));
        QVERIFY(QDir().mkpath(Out(QStringLiteral("first"))));
        const auto inTex = [](QvFileRequest& r) {
            r.textureChoice = 3;
            r.textureFolder = QStringLiteral("tex");
        };
        int shownFirst = 0;
        FileDialogs().qvFileInput = Once<QvFileRequest>(first, shownFirst, inTex);
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 1));
        QCOMPARE(g_mai.g_docPath, first);
        const QString source = Out(QStringLiteral("first/tex/wood.bmp"));
        QCOMPARE(shown(), source);
        const qint64 sceneBytes = QFileInfo(first).size();

        const QString scene = disk.path() + QStringLiteral("/house.vxs");
        const QString pictures = disk.path() + QStringLiteral("/tex");
        const QString copy = pictures + QStringLiteral("/wood.bmp");
        QVERIFY(WriteFile(scene, kOld));
        QVERIFY(QDir().mkpath(pictures));
        QVERIFY(WriteFile(copy, kOld));
        struct statvfs fs {};
        QCOMPARE(::statvfs(QFile::encodeName(disk.path()).constData(), &fs), 0);
        const qint64 block = qint64(fs.f_bsize);
        const qint64 copyRoom = (expected.size() + block - 1) / block * block;
        const qint64 sceneRoom = RoomAt(level, sceneBytes);
        QVERIFY(LeaveRoom(disk.path(), sceneRoom < 0 ? -1 : copyRoom + sceneRoom));

        int shownAgain = 0;
        FileDialogs().qvFileInput = Once<QvFileRequest>(scene, shownAgain, inTex);
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes});  // replace the old scene: yes
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 1));
        QCOMPARE(boxes.asked().value(0).text, U("同名ファイルが存在します。上書きしますか？"));
        if (sceneRoom < 0) {
            QCOMPARE(shownAgain, 1);
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(ReadAll(copy), expected);
            QVERIFY(ReadAll(scene).startsWith("BM"));
            QCOMPARE(g_mai.g_docPath, scene);
            QCOMPARE(shown(), copy);
        } else {
            QCOMPARE(shownAgain, 2);
            QCOMPARE(boxes.asked().size(), 2);
            QCOMPARE(boxes.asked()[1].text, NoRoom(scene, disk.path()));
            QCOMPARE(ReadAll(copy), kOld);
            QCOMPARE(ReadAll(scene), kOld);
            QCOMPARE(Entries(pictures), QStringList{QStringLiteral("wood.bmp")});
            QCOMPARE(g_mai.g_docPath, first);
            QCOMPARE(shown(), source);
        }
        QStringList there = {QStringLiteral("house.vxs"), QStringLiteral("tex")};
        if (sceneRoom >= 0) there.prepend(QStringLiteral("filler"));
        QCOMPARE(Entries(disk.path()), there);
        QVERIFY(WorkFiles().isEmpty());
        QCOMPARE(g_cmd.g_editState, int16_t(1));
    }

    // The name of a palette tab, written into its folder when a tab is
    // renamed or a folder is added: a name the disk has no room for leaves
    // the old name (and no new folder), and the dialog comes back after the
    // box that names the name's file and why.
    void paletteTabName_data() {
        QTest::addColumn<int>("command");  // 1 add a folder, 2 rename the tab
        QTest::addColumn<QString>("level");
        for (const int command : {2, 1})
            for (const char* level : kLevels)
                QTest::addRow("%s, %s", command == 1 ? "add" : "rename", level) << command << QString::fromLatin1(level);
    }
    void paletteTabName() {
        QFETCH(int, command);
        QFETCH(QString, level);
        SmallDisk disk(1 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        const QString library = disk.path() + QStringLiteral("/tex");
        const QString tab = library + QStringLiteral("/B");
        QVERIFY(QDir().mkpath(tab));
        const QByteArray oldName = vxb::ToCp932(U("古い棚")).value() + "\r\n";
        QVERIFY(WriteFile(tab + QStringLiteral("/tabname.txt"), oldName));
        QCOMPARE(setstore::Key("Directories").setText("TextureLibDir0", library), 0);
        w_->findChild<QToolButton*>(QStringLiteral("TabStrip1_2"))->click();
        QCOMPARE(g_pal.tabCaptions, QStringList{U("古い棚")});
        Pal_TabStrip2Click(1);
        g_pal.rightClickedTab = g_pal.chosenTab;

        // A long name, whose file spans blocks of the disk.
        const QString name = QString(3000, QChar(u'棚'));
        const QByteArray expected = vxb::ToCp932(name).value() + "\r\n";
        const QString added = library + QStringLiteral("/01user");
        const QString written = (command == 1 ? added : tab) + QStringLiteral("/tabname.txt");
        QVERIFY(LeaveRoom(disk.path(), RoomAt(level, expected.size())));
        const QStringList before = Entries(library), beforeInTab = Entries(tab);

        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("TabName"))->setText(name);
            d.findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
        }});
        Plt::ScriptedMessageBoxes boxes;
        Mai_TabEdit(int16_t(command));
        if (RoomAt(level, expected.size()) < 0) {
            QCOMPARE(forms.shown(), 1);
            QCOMPARE(boxes.asked().size(), 0);
            QCOMPARE(ReadAll(written), expected);
            QVERIFY(g_pal.tabCaptions.contains(name));
        } else {
            // The dialog again after the box, then cancelled.
            QCOMPARE(forms.shown(), 2);
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(boxes.asked()[0].text, NoRoom(written, QFileInfo(written).absolutePath()));
            QCOMPARE(ReadAll(tab + QStringLiteral("/tabname.txt")), oldName);
            QCOMPARE(Entries(library), before);
            QCOMPARE(Entries(tab), beforeInTab);
            QCOMPARE(g_pal.tabCaptions, QStringList{U("古い棚")});
        }
    }

    // A colour file (its sample picture, then the colour), written when a
    // colour is added to the palette: a disk that fills anywhere in it
    // leaves the old file, the box names the file and why, and the dialog
    // stays open for another name.
    void colourFile_data() { AddLevelRows(); }
    void colourFile() {
        QFETCH(QString, level);
        SmallDisk disk(1 << 20);
        if (!disk.mounted()) QSKIP("no small file system can be mounted here (needs root)");
        Clr_LoadColorList();
        const QString name = QStringLiteral("blue.qvc");
        // What the write makes, written first where there is room.
        QByteArray expected;
        {
            Plt::ScriptedModalForms forms({[](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click(); }});
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(Col_MainForm::OpenFilePalette(0, out_->path(), name));
            QCOMPARE(boxes.asked().size(), 0);
            expected = ReadAll(Out(name));
            QVERIFY(expected.size() > 4096);
        }
        const QString target = disk.path() + u'/' + name;
        QVERIFY(WriteFile(target, kOld));
        QVERIFY(LeaveRoom(disk.path(), RoomAt(level, expected.size())));
        const QStringList before = Entries(disk.path());

        bool openAfterOk = false;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
            openAfterOk = d.isVisible();
        }});
        Plt::ScriptedMessageBoxes boxes;
        const bool added = Col_MainForm::OpenFilePalette(0, disk.path(), name);
        if (RoomAt(level, expected.size()) < 0) {
            QVERIFY(added);
            QVERIFY(!openAfterOk);
            QCOMPARE(boxes.asked().size(), 0);
            QCOMPARE(ReadAll(target), expected);
        } else {
            QVERIFY(!added);
            QVERIFY(openAfterOk);
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(boxes.asked()[0].text, NoRoom(target, disk.path()));
            QCOMPARE(ReadAll(target), kOld);
            QCOMPARE(Entries(disk.path()), before);
        }
    }

    // A file whose name is a symbolic link is written where the link leads,
    // as the engine's streams write: the link stays a link.
    void writesGoThroughLinks_data() {
        QTest::addColumn<QString>("writer");
        QTest::newRow("picture") << "picture";
        QTest::newRow("tab name") << "tab name";
    }
    void writesGoThroughLinks() {
        QFETCH(QString, writer);
        const QString real = Out(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(real));
        const QString library = Out(QStringLiteral("tex")), tab = library + QStringLiteral("/B");
        QVERIFY(QDir().mkpath(tab));
        const bool picture = writer == QLatin1String("picture");
        const QString link = picture ? Out(QStringLiteral("view.bmp")) : tab + QStringLiteral("/tabname.txt");
        const QString file = real + (picture ? QStringLiteral("/view.bmp") : QStringLiteral("/tabname.txt"));
        QVERIFY(WriteFile(file, kOld));
        // Relative, as links beside a file usually are.
        QVERIFY(QFile::link(QDir(QFileInfo(link).absolutePath()).relativeFilePath(file), link));
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes});
        QByteArray expected;
        if (picture) {
            int shown = 0;
            FileDialogs().bmpFileInput = Once<BmpFileRequest>(link, shown);
            QVERIFY(RunCommand(QStringLiteral("ImageWriteMenu")));
            QCOMPARE(shown, 1);
            const QSize area = Drw_Host()->areaSize(3);
            QCOMPARE(QImage(file).size(), area);
        } else {
            QCOMPARE(setstore::Key("Directories").setText("TextureLibDir0", library), 0);
            w_->findChild<QToolButton*>(QStringLiteral("TabStrip1_2"))->click();
            Pal_TabStrip2Click(1);
            g_pal.rightClickedTab = g_pal.chosenTab;
            Plt::ScriptedModalForms forms({[](QDialog& d) {
                d.findChild<QLineEdit*>(QStringLiteral("TabName"))->setText(U("新しい棚"));
                d.findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
            }});
            Mai_TabEdit(2);
            QCOMPARE(forms.shown(), 1);
            QCOMPARE(ReadAll(file), vxb::ToCp932(U("新しい棚")).value() + "\r\n");
        }
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        QCOMPARE(Entries(real), QStringList{QFileInfo(file).fileName()});
        QCOMPARE(boxes.asked().size(), picture ? 1 : 0);
        QVERIFY(WorkFiles().isEmpty());
    }
};

QTEST_MAIN(FullDiskWrites)
#include "test_full_disk_writes.moc"
