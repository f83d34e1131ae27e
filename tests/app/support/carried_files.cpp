/*
 * Makes small pictures and sounds, reads and swaps the files carried inside a scene file, and
 * drives the program to open, save and import such files. A carried file is stored as name length,
 * name, size and bytes, the numbers being 32-bit little-endian, and CarriedAt gives the offset of
 * the bytes on which the other lookups rest. The functions that ask the engine instead follow the
 * file name it reports and read that file from disk.
 */
#include "support/carried_files.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/mai_file_support.h"
#include "core/mai_shared.h"
#include "mainwindow/mai_file.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "support/file_bytes.h"
#include "support/wave_file.h"
#include "vxeng_api.h"

QByteArray Bitmap(QColor colour, int side) {
    QImage picture(side, side, QImage::Format_RGB888);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes;
}

QList<QByteArray> Pictures(int count) {
    QList<QByteArray> pictures;
    // Red repeats after 256 pictures and green then steps by 100, so the colours differ: picture 0
    // is (0, 40, 200) and picture 256 is (0, 140, 144). Green leaves its range at picture 768, so
    // `count` may be at most 768.
    for (int i = 0; i < count; ++i) pictures << Bitmap(QColor(i % 256, 40 + (i / 256) * 100, 200 - i % 100));
    return pictures;
}

QByteArray Sound(int period) {
    QByteArray samples;
    // Each level lasts `period` samples, half a full wave: with 10, samples 0 to 9 are 68 and 10
    // to 19 are 188. `period` must not be zero.
    for (int i = 0; i < 800; ++i) samples += char(128 + ((i / period) % 2 ? 60 : -60));
    return WaveFile(samples);
}

namespace {

// The 32-bit little-endian bytes of `v`, as scene files store numbers.
QByteArray Le32(qint32 v) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(v, bytes.data());
    return bytes;
}

}  // namespace

qsizetype CarriedAt(const QByteArray& file, const QByteArray& name) {
    // The length is searched for together with the name, so a longer name ending in the same
    // letters does not match. For a five-letter name found at 100, the size is at 109 and the
    // bytes start at 113.
    const qsizetype entry = file.indexOf(Le32(qint32(name.size())) + name);
    return entry < 0 ? -1 : entry + 4 + name.size() + 4;
}

QByteArray CarriedBytes(const QByteArray& file, const QByteArray& name) {
    const qsizetype at = CarriedAt(file, name);
    return at < 0 ? QByteArray("<none>") : file.mid(at, qFromLittleEndian<qint32>(file.constData() + at - 4));
}

QByteArray WithCarried(QByteArray file, const QByteArray& name, const QByteArray& bytes) {
    const qsizetype at = CarriedAt(file, name);
    if (at < 0) return file;
    const qint32 size = qFromLittleEndian<qint32>(file.constData() + at - 4);
    // Size and bytes are replaced together, so the entry still reads correctly when the new
    // content has another length.
    return file.replace(at - 4, 4 + size, Le32(qint32(bytes.size())) + bytes);
}

QMap<QString, QByteArray> RenderFilePictures(const QString& file) {
    QMap<QString, QByteArray> pictures;
    const QByteArray bytes = ReadAll(file);
    if (!bytes.startsWith("#RAY") || bytes.size() < 16) return pictures;
    const auto number = [&bytes](qsizetype at) {
        int32_t v = -1;
        // Copying the bytes allows unaligned offsets, and a number that would run past the end
        // reads as -1.
        if (at >= 0 && at + 4 <= bytes.size()) std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    };
    const int32_t count = number(12);
    qsizetype at = 16;
    for (int32_t i = 0; i < count && at < bytes.size(); ++i) {
        const int32_t nameLength = number(at);
        const QString name = QString::fromLatin1(bytes.mid(at + 4, nameLength));
        at += 4 + nameLength;
        const int32_t size = number(at);
        const QByteArray archive = bytes.mid(at + 4, size);
        at += 4 + size;
        // Each archive gets its own folder, deleted at the end of the pass, so the picture is read
        // before then.
        QTemporaryDir unpacked;
        const QString packed = unpacked.filePath(QStringLiteral("archive.lzh"));
        bool ok = WriteFile(packed, archive);
        if (ok) {
            QProcess lhasa;
            lhasa.start(QStringLiteral("lhasa"), {QStringLiteral("xqw=") + unpacked.path(), packed});
            ok = lhasa.waitForFinished(120000) && lhasa.exitStatus() == QProcess::NormalExit && lhasa.exitCode() == 0;
        }
        // A failed unpacking still enters the name, with empty bytes, so the map shows which
        // picture failed.
        pictures.insert(name, ok ? ReadAll(unpacked.filePath(name)) : QByteArray());
    }
    return pictures;
}

