/*
 * Holds what the shape kinds share: the transform with its unit scale, its records, the drawing of
 * built faces and lines, and the output as ray-trace text, ray-trace binary or X mesh. An output
 * call has the kind build its faces through the virtual buildFaces and passes them to a mesh
 * writer, which writes them one by one and then deletes them. Textures come from the kept output
 * faces, matched to the built ones by index. The writers also remember the last usable normal
 * across calls, so the order of output can show in the result.
 */
#include "geometry/shape_def.h"

#include <bit>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "base/file.h"
#include "geometry/face_base.h"
#include "geometry/face_texture.h"
#include "geometry/number_text.h"
#include "geometry/point_list.h"
#include "geometry/x_materials.h"
#include "geometry/x_mesh_point.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"

using vx::Matrix4;
using vx::Vec3;

namespace vx {

Vxc_FaceBase** NewFaceArray(int32_t count) {
    // The entries start as null, so a half-filled array can be passed to DeleteFaces. A count of 0
    // still gets one entry, which leaves a null result to mean failure alone.
    auto* a = new (std::nothrow) Vxc_FaceBase*[static_cast<std::size_t>(count > 0 ? count : 1)]();
    if (!a) SetLastErrorCode(VXE_NOMEM);
    return a;
}

Vxc_PointList** NewPointListArray(int32_t count) {
    auto* a = new (std::nothrow) Vxc_PointList*[static_cast<std::size_t>(count > 0 ? count : 1)]();
    if (!a) SetLastErrorCode(VXE_NOMEM);
    return a;
}

// Deletes the faces and their array, then clears both of the caller's variables, so a second call
// does nothing. Null entries and a null array are accepted.
void DeleteFaces(uint16_t& count, Vxc_FaceBase**& faces) {
    if (faces)
        for (int32_t i = 0; i < count; ++i) delete faces[i];
    delete[] faces;
    faces = nullptr;
    count = 0;
}

void DeletePointLists(uint16_t& count, Vxc_PointList**& lists) {
    if (lists)
        for (int32_t i = 0; i < count; ++i) delete lists[i];
    delete[] lists;
    lists = nullptr;
    count = 0;
}

// The factor from lengths in the file's unit to lengths in the engine's: a file unit of 100 cm
// read into an engine unit of 1 cm gives 100. Without conversion, or with a unit number outside
// the table, lengths stay as they are.
float StreamUnitRatio(const Vxc_File& f) {
    if (!f.convertUnits()) return 1.0f;
    int32_t from = f.fileUnit(), to = EngineState.unit;
    if (from < 0 || from >= kUnitCount || to < 0 || to >= kUnitCount) return 1.0f;
    return UnitCentimetres[from] / UnitCentimetres[to];
}

}  // namespace vx

