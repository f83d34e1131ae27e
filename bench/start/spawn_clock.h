// Starting programs and timing them, for the start-up benchmarks: a child
// started with posix_spawn (no shell) and its environment, the time from
// the spawn to its end or to the moment it reports on a pipe, and medians.
#ifndef VX_BENCH_SPAWN_CLOCK_H
#define VX_BENCH_SPAWN_CLOCK_H

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace vxbench {

inline int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000LL + t.tv_nsec;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// This process's environment with `set` put over it (an empty value
// removes the variable).
inline std::vector<std::string> Environment(const std::map<std::string, std::string>& set) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!set.count(name)) out.push_back(entry);
    }
    for (const auto& [name, value] : set)
        if (!value.empty()) out.push_back(name + "=" + value);
    return out;
}

inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
    return pid;
}

struct Run {
    bool ok = false;
    double wallMs = 0;  // spawn to end (or to the report)
    double cpuMs = 0;   // user + system time of the child, to its end
};

// Starts the program and waits for its end.
inline Run TimeToExit(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Run r;
    const int64_t start = NowNs();
    const pid_t pid = Spawn(argv, env);
    if (pid < 0) return r;
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid) return r;
    r.wallMs = double(NowNs() - start) / 1e6;
    r.cpuMs = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// Starts the program with a pipe whose descriptor it finds in
// $VX_BENCH_FRAME_FD, waits (up to `timeoutMs`) for the monotonic clock it
// writes there, then ends it (SIGTERM, SIGKILL when it lingers).
inline Run TimeToReport(const std::vector<std::string>& argv, std::map<std::string, std::string> set,
                        int timeoutMs = 120000) {
    Run r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    set["VX_BENCH_FRAME_FD"] = std::to_string(fds[1]);
    const std::vector<std::string> env = Environment(set);
    const int64_t start = NowNs();
    const pid_t pid = Spawn(argv, env);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return r;
    }
    std::string text;
    pollfd p{fds[0], POLLIN, 0};
    while (text.find('\n') == std::string::npos && poll(&p, 1, timeoutMs) > 0) {
        char buffer[64];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (text.find('\n') != std::string::npos) {
        r.wallMs = double(std::atoll(text.c_str()) - start) / 1e6;
        r.ok = r.wallMs > 0;
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(100000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return r;
}

}  // namespace vxbench

#endif
