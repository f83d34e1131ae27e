/*
 * Keeps a patch of triangles over shared vertices, with optional normals and texture coordinates,
 * and turns it into face meshes and edge segments. Callers add vertices and normals first, then
 * faces that name them by index; polygons with more corners are cut into triangles on the way in.
 * Indices are stored in 16 bits, so the arrays may not grow past vx::kMax16 entries, a limit that
 * makeRoom enforces. The builders only read the patch, apply scale and the caller's transform, and
 * start a new mesh or list after kMeshTriangles triangles. Records carry the same arrays, and
 * loading swaps them in only after the indices have been checked.
 */
#include "geometry/polygon.h"

#include <algorithm>
#include <bit>
#include <new>

#include "base/file.h"
#include "geometry/face_mesh.h"
#include "geometry/growth.h"
#include "geometry/primitive_frame.h"
#include "geometry/primitive_params.h"
#include "geometry/segment_list.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

// 0.0f and -0.0f compare equal but differ in their bits, so both map to 0. Other numbers are equal
// only when their bits are, which makes the key match float equality as long as NaN is kept out.
uint32_t KeyBits(float v) { return v == 0.0f ? 0u : std::bit_cast<uint32_t>(v); }

// NaN is the only value that is unequal to itself.
bool IsNan(const Vec3& p) { return p.x != p.x || p.y != p.y || p.z != p.z; }

}  // namespace