namespace {

// ---- the offset record of the transform ------------------------------------------

int32_t SaveTransform(Vxc_File& f, const Vxc_Offset& t) {
    // The same nine floats and two reserved words as in SaveTransformV8, here wrapped in a record
    // of their own.
    f.trace("Vxc_Offset::saveFile1");
    f.beginRecord(9);
    f.writeFloat3(t.position.x, t.position.y, t.position.z);
    f.writeFloat3(t.rotation.x, t.rotation.y, t.rotation.z);
    f.writeFloat3(t.size.x, t.size.y, t.size.z);
    f.writeInt32(-1);
    f.writeInt32(-1);
    f.endRecord(9);
    f.trace("Vxc_Offset::saveFile2");
    return f.status();
}

int32_t SaveTransformV8(Vxc_File& f, const Vxc_Offset& t) {
    f.writeFloat3(t.position.x, t.position.y, t.position.z);
    f.writeFloat3(t.rotation.x, t.rotation.y, t.rotation.z);
    f.writeFloat3(t.size.x, t.size.y, t.size.z);
    f.writeInt32(-1);
    return f.writeInt32(-1);
}

// A zero size component becomes 0.0001.
void FixZeroSize(Vxc_Offset& t) {
    // A zero scale factor would flatten the shape and leave its matrix without an inverse.
    // Negative sizes pass unchanged, while negative zero counts as zero.
    for (float* s : {&t.size.x, &t.size.y, &t.size.z})
        if (*s == 0.0f) *s = 0.0001f;
}

// Reads either form. `t` changes only when the three vectors were read.
int32_t LoadTransform(Vxc_File& f, Vxc_Offset& t) {
    Vxc_Offset in;
    int32_t reserved = 0;
    f.trace("Vxc_Offset::loadFile1");
    // The two syncRecord calls stand where saveFile opens and closes the record. The second one
    // runs after a failed read too.
    f.syncRecord(1);
    int32_t rc = f.readFloat3(in.position.x, in.position.y, in.position.z);
    if (rc >= 0) rc = f.readFloat3(in.rotation.x, in.rotation.y, in.rotation.z);
    if (rc >= 0) rc = f.readFloat3(in.size.x, in.size.y, in.size.z);
    if (rc >= 0) {
        FixZeroSize(in);
        t = in;
        // The reserved words are read only to move past them; the result returned is that of the
        // vectors.
        f.readInt32(reserved);
        f.readInt32(reserved);
    }
    f.syncRecord(1);
    f.trace("Vxc_Offset::loadFile2");
    return rc;
}

// A stored scale word is -1 (none) or a finite positive float.
bool ScaleWordValid(int32_t word) {
    // This test has to come first: as a float the bits of -1 are no number, so they would fail
    // below. For the same reason no real scale can be mistaken for the mark.
    if (word == -1) return true;
    const float s = std::bit_cast<float>(word);
    return std::isfinite(s) && s > 0.0f;
}

using vx::AppendFixed;
using vx::AppendInt;
using vx::AppendNumber;

inline bool IsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Texture coordinates as the renderers read them: u and 1 - v, each 0 when
// not finite or outside 1e-6 .. 1e6 in magnitude.
inline void OutputUV(const Vec3& t, float& u, float& v) {
    // The vertical direction is turned over: a stored 0.25 is written as 0.75.
    u = vx::SanitizeFloat(t.x);
    v = vx::SanitizeFloat(1.0f - t.y);
}

// The remembered normals and directions of the writers (process-wide, as a
// zero normal borrows the last one met, even from an earlier shape).
struct MeshMemory {
    // The last normal that was not zero, as the face gave it.
    Vec3 normal{0.0f, 0.0f, -1.0f};
    // The last transformed direction that had a length, kept before it is brought to length 1.
    Vec3 direction{0.0f, 0.0f, -1.0f};
};
MeshMemory g_textMemory;
// Text and binary output remember separately, so writing one form does not change what the other
// borrows.
MeshMemory g_binaryMemory;
Vec3 g_xNormal{0.0f, 0.0f, -1.0f};

// The triangles of a face's index view: a fan around the last vertex of
// every run of 3 or more vertices. Calls out(a, b, c) with 0-based vertex
// numbers; returns the triangle count.
template <class Out>
uint32_t ForEachTriangle(const Vxc_FaceBase& face, Out out) {
    // The view is a row of runs, each a length followed by that many vertex numbers. A run 4, a,
    // b, c, d gives the triangles (d, a, b) and (d, b, c); in general a run of n gives n - 2.
    uint32_t triangles = 0;
    int32_t total = face.indexCount();
    for (int32_t t = 0; t < total;) {
        int32_t len = face.indexAt(t);
        // With 4 entries in all and a first length of 7, the run is cut to the 3 numbers that are
        // there.
        if (t + len >= total) len = total - t - 1;  // a damaged view stops at its end
        if (len >= 3) {
            uint16_t last = face.indexAt(t + len);
            for (int32_t k = 0; k + 3 <= len; ++k) {
                out(last, face.indexAt(t + 1 + k), face.indexAt(t + 2 + k));
                ++triangles;
            }
        }
        t += len + 1;
    }
    return triangles;
}

uint32_t TriangleCount(const Vxc_FaceBase& face) {
    // Walks the face with a callback that does nothing. The formats put the count before the
    // triangles, and using the same walk keeps the two in step.
    return ForEachTriangle(face, [](uint16_t, uint16_t, uint16_t) {});
}

// Position p' = p M and unit direction of the normal for vertex j, with the
// writer's remembered normal and direction.
void RayVertex(const Vxc_FaceBase& face, int32_t j, const Matrix4& m, MeshMemory& mem, Vec3& pOut, Vec3& dOut) {
    Vec3 p = face.vertex(j);
    Vec3 n = face.normal(j);
    // A zero normal has no direction to offer, so the last one met stands in; any other is
    // remembered for later vertices.
    if (IsZero(n))
        n = mem.normal;
    else
        mem.normal = n;
    float len = vx::Vec3Length(p);
    // Far from the origin a step of length 1 would drown in the rounding of p + n. A point 1000
    // away gets a step of 1000; the length is taken out again below.
    if (len > 1.0f) n = n * len;
    Vec3 pw = vx::Vec3TransformByMatrix4(p, m);
    // Transforming both ends and subtracting cancels the translation, so only the turning and
    // scaling of the matrix reach the direction.
    Vec3 d = vx::Vec3TransformByMatrix4(p + n, m) - pw;
    float dl = vx::Vec3Length(d);
    if (dl > 0.0f)
        mem.direction = d;
    else
        d = mem.direction;
    // Measured again because d may now be the remembered direction, which was stored without unit
    // length.
    dl = vx::Vec3Length(d);
    if (dl != 1.0f && dl > 0.0f) d = d * (1.0f / dl);
    pOut = pw;
    dOut = d;
}

}  // namespace

