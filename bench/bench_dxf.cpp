// Import of a DXF drawing of N triangular 3DFACEs on one layer (written
// here in the plain group form), from 1,000 to 100,000 faces, reading of
// the same with every face on a layer of its own (the layer lookup), and
// of one
// polyface mesh of N vertices on a square grid: time and memory should grow
// linearly with N. Reading alone and the whole import are timed apart. The
// counters "peak_bytes" and "live_after" report the most memory the program
// held through operator new during one import (above what it held before)
// and what the imported scene still holds afterwards.
//
// BM_DxfVsAssimp imports the single-layer drawings of 10,000 and 100,000
// faces and those with a layer per face (10,000 and 40,000 layers) in a
// process of its own (this program started again with "--import FILE"),
// and has `assimp info` read the same file, when it is installed; the best
// of three runs of each:
//   import_ms        Vxi_DXFRead alone
//   process_ms       the whole importing process (start, engine start,
//                    import, end)
//   assimp_ms        the whole `assimp info` process
//   vs_assimp        process_ms over assimp_ms (goal: at most 1)
//   peak_MB          the importing process's peak resident size
//   assimp_peak_MB   that of `assimp info`
//   vs_assimp_peak   peak_MB over assimp_peak_MB (goal: at most 2)
// A spawned process's peak resident size starts from this program's own
// peak (the kernel carries it over at exec), so the peaks are meaningful
// for one case per run: --benchmark_filter='BM_DxfVsAssimp/faces:10000/layer_each:1'.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "exchange/dxf_reader.h"
#include "bench_temp.h"
#include "vxeng_api.h"

// Byte accounting of every operator new / delete of the process.
namespace heap {
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

void* Take(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    int64_t now = live.fetch_add(int64_t(n)) + int64_t(n);
    int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return static_cast<char*>(p) + 16;
}

void Give(void* q) {
    if (!q) return;
    void* p = static_cast<char*>(q) - 16;
    live.fetch_sub(int64_t(*static_cast<std::size_t*>(p)));
    std::free(p);
}
}  // namespace heap

