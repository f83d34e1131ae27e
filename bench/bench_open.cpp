// Opening large scenes through the engine's exports, offscreen (EGL on
// llvmpipe, perspective area 800 x 600): scene files of 10,000, 50,000 and
// 100,000 boxes (300 mm cubes 500 mm apart, 100 boxes per model, each model
// shown by its own parts, four colours) are loaded, the view is fitted to
// the whole scene and the first perspective frame is drawn; then warm
// frames, and frames after moving one box.
//
// Each size is generated and measured in a child process of its own, so
// that the memory figures start from a clean heap:
//   load_ms          Vxi_LoadFile
//   first_ms         the first frame after the load
//   first_cpu_ms     processor time of that frame, every thread (on a busy
//                    machine first_ms can be several times this)
//   first_faults     minor page faults during the first frame, and
//   reopen_faults    during the first frame after opening the file again
//                    (the first time)
//   settle_frames    frames drawn until every display list is made (each
//                    frame compiles a share of them)
//   worst_ms         the slowest of those frames
//   reopen_ms        the first frame after opening the same file again in
//                    the same process (the renderer's shaders made already,
//                    as when a second house is opened; the median of 5)
//   reopen_ours_ms   the engine's share of it (below)
//   warm_ms          a frame drawn again without changes (median)
//   edit_ms          one box moved, then a frame (median)
//   first_us_box     first_ms per box, in microseconds
//   engine_B_box     heap bytes the load added, per box
//   frame_B_box      heap bytes after the first frame (GL lists too), per box
//   peak_MB          the child's peak resident size
// and at the end the two ratios the goals name: first frame per box at the
// largest size over the smallest (linear: 1), and the first frame of a file
// opened again over a warm frame. The very first frame over a warm frame is
// printed too; it is mostly the driver's once-per-process set-up. Last, the
// first, reopened and warm frames of each size split into the engine's time
// and the GL driver's (see Split). Sizes can be given on the command line after the benchmark flags
// ("bench_open 10000 50000").
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/gl_layer.h"
#include "bench_temp.h"
#include "scene/shape.h"
#include "scene/shape_batches.h"
#include "vxeng_api.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int kBoxesPerModel = 100;
constexpr float kSpacing = 500.0f, kBoxSide = 300.0f;
constexpr int kReopens = 5;

// Where a frame's time goes: in the GL driver (Mesa's llvmpipe here),
// timed at the engine's GL call table, and in the engine itself (the rest).
// The driver's time is split into compiling display lists (from NewList to
// EndList, the engine's vertex-by-vertex hand-over included), drawing and
// setting state (every other call but the per-vertex ones outside a list,
// left untimed so that timing costs nothing per vertex: they count as the
// engine's), and glFinish (the rasteriser's threads
// finishing the frame). Lists are compiled while they execute, so the
// driver's work of drawing what a list holds the first time counts as
// compiling; the very first frame of a process adds to it the driver's
// set-up: compiling the shaders of each state first used.
struct Split {
    double compileMs = 0, drawMs = 0, finishMs = 0;
    double driverMs() const { return compileMs + drawMs + finishMs; }
};

