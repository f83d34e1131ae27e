// Vxc_Pole - the prism, shape kind 4: a regular prism of 3 to 100 sides
// about z, inscribed in the unit box with a corner on +x, which the top
// ratio narrows into a frustum or (ratio 0) a pyramid. Every side is one
// flat facet with its own normal; the cap switch adds the top and bottom
// polygons.
#ifndef VX_GEOMETRY_POLE_H
#define VX_GEOMETRY_POLE_H

#include "geometry/shape_def.h"

class Vxc_Pole : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 4;
    static constexpr int32_t kMinSides = 3;
    static constexpr int32_t kMaxSides = 100;

    Vxc_Pole() = default;
    ~Vxc_Pole() override;

    // 0..1 (0 or less, and a value that is no number, give 0).
    void setTopRatio(float ratio);
    // 3..100.
    void setSides(int32_t sides);

    int32_t typeId() const override { return kTypeId; }
    Vxc_ShapeDef* clone() const override;
    // "側面" (one flat run per side), then with the cap switch "上面" (not
    // for a pyramid) and "底面".
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    // One face list: the rims and the vertical edges.
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    // The base record, sides, top ratio, cap switch and two reserved words -1.
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    int32_t loadFile(Vxc_File& f) override;
    // Face sets of a closed solid with the caps, of an open surface without.
    int32_t vrmlGeometryKind() const override { return capSwitch != 0 ? 0 : 1; }

    float topRatio = 1.0f;
    int32_t sides = 8;
    int32_t capSwitch = 0;

private:
    Vxc_Pole(const Vxc_Pole&) = default;
    int32_t writeFields(Vxc_File& f) const;
};

#endif
