// vx::PackedGeometry - a shape's built faces and outline lists in one
// block of flat arrays (from the block pool, base/block_pool.h, when it is
// small enough) instead of one object (and several arrays) per face and
// per list: the positions and normals, each kept once, the two
// numbers of each face vertex, the contours or index runs, and the outline
// points as position numbers. A box takes under half a kilobyte this way.
//
// Only plain geometry packs: strip faces and index faces whose arrays are
// fitted to their counts, without own texture, coordinates, colours or
// backups; polyline and segment lists fitted to their counts. Unpacking
// gives objects equal to the packed ones (names, counts, vertices, normals,
// runs, bounds).
//
// Reading code that wants a face object for a moment fills a scratch face
// (FaceScratch) from the block: the face's own routines then draw and pick
// it exactly as the unpacked object would.
//
// A primitive whose faces are plain contours can also hand them straight
// to a PackedBuilder, with no object per face: the block is the one pack()
// makes of the objects that its buildFaces and buildLines would build.
#ifndef VX_GEOMETRY_PACKED_GEOMETRY_H
#define VX_GEOMETRY_PACKED_GEOMETRY_H

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/matrix.h"
#include "base/vector.h"

class Vxc_FaceBase;
class Vxc_PointList;
class Vxc_StripFace;
class Vxc_FaceMesh;
class Vxc_FaceList;
class Vxc_SegmentList;

namespace vx {

// Scratch objects that packed faces and lists are shown through.
class FaceScratch {
public:
    FaceScratch();
    ~FaceScratch();
    FaceScratch(const FaceScratch&) = delete;
    FaceScratch& operator=(const FaceScratch&) = delete;

private:
    friend class PackedGeometry;
    std::unique_ptr<Vxc_StripFace> strip;
    std::unique_ptr<Vxc_FaceMesh> mesh;
    std::unique_ptr<Vxc_FaceList> polylines;
    std::unique_ptr<Vxc_SegmentList> segments;
};

class PackedBuilder;

class PackedGeometry {
    friend class PackedBuilder;

public:
    // The faces and lists packed into a new block; null when one of them
    // cannot be packed (or memory is short: nothing is reported).
    static PackedGeometry* pack(uint16_t faceCount, Vxc_FaceBase* const* faces, uint16_t listCount,
                                Vxc_PointList* const* lists);
    static void destroy(PackedGeometry* p);
    // A copy of the block; null (-16 reported) when memory is short.
    PackedGeometry* clone() const;

    uint16_t faceCount() const;
    uint16_t listCount() const;
    // Changes with every block made (a key of what it holds).
    uint32_t serial() const;

    // New objects equal to the packed ones in new arrays; false (-16
    // reported, nothing made) when memory is short.
    bool unpackFaces(uint16_t& count, Vxc_FaceBase**& faces) const;
    bool unpackLists(uint16_t& count, Vxc_PointList**& lists) const;

    // Face i (list i) shown through the scratch object of its class; valid
    // until the scratch is used again.
    Vxc_FaceBase& face(int32_t i, FaceScratch& scratch) const;
    Vxc_PointList& list(int32_t i, FaceScratch& scratch) const;
    int32_t faceVertexCount(int32_t i) const;
    const char* faceName(int32_t i) const;

    // The faces as triangles (k + 1, k + 2, 0) of each polygon of n
    // corners: three floats per vertex into each array.
    void appendTriangles(std::vector<float>& vertices, std::vector<float>& normals) const;

    // Bytes of the block (tests and benchmarks).
    std::size_t bytes() const;

private:
    PackedGeometry() = default;
    struct Input;
    // The block of what `in` holds; null when it cannot be packed.
    static PackedGeometry* emit(const Input& in);
    struct Header;
    struct FaceRecord;
    struct ListRecord;
    const Header& header() const;
    const Vec3* positions() const;
    const Vec3* normals() const;
    const uint16_t* vertexPositions() const;
    const uint16_t* vertexNormals() const;
    const FaceRecord* faceRecords() const;
    const uint16_t* runs() const;
    const ListRecord* listRecords() const;
    const uint16_t* points() const;
    const uint16_t* sizes() const;
    void fillFace(int32_t i, Vxc_FaceBase& face) const;
    void fillList(int32_t i, Vxc_PointList& list) const;
};

// Packed blocks alive and their bytes (tests and benchmarks).
std::size_t PackedGeometryBytes();

// What every block of a kind of fixed make holds besides its positions and
// normals (a box: always 8 corners and 6 normals in the same faces and
// lists). Taken from the first block a builder makes, for a caller that
// asks, of points and normals that are all distinct; later blocks of
// points and normals that are all distinct again are that block with their
// own values put in (see PackedBuilder::beginFixed).
class PackedLayout {
public:
    bool ready() const { return !m_block.empty(); }
    // The bytes of each block made of it.
    std::size_t blockBytes() const { return m_block.size(); }

private:
    friend class PackedBuilder;
    std::vector<char> m_block;                 // the block it was taken from
    std::size_t m_positions = 0, m_normals = 0;  // byte offsets of their arrays
    // The number of the builder's point (normal) put in each slot.
    std::vector<uint16_t> m_positionFrom, m_normalFrom;
    // The faces' vertices use the first this many positions (the bounds).
    std::size_t m_facePositions = 0;
};

// Faces of contours (as Vxc_StripFace holds them) and outline lists handed
// over one by one, in the order buildFaces and buildLines make them, their
// points and normals named by number in arrays given at the start (a
// solid's corners, each placed once). Every point p is taken as
// (p - position) * scale + position * scale, as a shape's rebuild scales a
// build. Each call returns false once anything failed (memory short, a
// number outside the arrays, more than a block can number).
class PackedBuilder {
public:
    PackedBuilder();
    ~PackedBuilder();
    PackedBuilder(const PackedBuilder&) = delete;
    PackedBuilder& operator=(const PackedBuilder&) = delete;