namespace timed {

enum Kind { kCompileStart, kCompileEnd, kDraw, kFinish, kVertex };

constexpr Kind KindOf(std::string_view call) {
    if (call == "NewList") return kCompileStart;
    if (call == "EndList") return kCompileEnd;
    if (call == "Finish") return kFinish;
    for (std::string_view v : {"Vertex3f", "Vertex3fv", "Normal3f", "Normal3fv", "TexCoord2f", "TexCoord3f", "Color3f",
                               "Color4f"})
        if (call == v) return kVertex;
    return kDraw;
}

vx::gl::GlDispatch g_through;  // the driver's entries
Split g_split;
bool g_inList = false;
std::chrono::steady_clock::time_point g_listStart;

template <Kind K>
struct Charge {
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    ~Charge() {
        const auto t1 = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        if constexpr (K == kCompileStart) {
            g_inList = true;
            g_listStart = t0;
        } else if constexpr (K == kCompileEnd) {
            g_split.compileMs += std::chrono::duration<double, std::milli>(t1 - g_listStart).count();
            g_inList = false;
        } else if constexpr (K == kFinish) {
            g_split.finishMs += ms;
        } else {
            if (!g_inList) g_split.drawMs += ms;
        }
    }
};

#define VX_TIMED_CALL(R, N, P, A, REAL)     \
    R N P {                                 \
        Charge<KindOf(#N)> charge;          \
        return g_through.N A;               \
    }
VX_GL_CALLS(VX_TIMED_CALL)
#undef VX_TIMED_CALL

// Puts the timed calls into the table, once the engine has found the
// driver's (after its first frame).
void Install() {
    g_through = vx::gl::g_dispatch;
#define VX_INSTALL_CALL(R, N, P, A, REAL) \
    if constexpr (KindOf(#N) != kVertex) vx::gl::g_dispatch.N = N;
    VX_GL_CALLS(VX_INSTALL_CALL)
#undef VX_INSTALL_CALL
}

}  // namespace timed

struct Result {
    int32_t ok = 0;
    double loadMs = 0, firstMs = 0, warmMs = 0, editMs = 0, worstMs = 0, reopenMs = 0;
    Split first, warm, reopen;
    double firstCpuMs = 0, firstFaults = 0, reopenFaults = 0;
    int32_t settleFrames = 0;
    double engineBytes = 0, frameBytes = 0, peakMb = 0;
};

std::string g_folder;
std::map<int, Result> g_results;

void Quiet(const char*, const char*, void*) {}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string ScenePath(int boxes) { return g_folder + "/boxes" + std::to_string(boxes) + ".vxs"; }

int GridSide(int boxes) { return static_cast<int>(std::ceil(std::sqrt(double(boxes)))); }

// Box i of the grid: its centre.
void BoxPosition(int boxes, int i, float p[3]) {
    const int side = GridSide(boxes);
    p[0] = kSpacing * float(i % side);
    p[1] = kSpacing * float(i / side);
    p[2] = kBoxSide / 2;
}

bool MakeScene(int boxes, const std::string& path) {
    Vxi_SetMessageHandler(Quiet, nullptr);
    if (Vxi_Initialize() != 0) return false;
    vx::gl::InstallRecordingBackend();  // nothing is drawn while the scene is made
    int32_t colours[4];
    for (int c = 0; c < 4; ++c) {
        colours[c] = Vxi_CreateColor();
        ColorValues v{};
        v.diffuse[0] = 0.2f + 0.2f * float(c);
        v.diffuse[1] = 0.6f;
        v.diffuse[2] = 0.9f - 0.2f * float(c);
        v.ambient[0] = v.ambient[1] = v.ambient[2] = 0.2f;
        v.opacity = 1.0f;
        Vxi_SetColor(colours[c], &v, ("c" + std::to_string(c)).c_str());
    }
    for (int first = 0, m = 0; first < boxes; first += kBoxesPerModel, ++m) {
        const int32_t model = Vxi_CreateModel();
        if (model < 0) return false;
        for (int i = first; i < std::min(boxes, first + kBoxesPerModel); ++i) {
            const int32_t s = Vxi_CreateShape(model, vx::kShapeBox);
            float p[3];
            BoxPosition(boxes, i, p);
            const float r[3] = {0, 0, 0}, z[3] = {kBoxSide, kBoxSide, kBoxSide};
            if (s < 0 || Vxi_SetShapeOffset(model, s, p, r, z) != 0) return false;
            Vxi_SetShapeColor(model, s, colours[m % 4]);
        }
        const int32_t parts = Vxi_CreateChildParts(0);
        if (parts < 0 || Vxi_AddModel(parts, model) != 0) return false;
    }
    return Vxi_SaveFile(0, path.c_str(), "bench_open", 0, 0) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double HeapBytes() { return double(mallinfo2().uordblks) + double(mallinfo2().hblkhd); }

// The process's processor time (all threads, llvmpipe's too) in ms and its
// minor page faults so far.
void Usage(double& cpuMs, double& faults) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    cpuMs = (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec)) / 1e3;
    faults = double(u.ru_minflt);
}

double DrawMs(Split* split = nullptr) {
    timed::g_split = Split{};
    const double t0 = Now();
    Vxi_Draw(3);
    vx::gl::Finish();
    const double ms = (Now() - t0) * 1e3;
    if (split) *split = timed::g_split;
    return ms;
}

Result Measure(int, const std::string& path) {
    Result r;
    unsetenv("DISPLAY");
    Vxi_SetMessageHandler(Quiet, nullptr);
    if (Vxi_Initialize() != 0 || Vxi_InitDrawOffscreen(3, kWidth, kHeight) != 0 ||
        Vxi_SetClippingVolume(kWidth, kHeight, kWidth, kHeight, kWidth, kHeight, kWidth, kHeight) != 0)
        return r;
    Vxi_Draw(3);  // the context exists and has drawn the empty scene, as in the program
    timed::Install();
    const double heap0 = HeapBytes();
    char* comment = nullptr;
    int32_t flags = 0;
    double t0 = Now();
    const int32_t loaded = Vxi_LoadFile(-1, path.c_str(), &comment, 0, &flags);
    r.loadMs = (Now() - t0) * 1e3;
    Vxi_FreeString(comment);
    if (loaded < 0) return r;
    r.engineBytes = HeapBytes() - heap0;
    Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
    double cpu0 = 0, faults0 = 0, cpu1 = 0, faults1 = 0;
    Usage(cpu0, faults0);
    r.firstMs = DrawMs(&r.first);
    Usage(cpu1, faults1);
    r.firstCpuMs = cpu1 - cpu0;
    r.firstFaults = faults1 - faults0;
    r.worstMs = r.firstMs;
    // Until a frame compiles nothing and draws nothing without a list.
    for (r.settleFrames = 1; r.settleFrames < 1000; ++r.settleFrames) {
        const uint64_t compiles = vx::g_batchCompiles + vx::g_drawListCompiles, direct = vx::g_batchDirectDraws;
        const double ms = DrawMs();
        if (compiles == vx::g_batchCompiles + vx::g_drawListCompiles && direct == vx::g_batchDirectDraws) break;
        r.worstMs = std::max(r.worstMs, ms);
    }
    r.frameBytes = HeapBytes() - heap0;
    std::vector<double> warm;
    std::vector<Split> warmSplits;
    for (double spent = 0; warm.size() < 3 || (spent < 2000 && warm.size() < 15);)
        spent += warm.emplace_back(DrawMs(&warmSplits.emplace_back()));
    r.warmMs = Median(warm);
    r.warm = warmSplits[std::size_t(std::find(warm.begin(), warm.end(), r.warmMs) - warm.begin())];
    // Moving one box of a model in the middle of the scene, to and fro.
    const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, Vxi_GetChildPartsNum(0) / 2));
    std::vector<double> edits;
    for (int k = 0; k < 6; ++k) {
        float p[3], rot[3], size[3];
        Vxi_GetShapeOffset(model, kBoxesPerModel / 2, p, rot, size);
        p[2] += (k % 2 == 0) ? kBoxSide : -kBoxSide;
        t0 = Now();
        Vxi_SetShapeOffset(model, kBoxesPerModel / 2, p, rot, size);
        Vxi_Draw(3);
        vx::gl::Finish();
        edits.push_back((Now() - t0) * 1e3);
    }
    r.editMs = Median(edits);
    // The same file opened again, a few times: the drawing context stays.
    std::vector<double> reopens;
    std::vector<Split> reopenSplits;
    for (int k = 0; k < kReopens; ++k) {
        if (Vxi_Initialize() != 0 ||
            Vxi_SetClippingVolume(kWidth, kHeight, kWidth, kHeight, kWidth, kHeight, kWidth, kHeight) != 0)
            return r;
        Vxi_Draw(3);
        comment = nullptr;
        if (Vxi_LoadFile(-1, path.c_str(), &comment, 0, &flags) < 0) return r;
        Vxi_FreeString(comment);
        Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
        Usage(cpu0, faults0);
        reopens.push_back(DrawMs(&reopenSplits.emplace_back()));
        Usage(cpu1, faults1);
        if (k == 0) r.reopenFaults = faults1 - faults0;
    }
    r.reopenMs = Median(reopens);
    r.reopen = reopenSplits[std::size_t(std::find(reopens.begin(), reopens.end(), r.reopenMs) - reopens.begin())];
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    r.peakMb = double(u.ru_maxrss) / 1024.0;
    r.ok = 1;
    return r;
}

