/*
 * Turns a profile of radius and height about local Z into side quads, optional section faces at
 * the two cut planes, a wireframe, and saved records. The builds share the normalised profile, the
 * Turn helper for angles and LimitDivisions for the step count. buildFaces compacts the stored
 * profile before it reads the point count, while buildLines leaves the stored points alone. The
 * division limit depends on the number of profile points, so the profile has to be in place before
 * the divisions are set, as loadFile does.
 */
#include "geometry/revolve.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/file.h"
#include "geometry/face_list.h"
#include "geometry/primitive_frame.h"
#include "platform/cp932.h"

using vx::OutlinePoint;
using vx::PrimitiveTransform;
using vx::Vec3;

Vxc_Revolve::Vxc_Revolve() {
    // Runs from top to bottom at a positive radius, so the normals on the left of its direction
    // point away from the axis.
    static const OutlinePoint kSide[2] = {{0.5f, 0.5f}, {0.5f, -0.5f}};
    static const int32_t kFlags[2] = {0, 0};
    setProfile(2, kSide, kFlags);
}

Vxc_Revolve::~Vxc_Revolve() = default;

Vxc_ShapeDef* Vxc_Revolve::clone() const {
    // The lambda gives the helper access to the private copy constructor.
    return vx::ClonePrimitive([this] { return new Vxc_Revolve(*this); });
}

int32_t Vxc_Revolve::LimitDivisions(int32_t value, int32_t points) {
    // The budget is applied after the fixed range and starts to bite at 52 points, where 4096 / 52
    // = 78. A request of 80 with 100 points gives 40; with 3000 points the quotient is 1 and the
    // last line lifts it to 2.
    int32_t d = vx::ClampDivisions(value, kMinDivisions, kMaxDivisions);
    if (points > 0) d = std::min(d, kDivisionBudget / points);
    // A profile of more than 4096 / 2 points still turns in two steps.
    return std::max(d, kMinDivisions);
}

void Vxc_Revolve::setAngleRange(float start, float end) {
    startAngle = start;
    endAngle = end;
    vx::NormalizeAngleRange(startAngle, endAngle);
}

int32_t Vxc_Revolve::setProfile(int32_t count, const OutlinePoint* points, const int32_t* flags) {
    // The stored divisions are not limited again for the new point count; the builds do that
    // themselves each time.
    return vx::AssignOutline(profile(), count, points, flags);
}

// ---- geometry ---------------------------------------------------------------------------

namespace {

// x divided by twice the largest x (the widest point at radius 0.5), y by
// the height; a divisor of exactly 0 leaves its coordinate undivided.
std::vector<OutlinePoint> NormalizedProfile(const std::vector<OutlinePoint>& points) {
    std::vector<OutlinePoint> out(points);
    // The extremes below start from the first point, so an empty profile has to leave here.
    if (out.empty()) return out;
    float maxX = out[0].x, minY = out[0].y, maxY = out[0].y;
    for (const OutlinePoint& p : out) maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    // For (2, 0) and (4, 6) the divisors are 8 and 6, which gives (0.25, 0) and (0.5, 1). The
    // heights are scaled but not centred.
    const float width = 2.0f * maxX, height = maxY - minY;
    for (OutlinePoint& p : out) {
        if (width != 0.0f) p.x /= width;
        if (height != 0.0f) p.y /= height;
    }
    return out;
}

// Holds the sine and cosine of one angle so that many points can be turned without computing them
// again. At 90 degrees the profile point (0.5, 0.2) becomes about (0, 0.5, 0.2).
struct Turn {
    float c, s;  // cosine and sine of the angle
    explicit Turn(float degrees)
        : c(static_cast<float>(std::cos(degrees * vx::kDegToRad))), s(static_cast<float>(std::sin(degrees * vx::kDegToRad))) {}
    Vec3 point(const OutlinePoint& p) const { return {p.x * c, p.x * s, p.y}; }
};

// The local normal of profile normal angle phi at turn angle theta.
Vec3 SideNormal(float phi, const Turn& theta) {
    // Turn serves here only for the cosine and sine of phi: phi 0 gives a normal straight out from
    // the axis, phi 90 one straight up.
    const Turn f(phi);
    return {f.c * theta.c, f.c * theta.s, f.s};
}

}  // namespace

