// Vxc_FaceBase - one named piece of a shape's surface: vertices with a
// normal each, optional texture coordinates and colours, the bounding box
// and an optional texture of its own (an index into the texture table, -1
// when the face uses its shape's texture).
//
// The concrete classes (Vxc_FaceMesh, Vxc_StripFace) say how the vertices
// form convex polygons. Both offer the index view that every writer reads:
// a sequence of runs, each run its vertex count n followed by n vertex
// numbers (indexCount / indexAt).
//
// Arrays: the vertex, normal and (when present) texture-coordinate and
// colour arrays always hold `capacity` entries; entries past the vertex
// count, and coordinates of vertices added before the coordinate array
// existed, are zero. Counts are 16-bit: a face holds at most 65535
// vertices, and an append beyond that is refused with VXE_COUNT_LIMIT.
// Allocation failures report -16 and leave the face as it was.
#ifndef VX_GEOMETRY_FACE_BASE_H
#define VX_GEOMETRY_FACE_BASE_H

#include <cstdint>
#include <vector>

#include "geometry/object.h"
#include "geometry/small_array.h"
#include "base/vector.h"

class Vxc_File;

namespace vx {
struct Matrix4;
struct TextureMapping;
class PackedGeometry;
}  // namespace vx

class Vxc_FaceBase : public Vxc_Object {
    friend class vx::PackedGeometry;

public:
    static constexpr int32_t kNameBytes = 22;  // 20 bytes of text + terminator
    static constexpr uint32_t kVertexStep = 50;

    explicit Vxc_FaceBase(uint16_t capacity);
    ~Vxc_FaceBase() override;

    // ---- virtual operations ------------------------------------------------
    // Copies everything but the backup fields; the own texture becomes a
    // private copy. 0, or -16 (the copy stops).
    virtual int32_t copyFrom(const Vxc_FaceBase& o);
    // A new face of the same class with the same content; null after -16.
    virtual Vxc_FaceBase* clone() const = 0;
    // Starts a new polygon (index run or contour). 0 or a negative code.
    virtual int32_t beginRun() = 0;
    // Appends a vertex with a texture coordinate; returns its vertex number
    // or a negative code.
    virtual int32_t addVertexNT(const vx::Vec3& p, const vx::Vec3& n, const vx::Vec3& t);
    // Appends a vertex; returns its vertex number or a negative code.
    virtual int32_t addVertexN(const vx::Vec3& p, const vx::Vec3& n);
    // Fits the arrays to the vertex count and recomputes the bounds.
    virtual int32_t shrink();
    // 1 and the polygon (part), the corner nearest the hit and the distance
    // along the ray when the ray hits the face in front of its origin; 0 else.
    virtual int32_t pick(const vx::Vec3& origin, const vx::Vec3& direction, int32_t& part, int32_t& corner,
                         float& distance);
    // Box test, then the vertices in ray coordinates (rayCoords()); 1 or 0.
    virtual int32_t prepareRayPick(const vx::Vec3& origin, const vx::Vec3& direction, float& distance);
    // Draws the polygons filled through the GL layer.
    virtual void drawFill() const = 0;
    // The same, handing the colour array along (the drawing layer ignores it).
    virtual void drawWithColours() const { drawFill(); }
    // Keeps the u coordinates of each polygon within half a period of its
    // first vertex (texture seams of cylindrical and spherical projections).
    virtual void unwrapTextureU(float period) = 0;
    virtual vx::Vec3 vertex(int32_t i) const { return m_vertices[static_cast<std::size_t>(i)]; }
    // Length of the index view.
    virtual int32_t indexCount() const { return 0; }
    // Entry i of the index view (0 <= i < indexCount()).
    virtual uint16_t indexAt(int32_t) const { return 0; }
    // Texture coordinate i; (0, 0, 0) when the face has no coordinates.
    virtual vx::Vec3 texCoord(int32_t i) const;
    // The coordinate array (capacity entries) or null.
    virtual const vx::Vec3* texCoordArray() const { return m_tex.empty() ? nullptr : m_tex.data(); }
    virtual vx::Vec3 normal(int32_t i) const { return m_normals[static_cast<std::size_t>(i)]; }

