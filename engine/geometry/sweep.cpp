/*
 * Builds a surface and a wireframe by placing a flat section at every point of a route, and reads
 * and writes both as records. Route points are converted to the local frame when set; routeFrames
 * derives a pair of section axes per route point, and grid combines them with the section into
 * rows of points that both builders share. buildFaces works out normals in the local frame and
 * applies the placement only when it emits vertices. Loading and route changes fill temporary
 * arrays first and swap them in at the end, so a failure keeps the old route and section.
 */
#include "geometry/sweep.h"

#include <new>

#include "base/file.h"
#include "geometry/face_list.h"
#include "geometry/primitive_frame.h"
#include "platform/cp932.h"

using vx::OutlinePoint;
using vx::PrimitiveTransform;
using vx::Vec3;

Vxc_Sweep::Vxc_Sweep() {
    static const OutlinePoint kTriangle[3] = {{0.5f, -0.5f}, {0.0f, 0.5f}, {-0.5f, -0.5f}};
    static const int32_t kFlags[3] = {0, 0, 0};
    setSection(3, kTriangle, kFlags);
    try {
        routePoints = {{0.0f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}};
        routeSmooth = {0, 0};
        // Set last, so a failed allocation leaves the count 0 and both builds return at once.
        routeCount = 2;
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
}

Vxc_Sweep::~Vxc_Sweep() = default;

Vxc_ShapeDef* Vxc_Sweep::clone() const {
    return vx::ClonePrimitive([this] {
        auto* copy = new Vxc_Sweep(*this);
        copy->reserved = 1;
        return copy;
    });
}

// ---- route and section ------------------------------------------------------------------

Vec3 Vxc_Sweep::toLocal(const Vec3& q) const {
    const float scale = unitScale != 0.0f ? unitScale : 1.0f;
    const Vec3 d = vx::Vec3RotateByMatrix(q * (1.0f / scale) - transform.position,
                                          vx::Matrix3Transpose(vx::MakeRotationMatrix(transform.rotation)));
    const Vec3& s = transform.size;
    return {s.x != 0.0f ? d.x / s.x : 0.0f, s.y != 0.0f ? d.y / s.y : 0.0f, s.z != 0.0f ? d.z / s.z : 0.0f};
}

Vec3 Vxc_Sweep::toParent(const Vec3& p) const {
    return localToParent(p, transform, vx::MakeRotationMatrix(transform.rotation)) * unitScale;
}

// A negative count or a null array empties the route and still returns 0. The points are stored in
// the local frame of this moment, so a later change of the transform carries the route along with
// the shape.
int32_t Vxc_Sweep::setRoute(int32_t count, const Vec3* parentPoints, const int32_t* smooth) {
    if (count < 0 || !parentPoints || !smooth) count = 0;
    std::vector<Vec3> points;
    std::vector<int32_t> values;
    try {
        points.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) points.push_back(toLocal(parentPoints[i]));
        values.assign(smooth, smooth + count);
    } catch (const std::bad_alloc&) {
        return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    routePoints.swap(points);
    routeSmooth.swap(values);
    routeCount = count;
    return 0;
}

int32_t Vxc_Sweep::setSection(int32_t count, const OutlinePoint* points, const int32_t* flags) {
    return vx::AssignOutline(section(), count, points, flags);
}

// The direction T is the only leg at either end and the bisector between them. For legs (0, 2, 0)
// and (1, 0, 0) it is (2, 2, 0) / 3, so weighting each leg by the other's length gives 45 degrees
// although the lengths differ. A single point has T = 0 and takes the fallback axes.
std::vector<Vxc_Sweep::Frame> Vxc_Sweep::routeFrames() const {
    const int32_t m = static_cast<int32_t>(routePoints.size());
    std::vector<Frame> frames(static_cast<std::size_t>(m));
    for (int32_t i = 0; i < m; ++i) {
        const Vec3& P = routePoints[static_cast<std::size_t>(i)];
        Vec3 dPrev{0, 0, 0}, dNext{0, 0, 0};
        if (i > 0) dPrev = P - routePoints[static_cast<std::size_t>(i) - 1];
        if (i < m - 1) dNext = routePoints[static_cast<std::size_t>(i) + 1] - P;
        const float lPrev = vx::Vec3Length(dPrev), lNext = vx::Vec3Length(dNext);
        Vec3 T = dNext;
        if (i == m - 1)
            T = dPrev;
        else if (i > 0)  // the sum of the two unit directions, scaled; 0 when both legs are 0
            T = lPrev + lNext > 0.0f ? (dPrev * lNext + dNext * lPrev) * (1.0f / (lPrev + lNext)) : Vec3{0, 0, 0};
        Frame& f = frames[static_cast<std::size_t>(i)];
        // The cross product with the z axis is (T.y, -T.x, 0), which keeps the section's x axis
        // horizontal. For T = (0, 1, 0) the axes are x = (1, 0, 0) and y = (0, 0, 1).
        f.x = vx::Vec3Cross(T, {0.0f, 0.0f, 1.0f});
        // T is also zero where the route turns straight back on itself. The fixed axes for an
        // upward T equal the cross product of (1, 0, 0) and T, so the section keeps its
        // handedness.
        if (vx::Vec3Normalize(f.x) == 0.0f) {  // T vertical or zero
            f.x = {1.0f, 0.0f, 0.0f};
            f.y = T.z > 0.0f ? Vec3{0.0f, -1.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
        } else {
            f.y = vx::Vec3Normalized(vx::Vec3Cross(f.x, T));
        }
    }
    return frames;
}

// Point j of the section at route point i lands at index i * s.size() + j, which the lookups in
// both builders rely on. The axes have unit length, so a section offset is not stretched at a
// corner.
std::vector<Vec3> Vxc_Sweep::grid(const std::vector<OutlinePoint>& s) const {
    const std::vector<Frame> frames = routeFrames();
    std::vector<Vec3> g;
    g.reserve(frames.size() * s.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (const OutlinePoint& q : s) g.push_back(routePoints[i] + frames[i].x * q.x + frames[i].y * q.y);
    return g;
}

// ---- geometry ---------------------------------------------------------------------------

namespace {

// Replaces both normals by the normalised sum of the two.
void Join(Vec3& a, Vec3& b) { a = b = vx::Vec3Normalized(a + b); }

// Corners of quad (i, j): A is grid point (i, j), B is (i, j + 1), C is (i + 1, j + 1) and D is (i
// + 1, j). The values index the four normals stored per quad.
enum Corner { kA = 0, kB = 1, kC = 2, kD = 3 };

}  // namespace

void Vxc_Sweep::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    // Returns before count and faces are touched, so the caller's values stay as they were.
    if (routeCount < 2 || sectionCount < 2) return;
    count = 0;
    faces = nullptr;
    // Must run before n, the closed test and the grid are taken, since it can shorten the stored
    // section; n may then be below 2, hence the guard on cols further down.
    vx::RemoveRepeatedPoints(section());
    const int32_t m = static_cast<int32_t>(routePoints.size());
    const int32_t n = sectionCount;
    const bool closed = vx::OutlineClosed(sectionPoints);
    const bool ends = sectionSwitch == 1 && n > 2;
    const vx::UnitFrame frame(t);

    std::vector<Vec3> G, N;
    const int32_t cols = n - 1;  // quads across the section
    try {
        G = grid(sectionPoints);
        N.resize(static_cast<std::size_t>(m - 1) * static_cast<std::size_t>(cols > 0 ? cols : 0) * 4);
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return;
    }
    auto g = [&](int32_t i, int32_t j) -> const Vec3& { return G[static_cast<std::size_t>(i) * n + j]; };
    auto nrm = [&](int32_t i, int32_t j, Corner c) -> Vec3& { return N[(static_cast<std::size_t>(i) * cols + j) * 4 + c]; };

    // Corner normals of every quad.
    for (int32_t i = 0; i + 1 < m; ++i)
        for (int32_t j = 0; j < cols; ++j) {
            const Vec3 &A = g(i, j), &B = g(i, j + 1), &C = g(i + 1, j + 1), &D = g(i + 1, j);
            // Each corner uses its own two edges, so a twisted quad gets four different normals.
            // For the default shape, D - A = (0, 1, 0) and B - A = (-0.5, 0, 1) give (1, 0, 0.5),
            // pointing outwards.
            nrm(i, j, kA) = vx::Vec3Normalized(vx::Vec3Cross(D - A, B - A));
            nrm(i, j, kD) = vx::Vec3Normalized(vx::Vec3Cross(C - D, A - D));
            nrm(i, j, kC) = vx::Vec3Normalized(vx::Vec3Cross(B - C, D - C));
            nrm(i, j, kB) = vx::Vec3Normalized(vx::Vec3Cross(A - B, C - B));
        }
    // Smooth section points, then smooth route corners.
    auto flag = [&](int32_t j) { return sectionFlags[static_cast<std::size_t>(j)] == 1; };
    for (int32_t j = 0; j < cols; ++j) {
        // Section point j is shared by quads j - 1 and j. Point 0 has a neighbour only in a closed
        // section, where it coincides with point n - 1, so a smooth flag on either of the two
        // joins the seam.
        const bool join = j == 0 ? closed && (flag(0) || flag(n - 1)) : flag(j);
        const int32_t before = j == 0 ? cols - 1 : j - 1;
        if (!join) continue;
        for (int32_t i = 0; i + 1 < m; ++i) {
            Join(nrm(i, j, kA), nrm(i, before, kB));
            Join(nrm(i, j, kD), nrm(i, before, kC));
        }
    }
    // Runs after the section joins and averages their results, so a point smooth in both
    // directions ends with one normal in all four quads around it. The smooth values of the first
    // and last route point are not used.
    for (int32_t i = 1; i + 1 < m; ++i) {
        if (routeSmooth[static_cast<std::size_t>(i)] != 1) continue;
        for (int32_t j = 0; j < cols; ++j) {
            Join(nrm(i, j, kA), nrm(i - 1, j, kD));
            Join(nrm(i, j, kB), nrm(i - 1, j, kC));
        }
    }

    // Cleared first, so a build that fails later leaves culling off.
    cullBackFaces = 0;
    vx::FaceArray out(ends ? 3 : 1);
    Vxc_FaceMesh* side = out.make<Vxc_FaceMesh>(vx::Capacity16(int64_t{m + 1} * (n - 1)), vx::IndexCapacity(int64_t{m} * n));
    if (side) side->setName(vx::Sjis("側面").c_str());
    Vxc_FaceMesh* cut[2] = {nullptr, nullptr};
    if (ends) {
        // A closed section repeats its first point at the end, so k counts distinct points. They
        // give k - 2 triangles with 3k - 6 vertices: a closed square has n = 5, k = 4 and needs 6.
        const int64_t k = n - (closed ? 1 : 0);
        static const char* const kNames[2] = {"始点側断面", "終点側断面"};
        for (int32_t e = 0; e < 2; ++e)
            if ((cut[e] = out.make<Vxc_FaceMesh>(vx::Capacity16(3 * k - 6), vx::IndexCapacity(2 * k - 4))))
                cut[e]->setName(vx::Sjis(kNames[e]).c_str());
    }

    for (int32_t i = 0; side && out.ok() && i + 1 < m; ++i)
        for (int32_t j = 0; j < cols && out.ok(); ++j) {
            auto add = [&](int32_t r, int32_t c, Corner k) {
                return out.check(side->addVertexN(frame.point(g(r, c)), frame.curvedNormal(nrm(i, j, k))));
            };
            // The order A, D, C, B agrees with the direction of the corner normals; the chain
            // stops at the first step that fails.
            out.check(side->beginRun()) && add(i, j, kA) && add(i + 1, j, kD) && add(i + 1, j + 1, kC) &&
                add(i, j + 1, kB);
        }
    if (side) out.check(side->shrink());

    for (int32_t e = 0; e < 2 && cut[e] && out.ok(); ++e) {
        const int32_t row = e == 0 ? 0 : m - 1;
        std::vector<Vec3> rim;
        for (int32_t j = 0; j < n - (closed ? 1 : 0); ++j) rim.push_back(g(row, j));
        const auto tris = vx::TriangulateOutline(rim);
        if (!tris.empty()) {
            const auto& f = tris[0];
            // The section's x axis crossed with its y axis points against the route, so a
            // counter-clockwise outline faces backwards at the start. The end face therefore
            // negates the normal and also emits its corners in reverse, keeping winding and normal
            // in agreement. One normal serves the whole face because the section is flat.
            Vec3 normal = frame.curvedNormal(vx::Vec3Cross(f[1] - f[0], f[2] - f[0]));
            if (e == 1) normal = -normal;
            for (const auto& tri : tris) {
                if (!out.check(cut[e]->beginRun())) break;
                for (int32_t c = 0; c < 3; ++c)
                    out.check(cut[e]->addVertexN(frame.point(tri[static_cast<std::size_t>(e == 0 ? c : 2 - c)]), normal));
            }
        }
        out.check(cut[e]->shrink());
    }
    if (out.finish(count, faces) < 0) return;
    // Without both end faces and a closed section the inside can be seen, so the request for
    // culling depends on both.
    cullBackFaces = vx::ClosedFlag(ends && closed, hasTransparentTexture);
}

void Vxc_Sweep::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    if (routeCount < 2 || sectionCount < 2) return;
    count = 0;
    lists = nullptr;
    const int32_t m = static_cast<int32_t>(routePoints.size());
    const int32_t n = static_cast<int32_t>(sectionPoints.size());
    const bool open = !vx::OutlineClosed(sectionPoints);
    const vx::UnitFrame frame(t);
    std::vector<Vec3> G;
    try {
        G = grid(sectionPoints);
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return;
    }
    vx::PointListArray out(1);
    // The second capacity counts line segments: n (m - 1) along the route, m (n - 1) around the
    // sections and 2 closing lines. For m = 2 and n = 3 that is 3 + 4 + 2 = 9.
    Vxc_FaceList* list = out.make<Vxc_FaceList>(vx::Capacity16(int64_t{m} * n),
                                                vx::Capacity16(int64_t{m} * (2 * n - 1) - n + 2));
    if (!list) {
        out.finish(count, lists);
        return;
    }
    auto add = [&](int32_t i, int32_t j) {
        const Vec3 v = frame.point(G[static_cast<std::size_t>(i) * n + j]);
        return out.check(list->addPoint(v.x, v.y, v.z));
    };
    // Along the route, one polyline per section point.
    for (int32_t j = 0; j < n - (open ? 0 : 1) && out.ok(); ++j) {
        if (!out.check(list->beginPolyline())) break;
        for (int32_t i = 0; i < m; ++i)
            if (!add(i, j)) break;
    }
    // The whole section at every route point.
    for (int32_t i = 0; i < m && out.ok(); ++i) {
        if (!out.check(list->beginPolyline())) break;
        for (int32_t j = 0; j < n; ++j)
            if (!add(i, j)) break;
    }
    // An open section has no edge from its last point back to its first; with the section switch
    // on, that edge is drawn at both route ends.
    if (sectionSwitch == 1 && open)
        for (int32_t i : {0, m - 1})
            if (!(out.check(list->beginPolyline()) && add(i, 0) && add(i, n - 1))) break;
    out.check(list->shrink());
    out.finish(count, lists);
}

// ---- records ----------------------------------------------------------------------------

int32_t Vxc_Sweep::saveFields(Vxc_File& f) {
    // The shorter array sets the count, so the points and smooth values written both match it.
    // loadFile reads the fields in this same order, and the two must change together.
    const int32_t m = static_cast<int32_t>(std::min(routePoints.size(), routeSmooth.size()));
    f.writeInt32(m);
    f.writeInt32(reserved);
    for (int32_t i = 0; i < m; ++i) {
        const Vec3& p = routePoints[static_cast<std::size_t>(i)];
        f.writeFloat3(p.x, p.y, p.z);
    }
    if (m > 0) f.writeInt32s(routeSmooth.data(), m);
    f.writeInt32(sectionSwitch);
    vx::SaveFlaggedOutline(f, sectionPoints, sectionFlags);
    for (int32_t k = 0; k < 3; ++k) f.writeInt32(-1);
    return f.status();
}

int32_t Vxc_Sweep::saveFile(Vxc_File& f) {
    f.beginRecord(9);
    f.trace("Vxc_Sweep::saveFile1");
    Vxc_ShapeDef::saveFile(f);
    saveFields(f);
    f.trace("Vxc_Sweep::saveFile2");
    f.endRecord(9);
    return f.status();
}

int32_t Vxc_Sweep::saveFileV8(Vxc_File& f) {
    Vxc_ShapeDef::saveFileV8(f);
    return saveFields(f);
}

// Everything after the base record goes into locals, and once rc is negative the remaining reads
// are skipped. The closing syncRecord still runs after a failed read. The sweep's own fields are
// replaced only when both rc and the file status are good, while the base fields may already have
// changed by then.
int32_t Vxc_Sweep::loadFile(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_Sweep::loadFile1");
    if (f.version() <= 1) return f.status();
    int32_t rc = Vxc_ShapeDef::loadFile(f);
    int32_t m = 0, word = 1, section = 0, n = 0, tail = 0;
    std::vector<Vec3> points;
    std::vector<int32_t> smooth, flags;
    std::vector<OutlinePoint> shape;
    if (rc >= 0) rc = f.readCount(m, 16);  // three floats and a value per route point
    if (rc >= 0) rc = f.readInt32(word);
    if (rc >= 0) {
        try {
            points.resize(static_cast<std::size_t>(m));
            smooth.resize(static_cast<std::size_t>(m));
        } catch (const std::bad_alloc&) {
            rc = vx::SetLastErrorCode(vx::VXE_NOMEM);
        }
    }
    for (int32_t i = 0; rc >= 0 && i < m; ++i) {
        Vec3& p = points[static_cast<std::size_t>(i)];
        rc = f.readFloat3(p.x, p.y, p.z);
    }
    if (rc >= 0 && m > 0) rc = f.readInt32s(smooth.data(), m);
    if (rc >= 0) rc = f.readInt32(section);
    if (rc >= 0) rc = vx::LoadFlaggedOutline(f, {n, shape, flags});
    // The three closing words are read to move past them, and their values are dropped.
    for (int32_t k = 0; rc >= 0 && k < 3; ++k) rc = f.readInt32(tail);
    f.trace("Vxc_Sweep::loadFile2");
    f.syncRecord(1);
    if (rc < 0) return rc;
    if (f.status() < 0) return f.status();
    routeCount = m;
    reserved = word;
    routePoints.swap(points);
    routeSmooth.swap(smooth);
    sectionSwitch = section;
    sectionCount = n;
    sectionPoints.swap(shape);
    sectionFlags.swap(flags);
    return 0;
}
