/*
 * Builds a face's polygons in one index buffer while reusing equal vertices. An added vertex is
 * looked up in a hash table that is first brought level with the vertex arrays, appended to the
 * base arrays on a miss, and its number then goes into the open run through addIndex. m_runStart
 * holds the position of the open run's length entry, which grows with each number. Picking,
 * drawing and unwrapping all step through the buffer by n + 1 entries per run.
 */
#include "geometry/face_mesh.h"

#include <bit>
#include <limits>

#include "geometry/growth.h"
#include "base/gl_layer.h"
#include "base/boundary.h"

using vx::Vec3;

namespace {

constexpr uint32_t kIndexLimit = std::numeric_limits<int32_t>::max();

// Mixes the exact value of one coordinate into the hash; +0 and -0 hash
// alike because they compare equal.
inline uint64_t Mix(uint64_t h, float f) {
    if (f == 0.0f) f = 0.0f;
    h ^= std::bit_cast<uint32_t>(f);
    h *= 0x9E3779B97F4A7C15ull;
    // probe takes its slot from the low bits, while the multiplication gathers differences in the
    // high ones; the shift folds them back down.
    return h ^ (h >> 29);
}

inline uint64_t HashVertex(const Vec3& p, const Vec3& n, const Vec3* t) {
    uint64_t h = 0x2545F4914F6CDD1Dull;
    h = Mix(Mix(Mix(h, p.x), p.y), p.z);
    h = Mix(Mix(Mix(h, n.x), n.y), n.z);
    if (t) h = Mix(Mix(Mix(h, t->x), t->y), t->z);
    return h;
}

}  // namespace

Vxc_FaceMesh::Vxc_FaceMesh(uint16_t vertexCapacity, int32_t indexCapacity) : Vxc_FaceBase(vertexCapacity) {
    // If the allocation fails the capacity stays 0, and makeRoom tries again at the first index.
    if (indexCapacity > 0 && vx::ResizeArray(m_indices, static_cast<std::size_t>(indexCapacity)))
        m_indexCapacity = indexCapacity;
}

Vxc_FaceMesh::~Vxc_FaceMesh() = default;

bool Vxc_FaceMesh::makeRoom() {
    // Grows while one entry is still free: with capacity 10 and 9 entries used, the buffer is
    // enlarged before the tenth is written.
    if (m_indexCapacity - m_indexCount > 1) return true;
    uint32_t next = vx::NextCapacity(static_cast<uint32_t>(m_indexCapacity), kIndexStep, kIndexLimit);
    if (next == 0) {
        vx::SetLastErrorCode(vx::VXE_COUNT_LIMIT);
        return false;
    }
    if (!vx::ResizeArray(m_indices, next)) return false;
    m_indexCapacity = static_cast<int32_t>(next);
    return true;
}

int32_t Vxc_FaceMesh::beginRun() {
    if (m_runCount >= vx::kMax16) return vx::SetLastErrorCode(vx::VXE_COUNT_LIMIT);
    if (!makeRoom()) return vx::g_lastErrorCode;
    // The length entry starts at 0 and addIndex raises it. A run of vertices 4, 7 and 9 ends up as
    // 3, 4, 7, 9; a run left empty keeps its single 0 and still counts in m_runCount.
    m_indices[static_cast<std::size_t>(m_indexCount)] = 0;
    m_runStart = m_indexCount++;
    ++m_runCount;
    return 0;
}

int32_t Vxc_FaceMesh::addIndex(int32_t vertexNumber) {
    if (vertexNumber < 0 || vertexNumber >= m_count) return vx::SetLastErrorCode(vx::VXE_BAD_POSITION);
    if (m_runStart < 0) {
        int32_t rc = beginRun();
        if (rc < 0) return rc;
    }
    uint16_t& runLength = m_indices[static_cast<std::size_t>(m_runStart)];
    if (runLength >= vx::kMax16) return vx::SetLastErrorCode(vx::VXE_COUNT_LIMIT);
    if (!makeRoom()) return vx::g_lastErrorCode;
    // makeRoom may have moved the buffer.
    m_indices[static_cast<std::size_t>(m_indexCount++)] = static_cast<uint16_t>(vertexNumber);
    // The length rises only after the number is stored, so a refused index leaves the run as it
    // was. runLength must not be used here, as it may refer to the old buffer.
    ++m_indices[static_cast<std::size_t>(m_runStart)];
    return 0;
}

