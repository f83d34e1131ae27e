// Vxc_Outline: triangulation of a closed, possibly concave outline of points
// in space (caps of extrusions, sweeps and surfaces of revolution, DXF faces),
// of DXF polygon meshes and of polyface records. Every triangle carries three
// hidden-edge bits for the wire views (bit 0 edge a-b, bit 1 b-c, bit 2 c-a).
//
// Use: addPoint for each point (and addFaceCorner for DXF face records), then
// triangulate (or triangulateFaces for polyface records), then read
// triangleCount, getTriangle and getTriangleEdges.
#ifndef VX_GEOMETRY_OUTLINE_H
#define VX_GEOMETRY_OUTLINE_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/vector.h"

class Vxc_Outline {
public:
    // A point; reflex is set to 1 once a triangulation finds the vertex reflex.
    struct Point {
        float x, y, z;
        int32_t reflex;
    };
    // Three point numbers and the hidden-edge bits (a set bit hides the edge).
    struct Triangle {
        uint16_t a, b, c, hidden;
    };
    // A DXF face record: four 1-based point numbers, negative hides the edge
    // from that corner to the next; a 0 in the fourth place makes a triangle.
    struct Corner {
        int32_t v[4];
    };
    // A point projected onto the chosen coordinate plane.
    struct Vec2 {
        float u, v;
    };

    // Entity kinds: how triangulate reads the points.
    enum : uint16_t { kFace = 0, kPolyline = 1, kMesh = 2, kPolyface = 3 };
    // Failure value of addPoint.
    static constexpr uint16_t kNoPoint = 0xFFFF;

    Vxc_Outline();
    ~Vxc_Outline();
    Vxc_Outline(const Vxc_Outline&) = delete;
    Vxc_Outline& operator=(const Vxc_Outline&) = delete;

    // Drops every point, outline entry, triangle and corner record.
    void clear();
    // Appends a point and its number to the outline; the new number, or kNoPoint after -16.
    uint16_t addPoint(float x, float y, float z);
    // Corner 0 starts a new record of four zeros; stores value at that corner of the last record. 1, or 0.
    int32_t addFaceCorner(int32_t corner, int32_t value);
    // Rows of a polygon mesh.
    void setMeshCountM(uint16_t m) { meshM_ = m; }
    // Columns of a polygon mesh.
    void setMeshCountN(uint16_t n) { meshN_ = n; }
    // 1: the mesh closes from its last row to its first.
    void setClosedInM(uint16_t closed) { closedM_ = closed; }
    // 1: the mesh closes from its last column to its first.
    void setClosedInN(uint16_t closed) { closedN_ = closed; }
    // Entity kind (kFace, kPolyline, kMesh, kPolyface).
    void setEntityKind(uint16_t kind) { kind_ = kind; }

    // Triangulates by the entity kind: the outline (kinds 0, 1), the mesh (2), else nothing.
    void triangulate();
    // One or two triangles per corner record (polyface meshes).
    void triangulateFaces();

    // Number of triangles made.
    uint16_t triangleCount() const { return static_cast<uint16_t>(triangles_.size()); }
    // Positions of triangle n's three points in order: 1, or 0 for a bad number.
    int32_t getTriangle(int32_t n, vx::Vec3& a, vx::Vec3& b, vx::Vec3& c) const;
    // Hidden-edge bits of triangle n (0 for a bad number).
    uint16_t getTriangleEdges(int32_t n) const;
    // Triangle record n (n < triangleCount()).
    const Triangle& triangle(int32_t n) const { return triangles_[n]; }

    // Number of points added.
    uint16_t pointCount() const { return static_cast<uint16_t>(points_.size()); }
    // Position of point i (i < pointCount()).
    vx::Vec3 getPoint(uint16_t i) const { return {points_[i].x, points_[i].y, points_[i].z}; }
    // Reflex mark of point i.
    int32_t reflexMark(uint16_t i) const { return points_[i].reflex; }
    // Number of outline entries (after triangulate: those the dropping passes kept).
    uint16_t outlineCount() const { return static_cast<uint16_t>(outline_.size()); }
    // Point number of outline entry i.
    uint16_t outlineEntry(int32_t i) const { return outline_[i]; }
    // Projection plane of the last triangulation: 0 none, 1 (y, z), 2 (z, x), 3 (x, y).
    uint16_t projectionAxis() const { return axis_; }

