// The sphere and the cylinder (cone): faces and outlines for their parameter
// sets, the volumes they enclose against the polyhedra computed here from
// their vertex formulas, normals, records, clamps and the parameter exports.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/file.h"
#include "geometry/cylinder.h"
#include "geometry/face_list.h"
#include "geometry/face_mesh.h"
#include "geometry/primitive_kind.h"
#include "geometry/sphere.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "support/built_faces.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

void Quiet(const char*, const char*, void*) {}

const PrimitiveTransform kUnit{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
const PrimitiveTransform kPlaced{{3, -2, 1}, {30, 45, 60}, {2, 3, 4}};
constexpr double kRad = M_PI / 180.0;

class Kinds : public ::testing::Test {
protected:
    void SetUp() override { Vxi_SetMessageHandler(Quiet, nullptr); }
    void TearDown() override { Vxi_SetMessageHandler(nullptr, nullptr); }
    TempDir dir;
};

std::vector<std::string> Names(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8) out.push_back(vx::Sjis(s));
    return out;
}

struct D3 {
    double x, y, z;
};

// Signed volume of the tetrahedron (origin, a, b, c).
double Tetra(const D3& a, const D3& b, const D3& c) {
    return (a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
}

// Volume of a polygon fan (centre, rim[j], rim[j + 1]) seen from the origin.
double Fan(const D3& centre, const std::vector<D3>& rim) {
    double v = 0;
    for (std::size_t j = 0; j + 1 < rim.size(); ++j) v += Tetra(centre, rim[j], rim[j + 1]);
    return v;
}

// ---- sphere -----------------------------------------------------------------------------------

struct SphereParams {
    int32_t lat = 8, lon = 16;
    float upper = 90, lower = -90, start = 0, end = 360;
    int32_t section = 0;
};

Vxc_Sphere MakeSphere(const SphereParams& s) {
    Vxc_Sphere p;
    p.setDivisions(0, s.lat);
    p.setDivisions(1, s.lon);
    p.setLatitudeRange(s.upper, s.lower);
    p.setLongitudeRange(s.start, s.end);
    p.setSection(s.section);
    return p;
}

D3 SpherePoint(double lat, double lon) {
    return {0.5 * std::cos(lat * kRad) * std::cos(lon * kRad), 0.5 * std::cos(lat * kRad) * std::sin(lon * kRad),
            0.5 * std::sin(lat * kRad)};
}

// The unit-frame polyhedron of a closed sphere: lateral quadrilaterals,
// caps at cut latitudes; the cut faces hold the axis and add nothing.
double SpherePolyhedronVolume(const SphereParams& s) {
    const double dLat = (double(s.upper) - s.lower) / s.lat, dLon = (double(s.end) - s.start) / s.lon;
    double v = 0;
    for (int32_t i = 1; i <= s.lat; ++i)
        for (int32_t j = 0; j < s.lon; ++j) {
            D3 a = SpherePoint(s.upper - (i - 1) * dLat, s.start + j * dLon);
            D3 b = SpherePoint(s.upper - i * dLat, s.start + j * dLon);
            D3 c = SpherePoint(s.upper - i * dLat, s.start + (j + 1) * dLon);
            D3 d = SpherePoint(s.upper - (i - 1) * dLat, s.start + (j + 1) * dLon);
            v += Tetra(a, b, c) + Tetra(a, c, d);
        }
    auto cap = [&](double lat, double from, double step) {
        std::vector<D3> rim;
        for (int32_t j = 0; j <= s.lon; ++j) rim.push_back(SpherePoint(lat, from + j * step));
        return Fan({0, 0, 0.5 * std::sin(lat * kRad)}, rim);
    };
    if (s.upper < 90) v += cap(s.upper, s.start, dLon);
    if (s.lower > -90) v += cap(s.lower, s.end, -dLon);
    return v;
}

TEST_F(Kinds, SphereFacesOfEachParameterSet) {
    struct Case {
        const char* name;
        SphereParams s;
        std::vector<std::string> faces;
        std::vector<int32_t> vertices;
        int32_t cull, vrml, polylines;
    };
    const Case cases[] = {
        {"default", {}, Names({"側面"}), {153}, 1, 2, 26},
        {"complete with the switch", {.section = 1}, Names({"側面"}), {153}, 1, 2, 26},
        {"complete, other divisions", {.lat = 6, .lon = 12, .section = 1}, Names({"側面"}), {91}, 1, 1, 20},
        {"cut at 45", {.upper = 45, .section = 1}, Names({"側面", "上面"}), {153, 18}, 1, 0, 26},
        {"quarter", {.start = 0, .end = 90, .section = 1}, Names({"側面", "始点側断面", "終点側断面"}),
         {153, 9, 9}, 1, 0, 27},
        {"half", {.start = 0, .end = 180, .section = 1}, Names({"側面", "始点側断面", "終点側断面"}),
         {153, 9, 9}, 1, 0, 26},
        {"open quarter", {.start = 0, .end = 90}, Names({"側面"}), {153}, 0, 1, 26},
        {"band and sector",
         {.upper = 60, .lower = -30, .start = 10, .end = 200, .section = 1},
         Names({"側面", "上面", "底面", "始点側断面", "終点側断面"}),
         {153, 18, 18, 11, 11},
         1,
         0,
         29},
    };
    for (const Case& c : cases) {
        Vxc_Sphere p = MakeSphere(c.s);
        BuiltFaces b(p, kUnit);
        EXPECT_EQ(FaceNames(b), c.faces) << c.name;
        ASSERT_EQ(b.count, c.vertices.size()) << c.name;
        for (int32_t i = 0; i < b.count; ++i) EXPECT_EQ(b[i].vertexCount(), c.vertices[i]) << c.name << " " << i;
        EXPECT_EQ(dynamic_cast<const Vxc_FaceMesh&>(b[0]).runCount(), p.latitudeDivisions * p.longitudeDivisions);
        EXPECT_EQ(p.cullBackFaces, c.cull) << c.name;
        EXPECT_EQ(p.vrmlGeometryKind(), c.vrml) << c.name;
        // A build leaves the stored switch as it was.
        EXPECT_EQ(p.sectionSwitch, c.s.section) << c.name;
        BuiltLines l(p, kUnit);
        ASSERT_EQ(l.count, 1);
        EXPECT_EQ(l.lists[0]->polylineCount(), c.polylines) << c.name;
    }

    // The cap at 45 degrees: its centre at 0.5 sin 45 of the height.
    Vxc_Sphere cut = MakeSphere({.upper = 45, .section = 1});
    BuiltFaces b(cut, {{0, 0, 0}, {0, 0, 0}, {1, 1, 2}});
    EXPECT_NEAR(b[1].vertex(0).z, 2 * 0.5 * std::sin(45 * kRad), 1e-6);
    EXPECT_EQ(b[1].vertex(0).x, 0.0f);
    EXPECT_TRUE(b[1].normal(0) == (Vec3{0, 0, 1}));

    // A texture with holes shows the back faces.
    Vxc_Sphere seeThrough;
    seeThrough.hasTransparentTexture = 1;
    BuiltFaces t(seeThrough, kUnit);
    EXPECT_EQ(seeThrough.cullBackFaces, 0);
}

TEST_F(Kinds, SphereEnclosesItsPolyhedron) {
    const SphereParams cases[] = {
        {},
        {.lat = 2, .lon = 3},
        {.lat = 50, .lon = 80},
        {.upper = 45, .section = 1},
        {.upper = 60, .lower = -30, .start = 10, .end = 200, .section = 1},
        {.lat = 5, .lon = 7, .upper = 80, .lower = 20, .start = -40, .end = 10, .section = 1},
        {.start = 0, .end = 90, .section = 1},
        {.start = 0, .end = 180, .section = 1},
        {.lat = 3, .lon = 4, .upper = -10, .lower = -70, .start = 100, .end = 370, .section = 1},
    };
    for (const SphereParams& s : cases) {
        Vxc_Sphere p = MakeSphere(s);
        const SphereParams stored{p.latitudeDivisions, p.longitudeDivisions, p.upper, p.lower, p.start, p.end, 1};
        const double unit = SpherePolyhedronVolume(stored);
        for (const PrimitiveTransform& t : {kUnit, kPlaced}) {
            BuiltFaces b(p, t);
            const double expected = unit * t.size.x * t.size.y * t.size.z;
            EXPECT_NEAR(EnclosedVolume(b), expected, 2e-5 * std::abs(expected))
                << s.lat << "/" << s.lon << " " << s.upper << ".." << s.lower << " " << s.start << ".." << s.end;
        }
    }
    // The full sphere tends to pi/6 with the divisions.
    Vxc_Sphere fine = MakeSphere({.lat = 50, .lon = 80});
    BuiltFaces b(fine, kUnit);
    EXPECT_NEAR(EnclosedVolume(b), M_PI / 6, 0.01);
}

TEST_F(Kinds, SphereNormalsFollowTheEllipsoid) {
    Vxc_Sphere p;
    BuiltFaces b(p, {{0, 0, 0}, {0, 0, 0}, {2, 1, 1}});
    // On the equator at longitude 45 of an ellipsoid of size (2, 1, 1) the
    // normal is (cos 45 / 2, sin 45, 0) normalised.
    Vec3 expected = vx::Vec3Normalized({static_cast<float>(std::cos(45 * kRad) / 2),
                                        static_cast<float>(std::sin(45 * kRad)), 0});
    bool found = false;
    for (int32_t v = 0; v < b[0].vertexCount(); ++v) {
        Vec3 q = b[0].vertex(v);
        if (std::abs(q.z) < 1e-6 && q.x > 0 && std::abs(q.x * 2 * 0.5f - q.y * 2 * 0.5f * 2) < 1e-5) {
            EXPECT_NEAR(vx::Vec3Length(b[0].normal(v) - expected), 0, 1e-5);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(Kinds, SphereSettersClamp) {
    Vxc_Sphere p;
    p.setDivisions(0, 1);
    p.setDivisions(1, 1);
    EXPECT_EQ(p.latitudeDivisions, 2);
    EXPECT_EQ(p.longitudeDivisions, 2);
    p.setDivisions(0, 200);
    p.setDivisions(1, 200);
    EXPECT_EQ(p.latitudeDivisions, 50);
    EXPECT_EQ(p.longitudeDivisions, 80);
    p.setLatitudeRange(-30, 60);
    EXPECT_EQ(std::make_pair(p.upper, p.lower), std::make_pair(60.0f, -30.0f));
    p.setLatitudeRange(60, -30);
    EXPECT_EQ(std::make_pair(p.upper, p.lower), std::make_pair(60.0f, -30.0f));
    p.setLatitudeRange(100, 120);  // beyond the pole: the pole
    EXPECT_EQ(std::make_pair(p.upper, p.lower), std::make_pair(90.0f, 90.0f));
    p.setLatitudeRange(NAN, 10);
    EXPECT_EQ(std::make_pair(p.upper, p.lower), std::make_pair(10.0f, 10.0f));
    p.setLongitudeRange(-400, 10);
    EXPECT_EQ(std::make_pair(p.start, p.end), std::make_pair(-40.0f, 10.0f));
    // A flat band at the pole still builds.
    p.setLatitudeRange(90, 95);
    p.setSection(1);
    BuiltFaces b(p, kUnit);
    EXPECT_GE(b.count, 1);
}

// ---- cylinder ---------------------------------------------------------------------------------

struct CylinderParams {
    float ratio = 1;
    int32_t divisions = 16;
    float start = 0, end = 360;
    int32_t section = 0;
};

Vxc_Cylinder MakeCylinder(const CylinderParams& c) {
    Vxc_Cylinder p;
    p.setTopRatio(c.ratio);
    p.setDivisions(c.divisions);
    p.setAngleRange(c.start, c.end);
    p.setSection(c.section);
    return p;
}

TEST_F(Kinds, CylinderFacesOfEachParameterSet) {
    struct Case {
        const char* name;
        CylinderParams c;
        std::vector<std::string> faces;
        std::vector<int32_t> vertices;
        int32_t cull, vrml, polylines;
    };
    const Case cases[] = {
        {"default", {}, Names({"側面"}), {34}, 0, 1, 19},
        {"capped", {.section = 1}, Names({"側面", "上面", "底面"}), {34, 18, 18}, 1, 2, 19},
        {"capped, 12 divisions", {.divisions = 12, .section = 1}, Names({"側面", "上面", "底面"}), {26, 14, 14},
         1, 0, 15},
        {"cone", {.ratio = 0, .section = 1}, Names({"側面", "底面"}), {34, 18}, 1, 3, 18},
        {"frustum", {.ratio = 0.5f, .section = 1}, Names({"側面", "上面", "底面"}), {34, 18, 18}, 1, 0, 19},
        {"quarter frustum",
         {.ratio = 0.5f, .start = 0, .end = 90, .section = 1},
         Names({"側面", "上面", "底面", "始点側断面", "終点側断面"}),
         {34, 18, 18, 4, 4},
         1,
         0,
         22},
        {"half", {.start = 0, .end = 180, .section = 1},
         Names({"側面", "上面", "底面", "始点側断面", "終点側断面"}), {34, 18, 18, 4, 4}, 1, 0, 21},
        {"open quarter cone", {.ratio = 0, .start = 0, .end = 90}, Names({"側面"}), {34}, 0, 1, 18},
    };
    for (const Case& c : cases) {
        Vxc_Cylinder p = MakeCylinder(c.c);
        BuiltFaces b(p, kUnit);
        EXPECT_EQ(FaceNames(b), c.faces) << c.name;
        ASSERT_EQ(b.count, c.vertices.size()) << c.name;
        for (int32_t i = 0; i < b.count; ++i) EXPECT_EQ(b[i].vertexCount(), c.vertices[i]) << c.name << " " << i;
        EXPECT_EQ(dynamic_cast<const Vxc_FaceMesh&>(b[0]).runCount(), p.divisions) << c.name;
        EXPECT_EQ(p.cullBackFaces, c.cull) << c.name;
        EXPECT_EQ(p.vrmlGeometryKind(), c.vrml) << c.name;
        BuiltLines l(p, kUnit);
        ASSERT_EQ(l.count, 1);
        EXPECT_EQ(l.lists[0]->polylineCount(), c.polylines) << c.name;
    }

    // The start cut face of the quarter frustum: y = 0, x >= 0.
    Vxc_Cylinder q = MakeCylinder({.ratio = 0.5f, .start = 0, .end = 90, .section = 1});
    BuiltFaces b(q, kUnit);
    const Vec3 corners[4] = {{0, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.25f, 0, 0.5f}, {0, 0, 0.5f}};
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(vx::Vec3Length(b[3].vertex(k) - corners[k]), 0, 1e-6) << k;
        EXPECT_NEAR(vx::Vec3Length(b[3].normal(k) - Vec3{0, -1, 0}), 0, 1e-6) << k;
    }
}

TEST_F(Kinds, CylinderNormals) {
    // The cone's side: (0.894 cos a, 0.894 sin a, 0.447) before the size.
    Vxc_Cylinder cone = MakeCylinder({.ratio = 0, .section = 1});
    BuiltFaces b(cone, kUnit);
    EXPECT_NEAR(vx::Vec3Length(b[0].normal(0) - Vec3{0.894427f, 0, 0.447214f}), 0, 1e-5);  // at angle 0
    EXPECT_NEAR(vx::Vec3Length(b[0].normal(17) - b[0].normal(0)), 0, 0);                // both rims

    // Cut faces of a stretched cylinder: the plane y = 0 keeps its normal;
    // at 45 degrees the normal follows the size.
    const PrimitiveTransform stretched{{0, 0, 0}, {0, 0, 0}, {2, 1, 3}};
    Vxc_Cylinder quarter = MakeCylinder({.start = 0, .end = 90, .section = 1});
    BuiltFaces q(quarter, stretched);
    EXPECT_NEAR(vx::Vec3Length(q[3].normal(0) - Vec3{0, -1, 0}), 0, 1e-6);
    Vxc_Cylinder at45 = MakeCylinder({.start = 45, .end = 135, .section = 1});
    BuiltFaces r(at45, stretched);
    const float s = static_cast<float>(std::sin(45 * kRad));
    EXPECT_NEAR(vx::Vec3Length(r[3].normal(0) - vx::Vec3Normalized({s / 2, -s, 0})), 0, 1e-6);
    // Turned with the transform.
    Vxc_Cylinder turned = MakeCylinder({.start = 0, .end = 90, .section = 1});
    BuiltFaces u(turned, {{0, 0, 0}, {0, 0, 90}, {2, 1, 3}});
    EXPECT_NEAR(vx::Vec3Length(u[3].normal(0) - Vec3{1, 0, 0}), 0, 1e-6);
}

// Area of the sector polygon of radius r: d pie triangles of angle step.
double SectorArea(double r, int32_t d, double span) { return d * 0.5 * r * r * std::sin(span / d * kRad); }

TEST_F(Kinds, CylinderEnclosesItsPolyhedron) {
    // The 16-gon prism of unit size: 8 x 0.25 x sin 22.5 degrees.
    Vxc_Cylinder capped = MakeCylinder({.section = 1});
    BuiltFaces b(capped, kUnit);
    EXPECT_NEAR(EnclosedVolume(b), 8 * 0.25 * std::sin(22.5 * kRad), 1e-6);

    // Frusta of similar sector polygons: h / 3 (A + a + sqrt(A a)).
    const CylinderParams cases[] = {
        {.ratio = 0, .section = 1},
        {.ratio = 0.5f, .divisions = 5, .start = 0, .end = 90, .section = 1},
        {.ratio = 1, .divisions = 7, .start = 0, .end = 180, .section = 1},
        {.ratio = 0.3f, .divisions = 8, .start = -30, .end = 240, .section = 1},
        {.ratio = 0, .divisions = 3, .start = 10, .end = 40, .section = 1},
        {.ratio = 0.75f, .divisions = 80, .section = 1},
        {.ratio = 1, .divisions = 2, .start = 0, .end = 120, .section = 1},
    };
    for (const CylinderParams& c : cases) {
        Vxc_Cylinder p = MakeCylinder(c);
        const double bottom = SectorArea(0.5, p.divisions, double(p.end) - p.start);
        const double top = bottom * p.topRatio * p.topRatio;
        const double unit = (bottom + top + std::sqrt(bottom * top)) / 3;
        for (const PrimitiveTransform& t : {kUnit, kPlaced}) {
            BuiltFaces f(p, t);
            const double expected = unit * t.size.x * t.size.y * t.size.z;
            EXPECT_NEAR(EnclosedVolume(f), expected, 1e-5 * expected)
                << c.ratio << " " << c.divisions << " " << c.start << ".." << c.end;
        }
    }
}

TEST_F(Kinds, CylinderSettersClamp) {
    Vxc_Cylinder p;
    struct Case {
        float ratio;
        int32_t divisions;
        float start, end;
        float storedRatio;
        int32_t storedDivisions;
        float storedStart, storedEnd;
    };
    const Case cases[] = {
        {1.5f, 100, 0, 360, 1.0f, 80, 0, 360},
        {-0.2f, 1, -400, 10, 0.0f, 2, -40, 10},
        {NAN, 16, 370, 20, 0.0f, 16, 10, 20},
        {0.5f, 2, 90, 0, 0.5f, 2, 90, 360},
    };
    for (const Case& c : cases) {
        p.setTopRatio(c.ratio);
        p.setDivisions(c.divisions);
        p.setAngleRange(c.start, c.end);
        EXPECT_EQ(p.topRatio, c.storedRatio);
        EXPECT_EQ(p.divisions, c.storedDivisions);
        EXPECT_EQ(std::make_pair(p.start, p.end), std::make_pair(c.storedStart, c.storedEnd));
    }
}

// ---- records -------------------------------------------------------------------------------------

template <class Kind>
void RoundTrip(Kind& p, const TempDir& dir, const char* name) {
    for (int32_t version : {10, 8}) {
        std::string path = dir / name;
        ASSERT_EQ(SavePrimitive(p, path, version), 0);
        const std::string whole = ReadWholeFile(path);
        Kind back;
        ASSERT_EQ(LoadPrimitive(back, path, version), 0) << name << " " << version;
        std::string again = dir / "again";
        ASSERT_EQ(SavePrimitive(back, again, version), 0);
        EXPECT_EQ(ReadWholeFile(again), whole) << name << " " << version;
        for (std::size_t n = 0; n < whole.size(); ++n) {
            Kind q;
            EXPECT_LT(LoadPrimitive(q, dir.write("cut", whole.substr(0, n)), version), 0) << name << " " << n;
            // Any byte damaged: a code, or a primitive that builds.
            std::string bytes = whole;
            bytes[n] = static_cast<char>(~bytes[n]);
            Kind r;
            if (LoadPrimitive(r, dir.write("bad", bytes), version) == 0) {
                BuiltFaces b(r, vx::PrimitiveTransform{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
                BuiltLines l(r, vx::PrimitiveTransform{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
            }
        }
    }
}

TEST_F(Kinds, RecordsRoundTrip) {
    Vxc_Sphere s = MakeSphere({.lat = 5, .lon = 30, .upper = 70, .lower = -20, .start = -40, .end = 100, .section = 1});
    s.transform = kPlaced;
    RoundTrip(s, dir, "sphere");
    Vxc_Cylinder c = MakeCylinder({.ratio = 0.25f, .divisions = 9, .start = 30, .end = 300, .section = 1});
    c.transform = kPlaced;
    RoundTrip(c, dir, "cylinder");

    // The cylinder's fields in record order, after the base record.
    std::string path = dir / "plain";
    {
        Vxc_File f(path.c_str(), "wb");
        ASSERT_EQ(c.saveFileV8(f), 0);
        ASSERT_EQ(f.close(), 0);
    }
    std::string tail;
    auto put = [&tail](auto v) { tail.append(reinterpret_cast<const char*>(&v), 4); };
    put(int32_t{9}), put(30.0f), put(300.0f), put(0.25f), put(int32_t{1}), put(int32_t{-1}), put(int32_t{-1});
    std::string whole = ReadWholeFile(path);
    EXPECT_EQ(whole.substr(whole.size() - tail.size()), tail);
}

TEST_F(Kinds, LoadedValuesGoThroughTheSetters) {
    // A version-8 sphere and cylinder record with values no setter gives.
    auto record = [&](const std::vector<int32_t>& words, Vxc_ShapeDef& p) {
        std::string bytes;
        Vxc_Sphere base;
        std::string head = dir / "head";
        {
            Vxc_File f(head.c_str(), "wb");
            base.Vxc_ShapeDef::saveFileV8(f);
            f.close();
        }
        bytes = ReadWholeFile(head);
        for (int32_t w : words) bytes.append(reinterpret_cast<const char*>(&w), 4);
        return LoadPrimitive(p, dir.write("rec", bytes), 8);
    };
    auto f = [](float v) { return std::bit_cast<int32_t>(v); };
    Vxc_Sphere s;
    ASSERT_EQ(record({500, -3, f(120), f(-100), f(-400), f(10), 1}, s), 0);
    EXPECT_EQ(s.latitudeDivisions, 50);
    EXPECT_EQ(s.longitudeDivisions, 2);
    EXPECT_EQ(std::make_pair(s.upper, s.lower), std::make_pair(90.0f, -90.0f));
    EXPECT_EQ(std::make_pair(s.start, s.end), std::make_pair(-40.0f, 10.0f));
    Vxc_Sphere nan;
    EXPECT_EQ(record({8, 16, f(NAN), f(-90), f(0), f(360), 0}, nan), vx::VXE_DAMAGED);

    Vxc_Cylinder c;
    ASSERT_EQ(record({0, f(0), f(360), f(7), 1, -1, -1}, c), 0);
    EXPECT_EQ(c.divisions, 2);
    EXPECT_EQ(c.topRatio, 1.0f);
    Vxc_Cylinder inf;
    EXPECT_EQ(record({16, f(INFINITY), f(360), f(1), 1, -1, -1}, inf), vx::VXE_DAMAGED);
}

TEST_F(Kinds, ClonesCopyEveryField) {
    Vxc_Sphere s = MakeSphere({.lat = 5, .lon = 30, .upper = 70, .lower = -20, .start = -40, .end = 100, .section = 1});
    s.transform = kPlaced;
    std::unique_ptr<Vxc_ShapeDef> sc(s.clone());
    auto* sp = dynamic_cast<Vxc_Sphere*>(sc.get());
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->typeId(), 1);
    EXPECT_EQ(std::vector<float>({sp->upper, sp->lower, sp->start, sp->end}), std::vector<float>({70, -20, -40, 100}));
    EXPECT_EQ(std::vector<int32_t>({sp->latitudeDivisions, sp->longitudeDivisions, sp->sectionSwitch}),
              std::vector<int32_t>({5, 30, 1}));
    EXPECT_TRUE(sp->transform.size == kPlaced.size);

    Vxc_Cylinder c = MakeCylinder({.ratio = 0.25f, .divisions = 9, .start = 30, .end = 300, .section = 1});
    std::unique_ptr<Vxc_ShapeDef> cc(c.clone());
    auto* cp = dynamic_cast<Vxc_Cylinder*>(cc.get());
    ASSERT_TRUE(cp);
    EXPECT_EQ(cp->typeId(), 3);
    EXPECT_EQ(std::vector<float>({cp->topRatio, cp->start, cp->end}), std::vector<float>({0.25f, 30, 300}));
    EXPECT_EQ(std::vector<int32_t>({cp->divisions, cp->sectionSwitch}), std::vector<int32_t>({9, 1}));

    for (int32_t kind : {0, 1, 3, 11}) {
        std::unique_ptr<Vxc_ShapeDef> made(vx::CreatePrimitiveOfKind(kind));
        ASSERT_TRUE(made) << kind;
        EXPECT_EQ(made->typeId(), kind);
    }
}

// ---- exports -------------------------------------------------------------------------------------

class KindExports : public Kinds {
protected:
    void SetUp() override {
        Kinds::SetUp();
        ASSERT_EQ(Vxi_Initialize(), 0);
        vx::gl::InstallRecordingBackend();
        model = Vxi_CreateModel();
        sphere = Vxi_CreateShape(model, vx::kShapeSphere);
        cylinder = Vxi_CreateShape(model, vx::kShapeCylinder);
        box = Vxi_CreateShape(model, vx::kShapeBox);
        ASSERT_EQ(std::vector<int32_t>({sphere, cylinder, box}), std::vector<int32_t>({0, 1, 2}));
    }
    void TearDown() override {
        Vxi_Terminate();
        vx::gl::InstallRealBackend();
        Kinds::TearDown();
    }
    int32_t& mark(int32_t s) { return vx::ModelAt(model)->shape(s)->rebuildMark; }
    int32_t model = -1, sphere = -1, cylinder = -1, box = -1;
};

TEST_F(KindExports, SphereParameters) {
    struct Step {
        int32_t lat, lon;
        float a, b, start, end;
        int32_t section;
        bool marks;
        std::vector<float> stored;  // lat, lon, upper, lower, start, end, section
    };
    const Step steps[] = {
        {8, 16, 90, -90, 0, 360, 0, false, {8, 16, 90, -90, 0, 360, 0}},
        {8, 16, -30, 60, 0, 360, 0, true, {8, 16, 60, -30, 0, 360, 0}},
        {8, 16, 60, -30, 0, 360, 0, false, {8, 16, 60, -30, 0, 360, 0}},
        {1, 200, 60, -30, 0, 360, 0, true, {2, 80, 60, -30, 0, 360, 0}},
        {1, 200, 60, -30, 0, 360, 0, true, {2, 80, 60, -30, 0, 360, 0}},  // compared before clamping
        {2, 80, 60, -30, -400, 10, 1, true, {2, 80, 60, -30, -40, 10, 1}},
        {200, 80, 60, -30, -40, 10, 1, true, {50, 80, 60, -30, -40, 10, 1}},
    };
    for (const Step& s : steps) {
        mark(sphere) = 0;
        EXPECT_EQ(Vxi_SetSphereParameter(model, sphere, s.lat, s.lon, &s.a, &s.b, &s.start, &s.end, s.section), 0);
        EXPECT_EQ(mark(sphere), s.marks ? 1 : 0) << s.lat << " " << s.a;
        int32_t lat = 0, lon = 0, section = 0;
        float upper = 0, lower = 0, start = 0, end = 0;
        ASSERT_EQ(Vxi_GetSphereParameter(model, sphere, &lat, &lon, &upper, &lower, &start, &end, &section), 0);
        EXPECT_EQ(std::vector<float>({float(lat), float(lon), upper, lower, start, end, float(section)}), s.stored);
    }

    // A complete sphere keeps its switch through a rebuild.
    const float up = 90, down = -90, from = 0, to = 360;
    ASSERT_EQ(Vxi_SetSphereParameter(model, sphere, 8, 16, &up, &down, &from, &to, 1), 0);
    const float pos[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    ASSERT_EQ(Vxi_SetShapeOffset(model, sphere, pos, rot, size), 0);
    EXPECT_EQ(Vxi_GetPrimitiveListNum(model, sphere), 1);
    int32_t lat = 0, lon = 0, section = 0;
    float upper = 0, lower = 0, start = 0, end = 0;
    ASSERT_EQ(Vxi_GetSphereParameter(model, sphere, &lat, &lon, &upper, &lower, &start, &end, &section), 0);
    EXPECT_EQ(section, 1);

    EXPECT_EQ(Vxi_GetSphereParameter(model, box, &lat, &lon, &upper, &lower, &start, &end, &section),
              vx::VXE_BAD_KIND);
    EXPECT_EQ(Vxi_SetSphereParameter(model, cylinder, 8, 16, &up, &down, &from, &to, 1), vx::VXE_BAD_KIND);
    EXPECT_EQ(Vxi_SetSphereParameter(model, sphere, 8, 16, nullptr, &down, &from, &to, 1), vx::VXE_BAD_POSITION);
    EXPECT_EQ(Vxi_SetSphereParameter(model, 9, 8, 16, &up, &down, &from, &to, 1), vx::VXE_BAD_POSITION);
}

TEST_F(KindExports, CylinderParameters) {
    struct Step {
        float ratio;
        int32_t divisions;
        float start, end;
        int32_t section;
        bool marks;
        std::vector<float> stored;  // ratio, divisions, start, end, section
    };
    const Step steps[] = {
        {1, 16, 0, 360, 0, false, {1, 16, 0, 360, 0}},
        {1.5f, 100, 0, 360, 0, true, {1, 80, 0, 360, 0}},
        {1.5f, 100, 0, 360, 0, true, {1, 80, 0, 360, 0}},  // compared before clamping
        {-0.2f, 1, 0, 360, 0, true, {0, 2, 0, 360, 0}},
        {0, 2, -400, 10, 0, true, {0, 2, -40, 10, 0}},
        {0, 2, -40, 10, 0, false, {0, 2, -40, 10, 0}},
        {0, 2, -40, 10, 1, true, {0, 2, -40, 10, 1}},
    };
    for (const Step& s : steps) {
        mark(cylinder) = 0;
        EXPECT_EQ(Vxi_SetCylinderParameter(model, cylinder, &s.ratio, s.divisions, &s.start, &s.end, s.section), 0);
        EXPECT_EQ(mark(cylinder), s.marks ? 1 : 0) << s.ratio << " " << s.divisions;
        float ratio = 0, start = 0, end = 0;
        int32_t divisions = 0, section = 0;
        ASSERT_EQ(Vxi_GetCylinderParameter(model, cylinder, &ratio, &divisions, &start, &end, &section), 0);
        EXPECT_EQ(std::vector<float>({ratio, float(divisions), start, end, float(section)}), s.stored);
    }
    float ratio = 0, start = 0, end = 0;
    int32_t divisions = 0, section = 0;
    EXPECT_EQ(Vxi_GetCylinderParameter(model, sphere, &ratio, &divisions, &start, &end, &section), vx::VXE_BAD_KIND);
    EXPECT_EQ(Vxi_GetCylinderParameter(model, cylinder, &ratio, nullptr, &start, &end, &section),
              vx::VXE_BAD_POSITION);
    EXPECT_EQ(Vxi_SetCylinderParameter(5, 0, &ratio, 2, &start, &end, 0), vx::VXE_BAD_INDEX);
}

}  // namespace
