// Generated scenes that several benchmarks measure, built through the
// engine's exports into an initialised engine with an empty scene, and the
// plain file operations their figures are compared with.
#ifndef VX_BENCH_BENCH_SCENES_H
#define VX_BENCH_BENCH_SCENES_H

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vxeng_api.h"

namespace bench {

// Boxes in models of 10, each model shown by its own parts, in one of
// eight colours (the scene of the load and save benchmarks).
inline void BuildBoxScene(int32_t boxes) {
    int32_t colours[8];
    for (int c = 0; c < 8; ++c) {
        colours[c] = Vxi_CreateColor();
        ColorValues v{};
        v.diffuse[0] = float(c) / 8.0f;
        v.diffuse[1] = 0.5f;
        v.ambient[2] = 0.25f;
        v.opacity = 1.0f;
        Vxi_SetColor(colours[c], &v, ("c" + std::to_string(c)).c_str());
    }
    constexpr int32_t kPerModel = 10;
    for (int32_t p = 0; p * kPerModel < boxes; ++p) {
        const int32_t m = Vxi_CreateModel();
        for (int32_t b = 0; b < kPerModel && p * kPerModel + b < boxes; ++b) {
            const int32_t s = Vxi_CreateShape(m, 2);
            const float pos[3] = {float(b), float(p % 37), float(p / 37)}, rot[3] = {0, 0, float(b * 9)},
                        size[3] = {1, 2, 3};
            Vxi_SetShapeOffset(m, s, pos, rot, size);
            Vxi_SetShapeColor(m, s, colours[(p + b) % 8]);
        }
        Vxi_AddModel(Vxi_CreateChildParts(0), m);
    }
}

// Shapes of mixed kinds (boxes and spheres, which VRML writes as native
// nodes; cylinders, prisms, rings and roofs, written as face sets), 100
// per model, each model shown by one parts.
inline void BuildMixedScene(int32_t shapes) {
    const int32_t kinds[] = {2, 1, 3, 4, 5, 10};
    int32_t model = -1;
    for (int32_t i = 0; i < shapes; ++i) {
        if (i % 100 == 0) {
            model = Vxi_CreateModel();
            Vxi_AddModel(Vxi_CreateChildParts(0), model);
        }
        const int32_t s = Vxi_CreateShape(model, kinds[i % 6]);
        const float pos[3] = {float(i % 100) * 1200.0f, float(i / 100) * 1200.0f, 0},
                    rot[3] = {0, 0, float(i % 7) * 10}, size[3] = {1000, 1000, 1000};
        Vxi_SetShapeOffset(model, s, pos, rot, size);
        Vxi_FixShape(model, s);
    }
}

inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of the process so far (user and system), in seconds.
inline double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The whole file in one read into a buffer of its size; empty when it
// cannot be read.
inline std::string ReadWhole(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        out.resize(done);
    }
    ::close(fd);
    return out;
}

// Best time of `rounds` whole reads of the file, after one read that
// brings it into the page cache.
inline double BestReadSeconds(const std::string& path, int rounds = 30) {
    std::string warm = ReadWhole(path);
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const double t0 = Now();
        std::string bytes = ReadWhole(path);
        best = std::min(best, Now() - t0);
        if (bytes.size() != warm.size()) return 0.0;
    }
    return best;
}

// What a careful writer of `bytes` at `path` must do at least: write them
// into a new file in the same folder in one call, sync it and rename it
// over the target. The seconds it took, or a negative value on failure.
inline double PlainSafeWrite(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".plain";
    const double t0 = Now();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1.0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temp.c_str(), (path + ".copy").c_str()) != 0) return -1.0;
    return Now() - t0;
}

}  // namespace bench

#endif
