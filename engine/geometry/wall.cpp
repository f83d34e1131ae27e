#include "geometry/wall.h"

#include <initializer_list>
#include <vector>
#include <new>

#include "base/file.h"
#include "geometry/kind_record.h"
#include "geometry/primitive_params.h"
#include "geometry/primitive_frame.h"
#include "geometry/segment_list.h"
#include "platform/cp932.h"
#include "vxeng_api.h"

using vx::PrimitiveTransform;
using vx::Vec3;

namespace {

const vx::KindRecordLabels kLabels = {"Vxc_Wall::saveFile1", "Vxc_Wall::saveFile2", "Vxc_Wall::loadFile1",
                                      "Vxc_Wall::loadFile2"};

// v when v < m, else m.
float Min(float v, float m) { return v < m ? v : m; }

// The corner points and strip flags of a build. Corners k = 0..3 of each
// rectangle: bottom-left, bottom-right, top-right, top-left seen from the
// inner side. Strip k lies between face edge k (corner k to k + 1) and
// opening edge k: 0 below the opening, 1 right of it, 2 above, 3 left.
struct WallShape {
    WallShape(const Vxc_Wall& w, const Vec3& size) {
        opening = w.openingType == Vxc_Wall::kDoor || w.openingType == Vxc_Wall::kWindow;
        float xl = 0.0f, xr = 0.0f, zb = 0.0f, zt = 0.0f;
        if (opening) {
            xl = w.openingLeft - 0.5f;
            xr = xl + w.openingWidth;
            zb = w.openingType == Vxc_Wall::kDoor ? -0.5f : w.openingSill - 0.5f;
            zt = zb + w.openingHeight;
        }
        // Inner ends, shortened by the thickness as a fraction of the length.
        float a0 = -0.5f, a1 = 0.5f;
        if (w.innerOffsetSwitch == 1) {
            a0 = a1 = 0.0f;
            if (size.x > 0.0f) {
                const float t = size.y / size.x;
                if (!(t - 0.5f > 0.0f)) a0 = t - 0.5f, a1 = 0.5f - t;
            }
        }
        float xli = xl, xri = xr;
        if (w.innerOffsetSwitch == 1 && opening) {
            if (xl < a0) xli = a0;
            if (xr > a1) xri = a1;
        }
        for (int32_t k = 0; k < 4; ++k) {
            const bool left = k == 0 || k == 3, low = k < 2;
            const float z = low ? -0.5f : 0.5f;
            A[k] = {left ? a0 : a1, -0.5f, z};
            B[k] = {left ? xli : xri, -0.5f, low ? zb : zt};
            C[k] = {left ? -0.5f : 0.5f, 0.5f, z};
            D[k] = {left ? xl : xr, 0.5f, low ? zb : zt};
        }
        fi[0] = B[0].z > A[0].z, fi[1] = B[1].x < A[1].x, fi[2] = B[2].z < A[2].z, fi[3] = A[3].x < B[3].x;
        fo[0] = D[0].z > C[0].z, fo[1] = D[1].x < C[1].x, fo[2] = D[2].z < C[2].z, fo[3] = C[3].x < D[3].x;
        // Where the opening's side at the outer opening's x meets the line
        // from the outer corner to the inner opening's corner (the mitre).
        for (int32_t k = 0; k < 4; ++k) {
            const float span = B[k].x - C[k].x;
            const float y = span != 0.0f ? C[k].y + (B[k].y - C[k].y) * (D[k].x - C[k].x) / span : C[k].y;
            Q[k] = {D[k].x, y, D[k].z};
        }
    }
    // A strip that exists on the outer side only: the opening passes the
    // shortened inner face there.
    bool outerOnly(int32_t k) const { return !fi[k] && fo[k]; }

    Vec3 A[4], B[4], C[4], D[4], Q[4];
    bool fi[4], fo[4];
    bool opening = false;
};

int32_t Next(int32_t k) { return (k + 1) & 3; }
int32_t Prev(int32_t k) { return (k + 3) & 3; }

}  // namespace

Vxc_Wall::~Vxc_Wall() = default;

