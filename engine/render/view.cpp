// Viewpoints: the camera record, its angle conversions, its perspective
// camera and its scene-file record.
#include "render/view.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "base/file.h"
#include "geometry/matrix.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"

namespace vx {

// One value shared by all views: loading one view's record or setting one view by angles also
// changes the heading that cameraVectors passes on for the others.
float g_viewHeading = 0.0f;

namespace {

// pi as the rest of the view code takes it.
constexpr double kPi = 3.141592653;

// Unnormalised direction of pitch p and yaw y (degrees).
Vec3 AnglesToVector(double pitchDegrees, double yawDegrees) {
    // Pitch 45 and yaw -45 give x = -0.707 * 0.707 = -0.5, y = -0.707 * -0.707 = 0.5 and z =
    // -0.707, the direction a new view starts with.
    double p = pitchDegrees * kDegToRad;
    double y = yawDegrees * kDegToRad;
    return {static_cast<float>(-std::cos(p) * std::cos(y)), static_cast<float>(-std::cos(p) * std::sin(y)),
            static_cast<float>(-std::sin(p))};
}

// Yaw in degrees of a direction with horizontal length h above `threshold`,
// else the remembered heading.
float YawOf(const Vec3& d, double threshold) {
    double h = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
    if (h <= threshold) return g_viewHeading;
    // The arcsine covers -90 to 90 degrees, which is the half where x is not positive; the other
    // half is mirrored. The direction (0.5, 0.5, z) has h = 0.707 and s = -45, and x > 0 turns
    // that into 225. Results therefore run from -90 to 270. The return above also keeps h = 0 out
    // of this division.
    float s = AsinDegrees(-d.y / h);
    return d.x <= 0.0f ? s : 180.0f - s;
}

// The bound is slightly below pi, so the float nearest to pi, 3.1415927, is refused as well; half
// a turn would make the tangent in applyCamera useless.
bool FieldOfViewUsable(float radians) { return std::isfinite(radians) && radians > 0.0f && radians < kPi; }

}  // namespace

void ViewFromAngles(float pitch, float yaw, const Vec3& target, float distance, Vec3& direction, Vec3& eye) {
    // direction is written before target is read, so the two arguments must not be the same
    // object.
    direction = Vec3Normalized(AnglesToVector(pitch, yaw));
    eye = target - direction * distance;
}

void ViewFromAnglesSetHeading(float pitch, float yaw, const Vec3& target, float distance, Vec3& direction,
                              Vec3& eye) {
    ViewFromAngles(pitch, yaw, target, distance, direction, eye);
    // The yaw is remembered as given, not brought into the range that YawOf returns.
    g_viewHeading = yaw;
}

void ViewAnglesOf(const Vec3& eye, const Vec3& direction, float distance, float& pitch, float& yaw,
                  Vec3& target) {
    pitch = AsinDegrees(-direction.z);
    yaw = YawOf(direction, 1e-6);
    target = eye + direction * distance;
}

}  // namespace vx

using namespace vx;

Vxc_View::Vxc_View()
    : name{},
      id(-1),
      eye{3.0f, -3.0f, 4.2426405f},
      direction{-0.5f, 0.5f, -0.70710677f},
      fieldOfView(0.5235988f),
      roll(0.0f),
      distance(6.0f),
      segmentTime(0.0) {}

void Vxc_View::copy(const Vxc_View& source) {
    if (&source == this) return;
    setName(source.name);
    eye = source.eye;
    direction = source.direction;
    fieldOfView = source.fieldOfView;
    roll = source.roll;
    distance = source.distance;
}

// The clone starts from a fresh view and copy() leaves out id and segment time, so it has id -1
// and time 0. A caller cloning a path key has to carry the duration over itself.
Vxc_View* Vxc_View::clone() const {
    Vxc_View* v = new (std::nothrow) Vxc_View();
    if (!v) {
        SetLastErrorCode(VXE_NOMEM);
        return nullptr;
    }
    v->copy(*this);
    return v;
}

void Vxc_View::setName(const char* text) {
    if (!text) {
        name[0] = 0;
        return;
    }
    // A view may be named after itself.
    std::string source(text, strnlen(text, 4096));
    // The cut leaves at most 30 bytes in a buffer of 32, so the terminating zero fits.
    std::size_t n = Cp932FitLength(source, kViewNameMax);
    std::memcpy(name, source.data(), n);
    name[n] = 0;
}

void Vxc_View::setDirection(float x, float y, float z) { direction = Vec3Normalized({x, y, z}); }

int32_t Vxc_View::setFieldOfView(float radians) {
    if (!FieldOfViewUsable(radians)) return SetLastErrorCode(VXE_FIELD_OF_VIEW);
    fieldOfView = radians;
    return 0;
}

Vec3 Vxc_View::target() const { return eye + direction * distance; }

