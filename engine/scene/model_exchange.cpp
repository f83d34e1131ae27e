// A model's part of the ray-trace and DirectX outputs: its shapes in order.
#include "base/file.h"
#include "scene/model.h"
#include "scene/shape.h"

namespace {

// Runs write(shape) over the shapes until a write to the file fails; 0 or
// the stream's code. A shape that cannot build its faces (-16) writes
// nothing and the others go on.
template <class Write>
int32_t EachShape(const Vxc_Model& m, Vxc_File& file, Write write) {
    for (int32_t n = 0; n < m.shapeCount(); ++n) {
        Vxc_Shape* s = m.shape(n);
        if (!s) continue;
        write(*s);
        if (file.status() < 0) return file.status();
    }
    return 0;
}

}  // namespace

int32_t Vxc_Model::writeRaytrace(Vxc_File& file, const vx::Matrix4* world, int32_t translucent) {
    return EachShape(*this, file, [&](Vxc_Shape& s) { return s.writeRaytrace(file, world, translucent); });
}

int32_t Vxc_Model::writeRaytraceBinary(Vxc_File& file, const vx::Matrix4* world, int32_t translucent) {
    return EachShape(*this, file, [&](Vxc_Shape& s) { return s.writeRaytraceBinary(file, world, translucent); });
}

int32_t Vxc_Model::writeX(Vxc_File& file, const vx::Matrix4* world) {
    return EachShape(*this, file, [&](Vxc_Shape& s) { return s.writeX(file, world); });
}

void Vxc_Model::prepareExport() {
    for (int32_t n = 0; n < shapeCount(); ++n)
        if (Vxc_Shape* s = shape(n)) s->registerTextures();
}
