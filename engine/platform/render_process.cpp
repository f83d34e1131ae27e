#include "platform/render_process.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

constexpr char kLockName[] = "TarvellaRender.lock";

// The private folder used without XDG_RUNTIME_DIR.
std::string FallbackFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    return base + "/TarvellaRender-" + std::to_string(static_cast<unsigned long>(geteuid()));
}

// A real folder (no link) of this user that nobody else may enter.
bool PrivateFolder(const std::string& folder) {
    struct stat st;
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

std::string RenderLockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/" + kLockName;
    return FallbackFolder() + "/" + kLockName;
}

bool RenderProcessRunning() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!(runtime && runtime[0] == '/') && !PrivateFolder(FallbackFolder())) return false;
    const std::string path = RenderLockPath();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    bool running = false;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A shared lock is refused only while someone holds the exclusive
        // one; two engines testing at once do not disturb each other.
        int rc;
        do {
            rc = flock(fd, LOCK_SH | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0)
            flock(fd, LOCK_UN);
        else
            running = errno == EWOULDBLOCK;
    }
    close(fd);
    return running;
}

}  // namespace vx
