// The draw settings' sections in the ray-tracing renderer's files.
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "base/file.h"
#include "base/search_path.h"
#include "render/clip_distance.h"
#include "render/draw_info.h"
#include "base/state.h"
#include "render/state_reset.h"
#include "render/tex_shade_list.h"

namespace {

using vx::EngineState;

// Three channels from 0 to 1, in the order both section writers put them out: red, green, blue.
struct RayColour {
    float r, g, b;
};

// The perspective background (and fog) colour as fractions.
RayColour BackColour() {
    // Red sits in the lowest byte and the top byte is ignored: 0x00FF8000 gives r 0, g 128/255
    // (about 0.502) and b 1.
    uint32_t c = EngineState.perspBackColour;
    return {static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
            static_cast<float>((c >> 16) & 0xFFu) / 255.0f};
}

// The fog's density as the renderer takes it: scaled by the far distance
// for the exponential modes.
float FogDensity() {
    const auto& st = EngineState;
    float far = vx::CalcFarClip(1, nullptr);
    // A far distance of 0 would divide by zero below, so the density goes out unscaled.
    if (far == 0.0f) return st.fogDensity;
    // With fogParamA 2, far 100 and density 0.5 this gives 0.01.
    if (st.fogMode == 2) return st.fogParamA / far * st.fogDensity;
    // The square root is taken of fogParamB only: 4 at far 100 and density 0.5 gives 2 / 100 * 0.5
    // = 0.01.
    if (st.fogMode == 3) return std::sqrt(st.fogParamB) / far * st.fogDensity;
    return st.fogDensity;
}

// Writes the mark, the name's length and the name without its terminating zero, so a reader has to
// go by the length: "FOG" becomes '#', the integer 3 and three bytes.
void SectionName(Vxc_File& f, const char* name) {
    const int32_t len = static_cast<int32_t>(std::strlen(name));
    f.writeBytes("#", 1);
    f.writeInt32(len);
    f.writeBytes(name, len);
}

}  // namespace

void Vxc_DrawInfo::writeRayText(std::ostream& out, const char* folder) {
    const auto& st = EngineState;
    RayColour c = BackColour();
    out << "#BACKCOLOR\n" << c.r << ' ' << c.g << ' ' << c.b << '\n';
    char back[256];
    vx::GetActiveBackImageName(back);
    // The name is tested first, so no folder is made for a scene without an active picture.
    if (back[0] && vx::EnsureFolder(folder)) {
        const std::string& name = Vxc_TexShadeList::instance().backCopyName();
        // The file refers to the copy by the same folder and name that are queued here; the two
        // must stay in step.
        Vxc_TexShadeList::instance().queueCopy(back, folder, name);
        out << "#BACKIMAGE\n\"" << vx::JoinStored(folder, name) << "\" \n";
    }
    if (st.fogMode != 0)
        out << "#FOG\n" << st.fogMode << ' ' << FogDensity() << ' ' << st.fogParamA << ' ' << st.fogParamB << '\n';
}

// Keeps the section order of the text form, but takes no folder and queues no copy: the picture's
// section holds the bare copy name.
void Vxc_DrawInfo::writeRayBinary(Vxc_File& file) {
    const auto& st = EngineState;
    RayColour c = BackColour();
    SectionName(file, "BACKCOLOR");
    file.writeFloat3(c.r, c.g, c.b);
    char back[256];
    vx::GetActiveBackImageName(back);
    if (back[0]) {
        SectionName(file, "BACKIMAGE");
        const std::string& base = Vxc_TexShadeList::instance().backCopyName();
        file.writeInt32(static_cast<int32_t>(base.size()));
        file.writeBytes(base.data(), static_cast<int32_t>(base.size()));
    }
    // Mode 0 leaves the section out altogether; otherwise the integer mode comes before the three
    // floats.
    if (st.fogMode != 0) {
        SectionName(file, "FOG");
        file.writeInt32(st.fogMode);
        const float v[3] = {FogDensity(), st.fogParamA, st.fogParamB};
        file.writeFloats(v, 3);
    }
}
