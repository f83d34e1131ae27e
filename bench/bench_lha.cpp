// -lh5- packing and unpacking of a 1 MB bitmap-like file (a 24-bit picture
// of smooth gradients, flat areas and some noise, as rendered views are):
// speed, and the compression ratio as a counter (packed / original).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/lha.h"
#include "bench_temp.h"

namespace {

std::vector<uint8_t> BitmapLike() {
    const int w = 600, h = 582;  // 54 + 600 * 582 * 3 bytes: about 1 MB
    std::vector<uint8_t> d(54, 0);
    d[0] = 'B';
    d[1] = 'M';
    std::mt19937 rng(1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool wall = (x / 150 + y / 120) % 3 == 0;  // flat areas
            uint8_t b = static_cast<uint8_t>(wall ? 200 : (x * 255 / w));
            uint8_t g = static_cast<uint8_t>(wall ? 190 : (y * 255 / h));
            uint8_t r = static_cast<uint8_t>(wall ? 180 : ((x + y) * 127 / (w + h)));
            if (!wall && rng() % 8 == 0) r = static_cast<uint8_t>(r + rng() % 4);  // shading noise
            d.push_back(b);
            d.push_back(g);
            d.push_back(r);
        }
    }
    return d;
}

const std::vector<uint8_t>& Input() {
    static const std::vector<uint8_t> data = BitmapLike();
    return data;
}

void BM_PackLh5(benchmark::State& state) {
    const auto& in = Input();
    std::vector<uint8_t> archive;
    for (auto _ : state) {
        vx::LhaPackMember(archive, "view.bmp", in.data(), in.size(), 0);
        benchmark::DoNotOptimize(archive.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
    state.counters["ratio"] = static_cast<double>(archive.size()) / static_cast<double>(in.size());
}
BENCHMARK(BM_PackLh5)->Unit(benchmark::kMillisecond);

void BM_UnpackLh5(benchmark::State& state) {
    const auto& in = Input();
    std::vector<uint8_t> archive;
    vx::LhaPackMember(archive, "view.bmp", in.data(), in.size(), 0);
    // Unpacking includes writing the file (the engine's writes are synced).
    const std::string& dir = bench::Scratch();
    for (auto _ : state) {
        if (vx::LhaUnpack(archive.data(), archive.size(), dir) != 0) state.SkipWithError("unpack failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_UnpackLh5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
