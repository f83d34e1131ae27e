#include "core/utl_readable_file.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>

#include "core/app_state.h"
#include "core/mai_file_support.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/readable_file.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

QString Utl_UnreadableFileText(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString quoted = U("「") + shown + U("」");
    switch (vxb::ReadableFileFault(path)) {
    case vxb::FileFault::None: return QString();
    case vxb::FileFault::Missing: return U("ファイル [") + shown + U("] は存在しません");
    case vxb::FileFault::Folder: return quoted + U("はフォルダです。開くファイルを指定してください。");
    case vxb::FileFault::NotRegular:
        return quoted + U("は通常のファイルではない（パイプや装置などの）ため、開けません。");
    case vxb::FileFault::NoPermission: return quoted + U("を読み込む権限がないため、開けません。");
    case vxb::FileFault::Empty: return quoted + U("は空のファイル（0 バイト）のため、開けません。");
    case vxb::FileFault::UnclearName:
        return quoted + U("は開けません。") + u'\n' +
               U("名前が UTF-8 でないファイルのうち、同じ名前に見えるものが同じフォルダに複数あるため、"
                 "どれを開くか決められません。ファイル名を付け直してください。");
    }
    return QString();
}

bool Utl_CheckReadableFile(QWidget* owner, const QString& path) {
    const QString text = Utl_UnreadableFileText(path);
    if (text.isEmpty()) return true;
    Plt::ShowMessage(owner, U("確認"), text, Plt::MsgIcon::Warning);
    return false;
}

namespace {

QString Quoted(const QString& path) { return U("「") + QDir::toNativeSeparators(path) + U("」"); }

QString DamagedPictureText(const QString& path) {
    return Quoted(path) + U("は壊れているか途中で切れているため、画像として読み込めません。");
}

// The first bytes of a picture: the file header (14 bytes) and the picture
// header's first fields; empty when the file cannot be opened.
QByteArray PictureHead(const QString& path) {
    QFile file;
    return vxb::OpenRegularFile(file, path) ? file.read(34) : QByteArray();
}

QString NoBmpText(const QString& path, const char* use) {
    return Quoted(path) + U("は BMP 形式の画像ではないため、") + U(use) + U("に使えません。");
}

}  // namespace

QString Utl_UnreadableTextureText(const QString& path) {
    if (QString text = Utl_UnreadableFileText(path); !text.isEmpty()) return text;
    const QString quoted = Quoted(path);
    const QString damaged = DamagedPictureText(path);
    const QByteArray head = PictureHead(path);
    if (head.isEmpty()) return Utl_UnreadableFileText(path);
    if (!head.startsWith("BM")) return NoBmpText(path, "テクスチャ");
    if (head.size() < 34) return damaged;
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    const int32_t width = qFromLittleEndian<qint32>(bytes + 18), height = qFromLittleEndian<qint32>(bytes + 22);
    const int bits = qFromLittleEndian<quint16>(bytes + 28);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 30);
    const bool bitCount = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (width <= 0 || height == 0 || !bitCount || compression > 6) return damaged;
    if (compression != 0) return quoted + U("は圧縮された BMP 画像のため、テクスチャに使えません。");
    if (bits != 4 && bits != 8 && bits != 24)
        return quoted + U("は ") + QString::number(bits) +
               U(" ビットの BMP 画像のため、テクスチャに使えません（使えるのは 4、8、24 ビットの画像です）。");
    // The engine reads the whole picture as a texture does, and lets it go.
    const vxb::EnginePath name(path);
    if (!name.ok()) return QString();
    int32_t texture = -1;
    {
        const vxb::QuietScope quiet;
        texture = Vxi_CreateTexture(name.c_str());
    }
    if (texture < 0) return damaged;
    Vxi_DeleteTexture(texture);
    return QString();
}

bool Utl_CheckTextureImage(QWidget* owner, const QString& path) {
    const QString text = Utl_UnreadableTextureText(path);
    if (text.isEmpty()) return true;
    Plt::ShowMessage(owner, U("確認"), text, Plt::MsgIcon::Warning);
    return false;
}

