// Vxc_Offset - the placement of an object relative to its parent: position,
// rotation (degrees about X, then Y, then Z) and size. A point p of the
// object maps into its parent's frame as T * Rz * Ry * Rx * S * p: scaled
// first, then turned about X, Y and Z, then moved. Drawing, picking, bounds,
// the scene file and every exchange output share this one order.
#ifndef VX_SCENE_OFFSET_H
#define VX_SCENE_OFFSET_H

#include <cstdint>
#include <functional>

#include "geometry/matrix.h"
#include "base/vector.h"

class Vxc_File;

class Vxc_Offset {
public:
    // Receives one output line (the VRML writer indents it).
    using LineOut = std::function<void(const char* line)>;

    // Position 0, rotation 0, size 1.
    void reset() { *this = Vxc_Offset(); }
    void setPosition(float x, float y, float z) { position = {x, y, z}; }
    void setRotation(float x, float y, float z) { rotation = {x, y, z}; }
    void setSize(float x, float y, float z) { size = {x, y, z}; }
    void multiplySize(float fx, float fy, float fz) {
        size.x *= fx;
        size.y *= fy;
        size.z *= fz;
    }

    // The transform as a matrix (row vectors, translation in the fourth row).
    vx::Matrix4 matrix() const { return vx::TransformToMatrix4(position, rotation, size); }
    // A point of the parent's frame moved into the object's frame: the
    // transform undone (position, then rotation, then size).
    vx::Vec3 toLocal(const vx::Vec3& parentPoint) const;

    // Multiplies the current OpenGL matrix by the transform: translate,
    // turn about Z, Y and X, scale.
    void applyGL() const;

    // Keyed stream: one level-9 record of position, rotation, size and two
    // reserved -1 words. Returns 0 or the stream's code.
    int32_t saveFile(Vxc_File& file) const;
    // Version-8 stream: the same 44 bytes without a record frame.
    int32_t saveFileV8(Vxc_File& file) const;
    // Reads either form. A size component of zero becomes 0.0001. Lengths
    // are not converted (the owner does that). On failure the offset keeps
    // its old value and the stream's code is returned.
    int32_t loadFile(Vxc_File& file);

    // The fields of a VRML Transform: translation, rotation (axis and angle,
    // left out below 0.01 radians) and scale, each only when it is not the
    // default.
    void writeVrml(const LineOut& out) const;
    // One item of an interpolator's keyValue list: mode 0 the position, 1
    // the orientation, any other the size.
    void writeVrmlKey(const LineOut& out, int32_t mode) const;

    vx::Vec3 position{0.0f, 0.0f, 0.0f};
    vx::Vec3 rotation{0.0f, 0.0f, 0.0f};  // degrees
    vx::Vec3 size{1.0f, 1.0f, 1.0f};
};

static_assert(sizeof(Vxc_Offset) == 9 * sizeof(float), "an offset is nine floats");

#endif
