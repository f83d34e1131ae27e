// A warm frame of the perspective area (800 x 600, offscreen EGL on
// llvmpipe) showing 10,000 boxes of one model under one parts, beside a raw
// draw of the same triangles from one display list in the same context,
// with the same camera, lights and material, and a frame after one box was
// moved. (Making the 10,000 shapes takes several seconds before the first
// figure.) At the end the ratios of the goals: warm frame over raw list
// (goal <= 1.5), and the edit (the frame after it less a warm frame) over a
// warm frame (goal < 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "render/color_index.h"
#include "base/draw_list_cache.h"
#include "base/gl_context.h"
#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "scene/shape_batches.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int kSide = 100;  // kSide x kSide boxes

GLuint g_rawList = 0;
bool g_ready = false;
int32_t g_model = -1;
// Mean milliseconds per iteration of each benchmark, for the ratios.
std::map<std::string, double> g_means;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Times the loop of a benchmark (wall clock) into g_means.
class MeanOf {
public:
    MeanOf(benchmark::State& state, const char* name) : state_(state), name_(name), t0_(Now()) {}
    ~MeanOf() {
        if (state_.iterations() > 0) g_means[name_] = (Now() - t0_) * 1e3 / double(state_.iterations());
    }

private:
    benchmark::State& state_;
    std::string name_;
    double t0_;
};

void Quiet(const char*, const char*, void*) {}

// Twelve triangles of a box with its face normals.
void AppendBox(std::vector<float>& v, std::vector<float>& n, const float lo[3], const float hi[3]) {
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    static const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    auto corner = [&](int c, int axis) { return (c >> axis) & 1 ? hi[axis] : lo[axis]; };
    for (int f = 0; f < 6; ++f) {
        for (int k : {0, 1, 2, 0, 2, 3}) {
            int c = faces[f][k];
            v.insert(v.end(), {corner(c, 0), corner(c, 1), corner(c, 2)});
            n.insert(n.end(), normals[f], normals[f] + 3);
        }
    }
}

bool SetUpScene() {
    if (g_ready) return true;
    unsetenv("DISPLAY");
    Vxi_SetMessageHandler(Quiet, nullptr);
    if (Vxi_Initialize() != 0) return false;
    if (Vxi_InitDrawOffscreen(3, kWidth, kHeight) != 0) return false;
    if (Vxi_SetClippingVolume(kWidth, kHeight, kWidth, kHeight, kWidth, kHeight, kWidth, kHeight) != 0)
        return false;
    int32_t parts = g_partsIndex.newParts();
    if (AttachParts(0, parts) != parts) return false;
    int32_t model = Vxi_CreateModel();
    if (ShowModel(parts, model) != 0) return false;
    g_model = model;
    std::vector<float> vertices, normals;
    for (int i = 0; i < kSide * kSide; ++i) {
        int32_t s = Vxi_CreateShape(model, kShapeBox);
        const float p[3] = {2.0f * (i % kSide), 2.0f * (i / kSide), 0.0f}, r[3] = {0, 0, 0}, z[3] = {1, 1, 1};
        if (s < 0 || Vxi_SetShapeOffset(model, s, p, r, z) != 0) return false;
        float lo[3], hi[3];
        Vxi_GetShapeBoundary(model, s, 0, lo);
        Vxi_GetShapeBoundary(model, s, 1, hi);
        AppendBox(vertices, normals, lo, hi);
    }
    Vxc_View* view = g_viewIndex.currentView();
    view->eye = {99.0f, -120.0f, 150.0f};
    view->setDirection(0.0f, 219.0f, -150.0f);
    view->distance = 265.0f;

    // Warm: every list made (each frame compiles a share), state set.
    for (int frame = 0; frame < 100; ++frame) {
        const uint64_t compiles = g_batchCompiles + g_drawListCompiles, direct = g_batchDirectDraws;
        if (Vxi_Draw(3) < 0) return false;
        if (frame > 0 && compiles == g_batchCompiles + g_drawListCompiles && direct == g_batchDirectDraws) break;
    }
    // The raw list, made in the same context.
    GlMakeAreaCurrent(3, true);
    g_rawList = gl::GenLists(1);
    gl::NewList(g_rawList, GL_COMPILE);
    gl::VertexPointer(3, GL_FLOAT, 0, vertices.data());
    gl::NormalPointer(GL_FLOAT, 0, normals.data());
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 3));
    gl::EndList();
    std::printf("boxes %d, triangles %zu\n", kSide * kSide, vertices.size() / 9);
    g_ready = true;
    return true;
}

void BM_WarmFrame(benchmark::State& state) {
    if (!SetUpScene()) {
        state.SkipWithError("no offscreen drawing");
        return;
    }
    MeanOf mean(state, "warm");
    for (auto _ : state) {
        Vxi_Draw(3);
        gl::Finish();
    }
}
BENCHMARK(BM_WarmFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same frame with every face issued call by call (no kept lists).
void BM_WarmFrameWithoutLists(benchmark::State& state) {
    if (!SetUpScene()) {
        state.SkipWithError("no offscreen drawing");
        return;
    }
    g_drawListsEnabled = false;
    for (auto _ : state) {
        Vxi_Draw(3);
        gl::Finish();
    }
    g_drawListsEnabled = true;
}
BENCHMARK(BM_WarmFrameWithoutLists)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RawDisplayList(benchmark::State& state) {
    if (!SetUpScene()) {
        state.SkipWithError("no offscreen drawing");
        return;
    }
    // The frame's camera, lights and the boxes' material stay in force.
    GlMakeAreaCurrent(3, true);
    EngineState.currentWindow = 3;
    g_colorIndex.apply(0, 1);
    GlSetLighting(1);
    MeanOf mean(state, "raw");
    for (auto _ : state) {
        GlClear(3);
        gl::CallList(g_rawList);
        gl::Finish();
    }
}
BENCHMARK(BM_RawDisplayList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One box in the middle of the scene moved up or down, then a frame.
void BM_EditOneBox(benchmark::State& state) {
    if (!SetUpScene()) {
        state.SkipWithError("no offscreen drawing");
        return;
    }
    const int32_t box = kSide * kSide / 2 + kSide / 2;
    float p[3], r[3], z[3];
    Vxi_GetShapeOffset(g_model, box, p, r, z);
    const float base = p[2];
    int64_t n = 0;
    MeanOf mean(state, "edit");
    for (auto _ : state) {
        p[2] = base + ((++n % 2) ? 1.0f : 0.0f);
        Vxi_SetShapeOffset(g_model, box, p, r, z);
        Vxi_Draw(3);
        gl::Finish();
    }
    p[2] = base;
    Vxi_SetShapeOffset(g_model, box, p, r, z);
    Vxi_Draw(3);
}
BENCHMARK(BM_EditOneBox)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto has = [](const char* name) { return g_means.count(name) != 0 && g_means[name] > 0.0; };
    if (has("warm") && has("raw"))
        std::printf("warm frame over raw list: %.2f (goal <= 1.5)\n", g_means["warm"] / g_means["raw"]);
    if (has("warm") && has("edit")) {
        // The edit itself: moving the box and making its block's list again,
        // the part of that frame a warm frame does not do.
        std::printf("frame after one box moved over warm frame: %.2f\n", g_means["edit"] / g_means["warm"]);
        std::printf("edit of one box (that frame less a warm frame) over warm frame: %.2f (goal < 1)\n",
                    (g_means["edit"] - g_means["warm"]) / g_means["warm"]);
    }
    return 0;
}
