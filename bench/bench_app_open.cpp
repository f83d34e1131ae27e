// The program started with a scene file on its command line, as a user
// starts it, measured through its real main window: scenes of 1, 10,000 and
// 50,000 boxes (300 mm cubes 500 mm apart, 100 boxes per model, each model
// under its own parts). Run it on an X server as the program runs on a
// desktop:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/bench/bench_app_open
// (under QT_QPA_PLATFORM=offscreen the areas draw offscreen pictures).
//
// Each size runs in a child process of its own with a first-start settings
// store in a private folder. Figures per size:
//   first_ms    from the start to the end of the first perspective frame
//               that shows the loaded scene
//   settled_ms  from the start to the end of the last frame before the
//               program rests (no frame for 1.5 s)
//   empty_draws frames drawn before the scene was there (every area)
//   scene_draws frames drawn of the loaded scene (every area)
//   peak_MB     the child's peak resident size
// and at the end the ratio of the goal: first_ms of the largest scene up to
// 10,000 boxes over that of the one-box scene (goal <= 2). Sizes can be
// given on the command line after the benchmark flags.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/vx_binding.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "bench_temp.h"
#include "vxeng_api.h"

namespace {

constexpr int kBoxesPerModel = 100;
constexpr float kSpacing = 500.0f, kBoxSide = 300.0f;
constexpr int kShapeBox = 2;

struct Result {
    int32_t ok = 0;
    double firstMs = 0, settledMs = 0, peakMb = 0;
    int32_t emptyDraws = 0, sceneDraws = 0;
    int32_t sceneDrawsOfArea[4] = {0, 0, 0, 0};
};

std::string g_folder;
std::map<int, Result> g_results;

std::string ScenePath(int boxes) { return g_folder + "/boxes" + std::to_string(boxes) + ".vxs"; }

bool MakeScene(int boxes) {
    Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
    if (Vxi_Initialize() != 0) return false;
    const int side = static_cast<int>(std::ceil(std::sqrt(double(boxes))));
    for (int first = 0; first < boxes; first += kBoxesPerModel) {
        const int32_t model = Vxi_CreateModel();
        if (model < 0) return false;
        for (int i = first; i < std::min(boxes, first + kBoxesPerModel); ++i) {
            const int32_t s = Vxi_CreateShape(model, kShapeBox);
            const float p[3] = {kSpacing * float(i % side), kSpacing * float(i / side), kBoxSide / 2};
            const float r[3] = {0, 0, 0}, z[3] = {kBoxSide, kBoxSide, kBoxSide};
            if (s < 0 || Vxi_SetShapeOffset(model, s, p, r, z) != 0) return false;
        }
        const int32_t parts = Vxi_CreateChildParts(0);
        if (parts < 0 || Vxi_AddModel(parts, model) != 0) return false;
    }
    // A scene file begins with its picture, as the program saves it.
    QImage picture(2, 1, QImage::Format_RGB888);
    picture.fill(Qt::gray);
    const QString path = QString::fromStdString(ScenePath(boxes));
    if (!picture.save(path, "BMP")) return false;
    const int32_t offset = static_cast<int32_t>(QFileInfo(path).size());
    return Vxi_SaveFile(0, ScenePath(boxes).c_str(), "bench_app_open", offset, 0) == 0;
}

// ---- the measured child ----------------------------------------------------------

QElapsedTimer g_clock;
Result g_result;
double g_lastDrawMs = 0;

int32_t CountingDraw(int32_t area) {
    const int32_t r = Vxi_Draw(area);
    const double now = double(g_clock.nsecsElapsed()) / 1e6;
    g_lastDrawMs = now;
    // The scene is there once the root has a child parts.
    if (Vxi_GetChildPartsNum(0) <= 0) {
        ++g_result.emptyDraws;
    } else {
        ++g_result.sceneDraws;
        if (area >= 0 && area < 4) ++g_result.sceneDrawsOfArea[area];
        if (area == 3 && g_result.firstMs == 0) g_result.firstMs = now;
    }
    return r;
}

Result Measure(int boxes) {
    const std::string settings = g_folder + "/settings" + std::to_string(boxes);
    std::filesystem::create_directories(settings + "/data");
    setenv("VXENG_USER_SETTINGS", settings.c_str(), 1);
    setenv("XDG_DATA_HOME", (settings + "/data").c_str(), 1);
    int argc = 1;
    char name[] = "domora2";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Plt::ScriptedMessageBoxes answers({Plt::MsgAnswer::Yes, Plt::MsgAnswer::Yes, Plt::MsgAnswer::Yes});
    Plt::ScriptedModalForms forms;  // the first start's start panel is closed
    vxb::SetDrawFunction(&CountingDraw);
    g_clock.start();
    OpnStart start = Opn_Start({QString::fromStdString(ScenePath(boxes))});
    if (!start.window) return g_result;
    // Until the program rests.
    for (QElapsedTimer rest; g_clock.elapsed() < 300000;) {
        const double before = g_lastDrawMs;
        rest.start();
        while (rest.elapsed() < 1500) QTest::qWait(50);
        if (g_lastDrawMs == before) break;
    }
    g_result.settledMs = g_lastDrawMs;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    g_result.peakMb = double(u.ru_maxrss) / 1024.0;
    g_result.ok = g_result.firstMs > 0 ? 1 : 0;
    return g_result;
}

// Runs one step in a child process; its result through a pipe.
template <class Work>
Result InChild(Work work) {
    int fds[2];
    Result r;
    if (pipe(fds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Result out = work();
        const ssize_t n = ::write(fds[1], &out, sizeof out);
        _exit(n == sizeof out ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid > 0) {
        if (::read(fds[0], &r, sizeof r) != sizeof r) r = Result{};
        int status = 0;
        waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    return r;
}

void BM_AppOpen(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    if (!InChild([boxes] {
            Result r;
            r.ok = MakeScene(boxes) ? 1 : 0;
            return r;
        }).ok) {
        state.SkipWithError("could not make the scene file");
        return;
    }
    Result r;
    for (auto _ : state) {
        r = InChild([boxes] { return Measure(boxes); });
        if (!r.ok) {
            state.SkipWithError("the program did not draw the scene");
            return;
        }
        state.SetIterationTime(r.firstMs / 1e3);
    }
    g_results[boxes] = r;
    state.counters["first_ms"] = r.firstMs;
    state.counters["settled_ms"] = r.settledMs;
    state.counters["empty_draws"] = r.emptyDraws;
    state.counters["scene_draws"] = r.sceneDraws;
    state.counters["peak_MB"] = r.peakMb;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (const int n = std::atoi(argv[i]); n > 0) sizes.push_back(n);
    if (sizes.empty()) sizes = {1, 10000, 50000};
    g_folder = bench::Scratch();
    auto* b = benchmark::RegisterBenchmark("BM_AppOpen", BM_AppOpen);
    for (int n : sizes) b->Arg(n);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const auto& [n, r] : g_results)
        std::printf("%d boxes: scene frames per area %d %d %d %d (front, side, top, perspective; goal 1 each shown)\n",
                    n, r.sceneDrawsOfArea[0], r.sceneDrawsOfArea[1], r.sceneDrawsOfArea[2], r.sceneDrawsOfArea[3]);
    const auto one = g_results.find(1);
    for (const auto& [n, r] : g_results)
        if (one != g_results.end() && n > 1 && n <= 10000)
            std::printf("%d boxes over 1 box, start to first frame: %.2f (goal <= 2)\n", n, r.firstMs / one->second.firstMs);
    return 0;
}