// Runs `work` in a child process; its result through a pipe.
Result InChild(Result (*work)(int, const std::string&), int boxes) {
    int fds[2];
    Result r;
    if (pipe(fds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Result out = work(boxes, ScenePath(boxes));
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

Result MakeInChild(int boxes, const std::string& path) {
    Result r;
    r.ok = MakeScene(boxes, path) ? 1 : 0;
    return r;
}

void BM_Open(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    if (!InChild(MakeInChild, boxes).ok) {
        state.SkipWithError("could not make the scene file");
        return;
    }
    Result r;
    for (auto _ : state) {
        r = InChild(Measure, boxes);
        if (!r.ok) {
            state.SkipWithError("no offscreen drawing or the load failed");
            return;
        }
        state.SetIterationTime(r.firstMs / 1e3);
    }
    std::remove(ScenePath(boxes).c_str());
    g_results[boxes] = r;
    state.counters["load_ms"] = r.loadMs;
    state.counters["first_ms"] = r.firstMs;
    state.counters["warm_ms"] = r.warmMs;
    state.counters["settle_frames"] = r.settleFrames;
    state.counters["worst_ms"] = r.worstMs;
    state.counters["reopen_ms"] = r.reopenMs;
    state.counters["reopen_ours_ms"] = r.reopenMs - r.reopen.driverMs();
    state.counters["first_cpu_ms"] = r.firstCpuMs;
    state.counters["first_faults"] = r.firstFaults;
    state.counters["reopen_faults"] = r.reopenFaults;
    state.counters["edit_ms"] = r.editMs;
    state.counters["first_us_box"] = r.firstMs * 1e3 / boxes;
    state.counters["engine_B_box"] = r.engineBytes / boxes;
    state.counters["frame_B_box"] = r.frameBytes / boxes;
    state.counters["peak_MB"] = r.peakMb;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (const int n = std::atoi(argv[i]); n > 0) sizes.push_back(n);
    if (sizes.empty()) sizes = {10000, 50000, 100000};
    g_folder = bench::Scratch();
    auto* b = benchmark::RegisterBenchmark("BM_Open", BM_Open);
    for (int n : sizes) b->Arg(n);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_results.size() >= 2) {
        const auto& [small, a] = *g_results.begin();
        const auto& [large, z] = *g_results.rbegin();
        std::printf("first frame per box, %d over %d boxes: %.2f (goal <= 1.3)\n", large, small,
                    (z.firstMs / large) / (a.firstMs / small));
    }
    for (const auto& [n, r] : g_results)
        std::printf("%d boxes: first frame over warm frame %.2f (the driver's once-per-process set-up; no goal), "
                    "opened again %.2f (goal <= 2), "
                    "slowest frame until warm over warm %.2f, frame after an edit over warm %.2f\n",
                    n, r.firstMs / r.warmMs, r.reopenMs / r.warmMs, r.worstMs / r.warmMs, r.editMs / r.warmMs);
    std::printf("where a frame's time goes, in ms: the engine's own, and the GL driver's (compiling display lists, "
                "drawing and setting state, finishing the frame):\n");
    for (const auto& [n, r] : g_results) {
        const auto line = [boxes = n](const char* frame, double ms, const Split& s) {
            std::printf("  %6d boxes %-13s %8.2f = engine %7.2f + driver %7.2f (lists %7.2f, draws %7.2f, finish %7.2f)\n",
                        boxes, frame, ms, ms - s.driverMs(), s.driverMs(), s.compileMs, s.drawMs, s.finishMs);
        };
        line("first frame", r.firstMs, r.first);
        line("opened again", r.reopenMs, r.reopen);
        line("warm frame", r.warmMs, r.warm);
    }
    return 0;
}
