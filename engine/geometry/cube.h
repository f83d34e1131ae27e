// Vxc_Cube - the box, shape kind 2: the unit cube -0.5..0.5 stretched by
// the size of its transform, so its width, depth and height are its size.
// It has no parameters of its own.
//
// It builds six named quadrilateral faces ("上面" top, "底面" bottom, "左面"
// left, "右面" right, "前面" front, "後面" back), each counter-clockwise seen
// from outside, and two outline lists (the top and bottom loops, the four
// vertical edges). It writes its own triangle records ("S") into the
// ray-trace files and one mesh for the whole box into DirectX files; VRML
// writes it as a native box node.
#ifndef VX_GEOMETRY_CUBE_H
#define VX_GEOMETRY_CUBE_H

#include "geometry/shape_def.h"

class Vxc_Cube : public Vxc_ShapeDef {
public:
    static constexpr int32_t kTypeId = 2;
    static constexpr int32_t kFaceCount = 6;

    // Corner c of the unit cube: x = +0.5 when bit 0 is set (else -0.5),
    // y from bit 1, z from bit 2.
    static vx::Vec3 unitCorner(int32_t c);
    // Corners of face i (0..5) in drawing order, its unit normal and name.
    static const int32_t kFaceCorners[kFaceCount][4];
    static const vx::Vec3 kFaceNormals[kFaceCount];
    static const char* faceName(int32_t i);

    Vxc_Cube() = default;
    ~Vxc_Cube() override;

    int32_t typeId() const override { return kTypeId; }
    // A new box with this one's transform, flags and unit scale; null after -16.
    Vxc_ShapeDef* clone() const override;
    void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, vx::PrimitiveTransform t) override;
    void buildLines(uint16_t& count, Vxc_PointList**& lists, vx::PrimitiveTransform t) override;
    bool buildPacked(vx::PackedBuilder& out, vx::PrimitiveTransform t) override;
    int32_t facesBuiltAside() const override;
    std::size_t blockBytesBuiltAside() const override;
    // The base record and two reserved words -1 (level 9 / version 8).
    int32_t saveFileV8(Vxc_File& f) override;
    int32_t saveFile(Vxc_File& f) override;
    int32_t loadFile(Vxc_File& f) override;
    // The record as loadFile reads it, through a cursor (a PlainRecordReader).
    static bool readPlainRecord(Vxc_File::Cursor& c, vx::PlainPrimitiveRecord& out);
    // A native box node.
    int32_t vrmlGeometryKind() const override { return 2; }
    // Two "S" triangle records per face (text and binary form).
    int32_t writeRayTraceText(Vxc_File& f, int32_t colour, int32_t texture, int32_t transparent) override;
    int32_t writeRayTraceBinary(Vxc_File& f, int32_t colour, int32_t texture, int32_t transparent) override;
    // One DirectX mesh for the whole box.
    int32_t writeX(Vxc_File& f, int32_t colour, int32_t texture) override;

private:
    Vxc_Cube(const Vxc_Cube&) = default;
    struct Triangle;
    int32_t writeTriangles(Vxc_File& f, int32_t colour, int32_t texture, int32_t transparent, bool binary);
};

#endif
