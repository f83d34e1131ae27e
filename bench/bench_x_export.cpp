// DirectX export of a generated scene of 10,000 shapes: 100 parts, each
// showing its own model of 80 boxes and 20 cylinders in a grid. Reports the
// file size as a counter.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "bench_temp.h"
#include "vxeng_api.h"

namespace {

void Quiet(const char*, const char*, void*) {}

void BuildScene() {
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    for (int p = 0; p < 100; ++p) {
        // Part 37 lands in column 7, row 3, at (140, 60, 0). The pitch of 20 exceeds the 18 units
        // that a model's shape positions span, so neighbouring grids don't interleave.
        const float at[3] = {static_cast<float>(p % 10) * 20.0f, static_cast<float>(p / 10) * 20.0f, 0.0f};
        int32_t parts = Vxi_CreateChildParts(0);
        Vxi_SetPartsOffset(parts, at, zero, one);
        int32_t model = Vxi_CreateModel();
        Vxi_AddModel(parts, model);
        for (int s = 0; s < 100; ++s) {
            // s = 4, 9, ... 99 take kind 3, which puts them in columns 4 and 9 of the grid.
            int32_t shape = Vxi_CreateShape(model, s % 5 == 4 ? 3 : 2);
            const float pos[3] = {static_cast<float>(s % 10) * 2.0f, static_cast<float>(s / 10) * 2.0f, 0.5f};
            Vxi_SetShapeOffset(model, shape, pos, zero, one);
        }
    }
}

void BM_XFileOut10000Shapes(benchmark::State& state) {
    Vxi_SetMessageHandler(Quiet, nullptr);
    Vxi_Initialize();
    // Built before the timed loop, so only the export is measured.
    BuildScene();
    const std::string out = bench::Scratch() + "/scene.x";
    for (auto _ : state) {
        if (Vxi_XFileOut(0, out.c_str()) != 0) state.SkipWithError("export failed");
    }
    // Zeroed first, so the counter reads 0 if stat finds no file.
    struct stat st {};
    ::stat(out.c_str(), &st);
    state.counters["bytes"] = static_cast<double>(st.st_size);
    std::remove(out.c_str());
    // The library may call this function several times while settling the iteration count, so each
    // call ends the engine it started.
    Vxi_Terminate();
}
BENCHMARK(BM_XFileOut10000Shapes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
