/*
 * Turns a path into a blocking descriptor of a regular file and builds a stream opener and a
 * whole-file reader on top of it. Both go through OpenRegularForReading, so its file type check
 * holds for them too. The caller closes the descriptor or stream it gets, while ReadRegularFile
 * closes its own.
 */
#include "platform/open_file.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

int OpenRegularForReading(const char* nativePath) {
    if (!nativePath || !*nativePath) {
        errno = ENOENT;
        return -1;
    }
    int fd;
    do {
        fd = ::open(nativePath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENOENT;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // close() may change errno, so the fcntl error is put aside and restored for the caller.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

std::FILE* FopenRegularForReading(const std::string& nativePath, const char* mode) {
    const int fd = OpenRegularForReading(nativePath);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, mode ? mode : "rb");
    // A failed fdopen leaves the descriptor open; after success fclose on the stream closes it.
    if (!f) ::close(fd);
    return f;
}

bool ReadRegularFile(const std::string& nativePath, std::string& out, std::size_t maxBytes) {
    out.clear();
    const int fd = OpenRegularForReading(nativePath);
    if (fd < 0) return false;
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // Tested before the append, so `out` never exceeds maxBytes: with a limit of 100000, a
        // first block of 65536 fits and a second full one fails the read.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            ok = false;
            break;
        }
        try {
            out.append(buf, static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

}  // namespace vx
