// Saving and loading a generated scene of 10,000 box shapes (1,000 parts,
// each showing its own model of 10 boxes in one of 8 colours), and reading
// the same file's bytes.
//   build/bench/bench_scene_file [fresh processes]   (default 15)
//   build/bench/bench_scene_file --save-scene FILE | --one-load FILE
//
// BM_LoadScene loads the file again and again in one process. The load
// reports its time as a ratio to the file's read ("vs_read", goal: under
// 10): the read is the whole file in one call into a buffer of its size, in
// the page cache, the best of 30 after a warm-up. "load_cpu_ms" is the
// load's processor time beside its wall time ("load_ms"); both are the best
// of the iterations. "cpu_vs_wall" is the processor time of all the loads
// over their wall time: above 1 by what the work pool's threads build beside
// the reader (2 if they worked all along).
//
// BM_FirstLoad is the load a user waits for: the first one of a process.
// The benchmark starts itself afresh for each sample (the file in the page
// cache, as after a save); each fresh process initialises the engine as the
// program does at its start, then loads the file once ("first"), once more
// ("second") and then ten times, of which the best is its "repeated" load.
// The row gives medians over the processes (and the least first load);
// "first_vs_repeated" is the median of each process's first load over its
// repeated one (goal: 3 at most on a quiet machine). As many processes
// again load a scene of 100 boxes before their first load
// ("warm_first_ms"): that takes away the first run of the engine's code and
// what it sets up once, and leaves what the scene's own memory costs the
// first time. Below the table the benchmark splits the first load's time
// beyond the repeated one between the engine's first run, the kernel's
// first touch of fresh memory (the memory touched, priced by a fresh page
// of this machine) and what is left, and sets the loads' figures side by
// side (processor time of the kernel and of the program, page faults,
// memory touched for the first time, the program's own pages read in).
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/gl_layer.h"
#include "bench_scenes.h"
#include "bench_temp.h"
#include "start/spawn_clock.h"
#include "vxeng_api.h"

namespace {

std::string ScenePath() { return bench::Scratch() + "/boxes.vxs"; }

void BuildScene() {
    Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
    Vxi_Initialize();
    vx::gl::InstallRecordingBackend();
    bench::BuildBoxScene(10000);
}

void BM_SaveScene(benchmark::State& state) {
    BuildScene();
    for (auto _ : state) {
        if (Vxi_SaveFile(0, ScenePath().c_str(), "bench", 0, 0) != 0) state.SkipWithError("save failed");
    }
    state.counters["bytes"] = double(bench::ReadWhole(ScenePath()).size());
}
BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond);

void BM_LoadScene(benchmark::State& state) {
    BuildScene();
    Vxi_SaveFile(0, ScenePath().c_str(), "bench", 0, 0);
    const double read = bench::BestReadSeconds(ScenePath());
    double best = 1e9, bestCpu = 1e9, wall = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vxi_Initialize();
        state.ResumeTiming();
        const double c0 = bench::CpuSeconds(), t0 = bench::Now();
        char* comment = nullptr;
        int32_t flags = 0;
        if (Vxi_LoadFile(-1, ScenePath().c_str(), &comment, 0, &flags) != 0) state.SkipWithError("load failed");
        const double t = bench::Now() - t0, c = bench::CpuSeconds() - c0;
        best = std::min(best, t);
        bestCpu = std::min(bestCpu, c);
        wall += t;
        cpu += c;
        Vxi_FreeString(comment);
    }
    state.counters["read_ms"] = read * 1e3;
    state.counters["load_ms"] = best * 1e3;
    state.counters["load_cpu_ms"] = bestCpu * 1e3;
    state.counters["vs_read"] = read > 0 ? best / read : 0.0;
    state.counters["cpu_vs_wall"] = wall > 0 ? cpu / wall : 0.0;
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

void BM_ReadBytes(benchmark::State& state) {
    BuildScene();
    Vxi_SaveFile(0, ScenePath().c_str(), "bench", 0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(bench::ReadWhole(ScenePath()));
}
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

// ---- the first load of a fresh process -------------------------------------------------------

int g_freshProcesses = 15;
constexpr int kRepeatedLoads = 10;
constexpr int32_t kWarmUpBoxes = 100;

std::string WarmUpPath() { return bench::Scratch() + "/warm-up.vxs"; }

// What one load took, as the process saw it.
struct LoadSample {
    double wallMs = 0, userMs = 0, sysMs = 0;
    long faults = 0;                // minor page faults of every thread
    long anonKiB = 0, fileKiB = 0;  // growth of the resident anonymous and file pages
    long hugeKiB = 0;               // growth of the anonymous memory in 2 MiB pages
};

// The process's resident anonymous and file pages and its anonymous memory
// in 2 MiB pages (KiB).
struct Resident {
    long anon = 0, file = 0, huge = 0;
};

long FieldKiB(const std::string& text, const char* name) {
    const std::size_t at = text.find(name);
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + std::strlen(name));
}

