// How much the engine adds to a program's start: an empty program linked to
// libvxeng.so against a plain empty program, each started many times in
// turn (posix_spawn, no shell) and timed from the spawn to its end.
//   build/bench/bench_engine_start [runs]     (default 200 starts of each)
// Figures per program: the median wall time of a start and the median
// user + system time of the child; at the end the goal's ratio, engine over
// plain (goal <= 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "start/spawn_clock.h"

namespace {

int g_runs = 200;
std::map<std::string, std::pair<double, double>> g_medians;  // wall, cpu

void BM_Start(benchmark::State& state, const std::string& name, const std::string& program) {
    const std::vector<std::string> env = vxbench::Environment({});
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        vxbench::TimeToExit({program}, env);  // page cache warm
        for (int i = 0; i < g_runs; ++i) {
            const vxbench::Run r = vxbench::TimeToExit({program}, env);
            if (!r.ok) {
                state.SkipWithError("the program did not run");
                return;
            }
            wall.push_back(r.wallMs);
            cpu.push_back(r.cpuMs);
        }
        state.SetIterationTime(vxbench::Median(wall) / 1e3);
    }
    g_medians[name] = {vxbench::Median(wall), vxbench::Median(cpu)};
    state.counters["median_ms"] = g_medians[name].first;
    state.counters["cpu_ms"] = g_medians[name].second;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (const int n = std::atoi(argv[i]); n > 0) g_runs = n;
    for (const auto& [name, program] : {std::pair<std::string, std::string>{"plain", VX_EMPTY_PLAIN},
                                        std::pair<std::string, std::string>{"engine", VX_EMPTY_ENGINE}})
        benchmark::RegisterBenchmark(("BM_Start/" + name).c_str(), BM_Start, name, program)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& plain = g_medians["plain"];
    const auto& engine = g_medians["engine"];
    if (plain.first > 0 && plain.second > 0)
        std::printf("empty program with the engine over a plain one: wall %.2f, cpu %.2f (goal <= 2)\n",
                    engine.first / plain.first, engine.second / plain.second);
    return 0;
}
