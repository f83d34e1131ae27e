/*
 * Builds a sphere, or a part of one cut by latitude and longitude, as face meshes and as outline
 * polylines, and saves, loads and exports its parameters. Record loading and the parameter export
 * pass divisions and angles through the same setters, which limit and order them before a build
 * uses them. Both builds compute points on a sphere of diameter 1 and let a UnitFrame made from
 * the transform place them. Errors gather in the output array object, and its finish call settles
 * the count and pointer the caller receives. The builds also update cullBackFaces, so they change
 * the primitive as well as their outputs.
 */
#include "geometry/sphere.h"

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "base/file.h"
#include "geometry/face_list.h"
#include "geometry/face_mesh.h"
#include "geometry/growth.h"
#include "geometry/primitive_frame.h"
#include "geometry/primitive_params.h"
#include "geometry/strip_face.h"
#include "platform/cp932.h"
#include "vxeng_api.h"

using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

// The direction (cos lat cos lon, cos lat sin lon, sin lat), degrees.
Vec3 Direction(double lat, double lon) {
    // The trigonometry runs in double and is narrowed once at the end. Latitude 0 with longitude
    // 90 gives about (0, 1, 0), and latitude 90 gives about (0, 0, 1) for every longitude.
    const double t = lat * vx::kDegToRad, f = lon * vx::kDegToRad;
    return {static_cast<float>(std::cos(t) * std::cos(f)), static_cast<float>(std::cos(t) * std::sin(f)),
            static_cast<float>(std::sin(t))};
}

// p(lat, lon) on the unit-frame sphere of diameter 1.
Vec3 SpherePoint(double lat, double lon) { return Direction(lat, lon) * 0.5f; }

// The point on the axis at the height of a latitude.
Vec3 AxisPoint(double lat) { return {0.0f, 0.0f, static_cast<float>(0.5 * std::sin(lat * vx::kDegToRad))}; }

}  // namespace

Vxc_Sphere::~Vxc_Sphere() = default;

// copyFrom brings over only the base's transform, cullBackFaces and unitScale, so each further
// field is copied by hand, and a new sphere field must be added here too. The borrowed output
// pointers are left at null in the copy.
Vxc_ShapeDef* Vxc_Sphere::clone() const {
    auto* copy = new (std::nothrow) Vxc_Sphere();
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    copy->copyFrom(*this);
    copy->hasTransparentTexture = hasTransparentTexture;
    copy->latitudeDivisions = latitudeDivisions;
    copy->longitudeDivisions = longitudeDivisions;
    copy->upper = upper;
    copy->lower = lower;
    copy->start = start;
    copy->end = end;
    copy->sectionSwitch = sectionSwitch;
    return copy;
}

// ---- parameters ------------------------------------------------------------------------------

void Vxc_Sphere::setDivisions(int32_t which, int32_t value) {
    // Any other value of which changes nothing and reports nothing.
    if (which == 0)
        latitudeDivisions = vx::ClampDivisions(value, kMinDivisions, kMaxLatitudeDivisions);
    else if (which == 1)
        longitudeDivisions = vx::ClampDivisions(value, kMinDivisions, kMaxLongitudeDivisions);
}

// The two latitudes may come in either order: (-30, 120) is stored as upper 90, lower -30.
void Vxc_Sphere::setLatitudeRange(float a, float b) {
    // fmax / fmin pass over a NaN argument.
    upper = std::fmax(-90.0f, std::fmin(90.0f, std::fmax(a, b)));
    // With one NaN argument both limits take the other value, so 30 and NaN give upper = lower =
    // 30. With two NaN arguments the limits fall back to the full range, 90 and -90.
    lower = std::fmin(90.0f, std::fmax(-90.0f, std::fmin(a, b)));
}

void Vxc_Sphere::setLongitudeRange(float s, float e) {
    vx::NormalizeAngleRange(s, e);
    start = s;
    end = e;
}

int32_t Vxc_Sphere::vrmlGeometryKind() const {
    // The native node is chosen only for the full range at exactly 8 by 16 divisions. The
    // comparisons are exact, so a full turn from 10 to 370 or a finer grid goes out as a face set.
    if (upper >= 90.0f && lower <= -90.0f && start == 0.0f && end == 360.0f && latitudeDivisions == 8 &&
        longitudeDivisions == 16)
        return 2;
    return effectiveSection() == 0 ? 1 : 0;
}

// ---- geometry ---------------------------------------------------------------------------------

