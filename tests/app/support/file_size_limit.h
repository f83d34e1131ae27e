// A limit on the size of the files this process writes, for a test of a
// write the system refuses (EFBIG).
#ifndef DOMORA2_TESTS_FILE_SIZE_LIMIT_H
#define DOMORA2_TESTS_FILE_SIZE_LIMIT_H

#include <csignal>

#include <sys/resource.h>

// Writes of this process beyond `bytes` are refused (EFBIG) while it
// lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

#endif