    // ---- plain operations ----------------------------------------------------
    // Copies at most 20 bytes (never half a character); null gives "".
    void setName(const char* text);
    const char* name() const { return m_name; }
    int32_t vertexCount() const { return m_count; }
    int32_t capacity() const { return m_capacity; }
    const vx::Vec3* vertexArray() const { return m_vertices.empty() ? nullptr : m_vertices.data(); }
    const vx::Vec3* normalArray() const { return m_normals.empty() ? nullptr : m_normals.data(); }
    const float* colourArray() const { return m_colours.empty() ? nullptr : m_colours.data(); }
    const vx::Vec3& boundsMin() const { return m_min; }
    const vx::Vec3& boundsMax() const { return m_max; }
    // Bounds from the vertices (kept as they were for a face without
    // vertices); returns the vertex count.
    int32_t calcBounds();
    // Each vertex v becomes (v - position) * scale + position * scale.
    void applyUnitScale(const vx::Vec3& position, float scale);

    int32_t texture() const { return m_texture; }
    int32_t backupTextureIndex() const { return m_backupTexture; }
    // Releases the own texture when it differs from the new one; stores it.
    void setTexture(int32_t texture);
    // Phase 0 before, 1 after drawing the face: binds the own texture (or
    // the shape's) and brackets a textured face with the texture material.
    void bindForDraw(int32_t phase, int32_t shapeTexture) const;
    // The coordinate array for writing (texture projection): made, zeroed,
    // when missing. Null after -16.
    vx::Vec3* ensureTexCoords();
    // Copies of the coordinates / of their backup (empty when none).
    std::vector<vx::Vec3> copyTexCoords() const;
    std::vector<vx::Vec3> copyTexBackup() const { return m_texBackup; }
    // Takes over a coordinate array of at most capacity entries (empty: none).
    void setTexCoords(std::vector<vx::Vec3> coords);
    void setTexBackup(std::vector<vx::Vec3> coords) { m_texBackup = std::move(coords); }
    void setBackupTexture(int32_t texture) { m_backupTexture = texture; }
    void freeTexCoords();
    void backupTexture();
    void restoreTexture(int32_t flag);

    // ---- texture projection (texture_projection.cpp) ---------------------------
    // Projects texture `texture` over the bounds (boxMin, boxMax), the
    // vertices carried into their frame by `frame` when given; an empty
    // texture slot leaves the coordinates as they are.
    void calcTextureCoords(int32_t texture, const vx::Vec3& boxMin, const vx::Vec3& boxMax,
                           const vx::Matrix4* frame);
    void projectTexture(const vx::TextureMapping& m, const vx::Vec3& boxMin, const vx::Vec3& boxMax,
                        const vx::Matrix4* frame);
    // The own texture (when there is one) projected over the face's bounds.
    void recalcTexture();
    // v <- scaleY - v for every vertex.
    void mirrorTexV(int32_t texture);
    // Turns every (u, v) by the texture's rotation (90, 180, 270 only).
    void rotateTexCoords(int32_t texture);
    // Moves u and v so that none is negative.
    void shiftTexCoords();
    void rotateTexCoordsBy(float rotation);

    // ---- records -------------------------------------------------------------
    // -1, or the texture's record followed by the coordinates.
    int32_t saveTexture(Vxc_File& f) const;
    // Vertex count x (u, v, w).
    int32_t writeTexCoords(Vxc_File& f) const;
    // Reads a texture record and, for a texture, the coordinates of
    // vertexCount() vertices (loadTextureN: of `count` vertices).
    int32_t loadTexture(Vxc_File& f);
    int32_t loadTextureN(Vxc_File& f, int32_t count);
    // The rest of loadTextureN once the texture record gave slot `slot`
    // (not -1): the coordinates of `count` vertices, then the texture.
    int32_t takeLoadedTexture(Vxc_File& f, int32_t slot, int32_t count);

