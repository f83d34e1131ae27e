// Texture projection of faces (the Vxc_FaceBase operations declared under
// "texture projection") and the polar angle helper.
#include "geometry/texture_projection.h"

#include <cmath>

#include "geometry/face_base.h"
#include "geometry/growth.h"
#include "geometry/matrix.h"
#include "base/boundary.h"

using vx::Vec3;

namespace vx {

// The arcsine of dy / len gives only -90 to 90 degrees, so the sign of dx picks the half plane.
// For dx = -1, dy = -1, e is -45 and the result is 180 + 45 = 225. For dx = 1, dy = -1 the same e
// gives 315.
float PolarAngleDegrees(float x, float y, float cx, float cy) {
    float dx = x - cx, dy = y - cy;
    float len = std::sqrt(dx * dx + dy * dy);
    float e;
    if (x == cx)
        e = dy > 0.0f ? 90.0f : -90.0f;
    else
        e = len > 1e-7f ? AsinDegrees(dy / len) : 0.0f;
    // dx = 0 also passes here, which turns the e of 90 set above into 90 and the e of -90 into
    // 270.
    if (dx <= 0.0f) return 180.0f - e;
    return e < 0.0f ? e + 360.0f : e;
}

namespace {
TextureMappingLookup g_mappingLookup = nullptr;
}  // namespace

void SetTextureMappingLookup(TextureMappingLookup lookup) { g_mappingLookup = lookup; }

// With no lookup installed, m is left untouched and the result is false, so callers must not use m
// then.
bool TextureMappingOf(int32_t texture, TextureMapping& m) {
    return g_mappingLookup && g_mappingLookup(texture, m);
}

}  // namespace vx

