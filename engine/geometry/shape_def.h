// Vxc_ShapeDef - the primitive base: the placement and the shared
// operations of the twelve primitive kinds (box, polygon patch, sphere, ...).
//
// A kind builds its faces (Vxc_FaceMesh / Vxc_StripFace) and outline point
// lists (Vxc_FaceList / Vxc_SegmentList) for a given transform, writes its
// record, and writes its geometry into the ray-trace and DirectX outputs.
// The base holds the transform and the unit scale, writes and reads the
// base record, draws built geometry, and offers the mesh writers that read
// every face through its index view.
//
// Build contract: buildFaces / buildLines set the count and an array made
// with NewFaceArray / NewPointListArray whose objects the caller owns; free
// them with DeleteFaces / DeletePointLists. A local point p is placed at
// (p * size) R + position with R = MakeRotationMatrix(rotation)
// (localToParent); normals are turned by R only. On -16 a build leaves a
// null array and count 0.
#ifndef VX_GEOMETRY_SHAPE_DEF_H
#define VX_GEOMETRY_SHAPE_DEF_H

#include <cstdint>

#include "base/block_pool.h"
#include "base/file.h"
#include "geometry/matrix.h"
#include "geometry/object.h"
#include "geometry/offset.h"

class Vxc_FaceBase;
namespace vx {
class PackedBuilder;
}  // namespace vx
class Vxc_PointList;
class Vxc_VrmlFile;

namespace vx {

// The placement of a primitive is an offset (position, rotation in degrees
// about X, then Y, then Z, size); its records are those of the offset
// record (level 9: three vectors and two reserved words -1).
using PrimitiveTransform = Vxc_Offset;

// Arrays of built objects; null after reporting -16.
Vxc_FaceBase** NewFaceArray(int32_t count);
Vxc_PointList** NewPointListArray(int32_t count);
// Deletes every object and the array; sets the pointer null and the count 0.
void DeleteFaces(uint16_t& count, Vxc_FaceBase**& faces);
void DeletePointLists(uint16_t& count, Vxc_PointList**& lists);

// Factor from lengths in the stream's file unit to the current unit: 1
// unless the stream converts units.
float StreamUnitRatio(const Vxc_File& f);

// What a primitive's record of the usual layout gives a loader that reads
// it through a cursor (Vxc_File::Cursor): the transform (a zero size
// component already 0.0001) and the stored scale word (-1: none).
struct PlainPrimitiveRecord {
    Vxc_Offset transform;
    int32_t scaleWord = -1;
};

}  // namespace vx

// Primitives come and go by the thousand (a scene read, a scene cleared):
// every kind's are kept in the block pool.
class Vxc_ShapeDef : public Vxc_Object, public vx::PooledObject {
public:
    // Transform: position 0, rotation 0, size b on every axis, b the base
    // size when positive, else the grid interval.
    Vxc_ShapeDef();
    ~Vxc_ShapeDef() override;

    // ---- virtual operations ------------------------------------------------
    // Shape kind 0..11.
    virtual int32_t typeId() const = 0;
    // Copies the transform, cullBackFaces and unitScale.
    virtual void copyFrom(const Vxc_ShapeDef& o);
    // A new primitive of the same kind with every field; null after -16.
    virtual Vxc_ShapeDef* clone() const = 0;
    virtual void buildFaces(uint16_t& count, Vxc_FaceBase**& faces, Vxc_Offset t) = 0;
    virtual void buildLines(uint16_t& count, Vxc_PointList**& lists, Vxc_Offset t) = 0;
    // What buildFaces and buildLines build, handed straight to a packed
    // block (geometry/packed_geometry.h) without an object per face, the
    // points scaled by unitScale about t's position as a shape's rebuild
    // scales a build: true when done (the builder begun anew). False for a
    // kind that builds objects only, or when the builder failed (the caller
    // then builds objects).
    virtual bool buildPacked(vx::PackedBuilder&, Vxc_Offset) { return false; }
    // When buildPacked may run now on another thread (with a builder set
    // aside, see PackedBuilder::setAside) while this thread goes on: the
    // number of faces every build gives whatever the values (a loader reads
    // on with it). -1 when it may not.
    virtual int32_t facesBuiltAside() const { return -1; }
    // The bytes of the block every such build makes (0: not known before),
    // so that the thread that hands the build over can take its memory.
    virtual std::size_t blockBytesBuiltAside() const { return 0; }
    // Version 8: position and size times unitScale, rotation, -1 x 4.
    virtual int32_t saveFileV8(Vxc_File& f);
    // The base record (a level-9 record with the transform, unitScale, a
    // reserved word and the level-11 copy of the transform).
    virtual int32_t saveFile(Vxc_File& f);
    // Reads the base record of either version and converts units.
    virtual int32_t loadFile(Vxc_File& f);
    // The base record as loadFile reads it, through a cursor: false when
    // anything is unusual (a damaged scale word too), which loadFile then
    // reads and reports.
    static bool readPlainBase(Vxc_File::Cursor& c, vx::PlainPrimitiveRecord& out);
    // Takes a record read by the kind's PlainRecordReader as loadFile takes
    // the same record: the transform, and the unit scale with f's units.
    void takePlainRecord(const vx::PlainPrimitiveRecord& r, const Vxc_File& f);
    // 0 face sets of a closed solid, 1 of an open surface, 2 native node, 3 native cone.
    virtual int32_t vrmlGeometryKind() const { return 0; }
    // The transform's VRML fields, position and size times unitScale.
    virtual void writeVrmlTransform(Vxc_VrmlFile& f) const;
    // Faces built with the unit-scaled transform, as mesh records.
    virtual int32_t writeRayTraceText(Vxc_File& f, int32_t colour, int32_t texture, int32_t transparent);
    virtual int32_t writeRayTraceBinary(Vxc_File& f, int32_t colour, int32_t texture, int32_t transparent);
    // Enters the texture of every face (own, else the shape's) in the
    // texture shading list.
    virtual void registerTextures(int32_t shapeTexture);
    // One DirectX Mesh per face; deletes the faces and the array.
    virtual int32_t writeXMesh(Vxc_File& f, int32_t colour, int32_t texture, Vxc_FaceBase** faces, uint16_t count);
    // Faces built with the stored transform (no unit scale), then writeXMesh.
    virtual int32_t writeX(Vxc_File& f, int32_t colour, int32_t texture);

