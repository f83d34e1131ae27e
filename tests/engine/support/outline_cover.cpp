// See outline_cover.h.
#include "support/outline_cover.h"

#include <GL/glu.h>

#include <memory>
#include <sstream>

// Shoelace sum, positive when the points turn from +u towards +v. The modulo joins the last point
// to the first; the unit square from (0, 0) by (1, 0) sums to 2 and returns 1.
double OutlineArea(const std::vector<FlatPoint>& pts) {
    double twice = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const FlatPoint &s = pts[i], &t = pts[(i + 1) % pts.size()];
        twice += s.u * t.v - t.u * s.v;
    }
    return twice / 2;
}

testing::AssertionResult CoversOnce(const OutlineCover& c, double tolerance) {
    const double gap = std::fabs(c.covered - std::fabs(c.area));
    // The tolerance is a fraction of the outline's area: 0.01 of an area of 200 allows a gap of 2.
    // One reversed triangle fails the check even when the areas agree.
    if (c.reversed == 0 && gap <= tolerance * std::fabs(c.area)) return testing::AssertionSuccess();
    std::ostringstream out;
    out.precision(10);
    out << c.triangles << " triangles, " << c.reversed << " turning against the outline, covering " << c.covered
        << " of an area of " << std::fabs(c.area) << " (" << gap / std::fabs(c.area) << " apart)";
    return testing::AssertionFailure() << out.str();
}

namespace {

// Reaches the callbacks as their polygon data. GLU keeps only pointers to vertices, so `combined`
// owns the ones made during tessellation, at addresses that stay put as the vector grows.
struct GluSink {
    GluCover cover;
    std::vector<const double*> corners;  // of the triangle being received
    std::vector<std::unique_ptr<double[]>> combined;
};

void GLAPIENTRY OnBegin(GLenum, void*) {}
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}  // its presence makes GLU send single triangles
void GLAPIENTRY OnEnd(void*) {}
void GLAPIENTRY OnError(GLenum, void* data) { ++static_cast<GluSink*>(data)->cover.errors; }

void GLAPIENTRY OnVertex(void* vertex, void* data) {
    GluSink& sink = *static_cast<GluSink*>(data);
    sink.corners.push_back(static_cast<const double*>(vertex));
    if (sink.corners.size() < 3) return;
    const double *a = sink.corners[0], *b = sink.corners[1], *c = sink.corners[2];
    // The absolute value keeps triangles of opposite turn from cancelling each other.
    sink.cover.area += std::fabs(TwiceArea({a[0], a[1]}, {b[0], b[1]}, {c[0], c[1]})) / 2;
    ++sink.cover.triangles;
    sink.corners.clear();
}

// GLU asks for a new vertex where edges cross or points merge. Only its position is kept; the
// blending weights serve no purpose for an area.
void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    GluSink& sink = *static_cast<GluSink*>(data);
    sink.combined.emplace_back(new double[3]{coords[0], coords[1], coords[2]});
    *out = sink.combined.back().get();
}

}  // namespace

GluCover GluTessellate(const std::vector<FlatPoint>& pts) {
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(OnBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(OnVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(OnEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(OnError));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(OnCombine));
    // A given normal spares GLU working out the plane from the points, which all lie at z = 0.
    gluTessNormal(tess, 0, 0, 1);
    std::vector<double> coords;
    // Filled completely before any address is taken, since growth would move the numbers.
    for (const FlatPoint& p : pts) coords.insert(coords.end(), {p.u, p.v, 0});
    GluSink sink;
    gluTessBeginPolygon(tess, &sink);
    gluTessBeginContour(tess);
    // The first pointer is the position GLU reads, the second the one it hands back to OnVertex.
    // Triangles may come as late as gluTessEndPolygon, so `coords` and `sink` must live until
    // then.
    for (size_t k = 0; k < pts.size(); ++k) gluTessVertex(tess, &coords[3 * k], &coords[3 * k]);
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return sink.cover;
}
