// Fuzz target of the DXF reader: any input is imported or refused with a
// negative code, never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/gl_layer.h"
#include "vxeng_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        char tmpl[] = "/tmp/vxfuzz_dxf.XXXXXX";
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
    Vxi_DXFRead(file.c_str(), 1, 1, 1, 0, 0);
    Vxi_Terminate();
    return 0;
}