void Vxc_Revolve::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    // Leaves count, faces and cullBackFaces as the caller had them.
    if (profileCount < 2) return;
    count = 0;
    faces = nullptr;
    vx::RemoveRepeatedPoints(profile());
    const int32_t n = profileCount;
    const bool closed = vx::OutlineClosed(profilePoints);
    const std::vector<OutlinePoint> p = NormalizedProfile(profilePoints);
    const vx::UnitFrame frame(t);
    // The stored count is within its limits already; kept local so that a
    // count set past the setters never divides by zero.
    const int32_t d = LimitDivisions(divisions, n);
    const float span = endAngle - startAngle;
    // The limit keeps d at 2 or more, so the division is defined for any stored value.
    const float delta = span / static_cast<float>(d);
    // A full turn has no cut planes, and two points enclose no area to fill.
    const bool sections = sectionSwitch == 1 && n > 2 && span < 360.0f;

    cullBackFaces = 0;
    vx::FaceArray out(sections ? 3 : 1);
    // Widened to 64 bits before multiplying, so a long profile cannot overflow before Capacity16
    // sees the number.
    const int64_t quads = int64_t{n - 1} * d;
    Vxc_FaceMesh* side = out.make<Vxc_FaceMesh>(vx::Capacity16(4 * quads), vx::IndexCapacity(quads));
    if (side) side->setName(vx::Sjis("側面").c_str());
    Vxc_FaceMesh* ends[2] = {nullptr, nullptr};
    if (sections) {
        // Without the repeated end point of a closed profile, m corners give m - 2 triangles of 3
        // vertices each.
        const int64_t m = n - (closed ? 1 : 0);
        static const char* const kNames[2] = {"始点側断面", "終点側断面"};
        for (int32_t e = 0; e < 2; ++e)
            if ((ends[e] = out.make<Vxc_FaceMesh>(vx::Capacity16(3 * m - 6), vx::IndexCapacity(2 * m - 4))))
                ends[e]->setName(vx::Sjis(kNames[e]).c_str());
    }

    for (int32_t i = 0; side && out.ok() && i + 1 < n; ++i) {
        const vx::SegmentAngles a = vx::SegmentNormalAngles(p, profileFlags, closed, i, -90.0f);
        const OutlinePoint& p0 = p[static_cast<std::size_t>(i)];
        const OutlinePoint& p1 = p[static_cast<std::size_t>(i) + 1];
        for (int32_t k = 0; k < d && out.ok(); ++k) {
            // Each step derives its angles from k rather than by adding up delta, so the end of
            // one step and the start of the next come from the same expression and their edges
            // meet.
            const float th0 = startAngle + static_cast<float>(k) * delta;
            const float th1 = startAngle + static_cast<float>(k + 1) * delta;
            const Turn t0(th0), t1(th1), mid((th0 + th1) / 2.0f);
            // Smooth shading takes the normal at each edge's own angle, flat shading one in the
            // middle for both. With 16 steps of 22.5 degrees, the first quad uses 0 and 22.5, or
            // 11.25 twice.
            const Turn& n0 = smoothTurn == 1 ? t0 : mid;
            const Turn& n1 = smoothTurn == 1 ? t1 : mid;
            auto add = [&](const OutlinePoint& q, const Turn& at, float phi, const Turn& normalAt) {
                return out.check(side->addVertexN(frame.point(at.point(q)), frame.curvedNormal(SideNormal(phi, normalAt))));
            };
            // Down the profile at the first angle and back up at the second. For the default
            // profile this is counter-clockwise seen from outside.
            out.check(side->beginRun()) && add(p0, t0, a.start, n0) && add(p1, t0, a.end, n0) && add(p1, t1, a.end, n1) &&
                add(p0, t1, a.start, n1);
        }
    }
    if (side) out.check(side->shrink());

    for (int32_t e = 0; e < 2 && ends[e] && out.ok(); ++e) {
        const Turn alpha(e == 0 ? startAngle : endAngle);
        // Each section faces away from the swept body: against the turn at the start, along it at
        // the end. For 0 to 90 degrees these are (0, -1, 0) and (-1, 0, 0).
        const Vec3 local = e == 0 ? Vec3{alpha.s, -alpha.c, 0.0f} : Vec3{-alpha.s, alpha.c, 0.0f};
        std::vector<Vec3> rim;
        for (int32_t i = 0; i < n - (closed ? 1 : 0); ++i) rim.push_back(alpha.point(p[static_cast<std::size_t>(i)]));
        const auto tris = vx::TriangulateOutline(rim);
        if (!tris.empty()) {
            const auto& f = tris[0];
            // The cut plane can stand at any angle about Z, so the winding is compared with the
            // outward normal instead of one axis. The first triangle decides for all of them.
            const bool reversed = vx::Vec3Dot(vx::Vec3Cross(f[1] - f[0], f[2] - f[0]), local) <= 0.0f;
            const Vec3 normal = frame.curvedNormal(local);
            for (const auto& tri : tris) {
                if (!out.check(ends[e]->beginRun())) break;
                for (int32_t c = 0; c < 3; ++c)
                    out.check(ends[e]->addVertexN(frame.point(tri[static_cast<std::size_t>(reversed ? 2 - c : c)]), normal));
            }
        }
        out.check(ends[e]->shrink());
    }
    if (out.finish(count, faces) < 0) return;
    // Set only after finish succeeds; a failed build keeps the 0 from above.
    cullBackFaces = vx::ClosedFlag(sections && closed, hasTransparentTexture);
}