QString Utl_UnreadableBackgroundText(const QString& path) {
    if (QString text = Utl_UnreadableFileText(path); !text.isEmpty()) return text;
    const vxb::EnginePath name(path);
    if (!name.ok()) return QString();
    int32_t code = 0;
    {
        const vxb::QuietScope quiet;
        code = Vxi_CheckBackImage(name.c_str());
    }
    constexpr int32_t kCompressed = -2201, kBitCount = -2202, kSize = -2203, kNoMemory = -16;
    if (code >= 0) return QString();
    if (!PictureHead(path).startsWith("BM")) return NoBmpText(path, "背景画像");
    if (code == kCompressed) return Quoted(path) + U("は圧縮された BMP 画像のため、背景画像に使えません。");
    int32_t width = 0, height = 0, bits = 0, size = 0;
    {
        const vxb::QuietScope quiet;
        Vxi_GetBmpSize(name.c_str(), &width, &height, &bits, &size);
    }
    if (code == kBitCount)
        return Quoted(path) + U("は ") + QString::number(bits) +
               U(" ビットの BMP 画像のため、背景画像に使えません（使えるのは 1、4、8、24 ビットの画像です）。");
    if (code == kSize && width > 0 && height > 0)
        return Quoted(path) + U("は ") + QString::number(width) + U("×") + QString::number(height) +
               U(" ピクセルと大きすぎるため、背景画像に使えません。");
    if (code == kNoMemory) return Quoted(path) + U("を読み込むためのメモリが足りません。");
    return DamagedPictureText(path);
}

namespace {

// The format word of the first "fmt " chunk of a wave file whose head is
// `head` (chunks walked from its 12th byte), with its channels and bits per
// sample; false when the head holds no whole one.
bool WaveFormat(const QByteArray& head, quint16& format, quint16& channels, quint16& bits) {
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    for (qsizetype at = 12; at + 8 <= head.size();) {
        const quint32 size = qFromLittleEndian<quint32>(bytes + at + 4);
        const qsizetype body = at + 8;
        if (head.mid(at, 4) == "fmt ") {
            if (size < 16 || body + qsizetype(size) > head.size()) return false;
            format = qFromLittleEndian<quint16>(bytes + body);
            if (format == 0xFFFE && size >= 26) format = qFromLittleEndian<quint16>(bytes + body + 24);
            channels = qFromLittleEndian<quint16>(bytes + body + 2);
            bits = qFromLittleEndian<quint16>(bytes + body + 14);
            return true;
        }
        if (size > quint32(head.size())) return false;
        at = body + qsizetype(size) + qsizetype(size & 1);
    }
    return false;
}

}  // namespace

QString Utl_UnreadableSoundText(const QString& path) {
    if (QString text = Utl_UnreadableFileText(path); !text.isEmpty()) return text;
    QFile file;
    if (!vxb::OpenRegularFile(file, path)) return Utl_UnreadableFileText(path);
    const QByteArray head = file.read(4096);
    const QString quoted = Quoted(path);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return quoted + U("は WAVE 形式の音声ではないため、効果音に使えません。");
    quint16 format = 0, channels = 0, bits = 0;
    if (WaveFormat(head, format, channels, bits) &&
        (format != 1 || channels < 1 || channels > 8 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)))
        return quoted + U("は再生できない形式の WAVE 音声のため、効果音に使えません（使えるのは 8、16、24、32 "
                          "ビットの PCM 形式の音声です）。");
    return quoted + U("は壊れているか途中で切れているため、効果音として読み込めません。");
}

bool Utl_CheckBackgroundImage(QWidget* owner, const QString& path) {
    const QString text = Utl_UnreadableBackgroundText(path);
    if (text.isEmpty()) return true;
    Plt::ShowMessage(owner, U("確認"), text, Plt::MsgIcon::Warning);
    return false;
}