    // A builder of another thread than the engine's: it makes only blocks
    // of ready layouts (begin() fails, beginFixed() works) and touches
    // nothing shared; its blocks count as made (their serial number, the
    // live bytes) once the engine's thread hands them to adopt().
    void setAside(bool aside) { m_aside = aside; }
    // Memory of PoolAllocate(bytes) (base/block_pool.h) in which the next
    // block of a ready layout of that many bytes is made, so that a builder
    // set aside need take none of its own: the block is then `room`. Null
    // takes it back; memory that no block took stays the caller's.
    void giveRoom(void* room, std::size_t bytes) {
        m_room = room;
        m_roomBytes = bytes;
    }
    static void adopt(PackedGeometry* block);
    // The same in two steps, so that the engine's thread never touches the
    // block: the serial number is drawn there when the build is handed over
    // (in that order), the builder's thread stamps it into the block it
    // made, and the engine's thread counts the block's bytes once it takes
    // the block.
    static uint32_t drawSerial();
    static void stamp(PackedGeometry* block, uint32_t serial);
    static void countAdopted(std::size_t bytes);
    // Starts a new block over these points and normals (copied).
    bool begin(const Vec3* points, uint16_t pointCount, const Vec3* normals, uint16_t normalCount,
               const Vec3& position, float scale);
    // Asks finish() to keep the block as `layout` when the layout is not
    // ready yet and every point and normal given to begin() is in the block
    // and differs from the others (by its bits).
    void keepLayout(PackedLayout& layout) { m_keep = &layout; }
    // Starts the block of a ready layout over these points and normals,
    // which stand for the ones it was taken from, number for number: true
    // when they are as many and all distinct (by their bits, once placed),
    // and finish() then gives the block the faces and lists would give;
    // false (nothing started) otherwise, or when the layout is not ready.
    bool beginFixed(const PackedLayout& layout, const Vec3* points, uint16_t pointCount, const Vec3* normals,
                    uint16_t normalCount, const Vec3& position, float scale);
    // The number of a face name (kept for the whole process, so a caller
    // may keep it too); false when the name table is full.
    static bool nameId(const char* name, uint16_t& id);
    // A face of `contours` contours of sizes[c] consecutive vertices; the
    // vertices' points and normals by number.
    bool stripFace(uint16_t nameId, const uint16_t* points, const uint16_t* normals, const uint16_t* sizes,
                   uint16_t contours);
    // A list of polylines (sizes[k] points each) or of segments (pairs).
    bool polylines(const uint16_t* points, const uint16_t* sizes, uint16_t count);
    bool segments(const uint16_t* points, uint16_t count);
    // The block, and the bounds of the faces' vertices (left alone when
    // there are none); null when it failed.
    PackedGeometry* finish(Vec3& boundsMin, Vec3& boundsMax);

private:
    bool list(uint8_t kind, const uint16_t* points, uint32_t total, const uint16_t* sizes, uint16_t count);

    std::unique_ptr<PackedGeometry::Input> m_in;
    std::vector<Vec3> m_points, m_normals;
    std::vector<int32_t> m_pointNumbers, m_normalNumbers;
    bool m_ok = true;
    bool m_aside = false;                     // see setAside
    void* m_room = nullptr;                   // see giveRoom
    std::size_t m_roomBytes = 0;
    PackedLayout* m_keep = nullptr;           // see keepLayout
    const PackedLayout* m_fixed = nullptr;    // see beginFixed
    PackedGeometry* finishFixed(Vec3& boundsMin, Vec3& boundsMax);
    void keep(PackedLayout& layout, const PackedGeometry& block) const;
};

}  // namespace vx

#endif