int32_t ModelOfChild(int32_t child) {
    int32_t parts = Vxi_GetChildPartsIndex(0, child);
    // Goes down through first children until a part has a model; a branch without one ends in -1.
    while (parts >= 0 && Vxi_GetPartsModelIndex(parts) < 0 && Vxi_GetChildPartsNum(parts) > 0)
        parts = Vxi_GetChildPartsIndex(parts, 0);
    return parts >= 0 ? Vxi_GetPartsModelIndex(parts) : -1;
}

QByteArray PictureOf(int32_t child, int32_t shape) {
    vxb::EngineString name;
    if (Vxi_GetTextureFilename(Vxi_GetShapeTexture(ModelOfChild(child), shape), name.out()) < 0) return "<none>";
    return ReadAll(vxb::PathFromEngine(name.bytes()));
}

QByteArray SoundOf(int32_t child) {
    int32_t on = 0;
    vxb::EngineString name;
    // A sound that is switched off counts as none, even if a name is set.
    if (Vxi_GetSound(ModelOfChild(child), 0, &on, name.out()) < 0 || on == 0) return "<none>";
    return ReadAll(vxb::PathFromEngine(name.bytes()));
}

void Open(const QString& file, int16_t kind) {
    g_mai.g_docModified = 0;
    g_maiHooks.openFileByPath(file, kind);
}

bool MakeBox(const QString& picture, const QString& sound) {
    g_mai.g_docModified = 0;
    // The box is built only in a scene that the command has left without parts.
    if (!Ui().commands().run(QStringLiteral("InitMenu"), -1) || Vxi_GetChildPartsNum(0) != 0) return false;
    const int32_t texture = Vxi_CreateTexture(vxb::EnginePath(picture).c_str());
    const int32_t model = Vxi_CreateModel();
    Vxi_CreateShape(model, 2);
    Vxi_AddModel(Vxi_CreateChildParts(0), model);
    if (texture < 0 || Vxi_SetShapeTexture(model, 0, texture) != 0) return false;
    Vxi_CalcShapeTexture(model, 0);
    if (!sound.isEmpty() &&
        (Vxi_CreateNewAction(model) != 0 || Vxi_SetSoundSwitch(model, 1) != 0 ||
         Vxi_SetSound(model, 0, 1, vxb::EnginePath(sound).c_str()) != 0))
        return false;
    Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
    Drw_RedrawAll();
    g_mai.g_docModified = 1;
    return true;
}

bool SaveThroughFileDialog(const QString& file, int16_t choice, int command) {
    FileDialogs().qvFileInput = [file, choice](QvFileRequest& r) {
        r.file = file;
        r.textureChoice = r.soundChoice = choice;
        return int16_t(1);
    };
    const bool ran = Ui().commands().run(QStringLiteral("WriteMenu"), command);
    // The answer is removed so that later file dialogs do not receive it.
    FileDialogs().qvFileInput = nullptr;
    return ran;
}

bool Import(const QString& file) {
    FileDialogs().qvmFileSelect = [file](QvmFileChoice&, int16_t, int16_t) {
        // The file is read inside the dialog's replacement, while the menu command is still
        // running.
        Mai_ReadQvFile(fil::FolderOf(file), fil::NameOf(file), fil::LeadingBitmapSize(file));
        return int16_t(2);
    };
    const bool ran = Ui().commands().run(QStringLiteral("ReadQvMenu"), -1);
    FileDialogs().qvmFileSelect = nullptr;
    return ran;
}
