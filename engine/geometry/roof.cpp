/*
 * Builds the faces and the outline of a roof, saves and loads its own five values, and exports
 * calls that read and change them. The roof type picks the construction: 0 takes its corners from
 * HipPoints, any other value from GableProfiles, and faces and lines use the same struct, so both
 * views agree. Corners are worked out in the unit box, and a UnitFrame made from the caller's
 * transform maps them on their way into a mesh or list. Failures collect in the array object, so
 * the builders run straight through and the result is tested at the end.
 */
#include "geometry/roof.h"

#include <initializer_list>
#include <new>

#include "base/file.h"
#include "geometry/face_list.h"
#include "geometry/kind_record.h"
#include "geometry/primitive_params.h"
#include "geometry/primitive_frame.h"
#include "geometry/segment_list.h"
#include "platform/cp932.h"
#include "vxeng_api.h"

using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

const vx::KindRecordLabels kLabels = {"Vxc_Roof::saveFile1", "Vxc_Roof::saveFile2", "Vxc_Roof::loadFile1",
                                      "Vxc_Roof::loadFile2"};

// Points of the hip roof: base corners B, top corners T and, when the top
// stays open, the opening's corners P on the base plane.
struct HipPoints {
    // Corners run counterclockwise seen from above, so side i lies between corners i and (i + 1) &
    // 3. With w = 0.5 and h = 0 the top corners sit at x = -0.25 and 0.25 with y = 0: T[0] meets
    // T[3], T[1] meets T[2], which gives a ridge, and open stays false.
    HipPoints(float w, float h) : open(w > 0.0f && h > 0.0f) {
        const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        for (int32_t i = 0; i < 4; ++i) {
            B[i] = {0.5f * sx[i], 0.5f * sy[i], -0.5f};
            T[i] = {w / 2 * sx[i], h / 2 * sy[i], 0.5f};
            P[i] = {T[i].x, T[i].y, -0.5f};
        }
    }
    Vec3 B[4], T[4], P[4];
    bool open;
};

// The four end profiles of the gable roof (points 0 outer eave, 1 ridge
// top, 2 ridge underside, 3 inner eave): A1 and A2 the first slab's ends,
// B1 and B2 the second slab's (B1 at the end of A2, B2 at the end of A1).
struct GableProfiles {
    GableProfiles(const Vxc_Roof& r) : alongY(r.directionSwitch != 0) {
        // The gap lies across the ridge: a ridge along y takes it from the width, one along x from
        // the depth.
        g = alongY ? r.width : r.depth;
        // Two slabs and the gap must fit into the unit width. Thickness 0.5 with g = 0.2 would
        // need 1.2, so t becomes 0.4; the stored thickness is not touched.
        const float t = 2.0f * r.thickness + g < 1.0f ? r.thickness : (1.0f - g) / 2.0f;
        // The ridge underside is set so that the underside runs parallel to the top. With t = 0.05
        // and g = 0 it lies at 0.45 and the inner eave at 0.475: the top climbs 1 over 0.5, the
        // underside 0.95 over 0.475, both a slope of 2. At the limit of t the value is 0. The test
        // of g keeps the division away from zero.
        const float f = g < 1.0f ? 0.5f - t / (1.0f - g) : 0.5f;
        // Across the ridge c, along it -0.5 at the first end.
        const float across[4] = {-0.5f, -g / 2, -g / 2, -(1.0f - t) / 2};
        const float height[4] = {-0.5f, 0.5f, f, -0.5f};
        for (int32_t k = 0; k < 4; ++k) {
            // Switch 0: the first slab on -y, its first end at x = -0.5;
            // switch on: on +x, its first end at y = -0.5.
            A1[k] = alongY ? Vec3{-across[k], -0.5f, height[k]} : Vec3{-0.5f, across[k], height[k]};
            // The far end is the near one moved along the ridge, from -0.5 to 0.5.
            A2[k] = alongY ? Vec3{A1[k].x, 0.5f, height[k]} : Vec3{0.5f, A1[k].y, height[k]};
            // The second slab is the first one turned by half a turn about z: x and y change sign
            // and the height stays. Point k therefore means the same place on both slabs, and one
            // winding order serves both.
            B1[k] = {-A1[k].x, -A1[k].y, height[k]};
            B2[k] = {-A2[k].x, -A2[k].y, height[k]};
        }
    }
    Vec3 A1[4], A2[4], B1[4], B2[4];
    float g = 0.0f;
    bool alongY;
};

}  // namespace

Vxc_Roof::~Vxc_Roof() = default;

