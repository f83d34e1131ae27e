// Fuzz target of the GIF reader: the version check and the conversion with
// each transparency mode take any input or refuse it with a negative code,
// never a crash.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "vxeng_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        fuzz::QuietEngine();
        return fuzz::PathIn("input.gif");
    }();
    static const std::string out = fuzz::PathIn("output.gif");
    if (!fuzz::WriteFile(file, data, size)) return 0;
    Vxi_CheckGIFFormat(file.c_str());
    Vxi_ConvertGIFFormat(file.c_str(), out.c_str(), 0, 0);
    Vxi_ConvertGIFFormat(file.c_str(), out.c_str(), 1, 1);
    ::unlink(file.c_str());
    ::unlink(out.c_str());
    return 0;
}
