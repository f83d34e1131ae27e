// Fuzz target of the DXF reader: any input is imported or refused with a
// negative code, never a crash.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "base/gl_layer.h"
#include "vxeng_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        fuzz::QuietEngine();
        return fuzz::PathIn("input.dxf");
    }();
    if (!fuzz::WriteFile(file, data, size)) return 0;
    Vxi_Initialize();
    vx::gl::InstallRecordingBackend();
    Vxi_DXFRead(file.c_str(), 1, 1, 1, 0, 0);
    Vxi_Terminate();
    ::unlink(file.c_str());
    return 0;
}
