// How much the engine adds to a program's start: an empty program linked to
// libvxeng.so against a plain empty program, each started many times, start by start in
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

struct Program {
    std::string name;
    std::string path;
    std::vector<double> wall, cpu;
};

// Reports the figures the interleaved starts gave.
void BM_Start(benchmark::State& state, const Program* program) {
    for (auto _ : state) state.SetIterationTime(vxbench::Median(program->wall) / 1e3);
    state.counters["median_ms"] = vxbench::Median(program->wall);
    state.counters["cpu_ms"] = vxbench::Median(program->cpu);
}

// One unmeasured start of each (page cache warm), then the programs started
// in turn, the first of each pair alternating, so that a change of the
// machine's load during the run weighs on both alike.
bool TimeStarts(std::vector<Program>& programs) {
    const std::vector<std::string> env = vxbench::Environment({});
    for (const Program& p : programs) vxbench::TimeToExit({p.path}, env);
    for (int i = 0; i < g_runs; ++i) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& p = programs[(k + static_cast<std::size_t>(i)) % programs.size()];
            const vxbench::Run r = vxbench::TimeToExit({p.path}, env);
            if (!r.ok) return false;
            p.wall.push_back(r.wallMs);
            p.cpu.push_back(r.cpuMs);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (const int n = std::atoi(argv[i]); n > 0) g_runs = n;
    std::vector<Program> programs{{"plain", VX_EMPTY_PLAIN, {}, {}}, {"engine", VX_EMPTY_ENGINE, {}, {}}};
    if (!TimeStarts(programs)) {
        std::fprintf(stderr, "the programs did not run\n");
        return 1;
    }
    for (const Program& p : programs)
        benchmark::RegisterBenchmark(("BM_Start/" + p.name).c_str(), BM_Start, &p)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Program& plain = programs[0];
    const Program& engine = programs[1];
    std::printf("empty program with the engine over a plain one: wall %.2f, cpu %.2f (goal <= 2)\n",
                vxbench::Median(engine.wall) / vxbench::Median(plain.wall),
                vxbench::Median(engine.cpu) / vxbench::Median(plain.cpu));
    return 0;
}
