// A folder of a benchmark's own for the files it writes: made in $TMPDIR
// (else /tmp) and removed, with everything in it, when the benchmark ends,
// whichever way it got there (an error, a skipped case). A child process
// the benchmark forks leaves it alone.
#ifndef VX_BENCH_BENCH_TEMP_H
#define VX_BENCH_BENCH_TEMP_H

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

class ScratchFolder {
public:
    explicit ScratchFolder(const char* stem) : m_owner(::getpid()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + ".XXXXXX";
        if (::mkdtemp(pattern.data())) m_path = pattern;
        else std::perror(pattern.c_str());
    }
    ~ScratchFolder() {
        if (m_path.empty() || ::getpid() != m_owner) return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& path() const { return m_path; }

private:
    pid_t m_owner;
    std::string m_path;
};

// The benchmark's folder (named after the program), made when first asked
// for; the program ends when it cannot be made.
inline const std::string& Scratch() {
    static const ScratchFolder folder(program_invocation_short_name);
    if (folder.path().empty()) std::exit(1);
    return folder.path();
}

}  // namespace bench

#endif
