// The seed corpus of the scene-file fuzz target (tests/fuzz/corpus) reaches
// every kind of record the reader knows: each is loaded here and what the
// scene then holds is collected over all seeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "base/search_path.h"
#include "base/gl_layer.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

void Quiet(const char*, const char*, void*) {}

// Copies a string the engine handed out, releases it and sets the pointer to null, so the variable
// can go to the next getter and nothing is released twice. A null pointer gives an empty text.
std::string Take(char*& s) {
    std::string r = s ? std::string(s) : std::string();
    Vxi_FreeString(s);
    s = nullptr;
    return r;
}

// What one loaded scene shows, added to `seen`.
void Collect(int32_t parts, std::set<std::string>& seen) {
    // Both pointers serve all getters in turn, so each use is followed by Take, also when the
    // getter reports failure.
    char *a = nullptr, *b = nullptr;
    int32_t flag = 0;
    if (Vxi_GetSensorNum(parts) > 0) seen.insert("sensor");
    if (Vxi_GetWizardID(parts) > 0) seen.insert("wizard");
    if (Vxi_GetPartsAnchor(parts, &a, &b) == 0) seen.insert("parts anchor");
    Take(a), Take(b);
    if (Vxi_GetPartsInline(parts, &a, &flag) == 0) seen.insert("parts inline");
    Take(a);
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    if (model >= 0) {
        if (Vxi_CheckAction(model) == 0) seen.insert("action");
        if (Vxi_GetAttributeIndex(model) >= 0) seen.insert("attribute");
        int32_t on = 0;
        if (Vxi_GetSound(model, 0, &on, &a) == 0 && on == 1) seen.insert("sound");
        Take(a);
        for (int32_t s = 0; s < Vxi_GetShapeNum(model); ++s) {
            seen.insert("shape kind " + std::to_string(Vxi_GetShapeType(model, s)));
            int32_t kind = -1;
            // The kind is asked for first, so Vxi_GetPlugin is called only for shapes of kind 11.
            if (Vxi_GetShapeType(model, s) == 11 && Vxi_GetPlugin(model, s, &kind, &a, &b, nullptr) == 0 && kind > 0)
                seen.insert("plug-in data");
            // Outside the condition: runs for every shape, and finds null pointers where the
            // getter was not called.
            Take(a), Take(b);
            if (Vxi_GetShapeTexture(model, s) >= 0) seen.insert("shape texture");
            for (int32_t f = 0; f < Vxi_GetPrimitiveListNum(model, s); ++f)
                if (Vxi_GetPrimitiveTexture(model, s, f) >= 0) seen.insert("face texture");
            if (Vxi_GetShapeAnchor(model, s, &a, &b) == 0) seen.insert("shape anchor");
            Take(a), Take(b);
            if (Vxi_GetShapeInline(model, s, &a, &flag) == 0) seen.insert("shape inline");
            Take(a);
        }
    }
    // Goes down the tree of parts; started at the root with 0, it covers the whole scene.
    for (int32_t i = 0; i < Vxi_GetChildPartsNum(parts); ++i) Collect(Vxi_GetChildPartsIndex(parts, i), seen);
}

TEST(FuzzCorpus, SceneSeedsReachEveryRecordKind) {
    const char* data = std::getenv("VX_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const std::filesystem::path corpus = std::filesystem::path(data) / ".." / "fuzz" / "corpus" / "scene_file";
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    Vxi_SetMessageHandler(Quiet, nullptr);
    TempDir dir;
    const std::string work = dir.mkdirs("work");
    std::set<std::string> seen;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string bytes = ReadWholeFile(entry.path().string());
        // A seed starts with four bytes for the offset; anything shorter has no scene to load.
        if (bytes.size() < 4) continue;
        // The lowest byte comes first: 10 01 00 00 in hex is 0x110, or 272. The casts to uint8_t
        // matter where char is signed, as a byte from 0x80 up would otherwise set all the higher
        // bits.
        const int32_t offset = static_cast<int32_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8 |
                                                    static_cast<uint8_t>(bytes[2]) << 16 |
                                                    static_cast<uint8_t>(bytes[3]) << 24);
        // The file is written without the four leading bytes, so the offset counts from the first
        // byte after them.
        const std::string file = dir.write("seed.vxs", bytes.substr(4));
        // A new engine for each seed, so what is found comes from this seed and not from one
        // loaded before.
        ASSERT_EQ(Vxi_Initialize(), 0);
        vx::gl::InstallRecordingBackend();
        // Leaves the work folder as the one entry put on this search path, so seeds are not loaded
        // with files from folders listed earlier.
        vx::SearchPathClear(0);
        vx::SearchPathInsert(0, 0, work.c_str());
        char *header = nullptr, *comment = nullptr;
        if (Vxi_GetFileComment(file.c_str(), offset, &header, &comment) == 8) seen.insert("older layout");
        Take(header);
        // Must come before the load below, which writes into the same pointer.
        Take(comment);
        int32_t flags = 0;
        // A seed that fails to load is no failure of the test; it just adds nothing here. The
        // order of the folder does not matter either, as only the union over all seeds is checked.
        if (Vxi_LoadFile(-1, file.c_str(), &comment, offset, &flags) >= 0) {
            seen.insert("loads");
            if (offset > 0) seen.insert("behind a thumbnail");
            if (flags & 1) seen.insert("carried images");
            if (flags & 2) seen.insert("carried sounds");
            // 12 is 4 | 8, so either bit is enough.
            if (flags & 12) seen.insert("packed files");
            Collect(0, seen);
            int32_t on = 0, mode = 0;
            char* back = nullptr;
            if (Vxi_GetBackInfo(&on, &mode, &back) == 0 && on == 1) seen.insert("background picture");
            Take(back);
            if (Vxi_GetFogMode() != 0) seen.insert("fog");
            if (Vxi_GetLightSwitch(1) >= 0) seen.insert("second light");
            char* name = nullptr;
            if (Vxi_GetViewNameTop(1, &name) >= 0) seen.insert("registered view");
            Take(name);
            const int32_t path = Vxi_GetViewNameTop(2, &name);
            Take(name);
            if (path >= 0) seen.insert("walk path");
            if (path >= 0 && Vxi_GetPathActionNum(path) > 0) seen.insert("path action");
        }
        // Outside the condition, so a comment given out by a failed load is released too.
        Take(comment);
        Vxi_Terminate();
    }
    Vxi_SetMessageHandler(nullptr, nullptr);
    std::set<std::string> wanted = {
        "loads",          "behind a thumbnail", "carried images",  "carried sounds",     "packed files",
        "older layout",   "sensor",             "wizard",          "parts anchor",       "parts inline",
        "action",         "attribute",          "sound",           "plug-in data",       "shape texture",
        "face texture",   "shape anchor",       "shape inline",    "background picture", "fog",
        "second light",   "registered view",    "walk path",       "path action"};
    // Adds twelve names to the 24 above. The texts must match those inserted into `seen` letter
    // for letter.
    for (int kind = 0; kind <= 11; ++kind) wanted.insert("shape kind " + std::to_string(kind));
    // EXPECT in a loop reports each kind without a seed, not just the first.
    for (const std::string& w : wanted) EXPECT_TRUE(seen.count(w)) << "no seed holds: " << w;
}

}  // namespace
