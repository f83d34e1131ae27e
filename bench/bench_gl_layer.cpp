// Cost of a call through the GL layer's table, against the direct call, and
// of recording a call. No context is current: libGL's calls do nothing.
#include <benchmark/benchmark.h>

#include "base/gl_layer.h"

using namespace vx;

static void BM_DirectGlCall(benchmark::State& state) {
    for (auto _ : state) glLineWidth(1.0f);
}
BENCHMARK(BM_DirectGlCall);

static void BM_LayerRealCall(benchmark::State& state) {
    gl::InstallRealBackend();
    for (auto _ : state) gl::LineWidth(1.0f);
}
BENCHMARK(BM_LayerRealCall);

static void BM_LayerRecordedMaterial(benchmark::State& state) {
    gl::GlRecorder& rec = gl::InstallRecordingBackend();
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    for (auto _ : state) {
        gl::Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        if (rec.size() >= 4096) rec.clear();
    }
    gl::InstallRealBackend();
}
BENCHMARK(BM_LayerRecordedMaterial);

BENCHMARK_MAIN();
