// Saving and loading a generated scene of 10,000 box shapes (1,000 parts,
// each showing its own model of 10 boxes in one of 8 colours), and reading
// the same file's bytes. The load reports its time as a ratio to that read
// ("vs_read", goal: under 10): the read is the whole file in one call into
// a buffer of its size, in the page cache, the best of 30 after a warm-up.
// "load_cpu_ms" is the load's processor time beside its wall time
// ("load_ms"); both are the best of the iterations. "cpu_vs_wall" is the
// processor time of all the loads over their wall time: above 1 by what the
// work pool's threads build beside the reader (2 if they worked all along).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/gl_layer.h"
#include "bench_scenes.h"
#include "bench_temp.h"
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

}  // namespace

BENCHMARK_MAIN();
