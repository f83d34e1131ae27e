// Fuzz target of the colour-file reader: any input gives a colour or a
// negative code, never a crash.
//
// Input: a 32-bit little-endian offset (the size of a leading picture; any
// value), then the file.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "vxeng_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        fuzz::QuietEngine();
        return fuzz::PathIn("input.col");
    }();
    const int32_t offset = fuzz::TakeWord(data, size);
    if (!fuzz::WriteFile(file, data, size)) return 0;
    ColorValues values{};
    char* name = nullptr;
    Vxi_LoadColorFile(file.c_str(), offset, &values, &name);
    Vxi_FreeString(name);
    ::unlink(file.c_str());
    return 0;
}