void Utl_ShowUnreadImages(QWidget* owner) {
    constexpr int32_t kTexture = 1, kBackground = 2, kCarried = 3, kCarriedSound = 4, kSound = 5;
    constexpr int32_t kFoundNowhere = -1, kNotTakenOut = -11, kNoMemory = -16, kDamaged = -2000;
    struct Unread {
        QString path, standIn;
        int32_t kind = 0, error = 0;
    };
    QList<Unread> unread;
    for (int32_t i = 0;; ++i) {
        vxb::EngineString name, standIn;
        Unread u;
        if (Vxi_GetUnreadImage(i, name.out(), &u.kind, &u.error) != 0) break;
        u.path = QDir::fromNativeSeparators(vxb::PathFromEngine(name.bytes()));
        if (Vxi_GetUnreadImageStandIn(i, standIn.out()) == 0 && !standIn.bytes().isEmpty())
            u.standIn = QDir::fromNativeSeparators(vxb::PathFromEngine(standIn.bytes()));
        unread << u;
    }
    // A sound found nowhere because the file carried it damaged is named
    // once, as the carried sound.
    QStringList carriedSounds;
    for (const Unread& u : unread)
        if (u.kind == kCarriedSound) carriedSounds << u.path;
    QString list, standIns;
    bool pictures = false, sounds = false, namesKept = false, notTakenOut = false, left = false;
    for (const Unread& u : unread) {
        const QString& path = u.path;
        if (u.kind == kCarried || u.kind == kCarriedSound) {
            // Not taken out for want of a temporary folder: the cause is
            // told once, below the list.
            const bool nowhere = u.error == kNotTakenOut;
            notTakenOut = notTakenOut || nowhere;
            const QString head = u'\n' + (u.kind == kCarried ? U("埋め込み画像") : U("埋め込み効果音")) +
                                 U("：ファイルに埋め込まれた「") + path;
            if (!u.standIn.isEmpty()) {
                // A file of its name was found: the scene uses that one.
                standIns += head + (nowhere ? U("」を取り出せなかったため") : U("」は壊れているため")) +
                            U("、代わりに「") + QDir::toNativeSeparators(u.standIn) + U("」を使いました。");
                continue;
            }
            left = left || nowhere;
            list += head + (nowhere ? U("」を取り出せませんでした。") : U("」は壊れているため、取り出せませんでした。"));
            (u.kind == kCarried ? pictures : sounds) = true;
            namesKept = namesKept || u.kind == kCarriedSound;
            continue;
        }
        const QString notFound = Quoted(path) + U("が見つかりません。");
        if (u.kind == kSound) {
            if (u.error == kFoundNowhere &&
                carriedSounds.contains(path.mid(path.lastIndexOf(u'/') + 1), Qt::CaseInsensitive))
                continue;
            QString why = u.error == kFoundNowhere ? notFound
                          : u.error == kDamaged    ? Utl_UnreadableSoundText(path)
                                                   : Utl_UnreadableFileText(path);
            // Readable now (put right since the load): it could not be opened
            // or read whole then.
            if (why.isEmpty())
                why = Quoted(path) + (u.error == kDamaged ? U("は壊れているか途中で切れているため、効果音として読み込めません。")
                                                          : U("を開けませんでした。"));
            // A carried sound lies in the work folder (in the folder of its
            // load) under its own name.
            if (fil::InWorkFolder(path))
                why.replace(Quoted(path), U("ファイルに埋め込まれた「") + path.mid(path.lastIndexOf(u'/') + 1) + U("」"));
            list += u'\n' + U("効果音：") + why;
            sounds = namesKept = true;
            continue;
        }
        QString why = u.error == kNoMemory        ? Quoted(path) + U("を読み込むためのメモリが足りません。")
                      : u.error == kFoundNowhere ? notFound
                      : u.kind == kTexture       ? Utl_UnreadableTextureText(path)
                                                 : Utl_UnreadableBackgroundText(path);
        // Read whole now (put right since the load): it was damaged then.
        if (why.isEmpty()) why = DamagedPictureText(path);
        // A carried picture lies in the work folder (in the folder of its
        // load) under its own name.
        if (fil::InWorkFolder(path))
            why.replace(Quoted(path), U("ファイルに埋め込まれた「") + path.mid(path.lastIndexOf(u'/') + 1) + U("」"));
        list += u'\n' + (u.kind == kTexture ? U("テクスチャ：") : U("背景画像：")) + why;
        pictures = true;
        namesKept = namesKept || u.kind == kBackground;
    }
    if (list.isEmpty() && standIns.isEmpty()) return;
    QString text;
    if (!list.isEmpty()) {
        text = (!sounds    ? U("次の画像を読み込めなかったため、画像なしで読み込みました。")
                : !pictures ? U("次の効果音を読み込めなかったため、効果音なしで読み込みました。")
                            : U("次の画像と効果音を読み込めなかったため、それらなしで読み込みました。")) +
               u'\n' + list;
    }
    // Carried files that gave way to files of their names on the disk: the
    // scene has those, and says where they are.
    if (!standIns.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                U("次の埋め込みファイルの代わりに、同じ名前のファイルを使って読み込みました。") + u'\n' + standIns;
    // The background and the sounds stay named in the scene: put back, they
    // are found again, and a save keeps them.
    if (namesKept) text += U("\n\n背景画像と効果音は、ファイル名をそのまま残してあります。");
    // Nothing was written anywhere else in its place.
    if (notTakenOut) text += U("\n\n埋め込まれたファイルを取り出せなかったのは、") + fil::NothingTakenOutCause();
    // What is left in the file goes with every save, and is taken out of
    // it by the saves.
    if (left)
        text += U("\n取り出せなかったファイルも、保存するときには読み込んだファイルから埋め込みます。"
                  "一時フォルダが使えるようになってから保存すると、取り出して表示します。");
    Plt::ShowMessage(owner, U("確認"), text, Plt::MsgIcon::Warning);
}
