// Vxc_FaceMesh - a face whose polygons are index runs over shared vertices.
//
// The index buffer holds the runs one after the other: the vertex count n of
// a run, then its n vertex numbers; it is also the face's index view.
// Vertices added through addVertexN / addVertexNT are shared: a vertex whose
// position and normal (and coordinate, for addVertexNT) equal an earlier one
// exactly reuses the earliest such vertex. The lookup is a hash table over
// the exact float values (+0 and -0 count as equal, NaN never matches), so it
// numbers the vertices exactly as a search from the first vertex would; the
// table lives while the face is built and is dropped by shrink().
#ifndef VX_GEOMETRY_FACE_MESH_H
#define VX_GEOMETRY_FACE_MESH_H

#include "geometry/face_base.h"

class Vxc_FaceMesh : public Vxc_FaceBase {
    friend class vx::PackedGeometry;

public:
    static constexpr uint32_t kIndexStep = 10;

    Vxc_FaceMesh(uint16_t vertexCapacity, int32_t indexCapacity);
    ~Vxc_FaceMesh() override;

    Vxc_FaceBase* clone() const override;
    int32_t beginRun() override;
    int32_t addVertexNT(const vx::Vec3& p, const vx::Vec3& n, const vx::Vec3& t) override;
    int32_t addVertexN(const vx::Vec3& p, const vx::Vec3& n) override;
    int32_t shrink() override;
    int32_t pick(const vx::Vec3& origin, const vx::Vec3& direction, int32_t& part, int32_t& corner,
                 float& distance) override;
    void drawFill() const override;
    void unwrapTextureU(float period) override;
    int32_t indexCount() const override { return m_indexCount; }
    uint16_t indexAt(int32_t i) const override { return m_indices[static_cast<std::size_t>(i)]; }

    // Appends a vertex number (an existing vertex) to the current run
    // (starting one when none is open). 0, -3 for a number that is no
    // vertex of the face, VXE_COUNT_LIMIT, or -16.
    int32_t addIndex(int32_t vertexNumber);
    // Appends a vertex without searching; its number or a negative code.
    int32_t appendVertex(const vx::Vec3& p, const vx::Vec3& n) { return Vxc_FaceBase::appendVertex(p, n); }
    // Number of the first vertex equal in position and normal (and
    // coordinate), appending one when there is none; or a negative code.
    int32_t findOrAddVertex(const vx::Vec3& p, const vx::Vec3& n);
    int32_t findOrAddVertexNT(const vx::Vec3& p, const vx::Vec3& n, const vx::Vec3& t);

    int32_t runCount() const { return m_runCount; }
    int32_t indexCapacity() const { return m_indexCapacity; }
    const uint16_t* indexBuffer() const { return m_indices.empty() ? nullptr : m_indices.data(); }

private:
    // Open-addressing table of vertex numbers, filled lazily from the
    // vertex arrays up to the vertex count.
    struct Lookup {
        std::vector<int32_t> slots;  // -1 empty; size a power of two
        int32_t entered = 0;         // vertices 0 .. entered-1 are in the table
        uint32_t generation = 0;
    };
    bool makeRoom();
    bool syncLookup(Lookup& table, bool withTex);
    bool sameVertex(int32_t i, const vx::Vec3& p, const vx::Vec3& n, const vx::Vec3* t) const;
    int32_t probe(const Lookup& table, const vx::Vec3& p, const vx::Vec3& n, const vx::Vec3* t,
                  std::size_t* freeSlot) const;
    void enter(Lookup& table, int32_t i, bool withTex);
    void dropLookups();

    int32_t m_indexCapacity = 0;
    uint16_t m_runCount = 0;
    int32_t m_runStart = -1;
    int32_t m_indexCount = 0;
    std::vector<uint16_t> m_indices;  // m_indexCapacity entries
    Lookup m_byNormal;
    Lookup m_byTexCoord;
};

#endif
