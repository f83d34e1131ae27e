/*
 * Builds a ring from two angle ranges, one round the tube and one round the axis, as a lateral
 * grid with optional faces over the tube cut and the two axis cuts. unitPoint and unitNormal give
 * the shape on the unit ring, RingGrid turns the stored ranges into steps, and a UnitFrame places
 * the result. The setters keep the fields in range and serve both loading and the parameter
 * export. Whether cut faces are built depends on effectiveSectionSwitch, not directly on the
 * stored switch.
 */
#include "geometry/ring.h"

#include <cmath>
#include <new>

#include "base/file.h"
#include "geometry/face_list.h"
#include "geometry/kind_record.h"
#include "geometry/primitive_params.h"
#include "geometry/primitive_frame.h"
#include "geometry/strip_face.h"
#include "platform/cp932.h"
#include "vxeng_api.h"

using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

constexpr double kDegToRad = 0.017453292516666667;
constexpr double kRadToDeg = 57.29577952383886;

const vx::KindRecordLabels kLabels = {"Vxc_Ring::saveFile1", "Vxc_Ring::saveFile2", "Vxc_Ring::loadFile1",
                                      "Vxc_Ring::loadFile2"};

double Cos(float degrees) { return std::cos(degrees * kDegToRad); }
double Sin(float degrees) { return std::sin(degrees * kDegToRad); }

// The grid angles of a build: rows over the tube range, columns over the
// axis range.
struct RingGrid {
    // Limits the divisions again, so a build works within the limits even if the public fields
    // were written without the setters.
    explicit RingGrid(const Vxc_Ring& r)
        : d0(vx::ClampDivisions(r.tubeDivisions, Vxc_Ring::kMinDivisions, Vxc_Ring::kMaxTubeDivisions)),
          d1(vx::ClampDivisions(r.axisDivisions, Vxc_Ring::kMinDivisions, Vxc_Ring::kMaxAxisDivisions)),
          s1(r.tubeStart),
          e1(r.tubeEnd),
          s2(r.axisStart),
          e2(r.axisEnd),
          dTheta((e1 - s1) / static_cast<float>(d0)),
          dPhi((e2 - s2) / static_cast<float>(d1)) {}
    float theta(int32_t i) const { return s1 + static_cast<float>(i) * dTheta; }
    float phi(int32_t j) const { return s2 + static_cast<float>(j) * dPhi; }
    // The ranges are compared with a full turn only, so this relies on the normalised order of
    // start and end.
    bool partialTube() const { return e1 - s1 < 360.0f; }
    bool partialAxis() const { return e2 - s2 < 360.0f; }

    // Members are initialised in the order of declaration: the counts and range ends must stay
    // ahead of dTheta and dPhi, which are computed from them.
    int32_t d0, d1;
    float s1, e1, s2, e2, dTheta, dPhi;
};

}  // namespace

// The unit ring is as high as it is wide, from -0.5 to 0.5; a quarter of the height makes the
// default ring flat.
Vxc_Ring::Vxc_Ring() { transform.size.z *= 0.25f; }

Vxc_Ring::~Vxc_Ring() = default;

void Vxc_Ring::setInnerRatio(float ratio) {
    // Written as a negated test so that NaN, which fails every comparison, ends up as 0 too.
    innerRatio = !(ratio > 0.0f) ? 0.0f : ratio > kMaxInner ? kMaxInner : ratio;
}

void Vxc_Ring::setDivisions(int32_t which, int32_t value) {
    // 0 selects the tube and 1 the axis; another value changes nothing.
    if (which == 0)
        tubeDivisions = vx::ClampDivisions(value, kMinDivisions, kMaxTubeDivisions);
    else if (which == 1)
        axisDivisions = vx::ClampDivisions(value, kMinDivisions, kMaxAxisDivisions);
}

namespace {

void SetRange(float& storedStart, float& storedEnd, float start, float end) {
    // A bad value in either angle keeps the whole stored pair, so a start never combines with an
    // end from another call. Normalising works on the by-value parameters, and the fields are
    // written last.
    if (!std::isfinite(start) || !std::isfinite(end)) return;
    vx::NormalizeAngleRange(start, end);
    storedStart = start;
    storedEnd = end;
}

}  // namespace

void Vxc_Ring::setAngleRange1(float start, float end) { SetRange(tubeStart, tubeEnd, start, end); }

void Vxc_Ring::setAngleRange2(float start, float end) { SetRange(axisStart, axisEnd, start, end); }

// The exact comparison needs ranges that hold a full turn as precisely 360; a slightly smaller
// span counts as partial.
bool Vxc_Ring::isComplete() const { return tubeEnd - tubeStart == 360.0f && axisEnd - axisStart == 360.0f; }

