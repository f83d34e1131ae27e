// Rebuilding the faces and the wire outline of the kinds built on outlines
// with per-point flags, at their largest counts:
// - a surface of revolution at 80 divisions with the most profile points
//   that allows (51, 4096 / 80), a closed smooth profile on a partial turn
//   with both section faces;
// - a surface of revolution with 2,000 profile points (limited to 2 divisions);
// - an extrusion of a closed smooth 1,000-point outline with both caps;
// - a sweep of a closed smooth 41-point section along 200 smooth route
//   points, with both section faces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "geometry/pull.h"
#include "geometry/revolve.h"
#include "geometry/sweep.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const vx::PrimitiveTransform kPlaced{{10, 20, 30}, {10, 20, 30}, {200, 150, 300}};

// A closed ellipse-like outline of n distinct points (the first repeated at
// the end), counter-clockwise, around (cx, 0).
std::vector<vx::OutlinePoint> Loop(int n, float cx, float rx, float ry) {
    std::vector<vx::OutlinePoint> p;
    for (int k = 0; k <= n; ++k) {
        double a = 2 * kPi * (k % n) / n;
        p.push_back({float(cx + rx * std::cos(a)), float(ry * std::sin(a))});
    }
    return p;
}

// Builds the faces and the outline once and frees them; the face count.
int Rebuild(Vxc_ShapeDef& shape) {
    uint16_t faceCount = 0, listCount = 0;
    Vxc_FaceBase** faces = nullptr;
    Vxc_PointList** lists = nullptr;
    shape.buildFaces(faceCount, faces, kPlaced);
    shape.buildLines(listCount, lists, kPlaced);
    int built = faces ? faceCount : -1;
    vx::DeleteFaces(faceCount, faces);
    vx::DeletePointLists(listCount, lists);
    return built;
}

void Run(benchmark::State& state, Vxc_ShapeDef& shape, int expectedFaces) {
    if (Rebuild(shape) != expectedFaces) {
        std::fprintf(stderr, "unexpected build\n");
        std::abort();
    }
    for (auto _ : state) benchmark::DoNotOptimize(Rebuild(shape));
}

void BM_RevolveMostDivisions(benchmark::State& state) {
    Vxc_Revolve r;
    auto profile = Loop(50, 1.0f, 0.5f, 1.0f);  // 51 points with the repeated one, clockwise below
    std::vector<vx::OutlinePoint> cw(profile.rbegin(), profile.rend());
    std::vector<int32_t> flags(cw.size(), 1);
    r.setProfile(int32_t(cw.size()), cw.data(), flags.data());
    r.setDivisions(80);
    r.setAngleRange(0, 270);
    r.sectionSwitch = 1;
    if (r.divisions != 80) std::abort();
    Run(state, r, 3);
}

void BM_RevolveTwoThousandPoints(benchmark::State& state) {
    Vxc_Revolve r;
    std::vector<vx::OutlinePoint> profile;
    for (int k = 0; k < 2000; ++k) profile.push_back({float(1.0 + 0.3 * std::sin(k * 0.01)), float(2000 - k)});
    std::vector<int32_t> flags(profile.size(), 1);
    r.setProfile(int32_t(profile.size()), profile.data(), flags.data());
    r.setDivisions(80);
    if (r.divisions != 2) std::abort();
    Run(state, r, 1);
}

void BM_PullThousandPoints(benchmark::State& state) {
    Vxc_Pull p;
    auto outline = Loop(1000, 0.0f, 0.5f, 0.4f);
    std::vector<int32_t> flags(outline.size(), 1);
    p.setOutline(int32_t(outline.size()), outline.data(), flags.data());
    p.sectionSwitch = 1;
    Run(state, p, 3);
}

void BM_SweepLongRoute(benchmark::State& state) {
    Vxc_Sweep s;
    s.transform = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
    std::vector<vx::Vec3> route;
    for (int k = 0; k < 200; ++k) route.push_back({float(std::cos(k * 0.05)), float(std::sin(k * 0.05)), k * 0.01f});
    std::vector<int32_t> smooth(route.size(), 1);
    s.setRoute(int32_t(route.size()), route.data(), smooth.data());
    auto section = Loop(40, 0.0f, 0.05f, 0.03f);
    std::vector<int32_t> flags(section.size(), 1);
    s.setSection(int32_t(section.size()), section.data(), flags.data());
    s.sectionSwitch = 1;
    Run(state, s, 3);
}

}  // namespace

BENCHMARK(BM_RevolveMostDivisions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RevolveTwoThousandPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PullThousandPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SweepLongRoute)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
