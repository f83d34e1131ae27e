/*
 * Packs a shape's faces and point lists into one pool block, in which equal positions and equal
 * normals share an entry and are referred to by 16-bit numbers, and turns such a block back into
 * ordinary objects or triangles. Two ways lead to a block: pack() copies finished objects, numbers
 * their vectors and calls emit(), while PackedBuilder collects indices between begin() and
 * finish(), or after beginFixed() fills new values into a copy of a kept block. Both number by
 * first appearance, the faces' vertices before the lists' points. The name table, live byte total,
 * serial counter and static work tables are shared by the whole process, so calls that use them
 * must not overlap.
 */
#include "geometry/packed_geometry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "geometry/face_list.h"
#include "geometry/face_mesh.h"
#include "geometry/segment_list.h"
#include "geometry/shape_def.h"
#include "geometry/strip_face.h"
#include "base/block_pool.h"
#include "base/boundary.h"
#include "platform/cp932.h"

namespace vx {

namespace {

// The first two are kinds of face, the last two kinds of list. The values overlap, so a kind means
// something only together with the record it sits in.
enum : uint8_t { kStripFace = 0, kMeshFace = 1, kPolylines = 0, kSegments = 1 };

// A table holds at most 65535 values, numbered 0 to 65534.
constexpr uint32_t kMaxTable = 0xFFFF;  // positions and normals numbered in 16 bits

// Sum of the sizes of the counted blocks. emit(), clone() and the fixed path add to it and
// destroy() subtracts; a block built aside is added when it is adopted.
std::size_t g_liveBytes = 0;
// The last serial given out; see NextSerial() for why 0 is passed over.
uint32_t g_lastSerial = 0;

// ---- face names, kept once for the whole process ------------------------------

struct Name {
    // Zero-filled after the name by NameId(), because fillFace() copies the whole array and not
    // just the text.
    std::array<char, Vxc_FaceBase::kNameBytes> text;
    bool operator==(const Name& o) const { return std::strcmp(text.data(), o.text.data()) == 0; }
};

// FNV-1a over the characters up to the terminator, which is also where operator== stops, so equal
// names get equal hashes.
struct NameHash {
    std::size_t operator()(const Name& n) const {
        uint64_t h = 0xCBF29CE484222325ull;
        for (const char* p = n.text.data(); *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001B3ull;
        return static_cast<std::size_t>(h);
    }
};

// ids gives the index of a name in names. Entries are not removed, so a number stored in a block
// stays good however long the block lives.
struct NameTable {
    std::vector<Name> names;
    std::unordered_map<Name, uint16_t, NameHash> ids;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
NameTable& Names() {
    static NameTable table;
    return table;
}

// The number of the name; false when the table is full or memory short.
bool NameId(const char* text, uint16_t& id) {
    // Looks the name up and adds it when it is new. A name stays in the table even if the block it
    // was meant for is not made in the end.
    NameTable& t = Names();
    Name n{};
    // Copies at most one byte less than the array holds; the zero left at the end closes the text.
    std::memcpy(n.text.data(), text, std::min(std::strlen(text), n.text.size() - 1));
    try {
        auto it = t.ids.find(n);
        if (it != t.ids.end()) {
            id = it->second;
            return true;
        }
        // Numbers run from 0 to 65534. A full table still finds the names it knows, since the
        // lookup comes first.
        if (t.names.size() >= 0xFFFF) return false;
        t.names.push_back(n);
        id = static_cast<uint16_t>(t.names.size() - 1);
        t.ids.emplace(n, id);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- exact-value tables of vectors ------------------------------------------------

// Numbers vectors by their exact bits (so -0 and +0 stay apart).
class VectorTable {
public:
    // Empties the table and makes room for up to expected different values. The slot count is a
    // power of two above twice that, so at least half the slots stay free and a search always
    // meets a free one: 20 values need 42, which gives 64 slots. Adding more values than expected
    // would break this.
    void reset(std::size_t expected) {
        std::size_t size = 16;
        while (size < 2 * expected + 2) size *= 2;
        // -1 marks a free slot; other entries are indices into m_values.
        m_slots.assign(size, -1);
        m_values.clear();
        m_values.reserve(expected);
    }
    // The number of v; -1 when the table would pass kMaxTable. Inlined:
    // every vertex of every packed shape comes here.
    [[gnu::always_inline]] int32_t number(const Vec3& v) {
        // Works as a remainder because the slot count is a power of two.
        const std::size_t mask = m_slots.size() - 1;
        uint32_t b[3];
        // Comparing bits instead of floats also lets a NaN match itself, so a repeated NaN does
        // not fill the table.
        std::memcpy(b, &v, sizeof b);
        uint64_t h = (uint64_t{b[0]} * 0x9E3779B97F4A7C15ull) ^ (uint64_t{b[1]} * 0xC2B2AE3D27D4EB4Full) ^
                     (uint64_t{b[2]} * 0x165667B19E3779F9ull);
        // The mask keeps just the low bits, so the high ones are folded in first. A taken slot
        // with another value sends the search to the next slot, round the end if need be.
        for (std::size_t s = (h ^ (h >> 29)) & mask;; s = (s + 1) & mask) {
            const int32_t i = m_slots[s];
            if (i < 0) {
                // Checked at a free slot, so a full table refuses new values but still returns the
                // numbers of old ones.
                if (m_values.size() >= kMaxTable) return -1;
                m_slots[s] = static_cast<int32_t>(m_values.size());
                m_values.push_back(v);
                return m_slots[s];
            }
            uint32_t o[3];
            std::memcpy(o, &m_values[static_cast<std::size_t>(i)], sizeof o);
            if (o[0] == b[0] && o[1] == b[1] && o[2] == b[2]) return i;
        }
    }
    const std::vector<Vec3>& values() const { return m_values; }

private:
    std::vector<int32_t> m_slots;
    std::vector<Vec3> m_values;
};

// Rounds up to a multiple of 4: 134 becomes 136 and 136 stays.
std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

uint32_t NextSerial() {
    // After the counter wraps, 0 is skipped: it is what a block built aside carries until it gets
    // a serial.
    if (++g_lastSerial == 0) ++g_lastSerial;
    return g_lastSerial;
}

// A point as a shape's rebuild scales a build (see PackedBuilder).
inline Vec3 Placed(const Vec3& p, const Vec3& position, float scale) {
    // In exact arithmetic this is p * scale. The way round through position changes the rounding,
    // and the last bits count here because values are compared bit by bit, so it must not be
    // simplified.
    return (p - position) * scale + position * scale;
}

// True when no two of the n vectors have the same bits. Vectors of
// different keys differ, and so do keys of different top bytes: mostly the
// top bytes alone tell; where two of them are the same, the keys are
// compared, and only equal keys compare the vectors.
bool AllDistinct(const Vec3* v, std::size_t n) {
    // Here false means not known: a longer array is not examined, and the caller takes the general
    // way.
    if (n > 32) return false;
    uint64_t key[32];
    // 256 bits in four words. A top byte of 131 is bit 3 of word 2, since 131 >> 6 is 2 and 131 &
    // 63 is 3.
    uint64_t seen[4] = {};  // one bit per top byte
    bool tagsDiffer = true;
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t b[3];
        std::memcpy(b, &v[i], sizeof b);
        key[i] = (uint64_t{b[0]} * 0x9E3779B97F4A7C15ull) ^ (uint64_t{b[1]} * 0xC2B2AE3D27D4EB4Full) ^
                 (uint64_t{b[2]} * 0x165667B19E3779F9ull);
        const unsigned top = static_cast<unsigned>(key[i] >> 56);
        const uint64_t bit = uint64_t{1} << (top & 63);
        tagsDiffer = tagsDiffer && !(seen[top >> 6] & bit);
        seen[top >> 6] |= bit;
    }
    // Different top bytes mean different keys, and so different vectors; no pair has to be
    // compared.
    if (tagsDiffer) return true;
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (key[i] == key[j] && std::memcmp(&v[i], &v[j], sizeof(Vec3)) == 0) return false;
    return true;
}

// A growable array of plain values that keeps its room from use to use and
// appends with one copy (the blocks of thousands of small shapes are put
// together in it one after the other). Growing throws std::bad_alloc.
template <class T>
class Pod {
    // Entries are moved and added with memcpy, which is allowed only for such types.
    static_assert(std::is_trivially_copyable_v<T>);

public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_items.get(); }
    const T* data() const { return m_items.get(); }
    T& operator[](std::size_t i) { return m_items[i]; }
    const T& operator[](std::size_t i) const { return m_items[i]; }
    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }
    // Keeps the memory, so the next shape is put together without allocating until it outgrows the
    // largest one before it.
    void clear() { m_size = 0; }
    // New entries are left for the caller to fill.
    void resize(std::size_t n) {
        reserve(n);
        m_size = n;
    }
    // v must not be an entry of this same array: growing frees the old storage before v is read.
    void push_back(const T& v) {
        if (m_size == m_capacity) reserve(m_size + 1);
        m_items[m_size++] = v;
    }
    void append(const T* from, std::size_t n) {
        reserve(m_size + n);
        // An empty append may come with a null pointer, as segments() passes for its sizes, and
        // memcpy must not be given one.
        if (n) std::memcpy(static_cast<void*>(m_items.get() + m_size), from, n * sizeof(T));
        m_size += n;
    }
    void assign(const T* from, std::size_t n) {
        m_size = 0;
        append(from, n);
    }

private:
    void reserve(std::size_t n) {
        if (n <= m_capacity) return;
        // At least doubles, so appending one by one stays cheap: from 16 entries, a need of 17
        // gives 32 and a need of 100 gives 100.
        const std::size_t c = std::max({n, 2 * m_capacity, std::size_t{16}});
        // Allocated before anything changes, so when this throws the array keeps its old contents
        // and room.
        std::unique_ptr<T[]> items(new T[c]);
        if (m_size) std::memcpy(static_cast<void*>(items.get()), m_items.get(), m_size * sizeof(T));
        m_items.swap(items);
        m_capacity = c;
    }
    std::unique_ptr<T[]> m_items;
    std::size_t m_size = 0, m_capacity = 0;
};

}  // namespace

// ---- layout -------------------------------------------------------------------------

struct PackedGeometry::Header {
    // Size of the whole block with header and padding; destroy() returns this many bytes to the
    // pool.
    uint32_t bytes;
    // 0 while a block built aside has not been adopted or stamped.
    uint32_t serial;
    uint16_t faceCount;
    uint16_t listCount;
    uint32_t positionCount;
    uint32_t normalCount;
    uint32_t vertexCount;
    // Counts the 16-bit entries of the run array, not the runs: a mesh of two triangles adds 8, a
    // strip face one for each contour.
    uint32_t runCount;
    uint32_t pointCount;
    uint32_t sizeCount;
};

// A face's share of the common arrays. firstVertex indexes both vertex number arrays and firstRun
// the run array. For a mesh of two triangles runCount is 2 and runEntries 8, each run being its
// corner count followed by the corners; for a strip face the two are equal.
struct PackedGeometry::FaceRecord {
    uint32_t firstVertex;
    uint32_t firstRun;
    uint32_t runEntries;  // contour sizes, or the index view of a mesh
    uint16_t vertexCount;
    uint16_t runCount;
    uint16_t nameId;
    uint8_t kind;
    uint8_t reserved;
};

// A list's share of the point numbers and polyline sizes. A list of segments has a sizeCount of 0.
struct PackedGeometry::ListRecord {
    uint32_t firstPoint;
    uint32_t firstSize;
    uint16_t pointCount;
    uint16_t sizeCount;
    uint8_t kind;
    uint8_t reserved[3];
};

namespace {

// Byte offsets of the arrays that follow the header.
struct Layout {
    // In the order they lie in the block. One strip face with one contour, 4 vertices, 4 positions
    // and 1 normal has positions at 36, normals at 84, vertex numbers at 96 and 104, the face
    // record at 112 and its run at 132; the empty lists, points and sizes start at 136, which is
    // also the end.
    std::size_t positions, normals, vertexPositions, vertexNormals, faces, runs, lists, points, sizes, end;
    template <class H, class F, class L>
    static Layout of(const H& h) {
        Layout l{};
        l.positions = Align4(sizeof(H));
        l.normals = l.positions + h.positionCount * sizeof(Vec3);
        l.vertexPositions = l.normals + h.normalCount * sizeof(Vec3);
        l.vertexNormals = l.vertexPositions + h.vertexCount * sizeof(uint16_t);
        l.faces = Align4(l.vertexNormals + h.vertexCount * sizeof(uint16_t));
        l.runs = l.faces + h.faceCount * sizeof(F);
        // An odd number of 16-bit runs ends halfway through a 4-byte word, and the list records
        // after them hold 32-bit fields.
        l.lists = Align4(l.runs + h.runCount * sizeof(uint16_t));
        l.points = l.lists + h.listCount * sizeof(L);
        l.sizes = l.points + h.pointCount * sizeof(uint16_t);
        l.end = Align4(l.sizes + h.sizeCount * sizeof(uint16_t));
        return l;
    }
};

}  // namespace

// Works all offsets out again from the header's counts at each use, so loops should fetch a
// pointer once beforehand. No offset or pointer is stored, which is why a block can be copied byte
// by byte.
#define VX_LAYOUT Layout::of<Header, FaceRecord, ListRecord>(header())

// The object is the raw block itself: its address is the address of the header, and the arrays
// follow it in the same allocation.
const PackedGeometry::Header& PackedGeometry::header() const { return *reinterpret_cast<const Header*>(this); }

template <class T>
static const T* At(const void* base, std::size_t offset) {
    return reinterpret_cast<const T*>(static_cast<const char*>(base) + offset);
}

const Vec3* PackedGeometry::positions() const { return At<Vec3>(this, VX_LAYOUT.positions); }
const Vec3* PackedGeometry::normals() const { return At<Vec3>(this, VX_LAYOUT.normals); }
const uint16_t* PackedGeometry::vertexPositions() const { return At<uint16_t>(this, VX_LAYOUT.vertexPositions); }
const uint16_t* PackedGeometry::vertexNormals() const { return At<uint16_t>(this, VX_LAYOUT.vertexNormals); }
const PackedGeometry::FaceRecord* PackedGeometry::faceRecords() const {
    return At<FaceRecord>(this, VX_LAYOUT.faces);
}
const uint16_t* PackedGeometry::runs() const { return At<uint16_t>(this, VX_LAYOUT.runs); }
const PackedGeometry::ListRecord* PackedGeometry::listRecords() const {
    return At<ListRecord>(this, VX_LAYOUT.lists);
}
const uint16_t* PackedGeometry::points() const { return At<uint16_t>(this, VX_LAYOUT.points); }
const uint16_t* PackedGeometry::sizes() const { return At<uint16_t>(this, VX_LAYOUT.sizes); }

uint16_t PackedGeometry::faceCount() const { return header().faceCount; }
uint16_t PackedGeometry::listCount() const { return header().listCount; }
uint32_t PackedGeometry::serial() const { return header().serial; }
std::size_t PackedGeometry::bytes() const { return header().bytes; }

std::size_t PackedGeometryBytes() { return g_liveBytes; }

// ---- packing ----------------------------------------------------------------------------

// What a block holds, before its positions and normals are numbered.
struct PackedGeometry::Input {
    struct Face {
        uint8_t kind;
        uint16_t nameId;
        uint16_t vertexCount;
        uint16_t runCount;
        uint32_t runEntries;
    };
    struct List {
        uint8_t kind;
        uint16_t pointCount;
        uint16_t sizeCount;
    };
    Pod<Face> faces;
    Pod<List> lists;
    Pod<Vec3> vertices, normals;  // the faces' vertices, face after face
    Pod<uint16_t> runs;           // contour sizes or index views, face after face
    Pod<Vec3> points;             // the lists' points, list after list
    Pod<uint16_t> sizes;          // polyline sizes, list after list
    // Filled by number(): each position and normal once, in the order of
    // first appearance, and the numbers of the vertices and points.
    Pod<Vec3> positionValues, normalValues;
    Pod<uint16_t> vertexPositions, vertexNormals, pointNumbers;
    // Leaves out what number() fills, since number() sizes those arrays itself. The builder
    // appends to the three number arrays directly, so begin() has to clear them as well.
    void clear() {
        faces.clear();
        lists.clear();
        vertices.clear();
        normals.clear();
        runs.clear();
        points.clear();
        sizes.clear();
    }
    // Numbers vertices, normals and points by value; false when a table
    // would pass 16-bit numbers (or memory is short).
    bool number();
};

// Vertices and list points go through one position table, so a list point lying exactly on a
// face's corner shares its entry. After false the number arrays may be half filled and must not be
// given to emit().
bool PackedGeometry::Input::number() {
    static VectorTable positionTable, normalTable;
    try {
        // Enough even if no two values are equal, as reset() requires.
        positionTable.reset(vertices.size() + points.size());
        normalTable.reset(vertices.size());
        vertexPositions.resize(vertices.size());
        vertexNormals.resize(vertices.size());
        pointNumbers.resize(points.size());
        for (std::size_t v = 0; v < vertices.size(); ++v) {
            const int32_t p = positionTable.number(vertices[v]);
            const int32_t n = normalTable.number(normals[v]);
            if (p < 0 || n < 0) return false;
            vertexPositions[v] = static_cast<uint16_t>(p);
            vertexNormals[v] = static_cast<uint16_t>(n);
        }
        for (std::size_t q = 0; q < points.size(); ++q) {
            const int32_t p = positionTable.number(points[q]);
            if (p < 0) return false;
            pointNumbers[q] = static_cast<uint16_t>(p);
        }
        // Copied out because the tables are reused for the next shape, and because emit() takes
        // its input from one place whichever way it was made.
        positionValues.assign(positionTable.values().data(), positionTable.values().size());
        normalValues.assign(normalTable.values().data(), normalTable.values().size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Checks everything first, then copies into the work arrays, numbers them and writes the block.
// The faces and lists are only read and stay the caller's. Null means that something cannot be
// held in a block, a table is full or memory is short; the caller releases a block with destroy().
PackedGeometry* PackedGeometry::pack(uint16_t faceCount, Vxc_FaceBase* const* faces, uint16_t listCount,
                                     Vxc_PointList* const* lists) {
    if ((faceCount > 0 && !faces) || (listCount > 0 && !lists)) return nullptr;
    // Which faces and lists can be packed.
    for (int32_t i = 0; i < faceCount; ++i) {
        const Vxc_FaceBase* f = faces[i];
        // A block has no place for textures, texture coordinates or colours, so a face with any of
        // them is refused instead of losing them. Spare capacity is refused too, because
        // fillFace() sets capacity and count to the same number.
        if (!f || f->m_texture != -1 || f->m_backupTexture != -1 || !f->m_tex.empty() || !f->m_colours.empty() ||
            !f->m_texBackup.empty() || f->m_capacity != f->m_count)
            return nullptr;
        // The exact type is asked for: an object of a derived class would come back from the block
        // as its base class.
        if (typeid(*f) == typeid(Vxc_StripFace)) {
            const auto* s = static_cast<const Vxc_StripFace*>(f);
            if (s->m_sizes.size() != s->m_contourCount) return nullptr;
        } else if (typeid(*f) == typeid(Vxc_FaceMesh)) {
            const auto* m = static_cast<const Vxc_FaceMesh*>(f);
            if (m->m_indexCapacity != m->m_indexCount || !m->m_byNormal.slots.empty() ||
                !m->m_byTexCoord.slots.empty())
                return nullptr;
            // The open run is the last one, as a finished face leaves it.
            int32_t last = -1;
            // Walks the index view, where each run is a corner count followed by the corners. In
            // 3,0,1,2,3,2,1,3 the runs start at 0 and 4, so last ends as 4.
            for (int32_t pos = 0, r = 0; r < m->m_runCount && pos < m->m_indexCount; ++r) {
                last = pos;
                pos += m->m_indices[static_cast<std::size_t>(pos)] + 1;
            }
            // fillFace() does not read m_runStart from the block but finds it by the same walk, so
            // any other value would be lost.
            if (m->m_runStart != last) return nullptr;
        } else {
            return nullptr;
        }
    }
    for (int32_t i = 0; i < listCount; ++i) {
        const Vxc_PointList* l = lists[i];
        // As for faces: fillList() restores a capacity equal to the count.
        if (!l || l->m_capacity != l->m_count) return nullptr;
        if (typeid(*l) == typeid(Vxc_FaceList)) {
            const auto* p = static_cast<const Vxc_FaceList*>(l);
            if (p->m_sizes.size() != p->m_polylineCount) return nullptr;
        } else if (typeid(*l) != typeid(Vxc_SegmentList)) {
            return nullptr;
        }
    }

    // Kept from block to block: most shapes are small and many.
    static Input in;
    in.clear();
    try {
        for (int32_t i = 0; i < faceCount; ++i) {
            const Vxc_FaceBase* f = faces[i];
            Input::Face r{};
            r.vertexCount = f->m_count;
            // The block stores just the number of the name; the text stays in the process-wide
            // table.
            if (!NameId(f->m_name, r.nameId)) return nullptr;
            in.vertices.append(f->m_vertices.data(), f->m_count);
            in.normals.append(f->m_normals.data(), f->m_count);
            if (typeid(*f) == typeid(Vxc_StripFace)) {
                const auto* s = static_cast<const Vxc_StripFace*>(f);
                r.kind = kStripFace;
                r.runCount = s->m_contourCount;
                r.runEntries = s->m_contourCount;
                in.runs.append(s->m_sizes.data(), s->m_contourCount);
            } else {
                const auto* m = static_cast<const Vxc_FaceMesh*>(f);
                r.kind = kMeshFace;
                r.runCount = m->m_runCount;
                r.runEntries = static_cast<uint32_t>(m->m_indexCount);
                // Copied unchanged: the corners stay relative to the face's own first vertex, and
                // readers add firstVertex.
                in.runs.append(m->m_indices.data(), static_cast<std::size_t>(m->m_indexCount));
            }
            in.faces.push_back(r);
        }
        for (int32_t i = 0; i < listCount; ++i) {
            const Vxc_PointList* pl = lists[i];
            Input::List r{};
            r.pointCount = pl->m_count;
            in.points.append(pl->m_points.data(), pl->m_count);
            if (typeid(*pl) == typeid(Vxc_FaceList)) {
                const auto* p = static_cast<const Vxc_FaceList*>(pl);
                r.kind = kPolylines;
                r.sizeCount = p->m_polylineCount;
                in.sizes.append(p->m_sizes.data(), p->m_polylineCount);
            } else {
                r.kind = kSegments;
            }
            in.lists.push_back(r);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!in.number()) return nullptr;
    return emit(in);
}

// Works out the layout from the counts, takes one allocation and copies the arrays in. The vertex
// and point numbers must already refer to positionValues and normalValues; nothing is checked here
// except the two 16-bit counts.
PackedGeometry* PackedGeometry::emit(const Input& in) {
    if (in.faces.size() > 0xFFFF || in.lists.size() > 0xFFFF) return nullptr;
    Header h{};
    h.faceCount = static_cast<uint16_t>(in.faces.size());
    h.listCount = static_cast<uint16_t>(in.lists.size());
    h.vertexCount = static_cast<uint32_t>(in.vertexPositions.size());
    h.runCount = static_cast<uint32_t>(in.runs.size());
    h.pointCount = static_cast<uint32_t>(in.pointNumbers.size());
    h.sizeCount = static_cast<uint32_t>(in.sizes.size());
    h.positionCount = static_cast<uint32_t>(in.positionValues.size());
    h.normalCount = static_cast<uint32_t>(in.normalValues.size());
    const Layout l = Layout::of<Header, FaceRecord, ListRecord>(h);
    h.bytes = static_cast<uint32_t>(l.end);

    char* block = static_cast<char*>(PoolAllocate(l.end));
    if (!block) return nullptr;
    // Drawn after the allocation has succeeded, so a failed attempt uses up no serial.
    h.serial = NextSerial();
    // Gives padding and reserved bytes a definite value, since clone() and keep() copy the block
    // whole.
    std::memset(block, 0, l.end);
    std::memcpy(block, &h, sizeof h);
    auto put = [block](std::size_t offset, const void* data, std::size_t bytes) {
        if (bytes) std::memcpy(block + offset, data, bytes);
    };
    put(l.positions, in.positionValues.data(), h.positionCount * sizeof(Vec3));
    put(l.normals, in.normalValues.data(), h.normalCount * sizeof(Vec3));
    put(l.vertexPositions, in.vertexPositions.data(), h.vertexCount * sizeof(uint16_t));
    put(l.vertexNormals, in.vertexNormals.data(), h.vertexCount * sizeof(uint16_t));
    put(l.points, in.pointNumbers.data(), h.pointCount * sizeof(uint16_t));
    put(l.runs, in.runs.data(), h.runCount * sizeof(uint16_t));
    put(l.sizes, in.sizes.data(), h.sizeCount * sizeof(uint16_t));
    auto* records = reinterpret_cast<FaceRecord*>(block + l.faces);
    // Running totals become the start of each face's share: faces of 4 and 6 vertices start at
    // vertices 0 and 4. The order must be that in which the arrays were filled.
    uint32_t vertex = 0, run = 0;
    for (std::size_t i = 0; i < in.faces.size(); ++i) {
        const Input::Face& f = in.faces[i];
        FaceRecord& r = records[i];
        r.firstVertex = vertex;
        r.firstRun = run;
        r.vertexCount = f.vertexCount;
        r.nameId = f.nameId;
        r.kind = f.kind;
        r.runCount = f.runCount;
        r.runEntries = f.runEntries;
        vertex += r.vertexCount;
        run += r.runEntries;
    }
    auto* listRecords = reinterpret_cast<ListRecord*>(block + l.lists);
    uint32_t point = 0, size = 0;
    for (std::size_t i = 0; i < in.lists.size(); ++i) {
        const Input::List& pl = in.lists[i];
        ListRecord& r = listRecords[i];
        r.firstPoint = point;
        r.firstSize = size;
        r.pointCount = pl.pointCount;
        r.kind = pl.kind;
        // Segments contribute no sizes, so the running total stands still for them and the next
        // polylines start at the right entry.
        r.sizeCount = pl.kind == kPolylines ? pl.sizeCount : 0;
        point += r.pointCount;
        size += r.sizeCount;
    }
    g_liveBytes += l.end;
    return reinterpret_cast<PackedGeometry*>(block);
}

// ---- the builder ----------------------------------------------------------------------------

PackedBuilder::PackedBuilder() : m_in(new PackedGeometry::Input) {}

PackedBuilder::~PackedBuilder() = default;

// Starts a new block from the point and normal tables that later calls refer to by index. Both are
// copied, so the caller's arrays are not needed afterwards. A failure here or in a later call
// clears m_ok, and finish() then returns null, so a caller may check just the end result.
bool PackedBuilder::begin(const Vec3* points, uint16_t pointCount, const Vec3* normals, uint16_t normalCount,
                          const Vec3& position, float scale) {
    // Building aside works only through beginFixed(): the general way ends in emit(), which draws
    // a serial and adds to the live total.
    if (m_aside) return m_ok = false;
    m_in->clear();
    m_in->vertexPositions.clear();
    m_in->vertexNormals.clear();
    m_in->pointNumbers.clear();
    m_ok = true;
    // Cleared here, so a request to keep the layout has to be made after begin().
    m_keep = nullptr;
    m_fixed = nullptr;
    try {
        m_points.resize(pointCount);
        // Placed before numbering, so bounds and equal values are judged on the final coordinates.
        // Normals are taken as they are.
        for (uint16_t k = 0; k < pointCount; ++k) m_points[k] = Placed(points[k], position, scale);
        m_normals.assign(normals, normals + normalCount);
    } catch (const std::bad_alloc&) {
        m_ok = false;
    }
    return m_ok;
}

bool PackedBuilder::nameId(const char* name, uint16_t& id) {
    // Cut as a face cuts its name.
    char text[Vxc_FaceBase::kNameBytes] = {};
    // A null name counts as empty. The limit is one less than the buffer, which leaves the last
    // zero as terminator.
    Cp932CopyBounded(text, name ? name : "", Vxc_FaceBase::kNameBytes - 1);
    return NameId(text, id);
}

// points and normals hold one index for each corner, contour after contour, into the arrays given
// to begin(). Sizes of 4 and 3 make a face of 7 corners and read 7 entries from each.
bool PackedBuilder::stripFace(uint16_t nameId, const uint16_t* points, const uint16_t* normals, const uint16_t* sizes,
                              uint16_t contours) {
    if (!m_ok) return false;
    // 32 bits are enough for the sum: 65535 contours of 65535 corners give 4294836225, so it
    // cannot wrap before the limit is checked.
    uint32_t count = 0;
    for (uint16_t c = 0; c < contours; ++c) count += sizes[c];
    PackedGeometry::Input& in = *m_in;
    if (count > 0xFFFF || in.faces.size() >= 0xFFFF) return m_ok = false;
    // finish() uses these indices without checking them again, so a bad one has to be stopped
    // here.
    for (uint32_t k = 0; k < count; ++k)
        if (points[k] >= m_points.size() || normals[k] >= m_normals.size()) return m_ok = false;
    try {
        // These are still indices into the caller's tables; finish() replaces them with the
        // block's numbers. If an append throws, the arrays may be out of step, but m_ok then keeps
        // finish() from using them.
        in.vertexPositions.append(points, count);
        in.vertexNormals.append(normals, count);
        in.runs.append(sizes, contours);
        in.faces.push_back({kStripFace, nameId, static_cast<uint16_t>(count), contours, contours});
    } catch (const std::bad_alloc&) {
        return m_ok = false;
    }
    return true;
}

// Shared by polylines() and segments(). total is the number of points and count the number of
// sizes, which is 0 for segments.
bool PackedBuilder::list(uint8_t kind, const uint16_t* points, uint32_t total, const uint16_t* sizes, uint16_t count) {
    if (!m_ok) return false;
    PackedGeometry::Input& in = *m_in;
    if (total > 0xFFFF || in.lists.size() >= 0xFFFF) return m_ok = false;
    for (uint32_t k = 0; k < total; ++k)
        if (points[k] >= m_points.size()) return m_ok = false;
    try {
        in.pointNumbers.append(points, total);
        in.sizes.append(sizes, count);
        in.lists.push_back({kind, static_cast<uint16_t>(total), count});
    } catch (const std::bad_alloc&) {
        return m_ok = false;
    }
    return true;
}

bool PackedBuilder::polylines(const uint16_t* points, const uint16_t* sizes, uint16_t count) {
    uint32_t total = 0;
    for (uint16_t k = 0; k < count; ++k) total += sizes[k];
    return list(kPolylines, points, total, sizes, count);
}

// count is the number of points, not of segments.
bool PackedBuilder::segments(const uint16_t* points, uint16_t count) { return list(kSegments, points, count, nullptr, 0); }

namespace {

// Numbers the values of `values` named by `refs` (replaced by the numbers)
// by the first appearance of each bit pattern, as the tables of pack() do;
// `known` holds the number of each value, -1 before it is met.
// A few values are compared one by one, more through a table.
void NumberShared(const std::vector<Vec3>& values, std::vector<int32_t>& known, Pod<Vec3>& out, Pod<uint16_t>& refs,
                  VectorTable& table) {
    // Must use the same limit as finish(), which resets the table only for more than 32 values.
    const bool few = values.size() <= 32;
    // For values A, B, A and refs 2, 1, 0, the refs become 0, 1, 0: A is met first through index
    // 2, and index 0 then finds the same bits.
    for (uint16_t& r : refs) {
        // A reference, so the number found is remembered and a repeated index costs no comparison.
        // Positions pass the same array twice, first for faces and then for lists, and so continue
        // one numbering.
        int32_t& n = known[r];
        if (n < 0) {
            const Vec3& v = values[r];
            if (few) {
                for (std::size_t j = 0; j < out.size() && n < 0; ++j)
                    if (std::memcmp(&out[j], &v, sizeof v) == 0) n = static_cast<int32_t>(j);
                if (n < 0) {
                    n = static_cast<int32_t>(out.size());
                    out.push_back(v);
                }
            } else {
                // Cannot come back as -1: values has at most 65535 entries, which is what the
                // table holds.
                n = table.number(v);
            }
        }
        r = static_cast<uint16_t>(n);
    }
    // Replaces out with the whole table, so after the second call for positions it holds those of
    // faces and lists together.
    if (!few) out.assign(table.values().data(), table.values().size());
}

}  // namespace

// Prepares a block that differs from the kept one only in its coordinates and normals; finish()
// may follow at once. Only the two counts are compared with the layout, so the caller must know
// that faces, names, sizes and indices are the same. On false, begin() is the way to go on; this
// includes tables of more than 32 values, which AllDistinct() does not examine.
bool PackedBuilder::beginFixed(const PackedLayout& layout, const Vec3* points, uint16_t pointCount,
                              const Vec3* normals, uint16_t normalCount, const Vec3& position, float scale) {
    if (!layout.ready() || pointCount != layout.m_positionFrom.size() || normalCount != layout.m_normalFrom.size())
        return false;
    try {
        m_points.resize(pointCount);
        for (uint16_t k = 0; k < pointCount; ++k) m_points[k] = Placed(points[k], position, scale);
        m_normals.assign(normals, normals + normalCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Equal values would share a number: the block is then another one.
    if (!AllDistinct(m_points.data(), pointCount) || !AllDistinct(m_normals.data(), normalCount)) return false;
    m_ok = true;
    m_keep = nullptr;
    // Only the address is kept, so the layout must stay alive and unchanged until finish().
    m_fixed = &layout;
    return true;
}

// Copies the kept block and overwrites its serial, positions and normals; the numbers and records
// hold as they are because the values are again all different.
PackedGeometry* PackedBuilder::finishFixed(Vec3& boundsMin, Vec3& boundsMax) {
    const PackedLayout& l = *m_fixed;
    m_fixed = nullptr;
    const std::size_t bytes = l.m_block.size();
    // Memory given beforehand is used once, and only when its size fits exactly, as destroy()
    // hands the header's byte count back to the pool. Otherwise the block is allocated here.
    char* block = m_roomBytes == bytes ? static_cast<char*>(m_room) : nullptr;
    m_room = nullptr;
    if (!block) block = static_cast<char*>(PoolAllocate(bytes));
    if (!block) return nullptr;
    std::memcpy(block, l.m_block.data(), bytes);
    // A block built aside leaves the shared counter alone and gets its serial from adopt() or
    // stamp().
    reinterpret_cast<PackedGeometry::Header*>(block)->serial = m_aside ? 0 : NextSerial();
    auto* positions = reinterpret_cast<Vec3*>(block + l.m_positions);
    auto* normals = reinterpret_cast<Vec3*>(block + l.m_normals);
    // Entry j of the block comes from the caller's point m_positionFrom[j], the reverse of the
    // numbering done when the layout was kept.
    for (std::size_t j = 0; j < l.m_positionFrom.size(); ++j) positions[j] = m_points[l.m_positionFrom[j]];
    for (std::size_t j = 0; j < l.m_normalFrom.size(); ++j) normals[j] = m_normals[l.m_normalFrom[j]];
    // The bounds as finish() takes them vertex after vertex: a vertex met
    // again changes nothing (not even between -0 and +0, or with a NaN), so
    // each of the faces' positions once, in the order they were met.
    if (l.m_facePositions > 0) {
        // The faces' positions fill the first entries. With 8 of them and 2 points used by lists
        // alone, entries 0 to 7 are read and 8 and 9 are left out.
        Vec3 lo = positions[0], hi = lo;
        for (std::size_t r = 0; r < l.m_facePositions; ++r) {
            const Vec3& p = positions[r];
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        boundsMin = lo;
        boundsMax = hi;
    }
    if (!m_aside) g_liveBytes += bytes;
    return reinterpret_cast<PackedGeometry*>(block);
}

// Gives a block built aside its serial and adds it to the live total. Call it once for each block,
// or its bytes are counted twice.
void PackedBuilder::adopt(PackedGeometry* block) {
    if (!block) return;
    reinterpret_cast<PackedGeometry::Header*>(block)->serial = NextSerial();
    g_liveBytes += block->bytes();
}

// With stamp() and countAdopted() this does the work of adopt() in separate steps, so the serial
// can be drawn at one moment and written into the block at another.
uint32_t PackedBuilder::drawSerial() { return NextSerial(); }

// Writes to the block alone and touches no shared state.
void PackedBuilder::stamp(PackedGeometry* block, uint32_t serial) {
    reinterpret_cast<PackedGeometry::Header*>(block)->serial = serial;
}

// Has to match the sizes of the stamped blocks, since destroy() later subtracts each block's own
// size.
void PackedBuilder::countAdopted(std::size_t bytes) { g_liveBytes += bytes; }

// Saves a finished block as the pattern for beginFixed(). It relies on the numbering arrays as
// finish() has just left them.
void PackedBuilder::keep(PackedLayout& layout, const PackedGeometry& block) const {
    const PackedGeometry::Input& in = *m_in;
    // Equal counts mean that each value was used and none was equal to another. If 8 points gave 7
    // positions, two share a number or one is unused, and new coordinates could need a different
    // block.
    if (in.positionValues.size() != m_points.size() || in.normalValues.size() != m_normals.size()) return;
    try {
        PackedLayout l;
        const char* bytes = reinterpret_cast<const char*>(&block);
        l.m_block.assign(bytes, bytes + block.bytes());
        // Kept as an offset, since it is applied to the start of each later copy.
        l.m_positions = static_cast<std::size_t>(reinterpret_cast<const char*>(block.positions()) - bytes);
        l.m_normals = static_cast<std::size_t>(reinterpret_cast<const char*>(block.normals()) - bytes);
        l.m_positionFrom.resize(m_points.size());
        l.m_normalFrom.resize(m_normals.size());
        // Turns the numbering round: if point 5 was given number 0, entry 0 is filled from point
        // 5.
        for (std::size_t k = 0; k < m_points.size(); ++k)
            l.m_positionFrom[static_cast<std::size_t>(m_pointNumbers[k])] = static_cast<uint16_t>(k);
        for (std::size_t k = 0; k < m_normals.size(); ++k)
            l.m_normalFrom[static_cast<std::size_t>(m_normalNumbers[k])] = static_cast<uint16_t>(k);
        // Numbered in the order they are met, the faces' vertices first.
        for (uint16_t r : in.vertexPositions) l.m_facePositions = std::max<std::size_t>(l.m_facePositions, r + 1u);
        // Built in a local and moved in at the end, so running out of memory leaves the caller's
        // layout as it was.
        layout = std::move(l);
    } catch (const std::bad_alloc&) {
        // The next block is made the long way again.
    }
}

// Takes the bounds, renumbers the collected indices and writes the block. The renumbering is done
// in place, so each finish() needs its own begin() or beginFixed(). Without face vertices the
// bounds are left untouched.
PackedGeometry* PackedBuilder::finish(Vec3& boundsMin, Vec3& boundsMax) {
    if (m_fixed) return finishFixed(boundsMin, boundsMax);
    PackedLayout* keepAs = m_keep;
    m_keep = nullptr;
    if (!m_ok) return nullptr;
    PackedGeometry::Input& in = *m_in;
    // The faces' vertices give the bounds.
    if (!in.vertexPositions.empty()) {
        // Has to come before the numbering below: until then vertexPositions index m_points,
        // afterwards the block's positions.
        Vec3 lo = m_points[in.vertexPositions[0]], hi = lo;
        for (uint16_t r : in.vertexPositions) {
            const Vec3& p = m_points[r];
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        boundsMin = lo;
        boundsMax = hi;
    }
    try {
        in.positionValues.clear();
        in.normalValues.clear();
        // -1 stands for a value not met yet; points that nothing refers to keep it and do not
        // enter the block.
        m_pointNumbers.assign(m_points.size(), -1);
        m_normalNumbers.assign(m_normals.size(), -1);
        static VectorTable positionTable, normalTable;
        if (m_points.size() > 32) positionTable.reset(m_points.size());
        if (m_normals.size() > 32) normalTable.reset(m_normals.size());
        // Faces before lists: keep() and finishFixed() count on the faces' positions being the
        // first ones.
        NumberShared(m_points, m_pointNumbers, in.positionValues, in.vertexPositions, positionTable);
        NumberShared(m_points, m_pointNumbers, in.positionValues, in.pointNumbers, positionTable);
        NumberShared(m_normals, m_normalNumbers, in.normalValues, in.vertexNormals, normalTable);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    PackedGeometry* block = PackedGeometry::emit(in);
    // A layout that is already filled is left alone.
    if (block && keepAs && !keepAs->ready()) keep(*keepAs, *block);
    return block;
}

// Null is allowed. The block must have been counted in the live total by now, which one built
// aside is only after adoption.
void PackedGeometry::destroy(PackedGeometry* p) {
    if (!p) return;
    // Read first, because the size stands in the block that is about to be freed.
    const std::size_t bytes = p->bytes();
    g_liveBytes -= bytes;
    PoolFree(p, bytes);
}

// The copy keeps the serial of the original. Unlike pack() and finish(), a failure here also sets
// the error code.
PackedGeometry* PackedGeometry::clone() const {
    char* block = static_cast<char*>(PoolAllocate(bytes()));
    if (!block) {
        SetLastErrorCode(VXE_NOMEM);
        return nullptr;
    }
    std::memcpy(block, this, bytes());
    g_liveBytes += bytes();
    return reinterpret_cast<PackedGeometry*>(block);
}

// ---- reading ------------------------------------------------------------------------------

int32_t PackedGeometry::faceVertexCount(int32_t i) const { return faceRecords()[i].vertexCount; }

// Points into the name table, whose storage may move when a name is added, so the text should be
// used or copied before that.
const char* PackedGeometry::faceName(int32_t i) const {
    return Names().names[faceRecords()[i].nameId].text.data();
}

// Writes face i into f, which must be of the class that matches the record's kind, as the casts
// below do not check. Resizing may throw std::bad_alloc and leave f partly filled.
void PackedGeometry::fillFace(int32_t i, Vxc_FaceBase& f) const {
    const FaceRecord& r = faceRecords()[i];
    std::memcpy(f.m_name, Names().names[r.nameId].text.data(), Vxc_FaceBase::kNameBytes);
    const uint16_t n = r.vertexCount;
    f.m_vertices.resize(n);
    f.m_normals.resize(n);
    const Vec3* p = positions();
    const Vec3* d = normals();
    const uint16_t* vp = vertexPositions() + r.firstVertex;
    const uint16_t* vn = vertexNormals() + r.firstVertex;
    for (uint16_t k = 0; k < n; ++k) {
        f.m_vertices[k] = p[vp[k]];
        f.m_normals[k] = d[vn[k]];
    }
    f.m_capacity = f.m_count = n;
    f.m_min = f.m_max = Vec3{0.0f, 0.0f, 0.0f};
    f.calcBounds();
    f.touch();
    const uint16_t* run = runs() + r.firstRun;
    if (r.kind == kStripFace) {
        auto& s = static_cast<Vxc_StripFace&>(f);
        s.m_sizes.resize(r.runCount);
        if (r.runCount) std::memcpy(s.m_sizes.data(), run, r.runCount * sizeof(uint16_t));
        s.m_contourCount = r.runCount;
        // A reused scratch face may still have its cursor in the contours of the previous face.
        s.m_cursorContour = s.m_cursorPos = s.m_cursorVertex = 0;
    } else {
        auto& m = static_cast<Vxc_FaceMesh&>(f);
        m.m_indices.assign(run, run + r.runEntries);
        m.m_indexCapacity = m.m_indexCount = static_cast<int32_t>(r.runEntries);
        m.m_runCount = r.runCount;
        // Stays -1 for a mesh without runs; otherwise the walk leaves the start of the last run,
        // the value pack() insisted on.
        m.m_runStart = -1;
        for (int32_t pos = 0, k = 0; k < m.m_runCount && pos < m.m_indexCount; ++k) {
            m.m_runStart = pos;
            pos += m.m_indices[static_cast<std::size_t>(pos)] + 1;
        }
    }
}

// As fillFace(), for lists: l must match the record's kind. The numbers lead into the position
// table shared with the faces.
void PackedGeometry::fillList(int32_t i, Vxc_PointList& l) const {
    const ListRecord& r = listRecords()[i];
    l.m_points.resize(r.pointCount);
    const Vec3* p = positions();
    const uint16_t* q = points() + r.firstPoint;
    for (uint16_t k = 0; k < r.pointCount; ++k) l.m_points[k] = p[q[k]];
    l.m_capacity = l.m_count = r.pointCount;
    if (r.kind == kPolylines) {
        auto& f = static_cast<Vxc_FaceList&>(l);
        f.m_sizes.resize(r.sizeCount);
        if (r.sizeCount) std::memcpy(f.m_sizes.data(), sizes() + r.firstSize, r.sizeCount * sizeof(uint16_t));
        f.m_polylineCount = r.sizeCount;
    }
}

// Returns the scratch object of the face's kind, filled anew. The next strip face read through the
// same scratch overwrites this one, and likewise for meshes, so two of a kind cannot be held at
// once. Changes to it do not reach the block.
Vxc_FaceBase& PackedGeometry::face(int32_t i, FaceScratch& scratch) const {
    Vxc_FaceBase* f = faceRecords()[i].kind == kStripFace ? static_cast<Vxc_FaceBase*>(scratch.strip.get())
                                                            : static_cast<Vxc_FaceBase*>(scratch.mesh.get());
    fillFace(i, *f);
    return *f;
}

// The same holds here: the result lasts until the next list of its kind is read with this scratch.
Vxc_PointList& PackedGeometry::list(int32_t i, FaceScratch& scratch) const {
    Vxc_PointList* l = listRecords()[i].kind == kPolylines ? static_cast<Vxc_PointList*>(scratch.polylines.get())
                                                            : static_cast<Vxc_PointList*>(scratch.segments.get());
    fillList(i, *l);
    return *l;
}

// Makes separate objects that then belong to the caller. count and faces are set only on success;
// on failure what was made is deleted again.
bool PackedGeometry::unpackFaces(uint16_t& count, Vxc_FaceBase**& faces) const {
    const uint16_t n = faceCount();
    Vxc_FaceBase** out = NewFaceArray(n);
    if (!out) return false;
    uint16_t made = 0;
    for (int32_t i = 0; i < n; ++i, ++made) {
        const FaceRecord& r = faceRecords()[i];
        Vxc_FaceBase* f = nullptr;
        if (r.kind == kStripFace)
            f = new (std::nothrow) Vxc_StripFace(0, 0);
        else
            f = new (std::nothrow) Vxc_FaceMesh(0, 0);
        if (!f) break;
        out[i] = f;
        try {
            fillFace(i, *f);
        } catch (const std::bad_alloc&) {
            // Face i is already in the array, so it has to be counted for DeleteFaces() to free
            // it: if filling the third face fails, made goes from 2 to 3. When the object could
            // not be created at all, the count stays.
            ++made;
            break;
        }
    }
    if (made != n) {
        DeleteFaces(made, out);
        SetLastErrorCode(VXE_NOMEM);
        return false;
    }
    count = n;
    faces = out;
    return true;
}

// Works like unpackFaces(), with the same rules for ownership and failure.
bool PackedGeometry::unpackLists(uint16_t& count, Vxc_PointList**& lists) const {
    const uint16_t n = listCount();
    Vxc_PointList** out = NewPointListArray(n);
    if (!out) return false;
    uint16_t made = 0;
    for (int32_t i = 0; i < n; ++i, ++made) {
        Vxc_PointList* l = nullptr;
        if (listRecords()[i].kind == kPolylines)
            l = new (std::nothrow) Vxc_FaceList(0, 0);
        else
            l = new (std::nothrow) Vxc_SegmentList(0);
        if (!l) break;
        out[i] = l;
        try {
            fillList(i, *l);
        } catch (const std::bad_alloc&) {
            ++made;
            break;
        }
    }
    if (made != n) {
        DeletePointLists(made, out);
        SetLastErrorCode(VXE_NOMEM);
        return false;
    }
    count = n;
    lists = out;
    return true;
}

// Adds three floats per corner to each array, without shared corners. It goes over the polygons
// twice, first to count and then to write, and reads the block directly without building face
// objects.
void PackedGeometry::appendTriangles(std::vector<float>& vertices, std::vector<float>& normalsOut) const {
    const Vec3* p = positions();
    const Vec3* d = normals();
    const uint16_t* vp = vertexPositions();
    const uint16_t* vn = vertexNormals();
    const FaceRecord* records = faceRecords();
    const uint16_t* allRuns = runs();
    // Calls each(n, at) for every polygon of n corners whose corner k is vertex at(k).
    auto polygons = [&](auto each) {
        for (int32_t i = 0; i < faceCount(); ++i) {
            const FaceRecord& r = records[i];
            const uint16_t* run = allRuns + r.firstRun;
            if (r.kind == kStripFace) {
                // A strip face stores its corners one after the other, so a contour needs no more
                // than its first vertex.
                uint32_t first = r.firstVertex;
                for (uint16_t c = 0; c < r.runCount; ++c) {
                    const uint32_t n = run[c];
                    each(n, [first](uint32_t k) { return first + k; });
                    first += n;
                }
            } else {
                for (uint32_t pos = 0, k = 0; k < r.runCount && pos < r.runEntries; ++k) {
                    const uint32_t n = run[pos];
                    // Stops at a run that claims more corners than the face has entries left: with
                    // 8 entries and pos 4, 3 corners fit and 4 do not. pos is below runEntries
                    // here, so the subtraction cannot wrap.
                    if (n > r.runEntries - pos - 1) break;
                    const uint16_t* corners = run + pos + 1;
                    const uint32_t base = r.firstVertex;
                    // The mesh's corners count from the face's own first vertex, hence the base.
                    each(n, [base, corners](uint32_t c) { return base + corners[c]; });
                    pos += n + 1;
                }
            }
        }
    };
    // Both arrays grow once by the whole shape, then are written in place.
    std::size_t corners = 0;
    polygons([&corners](uint32_t n, auto) {
        // A polygon of n corners gives n - 2 triangles: a quad adds 6 corners, or 18 floats to
        // each array. The test also keeps the unsigned n - 2 from wrapping for fewer than 2
        // corners.
        if (n > 2) corners += 3 * std::size_t(n - 2);
    });
    if (corners == 0) return;
    // Each array has its own start, since the two may arrive with different lengths.
    std::size_t at = vertices.size();
    const std::size_t normalAt = normalsOut.size();
    vertices.resize(at + 3 * corners);
    normalsOut.resize(normalAt + 3 * corners);
    // Taken after the resizing, which may move the storage.
    float* v = vertices.data() + at;
    float* nOut = normalsOut.data() + normalAt;
    auto put = [&](uint32_t i) {
        const Vec3& a = p[vp[i]];
        const Vec3& b = d[vn[i]];
        v[0] = a.x, v[1] = a.y, v[2] = a.z;
        nOut[0] = b.x, nOut[1] = b.y, nOut[2] = b.z;
        v += 3;
        nOut += 3;
    };
    // Polygon of n corners: triangles (k + 1, k + 2, 0).
    polygons([&put](uint32_t n, auto cornerAt) {
        // A fan around corner 0 that keeps the polygon's turning direction: a quad gives 1, 2, 0
        // and 2, 3, 0. Written as k + 2 < n because n - 2 would wrap for short polygons.
        for (uint32_t k = 0; k + 2 < n; ++k) {
            put(cornerAt(k + 1));
            put(cornerAt(k + 2));
            put(cornerAt(0));
        }
    });
}

// ---- scratch --------------------------------------------------------------------------------

FaceScratch::FaceScratch()
    : strip(new Vxc_StripFace(0, 0)),
      mesh(new Vxc_FaceMesh(0, 0)),
      polylines(new Vxc_FaceList(0, 0)),
      segments(new Vxc_SegmentList(0)) {}

FaceScratch::~FaceScratch() = default;

}  // namespace vx