// ---- construction -------------------------------------------------------------------

Vxc_ShapeDef::Vxc_ShapeDef() {
    // A new shape is a cube of the engine's base size, or of the grid interval when no positive
    // base size is set.
    float b = vx::EngineState.baseSize > 0.0f ? vx::EngineState.baseSize : vx::EngineState.gridInterval;
    transform.size = {b, b, b};
}

Vxc_ShapeDef::~Vxc_ShapeDef() = default;

// Carries over the transform, the culling flag and the unit scale only; output faces and output
// matrix stay those of the target.
void Vxc_ShapeDef::copyFrom(const Vxc_ShapeDef& o) {
    transform = o.transform;
    cullBackFaces = o.cullBackFaces;
    unitScale = o.unitScale;
}

// Folds the unit scale into the lengths: with scale 2 a position of (1, 0, 3) becomes (2, 0, 6)
// and the size doubles too, while the angles stay.
Vxc_Offset Vxc_ShapeDef::unitScaledTransform() const {
    Vxc_Offset t = transform;
    t.position = t.position * unitScale;
    t.size = t.size * unitScale;
    return t;
}

// ---- records -----------------------------------------------------------------------

int32_t Vxc_ShapeDef::saveFile(Vxc_File& f) {
    f.beginRecord(9);
    f.trace("Vxc_ShapeDef::saveFile1");
    SaveTransform(f, transform);
    // loadFile reads these four bytes as an integer word, so that it can tell the -1 of a
    // version-8 record from a scale.
    f.writeFloat(unitScale);
    f.writeInt32(-1);
    f.trace("Vxc_ShapeDef::saveFile2");
    f.beginRecord(11);
    // A second copy of the transform at a higher record level. Neither loadFile nor readPlainBase
    // takes values from it.
    SaveTransform(f, transform);
    f.endRecord(11);
    f.endRecord(9);
    return f.status();
}

int32_t Vxc_ShapeDef::saveFileV8(Vxc_File& f) {
    // This form has no place for a scale, so the lengths are written already scaled. The first -1
    // after them stands where loadFile expects the scale word and means none.
    SaveTransformV8(f, unitScaledTransform());
    f.writeInt32(-1);
    f.writeInt32(-1);
    return f.status();
}

int32_t Vxc_ShapeDef::loadFile(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_ShapeDef::loadFile1");
    int32_t rc = LoadTransform(f, transform);
    int32_t scaleWord = -1, reserved = 0;
    if (rc >= 0) rc = f.readInt32(scaleWord);
    if (rc >= 0) f.readInt32(reserved);
    f.trace("Vxc_ShapeDef::loadFile2");
    f.syncRecord(1);
    // Checked only after the closing sync, so the trace and the record calls are the same on
    // success and failure.
    if (rc < 0) return rc;
    if (!ScaleWordValid(scaleWord)) return vx::SetLastErrorCode(vx::VXE_DAMAGED);
    // unitScale changes only once the word has passed the test; the transform was already replaced
    // further up.
    takeScaleWord(scaleWord, f);
    return f.status();
}

// Without a stored scale and without conversion, unitScale keeps the value it had. A stored 2 with
// a unit ratio of 100 gives 200.
void Vxc_ShapeDef::takeScaleWord(int32_t word, const Vxc_File& f) {
    const float ratio = vx::StreamUnitRatio(f);
    if (word == -1) {
        // A version-8 record folded its scale into the lengths.
        if (f.convertUnits()) unitScale = ratio;
    } else {
        unitScale = std::bit_cast<float>(word) * ratio;
    }
}

