/*
 * Applies an object's placement to points and to OpenGL, stores it in scene streams and writes it
 * as VRML. Saving wraps the plain version-8 body in a record, and loading reads that same field
 * order into a temporary before replacing the object. The VRML writers convert the three angles to
 * an axis and an angle, and pass their numbers through one line formatter to the caller's
 * callback.
 */
#include "geometry/offset.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/file.h"
#include "base/text_format.h"
#include "geometry/orient.h"
#include "base/gl_layer.h"

using vx::SanitizeFloat;
using vx::Vec3;

namespace {

// Stands in for a zero size component on loading, because toLocal divides by the size.
constexpr float kLoadedZeroSize = 0.0001f;

// Positive or negative zero.
bool IsZero(float v) { return v == 0.0f; }
bool IsZero(const Vec3& v) { return IsZero(v.x) && IsZero(v.y) && IsZero(v.z); }

void WriteVector(Vxc_File& f, const Vec3& v) { f.writeFloat3(v.x, v.y, v.z); }

// "<head>%g %g %g[ %g]<tail>" of the values, as printf writes it. Places
// and sizes are `exact`: one that six digits do not bring back as the
// float it is has as many as it needs.
void Line(const Vxc_Offset::LineOut& out, const char* head, std::initializer_list<float> values, const char* tail,
          bool exact = false) {
    // Room for a head of up to 32 characters, four numbers with a separator each, and 8 bytes for
    // the tail with its terminator. A longer head or a fifth value needs a larger buffer.
    char text[32 + 4 * (vx::kGeneralBytes + 1) + 8];
    const std::size_t n = std::strlen(head);
    std::memcpy(text, head, n);
    char* p = text + n;
    for (float v : values) {
        if (p != text + n) *p++ = ' ';
        p = exact ? vx::FormatFloatExact(p, SanitizeFloat(v), 6) : vx::FormatGeneral(p, double(SanitizeFloat(v)), 6);
    }
    // The terminating zero of the whole line comes from copying the tail.
    std::strcpy(p, tail);
    out(text);
}

}  // namespace

// Undoes the steps in reverse order, with the transpose serving as the inverse rotation. Every
// size component must be nonzero. With no rotation, position (10, 0, 0) and size (2, 1, 1), the
// parent point (14, 0, 0) becomes (2, 0, 0).
Vec3 Vxc_Offset::toLocal(const Vec3& p) const {
    Vec3 q = vx::Vec3RotateByMatrix(p - position, vx::Matrix3Transpose(vx::MakeRotationMatrix(rotation)));
    return {q.x / size.x, q.y / size.y, q.z / size.z};
}

void Vxc_Offset::applyGL() const {
    namespace gl = vx::gl;
    // OpenGL applies the last call to a vertex first, so the calls run opposite to the order
    // scale, X, Y, Z, move.
    gl::Translatef(position.x, position.y, position.z);
    gl::Rotatef(rotation.z, 0.0f, 0.0f, 1.0f);
    gl::Rotatef(rotation.y, 0.0f, 1.0f, 0.0f);
    gl::Rotatef(rotation.x, 1.0f, 0.0f, 0.0f);
    gl::Scalef(size.x, size.y, size.z);
}

int32_t Vxc_Offset::saveFile(Vxc_File& f) const {
    f.trace("Vxc_Offset::saveFile1");
    f.beginRecord(9);
    saveFileV8(f);
    f.endRecord(9);
    f.trace("Vxc_Offset::saveFile2");
    return f.status();
}

// The order of the fields must match the reads in loadFile, which serves this form and the framed
// one.
int32_t Vxc_Offset::saveFileV8(Vxc_File& f) const {
    WriteVector(f, position);
    WriteVector(f, rotation);
    WriteVector(f, size);
    f.writeInt32(-1);
    f.writeInt32(-1);
    return f.status();
}

int32_t Vxc_Offset::loadFile(Vxc_File& f) {
    f.trace("Vxc_Offset::loadFile1");
    f.syncRecord(1);
    Vxc_Offset o;
    int32_t reserved = 0;
    int32_t rc = f.readFloat3(o.position.x, o.position.y, o.position.z);
    if (rc == 0) rc = f.readFloat3(o.rotation.x, o.rotation.y, o.rotation.z);
    if (rc == 0) rc = f.readFloat3(o.size.x, o.size.y, o.size.z);
    if (rc == 0) rc = f.readInt32(reserved);
    if (rc == 0) rc = f.readInt32(reserved);
    // The closing sync and trace run after a failed read as well; only then is the code returned,
    // with this object still unchanged.
    f.syncRecord(1);
    f.trace("Vxc_Offset::loadFile2");
    if (rc != 0) return rc;
    for (float* s : {&o.size.x, &o.size.y, &o.size.z})
        if (IsZero(*s)) *s = kLoadedZeroSize;
    *this = o;
    return 0;
}

void Vxc_Offset::writeVrml(const LineOut& out) const {
    if (!IsZero(position)) Line(out, "translation ", {position.x, position.y, position.z}, "\n", true);
    if (!IsZero(rotation)) {
        Vec3 axis;
        float angle = 0.0f;
        vx::EulerToAxisAngle(rotation.x, rotation.y, rotation.z, axis, angle);
        if (angle >= 0.01f) Line(out, "rotation ", {axis.x, axis.y, axis.z, angle}, "\n");
    }
    if (!(size.x == 1.0f && size.y == 1.0f && size.z == 1.0f)) Line(out, "scale ", {size.x, size.y, size.z}, "\n", true);
}

// Unlike writeVrml, this writes a line even for default values, since an interpolator needs one
// value for each key.
void Vxc_Offset::writeVrmlKey(const LineOut& out, int32_t mode) const {
    if (mode == 0) {
        Line(out, "", {position.x, position.y, position.z}, ",\n", true);
    } else if (mode == 1) {
        Vec3 axis{0.0f, 0.0f, 1.0f};
        float angle = 0.0f;
        if (!IsZero(rotation)) vx::EulerToAxisAngle(rotation.x, rotation.y, rotation.z, axis, angle);
        // The test on the rotation comes first because the conversion was skipped for zero angles;
        // tiny turns get the same fixed text for no rotation.
        if (IsZero(rotation) || std::fabs(angle) < 0.0001f)
            out("0.0 0.0 1.0 0.0,\n");
        else
            Line(out, "", {axis.x, axis.y, axis.z, angle}, ",\n");
    } else {
        Line(out, "", {size.x, size.y, size.z}, ",\n", true);
    }
}