Vxc_ShapeDef* Vxc_Ring::clone() const {
    // Uses the non-throwing new, so lack of memory shows as null and is turned into an error code
    // instead of an exception.
    auto* copy = new (std::nothrow) Vxc_Ring(*this);
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    // The member-wise values would make both objects point to the same built output, so the copy
    // starts with none.
    copy->outputFaces = nullptr;
    copy->outputFaceCount = 0;
    copy->outputMatrix = nullptr;
    return copy;
}

Vec3 Vxc_Ring::unitPoint(float theta, float phi) const {
    // Theta 0 lies on the inner edge and 180 on the outer one. With innerRatio 0.5 the radius is
    // 0.25 at 0, 0.375 at 90 and 0.5 at 180 degrees.
    const double rho = 0.5 - 0.25 * (1.0 - innerRatio) * (1.0 + Cos(theta));
    return {static_cast<float>(rho * Cos(phi)), static_cast<float>(rho * Sin(phi)),
            static_cast<float>(0.5 * Sin(theta))};
}

Vec3 Vxc_Ring::unitNormal(float theta, float phi) const {
    // The tube section is an ellipse with half-axes 0.25 * (1 - innerRatio) and 0.5, so its normal
    // swaps their weights. The minus sign is there because theta 0 looks towards the axis. The
    // result is not of unit length: with innerRatio 0.5 it is 0.25 long at 90 degrees.
    const double c = Cos(theta);
    return {static_cast<float>(-c * Cos(phi)), static_cast<float>(-c * Sin(phi)),
            static_cast<float>(0.5 * (1.0 - innerRatio) * Sin(theta))};
}

// ---- geometry ---------------------------------------------------------------------------

void Vxc_Ring::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    count = 0;
    faces = nullptr;
    // A complete ring closes itself; its cuts have nothing to close, which
    // the build takes into account without touching the stored switch.
    const bool complete = isComplete();
    // This first value covers the lateral face alone; it is raised at the end if cut faces were
    // added.
    cullBackFaces = vx::ClosedFlag(complete, hasTransparentTexture);
    const int32_t sw = effectiveSectionSwitch();
    const RingGrid g(*this);
    const vx::UnitFrame frame(t);
    // Each kind of cut face needs its own range to be partial. A partial tube adds one band, a
    // partial axis range two sections, so the array holds one to four faces.
    const bool cut = sw == 1 && g.partialTube();
    const bool sections = sw == 1 && g.partialAxis();

    vx::FaceArray out(1 + (cut ? 1 : 0) + (sections ? 2 : 0));
    auto* lateral = out.make<Vxc_FaceMesh>(static_cast<uint16_t>((g.d0 + 2) * (g.d1 + 1)), (g.d0 + 1) * g.d1);
    // The band has two rows of d1 + 1 points: 16 axis steps need 34 vertices and 16 quads.
    Vxc_FaceMesh* cutFace = cut ? out.make<Vxc_FaceMesh>(static_cast<uint16_t>(2 * g.d1 + 2), g.d1) : nullptr;
    const auto sectionRoom = static_cast<uint16_t>(g.d0 + 1);
    Vxc_StripFace* startFace = sections ? out.make<Vxc_StripFace>(sectionRoom, uint16_t{1}) : nullptr;
    Vxc_StripFace* endFace = sections ? out.make<Vxc_StripFace>(sectionRoom, uint16_t{1}) : nullptr;
    // The lateral face is used below without a null test of its own, so that code must stay behind
    // this check.
    if (out.ok()) {
        lateral->setName(vx::Sjis("側面").c_str());
        // Index i runs round the tube and j round the axis, matching theta and phi of the grid.
        out.check(vx::AddGridMesh(*lateral, g.d0, g.d1, [&](int32_t i, int32_t j, Vec3& p, Vec3& n) {
            const float th = g.theta(i), ph = g.phi(j);
            p = frame.point(unitPoint(th, ph));
            n = frame.curvedNormal(unitNormal(th, ph));
        }));
        out.check(lateral->shrink());
    }
    if (cutFace && out.ok()) {
        // The band swept by the chord from the tube's end cut to its start cut.
        cutFace->setName(vx::Sjis("断面").c_str());
        const double w = 0.25 * (1.0 - innerRatio);
        // Takes the chord's direction in the tube section, from the end cut to the start cut, and
        // turns it by -90 degrees to get the outward normal. For a tube from 0 to 180 degrees, the
        // upper half, the chord angle is 0 and beta -90, so the normal points straight down.
        const double beta =
            std::atan2(0.5 * Sin(g.s1) - 0.5 * Sin(g.e1), w * Cos(g.s1) - w * Cos(g.e1)) * kRadToDeg - 90.0;
        const auto cb = static_cast<float>(std::cos(beta * kDegToRad));
        const auto sb = static_cast<float>(std::sin(beta * kDegToRad));
        out.check(vx::AddGridMesh(*cutFace, 1, g.d1, [&](int32_t i, int32_t j, Vec3& p, Vec3& n) {
            const float ph = g.phi(j);
            // Row 0 is the tube's end and row 1 its start, the direction the chord was measured
            // in; swapping them would turn the winding against the normal.
            p = frame.point(unitPoint(i == 0 ? g.e1 : g.s1, ph));
            n = frame.curvedNormal(
                {-cb * static_cast<float>(Cos(ph)), -cb * static_cast<float>(Sin(ph)), sb});
        }));
        out.check(cutFace->shrink());
    }
    // The section faces in the half-planes of the axis cuts, counter-clockwise
    // seen from outside: the start face from the tube end down to its start.
    auto section = [&](Vxc_StripFace* face, const char* name, float phi, float sign, float theta0, float step) {
        if (!face || !out.ok()) return;
        face->setName(vx::Sjis(name).c_str());
        const Vec3 normal =
            frame.curvedNormal({sign * static_cast<float>(Sin(phi)), -sign * static_cast<float>(Cos(phi)), 0.0f});
        out.check(face->beginRun());
        for (int32_t i = 0; i <= g.d0 && out.ok(); ++i)
            out.check(face->addVertexN(frame.point(unitPoint(theta0 + static_cast<float>(i) * step, phi)), normal));
        out.check(face->shrink());
    };
    // For an axis range from 0 to 90 degrees the start normal is (0, -1, 0) and the end normal
    // (-1, 0, 0). The opposite steps give each polygon the winding for its own side.
    section(startFace, "始点側断面", g.s2, 1.0f, g.e1, -g.dTheta);
    section(endFace, "終点側断面", g.e2, -1.0f, g.s1, g.dTheta);

    if (out.finish(count, faces) < 0) return;
    // More than one face means the switch was on, and then each partial range has received its
    // covers, so the shell is closed although the ring is not complete.
    if (count > 1) cullBackFaces = vx::ClosedFlag(true, hasTransparentTexture);
}