void Vxc_Wall::clampOpening() {
    // Negative fractions would put the opening outside the wall and turn
    // its faces inside out.
    for (float* v : {&openingWidth, &openingHeight, &openingLeft, &openingSill})
        if (!(*v > 0.0f)) *v = 0.0f;
    openingWidth = Min(openingWidth, 1.0f);
    openingLeft = Min(openingLeft, 1.0f - openingWidth);
    openingHeight = Min(openingHeight, 1.0f);
    openingSill = Min(openingSill, 1.0f - openingHeight);
    openingLeft = Min(openingLeft, 1.0f);
    openingWidth = Min(openingWidth, 1.0f - openingLeft);
    openingSill = Min(openingSill, 1.0f);
    openingHeight = Min(openingHeight, 1.0f - openingSill);
}

Vxc_ShapeDef* Vxc_Wall::clone() const {
    auto* copy = new (std::nothrow) Vxc_Wall(*this);
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    copy->outputFaces = nullptr;
    copy->outputFaceCount = 0;
    copy->outputMatrix = nullptr;
    return copy;
}

// ---- faces ------------------------------------------------------------------------------

void Vxc_Wall::buildFaces(uint16_t& count, Vxc_FaceBase**& faces, PrimitiveTransform t) {
    count = 0;
    faces = nullptr;
    const bool sections = sectionSwitch == 1;
    vx::FaceArray out(sections ? 3 : 2);
    auto* inside = out.make<Vxc_FaceMesh>(uint16_t{8}, 12);
    auto* outside = out.make<Vxc_FaceMesh>(uint16_t{4}, 8);
    Vxc_FaceMesh* section = sections ? out.make<Vxc_FaceMesh>(uint16_t{4}, 8) : nullptr;
    if (out.ok()) {
        inside->setName(vx::Sjis("内側").c_str());
        outside->setName(vx::Sjis("外側").c_str());
        if (section) section->setName(vx::Sjis("断面").c_str());

        clampOpening();
        const WallShape w(*this, t.size);
        const vx::UnitFrame frame(t);
        // N0 up, N1 -x, N2 down, N3 +x, N4 the inner side, N5 the outer side.
        const Vec3 N[6] = {frame.flatNormal({0, 0, 1}),  frame.flatNormal({-1, 0, 0}),
                           frame.flatNormal({0, 0, -1}), frame.flatNormal({1, 0, 0}),
                           frame.flatNormal({0, -1, 0}), frame.flatNormal({0, 1, 0})};
        auto polygon = [&](Vxc_FaceMesh* mesh, const Vec3& normal, std::initializer_list<Vec3> points) {
            if (!out.ok() || !out.check(mesh->beginRun())) return;
            for (const Vec3& p : points)
                if (!out.check(mesh->addVertexN(frame.point(p), normal))) return;
        };
        const Vec3 *A = w.A, *B = w.B, *C = w.C, *D = w.D, *Q = w.Q;

        // Inner strips around the opening.
        for (int32_t k = 0; k < 4; ++k)
            if (w.fi[k]) polygon(inside, N[4], {A[k], A[Next(k)], B[Next(k)], B[k]});
        // Reveals: the sides of the opening, facing into it. Where the
        // opening passes the shortened inner face, a reveal ends on the
        // mitre at Q instead of at the inner opening's corner.
        for (int32_t k = 0; k < 4 && w.opening; ++k) {
            const int32_t n = Next(k), p = Prev(k);
            if (!w.fi[k] && !w.fo[k]) continue;
            if (!out.ok() || !out.check(inside->beginRun())) break;
            std::vector<Vec3> points;
            if (w.fi[k] && w.fo[k])
                points = {B[k], B[n]};
            else
                points = {Q[k], Q[n]};
            if (w.outerOnly(n)) points.push_back(Q[n]);
            points.push_back(D[n]);
            points.push_back(D[k]);
            if (w.outerOnly(p)) points.push_back(Q[k]);
            for (const Vec3& v : points)
                if (!out.check(inside->addVertexN(frame.point(v), N[k]))) break;
        }
        // Outer strips.
        for (int32_t k = 0; k < 4; ++k)
            if (w.fo[k]) polygon(outside, N[5], {C[Next(k)], C[k], D[k], D[Next(k)]});
        // Section faces: bottom, right end, top, left end.
        for (int32_t k = 0; k < 4 && section; ++k) {
            const int32_t n = Next(k), p = Prev(k);
            const bool even = (k & 1) == 0;
            if (w.fi[k]) {
                polygon(section, N[(k + 2) & 3], {A[k], C[k], C[n], A[n]});
                continue;
            }
            // The opening reaches this edge on the inner side.
            const Vec3 normal = innerOffsetSwitch == 1
                                    ? frame.curvedNormal(vx::Vec3Cross(A[k] - A[n], C[n] - A[n]))
                                    : N[(k + 2) & 3];
            // Under or over an opening that passes the shortened inner face
            // the piece beside it ends at the opening's outer side and the
            // mitre (Q), not at the inner opening's corner.
            if (w.fo[p]) {
                if (even && w.outerOnly(p))
                    polygon(section, normal, {Q[k], C[k], {D[k].x, C[k].y, C[k].z}});
                else
                    polygon(section, normal,
                            {B[k], A[k], C[k], even ? Vec3{B[k].x, C[k].y, C[k].z} : Vec3{C[k].x, C[k].y, B[k].z}});
            }
            if (w.fo[k])
                polygon(section, normal,
                        {Q[n], {Q[n].x, Q[n].y, B[k].z}, {C[k].x, C[k].y, B[k].z}, {C[n].x, C[n].y, B[n].z}});
            if (w.fo[n]) {
                if (even && w.outerOnly(n))
                    polygon(section, normal, {Q[n], {D[n].x, C[n].y, B[n].z}, C[n]});
                else
                    polygon(section, normal,
                            {A[n], B[n], even ? Vec3{B[n].x, C[n].y, B[n].z} : Vec3{C[n].x, C[n].y, B[n].z}, C[n]});
            }
        }
        out.check(inside->shrink());
        out.check(outside->shrink());
        if (section) out.check(section->shrink());
    }
    if (out.finish(count, faces) < 0) return;
    cullBackFaces = vx::ClosedFlag(sections, hasTransparentTexture);
}

