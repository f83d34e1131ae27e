// Vxc_Cylinder - the cylinder, truncated cone and cone (shape kind 3): the
// bottom disc has the full diameter, the top disc the top ratio of it (0: a
// cone with its apex on the axis). It may be cut to a sector between a start
// and an end angle; the section switch closes it with the discs "上面" and
// "底面" and, for a sector, the cut faces "始点側断面" and "終点側断面".
//
// Unit frame: the axis is z; the bottom rim is the circle of radius 0.5 at
// z = -0.5, the top rim that of radius 0.5 * ratio at z = 0.5; angles run
// about z from +x towards +y, in degrees.
#ifndef VX_GEOMETRY_CYLINDER_H
#define VX_GEOMETRY_CYLINDER_H

#include "geometry/shape_def.h"

class Vxc_Cylinder : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 3;
    static constexpr int32_t kMinDivisions = 2;
    static constexpr int32_t kMaxDivisions = 80;

    Vxc_Cylinder() = default;
    ~Vxc_Cylinder() override;

    int32_t typeId() const override { return kTypeId; }
    Vxc_ShapeDef* clone() const override;
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    // The base record, the divisions, start and end angle, top ratio, the
    // section switch and two reserved words -1.
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    int32_t loadFile(Vxc_File& f) override;
    // Complete, capped, 16 divisions: 3 a native cone (ratio 0), 2 a native
    // cylinder (ratio 1), else 0; otherwise 1 open, 0 closed face sets.
    int32_t vrmlGeometryKind() const override;

    // 0..1 (0 or less, or NaN, gives 0; 1 or more gives 1).
    void setTopRatio(float ratio);
    // 2..80.
    void setDivisions(int32_t value);
    // Normalised as every angle range of the primitives.
    void setAngleRange(float start, float end);
    void setSection(int32_t on) { sectionSwitch = on; }

    float topRatio = 1.0f;
    int32_t divisions = 16;
    float start = 0.0f;
    float end = 360.0f;
    int32_t sectionSwitch = 0;

private:
    void writeFields(Vxc_File& f) const;
};

#endif
