// Fuzz target of the BMP readers: the size query, the background picture,
// texture images, the reduced copy and the thumbnail copy take any input or
// refuse it with a negative code, never a crash.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "render/bitmap.h"
#include "base/gl_layer.h"
#include "vxeng_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        fuzz::QuietEngine();
        return fuzz::PathIn("input.bmp");
    }();
    static const std::string out = fuzz::PathIn("output.bmp");
    if (!fuzz::WriteFile(file, data, size)) return 0;
    Vxi_Initialize();
    vx::gl::InstallRecordingBackend();
    int32_t width = 0, height = 0, bits = 0, bytes = 0;
    Vxi_GetBmpSize(file.c_str(), &width, &height, &bits, &bytes);
    vx::g_backImage.clear();
    Vxi_SetBackImage(file.c_str());
    Vxi_CreateTexture(file.c_str());
    Vxi_ThinningBMP(file.c_str(), out.c_str(), 3);
    Vxi_SaveThumbnail(file.c_str(), out.c_str());
    Vxi_Terminate();
    ::unlink(file.c_str());
    ::unlink(out.c_str());
    return 0;
}
