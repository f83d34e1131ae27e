// Ray picks and walk steps on generated towns of about 1,000, 10,000 and
// 100,000 box faces (six per box; rooms of four walls and six pieces of
// furniture, 60 faces each, on a square grid under a floor slab).
//
// BM_RayPick: one Vxi_Select from the root with a random ray at eye height.
// BM_WalkStep: one Vxi_WalkAlong of kind 0 (turn and walk) with collision
// and gravity, a clock stepping 50 ms a call; each step casts the collision
// ray and one or two floor rays. BM_WalkStepUnpruned: the same without the
// bounding-box tests of parts and models, for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "../tests/engine/support/box_scene.h"
#include "base/state.h"
#include "render/view_index.h"
#include "render/walk.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/select.h"
#include "scene/shape.h"
#include "vxeng_api.h"

namespace {

void Quiet(const char*, const char*, void*) {}

double g_clock = 0.0;
double BenchClock() { return g_clock; }

// The town for a face count, built once per count.
int32_t g_builtFor = -1;
int32_t g_rooms = 0;

void Town(int32_t faces) {
    if (g_builtFor == faces) return;
    Vxi_SetMessageHandler(Quiet, nullptr);
    Vxi_Terminate();
    Vxi_Initialize();
    Vxi_SetUnit(2);
    Vxi_SetClippingVolume(400, 300, 400, 300, 400, 300, 640, 480);
    g_rooms = static_cast<int32_t>(std::lround(std::sqrt(faces / 60.0)));
    box_scene::BuildTown(g_rooms, 6, 1234);
    // Bounds and placed faces are computed once, as a first drawing would.
    float lo[3];
    Vxi_GetPartsBoundary(0, 2, lo);
    g_builtFor = faces;
}

// Face objects of every shape of every model.
int32_t FaceCount() {
    int32_t faces = 0;
    for (int32_t m = 0; m < g_modelIndex.size(); ++m)
        if (Vxc_Model* model = vx::ModelAt(m))
            for (int32_t i = 0; i < model->shapeCount(); ++i) faces += model->shape(i)->faceCount();
    return faces;
}

void BM_RayPick(benchmark::State& state) {
    Town(static_cast<int32_t>(state.range(0)));
    const float extent = 10.0f * float(g_rooms);
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> pos(0.0f, extent), angle(0.0f, 6.2831853f), tilt(-0.3f, 0.3f);
    int64_t hits = 0;
    for (auto _ : state) {
        const float origin[3] = {pos(rng), pos(rng), 1.5f};
        const float a = angle(rng);
        const float direction[3] = {std::cos(a), std::sin(a), tilt(rng)};
        int32_t parts, model, shape, face, s1, s2;
        float distance;
        int32_t rc = Vxi_Select(0, origin, direction, 0, &parts, &model, &shape, &face, &s1, &s2, &distance);
        hits += rc == 0 ? 1 : 0;
        benchmark::DoNotOptimize(distance);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["faces"] = FaceCount();
    state.counters["hit_ratio"] = double(hits) / double(state.iterations());
}

void WalkSteps(benchmark::State& state, bool prune) {
    Town(static_cast<int32_t>(state.range(0)));
    vx::g_walkClock = BenchClock;
    vx::g_pickBoundsTests = prune;
    Vxi_SetDragMode(1);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> mouse(-150.0f, 150.0f);
    Vxc_View* view = vx::g_viewIndex.currentView();
    view->eye = {5, 5, 1.5f};
    view->setDirection(1, 0.2f, 0);
    int64_t blocked = 0;
    for (auto _ : state) {
        g_clock += 0.05;
        vx::Vec3 eye = view->eye, dir = view->direction;
        blocked += Vxi_WalkAlong(0, &eye.x, &dir.x, 30, 0, 6, mouse(rng), -200 + mouse(rng));
    }
    vx::g_pickBoundsTests = true;
    vx::g_walkClock = vx::MonotonicSeconds;
    Vxi_SetDragMode(0);
    state.SetItemsProcessed(state.iterations());
    state.counters["blocked_ratio"] = double(blocked) / double(state.iterations());
}

void BM_WalkStep(benchmark::State& state) { WalkSteps(state, true); }
void BM_WalkStepUnpruned(benchmark::State& state) { WalkSteps(state, false); }

}  // namespace

BENCHMARK(BM_RayPick)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkStepUnpruned)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
