/*
 * Runs outside programs through the shell for tests, and can cap the size of files the process
 * writes. The tool and reader checks rest on RunTool's exit status alone.
 */
#include "support/run_tool.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool HaveTool(const char* name) {
    return RunTool(std::string("command -v ") + ShellQuote(name) + " >/dev/null 2>&1") == 0;
}

bool ReadersRequired() {
    const char* v = std::getenv("VX_READERS_REQUIRED");
    return v && std::strcmp(v, "1") == 0;
}

bool HaveReader(const char* name) {
    if (HaveTool(name)) return true;
    if (ReadersRequired()) ADD_FAILURE() << name << " is not installed (scripts/setup installs it)";
    return false;
}

int RunTool(const std::string& command, std::string* output, bool withStderr) {
    std::string line = command + (withStderr ? " 2>&1" : "");
    FILE* p = ::popen(line.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::size_t n;
    // The pipe is drained even when no output is wanted, since a tool could block on a full pipe.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        if (output) output->append(buf, n);
    int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // it's becomes 'it'\''s': close the quotes, add an escaped quote, open them again.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // With the signal ignored, an oversized write returns an error instead of ending the process.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old_;
    // Only the soft limit changes, so the destructor can raise it again without privileges.
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}
