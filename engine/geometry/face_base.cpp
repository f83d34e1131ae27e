/*
 * Holds the vertices of one face in parallel arrays: positions and normals, with texture
 * coordinates and colours only when present, each with room for m_capacity entries of which the
 * first m_count are in use. Builders append vertices and then call shrink, which trims the arrays
 * and computes the box that picking tests first. A face holds its own texture slot and a backup
 * slot, copied and released through vx::TextureSeam(). The counter s_changeEpoch is shared by the
 * faces and rises when one is made, destroyed or given another texture.
 */
#include "geometry/face_base.h"

#include <array>
#include <cstring>

#include "base/file.h"
#include "geometry/face_texture.h"
#include "geometry/growth.h"
#include "platform/cp932.h"
#include "platform/never_destroyed.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"

using vx::Vec3;

static_assert(sizeof(Vec3) == 3 * sizeof(float), "vertex arrays are handed to GL as packed floats");

namespace {

// Ray coordinates of the vertices of the face prepared last. Never
// destroyed: its memory goes with the process.
[[gnu::always_inline]] inline std::vector<Vec3>& RayCoords() {
    static vx::NeverDestroyed<std::vector<Vec3>> coords;
    return *coords;
}

}  // namespace

Vxc_FaceBase::Vxc_FaceBase(uint16_t capacity) {
    ++s_changeEpoch;
    // The default name, converted and cut once, not per face.
    static const auto defaultName = [] {
        std::array<char, kNameBytes> n{};
        vx::Cp932CopyBounded(n.data(), vx::Sjis("面").c_str(), 21);
        return n;
    }();
    std::memcpy(m_name, defaultName.data(), kNameBytes);
    // Vertices and normals must have equal length, so when the normals cannot be allocated the
    // vertices are dropped as well. The face stays usable: the first append then tries to grow.
    if (capacity > 0 && vx::ResizeArray(m_vertices, capacity)) {
        if (vx::ResizeArray(m_normals, capacity))
            m_capacity = capacity;
        else
            m_vertices.clear();
    }
}

Vxc_FaceBase::~Vxc_FaceBase() { ++s_changeEpoch; }

void Vxc_FaceBase::setName(const char* text) { vx::Cp932CopyBounded(m_name, text ? text : "", 21); }

Vec3 Vxc_FaceBase::texCoord(int32_t i) const {
    if (m_tex.empty()) return {0.0f, 0.0f, 0.0f};
    return m_tex[static_cast<std::size_t>(i)];
}

bool Vxc_FaceBase::growVertices() {
    uint32_t next = vx::NextCapacity(m_capacity, kVertexStep);
    if (next == 0) {
        vx::SetLastErrorCode(vx::VXE_COUNT_LIMIT);
        return false;
    }
    // Grow copies first so that a failure leaves every array as it was.
    try {
        VertexArray v(m_vertices), n(m_normals);
        std::vector<Vec3> t(m_tex);
        std::vector<float> c(m_colours);
        v.resize(next);
        n.resize(next);
        // An empty array means the face has no such data, so it must stay empty here. Colours take
        // four floats per vertex: 10 vertices need 40.
        if (!t.empty()) t.resize(next);
        if (!c.empty()) c.resize(std::size_t(next) * 4);
        m_vertices.swap(v);
        m_normals.swap(n);
        m_tex.swap(t);
        m_colours.swap(c);
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return false;
    }
    m_capacity = static_cast<uint16_t>(next);
    return true;
}

int32_t Vxc_FaceBase::appendVertex(const Vec3& p, const Vec3& n) {
    if (m_count >= m_capacity && !growVertices()) return vx::g_lastErrorCode;
    m_vertices[m_count] = p;
    m_normals[m_count] = n;
    return m_count++;
}

int32_t Vxc_FaceBase::addVertexN(const Vec3& p, const Vec3& n) { return appendVertex(p, n); }

bool Vxc_FaceBase::storeTexCoord(const Vec3& t) {
    // Writes the entry for the vertex about to be added, so an append must follow at once. Growing
    // comes first, because m_tex is sized by m_capacity. If the third vertex is the first with
    // coordinates, entries 0 and 1 are zero.
    if (m_count >= m_capacity && !growVertices()) return false;
    if (m_tex.empty() && !vx::ResizeArray(m_tex, m_capacity)) return false;
    m_tex[m_count] = t;
    return true;
}

