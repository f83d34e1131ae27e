#include "platform/folder_removal.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plt {

namespace {

// The mount a descriptor's file lies on: the system's mount id (statx, else
// the mnt_id line of /proc/self/fdinfo); false when neither tells.
bool MountOf(int fd, uint64_t& id) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
        id = sx.stx_mnt_id;
        return true;
    }
    const std::string info = "/proc/self/fdinfo/" + std::to_string(fd);
    const int in = ::open(info.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char text[1024];
    const ssize_t n = ::read(in, text, sizeof text - 1);
    ::close(in);
    if (n <= 0) return false;
    text[n] = 0;
    const char* at = std::strstr(text, "\nmnt_id:");
    if (!at) return false;
    char* end = nullptr;
    id = std::strtoull(at + 8, &end, 10);
    return end != at + 8;
}

// True when the folder open as `inner` lies on the mount of the folder open
// as `outer` (it is no mount point); false when either cannot be told.
bool SameMount(int outer, int inner) {
    uint64_t a = 0, b = 0;
    return MountOf(outer, a) && MountOf(inner, b) && a == b;
}

bool RemoveEntry(int parentFd, const char* name, bool folderOnly);

// Empties the folder open as `fd`; true when it is empty afterwards.
bool EmptyFolder(int fd) {
    const int scanFd = ::dup(fd);
    DIR* dir = scanFd >= 0 ? ::fdopendir(scanFd) : nullptr;
    if (!dir) {
        if (scanFd >= 0) ::close(scanFd);
        return false;
    }
    bool empty = true;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!RemoveEntry(fd, e->d_name, false)) empty = false;
    }
    ::closedir(dir);
    return empty;
}

// Removes the entry `name` of the folder open as `parentFd` (a folder with
// what is in it, unless it is on another mount); with `folderOnly`, only a
// real folder. True when nothing stands under the name afterwards.
bool RemoveEntry(int parentFd, const char* name, bool folderOnly) {
    struct stat st;
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return !folderOnly && (::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT);
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A folder that cannot be read goes only when it is empty; a mount
        // point never does (the system refuses).
        return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
    }
    const bool gone = SameMount(parentFd, fd) && EmptyFolder(fd) && ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
    ::close(fd);
    return gone;
}

}  // namespace

bool RemoveFolderTreeAt(int parentFd, const char* name) {
    if (parentFd < 0 || !name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
        std::strchr(name, '/'))
        return false;
    return RemoveEntry(parentFd, name, true);
}

bool RemoveFolderTree(const QString& path) {
    QByteArray name = QFile::encodeName(path);
    while (name.size() > 1 && name.endsWith('/')) name.chop(1);
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    const QByteArray last = name.mid(slash + 1);
    const int parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return errno == ENOENT;
    const bool gone = RemoveFolderTreeAt(parentFd, last.constData());
    ::close(parentFd);
    return gone;
}

}  // namespace Plt
