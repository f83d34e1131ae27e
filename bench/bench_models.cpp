// Filling one model with box shapes through the export, from an empty
// scene each time: the cost per shape should not grow with the count.
#include <benchmark/benchmark.h>

#include "scene/shape.h"
#include "vxeng_api.h"

namespace {

void Quiet(const char*, const char*, void*) {}

void BM_CreateBoxShapesInOneModel(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    Vxi_SetMessageHandler(Quiet, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        Vxi_Initialize();
        int32_t model = Vxi_CreateModel();
        state.ResumeTiming();
        for (int32_t i = 0; i < count; ++i) benchmark::DoNotOptimize(Vxi_CreateShape(model, vx::kShapeBox));
        state.PauseTiming();
        if (Vxi_GetShapeNum(model) != count) state.SkipWithError("shapes missing");
        Vxi_Terminate();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CreateBoxShapesInOneModel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
