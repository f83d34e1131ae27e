// Loaded into the main program with LD_PRELOAD by bench_app_first_frame:
// stands in front of the engine's Vxi_Draw and, at the end of the first
// frame of the perspective area that shows a scene, writes the monotonic
// clock in nanoseconds to the file descriptor $VX_BENCH_FRAME_FD.
#include <dlfcn.h>

#include <cstdint>

#include "start/report_frame.h"

namespace {

using DrawFn = int32_t (*)(int32_t);
using CountFn = int32_t (*)(int32_t);

bool g_reported = false;

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t Vxi_Draw(int32_t area) {
    static const auto draw = reinterpret_cast<DrawFn>(dlsym(RTLD_NEXT, "Vxi_Draw"));
    static const auto children = reinterpret_cast<CountFn>(dlsym(RTLD_DEFAULT, "Vxi_GetChildPartsNum"));
    const int32_t result = draw ? draw(area) : -1801;
    if (!g_reported && area == 3 && children && children(0) > 0) {
        g_reported = true;
        vxbench::ReportFrame();
    }
    return result;
}
