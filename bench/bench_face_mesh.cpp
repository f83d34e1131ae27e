// Building a face mesh of 60,000 triangles (a 200 x 150 grid of quads, each
// split into two triangle runs) with vertex sharing: the plain search from
// the first vertex against the hashed lookup of Vxc_FaceMesh. Both number
// the 30,351 vertices alike (checked once before timing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "../tests/engine/support/linear_mesh.h"
#include "geometry/face_mesh.h"

namespace {

constexpr int kColumns = 200;
constexpr int kRows = 150;  // 2 x 200 x 150 = 60,000 triangles

vx::Vec3 GridPoint(int i, int j) { return {float(j) * 0.5f, float(i) * 0.5f, float((i * 7 + j * 3) % 5) * 0.1f}; }

// Calls add(point, normal) for the three corners of every triangle, runs
// begun by begin().
template <class Begin, class Add>
void BuildGrid(Begin begin, Add add) {
    const vx::Vec3 up{0.0f, 0.0f, 1.0f};
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kColumns; ++j) {
            vx::Vec3 a = GridPoint(i, j), b = GridPoint(i, j + 1), c = GridPoint(i + 1, j + 1), d = GridPoint(i + 1, j);
            begin();
            add(a, up), add(b, up), add(c, up);
            begin();
            add(a, up), add(c, up), add(d, up);
        }
}

void BuildLinear(LinearMesh& m) {
    BuildGrid([&] { m.beginRun(); }, [&](const vx::Vec3& p, const vx::Vec3& n) { m.addVertexN(p, n); });
}

void BuildHashed(Vxc_FaceMesh& m) {
    BuildGrid([&] { m.beginRun(); }, [&](const vx::Vec3& p, const vx::Vec3& n) { m.addVertexN(p, n); });
}

bool SameNumbering() {
    LinearMesh ref;
    BuildLinear(ref);
    Vxc_FaceMesh mesh(4, 10);
    BuildHashed(mesh);
    if (mesh.vertexCount() != static_cast<int32_t>(ref.p.size())) return false;
    if (mesh.indexCount() != static_cast<int32_t>(ref.index.size())) return false;
    for (int32_t i = 0; i < mesh.indexCount(); ++i)
        if (mesh.indexAt(i) != ref.index[static_cast<std::size_t>(i)]) return false;
    return true;
}

void BM_FaceMeshLinearSearch(benchmark::State& state) {
    for (auto _ : state) {
        LinearMesh m;
        BuildLinear(m);
        benchmark::DoNotOptimize(m.p.data());
    }
    state.counters["triangles"] = 2.0 * kRows * kColumns;
}
BENCHMARK(BM_FaceMeshLinearSearch)->Unit(benchmark::kMillisecond);

void BM_FaceMeshHashed(benchmark::State& state) {
    for (auto _ : state) {
        Vxc_FaceMesh m(4, 10);
        BuildHashed(m);
        m.shrink();
        benchmark::DoNotOptimize(m.vertexArray());
    }
    state.counters["triangles"] = 2.0 * kRows * kColumns;
}
BENCHMARK(BM_FaceMeshHashed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!SameNumbering()) {
        std::fprintf(stderr, "hashed vertex sharing numbers the grid differently from the plain search\n");
        return EXIT_FAILURE;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
