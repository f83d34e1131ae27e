// Faces and outline lists built by a primitive, owned for a test, and what
// the tests measure on them: the polygons of a face's index view, area
// vectors and the volume the faces enclose; a primitive's record written to
// and read from a file of its own; marked material blocks for its DirectX
// meshes.
#ifndef VX_TEST_BUILT_GEOMETRY_H
#define VX_TEST_BUILT_GEOMETRY_H

#include <cstdint>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "geometry/face_base.h"
#include "geometry/point_list.h"
#include "geometry/shape_def.h"
#include "geometry/x_materials.h"
#include "base/vector.h"

struct Built {
    uint16_t count = 0;
    Vxc_FaceBase** faces = nullptr;
    Built() = default;
    Built(Vxc_ShapeDef& p, const vx::PrimitiveTransform& t) { p.buildFaces(count, faces, t); }
    ~Built() { vx::DeleteFaces(count, faces); }
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;
};

struct Lines {
    uint16_t count = 0;
    Vxc_PointList** lists = nullptr;
    Lines() = default;
    Lines(Vxc_ShapeDef& p, const vx::PrimitiveTransform& t) { p.buildLines(count, lists, t); }
    ~Lines() { vx::DeletePointLists(count, lists); }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
};

// Twice the area vector of the polygon through the given points (Newell).
inline vx::Vec3 AreaVector(const std::vector<vx::Vec3>& p) {
    vx::Vec3 a{0, 0, 0};
    for (std::size_t k = 0; k < p.size(); ++k) a = a + vx::Vec3Cross(p[k], p[(k + 1) % p.size()]);
    return a;
}

// The polygons of a face as its index view gives them.
inline std::vector<std::vector<vx::Vec3>> Polygons(const Vxc_FaceBase& face) {
    std::vector<std::vector<vx::Vec3>> out;
    for (int32_t t = 0; t < face.indexCount();) {
        int32_t n = face.indexAt(t);
        std::vector<vx::Vec3> poly;
        for (int32_t k = 1; k <= n; ++k) poly.push_back(face.vertex(face.indexAt(t + k)));
        out.push_back(poly);
        t += n + 1;
    }
    return out;
}

// Volume enclosed by the faces (divergence theorem over the fan triangles
// of the index view); negative when the faces are wound inwards.
inline double EnclosedVolume(const Built& b) {
    double v = 0;
    for (int32_t i = 0; i < b.count; ++i)
        for (const auto& poly : Polygons(*b.faces[i]))
            for (std::size_t k = 1; k + 1 < poly.size(); ++k)
                v += vx::Vec3Dot(poly[0], vx::Vec3Cross(poly[k], poly[k + 1])) / 6.0;
    return v;
}

// Writes the primitive's record alone into `path` with the given format
// version (8 and below: the plain form); the close result.
inline int32_t SavePrimitive(Vxc_ShapeDef& p, int32_t version, const std::string& path) {
    Vxc_KeyedFile f(path.c_str(), "wb", 10);
    f.setVersion(version);
    if (version <= 8)
        p.saveFileV8(f);
    else
        p.saveFile(f);
    return f.close();
}

// Reads such a file back: 0, or the first negative code.
inline int32_t LoadPrimitive(Vxc_ShapeDef& p, const std::string& path, int32_t version) {
    Vxc_KeyedFile f(path.c_str(), "rb", 10);
    if (!f.isOpen()) return -11;
    f.setVersion(version);
    int32_t rc = p.loadFile(f);
    if (rc < 0) return rc;
    return f.status() < 0 ? f.status() : f.finishRead();
}

// In force while it lives: a mark for the Material block of each colour
// slot and texture material ("<colour 4>", "<texture 1>"), so that a mesh
// written alone shows which blocks it carries.
struct MarkedXMaterials {
    vx::XMaterials table;
    vx::XMaterialsInForce inForce{table};
    MarkedXMaterials() {
        for (int k = 0; k < 8; ++k) {
            table.colours.push_back("<colour " + std::to_string(k) + ">\n");
            table.textures.push_back("<texture " + std::to_string(k) + ">\n");
        }
    }
};

#endif