std::string Slurp(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Resident ReadResident() {
    const std::string status = Slurp("/proc/self/status"), rollup = Slurp("/proc/self/smaps_rollup");
    return {FieldKiB(status, "RssAnon:"), FieldKiB(status, "RssFile:"), FieldKiB(rollup, "AnonHugePages:")};
}

double Ms(const timeval& a, const timeval& b) {
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_usec - a.tv_usec) / 1e3;
}

LoadSample TimedLoad(const char* path, bool& ok) {
    LoadSample s;
    const Resident r0 = ReadResident();
    rusage u0{}, u1{};
    getrusage(RUSAGE_SELF, &u0);
    const double t0 = bench::Now();
    char* comment = nullptr;
    int32_t flags = 0;
    ok = Vxi_LoadFile(-1, path, &comment, 0, &flags) == 0 && ok;
    s.wallMs = (bench::Now() - t0) * 1e3;
    getrusage(RUSAGE_SELF, &u1);
    Vxi_FreeString(comment);
    const Resident r1 = ReadResident();
    s.userMs = Ms(u0.ru_utime, u1.ru_utime);
    s.sysMs = Ms(u0.ru_stime, u1.ru_stime);
    s.faults = u1.ru_minflt - u0.ru_minflt;
    s.anonKiB = r1.anon - r0.anon;
    s.fileKiB = r1.file - r0.file;
    s.hugeKiB = r1.huge - r0.huge;
    return s;
}

// What the kernel takes to give this process memory it touches for the
// first time: microseconds per 4 KiB page, and per 2 MiB page (0 when the
// system gives none).
void PriceFirstTouch(double& smallUs, double& hugeUs) {
    constexpr std::size_t kHuge = std::size_t{2} << 20, kBytes = 2 * kHuge;
    smallUs = hugeUs = 0;
    if (void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); p != MAP_FAILED) {
        madvise(p, kBytes, MADV_NOHUGEPAGE);
        const double t0 = bench::Now();
        for (std::size_t i = 0; i < kBytes; i += 4096) static_cast<volatile char*>(p)[i] = 1;
        smallUs = (bench::Now() - t0) * 1e6 / double(kBytes / 4096);
        munmap(p, kBytes);
    }
    void* p = mmap(nullptr, kBytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    char* at = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1));
    if (madvise(at, kBytes, MADV_HUGEPAGE) == 0) {
        const long huge0 = ReadResident().huge;
        const double t0 = bench::Now();
        for (std::size_t i = 0; i < kBytes; i += 4096) static_cast<volatile char*>(at)[i] = 1;
        const double us = (bench::Now() - t0) * 1e6;
        if (ReadResident().huge - huge0 == long(kBytes >> 10)) hugeUs = us / double(kBytes / kHuge);
    }
    munmap(p, kBytes + kHuge);
}

// What a fresh process reports.
struct FreshRun {
    bool warmedUp = false;  // a small scene was loaded before the first load
    LoadSample first, repeated;  // the repeated load: the best of the process's
    double secondMs = 0;
    double smallTouchUs = 0, hugeTouchUs = 0;
};

constexpr const char* kSampleFormat = "%lf %lf %lf %ld %ld %ld %ld ";

void PutSample(std::string& line, const LoadSample& s) {
    char text[256];
    std::snprintf(text, sizeof text, kSampleFormat, s.wallMs, s.userMs, s.sysMs, s.faults, s.anonKiB, s.fileKiB,
                  s.hugeKiB);
    line += text;
}

// Reads a sample at `at` of the line; false when it is not there.
bool GetSample(const char*& at, LoadSample& s) {
    int used = 0;
    const std::string format = std::string(kSampleFormat) + "%n";
    if (std::sscanf(at, format.c_str(), &s.wallMs, &s.userMs, &s.sysMs, &s.faults, &s.anonKiB, &s.fileKiB,
                    &s.hugeKiB, &used) != 7)
        return false;
    at += used;
    return true;
}

// The fresh process: initialises the engine as the program does at its
// start, loads the warm-up scene when given one (and clears it), then loads
// the file as described at the top; writes its figures on one line to `fd`.
void StartEngine() {
    Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
    Vxi_Initialize();
    vx::gl::InstallRecordingBackend();
}

