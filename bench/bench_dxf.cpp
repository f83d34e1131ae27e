// Import of a DXF drawing of N triangular 3DFACEs on one layer (written
// here in the plain group form), from 1,000 to 100,000 faces: the time should
// grow linearly with N. Reading alone and the whole import are timed apart.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "files/dxf_reader.h"
#include "vxeng_api.h"

namespace {

void Quiet(const char*, const char*, void*) {}

std::string DrawingOfFaces(int64_t count) {
    std::string s = "  0\nSECTION\n  2\nENTITIES\n";
    char buf[512];
    for (int64_t k = 0; k < count; ++k) {
        const double x = double(k % 300) * 2.0, y = double(k / 300) * 2.0;
        std::snprintf(buf, sizeof buf,
                      "  0\n3DFACE\n  8\nFACES\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 11\n%.3f\n 21\n%.3f\n 31\n0.5\n"
                      " 12\n%.3f\n 22\n%.3f\n 32\n1.0\n 13\n%.3f\n 23\n%.3f\n 33\n1.0\n",
                      x, y, x + 1, y, x + 1, y + 1, x + 1, y + 1);
        s += buf;
    }
    return s + "  0\nENDSEC\n  0\nEOF\n";
}

std::string WriteDrawing(int64_t count) {
    const std::string path = "/tmp/vx_bench_dxf_" + std::to_string(count) + ".dxf";
    const std::string text = DrawingOfFaces(count);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

void BM_DxfRead(benchmark::State& state) {
    const std::string text = DrawingOfFaces(state.range(0));
    for (auto _ : state) {
        Vxc_DxfReader reader(nullptr, Vxc_DxfReader::OptionWord(1, 1, 1), 1);
        if (reader.readText(text) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(reader.takenCount());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DxfRead)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DxfImport(benchmark::State& state) {
    Vxi_SetMessageHandler(Quiet, nullptr);
    Vxi_Initialize();
    const std::string path = WriteDrawing(state.range(0));
    for (auto _ : state) {
        const int32_t parts = Vxi_DXFRead(path.c_str(), 1, 1, 1, 1, 0);
        if (parts < 0) state.SkipWithError("import failed");
        state.PauseTiming();
        Vxi_DeleteParts(parts);
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    Vxi_Terminate();
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DxfImport)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
