/*
 * Turns a side count, a top ratio and a cap switch into the flat facets and edge lines of a prism,
 * frustum or pyramid, and saves, loads and exchanges those parameters with C callers. Both
 * builders work the corners out anew in the unit box on each call and pass them through a frame
 * made from the caller's transform, so the shape itself keeps no corners. Loading and the set
 * export store the side count and the ratio through the clamping setters.
 */
#include "geometry/pole.h"

#include <cmath>
#include <new>
#include <vector>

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

// Equals 3.141592653 / 180, so 360 degrees come out about 1.2e-9 radians short of a full turn and
// corner n can differ very slightly from corner 0.
constexpr double kDegToRad = 0.017453292516666667;

const vx::KindRecordLabels kLabels = {"Vxc_Pole::saveFile1", "Vxc_Pole::saveFile2", "Vxc_Pole::loadFile1",
                                      "Vxc_Pole::loadFile2"};

// Corner j of n at radius r and height z: angle j / n * 360 degrees.
Vec3 Corner(int32_t j, int32_t n, float r, float z, float turn = 1.0f) {
    // The cast makes the division a floating one: corner 1 of 8 gives 0.125 * 360 = 45 degrees,
    // where integers would give 0. A turn of -1 negates the angle, so the corners run clockwise
    // seen from +z while corner 0 stays on +x.
    const double a = static_cast<double>(j) / n * 360.0 * turn * kDegToRad;
    return {r * static_cast<float>(std::cos(a)), r * static_cast<float>(std::sin(a)), z};
}

}  // namespace

Vxc_Pole::~Vxc_Pole() = default;

// Written as !(ratio > 0) because every ordered comparison with NaN is false, which sends NaN to 0
// here; a test for ratio <= 0 would let it through.
void Vxc_Pole::setTopRatio(float ratio) { topRatio = !(ratio > 0.0f) ? 0.0f : ratio >= 1.0f ? 1.0f : ratio; }

void Vxc_Pole::setSides(int32_t n) { sides = vx::ClampDivisions(n, kMinSides, kMaxSides); }

Vxc_ShapeDef* Vxc_Pole::clone() const {
    auto* copy = new (std::nothrow) Vxc_Pole(*this);
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    // The copy starts with no built output, so that it does not refer to arrays made for the
    // source.
    copy->outputFaces = nullptr;
    copy->outputFaceCount = 0;
    copy->outputMatrix = nullptr;
    return copy;
}

// ---- geometry ---------------------------------------------------------------------------

void Vxc_Pole::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    // Set before anything can fail, so that an early return hands back an empty result with
    // culling off.
    count = 0;
    faces = nullptr;
    cullBackFaces = 0;
    const vx::UnitFrame frame(t);
    // The stored count is clamped by its setter and loader; clamp again so
    // that a field set directly cannot divide by zero.
    const int32_t n = vx::ClampDivisions(sides, kMinSides, kMaxSides);
    const float ratio = topRatio;
    const bool caps = capSwitch == 1;
    // Exactly 1 draws caps. At ratio 0 the top polygon would shrink to a point, so a capped
    // pyramid has two faces where a capped frustum has three.
    const bool top = caps && ratio != 0.0f;
    const auto rimRoom = static_cast<uint16_t>(n + 1);

    vx::FaceArray out(1 + (caps ? 1 : 0) + (top ? 1 : 0));
    auto* lateral = out.make<Vxc_FaceMesh>(static_cast<uint16_t>(2 * n + 2), n);
    Vxc_StripFace* topCap = top ? out.make<Vxc_StripFace>(rimRoom, uint16_t{1}) : nullptr;
    Vxc_StripFace* bottomCap = caps ? out.make<Vxc_StripFace>(rimRoom, uint16_t{1}) : nullptr;
    if (out.ok()) {
        lateral->setName(vx::Sjis("側面").c_str());
        if (topCap) topCap->setName(vx::Sjis("上面").c_str());
        if (bottomCap) bottomCap->setName(vx::Sjis("底面").c_str());

        // One entry more than there are corners: entry n closes the circle, so side j can use k +
        // 1 without wrapping round.
        std::vector<Vec3> b(static_cast<std::size_t>(n) + 1), tp(static_cast<std::size_t>(n) + 1);
        for (int32_t j = 0; j <= n; ++j) {
            b[static_cast<std::size_t>(j)] = Corner(j, n, 0.5f, -0.5f);
            tp[static_cast<std::size_t>(j)] = Corner(j, n, 0.5f * ratio, 0.5f);
        }
        for (int32_t j = 0; j < n && out.ok(); ++j) {
            const auto k = static_cast<std::size_t>(j);
            // The rim direction crossed with the rising edge points outwards: with 4 sides and
            // ratio 1, side 0 has (-0.5, 0.5, 0) x (0, 0, 1) = (0.5, 0.5, 0). Giving this one
            // normal to all corners of the side keeps the facet flat. At ratio 0 tp[k] is the apex
            // and the product still works.
            const Vec3 normal = frame.curvedNormal(vx::Vec3Cross(b[k + 1] - b[k], tp[k] - b[k]));
            out.check(lateral->beginRun());
            // Top, bottom, next bottom, next top runs counter-clockwise seen from outside, in
            // agreement with the normal.
            for (const Vec3* p : {&tp[k], &b[k], &b[k + 1], &tp[k + 1]}) {
                if (p == &tp[k + 1] && ratio == 0.0f) break;  // a pyramid side is a triangle
                if (!out.check(lateral->addVertexN(frame.point(*p), normal))) break;
            }
        }
        out.check(lateral->shrink());

        // Top counter-clockwise seen from above, bottom seen from below;
        // both start at the corner on +x.
        auto cap = [&](Vxc_StripFace* face, float r, float z, float turn) {
            // A null face here is a cap that was left out: the switch is off, or it is the top of
            // a pyramid.
            if (!face || !out.ok()) return;
            // turn serves twice: it sets the direction of the corner run and, as z, the way the
            // normal points, +1 up for the top and -1 down for the bottom.
            const Vec3 normal = frame.flatNormal({0.0f, 0.0f, turn});
            out.check(face->beginRun());
            for (int32_t j = 0; j < n && out.ok(); ++j)
                out.check(face->addVertexN(frame.point(Corner(j, n, r, z, turn)), normal));
            out.check(face->shrink());
        };
        cap(topCap, 0.5f * ratio, 0.5f, 1.0f);
        cap(bottomCap, 0.5f, -0.5f, -1.0f);
    }
    if (out.finish(count, faces) < 0) return;
    // More than one face means that caps were made and the solid is closed. The bare side surface
    // keeps the 0 from above, since its inside can be seen.
    if (count > 1) cullBackFaces = vx::ClosedFlag(true, hasTransparentTexture);
}

