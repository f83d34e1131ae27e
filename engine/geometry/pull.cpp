/*
 * Turns a flat outline into side quads between z -0.5 and +0.5, optional triangulated end caps, a
 * wireframe, and saved records. The count, points and flags of the outline move together through
 * outline(), which the setter and the face build both use. buildFaces first compacts the stored
 * outline, then works on a normalised copy and maps each point through a UnitFrame; buildLines
 * normalises what is stored without compacting it. Saving and loading must keep the same field
 * order, since the record carries no field names in this code.
 */
#include "geometry/pull.h"

#include <cmath>
#include <new>
#include <utility>

#include "base/file.h"
#include "geometry/face_list.h"
#include "geometry/primitive_frame.h"
#include "platform/cp932.h"

using vx::OutlinePoint;
using vx::PrimitiveTransform;
using vx::Vec3;

Vxc_Pull::Vxc_Pull() {
    // The points run counter-clockwise, so the sides face outwards. The first point is not
    // repeated at the end, so the outline counts as open and gives three sides, not four.
    static const OutlinePoint kDiamond[4] = {{0.0f, -0.5f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {-0.5f, 0.0f}};
    static const int32_t kFlags[4] = {0, 0, 0, 0};
    setOutline(4, kDiamond, kFlags);
}

Vxc_Pull::~Vxc_Pull() = default;

Vxc_ShapeDef* Vxc_Pull::clone() const {
    // The copy constructor is private, so the object is created in a lambda here, inside the
    // class, and the helper only has to call it.
    return vx::ClonePrimitive([this] { return new Vxc_Pull(*this); });
}

int32_t Vxc_Pull::setOutline(int32_t count, const OutlinePoint* points, const int32_t* flags) {
    return vx::AssignOutline(outline(), count, points, flags);
}

// ---- geometry ---------------------------------------------------------------------------

namespace {

// The unit normal of angle theta (degrees) in the X-Y plane.
Vec3 PlaneNormal(const vx::UnitFrame& frame, float theta) {
    const double r = theta * vx::kDegToRad;
    return frame.curvedNormal({static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r)), 0.0f});
}

}  // namespace

void Vxc_Pull::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    // One point makes no segment. This exit comes before count, faces and cullBackFaces are
    // written, so the caller's values stay as they were.
    if (outlineCount < 2) return;
    count = 0;
    faces = nullptr;
    vx::RemoveRepeatedPoints(outline());
    // Read only after the repeated points are gone, because removing them can lower outlineCount;
    // all sizes and loops below rely on the compacted count.
    const int32_t n = outlineCount;
    const bool closed = vx::OutlineClosed(outlinePoints);
    const std::vector<OutlinePoint> p = vx::NormalizedToUnitBox(outlinePoints);
    const vx::UnitFrame frame(t);
    const bool caps = sectionSwitch == 1 && n > 2;

    // Stays 0 unless the whole build succeeds; the real value is set after finish.
    cullBackFaces = 0;
    vx::FaceArray out(caps ? 3 : 1);
    Vxc_FaceMesh* side = out.make<Vxc_FaceMesh>(vx::Capacity16(2 * int64_t{n}), vx::IndexCapacity(5 * int64_t{n} - 5));
    Vxc_FaceMesh* bottom = nullptr;
    Vxc_FaceMesh* top = nullptr;
    if (side) side->setName(vx::Sjis("側面").c_str());
    if (caps) {
        // A closed outline stores its first point again at the end, so it has one corner fewer
        // than points. A square stored as 5 points gives m = 4, hence two triangles and 3 * 4 - 6
        // = 6 vertices per cap.
        const int64_t m = n - (closed ? 1 : 0);
        bottom = out.make<Vxc_FaceMesh>(vx::Capacity16(3 * m - 6), vx::IndexCapacity(2 * m - 4));
        if (bottom) bottom->setName(vx::Sjis("底面").c_str());
        top = out.make<Vxc_FaceMesh>(vx::Capacity16(3 * m - 6), vx::IndexCapacity(2 * m - 4));
        if (top) top->setName(vx::Sjis("上面").c_str());
    }

    auto at = [&](std::size_t i, float z) { return frame.point({p[i].x, p[i].y, z}); };
    for (int32_t i = 0; side && out.ok() && i + 1 < n; ++i) {
        // The two angles belong to the start and the end of the segment, so ne must go with point
        // k + 1 and ns with point k.
        const vx::SegmentAngles a = vx::SegmentNormalAngles(p, outlineFlags, closed, i, 90.0f);
        const Vec3 ns = PlaneNormal(frame, a.start), ne = PlaneNormal(frame, a.end);
        const auto k = static_cast<std::size_t>(i);
        // Counter-clockwise seen from outside: for the diamond's first segment the edges (0, 0, 1)
        // and (-0.5, -0.5, 0) have the cross product (0.5, -0.5, 0), which points away from the
        // centre. A failed call skips the rest of the quad.
        out.check(side->beginRun()) && out.check(side->addVertexN(at(k + 1, -0.5f), ne)) &&
            out.check(side->addVertexN(at(k + 1, 0.5f), ne)) && out.check(side->addVertexN(at(k, 0.5f), ns)) &&
            out.check(side->addVertexN(at(k, -0.5f), ns));
    }
    if (side) out.check(side->shrink());

    if (top && bottom && out.ok()) {
        std::vector<Vec3> rim;
        // The repeated last point of a closed outline is left out, so the triangulator gets each
        // corner once.
        for (int32_t i = 0; i < n - (closed ? 1 : 0); ++i)
            rim.push_back({p[static_cast<std::size_t>(i)].x, p[static_cast<std::size_t>(i)].y, 0.0f});
        const auto tris = vx::TriangulateOutline(rim);
        if (!tris.empty()) {
            const auto& f = tris[0];
            // The top must be counter-clockwise seen from +Z, so its cross product needs a
            // positive z. (0, 0), (0, 1), (1, 0) gives -1 and is reversed. Only the first triangle
            // is tested, so this relies on all triangles being wound the same way.
            const bool reversed = vx::Vec3Cross(f[1] - f[0], f[2] - f[0]).z <= 0.0f;
            const Vec3 up = frame.flatNormal({0.0f, 0.0f, 1.0f}), down = frame.flatNormal({0.0f, 0.0f, -1.0f});
            auto lift = [&](const Vec3& v, float z) { return frame.point({v.x, v.y, z}); };
            for (const auto& tri : tris) {
                const Vec3& a = tri[0];
                const Vec3& b = tri[1];
                const Vec3& c = tri[2];
                const Vec3* topOrder[3] = {&a, &b, &c};
                // The bottom is seen from the other side and takes the opposite order; a reversal
                // swaps the outer corners of both, which keeps them opposite.
                const Vec3* bottomOrder[3] = {&c, &b, &a};
                if (reversed) std::swap(topOrder[0], topOrder[2]), std::swap(bottomOrder[0], bottomOrder[2]);
                if (!out.check(top->beginRun())) break;
                for (const Vec3* v : topOrder) out.check(top->addVertexN(lift(*v, 0.5f), up));
                if (!out.check(bottom->beginRun())) break;
                for (const Vec3* v : bottomOrder) out.check(bottom->addVertexN(lift(*v, -0.5f), down));
            }
        }
        out.check(bottom->shrink());
        out.check(top->shrink());
    }
    if (out.finish(count, faces) < 0) return;
    // Caps alone do not close the solid: an open outline still lacks the wall from its last point
    // to its first.
    cullBackFaces = vx::ClosedFlag(caps && closed, hasTransparentTexture);
}