Vxc_ShapeDef* Vxc_Roof::clone() const {
    auto* copy = new (std::nothrow) Vxc_Roof(*this);
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    // The member-wise copy also took over the pointers to the original's output faces and matrix.
    // The copy must not refer to them, so it starts without any.
    copy->outputFaces = nullptr;
    copy->outputFaceCount = 0;
    copy->outputMatrix = nullptr;
    return copy;
}

// ---- faces ------------------------------------------------------------------------------

namespace {

// A face mesh of the roof with its name; null after a failure.
Vxc_FaceMesh* NamedMesh(vx::FaceArray& out, const char* name, int32_t vertices, int32_t runs) {
    // The vertex and run numbers are the sizes the mesh is made with, so they have to cover what
    // the caller adds with AddRun.
    auto* mesh = out.make<Vxc_FaceMesh>(static_cast<uint16_t>(vertices), runs);
    if (mesh) mesh->setName(vx::Sjis(name).c_str());
    return mesh;
}

// Adds one run of unit points with one normal (shared vertices by exact match).
void AddRun(vx::FaceArray& out, const vx::UnitFrame& frame, Vxc_FaceMesh* mesh, const Vec3& normal,
            std::initializer_list<Vec3> points) {
    // A null mesh or an earlier failure turns the call into a no-op, which lets the builders chain
    // calls without tests. Points are still in the unit frame here, but the normal must already
    // have gone through the frame.
    if (!mesh || !out.ok() || !out.check(mesh->beginRun())) return;
    for (const Vec3& p : points)
        if (!out.check(mesh->addVertexN(frame.point(p), normal))) return;
}

// Makes the four slopes and then the bottom. The output writers pair built face i with kept face
// i, so the order of the faces has to stay fixed.
void BuildHip(const Vxc_Roof& r, vx::FaceArray& out, const vx::UnitFrame& frame) {
    const HipPoints h(r.width, r.depth);
    const Vec3 *B = h.B, *T = h.T, *P = h.P;
    // A slope climbs 1 while it moves inward by 0.5 - depth / 2, so the normal (0, -1, rise) is
    // square to it. With depth 0.5 the rise is 0.25; with depth 1 it is 0 and the plane stands
    // upright.
    const float rise = 0.5f - r.depth / 2, riseX = 0.5f - r.width / 2;
    const char* names[4] = {"手前屋根", "右屋根", "奥屋根", "左屋根"};
    const Vec3 slopes[4] = {{0, -1, rise}, {1, 0, riseX}, {0, 1, rise}, {-1, 0, riseX}};
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t n = (i + 1) & 3;
        Vxc_FaceMesh* plane = NamedMesh(out, names[i], 4, 1);
        // Base edge first, then back along the top: counterclockwise seen from outside. On a
        // pyramid both top corners fall on the apex, and the run still names four points.
        AddRun(out, frame, plane, frame.curvedNormal(slopes[i]), {B[i], B[n], T[n], T[i]});
    }
    // An open top needs a bottom with a hole, made of four quads between the opening and the base
    // edge; otherwise one quad closes it.
    Vxc_FaceMesh* bottom = NamedMesh(out, "屋根底面", h.open ? 16 : 4, h.open ? 4 : 1);
    const Vec3 down = frame.flatNormal({0, 0, -1});
    if (h.open)
        for (int32_t i = 0; i < 4; ++i) AddRun(out, frame, bottom, down, {P[i], P[(i + 1) & 3], B[(i + 1) & 3], B[i]});
    else
        AddRun(out, frame, bottom, down, {B[3], B[2], B[1], B[0]});
}