void* operator new(std::size_t n) { return heap::Take(n); }
void* operator new[](std::size_t n) { return heap::Take(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return heap::Take(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return heap::Take(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { heap::Give(p); }
void operator delete[](void* p) noexcept { heap::Give(p); }
void operator delete(void* p, std::size_t) noexcept { heap::Give(p); }
void operator delete[](void* p, std::size_t) noexcept { heap::Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heap::Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heap::Give(p); }

namespace {

void Quiet(const char*, const char*, void*) {}

std::string DrawingOfFaces(int64_t count, bool layerEach = false) {
    std::string s = "  0\nSECTION\n  2\nENTITIES\n";
    char buf[512];
    for (int64_t k = 0; k < count; ++k) {
        const double x = double(k % 300) * 2.0, y = double(k / 300) * 2.0;
        const std::string layer = layerEach ? "L" + std::to_string(k) : std::string("FACES");
        std::snprintf(buf, sizeof buf,
                      "  0\n3DFACE\n  8\n%s\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 11\n%.3f\n 21\n%.3f\n 31\n0.5\n"
                      " 12\n%.3f\n 22\n%.3f\n 32\n1.0\n 13\n%.3f\n 23\n%.3f\n 33\n1.0\n",
                      layer.c_str(), x, y, x + 1, y, x + 1, y + 1, x + 1, y + 1);
        s += buf;
    }
    return s + "  0\nENDSEC\n  0\nEOF\n";
}

// One polyface mesh of about `count` vertices on a square grid, a quad face
// record per grid cell.
std::string DrawingOfPolyface(int64_t count) {
    const int64_t side = std::max<int64_t>(2, int64_t(std::lround(std::sqrt(double(count)))));
    std::string s = "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\nMESH\n 66\n1\n 70\n64\n";
    char buf[512];
    for (int64_t r = 0; r < side; ++r)
        for (int64_t c = 0; c < side; ++c) {
            std::snprintf(buf, sizeof buf, "  0\nVERTEX\n  8\nMESH\n 10\n%.3f\n 20\n%.3f\n 30\n%.3f\n 70\n192\n",
                          double(c), double(r), double((r * 7 + c * 3) % 5) * 0.1);
            s += buf;
        }
    for (int64_t r = 0; r + 1 < side; ++r)
        for (int64_t c = 0; c + 1 < side; ++c) {
            const int64_t v = r * side + c + 1;  // face records count from 1
            std::snprintf(buf, sizeof buf,
                          "  0\nVERTEX\n  8\nMESH\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n128\n 71\n%lld\n 72\n%lld\n"
                          " 73\n%lld\n 74\n%lld\n",
                          (long long)v, (long long)(v + 1), (long long)(v + side + 1), (long long)(v + side));
            s += buf;
        }
    return s + "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";
}

std::string WriteDrawing(int64_t count, bool polyface = false, bool layerEach = false) {
    const std::string path = bench::Scratch() + "/drawing_" + std::string(polyface ? "pf_" : layerEach ? "layers_" : "") +
                             std::to_string(count) + ".dxf";
    const std::string text = polyface ? DrawingOfPolyface(count) : DrawingOfFaces(count, layerEach);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

void BM_DxfRead(benchmark::State& state) {
    const std::string text = DrawingOfFaces(state.range(0));
    for (auto _ : state) {
        Vxc_DxfReader reader(nullptr, Vxc_DxfReader::OptionWord(1, 1, 1), 1);
        if (reader.readText(text) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(reader.takenCount());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DxfRead)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DxfReadLayerEach(benchmark::State& state) {
    const std::string text = DrawingOfFaces(state.range(0), true);
    for (auto _ : state) {
        Vxc_DxfReader reader(nullptr, Vxc_DxfReader::OptionWord(1, 1, 1), 1);
        if (reader.readText(text) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(reader.layers().size());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DxfReadLayerEach)->RangeMultiplier(4)->Range(5000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

// Imports the drawing once per iteration; the scene is deleted between them.
void ImportLoop(benchmark::State& state, bool polyface, bool layerEach = false) {
    Vxi_SetMessageHandler(Quiet, nullptr);
    Vxi_Initialize();
    const std::string path = WriteDrawing(state.range(0), polyface, layerEach);
    int64_t peak = 0, kept = 0;
    for (auto _ : state) {
        const int64_t before = heap::live.load();
        heap::peak.store(before);
        const int32_t parts = Vxi_DXFRead(path.c_str(), 1, 1, 1, 1, 0);
        if (parts < 0) state.SkipWithError("import failed");
        state.PauseTiming();
        peak = std::max(peak, heap::peak.load() - before);
        kept = heap::live.load() - before;
        Vxi_DeleteParts(parts);
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    Vxi_Terminate();
    state.counters["peak_bytes"] = double(peak);
    state.counters["live_after"] = double(kept);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DxfImport(benchmark::State& state) { ImportLoop(state, false); }
BENCHMARK(BM_DxfImport)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DxfImportPolyface(benchmark::State& state) { ImportLoop(state, true); }
BENCHMARK(BM_DxfImportPolyface)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DxfImportLayerEach(benchmark::State& state) { ImportLoop(state, false, true); }
BENCHMARK(BM_DxfImportLayerEach)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// ---- against assimp, process by process ------------------------------------------------

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// "--import FILE": imports the file once and prints the import's seconds.
int ImportOnce(const char* path) {
    Vxi_SetMessageHandler(Quiet, nullptr);
    Vxi_Initialize();
    const double t0 = Now();
    const int32_t parts = Vxi_DXFRead(path, 1, 1, 1, 1, 0);
    const double t = Now() - t0;
    std::printf("%.6f\n", t);
    std::fflush(stdout);
    return parts < 0 ? 1 : 0;
}

struct Run {
    bool ok = false;
    double seconds = 0;      // the whole process
    double peakMb = 0;       // its peak resident size
    double reported = 0;     // what it printed first as a number (--import)
};

// Runs the program with its arguments, its output read through a pipe.
Run Spawn(const std::vector<std::string>& args) {
    Run r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double t0 = Now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return r;
    }
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid) return r;
    r.seconds = Now() - t0;
    r.peakMb = double(u.ru_maxrss) / 1024.0;
    r.reported = std::atof(out.c_str());
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

std::string g_self;

void BM_DxfVsAssimp(benchmark::State& state) {
    const bool layerEach = state.range(1) != 0;
    const std::string path = WriteDrawing(state.range(0), false, layerEach);
    Run best, bestAssimp;
    bool assimp = true;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const Run r = Spawn({g_self, "--import", path});
            if (!r.ok) {
                state.SkipWithError("import failed");
                return;
            }
            if (!best.ok || r.seconds < best.seconds) best = r;
            best.peakMb = std::max(best.peakMb, r.peakMb);
            if (!assimp) continue;
            const Run a = Spawn({"assimp", "info", path});
            if (!a.ok) {
                assimp = false;  // not installed, or it cannot read the file
                continue;
            }
            if (!bestAssimp.ok || a.seconds < bestAssimp.seconds) bestAssimp = a;
            bestAssimp.peakMb = std::max(bestAssimp.peakMb, a.peakMb);
        }
        state.SetIterationTime(best.seconds);
    }
    std::remove(path.c_str());
    state.counters["import_ms"] = best.reported * 1e3;
    state.counters["process_ms"] = best.seconds * 1e3;
    state.counters["peak_MB"] = best.peakMb;
    if (assimp && bestAssimp.ok) {
        state.counters["assimp_ms"] = bestAssimp.seconds * 1e3;
        state.counters["assimp_peak_MB"] = bestAssimp.peakMb;
        state.counters["vs_assimp"] = best.seconds / bestAssimp.seconds;
        state.counters["vs_assimp_peak"] = best.peakMb / bestAssimp.peakMb;
    }
}
BENCHMARK(BM_DxfVsAssimp)
    ->ArgNames({"faces", "layer_each"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({40000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--import") == 0) return ImportOnce(argv[2]);
    g_self = "/proc/self/exe";
    if (char* real = ::realpath("/proc/self/exe", nullptr)) {
        g_self = real;
        std::free(real);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
