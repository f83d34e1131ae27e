/*
 * Builds the faces and outlines of a cylinder, cone or truncated cone, whole or cut to a sector,
 * and stores, loads and exchanges its parameters with API callers. Geometry is computed in the
 * unit frame from the ratio, divisions, angles and section switch, then carried by vx::UnitFrame
 * into the space of the given transform. Loading and the parameter export go through the setters,
 * which clamp the ratio and divisions and normalise the angles. The two build methods clamp ratio
 * and divisions again, since the public fields can also be written directly.
 */
#include "geometry/cylinder.h"

#include <cmath>
#include <new>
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

// The rim point at angle `deg` of the disc of radius 0.5 * ratio at height z.
Vec3 RimPoint(double deg, float ratio, float z) {
    // Computed in double and narrowed at the end. Ratio 0.5 at 90 degrees gives radius 0.25 and
    // the point (0, 0.25, z), up to rounding; ratio 0 puts every angle on the axis.
    const double a = deg * vx::kDegToRad;
    return {static_cast<float>(0.5 * ratio * std::cos(a)), static_cast<float>(0.5 * ratio * std::sin(a)), z};
}

}  // namespace

Vxc_Cylinder::~Vxc_Cylinder() = default;

// Fields are assigned directly instead of through the setters, so the clone has the same values
// even where a field was written without clamping. A new parameter must be added here too, or
// clones fall back to its default.
Vxc_ShapeDef* Vxc_Cylinder::clone() const {
    auto* copy = new (std::nothrow) Vxc_Cylinder();
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    copy->copyFrom(*this);
    copy->hasTransparentTexture = hasTransparentTexture;
    copy->topRatio = topRatio;
    copy->divisions = divisions;
    copy->start = start;
    copy->end = end;
    copy->sectionSwitch = sectionSwitch;
    return copy;
}

// ---- parameters ------------------------------------------------------------------------------

void Vxc_Cylinder::setTopRatio(float ratio) { topRatio = ratio >= 1.0f ? 1.0f : ratio > 0.0f ? ratio : 0.0f; }

void Vxc_Cylinder::setDivisions(int32_t value) { divisions = vx::ClampDivisions(value, kMinDivisions, kMaxDivisions); }

void Vxc_Cylinder::setAngleRange(float s, float e) {
    vx::NormalizeAngleRange(s, e);
    start = s;
    end = e;
}

int32_t Vxc_Cylinder::vrmlGeometryKind() const {
    // The comparisons are exact, so a ratio of 0.999 or 17 divisions already gives 0, a closed
    // face set. Any switch value other than 1 counts as open.
    if (start == 0.0f && end == 360.0f && sectionSwitch == 1 && divisions == 16)
        return topRatio == 0.0f ? 3 : topRatio == 1.0f ? 2 : 0;
    return sectionSwitch == 1 ? 0 : 1;
}

// ---- geometry ---------------------------------------------------------------------------------

