// Outline triangulation (Vxc_Outline) beside GLU's tessellator on the same
// outlines: house-like rectilinear outlines of 10, 100, 1,000 and 10,000
// points and jagged star-shaped outlines of 1,000 and 10,000 points (the
// growth from 1,000 to 10,000 points shows how the time scales), and the
// 10,000-point star 2 units across, whose points lie closer than the line
// tests' fixed tolerance.
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "geometry/outline.h"

namespace {

struct P3 {
    double x, y, z;
};

// A floor plan: a straight front and a back of columns of varying depth, so
// that about half of the corners are reflex (collinear steps of equal depth
// are part of it, as in drawn plans).
std::vector<P3> House(int points) {
    const int columns = (points - 2) / 2;
    std::vector<P3> p = {{0, 0, 0}, {double(columns), 0, 0}};
    for (int c = columns - 1; c >= 0; --c) {
        double depth = 4.0 + ((c * 7) % 5) * 0.5;
        p.push_back({double(c + 1), depth, 0});
        p.push_back({double(c), depth, 0});
    }
    return p;
}

// A closed polyline around the origin whose radius jumps between 0.3 and 1
// of `radius` at every point.
std::vector<P3> Jagged(int points, double radius = 100) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> r(0.3, 1.0);
    std::vector<P3> p;
    for (int i = 0; i < points; ++i) {
        double a = 2 * M_PI * i / points;
        double k = r(rng);
        p.push_back({radius * k * std::cos(a), radius * k * std::sin(a), 0});
    }
    return p;
}

const std::vector<P3>& Outline(int which) {
    static const std::vector<P3> outlines[] = {House(10),    House(100),    House(1000),        Jagged(1000),
                                               House(10000), Jagged(10000), Jagged(10000, 1)};
    return outlines[which];
}

const char* const kNames[] = {"house10",    "house100",    "house1000",        "jagged1000",
                              "house10000", "jagged10000", "jagged10000small"};

void BM_Outline(benchmark::State& state) {
    const std::vector<P3>& pts = Outline(int(state.range(0)));
    int triangles = 0;
    for (auto _ : state) {
        Vxc_Outline o;
        for (const P3& p : pts) o.addPoint(float(p.x), float(p.y), float(p.z));
        o.triangulate();
        triangles = o.triangleCount();
        benchmark::DoNotOptimize(triangles);
    }
    state.SetLabel(kNames[state.range(0)]);
    state.counters["points"] = double(pts.size());
    state.counters["triangles"] = triangles;
}

// ---- GLU ----------------------------------------------------------------------

struct GluSink {
    std::vector<const void*> corners;  // three per triangle
    std::vector<P3*> combined;
    int errors = 0;
};

void GLAPIENTRY OnBegin(GLenum, void*) {}
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}  // its presence forces plain triangles
void GLAPIENTRY OnVertex(void* vertex, void* data) { static_cast<GluSink*>(data)->corners.push_back(vertex); }
void GLAPIENTRY OnEnd(void*) {}
void GLAPIENTRY OnError(GLenum, void* data) { ++static_cast<GluSink*>(data)->errors; }
void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    P3* p = new P3{coords[0], coords[1], coords[2]};
    static_cast<GluSink*>(data)->combined.push_back(p);
    *out = p;
}

void BM_GluTess(benchmark::State& state) {
    const std::vector<P3>& pts = Outline(int(state.range(0)));
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(OnBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(OnVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(OnEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(OnError));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(OnCombine));
    std::vector<P3> coords = pts;  // gluTessVertex wants non-const coordinates
    GluSink sink;
    for (auto _ : state) {
        sink.corners.clear();
        gluTessBeginPolygon(tess, &sink);
        gluTessBeginContour(tess);
        for (P3& p : coords) gluTessVertex(tess, &p.x, &p);
        gluTessEndContour(tess);
        gluTessEndPolygon(tess);
        benchmark::DoNotOptimize(sink.corners.data());
    }
    gluDeleteTess(tess);
    for (P3* p : sink.combined) delete p;
    state.SetLabel(kNames[state.range(0)]);
    state.counters["points"] = double(pts.size());
    state.counters["triangles"] = double(sink.corners.size() / 3);
    if (sink.errors) state.SkipWithError("GLU reported an error");
}

}  // namespace

BENCHMARK(BM_Outline)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GluTess)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