bool Vxc_ShapeDef::readPlainBase(Vxc_File::Cursor& c, vx::PlainPrimitiveRecord& out) {
    // The base record and the offset record in it (three vectors, two
    // reserved words), the scale word and a reserved word; then the
    // level-11 copy of the offset, a record of a later version for this
    // reader, which the field behind it passes over with the base
    // record's end.
    int32_t w[13];
    // The layout fills 13 words: 0 to 8 the three vectors, 9 and 10 the offset's reserved words,
    // 11 the scale, 12 the last reserved word. The tests run from left to right, so w[11] is
    // looked at only after it was read, and out is left alone when any of them fails.
    if (!(c.sync() && c.layout<"KKWwwWwwWwwWWYWW">(w) && c.passNewerRecord() && c.sync()) || !ScaleWordValid(w[11]))
        return false;
    const auto f = [&](int i) { return std::bit_cast<float>(w[i]); };
    out.transform.position = {f(0), f(1), f(2)};
    out.transform.rotation = {f(3), f(4), f(5)};
    out.transform.size = {f(6), f(7), f(8)};
    // The same repair as in LoadTransform, so both ways of reading give the same transform.
    FixZeroSize(out.transform);
    out.scaleWord = w[11];
    return true;
}

// The second half of the plain read: readPlainBase fills only the record, and the shape changes
// here. The stream is needed just for its units.
void Vxc_ShapeDef::takePlainRecord(const vx::PlainPrimitiveRecord& r, const Vxc_File& f) {
    transform = r.transform;
    takeScaleWord(r.scaleWord, f);
}

// ---- drawing ---------------------------------------------------------------------------

void Vxc_ShapeDef::applyGlTransform() const {
    namespace gl = vx::gl;
    // The drawing transform: translate, turn about Z, Y, then X, scale.
    constexpr double kToGl = vx::kDegToRad * 180.0 / 3.14159265358979323846;
    const Vec3& r = transform.rotation;
    const Vec3& s = transform.size;
    Vec3 p = transform.position * unitScale;
    gl::Translatef(p.x, p.y, p.z);
    // Turning by -z about the negative axis is the same as turning by z about the positive one;
    // the X turn uses the same pair of signs. OpenGL applies the last call first, so a vertex is
    // scaled, turned about X, Y and Z, and then moved.
    gl::Rotatef(static_cast<float>(-r.z * kToGl), -0.0f, 0.0f, -1.0f);
    gl::Rotatef(static_cast<float>(r.y * kToGl), -0.0f, 1.0f, -0.0f);
    gl::Rotatef(static_cast<float>(-r.x * kToGl), -1.0f, 0.0f, -0.0f);
    gl::Scalef(s.x, s.y, s.z);
}

void Vxc_ShapeDef::drawFaces(uint16_t count, Vxc_FaceBase* const* faces, int32_t shapeTexture) const {
    // Leaves before the matrix is pushed, so that push and pop stay in balance.
    if (!faces) return;
    vx::gl::PushMatrix();
    applyGlTransform();
    for (int32_t i = 0; i < count; ++i) {
        if (!faces[i]) continue;
        // The calls with 0 and 1 enclose the fill of each face, so a face's texture binding has to
        // be handled within its own turn of the loop.
        faces[i]->bindForDraw(0, shapeTexture);
        faces[i]->drawFill();
        faces[i]->bindForDraw(1, shapeTexture);
    }
    vx::gl::PopMatrix();
}

// The fill without the bindForDraw calls, for callers that want the bare geometry.
void Vxc_ShapeDef::drawPlainFaces(uint16_t count, Vxc_FaceBase* const* faces) const {
    if (!faces) return;
    vx::gl::PushMatrix();
    applyGlTransform();
    for (int32_t i = 0; i < count; ++i)
        if (faces[i]) faces[i]->drawFill();
    vx::gl::PopMatrix();
}

void Vxc_ShapeDef::drawLines(uint16_t count, Vxc_PointList* const* lists) const {
    if (!lists) return;
    vx::gl::PushMatrix();
    applyGlTransform();
    for (int32_t i = 0; i < count; ++i)
        if (lists[i]) lists[i]->draw();
    vx::gl::PopMatrix();
}

// ---- outputs ------------------------------------------------------------------------------

