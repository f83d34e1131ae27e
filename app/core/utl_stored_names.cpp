/*
 * Turns file names the user picked or typed into paths that the data can record. A path with an
 * unfit character is either refused with a box naming the character, or its file is linked or
 * copied under a fitting name into one folder of the user's data location. Typed names without a
 * folder are looked up beside the open document, then along the engine's two rows of search
 * folders. A nullopt result means the user has already been told why.
 */
#include "core/utl_stored_names.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <unistd.h>

#include "core/app_state.h"
#include "core/mai_file_support.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/readable_file.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

QString Utl_UnstorableNameText(const QString& path, const QString& character) {
    return QStringLiteral("「") + QDir::toNativeSeparators(path) + QStringLiteral("」は、文字「") + character +
           QStringLiteral("」を含むため、データに記録できません。") + u'\n' +
           QStringLiteral("この文字を含まない名前のファイルとフォルダをお使いください。");
}

bool Utl_CheckStoredName(QWidget* owner, const QString& path) {
    const QString character = vxb::UnfitCharacter(path);
    if (character.isEmpty()) return true;
    Plt::ShowMessage(owner, QStringLiteral("確認"), Utl_UnstorableNameText(path, character), Plt::MsgIcon::Warning);
    return false;
}

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The hash of a file's bytes (empty when it cannot be read).
QByteArray ContentHash(const QString& path) {
    QFile file;
    if (!vxb::OpenRegularFile(file, path)) return QByteArray();
    // A SHA-1 result has 20 bytes whatever the input, so an empty array can only mean that opening
    // or reading failed.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    return hash.addData(&file) ? hash.result() : QByteArray();
}

// Copies `source` to `target`, replaced only when written whole; 0, or the
// system's error number.
int CopyWhole(const QString& source, const QString& target) {
    QFile in;
    if (!vxb::OpenRegularFile(in, source)) return errno != 0 ? errno : EIO;
    return Utl_WriteFileFrom(in, target);
}

// Takes `source` in as `target`: a hard link where both lie on one file
// system and the system allows it, else a copy. 0, or the error number.
int TakeIn(const QString& source, const QString& target) {
    const std::optional<QByteArray> from = vxb::LocalName(source);
    // link() never replaces an existing target, and fails across file systems; the copy then takes
    // over.
    if (from && ::link(from->constData(), QFile::encodeName(target).constData()) == 0) return 0;
    // Clears the error left by link(), which CopyWhole could otherwise report as the reason the
    // source did not open.
    errno = 0;
    return CopyWhole(source, target);
}

}  // namespace

QString Utl_TakenInFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The closing slash is needed twice: Utl_StoredFile appends the bare file name, and
    // Utl_IsTakenIn's prefix test must not match a sibling such as "imported2".
    return base.isEmpty() ? QString() : base + QStringLiteral("/domora2/imported/");
}

bool Utl_IsTakenIn(const QString& path) {
    const QString folder = Utl_TakenInFolder();
    // Cleaning folds "..", so a path that only passes through the folder and leaves it again does
    // not count.
    return !folder.isEmpty() && QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(folder);
}

std::optional<QString> Utl_StoredFile(QWidget* owner, const QString& path) {
    if (vxb::UnfitCharacter(path).isEmpty()) return path;
    const QString folder = Utl_TakenInFolder();
    // Zeroed so that a number found after a failed hash comes from that attempt; with none set,
    // ENOENT stands in.
    errno = 0;
    const QByteArray hash = ContentHash(path);
    int error = hash.isEmpty() ? (errno != 0 ? errno : ENOENT) : 0;
    if (!error && (folder.isEmpty() || !QDir().mkpath(folder))) error = errno != 0 ? errno : EACCES;
    if (!error) {
        const QString name = path.section(u'/', -1);
        // A dot in first place starts no extension: ".bmp" is all stem.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot > 0 ? vxb::FittingText(name.mid(dot)) : QString();
        QString stem = vxb::FittingText(dot > 0 ? name.left(dot) : name);
        const QString tag = QString::fromLatin1(hash.toHex().left(8));
        // A name left with nothing of its own goes by its bytes alone.
        if (stem.count(u'_') == stem.size()) stem = tag;
        // With stem "a_b", extension ".bmp" and a hash starting 1f2e3d4c, this tries "a_b.bmp",
        // then "a_b-1f2e3d4c.bmp".
        for (const QString& candidate : {stem + extension, stem + u'-' + tag + extension}) {
            const QString target = folder + candidate;
            if (QFileInfo::exists(target)) {
                // The same bytes are already there, so taking a file in again reuses the earlier
                // one.
                if (ContentHash(target) == hash) return target;
                continue;
            }
            error = TakeIn(path, target);
            if (!error) return target;
            // A failed link and copy ends the search, keeping its error for the box.
            break;
        }
        // Still zero only when both names are held by files with other contents.
        if (!error) error = EEXIST;
    }
    Plt::ShowMessage(owner, U("確認"),
                     U("「") + QDir::toNativeSeparators(path) + U("」を取り込めませんでした。") + u'\n' +
                         U("取り込み先：") + QDir::toNativeSeparators(folder) + u'\n' +
                         Utl_SystemErrorText(error),
                     Plt::MsgIcon::Warning);
    return std::nullopt;
}

QString Utl_TypedFile(const QString& typed) {
    // Returned without checking that the file exists; only relative names are searched for.
    if (typed.isEmpty() || QDir::isAbsolutePath(typed)) return typed;
    QStringList folders;
    if (!g_mai.g_docPath.isEmpty()) folders << fil::SceneFolderOf(g_mai.g_docPath);
    for (int32_t row = 0; row < 2; ++row) {
        const int32_t count = Vxi_GetSearchPathNum(row);
        for (int32_t i = 0; i < count; ++i) {
            vxb::EngineString folder;
            if (Vxi_GetSearchPath(row, i, folder.out()) == 0 && !folder.bytes().isEmpty())
                folders << vxb::PathFromEngine(folder.bytes());
        }
    }
    for (const QString& folder : folders) {
        // A folder named relative to nothing would be the start folder.
        if (folder.isEmpty() || QDir::isRelativePath(folder)) continue;
        const QString path = QDir::cleanPath(QDir(folder).filePath(typed));
        // The first hit wins, so the document's folder goes before the search folders.
        if (QFileInfo::exists(path)) return path;
    }
    return QString();
}

std::optional<QString> Utl_FindTypedFile(QWidget* owner, const QString& typed) {
    const QString path = Utl_TypedFile(typed);
    // An empty path means "not found" only if something was typed; an empty box passes through
    // without a message.
    if (!path.isEmpty() || typed.isEmpty()) return path;
    const char* where = g_mai.g_docPath.isEmpty() ? "ファイル検索パスのフォルダ"
                                                  : "データと同じフォルダと、ファイル検索パスのフォルダ";
    Plt::ShowMessage(owner, U("確認"),
                     U("「") + QDir::toNativeSeparators(typed) + U("」が見付かりません。") + u'\n' +
                         U("フォルダから指定していないファイル名は、") + U(where) + U("から探します。"),
                     Plt::MsgIcon::Warning);
    return std::nullopt;
}

void Utl_NameAfterFile(int32_t parts, const QString& path) {
    const vxb::EngineText name(vxb::FittingText(path.section(u'/', -1)));
    if (!name.ok()) return;
    Vxi_SetPartsName(parts, name.c_str());
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    // A negative index means there is no model to name, and only the part gets the file's name,
    // extension included.
    if (model >= 0) Vxi_SetModelName(model, name.c_str());
}