int32_t Vxc_FaceBase::addVertexNT(const Vec3& p, const Vec3& n, const Vec3& t) {
    if (!storeTexCoord(t)) return vx::g_lastErrorCode;
    return addVertexN(p, n);
}

int32_t Vxc_FaceBase::shrink() {
    touch();
    if (m_count == 0) {
        m_vertices.clear();
        m_normals.clear();
        std::vector<Vec3>().swap(m_tex);
        m_capacity = 0;
        // The colours keep their own size; drop them too so that the
        // "capacity entries" rule holds.
        std::vector<float>().swap(m_colours);
    } else if (m_count < m_capacity) {
        // Trimmed copies are complete before anything is swapped, so running out of memory leaves
        // the face with its larger arrays, still valid; the bounds are then not recomputed.
        VertexArray v, n;
        std::vector<Vec3> t;
        std::vector<float> c;
        try {
            v.assign(m_vertices.begin(), m_vertices.begin() + m_count);
            n.assign(m_normals.begin(), m_normals.begin() + m_count);
            if (!m_tex.empty()) t.assign(m_tex.begin(), m_tex.begin() + m_count);
            if (!m_colours.empty()) c.assign(m_colours.begin(), m_colours.begin() + std::ptrdiff_t(m_count) * 4);
        } catch (const std::bad_alloc&) {
            return vx::SetLastErrorCode(vx::VXE_NOMEM);
        }
        m_vertices.swap(v);
        m_normals.swap(n);
        m_tex.swap(t);
        m_colours.swap(c);
        m_capacity = m_count;
    }
    calcBounds();
    return 0;
}

int32_t Vxc_FaceBase::calcBounds() {
    // An empty face keeps its old box; prepareRayPick therefore tests m_count before it uses the
    // box.
    if (m_count == 0) return 0;
    m_min = m_max = m_vertices[0];
    for (int32_t i = 1; i < m_count; ++i) {
        const Vec3& v = m_vertices[static_cast<std::size_t>(i)];
        m_min = {std::min(m_min.x, v.x), std::min(m_min.y, v.y), std::min(m_min.z, v.z)};
        m_max = {std::max(m_max.x, v.x), std::max(m_max.y, v.y), std::max(m_max.z, v.z)};
    }
    return m_count;
}

void Vxc_FaceBase::applyUnitScale(const Vec3& position, float scale) {
    touch();
    for (int32_t i = 0; i < m_count; ++i) {
        Vec3& v = m_vertices[static_cast<std::size_t>(i)];
        v = (v - position) * scale + position * scale;
    }
}

