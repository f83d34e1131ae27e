// Vxc_Pull - the extrusion, shape kind 7: a flat outline in the local X-Y
// plane pulled along local Z from -0.5 to +0.5 into a prism-like solid or an
// open band, optionally closed at both ends by triangulated caps.
//
// The outline is normalised to a 1 x 1 bounding box (not moved), so size.x
// and size.y give its width and depth and size.z the height. Faces: the
// side "側面" (one quadrilateral per outline segment; an open outline has no
// segment back to its first point), then with the section switch on and
// more than two points the caps "底面" (bottom) and "上面" (top). An outline
// drawn counter-clockwise faces outwards. The first build compacts the
// stored outline for good (repeated points dropped).
#ifndef VX_GEOMETRY_PULL_H
#define VX_GEOMETRY_PULL_H

#include <vector>

#include "geometry/flagged_outline.h"
#include "geometry/shape_def.h"

class Vxc_Pull : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 7;

    // A diamond (0, -0.5), (0.5, 0), (0, 0.5), (-0.5, 0), flags 0, no caps.
    Vxc_Pull();
    ~Vxc_Pull() override;

    int32_t typeId() const override { return kTypeId; }
    // A new extrusion with every field, the outline deep-copied; null after -16.
    Vxc_ShapeDef* clone() const override;
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    // The base record, the outline (count, points, flags), the section
    // switch and two reserved words -1.
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    int32_t loadFile(Vxc_File& f) override;
    // 1 open face sets without caps, else 0.
    int32_t vrmlGeometryKind() const override { return sectionSwitch == 0 ? 1 : 0; }

    // Replaces the outline by copies (nothing is validated). 0 or -16.
    int32_t setOutline(int32_t count, const vx::OutlinePoint* points, const int32_t* flags);
    vx::FlaggedOutlineRef outline() { return {outlineCount, outlinePoints, outlineFlags}; }

    int32_t sectionSwitch = 0;
    int32_t outlineCount = 0;
    std::vector<vx::OutlinePoint> outlinePoints;
    std::vector<int32_t> outlineFlags;

private:
    Vxc_Pull(const Vxc_Pull&) = default;
    int32_t saveFields(Vxc_File& f);
};

#endif
