// Vxc_Sphere - the sphere (shape kind 1): an ellipsoid whose diameters are
// the transform's size, optionally cut to a band of latitudes and a sector
// of longitudes, whose cuts a section switch closes with flat faces (the
// caps "上面" and "底面", the cut faces "始点側断面" and "終点側断面").
//
// Unit frame: p(lat, lon) = 0.5 (cos lat cos lon, cos lat sin lon, sin lat),
// angles in degrees. A complete sphere (latitudes -90..90, a full turn of
// longitude) has nothing to close: its builds ignore the section switch,
// which keeps its stored value.
#ifndef VX_GEOMETRY_SPHERE_H
#define VX_GEOMETRY_SPHERE_H

#include "geometry/shape_def.h"

class Vxc_Sphere : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 1;
    static constexpr int32_t kMinDivisions = 2;
    static constexpr int32_t kMaxLatitudeDivisions = 50;
    static constexpr int32_t kMaxLongitudeDivisions = 80;

    Vxc_Sphere() = default;
    ~Vxc_Sphere() override;

    int32_t typeId() const override { return kTypeId; }
    Vxc_ShapeDef* clone() const override;
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    // The base record, the divisions (latitude first), upper, lower, start,
    // end and the section switch.
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    int32_t loadFile(Vxc_File& f) override;
    // 2 a native sphere (complete, 8 and 16 divisions); else 1 open, 0 closed.
    int32_t vrmlGeometryKind() const override;

    // which 0: latitude divisions (2..50), 1: longitude divisions (2..80).
    void setDivisions(int32_t which, int32_t value);
    // Upper = the larger, lower = the smaller of a and b, each kept within
    // -90..90 (a band beyond a pole becomes a pole).
    void setLatitudeRange(float a, float b);
    // Normalised as every angle range of the primitives.
    void setLongitudeRange(float start, float end);
    void setSection(int32_t on) { sectionSwitch = on; }

    bool complete() const { return upper == 90.0f && lower == -90.0f && end - start == 360.0f; }
    // The switch as a build reads it: 0 for a complete sphere.
    int32_t effectiveSection() const { return complete() ? 0 : sectionSwitch; }

    int32_t latitudeDivisions = 8;
    int32_t longitudeDivisions = 16;
    float upper = 90.0f;
    float lower = -90.0f;
    float start = 0.0f;
    float end = 360.0f;
    int32_t sectionSwitch = 0;

private:
    void writeFields(Vxc_File& f) const;
};

#endif
