// The main program's start to its first drawn frame of the sample house,
// against the least a Qt program of this build does to show one window with
// one GL area (bench/start/minimal_gl_window.cpp). Both are started as a
// user starts them (posix_spawn, no shell), start by start in turn, each with settings,
// data and runtime folders of its own that one unmeasured start has filled
// (a returning user), and timed from the spawn to the end of the frame:
// the main program's first perspective frame that shows the house is seen
// by a stand-in for Vxi_Draw loaded with LD_PRELOAD
// (bench/start/first_frame_probe.cpp). Run it on an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_app_first_frame [runs]
// (default 9 starts of each). Figures: the median time to the first frame
// of each; at the end the goal's ratio, main program over minimal program
// (goal <= 1.5).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_temp.h"
#include "start/spawn_clock.h"

namespace {

int g_runs = 9;
std::string g_folder;

// A private home for one program.
std::map<std::string, std::string> Home(const std::string& name) {
    const std::string home = g_folder + "/" + name;
    for (const char* sub : {"/run", "/config", "/data", "/cache"}) std::filesystem::create_directories(home + sub);
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    return {{"HOME", home},
            {"XDG_RUNTIME_DIR", home + "/run"},
            {"XDG_CONFIG_HOME", home + "/config"},
            {"XDG_DATA_HOME", home + "/data"},
            {"XDG_CACHE_HOME", home + "/cache"},
            {"VXENG_USER_SETTINGS", ""},
            {"QT_QPA_PLATFORM", "xcb"}};
}

struct Program {
    std::string name;
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    std::vector<double> times;
};

// Reports the figures the interleaved starts gave.
void BM_FirstFrame(benchmark::State& state, const Program* program) {
    for (auto _ : state) state.SetIterationTime(vxbench::Median(program->times) / 1e3);
    state.counters["median_ms"] = vxbench::Median(program->times);
    state.counters["fastest_ms"] = *std::min_element(program->times.begin(), program->times.end());
}

// One unmeasured start of each (settings made, page cache warm), then the
// two programs started in turn, the first of each pair alternating, so that
// a change of the machine's load during the run weighs on both alike.
bool TimeStarts(std::vector<Program>& programs) {
    for (Program& p : programs)
        if (!vxbench::TimeToReport(p.argv, p.env).ok) return false;
    for (int i = 0; i < g_runs; ++i) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& p = programs[(k + static_cast<std::size_t>(i)) % programs.size()];
            const vxbench::Run r = vxbench::TimeToReport(p.argv, p.env);
            if (!r.ok) return false;
            p.times.push_back(r.wallMs);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (const int n = std::atoi(argv[i]); n > 0) g_runs = n;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_app_first_frame wants an X server (run it under xvfb-run)\n");
        return 1;
    }
    g_folder = bench::Scratch();

    std::map<std::string, std::string> program = Home("domora2");
    program["LD_PRELOAD"] = VX_FIRST_FRAME_PROBE;
    std::vector<Program> programs{{"minimal", {VX_MINIMAL_GL_WINDOW}, Home("minimal"), {}},
                                  {"domora2", {VX_DOMORA2, VX_SAMPLE_HOUSE}, program, {}}};
    const bool timed = TimeStarts(programs);
    if (!timed) std::fprintf(stderr, "no frame was drawn (is there an X server?)\n");
    for (const Program& p : programs) {
        if (!timed) break;
        benchmark::RegisterBenchmark(("BM_FirstFrame/" + std::string(p.name == "minimal" ? "minimal_qt_gl"
                                                                                         : "domora2_sample_house"))
                                         .c_str(),
                                     BM_FirstFrame, &p)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!timed) return 1;
    // The goal's ratio of the medians, and beside it the median of the
    // ratios of the starts made one after the other.
    std::vector<double> pairs;
    for (std::size_t i = 0; i < programs[0].times.size(); ++i) pairs.push_back(programs[1].times[i] / programs[0].times[i]);
    std::printf("first frame of the sample house over the minimal GL window: %.2f (goal <= 1.5; start by start %.2f)\n",
                vxbench::Median(programs[1].times) / vxbench::Median(programs[0].times), vxbench::Median(pairs));
    return 0;
}