void Vxc_Revolve::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    count = 0;
    lists = nullptr;
    const std::vector<OutlinePoint> p = NormalizedProfile(profilePoints);
    const int32_t n = static_cast<int32_t>(p.size());
    const int32_t d = LimitDivisions(divisions, n);
    const float span = endAngle - startAngle;
    const float delta = span / static_cast<float>(d);
    const vx::UnitFrame frame(t);
    vx::PointListArray out(1);
    Vxc_FaceList* list =
        out.make<Vxc_FaceList>(vx::Capacity16(2 * int64_t{d + 1} * n + 8), vx::Capacity16(int64_t{n} + d + 4));
    if (!list) {
        out.finish(count, lists);
        return;
    }
    // Holds d + 1 angles, both ends included, so index k is valid from 0 to d in both loops below.
    std::vector<Turn> turns;
    for (int32_t k = 0; k <= d; ++k) turns.emplace_back(startAngle + static_cast<float>(k) * delta);
    auto add = [&](const OutlinePoint& q, int32_t k) {
        const Vec3 v = frame.point(turns[static_cast<std::size_t>(k)].point(q));
        return out.check(list->addPoint(v.x, v.y, v.z));
    };
    // Along the turn, one polyline per profile point.
    for (const OutlinePoint& q : p) {
        if (!out.check(list->beginPolyline())) break;
        for (int32_t k = 0; k <= d; ++k)
            if (!add(q, k)) break;
    }
    // Across the turn, one polyline of the whole profile per step; the cut
    // outlines of a partial turn with section faces closed.
    const bool closeCuts = n > 2 && sectionSwitch == 1 && span < 360.0f && !vx::OutlineClosed(p);
    for (int32_t k = d; n > 0 && k >= 0 && out.ok(); --k) {
        // After a full turn step 0 lies on step d, which has been drawn first, so it would only
        // double that line.
        if (k == 0 && span == 360.0f) continue;
        if (!out.check(list->beginPolyline())) break;
        for (const OutlinePoint& q : p)
            if (!add(q, k)) break;
        if ((k == 0 || k == d) && closeCuts) add(p.front(), k);
    }
    out.check(list->shrink());
    out.finish(count, lists);
}

// ---- records ----------------------------------------------------------------------------

int32_t Vxc_Revolve::saveFields(Vxc_File& f) {
    f.writeInt32(divisions);
    f.writeFloat(startAngle);
    f.writeFloat(endAngle);
    vx::SaveFlaggedOutline(f, profilePoints, profileFlags);
    f.writeInt32(smoothTurn);
    f.writeInt32(sectionSwitch);
    // The switch is written twice and loadFile reads both words, so neither write can go alone.
    f.writeInt32(sectionSwitch);
    f.writeInt32(-1);
    f.writeInt32(-1);
    return f.status();
}

int32_t Vxc_Revolve::saveFile(Vxc_File& f) {
    f.beginRecord(9);
    f.trace("Vxc_Revolve::saveFile1");
    Vxc_ShapeDef::saveFile(f);
    saveFields(f);
    f.trace("Vxc_Revolve::saveFile2");
    f.endRecord(9);
    return f.status();
}

int32_t Vxc_Revolve::saveFileV8(Vxc_File& f) {
    Vxc_ShapeDef::saveFileV8(f);
    return saveFields(f);
}

int32_t Vxc_Revolve::loadFile(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_Revolve::loadFile1");
    int32_t rc = Vxc_ShapeDef::loadFile(f);
    // Everything is held in locals until the last check, so a failed read does not leave a new
    // profile with old angles.
    int32_t d = 0, n = 0, smooth = 0, section = 0, reserved = 0;
    float start = 0.0f, end = 0.0f;
    std::vector<OutlinePoint> points;
    std::vector<int32_t> flags;
    if (rc >= 0) rc = f.readInt32(d);
    if (rc >= 0) rc = f.readFloat(start);
    if (rc >= 0) rc = f.readFloat(end);
    if (rc >= 0) rc = vx::LoadFlaggedOutline(f, {n, points, flags});
    if (rc >= 0) rc = f.readInt32(smooth);
    if (rc >= 0) rc = f.readInt32(section);
    if (rc >= 0) rc = f.readInt32(section);  // the switch again
    if (rc >= 0) rc = f.readInt32(reserved);
    if (rc >= 0) rc = f.readInt32(reserved);
    f.trace("Vxc_Revolve::loadFile2");
    f.syncRecord(1);
    if (rc < 0) return rc;
    if (f.status() < 0) return f.status();
    // The count must be stored before setDivisions, which limits against profileCount. A record
    // with 100 points and 80 divisions ends up with 40; with the old count the limit would be that
    // of the previous profile.
    profileCount = n;
    profilePoints.swap(points);
    profileFlags.swap(flags);
    smoothTurn = smooth;
    sectionSwitch = section;
    setAngleRange(start, end);
    setDivisions(d);
    return 0;
}