// ---- vertex sharing -------------------------------------------------------------

bool Vxc_FaceMesh::sameVertex(int32_t i, const Vec3& p, const Vec3& n, const Vec3* t) const {
    std::size_t k = static_cast<std::size_t>(i);
    return m_vertices[k] == p && m_normals[k] == n && (!t || m_tex[k] == *t);
}

// Linear probing from the hash slot, wrapping by the mask, which needs a power-of-two size. The
// loop has no other end than a match or an empty slot, so it relies on syncLookup keeping the
// table at most half full. On a miss, freeSlot receives the place where enter puts the vertex.
int32_t Vxc_FaceMesh::probe(const Lookup& table, const Vec3& p, const Vec3& n, const Vec3* t,
                            std::size_t* freeSlot) const {
    std::size_t mask = table.slots.size() - 1;
    for (std::size_t s = HashVertex(p, n, t) & mask;; s = (s + 1) & mask) {
        int32_t i = table.slots[s];
        if (i < 0) {
            if (freeSlot) *freeSlot = s;
            return -1;
        }
        if (sameVertex(i, p, n, t)) return i;
    }
}

void Vxc_FaceMesh::enter(Lookup& table, int32_t i, bool withTex) {
    std::size_t k = static_cast<std::size_t>(i);
    std::size_t slot = 0;
    // An equal earlier vertex keeps the entry: lookups give the first one.
    if (probe(table, m_vertices[k], m_normals[k], withTex ? &m_tex[k] : nullptr, &slot) < 0) table.slots[slot] = i;
}

bool Vxc_FaceMesh::syncLookup(Lookup& table, bool withTex) {
    // A new generation means stored values changed under the table, so its slots no longer match
    // their hashes and everything is entered again from vertex 0.
    if (table.generation != m_generation) {
        table.slots.clear();
        table.entered = 0;
        table.generation = m_generation;
    }
    // Keep the table at most half full, counting the vertex about to come.
    std::size_t need = 16;
    while (need < 2 * (std::size_t(m_count) + 1)) need *= 2;
    // Ten vertices ask for 22 slots, which rounds up to 32. A table just cleared has size 0 and so
    // also passes through here. Resizing changes the mask, hence the refill from vertex 0.
    if (table.slots.size() < need) {
        try {
            table.slots.assign(need, -1);
        } catch (const std::bad_alloc&) {
            vx::SetLastErrorCode(vx::VXE_NOMEM);
            table.slots.clear();
            table.entered = 0;
            return false;
        }
        table.entered = 0;
    }
    // Catches up with vertices appended since the last call, including those added by appendVertex
    // without a search. Ascending order lets the lowest number win among equals.
    for (; table.entered < m_count; ++table.entered) enter(table, table.entered, withTex);
    return true;
}

void Vxc_FaceMesh::dropLookups() {
    m_byNormal = Lookup{};
    m_byTexCoord = Lookup{};
}

int32_t Vxc_FaceMesh::findOrAddVertex(const Vec3& p, const Vec3& n) {
    if (!syncLookup(m_byNormal, false)) return vx::g_lastErrorCode;
    int32_t found = probe(m_byNormal, p, n, nullptr, nullptr);
    if (found >= 0) return found;
    return Vxc_FaceBase::appendVertex(p, n);
}

int32_t Vxc_FaceMesh::findOrAddVertexNT(const Vec3& p, const Vec3& n, const Vec3& t) {
    // Without a coordinate array no vertex carries a coordinate to match.
    if (!m_tex.empty()) {
        if (!syncLookup(m_byTexCoord, true)) return vx::g_lastErrorCode;
        int32_t found = probe(m_byTexCoord, p, n, &t, nullptr);
        if (found >= 0) return found;
    }
    // Must precede appendVertex: the coordinate is stored for the next vertex number, which the
    // append then uses up.
    if (!storeTexCoord(t)) return vx::g_lastErrorCode;
    return Vxc_FaceBase::appendVertex(p, n);
}