struct Vxc_ShapeDef::FaceTexture {
    int32_t id = 0;                         // 1-based shading id, 0 untextured
    const Vxc_FaceBase* coords = nullptr;  // kept face with the coordinates
    bool textured() const { return id > 0; }
    Vec3 coord(int32_t j) const {
        // The kept face can have fewer vertices than the one just built; vertices beyond its end
        // get zero coordinates. Coordinates match by vertex number, so both faces need the same
        // vertex order.
        if (!coords || j >= coords->vertexCount()) return {0.0f, 0.0f, 0.0f};
        return coords->texCoord(j);
    }
};

const Vxc_FaceBase* Vxc_ShapeDef::keptFace(int32_t i) const {
    return (outputFaces && i >= 0 && i < outputFaceCount) ? outputFaces[i] : nullptr;
}

int32_t Vxc_ShapeDef::outputTexture(int32_t i, int32_t shapeTexture) const {
    const Vxc_FaceBase* kept = keptFace(i);
    // A kept texture of -1 means that the face follows the shape. Any other value wins, even a
    // further negative one, which outputShadingId then treats as no texture.
    return kept && kept->texture() != -1 ? kept->texture() : shapeTexture;
}

int32_t Vxc_ShapeDef::outputShadingId(int32_t i, int32_t shapeTexture) const {
    int32_t tex = outputTexture(i, shapeTexture);
    if (tex < 0) return 0;
    int32_t id = vx::TextureSeam().shadingId(tex);
    return id > 0 ? id : 0;
}

Vxc_ShapeDef::FaceTexture Vxc_ShapeDef::faceTexture(int32_t i, int32_t shapeTexture) const {
    FaceTexture ft;
    ft.id = outputShadingId(i, shapeTexture);
    // The coordinates are looked up only for a textured face, so an id of 0 goes with a null
    // coords.
    if (ft.id > 0) ft.coords = keptFace(i);
    return ft;
}

int32_t Vxc_ShapeDef::writeRayTraceText(Vxc_File& f, int32_t colour, int32_t texture, int32_t transparent) {
    uint16_t count = 0;
    Vxc_FaceBase** faces = nullptr;
    buildFaces(count, faces, unitScaledTransform());
    // A null array means that the build failed. The fallback code makes sure that the caller gets
    // an error even when none was recorded.
    if (!faces) return vx::g_lastErrorCode < 0 ? vx::g_lastErrorCode : vx::VXE_NOMEM;
    // The faces now belong to the mesh writer, which deletes them; they must not be used or
    // deleted here afterwards.
    return writeRayTextMesh(f, colour, texture, faces, count, transparent);
}

int32_t Vxc_ShapeDef::writeRayTraceBinary(Vxc_File& f, int32_t colour, int32_t texture, int32_t transparent) {
    uint16_t count = 0;
    Vxc_FaceBase** faces = nullptr;
    buildFaces(count, faces, unitScaledTransform());
    if (!faces) return vx::g_lastErrorCode < 0 ? vx::g_lastErrorCode : vx::VXE_NOMEM;
    return writeRayBinaryMesh(f, colour, texture, faces, count, transparent);
}

void Vxc_ShapeDef::registerTextures(int32_t shapeTexture) {
    uint16_t count = 0;
    Vxc_FaceBase** faces = nullptr;
    // The faces are built only to learn how many there are. outputTexture makes the same choice as
    // for the writers, so the textures registered are those they look up.
    buildFaces(count, faces, unitScaledTransform());
    if (!faces) return;
    for (int32_t i = 0; i < count; ++i) {
        int32_t tex = outputTexture(i, shapeTexture);
        if (tex >= 0) vx::TextureSeam().registerShading(tex);
    }
    vx::DeleteFaces(count, faces);
}

int32_t Vxc_ShapeDef::writeX(Vxc_File& f, int32_t colour, int32_t texture) {
    uint16_t count = 0;
    Vxc_FaceBase** faces = nullptr;
    // Uses the transform as stored, so the unit scale does not enter these coordinates as it does
    // in the ray-trace outputs.
    buildFaces(count, faces, transform);
    if (!faces) return vx::g_lastErrorCode < 0 ? vx::g_lastErrorCode : vx::VXE_NOMEM;
    return writeXMesh(f, colour, texture, faces, count);
}