void Vxc_Ring::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    count = 0;
    lists = nullptr;
    const RingGrid g(*this);
    const vx::UnitFrame frame(t);
    vx::PointListArray out(1);
    // The second size counts the polylines: d0 + 1 circles, d1 + 1 tube sections and d1 + 1 chords
    // across the cut.
    auto* list = out.make<Vxc_FaceList>(static_cast<uint16_t>((g.d0 + 3) * (g.d1 + 1)),
                                        static_cast<uint16_t>(g.d0 + 2 * g.d1 + 3));
    if (list) {
        // The loops below do their work in the loop conditions, which is why two bodies are empty:
        // a failed add ends the polyline, a failed beginPolyline the whole set.
        auto add = [&](float theta, float phi) {
            const Vec3 p = frame.point(unitPoint(theta, phi));
            return out.check(list->addPoint(p.x, p.y, p.z));
        };
        // Circles about the axis.
        for (int32_t i = 0; i <= g.d0 && out.check(list->beginPolyline()); ++i)
            for (int32_t j = 0; j <= g.d1 && add(g.theta(i), g.phi(j)); ++j) {
            }
        // Tube sections.
        for (int32_t j = g.d1; j >= 0 && out.check(list->beginPolyline()); --j)
            for (int32_t i = 0; i <= g.d0 && add(g.theta(i), g.phi(j)); ++i) {
            }
        // The outline of the cut face.
        if (effectiveSectionSwitch() == 1)
            for (int32_t j = g.d1; j >= 0 && out.check(list->beginPolyline()); --j)
                if (!add(g.e1, g.phi(j)) || !add(g.s1, g.phi(j))) break;
        out.check(list->shrink());
    }
    // Also runs when no list could be made, so both outcomes leave through the same call.
    out.finish(count, lists);
}

// ---- records ----------------------------------------------------------------------------

int32_t Vxc_Ring::writeFields(Vxc_File& f) const {
    // The lambda in loadFile reads these fields back in the same order, the four angles as tube
    // start and end, then axis start and end.
    f.writeFloat(innerRatio);
    f.writeInt32(tubeDivisions);
    f.writeInt32(axisDivisions);
    for (float v : {tubeStart, tubeEnd, axisStart, axisEnd}) f.writeFloat(v);
    f.writeInt32(sectionSwitch);
    vx::WriteReservedWords(f);
    return f.status();
}

int32_t Vxc_Ring::saveFile(Vxc_File& f) {
    // writeFields is shared with the V8 form, so a new field reaches both record layouts at once.
    return vx::SaveKindRecord(f, *this, kLabels, [this](Vxc_File& s) { writeFields(s); });
}

