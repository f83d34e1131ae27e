// The colour table: slots, the material display-list cache on the recording
// GL back end, colour references in scene files, deleting colours in use and
// the exports' failure codes.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "platform/cp932.h"
#include "platform/vxstr.h"
#include "render/color_index.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void quietHandler(const char*, const char*, void*) {}

// Stand-in for the shapes: the colour of each shape, all of them shown by
// parts 0; parts 1 shows the shapes from position 2 on; other parts are bad.
std::vector<int32_t> g_shapeColours;

int32_t ForEachInTree(int32_t parts, ColorRefVisitor visit, void* context) {
    if (parts < 0 || parts > 1) return VXE_BAD_INDEX;
    for (std::size_t i = parts == 0 ? 0 : 2; i < g_shapeColours.size(); ++i) visit(g_shapeColours[i], context);
    return 0;
}
void ForEachShape(ColorRefVisitor visit, void* context) {
    for (int32_t& c : g_shapeColours) visit(c, context);
}
int32_t FirstShapeColour(int32_t parts) {
    if (parts < 0 || parts > 1) return VXE_BAD_INDEX;
    return g_shapeColours.size() > 2 ? g_shapeColours[parts == 0 ? 0 : 2] : VXE_NONE;
}

bool g_bypass = false;
bool Bypass() { return g_bypass; }

class Colors : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        rec = &gl::InstallRecordingBackend();
        SetColorUserHooks({ForEachInTree, ForEachShape, FirstShapeColour});
        SetMaterialBypassHook(Bypass);
        g_shapeColours.clear();
        g_bypass = false;
    }
    void TearDown() override {
        SetColorUserHooks({});
        SetMaterialBypassHook(nullptr);
        gl::InstallRealBackend();
        Vxi_Terminate();
        Vxi_FreeString(name);
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // Makes colours 1..n, colour i with diffuse red i / 100.
    void makeColours(int32_t n) {
        for (int32_t i = 1; i <= n; ++i) {
            ASSERT_EQ(Vxi_CreateColor(), i);
            ColorValues v = g_colorIndex.color(i)->values;
            v.diffuse[0] = static_cast<float>(i) / 100.0f;
            ASSERT_EQ(Vxi_SetColor(i, &v, ("c" + std::to_string(i)).c_str()), 0);
        }
        rec->clear();
    }

    std::vector<std::string> listCalls() const {
        std::vector<std::string> out;
        for (const std::string& l : rec->lines())
            if (l.rfind("NewList", 0) == 0 || l.rfind("CallList", 0) == 0) out.push_back(l);
        return out;
    }

    gl::GlRecorder* rec = nullptr;
    char* name = nullptr;
};

}  // namespace

TEST_F(Colors, StartsWithTheDefaultColourAndReusesSlotsLowestFirst) {
    EXPECT_EQ(Vxi_GetMaxColorNum(), 10);
    EXPECT_EQ(Vxi_GetTopColorIndex(&name), 0);
    EXPECT_EQ(std::string(name), Sjis("デフォルト色"));
    EXPECT_EQ(Vxi_GetNextColorIndex(&name), -1);
    EXPECT_EQ(Vxi_GetCurrentColor(), 0);

    for (int32_t i = 1; i <= 10; ++i) ASSERT_EQ(Vxi_CreateColor(), i);
    EXPECT_EQ(Vxi_GetMaxColorNum(), 12);

    ColorValues changed{};
    ASSERT_EQ(Vxi_SetColor(3, &changed, "x"), 0);
    ASSERT_EQ(Vxi_DelColor(3), 0);
    EXPECT_EQ(Vxi_CreateColor(), 3);
    ColorValues v{};
    ASSERT_EQ(Vxi_GetColor(3, &v, &name), 0);
    EXPECT_STREQ(name, "color");
    EXPECT_FLOAT_EQ(v.diffuse[1], 0.8f);
    EXPECT_FLOAT_EQ(v.refraction, 1.5f);
    EXPECT_EQ(g_colorIndex.leadCount(), 11);
}