std::size_t Vxc_Polygon::VertexKeyHash::operator()(const VertexKey& k) const {
    // The shifts between the steps make the result depend on which coordinate holds which value,
    // so that (1, 2, 3) and (2, 1, 3) normally part. The last line folds the upper half into the
    // lower, which keeps those bits in play where size_t has 32 bits or a table uses the low bits
    // only.
    uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + k.y * 0xBF58476D1CE4E5B9ull;
    h ^= (h >> 31) + k.z * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

Vxc_Polygon::~Vxc_Polygon() = default;

// ---- copies -----------------------------------------------------------------------------

int32_t Vxc_Polygon::copyPatchTo(Vxc_Polygon& copy) const {
    // The arrays are the part that can run out of memory, so they go first. After a failure the
    // target may hold some of them and not others; clone deletes such a copy.
    bool ok = vx::TryAllocating([&] {
        copy.m_vertices = m_vertices;
        copy.m_faces = m_faces;
        copy.m_normals = m_normals;
    });
    if (!ok) return vx::VXE_NOMEM;
    // Texture coordinates are not carried over. The array and the flag have to change together,
    // because texCoord and addVertex trust the flag to mean two floats per vertex.
    copy.m_texCoords.clear();
    copy.m_hasTexCoords = false;
    copy.m_vertexCapacity = static_cast<uint16_t>(m_vertices.size());
    copy.m_faceCapacity = static_cast<uint16_t>(m_faces.size());
    copy.m_normalCapacity = static_cast<uint16_t>(m_normals.size());
    // Entries from the target's former vertices would give wrong indices. With the counter at 0,
    // addVertexReuse enters the copied vertices when it is first called.
    copy.m_reuse.clear();
    copy.m_reuseEntered = 0;
    copy.scale = scale;
    copy.m_smoothing = m_smoothing;
    copy.m_backFaceCulling = m_backFaceCulling;
    return 0;
}

Vxc_ShapeDef* Vxc_Polygon::clone() const {
    auto* copy = new (std::nothrow) Vxc_Polygon();
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    copy->copyFrom(*this);
    copy->hasTransparentTexture = hasTransparentTexture;
    if (copyPatchTo(*copy) < 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// ---- building -----------------------------------------------------------------------------

template <class T>
bool Vxc_Polygon::makeRoom(std::vector<T>& v, uint16_t& capacity, std::size_t perEntry) {
    // The capacity members count entries that are already reserved, so while the size is below
    // capacity the push_back that follows cannot allocate and cannot throw.
    if (v.size() < capacity) return true;
    if (capacity >= vx::kMax16) {
        vx::SetLastErrorCode(vx::VXE_COUNT_LIMIT);
        return false;
    }
    // Added in 32 bits, since a 16-bit sum could wrap near the limit. The capacity member is
    // raised only after the reservation succeeded, so a failure leaves it true.
    const uint32_t next = std::min<uint32_t>(uint32_t(capacity) + kGrowStep, vx::kMax16);
    if (!vx::TryAllocating([&] { v.reserve(next * perEntry); })) return false;
    capacity = static_cast<uint16_t>(next);
    return true;
}

// Returns 1 or 0, unlike the add methods with their index or -1. A request below what is held is
// raised to it and one above kMax16 is cut: with 10 vertices held, -5 gives 10.
int32_t Vxc_Polygon::reserve(int32_t vertices, int32_t faces) {
    auto fit = [](int32_t want, std::size_t held) {
        int64_t n = std::max<int64_t>(want, static_cast<int64_t>(held));
        return static_cast<uint16_t>(std::min<int64_t>(n, vx::kMax16));
    };
    const uint16_t vc = fit(vertices, m_vertices.size()), fc = fit(faces, m_faces.size());
    bool ok = vx::TryAllocating([&] {
        m_vertices.reserve(vc);
        if (m_hasTexCoords) m_texCoords.reserve(2u * vc);
        m_faces.reserve(fc);
    });
    if (!ok) return 0;
    m_vertexCapacity = vc;
    m_faceCapacity = fc;
    return 1;
}

int32_t Vxc_Polygon::addVertex(float x, float y, float z) {
    if (!makeRoom(m_vertices, m_vertexCapacity, 1)) return -1;
    // Room for the coordinates is made before either array is touched, so a failure cannot leave a
    // vertex without its pair.
    if (m_hasTexCoords && !vx::TryAllocating([&] { m_texCoords.reserve(2u * m_vertexCapacity); })) return -1;
    m_vertices.push_back({x, y, z});
    if (m_hasTexCoords) {
        m_texCoords.push_back(0.0f);
        m_texCoords.push_back(0.0f);
    }
    return vertexCount() - 1;
}

int32_t Vxc_Polygon::addVertexUV(float x, float y, float z, float u, float v) {
    if (!m_hasTexCoords) {
        // Vertices added before without coordinates get (0, 0).
        if (!vx::TryAllocating([&] { m_texCoords.assign(2 * m_vertices.size(), 0.0f); })) return -1;
        m_hasTexCoords = true;
    }
    // With the flag set, addVertex appends a (0, 0) pair for the new vertex, and the two lines
    // below overwrite it. Writing to these places is valid only because of that.
    int32_t i = addVertex(x, y, z);
    if (i < 0) return -1;
    m_texCoords[2 * static_cast<std::size_t>(i)] = u;
    m_texCoords[2 * static_cast<std::size_t>(i) + 1] = v;
    return i;
}

int32_t Vxc_Polygon::addVertexReuse(float x, float y, float z) {
    const Vec3 p{x, y, z};
    if (IsNan(p)) return addVertex(x, y, z);  // NaN equals nothing
    auto keyOf = [](const Vec3& q) { return VertexKey{KeyBits(q.x), KeyBits(q.y), KeyBits(q.z)}; };
    // Catches up with vertices that came in since the last call by whatever route. emplace keeps
    // an existing entry, so of several equal vertices the lowest index wins: (0,0,0), (1,0,0),
    // (0,0,0) leaves the third one mapped to 0. The counter moves on only after an entry is made,
    // so after a failed allocation the next call resumes at the same vertex.
    bool ok = vx::TryAllocating([&] {
        for (; m_reuseEntered < vertexCount(); ++m_reuseEntered) {
            const Vec3& q = m_vertices[static_cast<std::size_t>(m_reuseEntered)];
            if (!IsNan(q)) m_reuse.emplace(keyOf(q), m_reuseEntered);
        }
    });
    if (!ok) return -1;
    auto it = m_reuse.find(keyOf(p));
    if (it != m_reuse.end()) return it->second;
    // The new vertex is not entered into the map here; the loop above does it on the next call.
    return addVertex(x, y, z);
}

int32_t Vxc_Polygon::addNormal(float x, float y, float z) {
    if (!makeRoom(m_normals, m_normalCapacity, 1)) return -1;
    m_normals.push_back({x, y, z});
    return normalCount() - 1;
}

int32_t Vxc_Polygon::appendFace(const Triangle& t) {
    if (!makeRoom(m_faces, m_faceCapacity, 1)) return -1;
    m_faces.push_back(t);
    return faceCount() - 1;
}

int32_t Vxc_Polygon::addFace(int32_t v0, int32_t v1, int32_t v2, int32_t edges) {
    // Checked while the indices are still 32 bits wide: once narrowed, 65536 would pass as vertex
    // 0.
    if (!validVertex(v0) || !validVertex(v1) || !validVertex(v2)) {
        vx::SetLastErrorCode(vx::VXE_BAD_POSITION);
        return -1;
    }
    Triangle t;
    t.v[0] = static_cast<uint16_t>(v0);
    t.v[1] = static_cast<uint16_t>(v1);
    t.v[2] = static_cast<uint16_t>(v2);
    t.edges = static_cast<uint16_t>(edges);
    return appendFace(t);
}

int32_t Vxc_Polygon::addFaceN(int32_t v0, int32_t n0, int32_t v1, int32_t n1, int32_t v2, int32_t n2,
                              int32_t edges) {
    // The normals must have been added before the face that names them, just as the vertices.
    if (!validVertex(v0) || !validVertex(v1) || !validVertex(v2) || !validNormal(n0) || !validNormal(n1) ||
        !validNormal(n2)) {
        vx::SetLastErrorCode(vx::VXE_BAD_POSITION);
        return -1;
    }
    Triangle t;
    const int32_t v[3] = {v0, v1, v2}, n[3] = {n0, n1, n2};
    for (int k = 0; k < 3; ++k) {
        t.v[k] = static_cast<uint16_t>(v[k]);
        t.n[k] = static_cast<uint16_t>(n[k]);
    }
    t.edges = static_cast<uint16_t>(edges);
    return appendFace(t);
}

// Corners that equal a held vertex exactly share its index, which is what lets smoothing join
// neighbouring triangles. Vertices added before a failure stay in the patch.
int32_t Vxc_Polygon::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c, int32_t edges) {
    int32_t i[3];
    const Vec3* p[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k)
        if ((i[k] = addVertexReuse(p[k]->x, p[k]->y, p[k]->z)) < 0) return -1;
    return addFace(i[0], i[1], i[2], edges);
}

int32_t Vxc_Polygon::addPolygonFace(int32_t n, const int32_t* vertices, int32_t edges) {
    return splitPolygon(n, vertices, nullptr, edges);
}

int32_t Vxc_Polygon::addPolygonFaceN(int32_t n, const int32_t* vertices, const int32_t* normals, int32_t edges) {
    // Fewer than 3 corners pass even without normals, because splitPolygon then adds nothing and
    // reports the current face count.
    if (n >= 3 && !normals) {
        vx::SetLastErrorCode(vx::VXE_BAD_POSITION);
        return -1;
    }
    return splitPolygon(n, vertices, normals, edges);
}

int32_t Vxc_Polygon::splitPolygon(int32_t n, const int32_t* vertices, const int32_t* normals, int32_t edges) {
    // Too few corners count as nothing to do, not as an error.
    if (n < 3) return faceCount();
    if (!vertices) {
        vx::SetLastErrorCode(vx::VXE_BAD_POSITION);
        return -1;
    }
    // Working copies, because the loop below reorders the corners. pn is filled with zeros when
    // there are no normals, so that it can be rotated along with pv.
    std::vector<int32_t> pv, pn;
    if (!vx::TryAllocating([&] {
            pv.assign(vertices, vertices + n);
            pn.assign(static_cast<std::size_t>(n), 0);
            if (normals) pn.assign(normals, normals + n);
        }))
        return -1;
    // Corner numbers here are places in pv and pn, not vertex indices.
    auto tri = [&](int32_t a, int32_t b, int32_t c, uint32_t bits) {
        const int32_t e = static_cast<int32_t>(bits & 0xFFFFu);
        return normals ? addFaceN(pv[a], pn[a], pv[b], pn[b], pv[c], pn[c], e) : addFace(pv[a], pv[b], pv[c], e);
    };
    // The quadrilateral (a, b, c, d) as (a, b, c) and (a, c, d), the
    // diagonal a-c hidden in both.
    auto quad = [&](int32_t a, int32_t b, int32_t c, int32_t d, uint32_t bits) {
        // A set bit hides an edge, with bits 0 to 3 standing for a-b, b-c, c-d and d-a. With bits
        // = 8 (d-a hidden) the first triangle gets 12, whose bit 2 hides c-a. The second gets (8 |
        // 2) >> 1 = 5, which hides a-c and d-a and leaves c-d visible.
        return tri(a, b, c, bits | 4u) >= 0 && tri(a, c, d, (bits | 2u) >> 1) >= 0;
    };
    uint32_t c = static_cast<uint32_t>(edges) & 0xFFFFu;
    // Each round cuts off two triangles and two corners until 4 or 3 are left: 7 corners go to 5
    // and then 3, giving 2 + 2 + 1 = 5 triangles.
    while (n >= 5) {
        // The quadrilateral (p0, p1, p2, p(n-1)): its edges p0-p1 and p1-p2
        // are the n-gon's edges 0 and 1, p2-p(n-1) a diagonal, p(n-1)-p0 the
        // n-gon's last edge (bit n-1).
        const uint32_t last = n - 1 < 16 ? (c >> (n - 1)) & 1u : 0u;
        if (!quad(0, 1, 2, n - 1, (c & 3u) | 4u | (last << 3))) return -1;
        // What is left: (p(n-1), p2, p3, ..., p(n-2)), its first edge the
        // diagonal p(n-1)-p2.
        std::rotate(pv.begin() + 1, pv.begin() + 2, pv.begin() + n - 1);
        std::rotate(pn.begin() + 1, pn.begin() + 2, pn.begin() + n - 1);
        pv[0] = pv[static_cast<std::size_t>(n - 1)];
        pn[0] = pn[static_cast<std::size_t>(n - 1)];
        n -= 2;
        // Old edge 2 becomes edge 1 and so on down, while the bit set beforehand lands on edge 0
        // and hides the diagonal: a mask of 0 becomes 1.
        c = (c | 2u) >> 1;
    }
    bool ok = n == 4 ? quad(0, 1, 2, 3, c) : tri(0, 1, 2, c) >= 0;
    // Success gives the total number of faces, not an index. Triangles added before a failure
    // stay.
    return ok ? faceCount() : -1;
}

void Vxc_Polygon::shrinkVertices() {
    if (vertexCount() >= m_vertexCapacity) return;
    // The result is ignored because giving memory back is optional. Setting the capacity to the
    // count holds either way: it claims no more room than there is, and the next add reserves
    // again.
    vx::TryAllocating([&] {
        m_vertices.shrink_to_fit();
        m_texCoords.shrink_to_fit();
    });
    m_vertexCapacity = static_cast<uint16_t>(vertexCount());
}

void Vxc_Polygon::shrinkFaces() {
    if (faceCount() >= m_faceCapacity) return;
    vx::TryAllocating([&] { m_faces.shrink_to_fit(); });
    m_faceCapacity = static_cast<uint16_t>(faceCount());
}

void Vxc_Polygon::shrinkNormals() {
    if (normalCount() >= m_normalCapacity) return;
    vx::TryAllocating([&] { m_normals.shrink_to_fit(); });
    m_normalCapacity = static_cast<uint16_t>(normalCount());
}

// The vertices stay as they are. scale takes the reciprocal of each extent and the transform's
// size the extent itself, so the two cancel: x from -2 to 6 gives 0.125 and 8. Nothing is centred,
// so that range becomes -0.25 to 0.75. An empty patch keeps its scale and size.
void Vxc_Polygon::fitToUnitBox() {
    if (!m_vertices.empty()) {
        Vec3 lo = m_vertices[0], hi = m_vertices[0];
        for (const Vec3& p : m_vertices) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        float* s[3] = {&scale.x, &scale.y, &scale.z};
        float* size[3] = {&transform.size.x, &transform.size.y, &transform.size.z};
        const float e[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
        for (int k = 0; k < 3; ++k) {
            // A patch that is flat along an axis has no extent there; 1 avoids the division by
            // zero.
            const float extent = e[k] == 0.0f ? 1.0f : e[k];
            *s[k] = 1.0f / extent;
            *size[k] = extent;
        }
    }
    shrinkVertices();
    shrinkFaces();
}

void Vxc_Polygon::texCoord(int32_t i, float& u, float& v) const {
    // Zeros are the answer for an index out of range and for a patch without coordinates.
    u = v = 0.0f;
    if (!m_hasTexCoords || i < 0 || i >= vertexCount()) return;
    u = m_texCoords[2 * static_cast<std::size_t>(i)];
    v = m_texCoords[2 * static_cast<std::size_t>(i) + 1];
}

// ---- geometry ------------------------------------------------------------------------------

bool Vxc_Polygon::cornerNormals(std::vector<Vec3>& out) const {
    // One normal per triangle corner, with corner k of triangle t at 3 * t + k; buildFaces reads
    // it by the same rule.
    if (!vx::TryAllocating([&] { out.assign(3 * m_faces.size(), Vec3{0.0f, 0.0f, 0.0f}); })) return false;
    const bool stored = !m_normals.empty();
    for (std::size_t t = 0; t < m_faces.size(); ++t) {
        const Triangle& tri = m_faces[t];
        Vec3 flat{0.0f, 0.0f, 0.0f};
        bool flatMade = false;
        for (int k = 0; k < 3; ++k) {
            // A stored normal is used where the index is valid. Other corners fall back to the
            // normal of the triangle's plane, so one triangle can mix both.
            if (stored && validNormal(tri.n[k])) {
                out[3 * t + static_cast<std::size_t>(k)] = m_normals[tri.n[k]];
                continue;
            }
            if (!flatMade) {
                const Vec3& a = m_vertices[tri.v[0]];
                // Points to the side from which v0, v1, v2 run counter-clockwise. Worked out at
                // most once per triangle, and only if a corner needs it.
                flat = vx::Vec3Normalized(vx::Vec3Cross(m_vertices[tri.v[1]] - a, m_vertices[tri.v[2]] - a));
                flatMade = true;
            }
            out[3 * t + static_cast<std::size_t>(k)] = flat;
        }
    }
    if (m_smoothing != 1) return true;

    // Every corner of a vertex gets the mean of the normals of its corners.
    std::vector<Vec3> sum;
    std::vector<int32_t> uses;
    if (!vx::TryAllocating([&] {
            sum.assign(m_vertices.size(), Vec3{0.0f, 0.0f, 0.0f});
            uses.assign(m_vertices.size(), 0);
        }))
        return false;
    // Sums are complete before the last loop overwrites out, since each corner still has to
    // contribute its own unsmoothed normal. Grouping is by vertex index, so two vertices at the
    // same place with different indices keep a crease between them.
    for (std::size_t t = 0; t < m_faces.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const uint16_t v = m_faces[t].v[k];
            sum[v] = sum[v] + out[3 * t + static_cast<std::size_t>(k)];
            ++uses[v];
        }
    // Corners weigh the same whatever the size of their triangle: (1,0,0), (0,1,0) and (0,0,1)
    // give about 0.577 on each axis. A vertex that no triangle uses gets zeros, which avoids
    // dividing by 0.
    for (std::size_t v = 0; v < sum.size(); ++v)
        sum[v] = uses[v] ? vx::Vec3Normalized(sum[v] * (1.0f / static_cast<float>(uses[v]))) : Vec3{0, 0, 0};
    for (std::size_t t = 0; t < m_faces.size(); ++t)
        for (int k = 0; k < 3; ++k) out[3 * t + static_cast<std::size_t>(k)] = sum[m_faces[t].v[k]];
    return true;
}

void Vxc_Polygon::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    count = 0;
    faces = nullptr;
    std::vector<Vec3> normals;
    if (!cornerNormals(normals)) return;
    const vx::UnitFrame frame(t);
    // With a transparent texture the back faces show through, so culling is turned off whatever
    // the patch asks for.
    cullBackFaces = hasTransparentTexture == 1 ? 0 : m_backFaceCulling;

    vx::FaceArray out(3 * faceCount() / kMeshVertices + 2);
    // Each mesh gets room for what it will hold (kMeshTriangles at most):
    // three vertices and a run of four entries per triangle.
    const auto total = static_cast<int32_t>(m_faces.size());
    auto newMesh = [&out, total](int32_t from) {
        // n is 0 for a patch without triangles, and also when the last triangle has just filled a
        // mesh and the loop asks for another.
        const int32_t n = std::min(kMeshTriangles, total - from);
        return out.make<Vxc_FaceMesh>(static_cast<uint16_t>(3 * n), 4 * n);
    };
    Vxc_FaceMesh* mesh = newMesh(0);
    int32_t inMesh = 0;
    for (std::size_t i = 0; mesh && i < m_faces.size(); ++i) {
        const Triangle& tri = m_faces[i];
        if (!out.check(mesh->beginRun())) break;
        for (int k = 0; k < 3; ++k) {
            // scale comes first and the caller's transform second, the order that fitToUnitBox
            // counts on when it splits the extent between them.
            const Vec3 p = frame.point(vx::Vec3Scale(m_vertices[tri.v[k]], scale));
            const Vec3 n = frame.flatNormal(normals[3 * i + static_cast<std::size_t>(k)]);
            int32_t rc = 0;
            if (m_hasTexCoords) {
                float u = 0.0f, v = 0.0f;
                texCoord(tri.v[k], u, v);
                rc = mesh->addVertexNT(p, n, {u, v, 0.0f});
            } else {
                rc = mesh->addVertexN(p, n);
            }
            if (!out.check(rc)) break;
        }
        // The break above leaves only the corner loop; this one ends the triangle loop, so that no
        // mesh goes on after a half-written triangle.
        if (!out.ok()) break;
        if (++inMesh >= kMeshTriangles) {
            out.check(mesh->shrink());
            mesh = newMesh(static_cast<int32_t>(i) + 1);
            inMesh = 0;
        }
    }
    // mesh is null if newMesh failed, and there is nothing to trim then.
    if (mesh) out.check(mesh->shrink());
    out.finish(count, faces);
}

void Vxc_Polygon::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    count = 0;
    lists = nullptr;
    const vx::UnitFrame frame(t);
    vx::PointListArray out(3 * faceCount() / kMeshVertices + 2);
    // Room for the visible edges of the triangles a list will hold.
    auto newList = [&out, this](std::size_t from) {
        const std::size_t to = std::min(m_faces.size(), from + static_cast<std::size_t>(kMeshTriangles));
        int32_t edges = 0;
        // Counts by the same bit test as the drawing loop below, so the room of two points per
        // visible edge matches what is added.
        for (std::size_t i = from; i < to; ++i)
            for (int k = 0; k < 3; ++k) edges += (m_faces[i].edges & (1u << k)) ? 0 : 1;
        return out.make<Vxc_SegmentList>(static_cast<uint16_t>(2 * edges));
    };
    Vxc_SegmentList* list = newList(0);
    int32_t inList = 0;
    for (std::size_t i = 0; list && i < m_faces.size() && out.ok(); ++i) {
        const Triangle& tri = m_faces[i];
        Vec3 p[3];
        // All three corners are placed first, because edge k also needs the corner after it.
        for (int k = 0; k < 3; ++k) p[k] = frame.point(vx::Vec3Scale(m_vertices[tri.v[k]], scale));
        for (int k = 0; k < 3; ++k) {
            // Bit k hides the edge from corner k to the next, with corner 2 leading back to 0. A
            // triangle with edges = 4 therefore adds v0-v1 and v1-v2, four points. An edge shared
            // by two triangles is drawn by each of them that does not hide it.
            if (tri.edges & (1u << k)) continue;
            const Vec3& a = p[k];
            const Vec3& b = p[(k + 1) % 3];
            if (!out.check(list->addPoint(a.x, a.y, a.z)) || !out.check(list->addPoint(b.x, b.y, b.z))) break;
        }
        if (++inList >= kMeshTriangles) {
            out.check(list->shrink());
            list = newList(i + 1);
            inList = 0;
        }
    }
    if (list) out.check(list->shrink());
    out.finish(count, lists);
}

// ---- records --------------------------------------------------------------------------------

namespace {

void WriteVec3(Vxc_File& f, const Vec3& v) { f.writeFloat3(v.x, v.y, v.z); }

int32_t ReadVec3(Vxc_File& f, Vec3& v) { return f.readFloat3(v.x, v.y, v.z); }

}  // namespace

// Scale, vertices, normals, triangles (each value its own 16-bit field),
// smoothing and three reserved words.
void Vxc_Polygon::writePatch(Vxc_File& f) const {
    WriteVec3(f, scale);
    // The counts fit 16 bits because makeRoom stops there and loaded counts were read as 16 bits.
    // Texture coordinates and the back-face setting are not written here.
    f.writeUInt16(static_cast<uint16_t>(vertexCount()));
    for (const Vec3& v : m_vertices) WriteVec3(f, v);
    f.writeUInt16(static_cast<uint16_t>(normalCount()));
    for (const Vec3& n : m_normals) WriteVec3(f, n);
    f.writeUInt16(static_cast<uint16_t>(faceCount()));
    for (const Triangle& t : m_faces) {
        for (uint16_t v : t.v) f.writeUInt16(v);
        for (uint16_t n : t.n) f.writeUInt16(n);
        f.writeUInt16(t.edges);
    }
    f.writeInt32(m_smoothing);
    for (int k = 0; k < 3; ++k) f.writeInt32(-1);
}

int32_t Vxc_Polygon::saveFile(Vxc_File& f) {
    // beginRecord and endRecord take the same number and enclose both the base part and the patch;
    // loadFile reads the two in the same order.
    f.beginRecord(9);
    f.trace("Vxc_Polygon::saveFile1");
    Vxc_ShapeDef::saveFile(f);
    writePatch(f);
    f.trace("Vxc_Polygon::saveFile2");
    f.endRecord(9);
    return f.status();
}

int32_t Vxc_Polygon::saveFileV8(Vxc_File& f) {
    Vxc_ShapeDef::saveFileV8(f);
    writePatch(f);
    return f.status();
}

int32_t Vxc_Polygon::loadPatch(Vxc_File& f) {
    // Bytes per entry in the record: three 4-byte floats, and seven 16-bit values (three vertices,
    // three normals, the edge bits). They must follow writePatch, as the count checks rest on
    // them.
    constexpr int32_t kVec3Bytes = 12, kTriangleBytes = 14;
    // Everything is read into locals, so a record that fails on the way leaves the present patch
    // untouched.
    Vec3 sc;
    std::vector<Vec3> vertices, normals;
    std::vector<Triangle> faces;
    int32_t smoothing = 0;
    uint16_t n = 0;
    if (int32_t rc = ReadVec3(f, sc); rc < 0) return rc;
    // Each count is checked against the record before anything is made.
    auto readVectors = [&](std::vector<Vec3>& out) {
        if (int32_t rc = f.readUInt16(n); rc < 0) return rc;
        if (int32_t rc = f.checkCount(n, kVec3Bytes); rc < 0) return rc;
        if (!vx::TryAllocating([&] { out.resize(n); })) return int32_t{vx::VXE_NOMEM};
        for (Vec3& v : out)
            if (int32_t rc = ReadVec3(f, v); rc < 0) return rc;
        return int32_t{0};
    };
    if (int32_t rc = readVectors(vertices); rc < 0) return rc;
    if (int32_t rc = readVectors(normals); rc < 0) return rc;
    if (int32_t rc = f.readUInt16(n); rc < 0) return rc;
    if (int32_t rc = f.checkCount(n, kTriangleBytes); rc < 0) return rc;
    if (!vx::TryAllocating([&] { faces.resize(n); })) return vx::VXE_NOMEM;
    for (Triangle& t : faces) {
        uint16_t w[7];
        for (uint16_t& x : w)
            if (int32_t rc = f.readUInt16(x); rc < 0) return rc;
        // Words 0 to 2 are vertices, 3 to 5 normals and 6 the edge bits. Without stored normals
        // the normal indices go unchecked, since cornerNormals does not look at them then.
        for (int k = 0; k < 3; ++k) {
            t.v[k] = w[k];
            t.n[k] = w[3 + k];
            // Indices outside the arrays would read beyond them when built.
            if (t.v[k] >= vertices.size() || (!normals.empty() && t.n[k] >= normals.size()))
                return vx::SetLastErrorCode(vx::VXE_DAMAGED);
        }
        t.edges = w[6];
    }
    if (int32_t rc = f.readInt32(smoothing); rc < 0) return rc;
    int32_t reserved = 0;
    for (int k = 0; k < 3; ++k) f.readInt32(reserved);

    // From here on nothing allocates: the swaps only exchange buffers, and the former arrays are
    // freed with the locals.
    scale = sc;
    m_vertices.swap(vertices);
    m_normals.swap(normals);
    m_faces.swap(faces);
    m_texCoords.clear();
    m_hasTexCoords = false;
    m_smoothing = smoothing;
    m_vertexCapacity = static_cast<uint16_t>(m_vertices.size());
    m_normalCapacity = static_cast<uint16_t>(m_normals.size());
    m_faceCapacity = static_cast<uint16_t>(m_faces.size());
    // The map still holds indices into the vertices just replaced, so it starts over.
    m_reuse.clear();
    m_reuseEntered = 0;
    return 0;
}

int32_t Vxc_Polygon::loadFile(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_Polygon::loadFile1");
    int32_t rc = Vxc_ShapeDef::loadFile(f);
    // The patch follows the base part in the record, so it is read only if that part came through.
    // The trace and the closing syncRecord run after a failure too.
    if (rc >= 0) rc = loadPatch(f);
    f.trace("Vxc_Polygon::loadFile2");
    f.syncRecord(1);
    return rc < 0 ? rc : f.status();
}

// ---- exports ----------------------------------------------------------------------------------

namespace {

// The patch of a polygon or plug-in polygon shape, or null after reporting
// -2, -3, -1 or -1401.
Vxc_Polygon* LookupPatch(int32_t model, int32_t shape) {
    int32_t code = vx::VXE_BAD_INDEX;
    Vxc_ShapeDef* p = vx::LookupPrimitive(model, shape, &code);
    if (!p) {
        // A lookup that fails without a negative code is reported as a bad index.
        vx::SetLastErrorCode(code < 0 ? code : vx::VXE_BAD_INDEX);
        return nullptr;
    }
    // The cast also accepts classes derived from Vxc_Polygon; a shape of another kind gives null
    // and VXE_BAD_KIND.
    auto* patch = dynamic_cast<Vxc_Polygon*>(p);
    if (!patch) vx::SetLastErrorCode(vx::VXE_BAD_KIND);
    return patch;
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_GetPolygonParameter(int32_t model, int32_t shape, int32_t* smoothing, int32_t* backFaces) {
    // Tested before the lookup, and the outputs are written only after both succeeded, so a failed
    // call leaves them as they were.
    if (vx::CheckPointers(smoothing, backFaces) < 0) return vx::g_lastErrorCode;
    const Vxc_Polygon* p = LookupPatch(model, shape);
    if (!p) return vx::g_lastErrorCode;
    *smoothing = p->smoothing();
    *backFaces = p->backFaceCulling();
    return vx::ReturnOk();
}

VXEXPORT int32_t Vxi_SetPolygonParameter(int32_t model, int32_t shape, int32_t smoothing, int32_t backFaces) {
    Vxc_Polygon* p = LookupPatch(model, shape);
    if (!p) return vx::g_lastErrorCode;
    const bool changed = vx::UpdateParameters(
        *p,
        [&](const Vxc_Polygon& q, vx::ParamCompare& c) {
            c(q.smoothing(), smoothing);
            c(q.backFaceCulling(), backFaces);
        },
        [&](Vxc_Polygon& q) {
            q.setSmoothing(smoothing);
            q.setBackFaceCulling(backFaces);
        });
    // Both values take effect only when buildFaces runs, so a change needs a rebuild. Setting the
    // values already held skips it and still reports success.
    if (changed) vx::MarkShapeRebuild(model, shape);
    return vx::ReturnOk();
}

}  // extern "C"