int32_t Vxc_ShapeDef::writeRayTextMesh(Vxc_File& f, int32_t colour, int32_t texture, Vxc_FaceBase** faces,
                                       uint16_t count, int32_t transparent) {
    // The output matrix is optional; without it the points go out where buildFaces put them.
    Matrix4 m = outputMatrix ? *outputMatrix : vx::Matrix4Identity();
    int32_t rc = 0;
    std::string s;
    for (int32_t i = 0; i < count && rc >= 0; ++i) {
        const Vxc_FaceBase* face = faces[i];
        if (!face) continue;
        FaceTexture ft;
        // Materials count from 1 in the output: colour 4 becomes material 5.
        int32_t material = colour + 1;
        // A transparent shape uses one shared material and leaves ft empty, so its id is 0 and no
        // texture coordinates are written.
        if (transparent)
            material = vx::TextureSeam().transparentMaterial();
        else
            ft = faceTexture(i, texture);
        s.clear();
        s += "M ";
        AppendInt(s, material);
        s += ' ';
        AppendInt(s, ft.id);
        s += " 0\n";
        AppendInt(s, face->vertexCount());
        s += '\n';
        for (int32_t j = 0; j < face->vertexCount(); ++j) {
            Vec3 p, d;
            RayVertex(*face, j, m, g_textMemory, p, d);
            AppendNumber(s, p.x), s += ' ', AppendNumber(s, p.y), s += ' ', AppendNumber(s, p.z);
            s += "  ";
            AppendNumber(s, d.x), s += ' ', AppendNumber(s, d.y), s += ' ', AppendNumber(s, d.z);
            s += '\n';
            // Coordinate lines appear exactly when the texture id in the header is above 0, which
            // tells a reader whether to expect them.
            if (ft.textured()) {
                float u, v;
                OutputUV(ft.coord(j), u, v);
                AppendNumber(s, u), s += ' ', AppendNumber(s, v), s += '\n';
            }
        }
        AppendInt(s, TriangleCount(*face));
        s += '\n';
        ForEachTriangle(*face, [&s](uint16_t a, uint16_t b, uint16_t c) {
            // Vertex numbers count from 1 in this format, hence the + 1.
            AppendInt(s, a + 1), s += ' ', AppendInt(s, b + 1), s += ' ', AppendInt(s, c + 1), s += '\n';
        });
        rc = f.printText(s.c_str());
    }
    // Reached after a failed print as well, since an error only ends the loop.
    vx::DeleteFaces(count, faces);
    return rc < 0 ? rc : 0;
}

int32_t Vxc_ShapeDef::writeRayBinaryMesh(Vxc_File& f, int32_t colour, int32_t texture, Vxc_FaceBase** faces,
                                         uint16_t count, int32_t transparent) {
    Matrix4 m = outputMatrix ? *outputMatrix : vx::Matrix4Identity();
    for (int32_t i = 0; i < count && f.status() >= 0; ++i) {
        const Vxc_FaceBase* face = faces[i];
        if (!face) continue;
        FaceTexture ft;
        int32_t material = colour + 1;
        if (transparent)
            material = vx::TextureSeam().transparentMaterial();
        else
            ft = faceTexture(i, texture);
        const char tag = 'M';
        f.writeBytes(&tag, 1);
        // The same header values as in the text form, with the vertex count as the fourth.
        const int32_t head[4] = {material, ft.id, 0, face->vertexCount()};
        f.writeInt32s(head, 4);
        for (int32_t j = 0; j < face->vertexCount(); ++j) {
            Vec3 p, d;
            RayVertex(*face, j, m, g_binaryMemory, p, d);
            const float v6[6] = {p.x, p.y, p.z, d.x, d.y, d.z};
            // Each vertex takes six floats, or eight when the texture id in the header is above 0.
            f.writeFloats(v6, 6);
            if (ft.textured()) {
                float uv[2];
                OutputUV(ft.coord(j), uv[0], uv[1]);
                f.writeFloats(uv, 2);
            }
        }
        f.writeInt32(static_cast<int32_t>(TriangleCount(*face)));
        ForEachTriangle(*face, [&f](uint16_t a, uint16_t b, uint16_t c) {
            const int32_t tri[3] = {a + 1, b + 1, c + 1};
            f.writeInt32s(tri, 3);
        });
    }
    vx::DeleteFaces(count, faces);
    return f.status();
}

