#include "platform/render_process.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

std::string RenderLockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/TarvellaRender.lock";
    return "/tmp/TarvellaRender-" + std::to_string(static_cast<unsigned long>(getuid())) + ".lock";
}

bool RenderProcessRunning() {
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