void Vxc_Sphere::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    // Cleared first, so that every early return leaves the caller a null array and count 0.
    count = 0;
    faces = nullptr;
    // Clamped again at the point of use, because rows and cols divide the angle ranges and size
    // the meshes below.
    const int32_t rows = vx::ClampDivisions(latitudeDivisions, kMinDivisions, kMaxLatitudeDivisions);
    const int32_t cols = vx::ClampDivisions(longitudeDivisions, kMinDivisions, kMaxLongitudeDivisions);
    // A complete sphere has no cut to close, whatever its switch says.
    const bool whole = complete();
    const bool section = effectiveSection() == 1;
    const bool top = section && upper < 90.0f;
    const bool bottom = section && lower > -90.0f;
    const bool cuts = section && end - start < 360.0f;
    // The count must agree with the faces made below, in the order side, top, bottom, start cut,
    // end cut. With the section on, latitudes 60 to -90 and longitudes 0 to 90 give 1 + 1 + 0 + 2
    // = 4.
    const int32_t faceCount = 1 + (top ? 1 : 0) + (bottom ? 1 : 0) + (cuts ? 2 : 0);
    const double dLat = (double(upper) - lower) / rows;
    const double dLon = (double(end) - start) / cols;
    const vx::UnitFrame frame(t);

    vx::FaceArray out(faceCount);
    // The grid needs one more point than divisions in each direction: 8 by 16 divisions make 9 *
    // 17 = 153 points for 128 cells. A full turn therefore has separate points at longitudes 0 and
    // 360, and a pole row repeats one position.
    if (Vxc_FaceMesh* side = out.make<Vxc_FaceMesh>(uint16_t((rows + 1) * (cols + 1)), rows * cols)) {
        side->setName(vx::Sjis("側面").c_str());
        out.check(vx::AddGridMesh(*side, rows, cols, [&](int32_t i, int32_t j, Vec3& p, Vec3& n) {
            const double lat = upper - i * dLat, lon = start + j * dLon;
            p = frame.point(SpherePoint(lat, lon));
            // On a sphere about the origin the direction to a point is also its normal, so no
            // separate derivation is needed before the frame maps it.
            n = frame.curvedNormal(Direction(lat, lon));
        }));
        out.check(side->shrink());
    }
    // Caps: the top rim from the start longitude forwards, the bottom rim
    // from the end longitude backwards, so both wind outwards.
    auto cap = [&](const char* name, double lat, float nz, double from, double step) {
        Vxc_FaceMesh* mesh = out.make<Vxc_FaceMesh>(uint16_t(3 * cols + 3), cols);
        if (!mesh) return;
        mesh->setName(vx::Sjis(name).c_str());
        std::vector<Vec3> rim;
        if (!vx::ResizeArray(rim, static_cast<std::size_t>(cols) + 1)) {
            out.check(vx::VXE_NOMEM);
            return;
        }
        // Both ends of the rim are included, hence cols + 1 points. For longitudes 0 to 90 in 16
        // steps the top runs 0, 5.625, ... 90 and the bottom 90, 84.375, ... 0.
        for (int32_t j = 0; j <= cols; ++j) rim[static_cast<std::size_t>(j)] = frame.point(SpherePoint(lat, from + j * step));
        // The cap's centre lies on the axis at the height of its rim: latitude 30 gives 0.5 * sin
        // 30 = 0.25 before the frame is applied.
        out.check(vx::AddCap(*mesh, frame.point(AxisPoint(lat)), frame.flatNormal({0.0f, 0.0f, nz}), rim.data(), cols));
        out.check(mesh->shrink());
    };
    if (top) cap("上面", upper, 1.0f, start, dLon);
    if (bottom) cap("底面", lower, -1.0f, end, -dLon);
    // Cut faces in the meridian half-planes, each counter-clockwise from
    // outside: the axis point at `from` (unless a pole), the meridian from
    // `from` to `to`, the axis point at `to` (unless a pole).
    auto cut = [&](const char* name, double lon, float sign, float from, float to) {
        Vxc_StripFace* face = out.make<Vxc_StripFace>(uint16_t(rows), uint16_t{1});
        if (!face) return;
        face->setName(vx::Sjis(name).c_str());
        const double f = lon * vx::kDegToRad;
        // The sign turns the normal away from the solid. A start cut at longitude 0 gets (0, -1,
        // 0), while an end cut at 90 with sign -1 gets (-1, 0, 0).
        const Vec3 n = frame.curvedNormal(
            {static_cast<float>(sign * std::sin(f)), static_cast<float>(-sign * std::cos(f)), 0.0f});
        auto add = [&](const Vec3& p) { return out.check(face->addVertexN(frame.point(p), n)); };
        auto isPole = [](float lat) { return lat >= 90.0f || lat <= -90.0f; };
        if (!out.check(face->beginRun())) return;
        // At a pole the meridian already ends on the axis, so an axis point would double that
        // vertex. From -90 to 60 with 8 rows the outline has 9 meridian points and one axis point,
        // 10 in all.
        if (!isPole(from) && !add(AxisPoint(from))) return;
        const double step = (double(to) - from) / rows;
        for (int32_t i = 0; i <= rows; ++i)
            if (!add(SpherePoint(from + i * step, lon))) return;
        if (!isPole(to) && !add(AxisPoint(to))) return;
        out.check(face->shrink());
    };
    // The two cuts run their meridians in opposite directions because they are seen from opposite
    // sides; swapping the latitudes of one would reverse its winding.
    if (cuts) {
        cut("始点側断面", start, 1.0f, lower, upper);
        cut("終点側断面", end, -1.0f, upper, lower);
    }
    // A failed build returns before cullBackFaces is touched, so the flag keeps its earlier value.
    if (out.finish(count, faces) < 0) return;
    // More than one face means the section added caps or cuts, which counts as closed just as a
    // complete sphere does.
    cullBackFaces = vx::ClosedFlag(whole || count > 1, hasTransparentTexture);
}

