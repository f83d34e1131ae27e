// Vxc_Wall - the wall, shape kind 9: a straight slab whose length,
// thickness and height are the size (local x along the wall from its left
// end, y across it from the inner face -0.5 to the outer face +0.5, z up),
// with at most one rectangular opening cut through it: a door, which
// reaches the bottom, or a window. The opening is given in fractions of the
// wall's length and height. The section faces (bottom, top, ends) can be
// left open; the inner-offset switch shortens the inner face by the
// thickness at both ends, which mitres the ends.
//
// The faces are "内側" (the inner face and the reveals of the opening),
// "外側" and, with the section switch, "断面"; the outline is one segment
// list.
#ifndef VX_GEOMETRY_WALL_H
#define VX_GEOMETRY_WALL_H

#include "geometry/shape_def.h"

class Vxc_Wall : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 9;
    enum : int32_t { kNoOpening = 0, kDoor = 1, kWindow = 2 };

    Vxc_Wall() = default;
    ~Vxc_Wall() override;

    // Brings the stored opening inside the wall, written back into the
    // fields: every fraction 0 or more (a value that is no number gives 0),
    // then W <= 1, L <= 1 - W, H <= 1, D <= 1 - H, L <= 1, W <= 1 - L,
    // D <= 1, H <= 1 - D.
    void clampOpening();

    int32_t typeId() const override { return kTypeId; }
    Vxc_ShapeDef* clone() const override;
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    // The base record, the opening type, W, H, L, D, the section switch and
    // the inner-offset switch. Records before format version 6 held the
    // opening as lengths; they are turned into fractions of the size.
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    int32_t loadFile(Vxc_File& f) override;
    int32_t vrmlGeometryKind() const override { return sectionSwitch == 0 ? 1 : 0; }

    int32_t openingType = kNoOpening;
    float openingWidth = 0.0f;   // W, of the length
    float openingHeight = 0.0f;  // H, of the height
    float openingLeft = 0.0f;    // L, of the length, from the left end
    float openingSill = 0.0f;    // D, of the height, windows only
    int32_t sectionSwitch = 1;
    int32_t innerOffsetSwitch = 0;

private:
    Vxc_Wall(const Vxc_Wall&) = default;
    int32_t writeFields(Vxc_File& f) const;
};

#endif
