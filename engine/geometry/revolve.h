// Vxc_Revolve - the surface of revolution, shape kind 6: a profile (x the
// distance from the axis, y the height) turned about local Z through an
// angle range in a number of steps. An open profile gives a surface, a
// closed one a ring or a solid; a partial turn can be closed at both cut
// planes by triangulated section faces.
//
// The profile is normalised (the widest point at radius 0.5, the height 1,
// nothing moved), so size.x and size.y are the diameters and size.z the
// height. A profile point (x, y) turned to the angle t (degrees, from +X
// towards +Y) is the local point (x cos t, x sin t, y). Normals lie to the
// left of the profile's direction of travel: a profile drawn downwards at a
// positive radius, or a closed one drawn clockwise, faces outwards. Faces:
// the side "側面", then with the section switch on, more than two points and
// a partial turn "始点側断面" (start) and "終点側断面" (end). The first build
// compacts the stored profile for good (repeated points dropped).
#ifndef VX_GEOMETRY_REVOLVE_H
#define VX_GEOMETRY_REVOLVE_H

#include <vector>

#include "geometry/flagged_outline.h"
#include "geometry/shape_def.h"

class Vxc_Revolve : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 6;
    static constexpr int32_t kMinDivisions = 2;
    static constexpr int32_t kMaxDivisions = 80;
    // Divisions times profile points stay within this (above kMinDivisions).
    static constexpr int32_t kDivisionBudget = 4096;

    // The side of a cylinder: (0.5, 0.5) down to (0.5, -0.5), flags 0,
    // 16 divisions from 0 to 360, smooth turn, no section faces.
    Vxc_Revolve();
    ~Vxc_Revolve() override;

    int32_t typeId() const override { return kTypeId; }
    // A new surface of revolution with every field, the profile deep-copied; null after -16.
    Vxc_ShapeDef* clone() const override;
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    // The base record, divisions, both angles, the profile (count, points,
    // flags), smoothTurn, sectionSwitch, sectionSwitch again, two words -1.
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    // Reads the same fields; the divisions go through the setter's limits
    // and the angles are normalised, as the setters do.
    int32_t loadFile(Vxc_File& f) override;
    // Open face sets.
    int32_t vrmlGeometryKind() const override { return 1; }

    // The division count for a profile of `points` points: value within 2..80
    // and at most 4096 / points (never below 2; no point limit without points).
    static int32_t LimitDivisions(int32_t value, int32_t points);
    // Stores LimitDivisions(value, profileCount).
    void setDivisions(int32_t value) { divisions = LimitDivisions(value, profileCount); }
    // Stores both angles, then normalises: start in (-360, 360], start <= end <= start + 360.
    void setAngleRange(float start, float end);
    // Replaces the profile by copies. 0 or -16.
    int32_t setProfile(int32_t count, const vx::OutlinePoint* points, const int32_t* flags);
    vx::FlaggedOutlineRef profile() { return {profileCount, profilePoints, profileFlags}; }

    int32_t divisions = 16;
    float startAngle = 0.0f;
    float endAngle = 360.0f;
    int32_t smoothTurn = 1;
    int32_t sectionSwitch = 0;
    int32_t profileCount = 0;
    std::vector<vx::OutlinePoint> profilePoints;
    std::vector<int32_t> profileFlags;

private:
    Vxc_Revolve(const Vxc_Revolve&) = default;
    int32_t saveFields(Vxc_File& f);
};

#endif
