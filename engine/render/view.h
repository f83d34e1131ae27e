// Vxc_View - one camera: eye point, unit viewing direction, field of view,
// roll, distance to the point looked at, a name and, as a key of a walk
// path, the duration of the path segment that follows it.
//
// Lengths are in the scene's current unit; angles inside the record are
// radians (the exports convert degrees). The engine also keeps one
// remembered heading (degrees) for directions without a horizontal part;
// see g_viewHeading below.
#ifndef VX_RENDER_VIEW_H
#define VX_RENDER_VIEW_H

#include <cstdint>
#include <iosfwd>

#include "base/vector.h"

class Vxc_File;
class Vxc_VrmlFile;

namespace vx {

// A field of view outside (0, pi) radians, or not a number.
inline constexpr int32_t VXE_FIELD_OF_VIEW = -1815;

// Longest view name in bytes (without terminator).
inline constexpr int32_t kViewNameMax = 30;

// The remembered heading in degrees (0 at load; start-up does not reset
// it). It gives the yaw of a direction that looks straight up or down, and
// with it the up vector of such a camera. Every saved view record carries
// it, and reading a view record sets it.
extern float g_viewHeading;

// Direction and eye of a camera at `distance` from `target`, looking at it
// with pitch and yaw in degrees (positive pitch looks down; yaw 0 looks
// along -X, yaw 90 along -Y). The remembered heading is not touched.
void ViewFromAngles(float pitch, float yaw, const Vec3& target, float distance, Vec3& direction, Vec3& eye);
// The same, and the remembered heading becomes the yaw.
void ViewFromAnglesSetHeading(float pitch, float yaw, const Vec3& target, float distance, Vec3& direction,
                              Vec3& eye);
// Pitch and yaw in degrees of a direction (the remembered heading as yaw
// when it has no horizontal part) and the target eye + distance x direction.
void ViewAnglesOf(const Vec3& eye, const Vec3& direction, float distance, float& pitch, float& yaw,
                  Vec3& target);

}  // namespace vx

// A plain record: no base, owns nothing.
class Vxc_View {
public:
    // Looks from (3, -3, 4.2426405) at the origin: pitch 45, yaw -45,
    // distance 6, a 30-degree field of view, no roll, empty name, id -1.
    Vxc_View();

    // Name, eye, direction, field of view, roll and distance of `source`;
    // id and segment time stay.
    void copy(const Vxc_View& source);
    // A new view holding copy(*this); null after reporting -16 when no
    // memory is left. Delete it with delete.
    Vxc_View* clone() const;
    // At most 30 bytes of the text (never half a double-byte character);
    // null gives the empty name.
    void setName(const char* text);
    // Stores the unit vector of (x, y, z); a vector shorter than 1e-7 is
    // stored as (0, 0, 0).
    void setDirection(float x, float y, float z);
    // Stores a field of view in radians. One outside (0, pi) is refused
    // with -1815 (reported) and the old value stays; 0 otherwise.
    int32_t setFieldOfView(float radians);
    // eye + distance x direction.
    vx::Vec3 target() const;
    // The direction turned by the engine's panning angles (panPitch added to
    // the pitch, panYawNeg taken from the yaw); the record is not changed.
    vx::Vec3 pannedDirection() const;

    // The perspective camera of this view: the eye, the panned direction and
    // the up vector under the roll and the remembered heading.
    void cameraVectors(vx::Vec3& eye, vx::Vec3& direction, vx::Vec3& up) const;
    // Programs the perspective window's matrices through vx::gl: the
    // projection becomes the frustum of half width near x tan(fov / 2) and
    // half height that times pixelHeight / pixelWidth (the width when the
    // window has no size yet), the model-view the look-at of
    // cameraVectors (eye towards eye + direction).
    void applyCamera(int32_t pixelWidth, int32_t pixelHeight, float nearDistance, float farDistance) const;

    // Scene file record: name, eye, direction, field of view, roll, distance,
    // the remembered heading, segment time and a reserved -1, as one level-9
    // record (saveFile) or as plain fields (saveFileV8). 0 or the stream's
    // code.
    int32_t saveFile(Vxc_File& file) const;
    // The VRML Viewpoint (option bit 0x4; render_vrml.cpp).
    void writeVrml(Vxc_VrmlFile& file) const;
    int32_t saveFileV8(Vxc_File& file) const;
    // Reads either form. A longer stored name keeps its first 30 bytes; the
    // stored heading becomes the remembered heading. A damaged record (short,
    // or a field of view outside (0, pi)) gives a negative code and leaves
    // the view and the heading as they were.
    int32_t loadFile(Vxc_File& file);

    // The view's block in the ray-tracing renderer's files: eye, direction,
    // up vector, then near and far (the engine's clipping for this view),
    // the field of view in degrees and the image size. Text: four lines;
    // binary: 56 bytes.
    void writeRayText(std::ostream& out, int32_t width, int32_t height) const;
    void writeRayBinary(Vxc_File& file, int32_t width, int32_t height) const;

    char name[vx::kViewNameMax + 2];
    int32_t id;                // column in its row when the row made it; -1 none
    vx::Vec3 eye;
    vx::Vec3 direction;        // unit vector
    float fieldOfView;         // radians
    float roll;                // radians
    float distance;            // eye to target
    double segmentTime;        // walk-path key: duration of the segment after it
};

#endif
