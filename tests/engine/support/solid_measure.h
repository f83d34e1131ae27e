// Measures of built primitive geometry for the shape-kind tests: the
// polygons of a face's index view, the volume the faces enclose, their total
// area vector (zero for a closed surface), and the record round trip of a
// primitive (save, load, save again; truncations and damaged bytes).
#ifndef VX_TEST_SOLID_MEASURE_H
#define VX_TEST_SOLID_MEASURE_H

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "geometry/face_base.h"
#include "geometry/point_list.h"
#include "geometry/shape_def.h"
#include "base/vector.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

// A test whose engine message boxes are swallowed.
class QuietKindTest : public ::testing::Test {
protected:
    static void Quiet(const char*, const char*, void*) {}
    void SetUp() override { Vxi_SetMessageHandler(Quiet, nullptr); }
    void TearDown() override { Vxi_SetMessageHandler(nullptr, nullptr); }
};

// Faces / outline lists of one build, freed at the end of the scope.
struct BuiltFaces {
    uint16_t count = 0;
    Vxc_FaceBase** faces = nullptr;
    BuiltFaces() = default;
    BuiltFaces(Vxc_ShapeDef& p, const vx::PrimitiveTransform& t) { p.buildFaces(count, faces, t); }
    ~BuiltFaces() { vx::DeleteFaces(count, faces); }
    BuiltFaces(const BuiltFaces&) = delete;
    BuiltFaces& operator=(const BuiltFaces&) = delete;
    const Vxc_FaceBase& operator[](int32_t i) const { return *faces[i]; }
};

struct BuiltLines {
    uint16_t count = 0;
    Vxc_PointList** lists = nullptr;
    BuiltLines() = default;
    BuiltLines(Vxc_ShapeDef& p, const vx::PrimitiveTransform& t) { p.buildLines(count, lists, t); }
    ~BuiltLines() { vx::DeletePointLists(count, lists); }
    BuiltLines(const BuiltLines&) = delete;
    BuiltLines& operator=(const BuiltLines&) = delete;
};

inline vx::PrimitiveTransform UnitTransform(vx::Vec3 size = {1, 1, 1}) {
    return {{0, 0, 0}, {0, 0, 0}, size};
}

// The polygons of a face, read through its index view.
inline std::vector<std::vector<vx::Vec3>> FacePolygons(const Vxc_FaceBase& face) {
    std::vector<std::vector<vx::Vec3>> out;
    for (int32_t t = 0; t < face.indexCount();) {
        const int32_t n = face.indexAt(t);
        std::vector<vx::Vec3> poly;
        for (int32_t k = 1; k <= n; ++k) poly.push_back(face.vertex(face.indexAt(t + k)));
        out.push_back(std::move(poly));
        t += n + 1;
    }
    return out;
}

inline int32_t RunCount(const Vxc_FaceBase& face) { return static_cast<int32_t>(FacePolygons(face).size()); }

// Volume enclosed by the faces, measured from `origin` (divergence theorem
// over the fan triangles); negative when they are wound inwards. A closed
// surface gives the same value from every origin.
inline double EnclosedVolume(const BuiltFaces& b, const vx::Vec3& origin = {0, 0, 0}) {
    double v = 0;
    for (int32_t i = 0; i < b.count; ++i)
        for (const auto& poly : FacePolygons(b[i]))
            for (std::size_t k = 1; k + 1 < poly.size(); ++k) {
                const vx::Vec3 a = poly[0] - origin, p = poly[k] - origin, q = poly[k + 1] - origin;
                v += (double(a.x) * (double(p.y) * q.z - double(p.z) * q.y) -
                      double(a.y) * (double(p.x) * q.z - double(p.z) * q.x) +
                      double(a.z) * (double(p.x) * q.y - double(p.y) * q.x)) /
                     6.0;
            }
    return v;
}

// Twice the sum of the polygons' area vectors; zero for a closed surface.
inline vx::Vec3 TotalAreaVector(const BuiltFaces& b) {
    double s[3] = {0, 0, 0};
    for (int32_t i = 0; i < b.count; ++i)
        for (const auto& poly : FacePolygons(b[i]))
            for (std::size_t k = 0; k < poly.size(); ++k) {
                const vx::Vec3 c = vx::Vec3Cross(poly[k], poly[(k + 1) % poly.size()]);
                s[0] += c.x, s[1] += c.y, s[2] += c.z;
            }
    return {float(s[0]), float(s[1]), float(s[2])};
}

