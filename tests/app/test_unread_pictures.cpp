#include <QtTest>

#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

#include <sys/stat.h>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/utl_fatal.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/engine_path.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/carried_files.h"
#include "support/file_bytes.h"
#include "support/settings_sandbox.h"
#include "../common/owner_permissions.h"
#include "support/shown_main_window.h"
#include "support/wave_file.h"
#include "vxeng_api.h"
#include "walk/sound_form.h"

namespace {

// True when a load took the file `name` out into its folder in the work
// folder, or left it in the work folder itself.
bool TakenOut(const QString& name) {
    if (QFileInfo::exists(g_mai.g_workDir + name)) return true;
    for (const QString& folder : fil::LoadFolders())
        if (QFileInfo::exists(folder + name)) return true;
    return false;
}

QString U(const char* s) { return QString::fromUtf8(s); }

int32_t BitmapSize(const QString& path) {
    int32_t w = 0, h = 0, bits = 0, size = 0;
    if (Vxi_GetBmpSize(vxb::EngineText(path).c_str(), &w, &h, &bits, &size) < 0) return -1;
    return size;
}

// A picture of 16 x 16 pixels in a format QImage writes.
QByteArray Picture(const char* format, Qt::GlobalColor colour) {
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// What a damaged picture holds in place of the BMP `good`.
QByteArray Damaged(const QString& damage, const QByteArray& good) {
    if (damage == QLatin1String("empty")) return QByteArray();
    if (damage == QLatin1String("cut")) return good.left(good.size() / 2);
    if (damage == QLatin1String("text")) return "This is no picture, only a note.\n";
    const QByteArray jpeg = Picture("JPEG", Qt::darkRed);
    return jpeg.left(jpeg.size() / 2);
}

// A short wave file: 64 samples of silence.
QByteArray Wave() { return WaveFile(QByteArray(64, '\x80')); }

// The words after the file's name with which the box says why a file that
// cannot be opened is without it.
QString OpenFault(const QString& fault) {
    if (fault == QLatin1String("missing")) return U("が見つかりません。");
    if (fault == QLatin1String("folder")) return U("はフォルダです。");
    if (fault == QLatin1String("pipe")) return U("は通常のファイルではない（パイプや装置などの）ため、開けません。");
    return U("を読み込む権限がないため、開けません。");
}

// True for the faults of a file that is there but cannot be opened.
bool Unopened(const QString& fault) {
    return fault == QLatin1String("folder") || fault == QLatin1String("pipe") || fault == QLatin1String("no permission");
}

// Puts the fault `fault` (Unopened) on the file `path`.
bool MakeUnopened(const QString& path, const QString& fault) {
    if (fault == QLatin1String("no permission")) return QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (!QFile::remove(path)) return false;
    if (fault == QLatin1String("folder")) return QDir().mkdir(path);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Words of the cause the box gives for each damage of a picture.
QString Cause(const QString& damage) {
    if (Unopened(damage)) return OpenFault(damage);
    if (damage == QLatin1String("empty")) return U("空のファイル（0 バイト）");
    if (damage == QLatin1String("cut")) return U("壊れているか途中で切れているため、画像として読み込めません");
    return U("BMP 形式の画像ではないため");
}

// The shapes of every parts under the root: kind, name and size.
QStringList Signature() {
    QStringList out;
    for (int i = 0; i < Vxi_GetChildPartsNum(0); ++i) {
        const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, i));
        for (int s = 0; model >= 0 && s < Vxi_GetShapeNum(model); ++s) {
            QString name;
            vxb::GetShapeName(model, s, &name);
            float at[3], turn[3], size[3];
            Vxi_GetShapeOffset(model, s, at, turn, size);
            out << QStringLiteral("%1 %2 %3,%4,%5").arg(Vxi_GetShapeType(model, s)).arg(name).arg(size[0]).arg(size[1]).arg(size[2]);
        }
    }
    return out;
}

}  // namespace

// A scene, a parts file or a background whose picture is there but is no
// readable picture opens through the real commands: the picture is kept
// unloaded under its path, one box names it with what is wrong with it, and
// the texture's question calls it unreadable.
class UnreadPicturesTest : public QObject {
    Q_OBJECT

    SettingsSandbox box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> dir_;

