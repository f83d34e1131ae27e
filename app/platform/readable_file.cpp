/*
 * Tells whether a path names a regular file that can be read, and opens such a file into a QFile.
 * Both functions get the system's name for the path from LocalName; the first sorts failures into
 * a FileFault, the second only says yes or no.
 */
#include "platform/readable_file.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/engine_path.h"

namespace vxb {

FileFault ReadableFileFault(const QString& path) {
    if (path.isEmpty()) return FileFault::Missing;
    int matches = 0;
    const std::optional<QByteArray> name = LocalName(path, &matches);
    if (!name) return matches > 1 ? FileFault::UnclearName : FileFault::Missing;
    struct stat info {};
    if (::stat(name->constData(), &info) != 0)
        return errno == EACCES ? FileFault::NoPermission : FileFault::Missing;
    if (S_ISDIR(info.st_mode)) return FileFault::Folder;
    // Must come before the open below, which could disturb a device or a pipe.
    if (!S_ISREG(info.st_mode)) return FileFault::NotRegular;
    // Opening a regular file never waits; it tells what access() may not
    // (access lists, a read-only mount of another user's file).
    const int fd = ::open(name->constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? FileFault::Missing : FileFault::NoPermission;
    ::close(fd);
    return info.st_size == 0 ? FileFault::Empty : FileFault::None;
}

bool OpenRegularFile(QFile& file, const QString& path) {
    const std::optional<QByteArray> name = LocalName(path);
    if (!name) return false;
    const int fd = ::open(name->constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    // Checks the descriptor, not the name, so the file tested is the one read. After success
    // `file` owns the descriptor and closes it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace vxb