TEST_F(Colors, CacheEvictsTheLeastUsedListAndKeepsCachedOnes) {
    const int32_t n = Vxc_ColorIndex::kCacheSize;
    makeColours(n);
    for (int32_t s = 0; s < n; ++s) g_colorIndex.apply(s, 1);
    EXPECT_EQ(rec->count(gl::GlOp::NewList), static_cast<std::size_t>(n));

    // Colours 0..2 are used once more: cached, called, not compiled again.
    rec->clear();
    for (int32_t s = 0; s < 3; ++s) g_colorIndex.apply(s, 1);
    EXPECT_EQ(listCalls(), (std::vector<std::string>{"CallList 1", "CallList 2", "CallList 3"}));
    EXPECT_EQ(g_colorIndex.cacheUses(0), 2);

    // The next colour replaces the least used entry, the lowest of equals:
    // entry 3, which held colour 3.
    rec->clear();
    g_colorIndex.apply(n, 1);
    EXPECT_EQ(listCalls(), (std::vector<std::string>{"NewList 4 COMPILE_AND_EXECUTE", "CallList 4"}));
    EXPECT_EQ(g_colorIndex.cacheHolder(3), n);
    EXPECT_EQ(g_colorIndex.cacheUses(3), 1);
    EXPECT_EQ(g_colorIndex.color(3)->cacheSlot, -1);

    // Colour 3 lost its list: compiled again on its next use.
    rec->clear();
    g_colorIndex.apply(3, 1);
    EXPECT_EQ(rec->count(gl::GlOp::NewList), 1u);
    EXPECT_EQ(g_colorIndex.color(3)->cacheSlot, 3);
    EXPECT_EQ(g_colorIndex.color(n)->cacheSlot, -1);

    // A deleted colour frees its entry, which the next new colour takes.
    ASSERT_EQ(Vxi_DelColor(7), 0);
    EXPECT_EQ(g_colorIndex.cacheHolder(7), -1);
    rec->clear();
    g_colorIndex.apply(n, 1);
    EXPECT_EQ(listCalls(), (std::vector<std::string>{"NewList 8 COMPILE_AND_EXECUTE", "CallList 8"}));
}

TEST_F(Colors, ListsHoldTheMaterialAndRepeatsCallNothing) {
    makeColours(1);
    ColorValues v{{0.1f, 0.2f, 0.3f}, {1.0f, 0.5f, 0.25f}, {0.4f, 0.4f, 0.4f}, {0, 0, 0.5f}, 0.7f, 1.5f, 0, 0.5f, 0};
    ASSERT_EQ(Vxi_SetColor(1, &v, "glass"), 0);
    rec->clear();
    g_colorIndex.apply(1, 1);
    const std::vector<std::string> compiled = {
        "NewList 1 COMPILE_AND_EXECUTE",
        "Materialfv FRONT_AND_BACK AMBIENT : 0.1 0.2 0.3 0",
        "Materialfv FRONT_AND_BACK DIFFUSE : 1 0.5 0.25 0.7",
        "Materialfv FRONT_AND_BACK SPECULAR : 0.4 0.4 0.4 0",
        "Materialfv FRONT_AND_BACK EMISSION : 0 0 0.5 0",
        "Materialf FRONT_AND_BACK SHININESS 50",
        "Enable BLEND",
        "EndList",
    };
    std::vector<std::string> expected = compiled;
    expected.insert(expected.end(), {"CullFace BACK", "Enable CULL_FACE", "LightModeli LIGHT_MODEL_TWO_SIDE 0",
                                     "CallList 1"});
    EXPECT_EQ(rec->lines(), expected);
    EXPECT_EQ(EngineState.currentWindow, 3);

    // The same colour and flag again: nothing.
    rec->clear();
    g_colorIndex.apply(1, 1);
    EXPECT_EQ(rec->size(), 0u);

    // New values rebuild the list; the next use calls it again.
    v.opacity = 1.0f;
    ASSERT_EQ(Vxi_SetColor(1, &v, "opaque"), 0);
    EXPECT_EQ(rec->lines(gl::GlOp::Disable), (std::vector<std::string>{"Disable BLEND"}));
    EXPECT_EQ(rec->count(gl::GlOp::NewList), 1u);
    rec->clear();
    g_colorIndex.apply(1, 0);
    EXPECT_EQ(rec->lines(), (std::vector<std::string>{"Disable CULL_FACE", "LightModeli LIGHT_MODEL_TWO_SIDE 1",
                                                      "CallList 1"}));

    // The bypass pass draws in the default material (list 15).
    g_bypass = true;
    rec->clear();
    g_colorIndex.apply(1, 1);
    EXPECT_EQ(listCalls(), (std::vector<std::string>{"CallList 15"}));

    // Lines take the diffuse colour through bytes.
    rec->clear();
    g_colorIndex.applyLineColor(1);
    ASSERT_EQ(rec->size(), 1u);
    EXPECT_FLOAT_EQ(rec->calls()[0].args[1], 127.0f / 255.0f);
}

