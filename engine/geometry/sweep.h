// Vxc_Sweep - the sweep, shape kind 8: a flat section carried along a route
// of 3-D points. At every route point the section stands in a frame whose
// forward direction follows the route (across the bisector at a corner);
// the section's x axis stays horizontal and its y axis leans with the route.
// Route corners and section points can be smooth or sharp; the start and
// end can be closed by triangulated section faces.
//
// Route and section live in the shape's local unit frame and are stretched
// by its size (the section is not normalised). Callers give and read route
// points in the parent frame, in the current unit: they are converted with
// the shape's offset and unit scale at the moment of the call. Faces: the
// side "側面", then with the section switch on and more than two section
// points "始点側断面" (start, facing back along the route) and "終点側断面"
// (end, facing forwards). A section drawn counter-clockwise faces outwards.
// The first build compacts the stored section for good.
#ifndef VX_GEOMETRY_SWEEP_H
#define VX_GEOMETRY_SWEEP_H

#include <vector>

#include "geometry/flagged_outline.h"
#include "geometry/shape_def.h"

class Vxc_Sweep : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 8;

    // Route (0, -0.5, 0) to (0, 0.5, 0), sharp; section (0.5, -0.5),
    // (0, 0.5), (-0.5, -0.5), flags 0; no section faces.
    Vxc_Sweep();
    ~Vxc_Sweep() override;

    int32_t typeId() const override { return kTypeId; }
    // A new sweep with every field, the arrays deep-copied; null after -16.
    Vxc_ShapeDef* clone() const override;
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    // The base record, the route count, the reserved word, the route (local
    // frame) and its smooth values, the section switch, the section (count,
    // points, flags) and three words -1.
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    // Streams of format version 1 or less hold no sweep fields.
    int32_t loadFile(Vxc_File& f) override;
    // 1 open face sets without section faces, else 0.
    int32_t vrmlGeometryKind() const override { return sectionSwitch == 0 ? 1 : 0; }

    // A parent-frame point (current unit) in the local unit frame, by the
    // current transform and unit scale: ((q / unitScale - position) R^T) / size
    // (0 along an axis of size 0); and back.
    vx::Vec3 toLocal(const vx::Vec3& q) const;
    vx::Vec3 toParent(const vx::Vec3& p) const;
    // Replaces the route by copies of count parent-frame points (converted)
    // and smooth values. 0 or -16.
    int32_t setRoute(int32_t count, const vx::Vec3* parentPoints, const int32_t* smooth);
    // Replaces the section by copies. 0 or -16.
    int32_t setSection(int32_t count, const vx::OutlinePoint* points, const int32_t* flags);
    vx::FlaggedOutlineRef section() { return {sectionCount, sectionPoints, sectionFlags}; }

    // The section axes X, Y at each route point (local frame).
    struct Frame {
        vx::Vec3 x, y;
    };
    std::vector<Frame> routeFrames() const;

    int32_t routeCount = 0;
    int32_t reserved = 1;  // carried in the record only
    std::vector<vx::Vec3> routePoints;
    std::vector<int32_t> routeSmooth;
    int32_t sectionSwitch = 0;
    int32_t sectionCount = 0;
    std::vector<vx::OutlinePoint> sectionPoints;
    std::vector<int32_t> sectionFlags;

private:
    Vxc_Sweep(const Vxc_Sweep&) = default;
    int32_t saveFields(Vxc_File& f);
    // G[i][j] = P_i + s_j.x X_i + s_j.y Y_i, row by row (m x n points).
    std::vector<vx::Vec3> grid(const std::vector<vx::OutlinePoint>& section) const;
};

#endif
