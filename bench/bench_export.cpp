// VRML export of a generated scene of 10,000 shapes of mixed kinds (boxes
// and spheres as native nodes, cylinders, prisms, rings and roofs as face
// sets), 100 shapes per model, each model shown by one parts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "bench_scenes.h"
#include "bench_temp.h"
#include "exchange/vrml_file.h"
#include "base/gl_layer.h"
#include "vxeng_api.h"

namespace {

void Quiet(const char*, const char*, void*) {}

void BM_VrmlExport10kShapes(benchmark::State& state) {
    Vxi_SetMessageHandler(Quiet, nullptr);
    Vxi_Initialize();
    vx::gl::InstallRecordingBackend();
    bench::BuildMixedScene(10000);
    vx::VrmlOptionWord &= ~vx::kVrmlActions;  // no action scripts: the prototypes need an installation
    const std::string out = bench::Scratch() + "/scene.wrl";
    for (auto _ : state) benchmark::DoNotOptimize(Vxi_SaveVRMLFile(0, out.c_str(), 0, nullptr, nullptr, nullptr, 1));
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        state.counters["bytes"] = double(std::ftell(f));
        std::fclose(f);
    }
    std::remove(out.c_str());
    Vxi_Terminate();
    vx::gl::InstallRealBackend();
}
BENCHMARK(BM_VrmlExport10kShapes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