// Makes the two tops, the two undersides and then one side mesh for each slab. Both directions
// share the code, since only the profiles and the normals differ.
void BuildGable(const Vxc_Roof& r, vx::FaceArray& out, const vx::UnitFrame& frame) {
    const GableProfiles q(r);
    const float rise = 0.5f - q.g / 2;
    const Vec3 ua = q.alongY ? Vec3{1, 0, rise} : Vec3{0, -1, rise};
    const Vec3 ub = q.alongY ? Vec3{-1, 0, rise} : Vec3{0, 1, rise};
    const Vec3 UA = frame.curvedNormal(ua), UB = frame.curvedNormal(ub);
    // The undersides are parallel to the tops, so their normals are the opposite ones.
    const Vec3 lowerA = frame.curvedNormal(ua * -1.0f), lowerB = frame.curvedNormal(ub * -1.0f);
    const Vec3 EA = frame.flatNormal(q.alongY ? Vec3{0, -1, 0} : Vec3{-1, 0, 0});
    const Vec3 EB = frame.flatNormal(q.alongY ? Vec3{0, 1, 0} : Vec3{1, 0, 0});
    const Vec3 RA = frame.flatNormal(q.alongY ? Vec3{-1, 0, 0} : Vec3{0, 1, 0});
    const Vec3 RB = frame.flatNormal(q.alongY ? Vec3{1, 0, 0} : Vec3{0, -1, 0});
    const Vec3 down = frame.flatNormal({0, 0, -1});

    // Outer eave from the first end to the second, then back along the ridge, counterclockwise
    // seen from above; the undersides start at the ridge instead, which makes them look inward and
    // down.
    AddRun(out, frame, NamedMesh(out, "手前屋根上面", 4, 1), UA, {q.A1[0], q.A2[0], q.A2[1], q.A1[1]});
    AddRun(out, frame, NamedMesh(out, "奥屋根上面", 4, 1), UB, {q.B1[0], q.B2[0], q.B2[1], q.B1[1]});
    AddRun(out, frame, NamedMesh(out, "手前屋根下面", 4, 1), lowerA, {q.A1[2], q.A2[2], q.A2[3], q.A1[3]});
    AddRun(out, frame, NamedMesh(out, "奥屋根下面", 4, 1), lowerB, {q.B1[2], q.B2[2], q.B2[3], q.B1[3]});
    // The ends, the eave underside and, with a gap, the ridge edge of a slab.
    const bool gap = q.g != 0.0f;
    // Without a gap the slabs meet at the ridge and the edge there would lie inside the roof, so
    // its run is dropped and the mesh is sized for 12 points, not 16.
    const int32_t runs = gap ? 4 : 3;
    auto side = [&](const char* name, const Vec3* e1, const Vec3* e2, const Vec3& n1, const Vec3& n2,
                    const Vec3& ridge) {
        Vxc_FaceMesh* mesh = NamedMesh(out, name, 4 * runs, runs);
        AddRun(out, frame, mesh, n1, {e1[0], e1[1], e1[2], e1[3]});
        AddRun(out, frame, mesh, down, {e1[0], e1[3], e2[3], e2[0]});
        // The second end is listed backwards, as it faces the opposite way from the first.
        AddRun(out, frame, mesh, n2, {e2[3], e2[2], e2[1], e2[0]});
        if (gap) AddRun(out, frame, mesh, ridge, {e1[2], e1[1], e2[1], e2[2]});
    };
    side("手前屋根側面", q.A1, q.A2, EA, EB, RA);
    // The half turn puts B1 at the second end of the roof, so the two end normals change places.
    side("奥屋根側面", q.B1, q.B2, EB, EA, RB);
}

}  // namespace

// On failure the caller gets a null array, the sign by which the output writers know that a build
// failed.
void Vxc_Roof::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    count = 0;
    faces = nullptr;
    cullBackFaces = 0;
    const vx::UnitFrame frame(t);
    const bool hip = roofType == kHip;
    // Has to match the number of meshes made: four slopes and a bottom, or four slab surfaces and
    // two sides.
    vx::FaceArray out(hip ? 5 : 6);
    if (hip)
        BuildHip(*this, out, frame);
    else
        BuildGable(*this, out, frame);
    if (out.finish(count, faces) < 0) return;
    // Each face is fitted once, after its last run.
    for (int32_t i = 0; i < count; ++i)
        if (faces[i]->shrink() < 0) {
            // A face that could not be fitted discards the whole set, so that no partial roof is
            // handed out.
            vx::DeleteFaces(count, faces);
            return;
        }
}

// ---- outline ----------------------------------------------------------------------------

void Vxc_Roof::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    count = 0;
    lists = nullptr;
    const vx::UnitFrame frame(t);
    vx::PointListArray out(2);
    // The sizes cover both kinds. The hip needs up to 3 loops of 5 points and 4 segments, the
    // gable 4 profiles of 4 points and 8 segments, which is 16 points in each list; shrink fits
    // the lists afterwards.
    auto* loops = out.make<Vxc_FaceList>(uint16_t{20}, uint16_t{4});
    auto* segments = out.make<Vxc_SegmentList>(uint16_t{16});
    if (out.ok()) {
        auto add = [&](Vxc_PointList* list, const Vec3& unit) {
            const Vec3 p = frame.point(unit);
            return out.check(list->addPoint(p.x, p.y, p.z));
        };
        auto polyline = [&](std::initializer_list<Vec3> points) {
            if (!out.check(loops->beginPolyline())) return;
            for (const Vec3& p : points)
                if (!add(loops, p)) return;
        };
        // The second point is added only after the first one succeeded, since a segment list reads
        // its points in pairs.
        auto segment = [&](const Vec3& a, const Vec3& b) { add(segments, a) && add(segments, b); };
        if (roofType == kHip) {
            const HipPoints h(width, depth);
            // Each loop names its first corner again as a fifth point to close itself.
            polyline({h.T[0], h.T[1], h.T[2], h.T[3], h.T[0]});
            polyline({h.B[0], h.B[1], h.B[2], h.B[3], h.B[0]});
            for (int32_t i = 0; i < 4; ++i) segment(h.T[i], h.B[i]);
            if (h.open) polyline({h.P[0], h.P[1], h.P[2], h.P[3], h.P[0]});
        } else {
            const GableProfiles q(*this);
            // Switch 0: A1, A2, B1, B2 and the first slab's lines first;
            // switch on: B2, B1, A2, A1 and the second slab's first.
            const Vec3* order[4] = {q.A1, q.A2, q.B1, q.B2};
            if (q.alongY) order[0] = q.B2, order[1] = q.B1, order[2] = q.A2, order[3] = q.A1;
            for (const Vec3* e : order) polyline({e[0], e[1], e[2], e[3]});
            // order holds the two ends of one slab side by side, so steps of 2 join each profile
            // point to its twin at the other end, parallel to the ridge.
            for (int32_t s = 0; s < 4; s += 2)
                for (int32_t k = 0; k < 4; ++k) segment(order[s][k], order[s + 1][k]);
        }
        out.check(loops->shrink());
        out.check(segments->shrink());
    }
    out.finish(count, lists);
}

