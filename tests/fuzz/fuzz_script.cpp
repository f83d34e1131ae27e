// Fuzz target of the script reader (text and binary forms): any input
// builds a scene or is refused with a negative code, never a crash.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "base/gl_layer.h"
#include "vxeng_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        fuzz::QuietEngine();
        return fuzz::PathIn("input.qvs");
    }();
    if (!fuzz::WriteFile(file, data, size)) return 0;
    Vxi_Initialize();
    vx::gl::InstallRecordingBackend();
    Vxi_LoadScript(0, file.c_str(), 0);
    Vxi_Terminate();
    ::unlink(file.c_str());
    return 0;
}
