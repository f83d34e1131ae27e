/*
 * Turns a unit box centred on the origin into faces, outline lines and file output. Tables of
 * corner numbers and normals describe the shape, and a UnitFrame places them under a transform.
 * buildFaces and buildLines make separate objects, while buildPacked writes the same content
 * through a builder and can reuse the layout kept from an earlier box. The ray-trace and DirectX
 * writers build temporary faces with buildFaces, take texture coordinates from the kept faces, and
 * delete the temporary ones when done. The record methods put two reserved words behind the base
 * class data.
 */
#include "geometry/cube.h"

#include <new>
#include <string>
#include <vector>

#include "base/file.h"
#include "geometry/face_list.h"
#include "geometry/face_texture.h"
#include "geometry/number_text.h"
#include "geometry/packed_geometry.h"
#include "geometry/primitive_frame.h"
#include "geometry/segment_list.h"
#include "geometry/strip_face.h"
#include "geometry/x_materials.h"
#include "geometry/x_mesh_point.h"
#include "platform/cp932.h"
#include "platform/never_destroyed.h"

using vx::AppendFixed;
using vx::AppendInt;
using vx::AppendNumber;
using vx::PrimitiveTransform;
using vx::Vec3;

// Corner numbers as unitCorner decodes them. Each row runs counterclockwise seen from outside, so
// its winding agrees with the same row of kFaceNormals: the top goes 4, 5, 7, which turns from +x
// to +y and so faces +z. The row order is also the face index used for names, textures and
// normals.
const int32_t Vxc_Cube::kFaceCorners[kFaceCount][4] = {
    {4, 5, 7, 6},  // top
    {0, 2, 3, 1},  // bottom
    {0, 4, 6, 2},  // left
    {1, 3, 7, 5},  // right
    {0, 1, 5, 4},  // front
    {3, 2, 6, 7},  // back
};

const Vec3 Vxc_Cube::kFaceNormals[kFaceCount] = {
    {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
};

// The bits of c choose the side on each axis: 1 for x, 2 for y, 4 for z. Corner 5 (binary 101) is
// (0.5, -0.5, 0.5). Adding 4 to a corner below 4 gives the one straight above it, which the edge
// lists rely on.
Vec3 Vxc_Cube::unitCorner(int32_t c) {
    return {(c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f};
}

const char* Vxc_Cube::faceName(int32_t i) {
    static const std::string names[kFaceCount] = {vx::Sjis("上面"), vx::Sjis("底面"), vx::Sjis("左面"),
                                                  vx::Sjis("右面"), vx::Sjis("前面"), vx::Sjis("後面")};
    // The strings are static, so the returned pointer stays valid after the call; an index out of
    // range gives an empty text, not null.
    return i >= 0 && i < kFaceCount ? names[i].c_str() : "";
}

Vxc_Cube::~Vxc_Cube() = default;

Vxc_ShapeDef* Vxc_Cube::clone() const {
    auto* copy = new (std::nothrow) Vxc_Cube();
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    copy->copyFrom(*this);
    copy->hasTransparentTexture = hasTransparentTexture;
    return copy;
}

// ---- geometry ---------------------------------------------------------------------------

void Vxc_Cube::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    // Both outputs are cleared first, because writeTriangles and writeX recognise a failed build
    // by a null face array.
    count = 0;
    faces = nullptr;
    const vx::UnitFrame frame(t);
    vx::FaceArray out(kFaceCount);
    for (int32_t i = 0; i < kFaceCount && out.ok(); ++i) {
        Vxc_StripFace* face = out.make<Vxc_StripFace>(uint16_t{4}, uint16_t{1});
        if (!face) break;
        face->setName(faceName(i));
        if (!out.check(face->beginRun())) break;
        const Vec3 normal = frame.flatNormal(kFaceNormals[i]);
        // The four corners share one normal, which keeps the face flat. The break below leaves
        // only this inner loop; the out.ok() test of the outer loop ends the build.
        for (int32_t c : kFaceCorners[i])
            if (!out.check(face->addVertexN(frame.point(unitCorner(c)), normal))) break;
        out.check(face->shrink());
    }
    if (out.finish(count, faces) < 0) return;
    cullBackFaces = vx::ClosedFlag(true, hasTransparentTexture);
}

// Gives two lists: the closed outlines of top and bottom, and the four upright edges as separate
// segments. Together they draw each of the twelve edges once.
void Vxc_Cube::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    count = 0;
    lists = nullptr;
    const vx::UnitFrame frame(t);
    Vec3 corner[8];
    for (int32_t c = 0; c < 8; ++c) corner[c] = frame.point(unitCorner(c));
    auto add = [](vx::PointListArray& out, Vxc_PointList* list, const Vec3& p) {
        return out.check(list->addPoint(p.x, p.y, p.z));
    };

    vx::PointListArray out(2);
    if (Vxc_FaceList* loops = out.make<Vxc_FaceList>(uint16_t{10}, uint16_t{2})) {
        // The first corner is repeated at the end to close the outline, hence five points per loop
        // and room for ten in all.
        static const int32_t kLoops[2][5] = {{4, 5, 7, 6, 4}, {0, 2, 3, 1, 0}};
        for (const auto& loop : kLoops) {
            if (!out.check(loops->beginPolyline())) break;
            for (int32_t c : loop)
                if (!add(out, loops, corner[c])) break;
        }
        out.check(loops->shrink());
    }
    if (Vxc_SegmentList* edges = out.make<Vxc_SegmentList>(uint16_t{8})) {
        // Corners i and i + 4 differ only in z, so the pairs are 0-4, 1-5, 2-6 and 3-7. The &&
        // skips the second point when the first could not be added.
        for (int32_t i = 0; i < 4 && out.ok(); ++i) add(out, edges, corner[i]) && add(out, edges, corner[i + 4]);
        out.check(edges->shrink());
    }
    out.finish(count, lists);
}

