// Fuzz target of the scene and parts file reader: any input loads, or
// fails with a negative code and leaves the scene exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/search_path.h"
#include "render/gl_layer.h"
#include "support/scene_dump.h"
#include "vxeng_api.h"

namespace {

struct Engine {
    std::string dir, work, file;
    Engine() {
        char tmpl[] = "/tmp/vxfuzz.XXXXXX";
        dir = mkdtemp(tmpl);
        work = dir + "/work";
        file = dir + "/input.vxs";
        mkdir(work.c_str(), 0700);
        Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
        reset();
    }
    void reset() {
        Vxi_Initialize();
        vx::gl::InstallRecordingBackend();
        vx::SearchPathClear(0);
        vx::SearchPathInsert(0, 0, work.c_str());
        // Something to keep: a parts with a box and a second light.
        int32_t m = Vxi_CreateModel();
        Vxi_CreateShape(m, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), m);
        Vxi_CreateLight();
    }
};

void Load(Engine& e, int32_t parts) {
    const std::string before = DumpScene(0, {true, false});
    char* comment = nullptr;
    int32_t flags = 0;
    int32_t rc = Vxi_LoadFile(parts, e.file.c_str(), &comment, 0, &flags);
    Vxi_FreeString(comment);
    if (rc >= 0) {
        e.reset();
        return;
    }
    if (DumpScene(0, {true, false}) != before) std::abort();  // a failed load changed the scene
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engine;
    FILE* f = std::fopen(engine.file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    char* header = nullptr;
    char* comment = nullptr;
    Vxi_GetFileComment(engine.file.c_str(), 0, &header, &comment);
    Vxi_FreeString(header);
    Vxi_FreeString(comment);
    Load(engine, -1);
    Load(engine, 1);
    return 0;
}