int32_t Vxc_Ring::saveFileV8(Vxc_File& f) {
    return vx::SaveKindRecordV8(f, *this, [this](Vxc_File& s) { writeFields(s); });
}

int32_t Vxc_Ring::loadFile(Vxc_File& f) {
    return vx::LoadKindRecord(f, *this, kLabels, [this](Vxc_File& s) {
        // All values are read before the first setter runs, so a short or broken record leaves the
        // ring's own fields unchanged.
        float inner = 0.0f, a[4] = {};
        int32_t tube = 0, axis = 0, sw = 0;
        int32_t rc = vx::ReadKindFloats(s, {&inner});
        if (rc >= 0) rc = vx::ReadKindInts(s, {&tube, &axis});
        if (rc >= 0) rc = vx::ReadKindFloats(s, {&a[0], &a[1], &a[2], &a[3]});
        if (rc >= 0) rc = vx::ReadKindInts(s, {&sw});
        if (rc >= 0) rc = vx::ReadReservedWords(s);
        if (rc < 0) return rc;
        // Loaded values pass the same limits as those set by a caller. A pair of angles with a
        // non-finite member is ignored, and the ring then keeps the range it had before.
        setInnerRatio(inner);
        setDivisions(0, tube);
        setDivisions(1, axis);
        setAngleRange1(a[0], a[1]);
        setAngleRange2(a[2], a[3]);
        // Stored as read; the builds compare the effective switch with 1, so other values add no
        // cut faces.
        sectionSwitch = sw;
        return 0;
    });
}

// ---- parameter exports ------------------------------------------------------------------

extern "C" {

VXEXPORT int32_t Vxi_GetRingParameter(int32_t model, int32_t shape, float* innerRatio, int32_t* tubeDivisions,
                                      int32_t* axisDivisions, float* tubeStart, float* tubeEnd, float* axisStart,
                                      float* axisEnd, int32_t* sectionSwitch) {
    // All eight pointers are checked before the first write, so a call with a bad one fills in
    // none of the outputs.
    if (vx::CheckPointers(innerRatio, tubeDivisions, axisDivisions, tubeStart, tubeEnd, axisStart, axisEnd,
                          sectionSwitch) < 0)
        return vx::g_lastErrorCode;
    return vx::GetKindParameters<Vxc_Ring>(model, shape, [&](const Vxc_Ring& r) {
        *innerRatio = r.innerRatio;
        *tubeDivisions = r.tubeDivisions;
        *axisDivisions = r.axisDivisions;
        *tubeStart = r.tubeStart;
        *tubeEnd = r.tubeEnd;
        *axisStart = r.axisStart;
        *axisEnd = r.axisEnd;
        *sectionSwitch = r.sectionSwitch;
    });
}

VXEXPORT int32_t Vxi_SetRingParameter(int32_t model, int32_t shape, const float* innerRatio, int32_t tubeDivisions,
                                      int32_t axisDivisions, const float* tubeStart, const float* tubeEnd,
                                      const float* axisStart, const float* axisEnd, int32_t sectionSwitch) {
    // Must come before the finite check, which needs the values behind these pointers.
    if (vx::CheckPointers(innerRatio, tubeStart, tubeEnd, axisStart, axisEnd) < 0) return vx::g_lastErrorCode;
    if (vx::CheckFinite(innerRatio, tubeStart, tubeEnd, axisStart, axisEnd) < 0) return vx::g_lastErrorCode;
    return vx::SetKindParameters<Vxc_Ring>(
        model, shape,
        [&](const Vxc_Ring& r, vx::ParamCompare& c) {
            // Compares the stored fields with the arguments as given, before the setters below
            // limit or normalise them.
            c(r.innerRatio, *innerRatio);
            c(r.tubeDivisions, tubeDivisions);
            c(r.axisDivisions, axisDivisions);
            c(r.tubeStart, *tubeStart);
            c(r.tubeEnd, *tubeEnd);
            c(r.axisStart, *axisStart);
            c(r.axisEnd, *axisEnd);
            c(r.sectionSwitch, sectionSwitch);
        },
        [&](Vxc_Ring& r) {
            // Goes through the setters, so a value read back later can differ from the one passed
            // in: a ratio of -1 is stored as 0.
            r.setInnerRatio(*innerRatio);
            r.setDivisions(0, tubeDivisions);
            r.setDivisions(1, axisDivisions);
            r.setAngleRange1(*tubeStart, *tubeEnd);
            r.setAngleRange2(*axisStart, *axisEnd);
            r.sectionSwitch = sectionSwitch;
        });
}

}  // extern "C"
