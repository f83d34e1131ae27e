#include "core/mai_untaken_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/mai_file_support.h"
#include "core/mai_work_folder.h"
#include "platform/engine_path.h"
#include "platform/folder_removal.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace {

constexpr int32_t kCarriedPicture = 3, kCarriedSound = 4, kNotTakenOut = -11;

// A file a load read that owns files the scene has only through it.
struct Source {
    int fd = -1;  // open since the load: its bytes as they were
    // The name the engine knows it by as their owner.
    QByteArray carrier;
    // The folder what was not taken out is named in, and the carried names
    // (pictures, sounds) not taken out yet.
    QString folder;
    QStringList pictures, sounds;
    // Its owners no longer hold them as they were: never to be taken out.
    bool lost = false;

    bool left() const { return !lost && (!pictures.isEmpty() || !sounds.isEmpty()); }
};

std::vector<Source>& Sources() {
    static std::vector<Source> sources;
    return sources;
}

void Close(Source& s) {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
}

// Takes out of `s` what is left in it into a new load folder, holds it and
// reads exactly those names into the scene; what the folder cannot take
// stays to be taken out at the next try.
void TakeOut(Source& s) {
    if (!s.left()) return;
    int error = 0;
    const QString folder = fil::NewLoadFolder(error);
    if (folder.isEmpty()) return;
    const vxb::EnginePath into(folder);
    int32_t r = -1;
    QStringList taken;
    {
        const vxb::QuietScope quiet;
        r = into.ok() ? Vxi_TakeOutOwnedFiles(s.carrier.constData(), into.c_str()) : -11;
        for (int32_t i = 0;; ++i) {
            vxb::EngineString name;
            int32_t kind = 0;
            if (Vxi_GetTakenOutFile(i, name.out(), &kind) != 0) break;
            const QString file = vxb::PathFromEngine(name.bytes());
            (kind == kCarriedSound ? s.sounds : s.pictures).removeAll(file);
            taken << file;
        }
    }
    if (!taken.isEmpty()) Mai_HoldWorkFiles(folder, taken);
    else QDir().rmdir(folder);
    if (r < 0) return;
    // Not in the file any more as it was read: never to be had.
    if (s.left()) s.lost = true;
}

}  // namespace

int Mai_OpenLoadSource(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray local = vxb::LocalName(absolute).value_or(QFile::encodeName(absolute));
    return ::open(local.constData(), O_RDONLY | O_CLOEXEC);
}

QString Mai_UntakenFolder() {
    static int serial = 0;
    int none = 0;
    QString base = vxb::EngineTempFolder(&none);
    if (base.isEmpty()) base = QDir::tempPath();
    const QString head = base + u'/' + QLatin1String(kWorkFolderPrefix) +
                         QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-untaken-");
    for (;;) {
        const QString folder = head + QString::number(++serial) + u'/';
        struct stat st {};
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 && errno == ENOENT) return folder;
    }
}

void Mai_KeepLoadSource(int fd, const QString& path, int32_t offset, const QString& untaken, bool unheld) {
    Source s;
    s.fd = fd;
    s.folder = untaken;
    for (int32_t i = 0;; ++i) {
        vxb::EngineString name, standIn;
        int32_t kind = 0, error = 0;
        if (Vxi_GetUnreadImage(i, name.out(), &kind, &error) != 0) break;
        if ((kind != kCarriedPicture && kind != kCarriedSound) || error != kNotTakenOut) continue;
        // A file of the same name that the scene found is what it uses.
        if (Vxi_GetUnreadImageStandIn(i, standIn.out()) == 0 && !standIn.bytes().isEmpty()) continue;
        (kind == kCarriedPicture ? s.pictures : s.sounds) << vxb::PathFromEngine(name.bytes());
    }
    // Kept open while the scene has files only through it.
    const bool held = fd >= 0 && (s.left() || unheld);
    if (held) {
        s.carrier = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    } else {
        Close(s);
        s.carrier = vxb::EnginePath(QFileInfo(path).absoluteFilePath()).bytes();
    }
    if (!s.carrier.isEmpty()) Vxi_OwnTakenOutFiles(s.carrier.constData(), offset);
    if (held) Sources().push_back(std::move(s));
}

bool Mai_IsUntakenPicture(const QString& name) {
    for (const Source& s : Sources())
        if (!s.folder.isEmpty() && name.startsWith(s.folder) && s.pictures.contains(fil::NameOf(name))) return true;
    return false;
}

QStringList Mai_UntakenFolders() {
    QStringList folders;
    for (const Source& s : Sources())
        if (!s.folder.isEmpty()) folders << s.folder;
    return folders;
}

void Mai_TakeOutUntakenFiles() {
    for (Source& s : Sources()) TakeOut(s);
}

void Mai_ReleaseUntakenFiles() {
    for (Source& s : Sources()) Close(s);
    Sources().clear();
}
