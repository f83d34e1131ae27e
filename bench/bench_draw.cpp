// A warm frame of the perspective area (800 x 600, offscreen EGL on
// llvmpipe) showing 10,000 boxes of one model under one parts, beside a raw
// draw of the same triangles from one display list in the same context,
// with the same camera, lights and material. (Making the 10,000 shapes
// takes several seconds before the first figure.)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render/color_index.h"
#include "render/draw_list_cache.h"
#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_layer.h"
#include "render/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int kSide = 100;  // kSide x kSide boxes

GLuint g_rawList = 0;
bool g_ready = false;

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

    if (Vxi_Draw(3) < 0) return false;  // warm: lists made, state set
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
    for (auto _ : state) {
        GlClear(3);
        gl::CallList(g_rawList);
        gl::Finish();
    }
}
BENCHMARK(BM_RawDisplayList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