void Vxc_Pull::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    count = 0;
    lists = nullptr;
    const std::vector<OutlinePoint> p = vx::NormalizedToUnitBox(outlinePoints);
    const int64_t n = static_cast<int64_t>(p.size());
    const vx::UnitFrame frame(t);
    vx::PointListArray out(1);
    // Room for n uprights of 2 points, two rims of n and two closing lines of 2, so 4n + 4 points
    // in n + 4 polylines. Four outline points give 20 and 8.
    Vxc_FaceList* list = out.make<Vxc_FaceList>(vx::Capacity16(4 * n + 4), vx::Capacity16(n + 4));
    if (!list) {
        out.finish(count, lists);
        return;
    }
    auto add = [&](const OutlinePoint& q, float z) {
        const Vec3 v = frame.point({q.x, q.y, z});
        return out.check(list->addPoint(v.x, v.y, v.z));
    };
    for (const OutlinePoint& q : p)
        if (!(out.check(list->beginPolyline()) && add(q, 0.5f) && add(q, -0.5f))) break;
    // An empty outline must skip this block, because front() and back() need at least one point.
    if (n > 0) {
        for (float z : {0.5f, -0.5f}) {
            if (!out.check(list->beginPolyline())) break;
            for (const OutlinePoint& q : p)
                if (!add(q, z)) break;
        }
        if (sectionSwitch == 1)
            for (float z : {0.5f, -0.5f})
                if (!(out.check(list->beginPolyline()) && add(p.front(), z) && add(p.back(), z))) break;
    }
    out.check(list->shrink());
    out.finish(count, lists);
}

// ---- records ----------------------------------------------------------------------------

int32_t Vxc_Pull::saveFields(Vxc_File& f) {
    // The order here is the one loadFile reads; a change on one side alone shifts every later
    // field.
    vx::SaveFlaggedOutline(f, outlinePoints, outlineFlags);
    f.writeInt32(sectionSwitch);
    f.writeInt32(-1);
    f.writeInt32(-1);
    return f.status();
}

int32_t Vxc_Pull::saveFile(Vxc_File& f) {
    f.beginRecord(9);
    f.trace("Vxc_Pull::saveFile1");
    Vxc_ShapeDef::saveFile(f);
    saveFields(f);
    f.trace("Vxc_Pull::saveFile2");
    f.endRecord(9);
    return f.status();
}

int32_t Vxc_Pull::saveFileV8(Vxc_File& f) {
    Vxc_ShapeDef::saveFileV8(f);
    return saveFields(f);
}

int32_t Vxc_Pull::loadFile(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_Pull::loadFile1");
    int32_t rc = Vxc_ShapeDef::loadFile(f);
    // The fields of this class are read into locals and stored only after every check, so a failed
    // read leaves the outline and the switch as they were.
    int32_t n = 0, section = 0, reserved = 0;
    std::vector<OutlinePoint> points;
    std::vector<int32_t> flags;
    if (rc >= 0) rc = vx::LoadFlaggedOutline(f, {n, points, flags});
    if (rc >= 0) rc = f.readInt32(section);
    if (rc >= 0) rc = f.readInt32(reserved);
    if (rc >= 0) rc = f.readInt32(reserved);
    f.trace("Vxc_Pull::loadFile2");
    f.syncRecord(1);
    if (rc < 0) return rc;
    // Also catches a failure that the file object holds but no read returned in rc, such as one
    // from the closing syncRecord.
    if (f.status() < 0) return f.status();
    outlineCount = n;
    outlinePoints.swap(points);
    outlineFlags.swap(flags);
    sectionSwitch = section;
    return 0;
}
