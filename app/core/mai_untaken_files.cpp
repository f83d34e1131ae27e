#include "core/mai_untaken_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/mai_file_support.h"
#include "core/mai_work_folder.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/folder_removal.h"
#include "platform/message_box.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

constexpr int32_t kCarriedPicture = 3, kCarriedSound = 4, kNotTakenOut = -11;

// A file a load read that still carries files the scene has not got.
struct Source {
    QString path;
    int fd = -1;  // open since the load: its bytes as they were
    int32_t offset = 0;
    off_t size = 0;
    timespec modified{};
    // The carried names not taken out yet.
    QStringList pictures, sounds;
    // Why they could not be taken out at the last try (a full sentence).
    QString cause;
    // The file changed since its load: they can never be taken out of it.
    bool lost = false;

    bool left() const { return !pictures.isEmpty() || !sounds.isEmpty(); }
};

std::vector<Source>& Sources() {
    static std::vector<Source> sources;
    return sources;
}

void Close(Source& s) {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
}

bool ChangedSinceLoad(const Source& s) {
    struct stat st {};
    if (::fstat(s.fd, &st) != 0) return true;
    return st.st_size != s.size || st.st_mtim.tv_sec != s.modified.tv_sec || st.st_mtim.tv_nsec != s.modified.tv_nsec;
}

// Takes out of `s` what is left in it into a new load folder, holds it and
// reads it into the scene; what stays is told by `s.cause`.
void TakeOut(Source& s) {
    if (s.lost || !s.left()) return;
    if (ChangedSinceLoad(s)) {
        s.lost = true;
        s.cause = U("「") + Shown(s.path) + U("」が、読み込んだ後で変更されたためです。");
        return;
    }
    int error = 0;
    const QString folder = fil::NewLoadFolder(error);
    if (folder.isEmpty()) {
        s.cause = fil::WorkFolderCause(error);
        return;
    }
    // Read through the descriptor held since the load: the file as it was,
    // whatever stands under its name now.
    const vxb::EnginePath into(folder), from(QStringLiteral("/proc/self/fd/") + QString::number(s.fd));
    int32_t r = -1;
    int writeError = 0;
    QStringList taken;
    {
        const vxb::QuietScope quiet;
        Vxi_SetSearchPath(0, 0, into.ok() ? into.c_str() : "");
        r = into.ok() ? Vxi_TakeOutCarriedFiles(from.c_str(), s.offset) : -11;
        if (r < 0) writeError = Vxi_GetLastWriteError();
        for (int32_t i = 0; r == 0; ++i) {
            vxb::EngineString name;
            int32_t kind = 0;
            if (Vxi_GetTakenOutFile(i, name.out(), &kind) != 0) break;
            const QString file = vxb::PathFromEngine(name.bytes());
            QStringList& left = kind == kCarriedSound ? s.sounds : s.pictures;
            // What the scene has got already (a file stood in for it) is
            // not taken again.
            if (left.removeAll(file) > 0) taken << file;
            else QFile::remove(folder + file);
        }
        if (!taken.isEmpty()) {
            Mai_HoldWorkFiles(folder, taken);
            Vxi_ReadUnreadFiles();
        }
        Vxi_DeleteSearchPath(0, 0);
    }
    if (r < 0) {
        Plt::RemoveFolderTree(folder);
        s.cause = writeError != 0 ? Utl_WriteFailureCause(QDir::cleanPath(folder), true, writeError)
                                  : U("「") + Shown(s.path) + U("」を読み込めなかったためです。");
        return;
    }
    QDir().rmdir(folder);
    if (s.left()) {
        // Not in the file any more as it was read: never to be had.
        s.lost = true;
        s.cause = U("「") + Shown(s.path) + U("」から読み込めなかったためです。");
    }
}

bool IsFileOf(const Source& s, const QString& target) {
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(s.path).absoluteFilePath()) return true;
    struct stat there {}, held {};
    return ::stat(QFile::encodeName(target).constData(), &there) == 0 && ::fstat(s.fd, &held) == 0 &&
           there.st_dev == held.st_dev && there.st_ino == held.st_ino;
}