// ---- records ----------------------------------------------------------------------------

int32_t Vxc_Roof::writeFields(Vxc_File& f) const {
    f.writeInt32(roofType);
    for (float v : {width, depth, thickness}) f.writeFloat(v);
    f.writeInt32(directionSwitch);
    vx::WriteReservedWords(f);
    return f.status();
}

int32_t Vxc_Roof::saveFile(Vxc_File& f) {
    return vx::SaveKindRecord(f, *this, kLabels, [this](Vxc_File& s) { writeFields(s); });
}

int32_t Vxc_Roof::saveFileV8(Vxc_File& f) {
    return vx::SaveKindRecordV8(f, *this, [this](Vxc_File& s) { writeFields(s); });
}

int32_t Vxc_Roof::loadFile(Vxc_File& f) {
    return vx::LoadKindRecord(f, *this, kLabels, [this](Vxc_File& s) {
        // Everything is read into locals first, so a record that breaks off among these fields
        // leaves the roof's own values as they were.
        int32_t type = 0, direction = 0;
        float w = 0.0f, h = 0.0f, th = 0.0f;
        int32_t rc = vx::ReadKindInts(s, {&type});
        if (rc >= 0) rc = vx::ReadKindFloats(s, {&w, &h, &th});
        if (rc >= 0) rc = vx::ReadKindInts(s, {&direction});
        if (rc >= 0) rc = vx::ReadReservedWords(s);
        if (rc < 0) return rc;
        roofType = type;
        width = w, depth = h, thickness = th;
        directionSwitch = direction;
        return 0;
    });
}

// ---- parameter exports ------------------------------------------------------------------

extern "C" {

VXEXPORT int32_t Vxi_GetRoofParameter(int32_t model, int32_t shape, int32_t* roofType, float* width, float* depth,
                                      float* thickness, int32_t* directionSwitch) {
    if (vx::CheckPointers(roofType, width, depth, thickness, directionSwitch) < 0) return vx::g_lastErrorCode;
    // The five results are written only in this callback, after all the output pointers were
    // checked.
    return vx::GetKindParameters<Vxc_Roof>(model, shape, [&](const Vxc_Roof& r) {
        *roofType = r.roofType;
        *width = r.width;
        *depth = r.depth;
        *thickness = r.thickness;
        *directionSwitch = r.directionSwitch;
    });
}

VXEXPORT int32_t Vxi_SetRoofParameter(int32_t model, int32_t shape, int32_t roofType, const float* width,
                                      const float* depth, const float* thickness, int32_t directionSwitch) {
    if (vx::CheckPointers(width, depth, thickness) < 0) return vx::g_lastErrorCode;
    // The pointers have to be checked first, as this test looks at the values behind them. Only
    // finiteness is tested; ranges are left to the builders.
    if (vx::CheckFinite(width, depth, thickness) < 0) return vx::g_lastErrorCode;
    // The first callback pairs each stored value with its new one, the second stores the new ones.
    // Both have to name the same five fields.
    return vx::SetKindParameters<Vxc_Roof>(
        model, shape,
        [&](const Vxc_Roof& r, vx::ParamCompare& c) {
            c(r.roofType, roofType);
            c(r.width, *width);
            c(r.depth, *depth);
            c(r.thickness, *thickness);
            c(r.directionSwitch, directionSwitch);
        },
        [&](Vxc_Roof& r) {
            r.roofType = roofType;
            r.width = *width;
            r.depth = *depth;
            r.thickness = *thickness;
            r.directionSwitch = directionSwitch;
        });
}

}  // extern "C"