int FirstLoadChild(const char* path, int fd, const char* warmUp) {
    StartEngine();
    bool ok = true;
    if (warmUp) {
        TimedLoad(warmUp, ok);
        Vxi_Initialize();
    }
    FreshRun r;
    r.first = TimedLoad(path, ok);
    Vxi_Initialize();
    r.secondMs = TimedLoad(path, ok).wallMs;
    r.repeated.wallMs = 1e9;
    for (int i = 0; i < kRepeatedLoads; ++i) {
        Vxi_Initialize();
        const LoadSample s = TimedLoad(path, ok);
        if (s.wallMs < r.repeated.wallMs) r.repeated = s;
    }
    if (!ok) return 1;
    PriceFirstTouch(r.smallTouchUs, r.hugeTouchUs);
    std::string line;
    PutSample(line, r.first);
    PutSample(line, r.repeated);
    line += std::to_string(r.secondMs) + " " + std::to_string(r.smallTouchUs) + " " +
            std::to_string(r.hugeTouchUs) + "\n";
    return ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
}

// One load in this fresh process and nothing else, for a profiler:
//   bench_scene_file --save-scene boxes.vxs
//   perf record -g bench_scene_file --one-load boxes.vxs
int OneLoad(const char* path) {
    StartEngine();
    bool ok = true;
    const LoadSample s = TimedLoad(path, ok);
    std::printf("%s: %.1f ms (user %.1f ms, sys %.1f ms, %ld page faults)\n", path, s.wallMs, s.userMs, s.sysMs,
                s.faults);
    return ok ? 0 : 1;
}

int SaveScene(const char* path) {
    BuildScene();
    return Vxi_SaveFile(0, path, "bench", 0, 0) == 0 ? 0 : 1;
}

// Starts this program afresh on the file (after the warm-up scene when
// `warmUp`); false when it failed.
bool RunFresh(const std::string& path, bool warmUp, FreshRun& r) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> argv{"/proc/self/exe", "--first-load-child", path, std::to_string(fds[1])};
    if (warmUp) argv.push_back(WarmUpPath());
    const pid_t pid = vxbench::Spawn(argv, vxbench::Environment({}));
    ::close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; pid > 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    r.warmedUp = warmUp;
    const char* at = text.c_str();
    return GetSample(at, r.first) && GetSample(at, r.repeated) &&
           std::sscanf(at, "%lf %lf %lf", &r.secondMs, &r.smallTouchUs, &r.hugeTouchUs) == 3;
}

std::vector<FreshRun> g_fresh;

// The median of a figure over the fresh processes with or without the
// warm-up.
template <class F>
double MedianOf(bool warmedUp, F field) {
    std::vector<double> v;
    for (const FreshRun& r : g_fresh)
        if (r.warmedUp == warmedUp) v.push_back(double(field(r)));
    return vxbench::Median(v);
}

double FirstMs(const FreshRun& r) { return r.first.wallMs; }
double RepeatedMs(const FreshRun& r) { return r.repeated.wallMs; }

