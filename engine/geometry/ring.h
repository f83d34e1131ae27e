// Vxc_Ring - the ring, shape kind 5: a torus about z whose tube has an
// elliptic cross-section filling the unit height, with a hole set by the
// inner ratio. The tube range keeps part of the cross-section, the axis
// range a sector of the turn; with the section switch the cuts are closed
// by the cut face "断面" (a flat, cylindrical or conical band along the
// chord of the tube cut) and the two section faces at the axis cuts.
//
// A point of tube angle θ and axis angle φ (degrees) lies at radius
// ρ(θ) = 0.5 - 0.25 (1 - inner)(1 + cos θ) and height 0.5 sin θ; θ = 0 is
// the edge of the hole, 90 the top, 180 the outer equator.
#ifndef VX_GEOMETRY_RING_H
#define VX_GEOMETRY_RING_H

#include "geometry/shape_def.h"

class Vxc_Ring : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 5;
    static constexpr float kMaxInner = 0.99f;
    static constexpr int32_t kMinDivisions = 2;
    static constexpr int32_t kMaxTubeDivisions = 40;
    static constexpr int32_t kMaxAxisDivisions = 80;

    // The base's default transform, flattened to a quarter of the size in z.
    Vxc_Ring();
    ~Vxc_Ring() override;

    // 0..0.99 (0 or less, and a value that is no number, give 0).
    void setInnerRatio(float ratio);
    // which 0: tube divisions 2..40; which 1: axis divisions 2..80.
    void setDivisions(int32_t which, int32_t value);
    // The tube range (1) and the axis range (2), normalised; a range that
    // is not finite leaves the stored one.
    void setAngleRange1(float start, float end);
    void setAngleRange2(float start, float end);

    // Both ranges span a full turn.
    bool isComplete() const;
    // The section switch a build follows: the stored one, except that a
    // complete ring has nothing to close.
    int32_t effectiveSectionSwitch() const { return sectionSwitch != 0 && !isComplete() ? sectionSwitch : 0; }

    int32_t typeId() const override { return kTypeId; }
    Vxc_ShapeDef* clone() const override;
    // "側面", then with the section switch "断面" (partial tube range),
    // "始点側断面" and "終点側断面" (partial axis range).
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    // One face list: circles about the axis, tube sections, cut chords.
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    // The base record, inner ratio, tube and axis divisions, the four
    // angles, the section switch and two reserved words -1.
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    int32_t loadFile(Vxc_File& f) override;
    // Face sets of a closed solid when the cuts are closed, else of an open
    // surface (a complete ring included).
    int32_t vrmlGeometryKind() const override { return effectiveSectionSwitch() != 0 ? 0 : 1; }

    // Unit-frame point and lateral normal at tube angle theta, axis angle phi.
    vx::Vec3 unitPoint(float theta, float phi) const;
    vx::Vec3 unitNormal(float theta, float phi) const;

    float innerRatio = 0.5f;
    int32_t tubeDivisions = 8;
    int32_t axisDivisions = 16;
    float tubeStart = 0.0f;
    float tubeEnd = 360.0f;
    float axisStart = 0.0f;
    float axisEnd = 360.0f;
    int32_t sectionSwitch = 0;

private:
    Vxc_Ring(const Vxc_Ring&) = default;
    int32_t writeFields(Vxc_File& f) const;
};

#endif