void Vxc_Sphere::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    count = 0;
    lists = nullptr;
    const int32_t rows = vx::ClampDivisions(latitudeDivisions, kMinDivisions, kMaxLatitudeDivisions);
    const int32_t cols = vx::ClampDivisions(longitudeDivisions, kMinDivisions, kMaxLongitudeDivisions);
    // Unlike buildFaces, this leaves the flag alone for an incomplete sphere without a transparent
    // texture. The transparency test comes second so that it overrides the complete case.
    if (complete()) cullBackFaces = 1;
    if (hasTransparentTexture == 1) cullBackFaces = 0;
    const double dLat = (double(upper) - lower) / rows;
    const double dLon = (double(end) - start) / cols;
    const vx::UnitFrame frame(t);

    vx::PointListArray out(1);
    // The second number is the largest polyline count: rows + 1 circles, cols + 1 meridians, two
    // rim sections and the axis, which is 29 for 8 by 16.
    Vxc_FaceList* list =
        out.make<Vxc_FaceList>(uint16_t((rows + 1) * (cols + 1) + 8), uint16_t(rows + cols + 5));
    if (!list) {
        out.finish(count, lists);
        return;
    }
    auto add = [&](const Vec3& unit) {
        const Vec3 p = frame.point(unit);
        return out.check(list->addPoint(p.x, p.y, p.z));
    };
    // One polyline through at(0) .. at(n - 1).
    auto polyline = [&](int32_t n, auto at) {
        if (!out.check(list->beginPolyline())) return;
        for (int32_t k = 0; k < n; ++k)
            if (!add(at(k))) return;
    };
    auto grid = [&](int32_t i, int32_t j) { return SpherePoint(upper - i * dLat, start + j * dLon); };
    // Latitude circles, then meridians from the last longitude back.
    for (int32_t i = 0; i <= rows; ++i) polyline(cols + 1, [&](int32_t j) { return grid(i, j); });
    for (int32_t j = cols; j >= 0; --j) polyline(rows + 1, [&](int32_t i) { return grid(i, j); });
    if (effectiveSection() == 1 && end - start < 360.0f) {
        // Each open rim gets its two radii as one line, from the start longitude through the axis
        // to the end. At a pole the radii have no length, so it is skipped.
        for (float lat : {upper, lower}) {
            if (lat >= 90.0f || lat <= -90.0f) continue;
            const Vec3 p[3] = {SpherePoint(lat, start), AxisPoint(lat), SpherePoint(lat, end)};
            polyline(3, [&](int32_t k) { return p[k]; });
        }
        const Vec3 axis[2] = {AxisPoint(upper), AxisPoint(lower)};
        // At exactly 180 degrees both cut faces lie in one plane, so the axis is no edge between
        // them and is not drawn.
        if (end - start != 180.0f) polyline(2, [&](int32_t k) { return axis[k]; });
    }
    out.check(list->shrink());
    out.finish(count, lists);
}

// ---- records ------------------------------------------------------------------------------------

void Vxc_Sphere::writeFields(Vxc_File& f) const {
    // loadFile reads these seven values in this same order, and both save formats use this method,
    // so a change here alters both layouts.
    f.writeInt32(latitudeDivisions);
    f.writeInt32(longitudeDivisions);
    f.writeFloat(upper);
    f.writeFloat(lower);
    f.writeFloat(start);
    f.writeFloat(end);
    f.writeInt32(sectionSwitch);
}

