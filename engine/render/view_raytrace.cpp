// The views' blocks in the ray-tracing renderer's files (text and binary).
#include <ostream>
#include <string>

#include "base/file.h"
#include "geometry/matrix.h"
#include "platform/cp932.h"
#include "render/clip_distance.h"
#include "render/view.h"
#include "render/view_index.h"

namespace {

// Degrees per radian as the renderer's files have always been written.
constexpr float kRayDegrees = 57.295776f;

// Both writers take the up vector, clip distances and field angle from this one struct, so a view
// gets the same derived values in a text file and in a binary one.
struct RayBody {
    vx::Vec3 up;
    float nearDistance, farDistance, fieldDegrees;
};

// Passes the view itself to the clip functions, so the distances belong to the view being written
// even when it is not the current one. The angle goes from radians to degrees: 0.7853982 *
// 57.295776 gives 45.
RayBody BodyOf(const Vxc_View& v) {
    return {vx::ViewUpVector(v.direction, v.roll, vx::g_viewHeading), vx::CalcNearClip(1, &v),
            vx::CalcFarClip(1, &v), v.fieldOfView * kRayDegrees};
}

void TextVector(std::ostream& out, const vx::Vec3& v) { out << v.x << ' ' << v.y << ' ' << v.z << '\n'; }

// The static string is built on the first call and then kept, so the reference and any c_str()
// taken from it stay valid.
const std::string& CurrentViewName() {
    static const std::string name = vx::Sjis("現在の視点");
    return name;
}

void TextBlock(std::ostream& out, const Vxc_View& v, const char* name, int32_t width, int32_t height) {
    out << "#VIEW \"" << name << "\"\n";
    v.writeRayText(out, width, height);
}

// Strings carry their byte length in front and no terminator, so the 4 must stay equal to the
// length of VIEW.
void BinaryBlock(Vxc_File& f, const Vxc_View& v, const std::string& name, int32_t width, int32_t height) {
    f.writeBytes("#", 1);
    f.writeInt32(4);
    f.writeBytes("VIEW", 4);
    f.writeInt32(static_cast<int32_t>(name.size()));
    f.writeBytes(name.data(), static_cast<int32_t>(name.size()));
    v.writeRayBinary(f, width, height);
}

}  // namespace

void Vxc_View::writeRayText(std::ostream& out, int32_t width, int32_t height) const {
    RayBody b = BodyOf(*this);
    TextVector(out, eye);
    TextVector(out, direction);
    TextVector(out, b.up);
    out << b.nearDistance << ' ' << b.farDistance << ' ' << b.fieldDegrees << ' ' << width << ' ' << height << '\n';
}

void Vxc_View::writeRayBinary(Vxc_File& file, int32_t width, int32_t height) const {
    RayBody b = BodyOf(*this);
    // The array order is the file layout, and it matches the order in which writeRayText prints
    // the same values.
    const float v[12] = {eye.x,  eye.y,  eye.z,  direction.x,    direction.y,    direction.z,
                         b.up.x, b.up.y, b.up.z, b.nearDistance, b.farDistance, b.fieldDegrees};
    file.writeFloats(v, 12);
    file.writeInt32(width);
    file.writeInt32(height);
}

void Vxc_ViewIndex::writeRayText(std::ostream& out, int32_t width, int32_t height) const {
    for (const auto* row : {&m_current, &m_registered})
        for (const ViewPtr& v : *row)
            if (v) TextBlock(out, *v, v->name, width, height);
}

void Vxc_ViewIndex::writeRayTextCurrent(std::ostream& out, int32_t width, int32_t height) const {
    if (const Vxc_View* v = currentView()) TextBlock(out, *v, CurrentViewName().c_str(), width, height);
}

void Vxc_ViewIndex::writeRayBinary(Vxc_File& file, int32_t width, int32_t height) const {
    for (const auto* row : {&m_current, &m_registered})
        for (const ViewPtr& v : *row)
            if (v) BinaryBlock(file, *v, v->name, width, height);
}

// Writes nothing without a current view; otherwise the block carries the fixed label instead of
// the view's own name.
void Vxc_ViewIndex::writeRayBinaryCurrent(Vxc_File& file, int32_t width, int32_t height) const {
    if (const Vxc_View* v = currentView()) BinaryBlock(file, *v, CurrentViewName(), width, height);
}

// Skips empty slots just as writeRayText and writeRayBinary do, so the result equals the number of
// blocks either of them writes.
int32_t Vxc_ViewIndex::countViews() const {
    int32_t n = 0;
    for (const auto* row : {&m_current, &m_registered})
        for (const ViewPtr& v : *row) n += v ? 1 : 0;
    return n;
}
