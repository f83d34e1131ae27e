// Saving scene files and writing VRML worlds, each beside what a plain
// careful writer of the same bytes needs on the same disk (one write into a
// new file in the same folder, fsync, rename over the target), measured in
// turns in the same run; the best of each is kept.
//   save_ms, cpu_ms   the engine's write (wall and processor time)
//   plain_ms          the plain write of the file it wrote
//   vs_plain          save_ms over plain_ms (goals: save 2, VRML 4)
//   MB_s              the engine's write in megabytes per second
//
// With "--outputs DIR [scene.vxs ...]" it writes instead every output of
// the generated scenes (and of the scene files named) into DIR: scene and
// parts file, VRML world, ray-trace text and binary, DirectX file; two
// builds' outputs compared with cmp must be the same bytes.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/gl_layer.h"
#include "bench_scenes.h"
#include "bench_temp.h"
#include "exchange/vrml_file.h"
#include "vxeng_api.h"

namespace {

void Quiet(const char*, const char*, void*) {}

std::string Folder() { return bench::Scratch(); }

void StartEngine() {
    Vxi_SetMessageHandler(Quiet, nullptr);
    Vxi_Initialize();
    vx::gl::InstallRecordingBackend();
    vx::VrmlOptionWord &= ~vx::kVrmlActions;  // no action scripts: the prototypes need an installation
}

// Runs `write` (which writes `path`) and the plain write of what it wrote
// in turns; the best of each.
template <class Write>
void Compare(benchmark::State& state, const std::string& path, Write write) {
    double best = 1e9, bestCpu = 1e9, bestPlain = 1e9;
    std::size_t bytes = 0;
    // One turn of each before the timed ones: every timed write then
    // replaces a file of the same size, as a save over the file before
    // does (a rename over nothing frees no blocks and is much quicker).
    if (write() != 0 || bench::PlainSafeWrite(path, bench::ReadWhole(path)) < 0) {
        state.SkipWithError("the first write failed");
        return;
    }
    for (auto _ : state) {
        const double c0 = bench::CpuSeconds(), t0 = bench::Now();
        if (write() != 0) {
            state.SkipWithError("the write failed");
            return;
        }
        const double t = bench::Now() - t0, c = bench::CpuSeconds() - c0;
        state.SetIterationTime(t);
        state.PauseTiming();
        const std::string written = bench::ReadWhole(path);
        bytes = written.size();
        const double plain = bench::PlainSafeWrite(path, written);
        state.ResumeTiming();
        if (plain < 0) {
            state.SkipWithError("the plain write failed");
            return;
        }
        best = std::min(best, t);
        bestCpu = std::min(bestCpu, c);
        bestPlain = std::min(bestPlain, plain);
    }
    state.counters["save_ms"] = best * 1e3;
    state.counters["cpu_ms"] = bestCpu * 1e3;
    state.counters["plain_ms"] = bestPlain * 1e3;
    state.counters["vs_plain"] = best / bestPlain;
    state.counters["MB_s"] = double(bytes) / 1e6 / best;
    state.counters["bytes"] = double(bytes);
    std::remove(path.c_str());
    std::remove((path + ".copy").c_str());
}

void BM_SaveBoxes(benchmark::State& state) {
    StartEngine();
    bench::BuildBoxScene(static_cast<int32_t>(state.range(0)));
    const std::string path = Folder() + "/boxes.vxs";
    Compare(state, path, [&] { return Vxi_SaveFile(0, path.c_str(), "bench", 0, 0); });
    Vxi_Terminate();
}
BENCHMARK(BM_SaveBoxes)->Arg(10000)->Arg(100000)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VrmlMixed(benchmark::State& state) {
    StartEngine();
    bench::BuildMixedScene(static_cast<int32_t>(state.range(0)));
    const std::string path = Folder() + "/mixed.wrl";
    Compare(state, path, [&] { return Vxi_SaveVRMLFile(0, path.c_str(), 0, nullptr, nullptr, nullptr, 1); });
    Vxi_Terminate();
}
BENCHMARK(BM_VrmlMixed)->Arg(10000)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VrmlBoxes(benchmark::State& state) {
    StartEngine();
    bench::BuildBoxScene(static_cast<int32_t>(state.range(0)));
    const std::string path = Folder() + "/boxes.wrl";
    Compare(state, path, [&] { return Vxi_SaveVRMLFile(0, path.c_str(), 0, nullptr, nullptr, nullptr, 1); });
    Vxi_Terminate();
}
BENCHMARK(BM_VrmlBoxes)->Arg(100000)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- outputs for comparison ---------------------------------------------------------

// Every output of the scene in the engine under DIR/NAME.*; false when one
// of them failed.
bool WriteOutputs(const std::string& dir, const std::string& name) {
    const std::string stem = dir + "/" + name;
    bool ok = Vxi_SaveFile(0, (stem + ".vxs").c_str(), "outputs", 0, 0) == 0;
    if (Vxi_GetChildPartsNum(0) > 0)
        ok = Vxi_SaveFile(Vxi_GetChildPartsIndex(0, 0), (stem + ".qvm").c_str(), "outputs", 0, 0) == 0 && ok;
    ok = Vxi_SaveVRMLFile(0, (stem + ".wrl").c_str(), 0, nullptr, nullptr, nullptr, 1) == 0 && ok;
    ok = Vxi_RaytraceFileOut(0, (stem + ".qva").c_str(), 640, 480) == 0 && ok;
    ok = Vxi_RaytraceFileOut(0, (stem + ".qvb").c_str(), 640, 480) == 0 && ok;
    ok = Vxi_XFileOut(0, (stem + ".x").c_str()) == 0 && ok;
    if (!ok) std::fprintf(stderr, "outputs of %s: a write failed\n", name.c_str());
    return ok;
}

// Bytes of the BMP thumbnail a scene file may start with.
int32_t ThumbnailBytes(const std::string& path) {
    const std::string head = bench::ReadWhole(path).substr(0, 6);
    if (head.size() < 6 || head[0] != 'B' || head[1] != 'M') return 0;
    uint32_t n = 0;
    for (int k = 5; k >= 2; --k) n = n << 8 | static_cast<unsigned char>(head[static_cast<std::size_t>(k)]);
    return static_cast<int32_t>(n);
}

int Outputs(int argc, char** argv) {
    const std::string dir = argv[2];
    ::mkdir(dir.c_str(), 0755);
    bool ok = true;
    struct Generated {
        const char* name;
        void (*build)(int32_t);
        int32_t count;
    };
    const Generated scenes[] = {{"boxes10000", bench::BuildBoxScene, 10000},
                                {"boxes100000", bench::BuildBoxScene, 100000},
                                {"mixed10000", bench::BuildMixedScene, 10000}};
    for (const Generated& g : scenes) {
        StartEngine();
        g.build(g.count);
        ok = WriteOutputs(dir, g.name) && ok;
    }
    for (int i = 3; i < argc; ++i) {
        StartEngine();
        char* comment = nullptr;
        int32_t flags = 0;
        if (Vxi_LoadFile(-1, argv[i], &comment, ThumbnailBytes(argv[i]), &flags) != 0) {
            std::fprintf(stderr, "cannot load %s\n", argv[i]);
            ok = false;
            continue;
        }
        Vxi_FreeString(comment);
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        ok = WriteOutputs(dir, name.substr(0, name.find('.'))) && ok;
    }
    Vxi_Terminate();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--outputs") == 0) return Outputs(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