    QString Path(const QString& name) const { return dir_->filePath(name); }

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
        // The engine's messages come from the installation's table.
        box_.WriteMachine({{QStringLiteral("Directories"),
                            {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        dir_ = std::make_unique<QTemporaryDir>();
        // The engine's boxes come up as the program shows them.
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    }
    void cleanup() {
        Vxi_SetMessageHandler(nullptr, nullptr);
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        dir_.reset();
    }

    void damagedPictureOpens_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("damage");
        for (const char* road : {"scene", "parts file", "background", "carried"})
            for (const char* damage : {"empty", "cut", "text", "cut JPEG", "folder", "pipe", "no permission"}) {
                // A carried picture of 0 bytes is one that was not found
                // when the scene was saved: a missing one.
                if (QByteArray(road) == "carried" && QByteArray(damage) == "empty") continue;
                // A file carries bytes; a background that cannot be opened
                // is the next test's.
                if ((QByteArray(road) == "carried" || QByteArray(road) == "background") &&
                    Unopened(QString::fromLatin1(damage)))
                    continue;
                QTest::addRow("%s, %s", road, damage) << QString::fromLatin1(road) << QString::fromLatin1(damage);
            }
    }
    void damagedPictureOpens() {
        QFETCH(QString, road);
        QFETCH(QString, damage);
        const bool parts = road == QLatin1String("parts file"), background = road == QLatin1String("background"),
                   carried = road == QLatin1String("carried");
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("pics")));
        const QString picture = Path(U("pics/木目.bmp")), backPicture = Path(U("pics/敷地.bmp"));
        const QByteArray good = Picture("BMP", Qt::darkYellow);
        QVERIFY(WriteFile(picture, good));
        QVERIFY(WriteFile(backPicture, Picture("BMP", Qt::darkCyan)));

        // A box and a sphere; the box wears the picture, or the view shows
        // it behind the scene.
        const int32_t top = Vxi_CreateChildParts(0);
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(top, model);
        const float turn[3] = {0, 0, 0}, boxAt[3] = {1000, 2000, 0}, boxSize[3] = {2000, 1500, 1000};
        const int32_t shape = Vxi_CreateShape(model, 2);
        Vxi_SetShapeOffset(model, shape, boxAt, turn, boxSize);
        Vxi_SetShapeName(model, shape, vxb::EngineText(U("箱")).c_str());
        Vxi_CreateShape(model, 1);
        if (!background) {
            const int32_t texture = Vxi_CreateTexture(vxb::EngineText(picture).c_str());
            QVERIFY(texture >= 0);
            QCOMPARE(Vxi_SetShapeTexture(model, shape, texture), 0);
        }
        // A parts file carries a background of its own, which an import
        // does not take: it is not named even when it cannot be read.
        if (background || parts) QCOMPARE(Vxi_SetBackImage(vxb::EngineText(backPicture).c_str()), 0);
        // A parts file holds the shown level.
        if (parts) {
            g_sel.g_levelParts = top;
            QCOMPARE(Vxi_SetCurrentParts(top), 0);
        }
        const QStringList scene = Signature();

        const QString file = Path(parts ? QStringLiteral("annex.qvm") : QStringLiteral("plan.vxs"));
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            r.file = file;
            r.textureChoice = carried ? 1 : 0;
            return int16_t(1);
        };
        {
            Plt::ScriptedMessageBoxes boxes;
            QCOMPARE(Mai_WriteQvFile(parts ? 2 : 1), int16_t(0));
            QVERIFY(boxes.asked().isEmpty());
        }
        FileDialogs().qvFileInput = nullptr;
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QCOMPARE(Signature(), QStringList());

