// Helpers for tests of the primitive kinds: owners of built face and outline
// arrays, the polygons of a face's index view, the volume the faces enclose,
// and the record round trip of a primitive through the keyed stream.
#ifndef VX_TEST_BUILT_FACES_H
#define VX_TEST_BUILT_FACES_H

#include <cstdint>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "geometry/face_base.h"
#include "geometry/point_list.h"
#include "geometry/shape_def.h"

struct BuiltFaces {
    uint16_t count = 0;
    Vxc_FaceBase** faces = nullptr;
    BuiltFaces() = default;
    BuiltFaces(Vxc_ShapeDef& p, const vx::PrimitiveTransform& t) { p.buildFaces(count, faces, t); }
    BuiltFaces(const BuiltFaces&) = delete;
    BuiltFaces& operator=(const BuiltFaces&) = delete;
    ~BuiltFaces() { vx::DeleteFaces(count, faces); }
    const Vxc_FaceBase& operator[](int32_t i) const { return *faces[i]; }
};

struct BuiltLines {
    uint16_t count = 0;
    Vxc_PointList** lists = nullptr;
    BuiltLines() = default;
    BuiltLines(Vxc_ShapeDef& p, const vx::PrimitiveTransform& t) { p.buildLines(count, lists, t); }
    BuiltLines(const BuiltLines&) = delete;
    BuiltLines& operator=(const BuiltLines&) = delete;
    ~BuiltLines() { vx::DeletePointLists(count, lists); }
};

// The polygons of a face as its index view gives them.
inline std::vector<std::vector<vx::Vec3>> FacePolygons(const Vxc_FaceBase& face) {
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

// Volume enclosed by the faces (divergence theorem over the fan triangles of
// the index view), in double precision; negative when wound inwards.
inline double EnclosedVolume(const BuiltFaces& b) {
    double v = 0;
    for (int32_t i = 0; i < b.count; ++i)
        for (const auto& poly : FacePolygons(*b.faces[i]))
            for (std::size_t k = 1; k + 1 < poly.size(); ++k) {
                const vx::Vec3 &a = poly[0], &p = poly[k], &q = poly[k + 1];
                v += (double(a.x) * (double(p.y) * q.z - double(p.z) * q.y) +
                      double(a.y) * (double(p.z) * q.x - double(p.x) * q.z) +
                      double(a.z) * (double(p.x) * q.y - double(p.y) * q.x)) /
                     6.0;
            }
    return v;
}

// The names of the built faces.
inline std::vector<std::string> FaceNames(const BuiltFaces& b) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < b.count; ++i) out.emplace_back(b.faces[i]->name());
    return out;
}

// Writes the primitive's record (version 8: its plain form) to `path`.
inline int32_t SavePrimitive(Vxc_ShapeDef& p, const std::string& path, int32_t version) {
    Vxc_KeyedFile f(path.c_str(), "wb", 10);
    f.setVersion(version);
    int32_t rc = version <= 8 ? p.saveFileV8(f) : p.saveFile(f);
    int32_t closed = f.close();
    return rc < 0 ? rc : closed;
}

// Reads it back: 0, or the first negative code (including a record that the
// file ended inside).
inline int32_t LoadPrimitive(Vxc_ShapeDef& p, const std::string& path, int32_t version) {
    Vxc_KeyedFile f(path.c_str(), "rb", 10);
    if (!f.isOpen()) return -11;
    f.setVersion(version);
    int32_t rc = p.loadFile(f);
    if (rc < 0) return rc;
    return f.status() < 0 ? f.status() : f.finishRead();
}

#endif