// ---- outline ----------------------------------------------------------------------------

void Vxc_Wall::buildLines(uint16_t& count, Vxc_PointList**& lists, PrimitiveTransform t) {
    count = 0;
    lists = nullptr;
    vx::PointListArray out(1);
    auto* list = out.make<Vxc_SegmentList>(uint16_t{24});
    if (list) {
        clampOpening();
        const WallShape w(*this, t.size);
        const vx::UnitFrame frame(t);
        auto seg = [&](const Vec3& a, const Vec3& b) {
            for (const Vec3* v : {&a, &b}) {
                const Vec3 p = frame.point(*v);
                if (!out.check(list->addPoint(p.x, p.y, p.z))) return;
            }
        };
        // Face edges and opening edges, on the inner side, then the outer.
        auto side = [&](const bool* f, const Vec3* face, const Vec3* hole) {
            for (int32_t k = 0; k < 4; ++k) {
                if (!f[k]) continue;
                const int32_t n = Next(k);
                seg(face[k], face[n]);
                if (!w.opening) continue;
                seg(hole[k], hole[n]);
                if (!f[Prev(k)]) seg(face[k], hole[k]);
                if (!f[n]) seg(face[n], hole[n]);
            }
        };
        side(w.fi, w.A, w.B);
        side(w.fo, w.C, w.D);
        // Edges across the thickness.
        const Vec3 *A = w.A, *B = w.B, *C = w.C, *D = w.D, *Q = w.Q;
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t p = Prev(k), n = Next(k);
            if (w.fi[k] == w.fo[k]) {
                if (w.fi[p] == w.fo[p] && (w.fi[k] || w.fi[p])) {
                    seg(A[k], C[k]);
                    if (w.opening) seg(B[k], D[k]);
                }
                continue;
            }
            if (w.fi[p]) seg(A[k], C[k]);
            if (w.fi[n]) seg(A[n], C[n]);
            seg(D[k], Q[k]);
            seg(Q[k], w.fi[p] ? B[k] : C[k]);
            seg(Q[k], Q[n]);
            seg(Q[n], D[n]);
            seg(Q[n], w.fi[n] ? B[n] : C[n]);
        }
        out.check(list->shrink());
    }
    out.finish(count, lists);
}

// ---- records ----------------------------------------------------------------------------