// Colours are fractions, but a colour keeps the values it was given (a
// shininess of 60 meant as 60 per cent, a negative or overbright component,
// a missing number): drawing and the outputs bring them into 0..1; the
// refraction index is no fraction and is kept.
TEST_F(Colors, ValuesOutOfRangeAreKeptAndClampedWhereDrawnOrWritten) {
    makeColours(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ColorValues v{{-0.5f, 0.25f, 2.0f}, {1.5f, nan, 0.5f}, {3, -1, 0.75f}, {0, 9, -9}, 1.7f, 2.4f, -0.2f,
                        60.0f, 0};
    ASSERT_EQ(Vxi_SetColor(1, &v, "bright"), 0);
    ColorValues got{};
    ASSERT_EQ(Vxi_GetColor(1, &got, &name), 0);
    EXPECT_EQ(std::memcmp(&got, &v, sizeof v), 0);

    // The material list.
    rec->clear();
    g_colorIndex.apply(1, 1);
    EXPECT_EQ(rec->lines(gl::GlOp::Materialfv),
              (std::vector<std::string>{"Materialfv FRONT_AND_BACK AMBIENT : 0 0.25 1 0",
                                        "Materialfv FRONT_AND_BACK DIFFUSE : 1 0 0.5 1",
                                        "Materialfv FRONT_AND_BACK SPECULAR : 1 0 0.75 0",
                                        "Materialfv FRONT_AND_BACK EMISSION : 0 1 0 0"}));
    EXPECT_EQ(rec->lines(gl::GlOp::Materialf), (std::vector<std::string>{"Materialf FRONT_AND_BACK SHININESS 100"}));
    EXPECT_EQ(rec->lines(gl::GlOp::Disable), (std::vector<std::string>{"Disable BLEND"}));  // opaque
    // Lines.
    rec->clear();
    g_colorIndex.applyLineColor(1);
    ASSERT_EQ(rec->size(), 1u);
    ASSERT_EQ(rec->calls()[0].args.size(), 3u);
    EXPECT_FLOAT_EQ(rec->calls()[0].args[0], 1.0f);
    EXPECT_FLOAT_EQ(rec->calls()[0].args[1], 0.0f);
    EXPECT_FLOAT_EQ(rec->calls()[0].args[2], 127.0f / 255.0f);

    // The ray-trace and DirectX materials.
    std::ostringstream ray, x;
    g_colorIndex.writeRayText(ray);
    EXPECT_NE(ray.str().find("NORMAL\n1 0 0.5\n0 0.25 1\n1 0 0.75\n128\n0 1 0\nTRANS"), std::string::npos)
        << ray.str();
    g_colorIndex.writeXMaterial(x, 1, 1);
    EXPECT_EQ(x.str(), "Material color1 {\n1;0;0.5;1;;\n128;\n1;0;0.75;;\n0;1;0;;\n}\n");
    // A slot without colour still gives a whole block (a new colour's values),
    // and no specular power without it.
    x.str("");
    g_colorIndex.writeXMaterial(x, 2, 0);
    EXPECT_EQ(x.str(), "Material color2 {\n0.8;0.8;0.8;1;;\n0;\n0.5;0.5;0.5;;\n0;0;0;;\n}\n");
}

// ---- scene files ------------------------------------------------------------------

namespace {

std::string SaveRefs(const std::string& path, const std::vector<int32_t>& slots) {
    {
        Vxc_KeyedFile f(path.c_str(), "wb", 10);
        f.setVersion(10);
        g_colorIndex.clearNumbers();
        for (int32_t s : slots) g_colorIndex.saveColor(f, s);
        EXPECT_EQ(f.close(), 0);
    }
    return ReadWholeFile(path);
}

// Reads colour references; the slots read, -100 after a failure.
std::vector<int32_t> LoadRefs(const std::string& path, std::size_t count, int32_t version = 10) {
    std::vector<int32_t> out;
    Vxc_KeyedFile f(path.c_str(), "rb", 10);
    f.setVersion(version);
    g_colorIndex.clearNumbers();
    for (std::size_t i = 0; i < count; ++i) {
        int32_t slot = -1;
        out.push_back(g_colorIndex.loadColor(f, slot) < 0 ? -100 : slot);
    }
    return out;
}

}  // namespace

TEST_F(Colors, SharedColoursAreWrittenOnceAndMergedOnLoad) {
    TempDir dir;
    makeColours(5);
    // Colour 4 equals the default colour but for its name.
    ColorValues def = g_colorIndex.color(0)->values;
    ASSERT_EQ(Vxi_SetColor(4, &def, "same as default"), 0);
    ColorValues long31{};
    ASSERT_EQ(Vxi_SetColor(5, &long31, std::string(40, 'n').c_str()), 0);

    const std::vector<int32_t> shapes = {2, 0, 2, 3, 1, 2};
    std::string first = SaveRefs(dir / "a", shapes);
    EXPECT_EQ(first.find("c2"), first.rfind("c2"));  // one full record of colour 2

    ASSERT_EQ(Vxi_Initialize(), 0);
    const std::vector<int32_t> loaded = LoadRefs(dir / "a", shapes.size());
    EXPECT_EQ(loaded, (std::vector<int32_t>{1, 0, 1, 2, 3, 1}));
    EXPECT_EQ(g_colorIndex.color(1)->values.diffuse[0], 0.02f);
    EXPECT_STREQ(g_colorIndex.color(3)->name, "c1");
    // Writing the loaded scene again gives the same bytes.
    EXPECT_EQ(SaveRefs(dir / "b", loaded), first);

    // A colour equal to one in the table is merged with it, whatever its
    // name; a long name keeps 31 bytes.
    ASSERT_EQ(Vxi_Initialize(), 0);
    makeColours(5);
    ASSERT_EQ(Vxi_SetColor(4, &def, "same as default"), 0);
    ASSERT_EQ(Vxi_SetColor(5, &long31, std::string(40, 'n').c_str()), 0);
    SaveRefs(dir / "c", {4, 5});
    ASSERT_EQ(Vxi_Initialize(), 0);
    EXPECT_EQ(LoadRefs(dir / "c", 2), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(std::string(g_colorIndex.color(1)->name), std::string(31, 'n'));
    EXPECT_EQ(g_colorIndex.color(2), nullptr);
}

// Colours read from a scene file keep their stored values: two that differ
// only beyond the ranges stay two, and they are written back as they were.
TEST_F(Colors, StoredValuesOutOfRangeAreReadAsStored) {
    TempDir dir;
    makeColours(2);
    ColorValues v = g_colorIndex.color(1)->values;
    v.shininess = 60.0f;
    v.diffuse[2] = 1.25f;
    ASSERT_EQ(Vxi_SetColor(1, &v, "sixty"), 0);
    ColorValues w = v;
    w.shininess = 70.0f;
    ASSERT_EQ(Vxi_SetColor(2, &w, "seventy"), 0);
    const std::string first = SaveRefs(dir / "a", {1, 2});

    ASSERT_EQ(Vxi_Initialize(), 0);
    const std::vector<int32_t> slots = LoadRefs(dir / "a", 2);
    ASSERT_EQ(slots, (std::vector<int32_t>{1, 2}));
    ColorValues got{};
    ASSERT_EQ(Vxi_GetColor(1, &got, &name), 0);
    EXPECT_EQ(std::memcmp(&got, &v, sizeof v), 0);
    ASSERT_EQ(Vxi_GetColor(2, &got, &name), 0);
    EXPECT_EQ(std::memcmp(&got, &w, sizeof w), 0);
    EXPECT_EQ(SaveRefs(dir / "b", {1, 2}), first);
}

TEST_F(Colors, DamagedColourRecordsGiveErrorsAndAColourThatExists) {
    TempDir dir;
    makeColours(2);
    std::string good;
    {
        // Version 8: no record markers, so every cut lands inside the fields.
        std::string p = dir / "v8";
        Vxc_KeyedFile f(p.c_str(), "wb", 10);
        f.setVersion(8);
        g_colorIndex.clearNumbers();
        g_colorIndex.saveColor(f, 1);
        g_colorIndex.saveColor(f, 2);
        ASSERT_EQ(f.close(), 0);
        good = ReadWholeFile(p);
    }
    for (std::size_t n = 0; n < good.size(); n += 5) {
        dir.write("cut", good.substr(0, n));
        ASSERT_EQ(Vxi_Initialize(), 0);
        std::vector<int32_t> r = LoadRefs(dir / "cut", 2, 8);
        EXPECT_EQ(r.back(), -100) << n;
        // No half-read colour stays behind.
        EXPECT_EQ(g_colorIndex.leadCount(), r[0] == 1 ? 2 : 1) << n;
        EXPECT_EQ(g_colorIndex.color(2), nullptr) << n;
    }

    // A save number no table can reach, and the bare -1 of a shape without a
    // colour (nothing follows it).
    std::string bad = std::string("\xff\xff\xff\xff", 4) + std::string("\x00\x00\x01\x00", 4);
    dir.write("bad", bad);
    ASSERT_EQ(Vxi_Initialize(), 0);
    std::vector<int32_t> r = LoadRefs(dir / "bad", 2, 8);
    EXPECT_EQ(r, (std::vector<int32_t>{0, -100}));
    EXPECT_EQ(g_lastErrorCode, VXE_DAMAGED);
    EXPECT_EQ(Vxi_GetMaxColorNum(), 10);
}

TEST_F(Colors, DeletingAColourInUseMovesItsUsersToTheLowestColourLeft) {
    makeColours(3);
    g_shapeColours = {2, 1, 2, 3};
    ASSERT_EQ(Vxi_SetCurrentColor(2), 0);
    EXPECT_EQ(Vxi_GetColorUsedNum(2), 2);
    EXPECT_EQ(Vxi_GetPartsColor(1), 2);

    ASSERT_EQ(Vxi_DelColor(2), 0);
    EXPECT_EQ(g_shapeColours, (std::vector<int32_t>{0, 1, 0, 3}));
    EXPECT_EQ(Vxi_GetCurrentColor(), 0);
    EXPECT_EQ(Vxi_GetColorUsedNum(0), 2);

    // Without the default colour the lowest colour left takes the users; the
    // last colour's users get a new default colour.
    ASSERT_EQ(Vxi_DelColor(0), 0);
    EXPECT_EQ(g_shapeColours, (std::vector<int32_t>{1, 1, 1, 3}));
    ASSERT_EQ(Vxi_DelColor(1), 0);
    ASSERT_EQ(Vxi_DelColor(3), 0);
    EXPECT_EQ(g_shapeColours, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(Vxi_GetTopColorIndex(&name), 0);
    EXPECT_EQ(std::string(name), Sjis("デフォルト色"));
    EXPECT_EQ(Vxi_GetCurrentColor(), 0);

    // Recolouring a subtree.
    ASSERT_EQ(Vxi_CreateColor(), 1);
    ASSERT_EQ(Vxi_SetPartsColor(1, 1), 0);
    EXPECT_EQ(g_shapeColours, (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(Vxi_GetColorUsedNum(1), 2);
}

TEST_F(Colors, ExportFailureCodes) {
    makeColours(2);
    ASSERT_EQ(Vxi_DelColor(2), 0);  // slot 2 empty, capacity 10
    ColorValues v{};
    struct Case {
        const char* call;
        int32_t index;
        int32_t (*run)(int32_t index, ColorValues* v, char** name);
        int32_t expected;
    };
    const Case cases[] = {
        {"Vxi_SetColor empty", 2, [](int32_t i, ColorValues* v, char**) { return Vxi_SetColor(i, v, "x"); }, -2},
        {"Vxi_SetColor outside", 10, [](int32_t i, ColorValues* v, char**) { return Vxi_SetColor(i, v, "x"); }, -2},
        {"Vxi_GetColor empty", 2, [](int32_t i, ColorValues* v, char** n) { return Vxi_GetColor(i, v, n); }, -2},
        {"Vxi_GetColor negative", -1, [](int32_t i, ColorValues* v, char** n) { return Vxi_GetColor(i, v, n); }, -2},
        {"Vxi_DelColor outside", 10, [](int32_t i, ColorValues*, char**) { return Vxi_DelColor(i); }, -2},
        {"Vxi_DelColor empty", 2, [](int32_t i, ColorValues*, char**) { return Vxi_DelColor(i); }, 0},
        {"Vxi_SetCurrentColor empty", 2, [](int32_t i, ColorValues*, char**) { return Vxi_SetCurrentColor(i); }, -2},
        {"Vxi_SetCurrentColor outside", -1,
         [](int32_t i, ColorValues*, char**) { return Vxi_SetCurrentColor(i); }, -2},
        {"Vxi_GetColorUsedNum outside", 10, [](int32_t i, ColorValues*, char**) { return Vxi_GetColorUsedNum(i); },
         -2},
        {"Vxi_GetColorUsedNum empty", 2, [](int32_t i, ColorValues*, char**) { return Vxi_GetColorUsedNum(i); }, 0},
        {"Vxi_SetPartsColor empty colour", 2,
         [](int32_t i, ColorValues*, char**) { return Vxi_SetPartsColor(0, i); }, -2},
        {"Vxi_SetPartsColor bad parts", 1, [](int32_t i, ColorValues*, char**) { return Vxi_SetPartsColor(7, i); },
         -2},
        {"Vxi_GetPartsColor bad parts", 7, [](int32_t i, ColorValues*, char**) { return Vxi_GetPartsColor(i); }, -2},
        {"Vxi_GetPartsColor no shape", 0, [](int32_t i, ColorValues*, char**) { return Vxi_GetPartsColor(i); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        g_lastErrorCode = 0;
        EXPECT_EQ(c.run(c.index, &v, &name), c.expected);
        EXPECT_EQ(g_lastErrorCode, c.expected);
    }
    EXPECT_EQ(Vxi_SetColor(1, nullptr, "x"), VXE_NONE);

    // The enumeration skips the empty slot and ends with -1, cursor kept.
    EXPECT_EQ(Vxi_GetTopColorIndex(&name), 0);
    EXPECT_EQ(Vxi_GetNextColorIndex(&name), 1);
    EXPECT_EQ(Vxi_GetNextColorIndex(&name), -1);
    EXPECT_EQ(g_colorIndex.cursor, 1);
}

TEST_F(Colors, RayTraceMaterialsPerKindWithOneExtraTranslucentMaterial) {
    makeColours(3);
    ColorValues glass = g_colorIndex.color(0)->values;
    glass.opacity = 0.7f;
    ColorValues mirror = glass;
    mirror.kind = 1;
    mirror.reflectance = 0.9f;
    ASSERT_EQ(Vxi_SetColor(1, &glass, "glass"), 0);
    ASSERT_EQ(Vxi_SetColor(3, &mirror, "mirror"), 0);
    ASSERT_EQ(Vxi_DelColor(2), 0);  // a gap: it keeps its number with the reset material

    std::ostringstream text;
    g_colorIndex.writeRayText(text);
    const std::string normal = "0.8 0.8 0.8\n0.5 0.5 0.5\n0.5 0.5 0.5\n64\n0 0 0\n";
    EXPECT_EQ(text.str(), "#MATERIAL 5\n"
                          "NORMAL\n" + normal +
                          "TRANS\n" + normal + "0.7 1.5\n"
                          "NORMAL\n" + normal +
                          "MIRROR\n" + normal + "0.9\n"
                          "TRANS\n0.5 0.5 0.5\n0.8 0.8 0.8\n0 0 0\n0\n0 0 0\n0.5 1\n");
    EXPECT_EQ(g_colorIndex.rayMaterialCount(), 5);

    TempDir dir;
    std::string p = dir / "ray.bin";
    {
        Vxc_File f(p.c_str(), "wb");
        g_colorIndex.writeRayBinary(f);
        ASSERT_EQ(f.close(), 0);
    }
    const std::string bytes = ReadWholeFile(p);
    EXPECT_EQ(bytes.substr(0, 17), std::string("#\x08\0\0\0MATERIAL\x05\0\0\0", 17));
    // Per entry: word length and word, 9 floats, shininess, 3 floats, extras.
    const std::size_t entry = 4 + 13 * 4;
    EXPECT_EQ(bytes.size(), 17 + (entry + 6) * 2 + (entry + 5 + 8) + (entry + 6 + 4) + (entry + 5 + 8));
}