    // ---- plain operations ----------------------------------------------------
    void makeFaces(uint16_t& count, Vxc_FaceBase**& faces) { buildFaces(count, faces, transform); }
    void makeLines(uint16_t& count, Vxc_PointList**& lists) { buildLines(count, lists, transform); }
    // Draws faces / outlines built in the local frame under the transform
    // (position times unitScale; the vertices carry the scale already).
    void drawFaces(uint16_t count, Vxc_FaceBase* const* faces, int32_t shapeTexture) const;
    // The same without texture calls (untextured faces; the caller set the
    // texture state).
    void drawPlainFaces(uint16_t count, Vxc_FaceBase* const* faces) const;
    void drawLines(uint16_t count, Vxc_PointList* const* lists) const;
    static vx::Vec3 localToParent(const vx::Vec3& p, const Vxc_Offset& t, const vx::Matrix3& r) {
        return vx::Vec3RotateByMatrix(vx::Vec3Scale(p, t.size), r) + t.position;
    }
    // The transform with position and size times unitScale.
    Vxc_Offset unitScaledTransform() const;
    // "M" records of the text / binary ray-trace file, one per face; both
    // delete the faces and the array.
    int32_t writeRayTextMesh(Vxc_File& f, int32_t colour, int32_t texture, Vxc_FaceBase** faces, uint16_t count,
                             int32_t transparent);
    int32_t writeRayBinaryMesh(Vxc_File& f, int32_t colour, int32_t texture, Vxc_FaceBase** faces, uint16_t count,
                               int32_t transparent);

    // ---- fields ----------------------------------------------------------------
    Vxc_Offset transform;
    int32_t cullBackFaces = 0;
    // Borrowed from the owning shape for one output call: its kept faces
    // (own textures and coordinates) and how many there are.
    Vxc_FaceBase* const* outputFaces = nullptr;
    int32_t outputFaceCount = 0;
    // Borrowed world matrix of an output call; null means identity.
    const vx::Matrix4* outputMatrix = nullptr;
    int32_t hasTransparentTexture = 0;
    float unitScale = 1.0f;

protected:
    Vxc_ShapeDef(const Vxc_ShapeDef&) = default;

    // Kept face i of the output call, or null.
    const Vxc_FaceBase* keptFace(int32_t i) const;
    // The texture of face i in an output: the kept face's own texture when
    // it is not -1, else the shape's; negative for none.
    int32_t outputTexture(int32_t i, int32_t shapeTexture) const;
    // 1-based id of that texture in the texture shading list; 0 when there
    // is none or it is not listed.
    int32_t outputShadingId(int32_t i, int32_t shapeTexture) const;

private:
    struct FaceTexture;
    FaceTexture faceTexture(int32_t i, int32_t shapeTexture) const;
    void applyGlTransform() const;
    // The unit scale from a valid stored scale word and the stream's units.
    void takeScaleWord(int32_t word, const Vxc_File& f);
};

#endif