// The base record is nested inside this record and must come before the sphere's fields, as
// loadFile reads it first. Write results are not tested singly; the stream's status reports them
// at the end.
int32_t Vxc_Sphere::saveFile(Vxc_File& f) {
    f.beginRecord(9);
    f.trace("Vxc_Sphere::saveFile1");
    Vxc_ShapeDef::saveFile(f);
    writeFields(f);
    f.trace("Vxc_Sphere::saveFile2");
    f.endRecord(9);
    return f.status();
}

int32_t Vxc_Sphere::saveFileV8(Vxc_File& f) {
    Vxc_ShapeDef::saveFileV8(f);
    writeFields(f);
    return f.status();
}

int32_t Vxc_Sphere::loadFile(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_Sphere::loadFile1");
    int32_t rc = Vxc_ShapeDef::loadFile(f);
    // Values are read into locals, so a failed read leaves the sphere's own fields as they were,
    // although the base may already have taken its transform.
    int32_t div[2] = {8, 16}, section = 0;
    float angle[4] = {90.0f, -90.0f, 0.0f, 360.0f};
    if (rc >= 0) rc = f.readInt32s(div, 2);
    if (rc >= 0) rc = f.readFloat(angle[0]);
    if (rc >= 0) rc = f.readFloat(angle[1]);
    if (rc >= 0) rc = f.readFloat(angle[2]);
    if (rc >= 0) rc = f.readFloat(angle[3]);
    if (rc >= 0) rc = f.readInt32(section);
    // This test must precede the setters: setLatitudeRange would quietly turn two NaN latitudes
    // into the full range instead of reporting damage.
    for (float a : angle)
        if (rc >= 0 && !std::isfinite(a)) rc = vx::SetLastErrorCode(vx::VXE_DAMAGED);
    f.trace("Vxc_Sphere::loadFile2");
    // Run even after a failed read, so the closing record step is not skipped by the error return
    // below.
    f.syncRecord(1);
    if (rc < 0) return rc;
    // Through the setters, as a dialog's values would go.
    setDivisions(0, div[0]);
    setDivisions(1, div[1]);
    setLatitudeRange(angle[0], angle[1]);
    setLongitudeRange(angle[2], angle[3]);
    sectionSwitch = section;
    return f.status();
}

// ---- exports -----------------------------------------------------------------------------------------

extern "C" {

VXEXPORT int32_t Vxi_GetSphereParameter(int32_t model, int32_t shape, int32_t* latitudeDivisions,
                                        int32_t* longitudeDivisions, float* upper, float* lower, float* start,
                                        float* end, int32_t* section) {
    if (vx::CheckPointers(latitudeDivisions, longitudeDivisions, upper, lower, start, end, section) < 0)
        return vx::g_lastErrorCode;
    // The latitudes come back as stored, larger first: a pair set as (-30, 60) is returned as
    // upper 60 and lower -30.
    return vx::GetKindParameters<Vxc_Sphere>(model, shape, [&](const Vxc_Sphere& s) {
        *latitudeDivisions = s.latitudeDivisions;
        *longitudeDivisions = s.longitudeDivisions;
        *upper = s.upper;
        *lower = s.lower;
        *start = s.start;
        *end = s.end;
        *section = s.sectionSwitch;
    });
}

VXEXPORT int32_t Vxi_SetSphereParameter(int32_t model, int32_t shape, int32_t latitudeDivisions,
                                        int32_t longitudeDivisions, const float* latitude1, const float* latitude2,
                                        const float* start, const float* end, int32_t section) {
    if (vx::CheckPointers(latitude1, latitude2, start, end) < 0) return vx::g_lastErrorCode;
    // Comes after the pointer check because it has to read the values behind the pointers.
    if (vx::CheckFinite(latitude1, latitude2, start, end) < 0) return vx::g_lastErrorCode;
    // The first function pairs stored values with the raw arguments, the second applies them
    // through the setters. Latitudes passed in swapped order or beyond 90 are therefore paired
    // with unlike values, even where the setters would store what is already there.
    return vx::SetKindParameters<Vxc_Sphere>(
        model, shape,
        [&](const Vxc_Sphere& s, vx::ParamCompare& c) {
            c(s.latitudeDivisions, latitudeDivisions);
            c(s.longitudeDivisions, longitudeDivisions);
            c(s.upper, *latitude1);
            c(s.lower, *latitude2);
            c(s.start, *start);
            c(s.end, *end);
            c(s.sectionSwitch, section);
        },
        [&](Vxc_Sphere& s) {
            s.setDivisions(0, latitudeDivisions);
            s.setDivisions(1, longitudeDivisions);
            s.setLatitudeRange(*latitude1, *latitude2);
            s.setLongitudeRange(*start, *end);
            s.setSection(section);
        });
}

}  // extern "C"
