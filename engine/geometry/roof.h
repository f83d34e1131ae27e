// Vxc_Roof - the roof, shape kind 10, filling its unit box:
// - type 0, the hip roof: four planes rising from the base rectangle to a
//   top rectangle of W x H (fractions of the width and depth), and a bottom
//   face; W = H = 0 is a pyramid, one of them 0 a ridge roof, both positive
//   leave the top open;
// - any other type, the gable roof: two slabs of the given thickness rising
//   from two opposite eaves to the ridge, along x (direction switch 0) or y,
//   with an open gap of H (or W) along the ridge.
// The roof is an open surface: it never culls back faces. Its values are
// stored unchanged; only the gable's thickness is limited while building.
#ifndef VX_GEOMETRY_ROOF_H
#define VX_GEOMETRY_ROOF_H

#include "geometry/shape_def.h"

class Vxc_Roof : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 10;
    enum : int32_t { kHip = 0, kGable = 1 };

    Vxc_Roof() = default;
    ~Vxc_Roof() override;

    int32_t typeId() const override { return kTypeId; }
    Vxc_ShapeDef* clone() const override;
    // Hip: "手前屋根", "右屋根", "奥屋根", "左屋根", "屋根底面". Gable:
    // "手前屋根上面", "奥屋根上面", "手前屋根下面", "奥屋根下面",
    // "手前屋根側面", "奥屋根側面".
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    // A face list of loops (hip) or end profiles (gable) and a segment list.
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    // The base record, the roof type, W, H, thickness, the direction switch
    // and two reserved words -1.
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    int32_t loadFile(Vxc_File& f) override;
    int32_t vrmlGeometryKind() const override { return 1; }

    int32_t roofType = kHip;
    float width = 0.0f;   // W
    float depth = 0.0f;   // H
    float thickness = 0.05f;
    int32_t directionSwitch = 0;

private:
    Vxc_Roof(const Vxc_Roof&) = default;
    int32_t writeFields(Vxc_File& f) const;
};

#endif