namespace {

// The numbers of the faces' names, taken once (null when the name table is
// full).
const uint16_t* CubeNameIds() {
    static uint16_t ids[Vxc_Cube::kFaceCount];
    // The lambda runs on the first call only and its result is kept, failure included: after one
    // failed attempt each later call returns null, and buildPacked keeps returning false.
    static const bool named = [] {
        for (int32_t i = 0; i < Vxc_Cube::kFaceCount; ++i)
            if (!vx::PackedBuilder::nameId(Vxc_Cube::faceName(i), ids[i])) return false;
        return true;
    }();
    return named ? ids : nullptr;
}

// Every box of distinct corners and normals has the same faces and lists:
// only its values go into the block of the first such box. Made once on
// the engine's thread; builders set aside only read it once it is ready.
// Never destroyed: its memory goes with the process.
[[gnu::always_inline]] inline vx::PackedLayout& CubeLayout() {
    static vx::NeverDestroyed<vx::PackedLayout> layout;
    return *layout;
}

}  // namespace

// A box's faces are the same six whatever its values, once the layout of
// its blocks and the names are there.
int32_t Vxc_Cube::facesBuiltAside() const {
    // The layout is tested first, so the names are not looked up from here before a layout is
    // ready. Until then the answer is -1.
    return CubeLayout().ready() && CubeNameIds() ? kFaceCount : -1;
}

std::size_t Vxc_Cube::blockBytesBuiltAside() const { return CubeLayout().blockBytes(); }