        const QString damagedAt = background ? backPicture : picture;
        if (carried) {
            // The file carries the picture; its bytes there are damaged and
            // the picture itself is gone, as on another machine.
            QByteArray bytes = ReadAll(file);
            const qsizetype at = bytes.indexOf(good);
            QVERIFY(at > 4);
            QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + at - 4), qint32(good.size()));
            const QByteArray damaged = Damaged(damage, good);
            QByteArray size(4, '\0');
            qToLittleEndian<qint32>(qint32(damaged.size()), size.data());
            bytes.replace(at - 4, good.size() + 4, size + damaged);
            QVERIFY(WriteFile(file, bytes));
            QVERIFY(QFile::remove(picture));
        } else if (Unopened(damage)) {
            QVERIFY(MakeUnopened(damagedAt, damage));
            if (parts) QVERIFY(MakeUnopened(backPicture, damage));
        } else {
            QVERIFY(WriteFile(damagedAt, Damaged(damage, ReadAll(damagedAt))));
            if (parts) QVERIFY(WriteFile(backPicture, Damaged(damage, ReadAll(backPicture))));
        }
        const QByteArray fileBytes = ReadAll(file);
        // The files' rights bind root too.
        ScopedOwnerPermissions owner;

        // The box comes first; then the texture's question, which finds
        // the texture kept with the picture's path (a carried one, which is
        // not taken out of the file, under its name), and drops it.
        Plt::ScriptedMessageBoxes boxes;
        QString said, named, kept;
        int boxesBeforeQuestion = -1;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("Tex_QueryForm"));
            boxesBeforeQuestion = boxes.asked().size();
            said = d.findChild<QLabel*>(QStringLiteral("MessageLabel"))->text();
            named = d.findChild<QLineEdit*>(QStringLiteral("FilenameText"))->text();
            const int32_t m = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
            vxb::EngineString name;
            if (Vxi_GetTextureFilename(Vxi_GetShapeTexture(m, 0), name.out()) == 0)
                kept = vxb::PathFromEngine(name.bytes());
            d.findChild<QPushButton*>(QStringLiteral("DiscardCmd"))->click();
        }});
        const int32_t offset = BitmapSize(file);
        QVERIFY(offset > 0);
        if (parts) {
            FileDialogs().qvmFileSelect = [&](QvmFileChoice&, int16_t, int16_t) {
                Mai_ReadQvFile(dir_->path() + u'/', QStringLiteral("annex.qvm"), offset);
                return int16_t(2);
            };
            QVERIFY(Ui().commands().run(QStringLiteral("ReadQvMenu"), -1));
        } else {
            FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t, int16_t) {
                c.folder = dir_->path() + u'/';
                c.fileName = QStringLiteral("plan.vxs");
                c.dataOffset = offset;
                return int16_t(1);
            };
            QVERIFY(Ui().commands().run(QStringLiteral("OpenMenu"), -1));
        }

        // The house is there, the file untouched.
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("読み込みが終了しました"));
        QCOMPARE(Signature(), scene);
        if (!parts) QCOMPARE(g_mai.g_docPath, file);
        QCOMPARE(ReadAll(file), fileBytes);

        // One box names the picture, what it was for and what is wrong;
        // the engine's box about a damaged file is not among them. A
        // carried picture that is not whole is never taken out of the file.
        QVERIFY2(boxes.asked().size() == 1, qPrintable(boxes.asked().value(1).text));
        const QString text = boxes.asked()[0].text;
        QCOMPARE(boxes.asked()[0].title, U("確認"));
        if (carried) {
            QVERIFY2(text.contains(U("埋め込み画像：ファイルに埋め込まれた「木目.bmp」は壊れているため、取り出せませんでした。")),
                     qPrintable(text));
            QVERIFY2(!text.contains(g_mai.g_workDir), qPrintable(text));
            QVERIFY(!TakenOut(U("木目.bmp")));
        } else {
            QVERIFY2(text.contains((background ? U("背景画像：「") : U("テクスチャ：「")) + damagedAt + U("」")),
                     qPrintable(text));
            QVERIFY2(text.contains(Cause(damage)), qPrintable(text));
        }
        QCOMPARE(text.count(U("：")), 1);  // a parts file's own background is not named

        if (background) {
            // Kept by name and switched on, drawing nothing; nothing is
            // asked.
            QCOMPARE(forms.shown(), 0);
            int32_t on = -1, mode = -1;
            vxb::EngineString name;
            QCOMPARE(Vxi_GetBackInfo(&on, &mode, name.out()), 0);
            QCOMPARE(on, 1);
            QCOMPARE(vxb::PathFromEngine(name.bytes()), damagedAt);
            QVERIFY2(text.contains(U("背景画像と効果音は、ファイル名をそのまま残してあります。")), qPrintable(text));
            return;
        }
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(boxesBeforeQuestion, 1);
        QCOMPARE(said, carried ? U("ビットマップファイルが見つかりません。") : U("ビットマップファイルを読み込めません。"));
        QCOMPARE(named, carried ? U("木目.bmp") : damagedAt);
        QCOMPARE(kept, carried ? U("木目.bmp") : damagedAt);
        QCOMPARE(Vxi_GetShapeTexture(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), 0), -1);
    }

    // A picture carried packed whose archive is damaged (a packed byte, or
    // the archive's header, which leaves bytes that are no picture either):
    // the scene opens, the box names the carried picture, nothing is taken
    // out for it, and the texture, whose picture is found nowhere else, is
    // asked about as a missing one.
    void damagedCarriedArchiveOpens_data() {
        QTest::addColumn<bool>("header");
        QTest::newRow("a packed byte turned over") << false;
        QTest::newRow("the archive's header") << true;
    }
    void damagedCarriedArchiveOpens() {
        QFETCH(bool, header);
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("pics")));
        const QString picture = Path(U("pics/木目.bmp"));
        QVERIFY(WriteFile(picture, Picture("BMP", Qt::darkYellow)));
        const int32_t top = Vxi_CreateChildParts(0);
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(top, model);
        const int32_t shape = Vxi_CreateShape(model, 2);
        const int32_t texture = Vxi_CreateTexture(vxb::EngineText(picture).c_str());
        QVERIFY(texture >= 0);
        QCOMPARE(Vxi_SetShapeTexture(model, shape, texture), 0);
        const QStringList scene = Signature();
        // Packed copies come from files this program reads but does not
        // write itself: the engine writes one here.
        const QString file = Path(QStringLiteral("packed.vxs"));
        constexpr int32_t kEmbedImages = 1, kPackImages = 4;
        QCOMPARE(Vxi_SaveFile(0, vxb::EngineText(file).c_str(), "", 0, kEmbedImages | kPackImages), 0);
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QByteArray bytes = ReadAll(file);
        const QByteArray carried = vxb::EngineText(U("木目.bmp")).c_str();
        const qsizetype archive = bytes.indexOf(carried) + carried.size() + 4;
        QVERIFY(archive > carried.size() + 4);
        QCOMPARE(bytes.mid(archive + 2, 3), QByteArray("-lh"));
        const qint32 size = qFromLittleEndian<qint32>(bytes.constData() + archive - 4);
        if (header) bytes.replace(archive, 7, QByteArray(7, '\0'));
        else bytes[archive + size - 8] = char(~bytes[archive + size - 8]);  // one packed byte turned over
        QVERIFY(WriteFile(file, bytes));
        QVERIFY(QFile::remove(picture));

        Plt::ScriptedMessageBoxes boxes;
        QString said, named;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            said = d.findChild<QLabel*>(QStringLiteral("MessageLabel"))->text();
            named = d.findChild<QLineEdit*>(QStringLiteral("FilenameText"))->text();
            d.findChild<QPushButton*>(QStringLiteral("DiscardCmd"))->click();
        }});
        FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t, int16_t) {
            c.folder = dir_->path() + u'/';
            c.fileName = QStringLiteral("packed.vxs");
            c.dataOffset = 0;
            return int16_t(1);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("OpenMenu"), -1));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("読み込みが終了しました"));
        QCOMPARE(Signature(), scene);
        QVERIFY2(boxes.asked().size() == 1, qPrintable(boxes.asked().value(1).text));
        const QString text = boxes.asked()[0].text;
        QVERIFY2(text.contains(U("埋め込み画像：ファイルに埋め込まれた「木目.bmp」は壊れているため")), qPrintable(text));
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(said, U("ビットマップファイルが見つかりません。"));
        QCOMPARE(named, U("木目.bmp"));
        QVERIFY(!TakenOut(U("木目.bmp")));
    }

    // A background or a sound of a part's action that cannot be opened
    // (found nowhere, a folder, a pipe, no read permission), and a sound the
    // file carries that cannot be taken out of it (a damaged archive or
    // archive header, text in place of the wave), in a scene opened or a
    // parts file read: the house opens, one box names the file and why and
    // says that the names are kept, nothing is asked, and the background
    // and the sound's event keep their names and switches. The sound form's
    // OK leaves an unchanged sound as it is. Saved, the house names them as
    // it read them, and opened again it still does.
    // Saved through File command `command` (1 save as, 2 the level as a
    // parts file) to `target`, carrying the pictures and sounds: true when
    // no box came up and the file holds the name kept of the background or
    // of the first part's first sound (a name the scene could not read,
    // carried for no file, so only the scene's record names it).
    bool SaveCarrying(const QString& target, int command) {
        vxb::EngineString name;
        int32_t on = 0, mode = 0;
        if (Vxi_GetSound(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), 0, &on, name.out()) != 0 ||
            name.bytes().isEmpty())
            Vxi_GetBackInfo(&on, &mode, name.out());
        Plt::ScriptedMessageBoxes boxes;
        const bool ran = SaveThroughFileDialog(target, 1, command);
        if (!boxes.asked().isEmpty()) qWarning("%s", qPrintable(boxes.asked()[0].text));
        // The name as the record keeps it: relative to the target's folder
        // when it lies below it.
        QByteArray kept = name.bytes();
        const QByteArray folder = vxb::EngineText(dir_->path() + u'/').c_str();
        if (kept.startsWith(folder)) kept = kept.mid(folder.size());
        return ran && boxes.asked().isEmpty() && !kept.isEmpty() && ReadAll(target).contains(kept);
    }

    void unreadSoundOrBackgroundKeepsItsName_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("fault");
        for (const char* road : {"sound", "background"})
            for (const char* fault : {"missing", "folder", "pipe", "no permission"})
                QTest::addRow("%s, %s", road, fault) << QString::fromLatin1(road) << QString::fromLatin1(fault);
        for (const char* road : {"carried sound", "carried sound, parts file"})
            for (const char* fault : {"packed byte", "archive header", "text"})
                QTest::addRow("%s, %s", road, fault) << QString::fromLatin1(road) << QString::fromLatin1(fault);
    }
    void unreadSoundOrBackgroundKeepsItsName() {
        QFETCH(QString, road);
        QFETCH(QString, fault);
        const bool background = road == QLatin1String("background"), carried = road.startsWith(QLatin1String("carried")),
                   parts = road.endsWith(QLatin1String("parts file"));
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("sounds")));
        // The background lies elsewhere: the scene names it by its whole
        // path; the sound beside the scene by its place there.
        QTemporaryDir elsewhere;
        const QString sound = Path(U("sounds/扉.wav")), backPicture = elsewhere.filePath(U("敷地.bmp"));
        QVERIFY(WriteFile(sound, Wave()));
        QVERIFY(WriteFile(backPicture, Picture("BMP", Qt::darkCyan)));

        // A box whose action sounds as it starts, or the view shows the
        // picture behind the scene.
        const int32_t top = Vxi_CreateChildParts(0);
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(top, model);
        Vxi_CreateShape(model, 2);
        if (background) {
            QCOMPARE(Vxi_SetBackImage(vxb::EngineText(backPicture).c_str()), 0);
        } else {
            QCOMPARE(Vxi_CreateNewAction(model), 0);
            QCOMPARE(Vxi_SetSoundSwitch(model, 1), 0);
            QCOMPARE(Vxi_SetSound(model, 0, 1, vxb::EngineText(sound).c_str()), 0);
        }
        const QStringList scene = Signature();
        const QString file = Path(parts ? QStringLiteral("annex.qvm") : QStringLiteral("plan.vxs"));
        if (carried) {
            // Packed copies come from files this program reads but does not
            // write itself: the engine writes the file here.
            constexpr int32_t kEmbedSounds = 2, kPackSounds = 8;
            const int32_t flags = kEmbedSounds | (fault == QLatin1String("text") ? 0 : kPackSounds);
            QCOMPARE(Vxi_SaveFile(parts ? top : 0, vxb::EngineText(file).c_str(), "", 0, flags), 0);
        } else {
            FileDialogs().qvFileInput = [&](QvFileRequest& r) {
                r.file = file;
                r.textureChoice = r.soundChoice = 0;
                return int16_t(1);
            };
            Plt::ScriptedMessageBoxes boxes;
            QCOMPARE(Mai_WriteQvFile(1), int16_t(0));
            QVERIFY(boxes.asked().isEmpty());
            FileDialogs().qvFileInput = nullptr;
        }
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QCOMPARE(Signature(), QStringList());

        // Opened (or read as parts) through the real commands, the file's
        // rights binding root too.
        const auto open = [&] {
            ScopedOwnerPermissions owner;
            if (parts) {
                FileDialogs().qvmFileSelect = [&](QvmFileChoice&, int16_t, int16_t) {
                    Mai_ReadQvFile(dir_->path() + u'/', QStringLiteral("annex.qvm"), 0);
                    return int16_t(2);
                };
                return Ui().commands().run(QStringLiteral("ReadQvMenu"), -1);
            }
            FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t, int16_t) {
                c.folder = dir_->path() + u'/';
                c.fileName = QStringLiteral("plan.vxs");
                c.dataOffset = fil::LeadingBitmapSize(file);
                return int16_t(1);
            };
            return Ui().commands().run(QStringLiteral("OpenMenu"), -1);
        };
        // Opened and saved once, the scene holds what an open makes of it:
        // saved again after the next open, it is the same.
        if (!carried) {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(open());
            QCOMPARE(Signature(), scene);
            QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 0));
            QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        }
        const QString faulty = background ? backPicture : sound;
        if (carried) {
            QByteArray bytes = ReadAll(file);
            const QByteArray name = vxb::EngineText(U("扉.wav")).c_str();
            const qsizetype at = bytes.indexOf(name) + name.size() + 4;
            QVERIFY(at > name.size() + 4);
            const qint32 size = qFromLittleEndian<qint32>(bytes.constData() + at - 4);
            if (fault == QLatin1String("text")) {
                QCOMPARE(bytes.mid(at, size), Wave());
                const QByteArray note = "This is no sound, only a note.\n";
                QByteArray sizeField(4, '\0');
                qToLittleEndian<qint32>(qint32(note.size()), sizeField.data());
                bytes.replace(at - 4, size + 4, sizeField + note);
            } else {
                QCOMPARE(bytes.mid(at + 2, 3), QByteArray("-lh"));
                if (fault == QLatin1String("archive header")) bytes.replace(at, 7, QByteArray(7, '\0'));
                else bytes[at + size - 8] = char(~bytes[at + size - 8]);
            }
            QVERIFY(WriteFile(file, bytes));
            QVERIFY(QFile::remove(sound));  // as on another machine
        } else if (fault == QLatin1String("no permission")) {
            QVERIFY(QFile::setPermissions(faulty, QFileDevice::WriteOwner));
        } else {
            QVERIFY(QFile::remove(faulty));
            if (fault == QLatin1String("folder")) QVERIFY(QDir().mkdir(faulty));
            if (fault == QLatin1String("pipe")) QCOMPARE(::mkfifo(QFile::encodeName(faulty).constData(), 0600), 0);
        }
        const QByteArray fileBytes = ReadAll(file);
        const int32_t offset = fil::LeadingBitmapSize(file);

        // The sound's event or the background: its switch and name.
        const auto kept = [&] {
            int32_t on = -1, mode = 0;
            vxb::EngineString name;
            if (background) Vxi_GetBackInfo(&on, &mode, name.out());
            else Vxi_GetSound(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), 0, &on, name.out());
            return QString::number(on) + u' ' + vxb::PathFromEngine(name.bytes());
        };
        // The scene names what lies beside it by its place there; a file
        // the engine wrote names the sound as it was given.
        const QString keptName = carried || background ? faulty : U("sounds/扉.wav");
        {
            Plt::ScriptedMessageBoxes boxes;
            Plt::ScriptedModalForms forms;
            QVERIFY(open());
            QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("読み込みが終了しました"));
            QCOMPARE(Signature(), scene);
            QCOMPARE(ReadAll(file), fileBytes);
            QCOMPARE(forms.shown(), 0);
            QVERIFY2(boxes.asked().size() == 1, qPrintable(boxes.asked().value(1).text));
            QCOMPARE(boxes.asked()[0].title, U("確認"));
            const QString text = boxes.asked()[0].text;
            const QString line =
                carried ? U("埋め込み効果音：ファイルに埋め込まれた「扉.wav」は壊れているため、取り出せませんでした。")
                        : (background ? U("背景画像：「") : U("効果音：「")) +
                              (fault == QLatin1String("missing") ? keptName : faulty) + U("」") + OpenFault(fault);
            QVERIFY2(text.contains(line), qPrintable(text));
            QCOMPARE(text.count(U("：")), 1);
            QVERIFY2(text.contains(U("背景画像と効果音は、ファイル名をそのまま残してあります。")), qPrintable(text));
            QVERIFY(!TakenOut(U("扉.wav")));
            QCOMPARE(kept(), U("1 ") + keptName);
        }
        if (!background) {
            // The sound form shows the name; OK leaves it as it is.
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                QCOMPARE(static_cast<SoundForm&>(d).fileNameText(0)->text(), keptName);
                d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
            }});
            SoundForm::SoundSet(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), 1);
            QCOMPARE(forms.shown(), 1);
            QCOMPARE(kept(), U("1 ") + keptName);
        }
        // The auto-save's writer goes without it too.
        {
            QString why;
            QCOMPARE(AutoSave().hooks.saveScene(Path(QStringLiteral("auto.vxs")), QString(), why, nullptr), 0);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        // The parts read, saved as a parts file, goes without it too.
        if (parts) {
            QVERIFY(SaveCarrying(Path(QStringLiteral("carrying.qvm")), 2));
            return;
        }

        // Saved, the scene names them as it read them: the same data
        // behind the thumbnail, but for the carried sound, which is carried
        // no more; the next open names them again.
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 0));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        }
        const QByteArray saved = ReadAll(file);
        if (!carried) QVERIFY(saved.mid(fil::LeadingBitmapSize(file)) == fileBytes.mid(offset));
        if (!carried) {
            QVERIFY(SaveCarrying(Path(QStringLiteral("carrying.vxs")), 1));
            QCOMPARE(g_mai.g_docPath, Path(QStringLiteral("carrying.vxs")));
        }
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        {
            Plt::ScriptedMessageBoxes boxes;
            Plt::ScriptedModalForms forms;
            QVERIFY(open());
            QCOMPARE(Signature(), scene);
            QCOMPARE(boxes.asked().size(), 1);
            const QString text = boxes.asked()[0].text;
            QVERIFY2(text.contains(background ? U("背景画像：「") : U("効果音：「")), qPrintable(text));
            QCOMPARE(kept(), U("1 ") + (carried ? U("sounds/扉.wav") : keptName));
        }
        if (background) {
            // The settings dialog shows the name kept, and looks at the file
            // without waiting on it (a pipe).
            QString shown;
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                shown = d.findChild<QLineEdit*>(QStringLiteral("FilenameText"))->text();
                d.findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
            }});
            auto* settings = w_->findChild<QAction*>(QStringLiteral("EnvMenu"));
            QVERIFY(settings && settings->isEnabled());
            settings->trigger();
            QCOMPARE(forms.shown(), 1);
            QCOMPARE(shown, keptName);
            QCOMPARE(kept(), U("1 ") + keptName);
        }
    }

    // A sound an action plays that is there but is no whole wave file
    // (empty, cut short, text, random bytes, samples of a kind that cannot
    // be played), in a scene opened or a parts file read: the house opens,
    // one box names the sound with what is wrong with it and says that the
    // names are kept, nothing is asked, and the sound keeps its path and its
    // switch. Saved, the house names it as it did; opened again, the box
    // names it again.
    void damagedSoundIsNamed_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("damage");
        for (const char* road : {"scene", "parts file"})
            for (const char* damage : {"empty", "cut", "text", "random bytes", "float samples"})
                QTest::addRow("%s, %s", road, damage) << QString::fromLatin1(road) << QString::fromLatin1(damage);
    }
    void damagedSoundIsNamed() {
        QFETCH(QString, road);
        QFETCH(QString, damage);
        const bool parts = road == QLatin1String("parts file");
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("sounds")));
        const QString sound = Path(U("sounds/扉.wav"));
        QVERIFY(WriteFile(sound, Wave()));
        const int32_t top = Vxi_CreateChildParts(0);
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(top, model);
        Vxi_CreateShape(model, 2);
        QCOMPARE(Vxi_CreateNewAction(model), 0);
        QCOMPARE(Vxi_SetSoundSwitch(model, 1), 0);
        QCOMPARE(Vxi_SetSound(model, 0, 1, vxb::EngineText(sound).c_str()), 0);
        if (parts) {
            g_sel.g_levelParts = top;
            QCOMPARE(Vxi_SetCurrentParts(top), 0);
        }
        const QStringList scene = Signature();
        const QString name = parts ? QStringLiteral("annex.qvm") : QStringLiteral("plan.vxs");
        const QString file = Path(name);
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            r.file = file;
            r.textureChoice = r.soundChoice = 0;
            return int16_t(1);
        };
        {
            Plt::ScriptedMessageBoxes boxes;
            QCOMPARE(Mai_WriteQvFile(parts ? 2 : 1), int16_t(0));
            QVERIFY(boxes.asked().isEmpty());
        }
        FileDialogs().qvFileInput = nullptr;
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));

        const QByteArray good = ReadAll(sound);
        QByteArray bytes;
        QString cause;
        if (damage == QLatin1String("empty")) {
            cause = U("は空のファイル（0 バイト）のため、開けません。");
        } else if (damage == QLatin1String("cut")) {
            bytes = good.left(good.size() - 20);  // the header whole, the samples cut short
            cause = U("は壊れているか途中で切れているため、効果音として読み込めません。");
        } else if (damage == QLatin1String("float samples")) {
            bytes = good;
            bytes[20] = 3;  // the format word: floating-point samples
            cause = U("は再生できない形式の WAVE 音声のため、効果音に使えません");
        } else {
            if (damage == QLatin1String("text")) {
                bytes = "This is no sound, only a note.\n";
            } else {
                bytes.resize(256);
                QRandomGenerator(77).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            }
            cause = U("は WAVE 形式の音声ではないため、効果音に使えません。");
        }
        const auto open = [&] {
            if (parts) {
                FileDialogs().qvmFileSelect = [&](QvmFileChoice&, int16_t, int16_t) {
                    Mai_ReadQvFile(dir_->path() + u'/', name, fil::LeadingBitmapSize(file));
                    return int16_t(2);
                };
                return Ui().commands().run(QStringLiteral("ReadQvMenu"), -1);
            }
            FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t, int16_t) {
                c.folder = dir_->path() + u'/';
                c.fileName = name;
                c.dataOffset = fil::LeadingBitmapSize(file);
                return int16_t(1);
            };
            return Ui().commands().run(QStringLiteral("OpenMenu"), -1);
        };
        const auto kept = [&] {
            int32_t on = -1;
            vxb::EngineString named;
            Vxi_GetSound(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), 0, &on, named.out());
            return QString::number(on) + u' ' + vxb::PathFromEngine(named.bytes());
        };
        // Opened and saved once, the scene holds what an open makes of it:
        // saved again after the next open, it is the same.
        if (!parts) {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(open());
            QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 0));
            QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        }
        QVERIFY(WriteFile(sound, bytes));
        const QByteArray fileBytes = ReadAll(file);
        const int32_t offset = fil::LeadingBitmapSize(file);

        const QString line = U("効果音：「") + sound + U("」") + cause;
        {
            Plt::ScriptedMessageBoxes boxes;
            Plt::ScriptedModalForms forms;
            QVERIFY(open());
            QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("読み込みが終了しました"));
            QCOMPARE(Signature(), scene);
            QCOMPARE(forms.shown(), 0);
            QVERIFY2(boxes.asked().size() == 1, qPrintable(boxes.asked().value(1).text));
            QCOMPARE(boxes.asked()[0].title, U("確認"));
            const QString text = boxes.asked()[0].text;
            QVERIFY2(text.contains(line), qPrintable(text));
            QCOMPARE(text.count(U("：")), 1);
            QVERIFY2(text.contains(U("背景画像と効果音は、ファイル名をそのまま残してあります。")), qPrintable(text));
            QCOMPARE(kept(), U("1 ") + sound);
        }
        // The sound form shows the name; OK leaves it as it is.
        {
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                QCOMPARE(static_cast<SoundForm&>(d).fileNameText(0)->text(), sound);
                d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
            }});
            SoundForm::SoundSet(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), 1);
            QCOMPARE(forms.shown(), 1);
            QCOMPARE(kept(), U("1 ") + sound);
        }
        if (parts) return;

        // Saved, the scene's data are those it was read from; the next open
        // names the sound again.
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 0));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        }
        QVERIFY(ReadAll(file).mid(fil::LeadingBitmapSize(file)) == fileBytes.mid(offset));
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        {
            Plt::ScriptedMessageBoxes boxes;
            Plt::ScriptedModalForms forms;
            QVERIFY(open());
            QCOMPARE(boxes.asked().size(), 1);
            QVERIFY2(boxes.asked()[0].text.contains(line), qPrintable(boxes.asked()[0].text));
            QCOMPARE(kept(), U("1 ") + sound);
        }
    }

    // The first sentence of the box after a load names the kinds of file it
    // lists: pictures (a texture's, the background), sounds, or both.
    void boxLeadNamesWhatItLists_data() {
        QTest::addColumn<bool>("texture");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("lead");
        const QString pictures = U("次の画像を読み込めなかったため、画像なしで読み込みました。"),
                      sounds = U("次の効果音を読み込めなかったため、効果音なしで読み込みました。"),
                      both = U("次の画像と効果音を読み込めなかったため、それらなしで読み込みました。");
        QTest::newRow("a texture's picture") << true << false << false << pictures;
        QTest::newRow("the background") << false << true << false << pictures;
        QTest::newRow("a texture's picture and the background") << true << true << false << pictures;
        QTest::newRow("a sound") << false << false << true << sounds;
        QTest::newRow("a texture's picture and a sound") << true << false << true << both;
        QTest::newRow("the background and a sound") << false << true << true << both;
        QTest::newRow("all three") << true << true << true << both;
    }
    void boxLeadNamesWhatItLists() {
        QFETCH(bool, texture);
        QFETCH(bool, background);
        QFETCH(bool, sound);
        QFETCH(QString, lead);
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("pics")));
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sounds")));
        const QString picture = Path(U("pics/木目.bmp")), backPicture = Path(U("pics/敷地.bmp")),
                      wave = Path(U("sounds/扉.wav"));
        QVERIFY(WriteFile(picture, Picture("BMP", Qt::darkYellow)));
        QVERIFY(WriteFile(backPicture, Picture("BMP", Qt::darkCyan)));
        QVERIFY(WriteFile(wave, Wave()));
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        const int32_t shape = Vxi_CreateShape(model, 2);
        const int32_t tex = Vxi_CreateTexture(vxb::EngineText(picture).c_str());
        QVERIFY(tex >= 0);
        QCOMPARE(Vxi_SetShapeTexture(model, shape, tex), 0);
        QCOMPARE(Vxi_CreateNewAction(model), 0);
        QCOMPARE(Vxi_SetSoundSwitch(model, 1), 0);
        QCOMPARE(Vxi_SetSound(model, 0, 1, vxb::EngineText(wave).c_str()), 0);
        QCOMPARE(Vxi_SetBackImage(vxb::EngineText(backPicture).c_str()), 0);
        const QString file = Path(QStringLiteral("plan.vxs"));
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            r.file = file;
            r.textureChoice = r.soundChoice = 0;
            return int16_t(1);
        };
        {
            Plt::ScriptedMessageBoxes boxes;
            QCOMPARE(Mai_WriteQvFile(1), int16_t(0));
            QVERIFY(boxes.asked().isEmpty());
        }
        FileDialogs().qvFileInput = nullptr;
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        if (texture) QVERIFY(WriteFile(picture, QByteArray()));
        if (background) QVERIFY(QFile::remove(backPicture));
        if (sound) QVERIFY(QFile::remove(wave));

        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms({[](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("DiscardCmd"))->click(); }});
        FileDialogs().qvmFileSelect = [&](QvmFileChoice& c, int16_t, int16_t) {
            c.folder = dir_->path() + u'/';
            c.fileName = QStringLiteral("plan.vxs");
            c.dataOffset = fil::LeadingBitmapSize(file);
            return int16_t(1);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("OpenMenu"), -1));
        QCOMPARE(forms.shown(), texture ? 1 : 0);
        QVERIFY2(boxes.asked().size() == 1, qPrintable(boxes.asked().value(1).text));
        const QString text = boxes.asked()[0].text;
        QVERIFY2(text.startsWith(lead + U("\n\n")), qPrintable(text));
        QCOMPARE(text.count(U("：")), int(texture) + int(background) + int(sound));
        QCOMPARE(text.contains(U("テクスチャ：「") + picture + U("」")), texture);
        QCOMPARE(text.contains(U("背景画像：「")), background);
        QCOMPARE(text.contains(U("効果音：「")), sound);
    }
};

QTEST_MAIN(UnreadPicturesTest)
#include "test_unread_pictures.moc"