namespace {

constexpr float kInv360 = 0.0027777778f;
constexpr double kPi = 3.14159265358979323846;

// a / b, or 0 when b is 0 (a flat extent or a zero size) or the quotient is
// not finite.
float Ratio(float a, float b) {
    if (b == 0.0f) return 0.0f;
    float q = a / b;
    return std::isfinite(q) ? q : 0.0f;
}

float Comp(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// Components spanning the plane (a, b) and running along the axis (c).
struct AxisFrame {
    int a, b, c;
};
// On an unknown axis f keeps its value. projectTexture relies on this: its preset {0, 1, 2} still
// gives valid component indices.
bool AxisOf(int32_t axis, AxisFrame& f) {
    switch (axis) {
        case 0: f = {0, 1, 2}; return true;
        case 1: f = {0, 2, 1}; return true;
        case 2: f = {1, 2, 0}; return true;
        default: return false;
    }
}

enum class Plane { Z, Y, X };
Plane DominantPlane(const Vec3& n) {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Ties go to Z first, then Y, so a normal of (1, 1, 0) counts as Y.
    if (az >= ax && az >= ay) return Plane::Z;
    if (ay >= ax && ay >= az) return Plane::Y;
    return Plane::X;
}

// Period of u for the cylinder and sphere by size: the circumference of the
// bounds about the axis over the image size.
float SizedPeriod(const vx::TextureMapping& m, const Vec3& mn, const Vec3& mx, const AxisFrame& f) {
    // The mean of the two extents serves as the diameter. Extents of 2 and 4 with scaleX 3 give pi
    // * 3 / 3, about 3.14 images round the axis.
    float ea = std::fabs(Comp(mx, f.a) - Comp(mn, f.a)), eb = std::fabs(Comp(mx, f.b) - Comp(mn, f.b));
    return Ratio(static_cast<float>(kPi * (ea + eb) * 0.5), m.scaleX);
}

// Whether v is mirrored at the end, by method and flip bit 1.
bool MirrorsV(int32_t projection, int32_t flip) {
    // Methods 2, 4, 5 and 6 already measure v downwards from the top, while the others measure it
    // upwards. Mirroring the others by default makes v grow downwards for positive sizes, and the
    // flip bit reverses that in both groups.
    bool bit = (flip & 2) != 0;
    switch (projection) {
        case 2: case 4: case 5: case 6: return bit;
        default: return !bit;
    }
}

}  // namespace

void Vxc_FaceBase::calcTextureCoords(int32_t texture, const Vec3& boxMin, const Vec3& boxMax,
                                     const vx::Matrix4* frame) {
    vx::TextureMapping m;
    // A texture without a mapping leaves the face's present coordinates as they are.
    if (vx::TextureMappingOf(texture, m)) projectTexture(m, boxMin, boxMax, frame);
}

void Vxc_FaceBase::recalcTexture() {
    if (m_texture != -1) calcTextureCoords(m_texture, m_min, m_max, nullptr);
}

// Projects every vertex into a separate array, swaps it in, then applies flips, rotation,
// unwrapping and shift in that order. mn and mx must be in the space that frame maps to, since the
// transformed points are measured against them.
void Vxc_FaceBase::projectTexture(const vx::TextureMapping& m, const Vec3& mn, const Vec3& mx,
                                  const vx::Matrix4* frame) {
    touch();
    std::vector<Vec3> tex;
    if (m_count > 0 && !vx::ResizeArray(tex, m_capacity)) {
        freeTexCoords();  // -16 reported: the face is left without coordinates
        return;
    }
    const float su = m.scaleX, sv = m.scaleY;
    const Vec3 c = vx::Vec3Midpoint(mn, mx);
    AxisFrame af{0, 1, 2};
    // The box methods 3 and 7 choose their plane from the normal and work without a known axis.
    // The others leave (0, 0).
    const bool planeKnown = AxisOf(m.axis, af);
    const float period = SizedPeriod(m, mn, mx, af);

    for (int32_t i = 0; i < m_count; ++i) {
        Vec3 p = m_vertices[static_cast<std::size_t>(i)];
        // Only the point is transformed. The box methods go by the normal as stored.
        if (frame) p = vx::Vec3TransformByMatrix4(p, *frame);
        const Vec3& n = m_normals[static_cast<std::size_t>(i)];
        float u = 0.0f, v = 0.0f;
        const float pa = Comp(p, af.a), pb = Comp(p, af.b), pc = Comp(p, af.c);
        const float ma = Comp(mn, af.a), mb = Comp(mn, af.b), mc = Comp(mn, af.c);
        const float xa = Comp(mx, af.a), xb = Comp(mx, af.b), xc = Comp(mx, af.c);
        switch (m.projection) {
            case 0:
                if (!planeKnown) break;
                if (m.axis == 0) {
                    u = Ratio((p.x - mn.x) * su, std::fabs(mx.x - mn.x));
                    v = Ratio((p.y - mn.y) * sv, std::fabs(mx.y - mn.y));
                } else {
                    u = Ratio(pa - ma, xa - ma) * su;
                    v = Ratio(pb - mb, xb - mb) * sv;
                }
                break;
            case 1:
                if (!planeKnown) break;
                // A full turn spans su: 90 degrees with su = 4 gives u = 1.
                u = vx::PolarAngleDegrees(pa, pb, Comp(c, af.a), Comp(c, af.b)) * su * kInv360;
                v = Ratio(pc - mc, xc - mc) * sv;
                break;
            case 2:
            case 6: {
                if (!planeKnown) break;
                float angle = vx::PolarAngleDegrees(pa, pb, Comp(c, af.a), Comp(c, af.b));
                float da = pa - Comp(c, af.a), db = pb - Comp(c, af.b);
                double r = std::sqrt(double(da) * da + double(db) * db);
                // Degrees down from the upper pole: 0 at the top, 90 level with the centre, 180 at
                // the bottom. atan2 also copes with r = 0 on the axis.
                double fromTop = 90.0 - std::atan2(double(pc - Comp(c, af.c)), r) * 57.29577952383886;
                if (m.projection == 2) {
                    u = angle * su * kInv360;
                    v = static_cast<float>(fromTop * 0.005555555555555556);
                } else {
                    // By size: the arc lengths about the axis and along the
                    // meridian over the image size.
                    u = angle * kInv360 * period;
                    // Half the height is the radius, so pole to pole is pi * height / 2. With
                    // height 2, sv 1 and fromTop 90, v is about 1.57.
                    v = Ratio(static_cast<float>(fromTop / 180.0 * kPi * std::fabs(xc - mc) * 0.5), sv);
                }
                break;
            }
            case 5:
                if (!planeKnown) break;
                u = vx::PolarAngleDegrees(pa, pb, Comp(c, af.a), Comp(c, af.b)) * kInv360 * period;
                v = Ratio(xc - pc, sv);
                break;
            case 3: {
                Plane pl = DominantPlane(n);
                if (pl == Plane::Z) {
                    u = Ratio(p.x - mn.x, std::fabs(mx.x - mn.x)) * su;
                    // u is reversed on the -Z, +Y and -X sides so that, in right-handed axes, it
                    // runs to the right on each side when seen from where the normal points.
                    if (n.z < 0.0f) u = su - u;
                    v = Ratio(p.y - mn.y, std::fabs(mx.y - mn.y)) * sv;
                } else if (pl == Plane::Y) {
                    u = Ratio(p.x - mn.x, std::fabs(mx.x - mn.x)) * su;
                    if (n.y > 0.0f) u = su - u;
                    v = Ratio(p.z - mn.z, std::fabs(mx.z - mn.z)) * sv;
                } else {
                    u = Ratio(p.y - mn.y, std::fabs(mx.y - mn.y)) * su;
                    if (n.x < 0.0f) u = su - u;
                    v = Ratio(p.z - mn.z, std::fabs(mx.z - mn.z)) * sv;
                }
                break;
            }
            case 4:
                if (!planeKnown) break;
                u = Ratio(pa - ma, su);
                v = Ratio(xb - pb, sv);
                break;
            case 7: {
                Plane pl = DominantPlane(n);
                if (pl == Plane::Z) {
                    // Offsets taken from the maximum are zero or negative for positive sizes. What
                    // is still negative after the flips and rotation is raised by shiftTexCoords.
                    u = Ratio(p.x - mn.x, su);
                    v = Ratio(p.y - mx.y, sv);
                } else if (pl == Plane::Y) {
                    u = Ratio(p.x - mn.x, su);
                    v = Ratio(p.z - mx.z, sv);
                } else {
                    u = Ratio(p.y - mx.y, su);
                    v = Ratio(p.z - mx.z, sv);
                }
                break;
            }
            default:
                break;
        }
        tex[static_cast<std::size_t>(i)] = {u, v, 0.0f};
    }
    m_tex.swap(tex);
    if (m_count == 0) return;

    // The flips act on u and v as projected, so they must precede the rotation, which can exchange
    // the two. With su = 2, a u of 0.5 becomes 1.5.
    if (m.flip & 1)
        for (int32_t i = 0; i < m_count; ++i) m_tex[static_cast<std::size_t>(i)].x = su - m_tex[static_cast<std::size_t>(i)].x;
    if (MirrorsV(m.projection, m.flip))
        for (int32_t i = 0; i < m_count; ++i) m_tex[static_cast<std::size_t>(i)].y = sv - m_tex[static_cast<std::size_t>(i)].y;
    rotateTexCoordsBy(m.rotation);
    if (planeKnown) {
        // The polar angle jumps from just under 360 to 0 at the seam. The length passed is one
        // full turn in u: su for methods 1 and 2, period for 5 and 6.
        if (m.projection == 1 || m.projection == 2) unwrapTextureU(su);
        // A period of 0, from a zero scaleX or flat bounds, has made every projected u 0, so there
        // is no turn to unwrap.
        if ((m.projection == 5 || m.projection == 6) && period > 0.0f) unwrapTextureU(period);
    }
    shiftTexCoords();
}

void Vxc_FaceBase::mirrorTexV(int32_t texture) {
    vx::TextureMapping m;
    if (m_tex.empty() || !vx::TextureMappingOf(texture, m)) return;
    touch();
    // Reflects about half of scaleY, so a second call with the same mapping brings v back, apart
    // from rounding.
    for (int32_t i = 0; i < m_count; ++i) m_tex[static_cast<std::size_t>(i)].y = m.scaleY - m_tex[static_cast<std::size_t>(i)].y;
}

void Vxc_FaceBase::rotateTexCoords(int32_t texture) {
    vx::TextureMapping m;
    if (vx::TextureMappingOf(texture, m)) rotateTexCoordsBy(m.rotation);
}

void Vxc_FaceBase::rotateTexCoordsBy(float rotation) {
    // Only exact quarter turns are handled; another angle leaves the coordinates alone.
    if (m_tex.empty() || (rotation != 90.0f && rotation != 180.0f && rotation != 270.0f)) return;
    touch();
    for (int32_t i = 0; i < m_count; ++i) {
        Vec3& t = m_tex[static_cast<std::size_t>(i)];
        // Both values are copied first because each assignment below needs the old pair. (1, 0)
        // becomes (0, -1) at 90, (-1, 0) at 180 and (0, 1) at 270. Negative results stay until
        // shiftTexCoords is called, which rotateTexCoords does not do.
        float u = t.x, v = t.y;
        if (rotation == 90.0f)
            t.x = v, t.y = -u;
        else if (rotation == 180.0f)
            t.x = -u, t.y = -v;
        else
            t.x = -v, t.y = u;
    }
}

// Moves the whole face by its lowest u and v, each separately and only when negative, so spacing
// is kept. A u range of -0.5 to 1.5 becomes 0 to 2, while 0.5 to 1.5 stays.
void Vxc_FaceBase::shiftTexCoords() {
    if (m_tex.empty() || m_count == 0) return;
    touch();
    float minU = m_tex[0].x, minV = m_tex[0].y;
    for (int32_t i = 1; i < m_count; ++i) {
        minU = std::min(minU, m_tex[static_cast<std::size_t>(i)].x);
        minV = std::min(minV, m_tex[static_cast<std::size_t>(i)].y);
    }
    for (int32_t i = 0; i < m_count; ++i) {
        if (minU < 0.0f) m_tex[static_cast<std::size_t>(i)].x -= minU;
        if (minV < 0.0f) m_tex[static_cast<std::size_t>(i)].y -= minV;
    }
}
