// Fuzz target of the script reader (text and binary forms): any input
// builds a scene or is refused with a negative code, never a crash. Each
// input is read twice: as a house script that makes its own parts, models
// and shapes, and as a plug-in's answer that fills one given shape. The
// picture, sound and parts file the seeds name (wood.bmp, bell.wav,
// door.qvm) lie in a search folder, so that the records behind them are
// reached.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "base/gl_layer.h"
#include "base/search_path.h"
#include "fuzz_support.h"
#include "support/bmp_make.h"
#include "vxeng_api.h"

namespace {

struct Assets {
    std::string folder;
    Assets() {
        fuzz::QuietEngine();
        folder = fuzz::PathIn("assets");
        ::mkdir(folder.c_str(), 0700);
        const std::string picture = MakeBmpFilled(4, 4, 0x804020), sound = fuzz::SmallWave();
        fuzz::WriteFile(folder + "/wood.bmp", reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
        fuzz::WriteFile(folder + "/bell.wav", reinterpret_cast<const uint8_t*>(sound.data()), sound.size());
        // A parts file with one box.
        Vxi_Initialize();
        vx::gl::InstallRecordingBackend();
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        const int32_t parts = Vxi_CreateChildParts(0);
        Vxi_AddModel(parts, model);
        Vxi_SaveFile(parts, (folder + "/door.qvm").c_str(), "door", 0, 0);
        Vxi_Terminate();
    }
    void reset() const {
        Vxi_Initialize();
        vx::gl::InstallRecordingBackend();
        vx::SearchPathClear(1);
        vx::SearchPathInsert(1, 0, folder.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Assets assets;
    static const std::string file = fuzz::PathIn("input.qvs");
    if (!fuzz::WriteFile(file, data, size)) return 0;
    assets.reset();
    Vxi_LoadScript(0, file.c_str(), 0);
    assets.reset();
    const int32_t model = Vxi_CreateModel(), parts = Vxi_CreateChildParts(0);
    const int32_t shape = Vxi_CreateShape(model, 11);
    Vxi_AddModel(parts, model);
    Vxi_LoadPluginScript(parts, model, shape, file.c_str(), 0);
    Vxi_Terminate();
    ::unlink(file.c_str());
    return 0;
}