    int32_t readTexCoords(Vxc_File& f) { return readTexCoordsN(f, m_count); }
    // Reads `count` coordinates (a count the record cannot hold gives -2000);
    // replaces the coordinate array only when the whole read succeeded.
    int32_t readTexCoordsN(Vxc_File& f, int32_t count);

    // Ray coordinates of the vertices of the last prepareRayPick (shared by
    // every face, valid until the next one).
    static const std::vector<vx::Vec3>& rayCoords();

    // Bumped by every change of vertices, normals or coordinates already
    // stored (so that derived lookups built over them know to start anew).
    uint32_t dataGeneration() const { return m_generation; }
    // Bumped whenever any face is made, deleted or changes its data or
    // texture: what is derived from faces and kept is good while it stays.
    static uint64_t changeEpoch() { return s_changeEpoch; }

protected:
    // Grows every array to the next capacity; false after -16 or the limit.
    bool growVertices();
    // Stores a coordinate for the next vertex (made the array when missing).
    bool storeTexCoord(const vx::Vec3& t);
    // Base append of a vertex: no run bookkeeping.
    int32_t appendVertex(const vx::Vec3& p, const vx::Vec3& n);
    // Fan-triangle pick over one polygon whose vertex numbers are
    // vertexAt(0 .. n-1); updates part/corner/distance and `hit`.
    template <class VertexAt>
    void pickPolygon(int32_t n, VertexAt vertexAt, int32_t polygon, int32_t& part, int32_t& corner,
                     float& distance, bool& hit) const;
    // Points the GL vertex, normal and coordinate arrays at vertex `first`
    // (coordinates only when displayed).
    void setDrawArrays(int32_t first) const;
    // Shifts u of vertex v by whole periods towards polygon start f.
    void unwrapPair(int32_t f, int32_t v, float period);
    void touch() {
        ++m_generation;
        ++s_changeEpoch;
    }
    static inline uint64_t s_changeEpoch = 0;

    uint16_t m_capacity = 0;
    uint16_t m_count = 0;
    char m_name[kNameBytes] = {};
    // Vertex and normal arrays: the few corners of most faces stay inside.
    using VertexArray = vx::SmallArray<vx::Vec3, 4>;
    VertexArray m_vertices;
    VertexArray m_normals;
    std::vector<vx::Vec3> m_tex;        // empty: none
    std::vector<float> m_colours;       // 4 per vertex; empty: none
    std::vector<vx::Vec3> m_texBackup;  // empty: none
    int32_t m_backupTexture = -1;
    vx::Vec3 m_min{0.0f, 0.0f, 0.0f};
    vx::Vec3 m_max{0.0f, 0.0f, 0.0f};
    int32_t m_texture = -1;
    uint32_t m_generation = 0;
};

#include "geometry/intersect.h"

template <class VertexAt>
void Vxc_FaceBase::pickPolygon(int32_t n, VertexAt vertexAt, int32_t polygon, int32_t& part, int32_t& corner,
                               float& distance, bool& hit) const {
    const std::vector<vx::Vec3>& rc = rayCoords();
    if (n < 3) return;
    const vx::Vec3& a = rc[vertexAt(0)];
    for (int32_t k = 0; k + 2 < n; ++k) {
        const vx::Vec3& b = rc[vertexAt(k + 1)];
        const vx::Vec3& c = rc[vertexAt(k + 2)];
        float w[3];
        if (!vx::RayTriangleWeights(a, b, c, w)) continue;
        float d = w[0] * a.z + w[1] * b.z + w[2] * c.z;
        if (!(d > 0.0f)) continue;
        if (hit && !(d < distance)) continue;
        hit = true;
        distance = d;
        part = polygon;
        if (w[0] > w[1] && w[0] > w[2])
            corner = 0;
        else if (w[1] >= w[0] && w[1] > w[2])
            corner = k + 1;
        else
            corner = k + 2;
    }
}

#endif