int32_t Vxc_ShapeDef::writeXMesh(Vxc_File& f, int32_t colour, int32_t texture, Vxc_FaceBase** faces,
                                 uint16_t count) {
    int32_t rc = 0;
    std::string s, tris;
    std::vector<vx::XMeshPoint> corners;
    for (int32_t i = 0; i < count && rc >= 0; ++i) {
        const Vxc_FaceBase* face = faces[i];
        if (!face) continue;
        FaceTexture ft = faceTexture(i, texture);
        int32_t n = face->vertexCount();
        corners.clear();
        for (int32_t j = 0; j < n; ++j) corners.emplace_back(face->vertex(j));
        // Triangles without area in the written numbers (two corners at one
        // place, or all three on one line) would reach readers as lines:
        // they are left out, and so is a face left without triangles.
        auto flat = [&](uint16_t a, uint16_t b, uint16_t c) {
            // A number past the last vertex has no corner to look up, so its triangle counts as
            // flat. This must be tested before corners is indexed.
            if (a >= n || b >= n || c >= n) return true;
            return vx::XMeshPoint::Flat(corners[a], corners[b], corners[c]);
        };
        uint32_t t = 0;
        // The count is needed before the first line is written, both as the header and to know
        // which triangle closes the list.
        ForEachTriangle(*face, [&](uint16_t a, uint16_t b, uint16_t c) { t += flat(a, b, c) ? 0 : 1; });
        // Skipped before its normals are read, so such a face does not change the remembered
        // normal.
        if (t == 0) continue;
        // The triangle lines, used by the mesh and by its normals.
        tris.clear();
        AppendInt(tris, t);
        tris += ";\n";
        uint32_t written = 0;
        ForEachTriangle(*face, [&](uint16_t a, uint16_t b, uint16_t c) {
            if (flat(a, b, c)) return;
            tris += "3;";
            AppendInt(tris, a), tris += ',', AppendInt(tris, b), tris += ',', AppendInt(tris, c);
            // The last entry of a list ends in two semicolons, the others in a semicolon and a
            // comma. Both passes use the same flat test, so written reaches t at the last triangle
            // kept.
            tris += ++written == t ? ";;\n" : ";,\n";
        });
        s.clear();
        s += "Mesh {\n";
        AppendInt(s, n);
        s += ";\n";
        // Every vertex is written, also one that no remaining triangle uses, so the numbers in
        // tris stay valid. They count from 0 here.
        for (int32_t j = 0; j < n; ++j) {
            s += corners[j].text();
            s += j + 1 == n ? ";;\n" : ";,\n";
        }
        s += tris;
        s += "MeshMaterialList {\n1;\n";
        AppendInt(s, t);
        s += ";\n";
        // One material serves the whole mesh, so each triangle refers to entry 0.
        for (uint32_t k = 0; k < t; ++k) s += k + 1 == t ? "0;;\n" : "0,\n";
        vx::AppendXMaterial(s, colour, ft.id);
        s += "}\nMeshNormals {\n";
        AppendInt(s, n);
        s += ";\n";
        for (int32_t j = 0; j < n; ++j) {
            Vec3 nv = face->normal(j);
            // The normal is remembered as the face gave it and brought to length 1 afterwards,
            // also when it is a borrowed one.
            if (IsZero(nv))
                nv = g_xNormal;
            else
                g_xNormal = nv;
            float len = vx::Vec3Length(nv);
            if (len != 1.0f && len > 0.0f) nv = nv * (1.0f / len);
            AppendFixed(s, nv.x), s += ';', AppendFixed(s, nv.y), s += ';', AppendFixed(s, nv.z);
            s += j + 1 == n ? ";;\n" : ";,\n";
        }
        // There is one normal for each vertex, under the same number, so the triangle lines can be
        // used again unchanged.
        s += tris;
        s += "}\nMeshTextureCoords {\n";
        AppendInt(s, n);
        s += ";\n";
        for (int32_t j = 0; j < n; ++j) {
            float u = 0.0f, v = 0.0f;
            // A face without texture still writes a pair of zeros for each vertex, as the list has
            // announced n entries.
            if (ft.textured()) OutputUV(ft.coord(j), u, v);
            AppendFixed(s, u), s += ';', AppendFixed(s, v);
            s += j + 1 == n ? ";;\n" : ";\n";
        }
        s += "}\n}\n";
        rc = f.printText(s.c_str());
    }
    vx::DeleteFaces(count, faces);
    return rc < 0 ? rc : 0;
}