void BM_FirstLoad(benchmark::State& state) {
    BuildScene();
    if (Vxi_SaveFile(0, ScenePath().c_str(), "bench", 0, 0) != 0) state.SkipWithError("save failed");
    Vxi_Initialize();
    bench::BuildBoxScene(kWarmUpBoxes);
    if (Vxi_SaveFile(0, WarmUpPath().c_str(), "bench", 0, 0) != 0) state.SkipWithError("save failed");
    g_fresh.clear();
    for (auto _ : state) {
        // Processes of both kinds in turn, so that a change of the
        // machine's load weighs on both alike.
        for (int i = 0; i < 2 * g_freshProcesses; ++i) {
            FreshRun r;
            if (!RunFresh(ScenePath(), i % 2 == 1, r)) {
                state.SkipWithError("a fresh process failed");
                return;
            }
            g_fresh.push_back(r);
        }
        state.SetIterationTime(MedianOf(false, FirstMs) / 1e3);
    }
    double least = 1e9;
    for (const FreshRun& r : g_fresh)
        if (!r.warmedUp) least = std::min(least, r.first.wallMs);
    state.counters["first_ms"] = MedianOf(false, FirstMs);
    state.counters["first_min_ms"] = least;
    state.counters["second_ms"] = MedianOf(false, [](const FreshRun& r) { return r.secondMs; });
    state.counters["repeated_ms"] = MedianOf(false, RepeatedMs);
    state.counters["first_vs_repeated"] = MedianOf(false, [](const FreshRun& r) { return FirstMs(r) / RepeatedMs(r); });
    state.counters["first_faults"] = MedianOf(false, [](const FreshRun& r) { return r.first.faults; });
    state.counters["warm_first_ms"] = MedianOf(true, FirstMs);
}
BENCHMARK(BM_FirstLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One row of the table below: the medians of a load's figures.
void PrintRow(const char* what, bool warmedUp, LoadSample FreshRun::*load) {
    auto med = [&](auto field) { return MedianOf(warmedUp, [&](const FreshRun& r) { return field(r.*load); }); };
    std::printf("%-44s %8.1f %8.1f %8.1f %8.0f %10.0f %9.0f %9.0f\n", what,
                med([](const LoadSample& s) { return s.wallMs; }), med([](const LoadSample& s) { return s.userMs; }),
                med([](const LoadSample& s) { return s.sysMs; }), med([](const LoadSample& s) { return s.faults; }),
                med([](const LoadSample& s) { return s.anonKiB; }), med([](const LoadSample& s) { return s.hugeKiB; }),
                med([](const LoadSample& s) { return s.fileKiB; }));
}

// The kernel's price of the memory a load touched for the first time (ms of
// processor time, over all threads), at the prices `r` measured.
double FirstTouchMs(const LoadSample& s, const FreshRun& r) {
    const double smallPages = double(s.anonKiB - s.hugeKiB) / 4, hugePages = double(s.hugeKiB) / 2048;
    return (smallPages * r.smallTouchUs + hugePages * r.hugeTouchUs) / 1e3;
}

// What the first load paid beyond the repeated one, and whose it is.
void ReportFirstLoad() {
    if (g_fresh.empty()) return;
    double least = 1e9;
    for (const FreshRun& r : g_fresh)
        if (!r.warmedUp) least = std::min(least, r.first.wallMs);
    const double first = MedianOf(false, FirstMs), repeated = MedianOf(false, RepeatedMs);
    const double warmFirst = MedianOf(true, FirstMs);
    // The first loads after the small scene's.
    const double touch = MedianOf(true, [](const FreshRun& r) { return FirstTouchMs(r.first, r); });
    const double touchKiB = MedianOf(true, [](const FreshRun& r) { return r.first.anonKiB; });
    const double hugeKiB = MedianOf(true, [](const FreshRun& r) { return r.first.hugeKiB; });
    std::printf("\nFirst load of a fresh process (%d processes, the file in the page cache): median %.1f ms, "
                "least %.1f ms; second load %.1f ms; repeated load %.1f ms (best of %d in the same process).\n"
                "First over repeated: %.1f (goal: 3 at most on a quiet machine).\n\n",
                g_freshProcesses, first, least, MedianOf(false, [](const FreshRun& r) { return r.secondMs; }),
                repeated, kRepeatedLoads,
                MedianOf(false, [](const FreshRun& r) { return FirstMs(r) / RepeatedMs(r); }));
    const double warmSys = MedianOf(true, [](const FreshRun& r) { return r.first.sysMs - r.repeated.sysMs; });
    std::printf("The first load's %.1f ms beyond the repeated one (wall time):\n"
                "%8.1f ms  the engine's first run (its code read in and run the first time, the work pool's threads\n"
                "           started, what it sets up once), which a load of %d boxes before takes away: the "
                "engine's\n"
                "%8.1f ms  what stays after that: in it the kernel works %.1f ms more than in a repeated load\n"
                "           (processor time of all threads), its first touch of %.0f KiB of fresh memory (%.0f KiB "
                "of it\n"
                "           in 2 MiB pages), which costs %.1f ms of processor time at the prices below: the "
                "system's\n\n",
                first - repeated, first - warmFirst, kWarmUpBoxes, warmFirst - repeated, warmSys, touchKiB, hugeKiB,
                touch);
    std::printf("%-44s %8s %8s %8s %8s %10s %9s %9s\n", "medians of the processes' loads", "wall ms", "user ms",
                "sys ms", "faults", "anon KiB", "2MiB KiB", "file KiB");
    PrintRow("first load", false, &FreshRun::first);
    char warm[64];
    std::snprintf(warm, sizeof warm, "first load after one of %d boxes", kWarmUpBoxes);
    PrintRow(warm, true, &FreshRun::first);
    PrintRow("repeated load", false, &FreshRun::repeated);
    std::printf("\nuser, sys: processor time of all the process's threads (the kernel's work is sys); faults: "
                "page faults; anon, 2MiB: memory\nthe process touched for the first time (in 2 MiB pages), which the "
                "kernel clears and maps; file: the program's own pages read in.\nA fresh 2 MiB page costs "
                "%.0f us here, a fresh 4 KiB page %.1f us (medians, touched after the loads in the same processes).\n",
                MedianOf(false, [](const FreshRun& r) { return r.hugeTouchUs; }),
                MedianOf(false, [](const FreshRun& r) { return r.smallTouchUs; }));
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--first-load-child") == 0)
        return FirstLoadChild(argv[2], std::atoi(argv[3]), argc == 5 ? argv[4] : nullptr);
    if (argc == 3 && std::strcmp(argv[1], "--one-load") == 0) return OneLoad(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--save-scene") == 0) return SaveScene(argv[2]);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (const int n = std::atoi(argv[i]); n > 0) g_freshProcesses = n;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportFirstLoad();
    return 0;
}
