// Outside programs that check the engine's files (ImageMagick, ffmpeg), and
// a limit on the size of files written, to make writes fail.
#ifndef VX_TESTS_RUN_TOOL_H
#define VX_TESTS_RUN_TOOL_H

#include <sys/resource.h>

#include <string>

// True when the program is found on the PATH.
bool HaveTool(const char* name);
// Runs a shell command line, collecting its standard output (standard error
// too when `withStderr`); answers the exit status, -1 when it did not exit.
int RunTool(const std::string& command, std::string* output = nullptr, bool withStderr = false);
// 'text' quoted for the shell.
std::string ShellQuote(const std::string& text);

// True where scripts/setup installs every outside reader (the test
// environment says so): a missing reader is then a fault of the machine,
// reported as a failure rather than a skipped check.
bool ReadersRequired();

// True when the reader is found; otherwise false, after a failure of the
// running test where the readers are required.
bool HaveReader(const char* name);

// Ends the test when a program it needs is missing: failed where the
// readers are required, skipped elsewhere.
#define VX_REQUIRE_TOOL(name)                                                                   \
    if (!HaveTool(name)) {                                                                      \
        if (ReadersRequired()) FAIL() << name << " is not installed (scripts/setup installs it)"; \
        GTEST_SKIP() << name << " is not installed";                                            \
    }

// Makes writes beyond `bytes` fail (EFBIG) while it lives.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_;
    void (*oldHandler_)(int);
};

#endif