// The faces and lines of buildFaces and buildLines, the corners placed once.
bool Vxc_Cube::buildPacked(vx::PackedBuilder& out, PrimitiveTransform t) {
    // Checked before anything goes to the builder, so a missing name leaves `out` untouched.
    const uint16_t* nameIds = CubeNameIds();
    if (!nameIds) return false;
    const vx::UnitFrame frame(t);
    Vec3 corner[8], normal[kFaceCount];
    for (int32_t c = 0; c < 8; ++c) corner[c] = frame.point(unitCorner(c));
    for (int32_t i = 0; i < kFaceCount; ++i) normal[i] = frame.flatNormal(kFaceNormals[i]);
    vx::PackedLayout& layout = CubeLayout();
    // The short way: with a usable layout only the corners and normals are handed over, and the
    // strips and lines below are skipped. Otherwise the full description is written, and
    // keepLayout is given the shared layout for later boxes.
    if (out.beginFixed(layout, corner, 8, normal, kFaceCount, t.position, unitScale)) {
        cullBackFaces = vx::ClosedFlag(true, hasTransparentTexture);
        return true;
    }
    if (!out.begin(corner, 8, normal, kFaceCount, t.position, unitScale)) return false;
    out.keepLayout(layout);
    const uint16_t four = 4;
    for (int32_t i = 0; i < kFaceCount; ++i) {
        const uint16_t points[4] = {uint16_t(kFaceCorners[i][0]), uint16_t(kFaceCorners[i][1]),
                                    uint16_t(kFaceCorners[i][2]), uint16_t(kFaceCorners[i][3])};
        // Normals are stored once per face, so all four corners of face i refer to normal i.
        const uint16_t normals[4] = {uint16_t(i), uint16_t(i), uint16_t(i), uint16_t(i)};
        if (!out.stripFace(nameIds[i], points, normals, &four, 1)) return false;
    }
    // The same outlines and uprights as in buildLines, here as corner numbers; kLoopSizes splits
    // the ten entries into two runs of five.
    static const uint16_t kLoops[10] = {4, 5, 7, 6, 4, 0, 2, 3, 1, 0};
    static const uint16_t kLoopSizes[2] = {5, 5};
    static const uint16_t kEdges[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    if (!out.polylines(kLoops, kLoopSizes, 2) || !out.segments(kEdges, 8)) return false;
    cullBackFaces = vx::ClosedFlag(true, hasTransparentTexture);
    return true;
}

// ---- records ----------------------------------------------------------------------------

int32_t Vxc_Cube::saveFile(Vxc_File& f) {
    // The order must match loadFile and readPlainRecord: base class data first, then the two
    // reserved words, written as -1.
    f.beginRecord(9);
    f.trace("Vxc_Cube::saveFile1");
    Vxc_ShapeDef::saveFile(f);
    f.writeInt32(-1);
    f.writeInt32(-1);
    f.trace("Vxc_Cube::saveFile2");
    f.endRecord(9);
    return f.status();
}

// The same content as saveFile, but without the record marks and traces around it.
int32_t Vxc_Cube::saveFileV8(Vxc_File& f) {
    Vxc_ShapeDef::saveFileV8(f);
    f.writeInt32(-1);
    f.writeInt32(-1);
    return f.status();
}

int32_t Vxc_Cube::loadFile(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_Cube::loadFile1");
    int32_t rc = Vxc_ShapeDef::loadFile(f);
    // The words are read only after the base data loaded; after a failure the position in the file
    // could not be relied on for them.
    if (rc >= 0) {
        // Two reserved words, ignored whatever they hold.
        int32_t reserved = 0;
        f.readInt32(reserved);
        f.readInt32(reserved);
    }
    f.trace("Vxc_Cube::loadFile2");
    f.syncRecord(1);
    // A failure of the base class takes precedence over the file's own status, though the closing
    // sync is still made.
    return rc < 0 ? rc : f.status();
}

// Reads the same sequence as loadFile through a cursor: sync, base data, two ignored words, sync.
// The && chain stops at the first step that fails, so `out` counts only when the result is true.
bool Vxc_Cube::readPlainRecord(Vxc_File::Cursor& c, vx::PlainPrimitiveRecord& out) {
    int32_t reserved[2];
    return c.sync() && c.begin() && readPlainBase(c, out) && c.layout<"WW">(reserved) && c.sync();
}

// ---- ray-trace triangles --------------------------------------------------------------------

// One corner of an "S" record: world position, unit world normal and the
// texture coordinate (u, 1 - v).
struct Vxc_Cube::Triangle {
    Vec3 p[3], n[3];
    float uv[3][2];
};

namespace {

// N = (v + s n) M - P with s = |v| when |v| > 1 (else 1), divided by its
// length unless that is exactly 1 (a zero vector stays as it is).
Vec3 WorldNormal(const Vec3& v, const Vec3& n, const vx::Matrix4& m, const Vec3& world) {
    // `world` must be v already transformed by m, so that the translation cancels in the
    // difference. The step along n grows with the distance from the origin, because a step of 1
    // beside a large coordinate would lose digits in the subtraction. For v = (0, 0, 1000) the
    // step is 1000, and the division afterwards removes that length again.
    float len = vx::Vec3Length(v);
    float s = len > 1.0f ? len : 1.0f;
    Vec3 d = vx::Vec3TransformByMatrix4(v + n * s, m) - world;
    float dl = vx::Vec3Length(d);
    if (dl != 1.0f && dl > 0.0f) d = d * (1.0f / dl);
    return d;
}

}  // namespace

// Builds the faces under the unit-scaled transform, then applies outputMatrix (identity when there
// is none) to points and normals. Text and binary share all the computing and differ only in how a
// triangle is written. Positive status values are returned as 0.
int32_t Vxc_Cube::writeTriangles(Vxc_File& f, int32_t colour, int32_t texture, int32_t transparent, bool binary) {
    uint16_t count = 0;
    Vxc_FaceBase** faces = nullptr;
    buildFaces(count, faces, unitScaledTransform());
    if (!faces) return vx::g_lastErrorCode < 0 ? vx::g_lastErrorCode : vx::VXE_NOMEM;
    const vx::Matrix4 m = outputMatrix ? *outputMatrix : vx::Matrix4Identity();
    std::string s;
    for (int32_t i = 0; i < count && f.status() >= 0; ++i) {
        const Vxc_FaceBase* face = faces[i];
        if (!face) continue;
        int32_t material = colour + 1, shading = 0;
        // A transparent box takes its material from the texture seam and keeps shading 0, so no
        // texture coordinates are written for it.
        if (transparent)
            material = vx::TextureSeam().transparentMaterial();
        else
            shading = outputShadingId(i, texture);
        const bool textured = shading > 0;
        const Vxc_FaceBase* kept = keptFace(i);
        // A fan around corner 0: the four corners of a face give k = 0 and 1, thus triangles 0, 1,
        // 2 and 0, 2, 3.
        for (int32_t k = 0; k + 3 <= face->vertexCount(); ++k) {
            Triangle tri;
            const int32_t corners[3] = {0, k + 1, k + 2};
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t j = corners[c];
                Vec3 v = face->vertex(j);
                tri.p[c] = vx::Vec3TransformByMatrix4(v, m);
                tri.n[c] = WorldNormal(v, face->normal(j), m, tri.p[c]);
                // Coordinates come from the kept face, since the faces built here only supply
                // shape. A missing one counts as (0, 0) and is written as (0, 1) after the flip of
                // v.
                Vec3 t = kept && j < kept->vertexCount() ? kept->texCoord(j) : Vec3{0.0f, 0.0f, 0.0f};
                tri.uv[c][0] = t.x;
                tri.uv[c][1] = 1.0f - t.y;
            }
            if (binary) {
                const char tag = 'S';
                f.writeBytes(&tag, 1);
                // Each corner follows this head with six floats, or eight when shading is above 0,
                // so a reader needs the shading number to know the record's length.
                const int32_t head[3] = {material, shading, 0};
                f.writeInt32s(head, 3);
                for (int32_t c = 0; c < 3; ++c) {
                    const float v6[6] = {tri.p[c].x, tri.p[c].y, tri.p[c].z, tri.n[c].x, tri.n[c].y, tri.n[c].z};
                    f.writeFloats(v6, 6);
                    if (textured) f.writeFloats(tri.uv[c], 2);
                }
                continue;
            }
            s.clear();
            s += "S ";
            AppendInt(s, material);
            s += ' ';
            AppendInt(s, shading);
            s += " 0\n";
            for (int32_t c = 0; c < 3; ++c) {
                const Vec3& p = tri.p[c];
                const Vec3& n = tri.n[c];
                AppendNumber(s, p.x), s += ' ', AppendNumber(s, p.y), s += ' ', AppendNumber(s, p.z);
                s += "  ";
                AppendNumber(s, n.x), s += ' ', AppendNumber(s, n.y), s += ' ', AppendNumber(s, n.z);
                s += '\n';
                if (textured) AppendNumber(s, tri.uv[c][0]), s += ' ', AppendNumber(s, tri.uv[c][1]), s += '\n';
            }
            // Leaves only this face's triangles; the status test in the outer loop then ends the
            // output, and the faces are still deleted below.
            if (f.printText(s.c_str()) < 0) break;
        }
    }
    vx::DeleteFaces(count, faces);
    return f.status() < 0 ? f.status() : 0;
}

