/*
 * Stops a process in its file opens through fanotify permission events. The constructor marks the
 * folder, the notifier calls read() when events arrive, and read() either keeps an event's
 * descriptor in `held_` or hands it to answer(). The kernel blocks each such open until its reply
 * is written, so the destructor releases what is still held.
 */
#include "support/open_hold.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <sys/fanotify.h>
#include <unistd.h>

OpenHold::OpenHold(const QString& folder, qint64 pid) : pid_(pid) {
    fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE);
    if (fd_ < 0) return;
    if (fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                      QFile::encodeName(folder).constData()) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &OpenHold::read);
}

OpenHold::~OpenHold() {
    if (fd_ < 0) return;
    // Comes before the close of `fd_`, since the replies are written to it.
    release();
    delete notifier_;
    ::close(fd_);
}

QString OpenHold::heldFile() const {
    if (held_.empty()) return QString();
    // An event's descriptor refers to the file being opened, so its link under /proc gives the
    // path.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + QString::number(held_.front()));
}

void OpenHold::release() {
    // Set for good: read() answers every later event at once.
    released_ = true;
    for (int fd : held_) answer(fd);
    held_.clear();
}

void OpenHold::read() {
    alignas(fanotify_event_metadata) char buffer[4096];
    // One read can bring several events, and the descriptor does not block, so the loop runs until
    // the queue is empty and the read fails.
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
        for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
            // An event without a file, such as a queue overflow, has a negative descriptor and
            // waits for no reply.
            if (event->fd < 0) continue;
            if (!released_ && event->pid == pid_) held_.push_back(event->fd);
            else answer(event->fd);
        }
    }
}

// Allows the open, then closes the descriptor the kernel made in this process for the event;
// without that each event would use one up.
void OpenHold::answer(int fd) {
    const fanotify_response response{fd, FAN_ALLOW};
    (void)!::write(fd_, &response, sizeof response);
    ::close(fd);
}