void Vxc_Cylinder::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    count = 0;
    faces = nullptr;
    const int32_t d = vx::ClampDivisions(divisions, kMinDivisions, kMaxDivisions);
    const float ratio = topRatio >= 1.0f ? 1.0f : topRatio > 0.0f ? topRatio : 0.0f;
    const bool section = sectionSwitch == 1;
    const bool top = section && ratio != 0.0f;
    const bool cuts = section && end - start != 360.0f;
    // One side, plus the top disc unless it shrinks to a point, the bottom disc and two cuts. A
    // closed full cylinder has 1 + 1 + 1 = 3 faces, a closed cone sector 1 + 0 + 1 + 2 = 4. The
    // same flags guard the make calls below, so count and calls must change together.
    const int32_t faceCount = 1 + (top ? 1 : 0) + (section ? 1 : 0) + (cuts ? 2 : 0);
    const double step = (double(end) - start) / d;
    auto angle = [&](int32_t j) { return start + j * step; };
    // The side's normal tilts up from the horizontal by alpha.
    const double alpha =
        (std::atan2(1.0, 0.5 * ratio - 0.5) * vx::kRadToDeg - 90.0) * vx::kDegToRad;
    // For ratio 1 alpha is 90 - 90 = 0 and the normal is horizontal; for ratio 0 it is 116.57 - 90
    // = 26.57 degrees, so the normal's z is about 0.447.
    const vx::UnitFrame frame(t);
    cullBackFaces = 0;

    vx::FaceArray out(faceCount);
    if (Vxc_FaceMesh* side = out.make<Vxc_FaceMesh>(uint16_t(2 * d + 2), d)) {
        side->setName(vx::Sjis("側面").c_str());
        out.check(vx::AddGridMesh(*side, 1, d, [&](int32_t i, int32_t j, Vec3& p, Vec3& n) {
            const double a = angle(j) * vx::kDegToRad;
            p = frame.point(i == 0 ? RimPoint(angle(j), ratio, 0.5f) : RimPoint(angle(j), 1.0f, -0.5f));
            n = frame.curvedNormal({static_cast<float>(std::cos(a) * std::cos(alpha)),
                                    static_cast<float>(std::sin(a) * std::cos(alpha)),
                                    static_cast<float>(std::sin(alpha))});
        }));
        out.check(side->shrink());
    }
    // Discs: the top rim from the start angle forwards, the bottom rim from
    // the end angle backwards, so both wind outwards.
    auto cap = [&](const char* name, float r, float z, double from, double by) {
        Vxc_FaceMesh* mesh = out.make<Vxc_FaceMesh>(uint16_t(3 * d + 3), d);
        if (!mesh) return;
        mesh->setName(vx::Sjis(name).c_str());
        std::vector<Vec3> rim;
        if (!vx::ResizeArray(rim, static_cast<std::size_t>(d) + 1)) {
            out.check(vx::VXE_NOMEM);
            return;
        }
        for (int32_t j = 0; j <= d; ++j) rim[static_cast<std::size_t>(j)] = frame.point(RimPoint(from + j * by, r, z));
        out.check(vx::AddCap(*mesh, frame.point({0.0f, 0.0f, z}), frame.flatNormal({0.0f, 0.0f, 2.0f * z}),
                             rim.data(), d));
        out.check(mesh->shrink());
    };
    if (top) cap("上面", ratio, 0.5f, start, step);
    if (section) cap("底面", 1.0f, -0.5f, end, -step);
    // Cut faces in the half-planes of the two angles, counter-clockwise
    // from outside.
    auto cut = [&](const char* name, double deg, float sign, const Vec3 (&corners)[4]) {
        Vxc_StripFace* face = out.make<Vxc_StripFace>(uint16_t{4}, uint16_t{1});
        if (!face) return;
        face->setName(vx::Sjis(name).c_str());
        const double a = deg * vx::kDegToRad;
        // The normal is perpendicular to the cut plane and sign picks the side away from the
        // sector. A start of 0 with sign 1 gives (0, -1, 0); an end of 90 with sign -1 gives (-1,
        // 0, 0).
        const Vec3 n = frame.curvedNormal(
            {static_cast<float>(sign * std::sin(a)), static_cast<float>(-sign * std::cos(a)), 0.0f});
        if (!out.check(face->beginRun())) return;
        for (const Vec3& c : corners)
            if (!out.check(face->addVertexN(frame.point(c), n))) return;
        out.check(face->shrink());
    };
    if (cuts) {
        const Vec3 bottomAxis{0.0f, 0.0f, -0.5f}, topAxis{0.0f, 0.0f, 0.5f};
        // The two corner lists run in opposite directions because the cuts face opposite ways
        // round the axis. At ratio 0 the top rim corner coincides with topAxis.
        cut("始点側断面", start, 1.0f,
            {bottomAxis, RimPoint(start, 1.0f, -0.5f), RimPoint(start, ratio, 0.5f), topAxis});
        cut("終点側断面", end, -1.0f, {topAxis, RimPoint(end, ratio, 0.5f), RimPoint(end, 1.0f, -0.5f), bottomAxis});
    }
    if (out.finish(count, faces) < 0) return;
    // Reached only when finish succeeded, so a failed build keeps the 0 set above. A side on its
    // own is one face and open, so its inside can be seen and it is passed as not closed.
    cullBackFaces = vx::ClosedFlag(count > 1, hasTransparentTexture);
}

void Vxc_Cylinder::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    count = 0;
    lists = nullptr;
    const int32_t d = vx::ClampDivisions(divisions, kMinDivisions, kMaxDivisions);
    const float ratio = topRatio >= 1.0f ? 1.0f : topRatio > 0.0f ? topRatio : 0.0f;
    const double step = (double(end) - start) / d;
    auto topAt = [&](int32_t j) { return RimPoint(start + j * step, ratio, 0.5f); };
    auto bottomAt = [&](int32_t j) { return RimPoint(start + j * step, 1.0f, -0.5f); };
    const vx::UnitFrame frame(t);

    vx::PointListArray out(1);
    Vxc_FaceList* list = out.make<Vxc_FaceList>(uint16_t(2 * d + 10), uint16_t(d + 4));
    if (!list) {
        out.finish(count, lists);
        return;
    }
    // Takes points in the unit frame and transforms them itself; callers must not pass points
    // already sent through frame.
    auto polyline = [&](int32_t n, auto at) {
        if (!out.check(list->beginPolyline())) return;
        for (int32_t k = 0; k < n; ++k) {
            const Vec3 p = frame.point(at(k));
            if (!out.check(list->addPoint(p.x, p.y, p.z))) return;
        }
    };
    // At ratio 0 the top rim is a single point, so no loop is drawn for it; the edges below meet
    // there.
    if (ratio != 0.0f) polyline(d + 1, topAt);
    polyline(d + 1, bottomAt);
    for (int32_t j = d; j >= 0; --j) {
        const Vec3 g[2] = {topAt(j), bottomAt(j)};
        polyline(2, [&](int32_t k) { return g[k]; });
    }
    if (sectionSwitch == 1 && end - start < 360.0f) {
        if (ratio != 0.0f) {
            const Vec3 p[3] = {RimPoint(start, ratio, 0.5f), {0.0f, 0.0f, 0.5f}, RimPoint(end, ratio, 0.5f)};
            polyline(3, [&](int32_t k) { return p[k]; });
        }
        const Vec3 b[3] = {RimPoint(start, 1.0f, -0.5f), {0.0f, 0.0f, -0.5f}, RimPoint(end, 1.0f, -0.5f)};
        polyline(3, [&](int32_t k) { return b[k]; });
        const Vec3 axis[2] = {{0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -0.5f}};
        // At 180 degrees the two cut faces lie in one plane, so the axis is no edge between them.
        if (end - start != 180.0f) polyline(2, [&](int32_t k) { return axis[k]; });
    }
    out.check(list->shrink());
    out.finish(count, lists);
}

