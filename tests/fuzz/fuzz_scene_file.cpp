// Fuzz target of the scene and parts file reader: any input loads, or fails
// with a negative code and leaves the scene exactly as it was.
//
// Input: a 32-bit little-endian offset (where the scene data starts, the
// size of a leading picture; any value, negative and past the end too),
// then the file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/search_path.h"
#include "fuzz_support.h"
#include "base/gl_layer.h"
#include "support/scene_dump.h"
#include "vxeng_api.h"

namespace {

struct Engine {
    std::string work, file;
    Engine() {
        work = fuzz::PathIn("work");
        file = fuzz::PathIn("input.vxs");
        ::mkdir(work.c_str(), 0700);
        fuzz::QuietEngine();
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

void Load(Engine& e, int32_t parts, int32_t offset) {
    const std::string before = DumpScene(0, {true, false});
    char* comment = nullptr;
    int32_t flags = 0;
    int32_t rc = Vxi_LoadFile(parts, e.file.c_str(), &comment, offset, &flags);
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
    const int32_t offset = fuzz::TakeWord(data, size);
    if (!fuzz::WriteFile(engine.file, data, size)) return 0;
    char* header = nullptr;
    char* comment = nullptr;
    Vxi_GetFileComment(engine.file.c_str(), offset, &header, &comment);
    Vxi_FreeString(header);
    Vxi_FreeString(comment);
    Load(engine, -1, offset);
    Load(engine, 1, offset);
    // Embedded files the loads extracted.
    fuzz::EmptyFolder(engine.work);
    ::unlink(engine.file.c_str());
    return 0;
}
