// Writes the bundled sample house scene (default
// resources/sample/house/house.vxs, or the path given).
#include <cstdio>
#include <cstdlib>

#include "sample_house.h"
#include "vxeng_api.h"

// Starts the engine, has sample_house::Write build and save the scene, and shuts the engine down
// before testing the result, so a failed write ends it too. Either failure exits with 1.
int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "resources/sample/house/house.vxs";
    if (Vxi_Initialize() != 0) {
        std::fprintf(stderr, "make_sample_house: the engine did not start\n");
        return 1;
    }
    const int32_t r = sample_house::Write(path);
    Vxi_TerminateDraw();
    Vxi_Terminate();
    if (r < 0) {
        std::fprintf(stderr, "make_sample_house: %s not written (code %d)\n", path, r);
        return 1;
    }
    std::printf("%s\n", path);
    return 0;
}
