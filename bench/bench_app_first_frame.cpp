// The main program's start to its first drawn frame of the sample house,
// against the least a Qt program of this build does to show one window with
// one GL area (bench/start/minimal_gl_window.cpp). Both are started as a
// user starts them (posix_spawn, no shell), in turn, each with settings,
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

#include "start/spawn_clock.h"

namespace {

int g_runs = 9;
std::map<std::string, double> g_medians;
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

void BM_FirstFrame(benchmark::State& state, const std::string& name, std::vector<std::string> argv,
                   std::map<std::string, std::string> env) {
    std::vector<double> times;
    for (auto _ : state) {
        if (!vxbench::TimeToReport(argv, env).ok) {  // settings made, page cache warm
            state.SkipWithError("no frame was drawn (is there an X server?)");
            return;
        }
        for (int i = 0; i < g_runs; ++i) {
            const vxbench::Run r = vxbench::TimeToReport(argv, env);
            if (!r.ok) {
                state.SkipWithError("no frame was drawn");
                return;
            }
            times.push_back(r.wallMs);
        }
        state.SetIterationTime(vxbench::Median(times) / 1e3);
    }
    g_medians[name] = vxbench::Median(times);
    state.counters["median_ms"] = g_medians[name];
    state.counters["fastest_ms"] = *std::min_element(times.begin(), times.end());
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
    char folder[] = "/tmp/vxbench-start.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    g_folder = folder;

    std::map<std::string, std::string> minimal = Home("minimal");
    std::map<std::string, std::string> program = Home("domora2");
    program["LD_PRELOAD"] = VX_FIRST_FRAME_PROBE;
    benchmark::RegisterBenchmark("BM_FirstFrame/minimal_qt_gl", BM_FirstFrame, "minimal",
                                 std::vector<std::string>{VX_MINIMAL_GL_WINDOW}, minimal)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FirstFrame/domora2_sample_house", BM_FirstFrame, "domora2",
                                 std::vector<std::string>{VX_DOMORA2, VX_SAMPLE_HOUSE}, program)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (g_medians["minimal"] > 0)
        std::printf("first frame of the sample house over the minimal GL window: %.2f (goal <= 1.5)\n",
                    g_medians["domora2"] / g_medians["minimal"]);
    return 0;
}