    // ---- steps of the triangulation, open for tests ----
    // Appends triangle (i, j, k) unless degenerate (two corners on one line, or
    // an edge shorter than 0.0001 in every coordinate: less in outlines spread
    // over less than a unit, see scaleShortEdge); 1 when added, else 0.
    int32_t addTriangle(uint16_t i, uint16_t j, uint16_t k);
    // Removes an entry equal in x, y, z to the one before it (first and last not compared).
    void dropRepeatedPoints();
    // Removes entries whose neighbours (wrapping) make an exactly zero cross product.
    void dropCollinearPoints();
    // Projection axis 1, 2 or 3 for the outline of the listed points (ties to Z, then Y).
    uint16_t chooseProjectionAxis(const uint16_t* list, int32_t n) const;
    // Turn flags (1 convex) of n projected points; 1 when every flag is 1.
    static int32_t classifyTurns(const Vec2* pts, int32_t n, uint8_t* flags);
    // 1 inside, 2 outside, 0 on the boundary (at a vertex or on an edge).
    static int32_t pointInOutline(const Vec2* pts, int32_t n, Vec2 p);
    // Non-zero when segment a1-a2 crosses b1-b2 (1) or lies on its line (2).
    static int32_t segmentsCross(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2);
    // Bounding boxes of two segments overlap (touching counts).
    static bool boxesOverlap(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2);
    // Lines ab and cd: 1 and the crossing x, 2 one line, 0 parallel, -1 a zero-length segment.
    static int32_t lineIntersection(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2& x);
    // For x on line ab: -1 strictly between a and b, 0 at an end, 1 beyond.
    static int32_t positionOnSegment(Vec2 x, Vec2 a, Vec2 b);
    // Ear cutting of the listed points projected by axis, the fallback when
    // no diagonal splits a concave part; returns the triangles added.
    int32_t clipEars(const uint16_t* list, int32_t n, uint16_t axis);
    // Distance between two projected points.
    static float Distance2D(Vec2 a, Vec2 b);
    // Exact sign of the turn a -> b -> c: 1 left, -1 right, 0 on one line; 2
    // for coordinates that are not finite.
    static int32_t turnSign(Vec2 a, Vec2 b, Vec2 c);
    // The closed outline of n projected points bounds its inside once: its
    // edges meet only at their ends where points coincide, or as a bridge
    // that runs both ways along one segment. Decided exactly.
    static bool outlineBoundsOnce(const Vec2* pts, int32_t n);

private:
    struct Part;  // a large sub-outline being split, with its search state (outline.cpp)

    struct Pending {  // a sub-outline waiting in the pool, or a suspended Part (count kSuspended)
        uint32_t offset, count;
    };
    static constexpr uint32_t kSuspended = 0xFFFFFFFF;

    void triangulateOutline(const uint16_t* list, int32_t n);
    void triangulateSmall(const uint16_t* list, const double* angles, int32_t n);
    void runPart(Part& part);
    void pushList(const uint16_t* list, const double* angles, int32_t n);
    void project(const uint16_t* list, int32_t n);
    Vec2 projected(uint16_t point) const;
    int32_t markReflexVertices(const uint16_t* list, const double* angles, int32_t n);
    int32_t stripTriangulate(const uint16_t* list, int32_t n);
    int32_t splitSmall(const uint16_t* list, const double* angles, int32_t n);
    bool diagonalValidSmall(int32_t i, int32_t j, int32_t n);
    void markHiddenEdges();
    void triangulateMesh();
    bool addTriangleChecked(int64_t i, int64_t j, int64_t k, uint16_t hidden);
    bool boundsOnce();
    void scaleShortEdge();
    void scaleLineTolerance(const uint16_t* list, int32_t n);
    void reportNoRoom();

    std::vector<Point> points_;
    std::vector<uint16_t> outline_;
    std::vector<Triangle> triangles_;
    std::vector<Corner> corners_;
    uint16_t meshM_ = 0, meshN_ = 0;
    uint16_t closedM_ = 0, closedN_ = 0;
    uint16_t kind_ = kFace;
    uint16_t axis_ = 0;
    bool reportedNoRoom_ = false;
    static constexpr float kShortEdge = 0.0001f;
    float shortEdge_ = kShortEdge;  // addTriangle's limit for an edge (scaleShortEdge)
    bool scaleShortEdge_ = false;   // shortEdge_ is still to be found for this triangulation
    double lineTol_ = 0.001;        // coordinate tolerance of the line tests (scaleLineTolerance)
    bool smallCcw_ = true;      // the small list being split runs counter-clockwise
    int8_t boundsOnce_ = -1;    // the outline bounds its inside once (boundsOnce in outline.cpp): -1 not known yet, 0 no, 1 yes

    // Work space of one triangulation, kept between lists to avoid reallocation.
    std::vector<uint16_t> pool_;   // sub-outlines waiting, stacked
    std::vector<Pending> pending_;
    std::vector<double> poolAngles_;  // edgeAngle of the edge from each entry to the next
    std::vector<uint16_t> work_;   // the sub-outline being processed
    std::vector<double> workAngles_;
    std::vector<Vec2> uv_;         // its projected points
    std::vector<float> lengths_;
    std::vector<double> slopes_;   // of the list's edges, while it is split
    std::vector<uint64_t> candidates_;  // diagonals to test, as sort keys
    std::vector<std::unique_ptr<Part>> parts_;  // by nesting depth
    std::size_t partDepth_ = 0;    // suspended Parts waiting on pending_
};

#endif
