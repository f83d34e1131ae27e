// Fuzz target of the script reader (text and binary forms): any input
// builds a scene or is refused with a negative code, never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/gl_layer.h"
#include "vxeng_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        char tmpl[] = "/tmp/vxfuzz_qvs.XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
        return std::string(tmpl);
    }();
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Vxi_Initialize();
    vx::gl::InstallRecordingBackend();
    Vxi_LoadScript(0, file.c_str(), 0);
    Vxi_Terminate();
    return 0;
}