void Vxc_Pole::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    count = 0;
    lists = nullptr;
    const vx::UnitFrame frame(t);
    const int32_t n = vx::ClampDivisions(sides, kMinSides, kMaxSides);
    const float ratio = topRatio;
    vx::PointListArray out(1);
    auto* list = out.make<Vxc_FaceList>(static_cast<uint16_t>(4 * n), static_cast<uint16_t>(n + 2));
    auto add = [&](const Vec3& unit) {
        const Vec3 p = frame.point(unit);
        return out.check(list->addPoint(p.x, p.y, p.z));
    };
    if (list) {
        // A pyramid has no top rim. Both rims run to j = n, one point past the last corner, to
        // come back to the start.
        if (ratio != 0.0f && out.check(list->beginPolyline()))
            for (int32_t j = 0; j <= n && add(Corner(j, n, 0.5f * ratio, 0.5f)); ++j) {
            }
        if (out.check(list->beginPolyline()))
            for (int32_t j = 0; j <= n && add(Corner(j, n, 0.5f, -0.5f)); ++j) {
            }
        // Each vertical edge is a polyline of its own with two points, top first; at ratio 0 the
        // top points all lie on the apex.
        for (int32_t j = n; j >= 0 && out.check(list->beginPolyline()); --j)
            if (!add(Corner(j, n, 0.5f * ratio, 0.5f)) || !add(Corner(j, n, 0.5f, -0.5f))) break;
        out.check(list->shrink());
    }
    out.finish(count, lists);
}

// ---- records ----------------------------------------------------------------------------

int32_t Vxc_Pole::writeFields(Vxc_File& f) const {
    // Both save formats go through here and loadFile reads the values back in this order, so the
    // two must change together.
    f.writeInt32(sides);
    f.writeFloat(topRatio);
    f.writeInt32(capSwitch);
    vx::WriteReservedWords(f);
    return f.status();
}

int32_t Vxc_Pole::saveFile(Vxc_File& f) {
    return vx::SaveKindRecord(f, *this, kLabels, [this](Vxc_File& s) { writeFields(s); });
}

int32_t Vxc_Pole::saveFileV8(Vxc_File& f) {
    return vx::SaveKindRecordV8(f, *this, [this](Vxc_File& s) { writeFields(s); });
}

int32_t Vxc_Pole::loadFile(Vxc_File& f) {
    return vx::LoadKindRecord(f, *this, kLabels, [this](Vxc_File& s) {
        // Read into locals and stored only after the reserved words came through, so a record that
        // breaks off leaves these three fields as they were. The setters then pull sides and ratio
        // into range: 500 sides become 100.
        int32_t n = 0, caps = 0;
        float ratio = 0.0f;
        int32_t rc = vx::ReadKindInts(s, {&n});
        if (rc >= 0) rc = vx::ReadKindFloats(s, {&ratio});
        if (rc >= 0) rc = vx::ReadKindInts(s, {&caps});
        if (rc >= 0) rc = vx::ReadReservedWords(s);
        if (rc < 0) return rc;
        setSides(n);
        setTopRatio(ratio);
        capSwitch = caps;
        return 0;
    });
}

// ---- parameter exports ------------------------------------------------------------------

extern "C" {

VXEXPORT int32_t Vxi_GetPoleParameter(int32_t model, int32_t shape, float* topRatio, int32_t* sides,
                                      int32_t* capSwitch) {
    if (vx::CheckPointers(topRatio, sides, capSwitch) < 0) return vx::g_lastErrorCode;
    return vx::GetKindParameters<Vxc_Pole>(model, shape, [&](const Vxc_Pole& p) {
        *topRatio = p.topRatio;
        *sides = p.sides;
        *capSwitch = p.capSwitch;
    });
}

VXEXPORT int32_t Vxi_SetPoleParameter(int32_t model, int32_t shape, const float* topRatio, int32_t sides,
                                      int32_t capSwitch) {
    // The null test has to come first, because the finite test needs the value behind the pointer.
    if (vx::CheckPointers(topRatio) < 0 || vx::CheckFinite(topRatio) < 0) return vx::g_lastErrorCode;
    return vx::SetKindParameters<Vxc_Pole>(
        model, shape,
        [&](const Vxc_Pole& p, vx::ParamCompare& c) {
            // The comparison takes the arguments as passed, before the setters clamp them.
            c(p.topRatio, *topRatio);
            c(p.sides, sides);
            c(p.capSwitch, capSwitch);
        },
        [&](Vxc_Pole& p) {
            p.setTopRatio(*topRatio);
            p.setSides(sides);
            p.capSwitch = capSwitch;
        });
}

}  // extern "C"
