// Vxc_Polygon - the polygon patch (shape kind 0): a free triangle mesh filled
// from outside (scripts of wizards and plug-ins, DXF import, the plug-in
// polygon). It keeps vertices with optional texture coordinates, optional
// normals and triangles that index both, and builds face meshes of at most
// kMeshTriangles triangles each and segment lists of the visible triangle
// edges.
//
// Counts and indices are 16-bit: a patch holds at most 65535 vertices,
// normals and triangles. Arrays grow by kGrowStep slots; an append that
// cannot grow reports -16 (or VXE_COUNT_LIMIT at 65535) and returns -1 with
// the patch as it was. Triangles are checked when they are added or read:
// every vertex index is below the vertex count and, when normals are
// stored, every normal index below the normal count.
//
// Builds never change the stored data: normals made flat for a patch
// without normals and normals averaged for smoothing live for one build.
#ifndef VX_GEOMETRY_POLYGON_H
#define VX_GEOMETRY_POLYGON_H

#include <cstdint>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "geometry/shape_def.h"
#include "base/boundary.h"

namespace vx {

// Runs an operation on standard containers that may allocate; false after
// reporting -16 when memory ran out.
template <class Op>
bool TryAllocating(Op op) {
    try {
        op();
        return true;
    } catch (const std::bad_alloc&) {
        SetLastErrorCode(VXE_NOMEM);
        return false;
    } catch (const std::length_error&) {
        SetLastErrorCode(VXE_NOMEM);
        return false;
    }
}

}  // namespace vx

class Vxc_Polygon : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 0;
    static constexpr int32_t kGrowStep = 100;
    // Triangles per face mesh and per segment list of a build.
    static constexpr int32_t kMeshTriangles = 1362;
    static constexpr int32_t kMeshVertices = 4096;

    // Seven 16-bit values: vertex indices of corners 0, 1, 2, their normal
    // indices, and the edge bits (bit 0 hides edge 0-1, bit 1 edge 1-2,
    // bit 2 edge 2-0; higher bits are kept without effect).
    struct Triangle {
        uint16_t v[3] = {0, 0, 0};
        uint16_t n[3] = {0, 0, 0};
        uint16_t edges = 0;
    };

    Vxc_Polygon() = default;
    ~Vxc_Polygon() override;

    int32_t typeId() const override { return kTypeId; }
    // A copy of vertices, normals, triangles, scale, switches and transform,
    // without texture coordinates, capacities equal to the counts; null
    // after -16.
    Vxc_ShapeDef* clone() const override;
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    int32_t loadFile(Vxc_File& f) override;

    // ---- building ------------------------------------------------------------
    // Room for exactly these counts (never below what is held); 1, or 0
    // after -16.
    int32_t reserve(int32_t vertices, int32_t faces);
    // Each returns the new entry's index, or -1 after reporting the code.
    int32_t addVertex(float x, float y, float z);
    // The first vertex exactly equal to (x, y, z), else addVertex.
    int32_t addVertexReuse(float x, float y, float z);
    int32_t addVertexUV(float x, float y, float z, float u, float v);
    int32_t addNormal(float x, float y, float z);
    // A triangle with normal indices 0; -1 after -3 for an index that is no
    // vertex.
    int32_t addFace(int32_t v0, int32_t v1, int32_t v2, int32_t edges);
    // -1 after -3 for an index that is no vertex or no normal.
    int32_t addFaceN(int32_t v0, int32_t n0, int32_t v1, int32_t n1, int32_t v2, int32_t n2, int32_t edges);
    // addVertexReuse for each point, then addFace.
    int32_t addTriangle(const vx::Vec3& a, const vx::Vec3& b, const vx::Vec3& c, int32_t edges);
    // Splits an n-gon (bit k of edges hides its edge from corner k to k + 1)
    // into a strip of triangles wound as the n-gon, hiding the diagonals.
    // The face count, or -1 after a failed append (the triangles added
    // before it stay). Fewer than 3 corners add nothing.
    int32_t addPolygonFace(int32_t n, const int32_t* vertices, int32_t edges);
    int32_t addPolygonFaceN(int32_t n, const int32_t* vertices, const int32_t* normals, int32_t edges);
    // Fit an array to its count; nothing when the count is not below the
    // capacity.
    void shrinkVertices();
    void shrinkFaces();
    void shrinkNormals();
    // Scales the vertices' extents to 1 (scale = 1 / extent per axis, an
    // extent of 0 counting as 1) and sets the size to the extents, so the
    // shape looks unchanged; then shrinks the arrays.
    void fitToUnitBox();
    void setSmoothing(int32_t on) { m_smoothing = on; }
    void setBackFaceCulling(int32_t on) { m_backFaceCulling = on; }

    // ---- access ----------------------------------------------------------------
    int32_t vertexCount() const { return static_cast<int32_t>(m_vertices.size()); }
    int32_t normalCount() const { return static_cast<int32_t>(m_normals.size()); }
    int32_t faceCount() const { return static_cast<int32_t>(m_faces.size()); }
    int32_t vertexCapacity() const { return m_vertexCapacity; }
    int32_t normalCapacity() const { return m_normalCapacity; }
    int32_t faceCapacity() const { return m_faceCapacity; }
    const vx::Vec3& vertex(int32_t i) const { return m_vertices[static_cast<std::size_t>(i)]; }
    const vx::Vec3& normal(int32_t i) const { return m_normals[static_cast<std::size_t>(i)]; }
    const Triangle& face(int32_t i) const { return m_faces[static_cast<std::size_t>(i)]; }
    bool hasTexCoords() const { return m_hasTexCoords; }
    // (u, v) of vertex i; (0, 0) without coordinates.
    void texCoord(int32_t i, float& u, float& v) const;
    int32_t smoothing() const { return m_smoothing; }
    int32_t backFaceCulling() const { return m_backFaceCulling; }

    vx::Vec3 scale{1.0f, 1.0f, 1.0f};

