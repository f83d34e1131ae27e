// Import of a DXF drawing of N triangular 3DFACEs on one layer (written
// here in the plain group form), from 1,000 to 100,000 faces, reading of
// the same with every face on a layer of its own (the layer lookup), and
// of one
// polyface mesh of N vertices on a square grid: time and memory should grow
// linearly with N. Reading alone and the whole import are timed apart. The
// counters "peak_bytes" and "live_after" report the most memory the program
// held through operator new during one import (above what it held before)
// and what the imported scene still holds afterwards.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "exchange/dxf_reader.h"
#include "vxeng_api.h"

// Byte accounting of every operator new / delete of the process.
namespace heap {
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

void* Take(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    int64_t now = live.fetch_add(int64_t(n)) + int64_t(n);
    int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return static_cast<char*>(p) + 16;
}

void Give(void* q) {
    if (!q) return;
    void* p = static_cast<char*>(q) - 16;
    live.fetch_sub(int64_t(*static_cast<std::size_t*>(p)));
    std::free(p);
}
}  // namespace heap

void* operator new(std::size_t n) { return heap::Take(n); }
void* operator new[](std::size_t n) { return heap::Take(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return heap::Take(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return heap::Take(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { heap::Give(p); }
void operator delete[](void* p) noexcept { heap::Give(p); }
void operator delete(void* p, std::size_t) noexcept { heap::Give(p); }
void operator delete[](void* p, std::size_t) noexcept { heap::Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heap::Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heap::Give(p); }

namespace {

void Quiet(const char*, const char*, void*) {}

std::string DrawingOfFaces(int64_t count, bool layerEach = false) {
    std::string s = "  0\nSECTION\n  2\nENTITIES\n";
    char buf[512];
    for (int64_t k = 0; k < count; ++k) {
        const double x = double(k % 300) * 2.0, y = double(k / 300) * 2.0;
        const std::string layer = layerEach ? "L" + std::to_string(k) : std::string("FACES");
        std::snprintf(buf, sizeof buf,
                      "  0\n3DFACE\n  8\n%s\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 11\n%.3f\n 21\n%.3f\n 31\n0.5\n"
                      " 12\n%.3f\n 22\n%.3f\n 32\n1.0\n 13\n%.3f\n 23\n%.3f\n 33\n1.0\n",
                      layer.c_str(), x, y, x + 1, y, x + 1, y + 1, x + 1, y + 1);
        s += buf;
    }
    return s + "  0\nENDSEC\n  0\nEOF\n";
}

// One polyface mesh of about `count` vertices on a square grid, a quad face
// record per grid cell.
std::string DrawingOfPolyface(int64_t count) {
    const int64_t side = std::max<int64_t>(2, int64_t(std::lround(std::sqrt(double(count)))));
    std::string s = "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\nMESH\n 66\n1\n 70\n64\n";
    char buf[512];
    for (int64_t r = 0; r < side; ++r)
        for (int64_t c = 0; c < side; ++c) {
            std::snprintf(buf, sizeof buf, "  0\nVERTEX\n  8\nMESH\n 10\n%.3f\n 20\n%.3f\n 30\n%.3f\n 70\n192\n",
                          double(c), double(r), double((r * 7 + c * 3) % 5) * 0.1);
            s += buf;
        }
    for (int64_t r = 0; r + 1 < side; ++r)
        for (int64_t c = 0; c + 1 < side; ++c) {
            const int64_t v = r * side + c + 1;  // face records count from 1
            std::snprintf(buf, sizeof buf,
                          "  0\nVERTEX\n  8\nMESH\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n128\n 71\n%lld\n 72\n%lld\n"
                          " 73\n%lld\n 74\n%lld\n",
                          (long long)v, (long long)(v + 1), (long long)(v + side + 1), (long long)(v + side));
            s += buf;
        }
    return s + "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";
}

std::string WriteDrawing(int64_t count, bool polyface = false) {
    const std::string path =
        "/tmp/vx_bench_dxf_" + std::string(polyface ? "pf_" : "") + std::to_string(count) + ".dxf";
    const std::string text = polyface ? DrawingOfPolyface(count) : DrawingOfFaces(count);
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

void BM_DxfReadLayerEach(benchmark::State& state) {
    const std::string text = DrawingOfFaces(state.range(0), true);
    for (auto _ : state) {
        Vxc_DxfReader reader(nullptr, Vxc_DxfReader::OptionWord(1, 1, 1), 1);
        if (reader.readText(text) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(reader.layers().size());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DxfReadLayerEach)->RangeMultiplier(4)->Range(5000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

// Imports the drawing once per iteration; the scene is deleted between them.
void ImportLoop(benchmark::State& state, bool polyface) {
    Vxi_SetMessageHandler(Quiet, nullptr);
    Vxi_Initialize();
    const std::string path = WriteDrawing(state.range(0), polyface);
    int64_t peak = 0, kept = 0;
    for (auto _ : state) {
        const int64_t before = heap::live.load();
        heap::peak.store(before);
        const int32_t parts = Vxi_DXFRead(path.c_str(), 1, 1, 1, 1, 0);
        if (parts < 0) state.SkipWithError("import failed");
        state.PauseTiming();
        peak = std::max(peak, heap::peak.load() - before);
        kept = heap::live.load() - before;
        Vxi_DeleteParts(parts);
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    Vxi_Terminate();
    state.counters["peak_bytes"] = double(peak);
    state.counters["live_after"] = double(kept);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DxfImport(benchmark::State& state) { ImportLoop(state, false); }
BENCHMARK(BM_DxfImport)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DxfImportPolyface(benchmark::State& state) { ImportLoop(state, true); }
BENCHMARK(BM_DxfImportPolyface)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