// Expects the faces to close a solid of `volume` (outward winding, no hole).
inline void ExpectClosedVolume(const BuiltFaces& b, double volume, const std::string& what, double tol = 1e-4) {
    EXPECT_NEAR(EnclosedVolume(b), volume, tol) << what;
    EXPECT_NEAR(EnclosedVolume(b, {3, -5, 7}), volume, tol) << what << " (from another origin)";
    const vx::Vec3 a = TotalAreaVector(b);
    EXPECT_LT(vx::Vec3Length(a), 1e-4) << what << ": the surface has a hole";
}

// Every polygon's own winding agrees with the normals of its vertices.
inline void ExpectNormalsAlongWinding(const BuiltFaces& b, const std::string& what) {
    for (int32_t i = 0; i < b.count; ++i) {
        const Vxc_FaceBase& f = b[i];
        for (int32_t t = 0; t < f.indexCount();) {
            const int32_t n = f.indexAt(t);
            vx::Vec3 area{0, 0, 0};
            for (int32_t k = 0; k < n; ++k)
                area = area + vx::Vec3Cross(f.vertex(f.indexAt(t + 1 + k)), f.vertex(f.indexAt(t + 1 + (k + 1) % n)));
            if (vx::Vec3Length(area) > 1e-6f) {
                for (int32_t k = 0; k < n; ++k) {
                    EXPECT_GT(vx::Vec3Dot(area, f.normal(f.indexAt(t + 1 + k))), 0.0f)
                        << what << ": face " << i << ", run at " << t;
                }
            }
            t += n + 1;
        }
    }
}

// ---- records -------------------------------------------------------------------

inline std::string SavePrimitive(Vxc_ShapeDef& p, int32_t version, const std::string& path) {
    Vxc_KeyedFile f(path.c_str(), "wb", 10);
    f.setVersion(version);
    if (version <= 8)
        p.saveFileV8(f);
    else
        p.saveFile(f);
    EXPECT_EQ(f.close(), 0);
    return ReadWholeFile(path);
}

inline int32_t LoadPrimitive(Vxc_ShapeDef& p, const std::string& path, int32_t version) {
    Vxc_KeyedFile f(path.c_str(), "rb", 10);
    if (!f.isOpen()) return -11;
    f.setVersion(version);
    const int32_t rc = p.loadFile(f);
    if (rc < 0) return rc;
    return f.status() < 0 ? f.status() : f.finishRead();
}

// Save, load into a fresh primitive, save again: the same bytes, in both
// forms; every shorter file fails with a negative code and no byte damaged
// crashes the loader. `check` compares the loaded primitive with the original.
inline void ExpectRecordRoundTrip(const TempDir& dir, Vxc_ShapeDef& original,
                                  const std::function<std::unique_ptr<Vxc_ShapeDef>()>& make,
                                  const std::function<void(const Vxc_ShapeDef&)>& check) {
    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        const std::string whole = SavePrimitive(original, version, dir / "first.vxs");
        ASSERT_FALSE(whole.empty());
        auto back = make();
        ASSERT_EQ(LoadPrimitive(*back, dir / "first.vxs", version), 0);
        if (version == 10) check(*back);
        EXPECT_EQ(SavePrimitive(*back, version, dir / "again.vxs"), whole);
        for (std::size_t n = 0; n < whole.size(); ++n) {
            auto q = make();
            EXPECT_LT(LoadPrimitive(*q, dir.write("cut.vxs", whole.substr(0, n)), version), 0) << n;
        }
        for (std::size_t n = 0; n < whole.size(); ++n) {
            std::string bytes = whole;
            bytes[n] = static_cast<char>(~bytes[n]);
            auto q = make();
            LoadPrimitive(*q, dir.write("bad.vxs", bytes), version);
            BuiltFaces b(*q, q->transform);  // whatever was read builds
            BuiltLines l(*q, q->transform);
        }
    }
}

#endif