// The names left in `s`, a line each after the kind they are of.
QString Lines(const Source& s) {
    QString lines;
    for (const QString& name : s.pictures) lines += U("\n埋め込み画像：") + name;
    for (const QString& name : s.sounds) lines += U("\n埋め込み効果音：") + name;
    return lines;
}

}  // namespace

int Mai_OpenLoadSource(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray local = vxb::LocalName(absolute).value_or(QFile::encodeName(absolute));
    return ::open(local.constData(), O_RDONLY | O_CLOEXEC);
}

void Mai_KeepUntakenFiles(int fd, const QString& path, int32_t offset) {
    Source s;
    s.path = path;
    s.fd = fd;
    s.offset = offset;
    for (int32_t i = 0;; ++i) {
        vxb::EngineString name, standIn;
        int32_t kind = 0, error = 0;
        if (Vxi_GetUnreadImage(i, name.out(), &kind, &error) != 0) break;
        if ((kind != kCarriedPicture && kind != kCarriedSound) || error != kNotTakenOut) continue;
        // A file of the same name that the scene found is what it uses.
        if (Vxi_GetUnreadImageStandIn(i, standIn.out()) == 0 && !standIn.bytes().isEmpty()) continue;
        (kind == kCarriedPicture ? s.pictures : s.sounds) << vxb::PathFromEngine(name.bytes());
    }
    struct stat st {};
    if (!s.left() || ::fstat(fd, &st) != 0) {
        Close(s);
        return;
    }
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.cause = fil::NothingTakenOutCause();
    Sources().push_back(std::move(s));
}

bool Mai_IsUntakenPicture(const QString& name) {
    for (const Source& s : Sources())
        if (s.pictures.contains(name)) return true;
    return false;
}

void Mai_TakeOutUntakenFiles() {
    for (Source& s : Sources()) TakeOut(s);
}

bool Mai_UntakenFilesLetSave(QWidget* parent, const QString& target) {
    for (Source& s : Sources()) {
        if (s.lost || !s.left() || !IsFileOf(s, target)) continue;
        // A folder may have become free since.
        TakeOut(s);
        if (s.lost || !s.left()) continue;
        Plt::ShowMessage(parent, U("確認"),
                         U("「") + Shown(target) + U("」を保存できませんでした。\n") +
                             U("このファイルに埋め込まれている次のファイルを取り出せないため、上書きするとそれらが失われます。\n") +
                             Lines(s) + U("\n\n取り出せないのは、") + s.cause + u'\n' +
                             U("一時フォルダを使えるようにしてから保存し直すか、「名前を付けて保存」で別のファイルに保存してください。"),
                         Plt::MsgIcon::Critical);
        return false;
    }
    return true;
}

void Mai_TellUntakenFilesNotCarried(QWidget* parent, const QString& target) {
    QString text;
    for (const Source& s : Sources()) {
        if (!s.left()) continue;
        text += U("\n\n「") + Shown(s.path) + U("」に埋め込まれていたもの：") + Lines(s) + U("\n取り出せなかったのは、") +
                s.cause;
        if (!s.lost) text += u'\n' + U("それらは「") + Shown(s.path) + U("」に残っています。");
    }
    if (text.isEmpty()) return;
    // Told once: what can never be had is let go.
    std::vector<Source>& sources = Sources();
    for (auto it = sources.begin(); it != sources.end();) {
        if (!it->lost) {
            ++it;
            continue;
        }
        Close(*it);
        it = sources.erase(it);
    }
    Plt::ShowMessage(parent, U("確認"),
                     U("「") + Shown(target) + U("」には、読み込んだファイルから取り出せなかった次のファイルを埋め込んでいません。") +
                         text,
                     Plt::MsgIcon::Warning);
}

void Mai_ReleaseUntakenFiles() {
    for (Source& s : Sources()) Close(s);
    Sources().clear();
}