Vec3 Vxc_View::pannedDirection() const {
    // The turn goes through angles, so near the vertical (horizontal length up to 0.0001) the yaw
    // comes from the remembered heading. ViewAnglesOf uses the smaller limit 1e-6.
    double pitch = AsinDegrees(-direction.z) + double(EngineState.panPitch);
    double yaw = double(YawOf(direction, 0.0001)) - EngineState.panYawNeg;
    return AnglesToVector(pitch, yaw);
}

void Vxc_View::cameraVectors(Vec3& eyeOut, Vec3& directionOut, Vec3& up) const {
    eyeOut = eye;
    directionOut = pannedDirection();
    // The up vector is built from the panned direction, not the stored one, so that it belongs to
    // the direction the camera really takes.
    up = ViewUpVector(directionOut, roll, g_viewHeading);
}

void Vxc_View::applyCamera(int32_t pixelWidth, int32_t pixelHeight, float nearDistance,
                           float farDistance) const {
    Vec3 e, d, u;
    cameraVectors(e, d, u);
    // The field of view spans the width. With 30 degrees and near 1 the half width is tan(15) =
    // 0.268; a window of 800 x 600 then has the half height 0.268 * 600 / 800 = 0.201.
    double halfWidth = double(nearDistance) * std::tan(double(fieldOfView) / 2.0);
    double halfHeight = pixelWidth > 0 ? halfWidth * pixelHeight / pixelWidth : halfWidth;
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    gl::Frustum(-halfWidth, halfWidth, -halfHeight, halfHeight, nearDistance, farDistance);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    // A point one step ahead is enough, since the look-at takes just the direction from it; the
    // view's distance plays no part.
    Vec3 c = e + d;
    gl::LookAt(e.x, e.y, e.z, c.x, c.y, c.z, u.x, u.y, u.z);
}

namespace {

void WriteViewFields(const Vxc_View& v, Vxc_File& f) {
    // The order of these fields is the file format: loadFile reads them in the same sequence, so a
    // change here must be made there too.
    f.writeString(std::string_view(v.name, strnlen(v.name, kViewNameMax)));
    f.writeFloat3(v.eye.x, v.eye.y, v.eye.z);
    f.writeFloat3(v.direction.x, v.direction.y, v.direction.z);
    f.writeFloat(v.fieldOfView);
    f.writeFloat(v.roll);
    f.writeFloat(v.distance);
    f.writeFloat(g_viewHeading);
    f.writeDouble(v.segmentTime);
    f.writeInt32(-1);
}

}  // namespace

int32_t Vxc_View::saveFile(Vxc_File& f) const {
    f.trace("Vxc_View::saveFile1");
    f.beginRecord(9);
    WriteViewFields(*this, f);
    f.endRecord(9);
    f.trace("Vxc_View::saveFile2");
    return f.status();
}

int32_t Vxc_View::saveFileV8(Vxc_File& f) const {
    WriteViewFields(*this, f);
    return f.status();
}

int32_t Vxc_View::loadFile(Vxc_File& f) {
    f.trace("Vxc_View::loadFile1");
    f.syncRecord(1);
    std::string text;
    // Fields are read into a temporary view and the heading into a local. Nothing is taken over
    // until the whole record has passed its checks, which keeps a failed load from leaving a
    // half-read camera.
    Vxc_View v;
    float heading = 0.0f;
    int32_t reserved = 0;
    // The stored name may be longer than a view keeps: it is read whole
    // (bounded by the record) and cut afterwards.
    int32_t r = f.readString(text, INT32_MAX);
    if (r == 0) r = f.readFloat3(v.eye.x, v.eye.y, v.eye.z);
    if (r == 0) r = f.readFloat3(v.direction.x, v.direction.y, v.direction.z);
    if (r == 0) r = f.readFloat(v.fieldOfView);
    if (r == 0) r = f.readFloat(v.roll);
    if (r == 0) r = f.readFloat(v.distance);
    if (r == 0) r = f.readFloat(heading);
    if (r == 0) r = f.readDouble(v.segmentTime);
    if (r == 0) r = f.readInt32(reserved);
    // Runs after a failed field too, because the error is returned further down.
    f.syncRecord(1);
    f.trace("Vxc_View::loadFile2");
    if (r < 0) return r;
    // A field of view the camera cannot use (zero, negative, half a turn or
    // more) only comes from a damaged record.
    if (!FieldOfViewUsable(v.fieldOfView)) return SetLastErrorCode(VXE_DAMAGED);
    std::size_t n = Cp932FitLength(text, kViewNameMax);
    std::memcpy(name, text.data(), n);
    name[n] = 0;
    eye = v.eye;
    direction = v.direction;
    fieldOfView = v.fieldOfView;
    roll = v.roll;
    distance = v.distance;
    segmentTime = v.segmentTime;
    // The shared heading changes last, together with the view; id is not part of the record and
    // stays.
    g_viewHeading = heading;
    return 0;
}
