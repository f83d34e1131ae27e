// Saving and loading a generated scene of 10,000 box shapes (1,000 parts,
// each showing its own model of 10 boxes in one of 8 colours), and reading
// the same file's bytes once. The load reports its time as a ratio to that
// read ("vs_read", goal: under 10).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/gl_layer.h"
#include "scene/shape.h"
#include "vxeng_api.h"

namespace {

constexpr int kParts = 1000;
constexpr int kBoxesPerModel = 10;

std::string Folder() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/vxbench.XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return dir;
}

std::string ScenePath() { return Folder() + "/boxes.vxs"; }

void BuildScene() {
    Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
    Vxi_Initialize();
    vx::gl::InstallRecordingBackend();
    int32_t colours[8];
    for (int c = 0; c < 8; ++c) {
        colours[c] = Vxi_CreateColor();
        ColorValues v{};
        v.diffuse[0] = c / 8.0f;
        v.opacity = 1.0f;
        Vxi_SetColor(colours[c], &v, ("c" + std::to_string(c)).c_str());
    }
    for (int p = 0; p < kParts; ++p) {
        int32_t m = Vxi_CreateModel();
        for (int b = 0; b < kBoxesPerModel; ++b) {
            int32_t s = Vxi_CreateShape(m, vx::kShapeBox);
            const float pos[3] = {float(b), float(p % 37), float(p / 37)}, rot[3] = {0, 0, float(b * 9)},
                        size[3] = {1, 2, 3};
            Vxi_SetShapeOffset(m, s, pos, rot, size);
            Vxi_SetShapeColor(m, s, colours[(p + b) % 8]);
        }
        int32_t parts = Vxi_CreateChildParts(0);
        Vxi_AddModel(parts, m);
    }
}

std::string ReadAll(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
}

double SecondsToRead() {
    // Best of several reads, with the file in the page cache.
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAll(ScenePath()));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_SaveScene(benchmark::State& state) {
    BuildScene();
    for (auto _ : state) {
        if (Vxi_SaveFile(0, ScenePath().c_str(), "bench", 0, 0) != 0) state.SkipWithError("save failed");
    }
    state.counters["bytes"] = double(ReadAll(ScenePath()).size());
}
BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond);

void BM_LoadScene(benchmark::State& state) {
    BuildScene();
    Vxi_SaveFile(0, ScenePath().c_str(), "bench", 0, 0);
    const double read = SecondsToRead();
    double total = 0.0;
    int64_t loads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vxi_Initialize();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        char* comment = nullptr;
        int32_t flags = 0;
        if (Vxi_LoadFile(-1, ScenePath().c_str(), &comment, 0, &flags) != 0) state.SkipWithError("load failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++loads;
        Vxi_FreeString(comment);
    }
    state.counters["read_ms"] = read * 1e3;
    state.counters["vs_read"] = loads ? total / double(loads) / read : 0.0;
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

void BM_ReadBytes(benchmark::State& state) {
    BuildScene();
    Vxi_SaveFile(0, ScenePath().c_str(), "bench", 0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(ReadAll(ScenePath()));
}
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