protected:
    Vxc_Polygon(const Vxc_Polygon&) = delete;
    // Copies the patch (not the texture coordinates) into `copy`; 0 or -16.
    int32_t copyPatchTo(Vxc_Polygon& copy) const;
    // Every corner's normal for one build (stored, else flat; averaged per
    // vertex when smoothing). False after -16.
    bool cornerNormals(std::vector<vx::Vec3>& out) const;

private:
    // Grows an array's capacity by kGrowStep when it is full.
    template <class T>
    bool makeRoom(std::vector<T>& v, uint16_t& capacity, std::size_t perEntry);
    int32_t appendFace(const Triangle& t);
    // addPolygonFace / addPolygonFaceN (normals null: without normals).
    int32_t splitPolygon(int32_t n, const int32_t* vertices, const int32_t* normals, int32_t edges);
    bool validVertex(int32_t i) const { return i >= 0 && i < vertexCount(); }
    bool validNormal(int32_t i) const { return i >= 0 && i < normalCount(); }
    void writePatch(Vxc_File& f) const;
    int32_t loadPatch(Vxc_File& f);

    std::vector<vx::Vec3> m_vertices;
    std::vector<float> m_texCoords;  // 2 per vertex while m_hasTexCoords
    std::vector<Triangle> m_faces;
    std::vector<vx::Vec3> m_normals;
    bool m_hasTexCoords = false;
    int32_t m_smoothing = 0;
    int32_t m_backFaceCulling = 0;
    uint16_t m_vertexCapacity = 0;
    uint16_t m_faceCapacity = 0;
    uint16_t m_normalCapacity = 0;
    // Exact bit patterns of a position (-0 read as +0).
    struct VertexKey {
        uint32_t x, y, z;
        bool operator==(const VertexKey&) const = default;
    };
    struct VertexKeyHash {
        std::size_t operator()(const VertexKey& k) const;
    };
    // First index of each position (addVertexReuse), filled lazily up to
    // m_reuseEntered vertices.
    std::unordered_map<VertexKey, int32_t, VertexKeyHash> m_reuse;
    int32_t m_reuseEntered = 0;
};

#endif