int32_t Vxc_FaceBase::copyFrom(const Vxc_FaceBase& o) {
    if (&o == this) return 0;
    touch();
    try {
        // The capacity never gets smaller: 8 here and 20 in the source gives 20, and so does the
        // reverse. Only the source's first m_count entries are copied.
        uint16_t cap = std::max(m_capacity, o.m_capacity);
        VertexArray v(o.m_vertices.begin(), o.m_vertices.begin() + o.m_count);
        VertexArray n(o.m_normals.begin(), o.m_normals.begin() + o.m_count);
        std::vector<Vec3> t;
        std::vector<float> c;
        v.resize(cap);
        n.resize(cap);
        if (!o.m_tex.empty()) {
            t.assign(o.m_tex.begin(), o.m_tex.begin() + o.m_count);
            t.resize(cap);
        }
        if (!o.m_colours.empty()) {
            c.assign(o.m_colours.begin(), o.m_colours.begin() + std::ptrdiff_t(o.m_count) * 4);
            c.resize(std::size_t(cap) * 4);
        }
        m_vertices.swap(v);
        m_normals.swap(n);
        m_tex.swap(t);
        m_colours.swap(c);
        m_capacity = cap;
    } catch (const std::bad_alloc&) {
        return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    std::memcpy(m_name, o.m_name, sizeof m_name);
    m_count = o.m_count;
    m_min = o.m_min;
    m_max = o.m_max;
    // The copy gets a slot of its own, so the two faces can release theirs independently. A failed
    // copy, below -1, leaves this face untextured and the method still returns 0.
    int32_t own = o.m_texture == -1 ? -1 : vx::TextureSeam().copyTexture(o.m_texture);
    setTexture(own < -1 ? -1 : own);
    return 0;
}

void Vxc_FaceBase::setTexture(int32_t texture) {
    // Takes over the slot it is given and releases the old one. The comparison keeps a repeated
    // call with the same slot from releasing the texture still in use.
    if (m_texture != -1 && m_texture != texture) vx::TextureSeam().releaseTexture(m_texture);
    if (m_texture != texture) ++s_changeEpoch;
    m_texture = texture;
}

void Vxc_FaceBase::bindForDraw(int32_t phase, int32_t shapeTexture) const {
    if (phase == 0) vx::TextureSeam().bindTexture(m_texture != -1 ? m_texture : shapeTexture);
    if (vx::EngineState.textureMode != 0 && !m_tex.empty()) vx::TextureSeam().toggleTextureMaterial();
}

Vec3* Vxc_FaceBase::ensureTexCoords() {
    touch();
    if (m_tex.empty() && m_capacity > 0 && !vx::ResizeArray(m_tex, m_capacity)) return nullptr;
    return m_tex.empty() ? nullptr : m_tex.data();
}

std::vector<Vec3> Vxc_FaceBase::copyTexCoords() const {
    if (m_tex.empty()) return {};
    return std::vector<Vec3>(m_tex.begin(), m_tex.begin() + m_count);
}

void Vxc_FaceBase::setTexCoords(std::vector<Vec3> coords) {
    touch();
    if (!coords.empty()) {
        // Entries past the vertices stay zero, like those of a built face.
        if (coords.size() > m_count) coords.resize(m_count);
        // The list is cut to m_count, then padded to m_capacity: with 4 vertices and capacity 6,
        // five coordinates become four and two zero entries. On failure the old coordinates stay.
        if (!vx::ResizeArray(coords, m_capacity)) return;
    }
    m_tex.swap(coords);
}

void Vxc_FaceBase::freeTexCoords() {
    touch();
    std::vector<Vec3>().swap(m_tex);
}

void Vxc_FaceBase::backupTexture() {
    if (m_backupTexture != -1) vx::TextureSeam().releaseTexture(m_backupTexture);
    m_backupTexture = -1;
    if (m_texture != -1) {
        int32_t copy = vx::TextureSeam().copyTexture(m_texture);
        m_backupTexture = copy < -1 ? -1 : copy;
    }
    m_texBackup = copyTexCoords();
}

void Vxc_FaceBase::restoreTexture(int32_t flag) {
    if (flag == 1) {
        setTexture(-1);
        // The backup slot is moved, not copied. setTexture(-1) has just released the current
        // texture, and the direct assignment bypasses setTexture, so the epoch is raised by hand.
        m_texture = m_backupTexture;
        ++s_changeEpoch;
        setTexCoords(std::move(m_texBackup));
    } else if (m_backupTexture != -1) {
        vx::TextureSeam().releaseTexture(m_backupTexture);
    }
    // The slot now belongs to m_texture or has been released, so it is forgotten here; keeping it
    // would lead to a second release.
    m_backupTexture = -1;
    std::vector<Vec3>().swap(m_texBackup);
}

// ---- picking ------------------------------------------------------------------

const std::vector<Vec3>& Vxc_FaceBase::rayCoords() { return RayCoords(); }

int32_t Vxc_FaceBase::pick(const Vec3&, const Vec3&, int32_t&, int32_t&, float&) { return 0; }

int32_t Vxc_FaceBase::prepareRayPick(const Vec3& origin, const Vec3& direction, float& distance) {
    if (m_count == 0) return 0;
    if (!vx::RayHitBox(origin, direction, m_min, m_max, distance)) return 0;
    std::vector<Vec3>& coords = RayCoords();
    // One array serves all faces, so the results must be read before another face is prepared.
    // Running out of memory looks like a miss to the caller.
    if (!vx::ResizeArray(coords, m_count)) return 0;
    vx::Matrix3 basis = vx::RayBasis(direction);
    Vec3 u = vx::Matrix3Row(basis, 0), v = vx::Matrix3Row(basis, 1), w = vx::Matrix3Row(basis, 2);
    for (int32_t i = 0; i < m_count; ++i) {
        Vec3 d = m_vertices[static_cast<std::size_t>(i)] - origin;
        coords[static_cast<std::size_t>(i)] = {vx::Vec3Dot(d, u), vx::Vec3Dot(d, v), vx::Vec3Dot(d, w)};
    }
    return 1;
}

// ---- drawing ------------------------------------------------------------------

void Vxc_FaceBase::setDrawArrays(int32_t first) const {
    namespace gl = vx::gl;
    // Shifting the pointers makes vertex first index 0 for GL: with first 8, index 0 reads vertex
    // 8. The arrays must not be resized before the draw call is done, since GL reads them in
    // place.
    gl::NormalPointer(GL_FLOAT, 0, m_normals.data() + first);
    gl::VertexPointer(3, GL_FLOAT, 0, m_vertices.data() + first);
    if (!m_tex.empty() && vx::EngineState.textureMode == 1) {
        gl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl::TexCoordPointer(3, GL_FLOAT, 0, m_tex.data() + first);
    } else {
        // Must be switched off explicitly, or GL could read coordinates through the pointer left
        // by an earlier face.
        gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

void Vxc_FaceBase::unwrapPair(int32_t f, int32_t v, float period) {
    float& uf = m_tex[static_cast<std::size_t>(f)].x;
    float& uv = m_tex[static_cast<std::size_t>(v)].x;
    // Brings two u values on either side of a texture seam together. With period 1, 0.95 and 0.05
    // differ by 0.9, more than 0.5, so 0.05 becomes 1.05; a difference of exactly half stays.
    // m_tex must not be empty.
    if (uf - uv > period / 2)
        uv += period;
    else if (uv - uf > period / 2)
        uf += period;
}

// ---- records ------------------------------------------------------------------

int32_t Vxc_FaceBase::writeTexCoords(Vxc_File& f) const {
    for (int32_t i = 0; i < m_count; ++i) {
        // texCoord gives zeros for a face without coordinates, so m_count triples are written in
        // either case and the reader's count holds.
        Vec3 t = texCoord(i);
        int32_t rc = f.writeFloat3(t.x, t.y, t.z);
        if (rc < 0) return rc;
    }
    return 0;
}

int32_t Vxc_FaceBase::saveTexture(Vxc_File& f) const {
    if (m_texture == -1) return f.writeInt32(-1);
    int32_t rc = vx::TextureSeam().saveTexture(f, m_texture);
    if (rc < 0) return rc;
    return writeTexCoords(f);
}

int32_t Vxc_FaceBase::loadTexture(Vxc_File& f) { return loadTextureN(f, m_count); }

int32_t Vxc_FaceBase::loadTextureN(Vxc_File& f, int32_t count) {
    int32_t slot = -1;
    int32_t rc = vx::TextureSeam().loadTexture(f, slot);
    if (rc < 0) return rc;
    if (slot == -1) return 0;
    return takeLoadedTexture(f, slot, count);
}

int32_t Vxc_FaceBase::takeLoadedTexture(Vxc_File& f, int32_t slot, int32_t count) {
    // Coordinates are read before the slot is stored: until setTexture takes it over, this method
    // must release it on failure.
    int32_t rc = readTexCoordsN(f, count);
    if (rc < 0) {
        vx::TextureSeam().releaseTexture(slot);
        return rc;
    }
    setTexture(slot);
    return 0;
}

int32_t Vxc_FaceBase::readTexCoordsN(Vxc_File& f, int32_t count) {
    // 12 bytes are three floats. The check comes before the allocation, so an impossible count
    // from a record is refused first.
    int32_t rc = f.checkCount(count, 12);
    if (rc < 0) return rc;
    std::vector<Vec3> coords;
    if (!vx::ResizeArray(coords, static_cast<std::size_t>(count))) return vx::VXE_NOMEM;
    for (Vec3& t : coords) {
        rc = f.readFloat3(t.x, t.y, t.z);
        if (rc < 0) return rc;
    }
    // Coordinates beyond the face's vertices are dropped, missing ones are 0.
    if (m_capacity == 0) coords.clear();
    setTexCoords(std::move(coords));
    return 0;
}
