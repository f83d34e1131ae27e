// The programs the start-up benchmarks start report the end of their first
// frame by writing the monotonic clock in nanoseconds, one line, to the file
// descriptor $VX_BENCH_FRAME_FD (spawn_clock.h reads it).
#ifndef VX_BENCH_REPORT_FRAME_H
#define VX_BENCH_REPORT_FRAME_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vxbench {

inline void ReportFrame() {
    const char* fd = std::getenv("VX_BENCH_FRAME_FD");
    if (!fd) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n",
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (n > 0 && ::write(std::atoi(fd), line, static_cast<size_t>(n)) < 0) return;
}

}  // namespace vxbench

#endif