int32_t Vxc_Wall::writeFields(Vxc_File& f) const {
    f.writeInt32(openingType);
    for (float v : {openingWidth, openingHeight, openingLeft, openingSill}) f.writeFloat(v);
    f.writeInt32(sectionSwitch);
    f.writeInt32(innerOffsetSwitch);
    return f.status();
}

int32_t Vxc_Wall::saveFile(Vxc_File& f) {
    return vx::SaveKindRecord(f, *this, kLabels, [this](Vxc_File& s) { writeFields(s); });
}

int32_t Vxc_Wall::saveFileV8(Vxc_File& f) {
    return vx::SaveKindRecordV8(f, *this, [this](Vxc_File& s) { writeFields(s); });
}

int32_t Vxc_Wall::loadFile(Vxc_File& f) {
    return vx::LoadKindRecord(f, *this, kLabels, [this](Vxc_File& s) {
        int32_t type = 0, sections = 0, offset = 0;
        float W = 0.0f, H = 0.0f, L = 0.0f, D = 0.0f;
        int32_t rc = vx::ReadKindInts(s, {&type});
        if (rc >= 0) rc = vx::ReadKindFloats(s, {&W, &H, &L, &D});
        if (rc >= 0) rc = vx::ReadKindInts(s, {&sections, &offset});
        if (rc < 0) return rc;
        if (s.version() < 6) {
            // Lengths in the record's own unit, as the transform just read:
            // their ratio to its size is the fraction whatever the unit.
            const Vec3& size = transform.size;
            if (size.x != 0.0f) W /= size.x, L /= size.x;
            if (size.z != 0.0f) H /= size.z, D /= size.z;
        }
        openingType = type;
        openingWidth = W, openingHeight = H, openingLeft = L, openingSill = D;
        sectionSwitch = sections;
        innerOffsetSwitch = offset;
        return 0;
    });
}

// ---- parameter exports ------------------------------------------------------------------
// The set export marks the shape's wall-changed flag (MarkShapeRebuild does
// that for walls) and stores the fractions as given; the next build clamps.

extern "C" {

VXEXPORT int32_t Vxi_GetWallParameter(int32_t model, int32_t shape, int32_t* openingType, float* width,
                                      float* height, float* left, float* sill, int32_t* sectionSwitch,
                                      int32_t* innerOffsetSwitch) {
    if (vx::CheckPointers(openingType, width, height, left, sill, sectionSwitch, innerOffsetSwitch) < 0)
        return vx::g_lastErrorCode;
    return vx::GetKindParameters<Vxc_Wall>(model, shape, [&](const Vxc_Wall& w) {
        *openingType = w.openingType;
        *width = w.openingWidth;
        *height = w.openingHeight;
        *left = w.openingLeft;
        *sill = w.openingSill;
        *sectionSwitch = w.sectionSwitch;
        *innerOffsetSwitch = w.innerOffsetSwitch;
    });
}

VXEXPORT int32_t Vxi_SetWallParameter(int32_t model, int32_t shape, int32_t openingType, const float* width,
                                      const float* height, const float* left, const float* sill,
                                      int32_t sectionSwitch, int32_t innerOffsetSwitch) {
    if (vx::CheckPointers(width, height, left, sill) < 0) return vx::g_lastErrorCode;
    if (vx::CheckFinite(width, height, left, sill) < 0) return vx::g_lastErrorCode;
    return vx::SetKindParameters<Vxc_Wall>(
        model, shape,
        [&](const Vxc_Wall& w, vx::ParamCompare& c) {
            c(w.openingType, openingType);
            c(w.openingWidth, *width);
            c(w.openingHeight, *height);
            c(w.openingLeft, *left);
            c(w.openingSill, *sill);
            c(w.sectionSwitch, sectionSwitch);
            c(w.innerOffsetSwitch, innerOffsetSwitch);
        },
        [&](Vxc_Wall& w) {
            w.openingType = openingType;
            w.openingWidth = *width;
            w.openingHeight = *height;
            w.openingLeft = *left;
            w.openingSill = *sill;
            w.sectionSwitch = sectionSwitch;
            w.innerOffsetSwitch = innerOffsetSwitch;
        });
}

}  // extern "C"