int32_t Vxc_FaceMesh::addVertexN(const Vec3& p, const Vec3& n) {
    int32_t v = findOrAddVertex(p, n);
    if (v < 0) return v;
    int32_t rc = addIndex(v);
    return rc < 0 ? rc : v;
}

int32_t Vxc_FaceMesh::addVertexNT(const Vec3& p, const Vec3& n, const Vec3& t) {
    int32_t v = findOrAddVertexNT(p, n, t);
    if (v < 0) return v;
    int32_t rc = addIndex(v);
    return rc < 0 ? rc : v;
}

// ---- finishing and copying --------------------------------------------------------

int32_t Vxc_FaceMesh::shrink() {
    if (!vx::FitArray(m_indices, static_cast<std::size_t>(m_indexCount))) return vx::VXE_NOMEM;
    m_indexCapacity = m_indexCount;
    // Vertices can still be added afterwards: the next lookup finds an empty table and syncLookup
    // refills it from the arrays.
    dropLookups();
    return Vxc_FaceBase::shrink();
}

Vxc_FaceBase* Vxc_FaceMesh::clone() const {
    auto* copy = new (std::nothrow) Vxc_FaceMesh(m_count, m_indexCount);
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    // copyFrom is the base version and knows nothing of runs, so the index buffer and its counters
    // are copied here. With m_runStart copied too, addIndex on the clone continues the same run.
    // The lookups stay empty until needed.
    if (copy->copyFrom(*this) < 0 || !vx::ResizeArray(copy->m_indices, static_cast<std::size_t>(m_indexCount))) {
        delete copy;
        return nullptr;
    }
    copy->m_indexCapacity = m_indexCount;
    std::copy(m_indices.begin(), m_indices.begin() + m_indexCount, copy->m_indices.begin());
    copy->m_indexCount = m_indexCount;
    copy->m_runCount = m_runCount;
    copy->m_runStart = m_runStart;
    return copy;
}

// ---- picking, drawing, texture seams ------------------------------------------------

int32_t Vxc_FaceMesh::pick(const Vec3& origin, const Vec3& direction, int32_t& part, int32_t& corner,
                           float& distance) {
    // The box distance goes into a local, so part, corner and distance stay untouched unless a
    // triangle is really hit.
    float boxDistance = 0.0f;
    if (!prepareRayPick(origin, direction, boxDistance) || m_runCount == 0) return 0;
    bool hit = false;
    int32_t pos = 0;
    for (int32_t r = 0; r < m_runCount && pos < m_indexCount; ++r) {
        int32_t n = m_indices[static_cast<std::size_t>(pos)];
        const uint16_t* run = m_indices.data() + pos + 1;
        // hit and distance carry over from run to run, so the nearest polygon wins whatever its
        // order. corner comes back as a position within the run, not as a vertex number.
        pickPolygon(n, [run](int32_t k) { return run[k]; }, r, part, corner, distance, hit);
        pos += n + 1;
    }
    return hit ? 1 : 0;
}

void Vxc_FaceMesh::drawFill() const {
    setDrawArrays(0);
    int32_t pos = 0;
    for (int32_t r = 0; r < m_runCount && pos < m_indexCount; ++r) {
        int32_t n = m_indices[static_cast<std::size_t>(pos)];
        vx::gl::DrawElements(GL_POLYGON, n, GL_UNSIGNED_SHORT, m_indices.data() + pos + 1);
        pos += n + 1;
    }
}

void Vxc_FaceMesh::unwrapTextureU(float period) {
    if (m_tex.empty()) return;
    // Shifted coordinates would leave m_byTexCoord with outdated hashes; the new generation makes
    // syncLookup rebuild it.
    touch();
    int32_t pos = 0;
    for (int32_t r = 0; r < m_runCount && pos < m_indexCount; ++r) {
        int32_t n = m_indices[static_cast<std::size_t>(pos)];
        const uint16_t* run = m_indices.data() + pos + 1;
        for (int32_t k = 1; k < n; ++k) unwrapPair(run[0], run[k], period);
        pos += n + 1;
    }
}