// ---- records ------------------------------------------------------------------------------------

void Vxc_Cylinder::writeFields(Vxc_File& f) const {
    // loadFile reads these in the same order, and the two -1 words are read there and dropped.
    // Changing the order or number breaks files already stored.
    f.writeInt32(divisions);
    f.writeFloat(start);
    f.writeFloat(end);
    f.writeFloat(topRatio);
    f.writeInt32(sectionSwitch);
    f.writeInt32(-1);
    f.writeInt32(-1);
}

int32_t Vxc_Cylinder::saveFile(Vxc_File& f) {
    f.beginRecord(9);
    f.trace("Vxc_Cylinder::saveFile1");
    Vxc_ShapeDef::saveFile(f);
    writeFields(f);
    f.trace("Vxc_Cylinder::saveFile2");
    f.endRecord(9);
    return f.status();
}

int32_t Vxc_Cylinder::saveFileV8(Vxc_File& f) {
    Vxc_ShapeDef::saveFileV8(f);
    writeFields(f);
    return f.status();
}

int32_t Vxc_Cylinder::loadFile(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_Cylinder::loadFile1");
    int32_t rc = Vxc_ShapeDef::loadFile(f);
    // Read into locals, so a record that fails part-way leaves the cylinder's own parameters as
    // they were, though the base part may have been loaded by then.
    int32_t d = 16, section = 0;
    float s = 0.0f, e = 360.0f, ratio = 1.0f;
    if (rc >= 0) rc = f.readInt32(d);
    if (rc >= 0) rc = f.readFloat(s);
    if (rc >= 0) rc = f.readFloat(e);
    if (rc >= 0) rc = f.readFloat(ratio);
    if (rc >= 0) rc = f.readInt32(section);
    if (rc >= 0) {
        int32_t reserved = 0;
        f.readInt32(reserved);
        f.readInt32(reserved);
        // Checked before the setters, because setTopRatio would turn NaN into 0 and hide the
        // damage.
        if (!std::isfinite(s) || !std::isfinite(e) || !std::isfinite(ratio)) rc = vx::SetLastErrorCode(vx::VXE_DAMAGED);
    }
    f.trace("Vxc_Cylinder::loadFile2");
    f.syncRecord(1);
    if (rc < 0) return rc;
    // Through the setters, as a dialog's values would go.
    setTopRatio(ratio);
    setDivisions(d);
    setAngleRange(s, e);
    sectionSwitch = section;
    return f.status();
}

// ---- exports -----------------------------------------------------------------------------------------

extern "C" {

VXEXPORT int32_t Vxi_GetCylinderParameter(int32_t model, int32_t shape, float* topRatio, int32_t* divisions,
                                          float* start, float* end, int32_t* section) {
    if (vx::CheckPointers(topRatio, divisions, start, end, section) < 0) return vx::g_lastErrorCode;
    return vx::GetKindParameters<Vxc_Cylinder>(model, shape, [&](const Vxc_Cylinder& c) {
        *topRatio = c.topRatio;
        *divisions = c.divisions;
        *start = c.start;
        *end = c.end;
        *section = c.sectionSwitch;
    });
}

VXEXPORT int32_t Vxi_SetCylinderParameter(int32_t model, int32_t shape, const float* topRatio, int32_t divisions,
                                          const float* start, const float* end, int32_t section) {
    if (vx::CheckPointers(topRatio, start, end) < 0) return vx::g_lastErrorCode;
    if (vx::CheckFinite(topRatio, start, end) < 0) return vx::g_lastErrorCode;
    return vx::SetKindParameters<Vxc_Cylinder>(
        model, shape,
        [&](const Vxc_Cylinder& c, vx::ParamCompare& cmp) {
            // The raw arguments are compared with the stored fields; the second callback then
            // stores them through the setters, so a request for 100 divisions ends up as 80.
            cmp(c.topRatio, *topRatio);
            cmp(c.divisions, divisions);
            cmp(c.start, *start);
            cmp(c.end, *end);
            cmp(c.sectionSwitch, section);
        },
        [&](Vxc_Cylinder& c) {
            c.setTopRatio(*topRatio);
            c.setDivisions(divisions);
            c.setAngleRange(*start, *end);
            c.setSection(section);
        });
}

}  // extern "C"