int32_t Vxc_Cube::writeRayTraceText(Vxc_File& f, int32_t colour, int32_t texture, int32_t transparent) {
    return writeTriangles(f, colour, texture, transparent, false);
}

int32_t Vxc_Cube::writeRayTraceBinary(Vxc_File& f, int32_t colour, int32_t texture, int32_t transparent) {
    return writeTriangles(f, colour, texture, transparent, true);
}

// ---- DirectX ------------------------------------------------------------------------------

namespace {

// Ends the entries of a list: every line but the last closes with `sep`,
// the last with ";;" instead.
void AppendListLines(std::string& s, const std::vector<std::string>& lines, const char* sep) {
    // The entries already end with ';', so one more on the last makes the closing ";;". An empty
    // list adds nothing.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        s += lines[k];
        s += k + 1 == lines.size() ? ";" : sep;
        s += '\n';
    }
}

std::string VectorLine(const Vec3& v) {
    std::string s;
    AppendFixed(s, v.x), s += ';', AppendFixed(s, v.y), s += ';', AppendFixed(s, v.z), s += ';';
    return s;
}

}  // namespace

// Collects the parts of the mesh as lines of text first, since the format wants each count ahead
// of its entries and flat triangles are known only after the walk. Vertices are not shared: a full
// box gives 12 triangles and 36 vertices.
int32_t Vxc_Cube::writeX(Vxc_File& f, int32_t colour, int32_t texture) {
    uint16_t count = 0;
    Vxc_FaceBase** faces = nullptr;
    buildFaces(count, faces, transform);
    if (!faces) return vx::g_lastErrorCode < 0 ? vx::g_lastErrorCode : vx::VXE_NOMEM;

    // Two triangles per face: corners 0, 1, 2 and 0, 2, 3.
    static const int32_t kCorners[6] = {0, 1, 2, 0, 2, 3};
    std::vector<std::string> vertices, normals, coords, triangles, materials;
    std::vector<int32_t> keys;  // distinct material keys, in order of first use
    for (int32_t i = 0; i < count; ++i) {
        const Vxc_FaceBase* face = faces[i];
        // Material key: the texture's shading id, or -1 without a listed texture.
        int32_t key = outputShadingId(i, texture);
        if (key <= 0) key = -1;
        const bool hasTexture = outputTexture(i, texture) >= 0;
        const Vxc_FaceBase* kept = keptFace(i);
        for (int32_t tri = 0; tri < 2; ++tri) {
            // A triangle without area in the written numbers (a box thinner
            // than a millionth, or too thin for the floats far out) is left
            // out with its corners.
            vx::XMeshPoint at[3];
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t j = kCorners[tri * 3 + c];
                at[c] = vx::XMeshPoint(face && j < face->vertexCount() ? face->vertex(j) : Vec3{0.0f, 0.0f, 0.0f});
            }
            // Must come before anything is added to the lists, so that vertices, normals,
            // coordinates, triangles and materials stay in step, and no material is listed that no
            // triangle uses.
            if (vx::XMeshPoint::Flat(at[0], at[1], at[2])) continue;
            std::size_t slot = 0;
            while (slot < keys.size() && keys[slot] != key) ++slot;
            // Faces with keys 7, -1, 7 give keys {7, -1} and material slots 0, 1, 0.
            if (slot == keys.size()) keys.push_back(key);
            std::string t = "3;";
            // The three corners pushed below take the next free numbers; the first triangle
            // becomes "3;0,1,2;".
            const int32_t base = static_cast<int32_t>(vertices.size());
            AppendInt(t, base), t += ',', AppendInt(t, base + 1), t += ',', AppendInt(t, base + 2), t += ';';
            triangles.push_back(std::move(t));
            std::string m;
            AppendInt(m, static_cast<int64_t>(slot));
            materials.push_back(std::move(m));
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t j = kCorners[tri * 3 + c];
                const bool present = face && j < face->vertexCount();
                vertices.push_back(at[c].text() + ';');
                Vec3 n = present ? face->normal(j) : Vec3{0.0f, 0.0f, 0.0f};
                float len = vx::Vec3Length(n);
                if (len != 1.0f && len > 0.0f) n = n * (1.0f / len);
                normals.push_back(VectorLine(n));
                // Without a texture or a kept corner (0, 0) is written, as each vertex needs its
                // coordinate entry.
                float u = 0.0f, v = 0.0f;
                if (hasTexture && kept && j < kept->vertexCount()) {
                    Vec3 tc = kept->texCoord(j);
                    u = tc.x;
                    v = 1.0f - tc.y;
                }
                std::string line;
                AppendFixed(line, u), line += ';', AppendFixed(line, v), line += ';';
                coords.push_back(std::move(line));
            }
        }
    }
    vx::DeleteFaces(count, faces);
    // A box whose triangles were all flat writes no mesh and counts as success.
    if (triangles.empty()) return 0;

    std::string s = "Mesh {\n";
    auto countLine = [&s](std::size_t n) { AppendInt(s, static_cast<int64_t>(n)), s += ";\n"; };
    countLine(vertices.size());
    AppendListLines(s, vertices, ",");
    countLine(triangles.size());
    AppendListLines(s, triangles, ",");
    s += "MeshMaterialList {\n";
    countLine(keys.size());
    countLine(triangles.size());
    for (std::size_t k = 0; k < materials.size(); ++k) {  // "k," ... the last "k;;"
        // The slot numbers carry no ';' of their own, so the last gets both here instead of going
        // through AppendListLines.
        s += materials[k];
        s += k + 1 == materials.size() ? ";;\n" : ",\n";
    }
    for (int32_t key : keys) vx::AppendXMaterial(s, colour, key);
    s += "}\nMeshNormals{\n";
    countLine(normals.size());
    AppendListLines(s, normals, ",");
    countLine(triangles.size());
    // The vertex triangles serve again for the normals, because normal k belongs to vertex k.
    AppendListLines(s, triangles, ",");
    s += "}\nMeshTextureCoords {\n";
    countLine(coords.size());
    AppendListLines(s, coords, "");
    s += "}\n}\n";
    int32_t rc = f.printText(s.c_str());
    return rc < 0 ? rc : 0;
}
