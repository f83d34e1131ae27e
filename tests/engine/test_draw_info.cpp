/*
 * Checks that the draw settings and the background picture survive a trip through a scene file, in
 * the keyed version 10 form and in the plain version 8 form. The global state block and the global
 * picture are shared by the tests: a test fills them, saves them into a temporary folder, resets
 * the block and loads the file again. Results are compared field by field and through the raw
 * bytes of a second save. Shortened and altered files then show which fields at the end may be
 * missing, and that a failed load leaves the globals as they were.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/keyed_file.h"
#include "base/search_path.h"
#include "render/bitmap.h"
#include "render/draw_info.h"
#include "base/state.h"
#include "render/state_reset.h"
#include "base/boundary.h"
#include "support/bmp_make.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<char>;

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
}

// The stored draw settings, by name.
struct Stored {
    const char* name;
    double value;
};
// Widening to double loses nothing for floats and 32-bit integers, so values of either kind can be
// compared exactly. The order is fixed, which lets two lists be matched by index; a stored setting
// without a row here is not compared by value.
std::vector<Stored> storedFields(const EngineStateBlock& s) {
    return {{"baseSizeMode", double(s.baseSizeMode)},
            {"shadingMode", double(s.shadingMode)},
            {"textureMode", double(s.textureMode)},
            {"baseExtent", s.baseExtent},
            {"orthoScale", s.orthoScale},
            {"clippingMode", double(s.clippingMode)},
            {"eyeHeight", s.eyeHeight},
            {"collision", double(s.collision)},
            {"gravity", double(s.gravity)},
            {"backImageOn", double(s.backImageOn)},
            {"perspBackColour", double(s.perspBackColour)},
            {"zoomX", s.zoomX},
            {"zoomY", s.zoomY},
            {"gridInterval", s.gridInterval},
            {"gridMode", double(s.gridMode)},
            {"angleSnap", s.angleSnap},
            {"fogMode", double(s.fogMode)},
            {"fogDensity", s.fogDensity},
            {"fogParamA", s.fogParamA},
            {"fogParamB", s.fogParamB},
            {"baseSize", s.baseSize},
            {"fixedNear", s.fixedNear},
            {"fixedFar", s.fixedFar}};
}

class DrawInfoFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "drawinfoXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        SearchPathClear(0);
        SearchPathClear(1);
        // Making the temporary folder a search folder is what lets a picture in it be stored as
        // "site.bmp" and found again by that short name.
        SearchPathInsert(0, 0, (dir + "/").c_str());
        picture = dir + "/site.bmp";
        const std::string bmp = MakeBmpFilled(2, 2, 0x336699);
        writeAll(picture, Bytes(bmp.begin(), bmp.end()));
        ResetEngineState();
    }
    void TearDown() override {
        SearchPathClear(0);
        // The block is rebuilt from its own initial values before the reset, so that nothing a
        // test put into it, such as unit, reaches the next test.
        EngineState = EngineStateBlock();
        ResetEngineState();
        fs::remove_all(dir);
    }

    // Every stored setting away from its default, the picture on.
    static void setSettings() {
        EngineStateBlock& s = EngineState;
        s.baseSizeMode = 1;
        s.shadingMode = 0;
        s.textureMode = 0;
        s.baseExtent = 20.0f;
        s.orthoScale = 3.25f;
        s.clippingMode = 1;
        s.eyeHeight = 1.65f;
        s.collision = 0;
        s.gravity = 0;
        s.backImageOn = 1;
        s.perspBackColour = 0x00123456u;
        s.zoomX = 2.0f;
        s.zoomY = 1.5f;
        s.gridInterval = 25.0f;
        // Four bits are set, so the version 8 test can see the value cut to 7.
        s.gridMode = 15;
        s.angleSnap = 15.0f;
        s.fogMode = 2;
        s.fogDensity = 0.75f;
        s.fogParamA = 4.0f;
        s.fogParamB = 1.25f;
        // Differs from five grid intervals (5 × 25 = 125), so a size read from the file can be
        // told from one derived while loading.
        s.baseSize = 875.0f;
        s.fixedNear = 0.5f;
        s.fixedFar = 120.0f;
    }

    // The container has to match the writer: saveFileV8 gets a plain file, saveFile a keyed one
    // opened for level 10. A negative code from the writer is returned at once; otherwise the
    // result of close is the result of the save, so a failure there reaches the test too.
    int32_t save(const std::string& path, bool v8) {
        if (v8) {
            Vxc_File f(path.c_str(), "wb");
            f.setVersion(8);
            int32_t rc = Vxc_DrawInfo::saveFileV8(f);
            return rc < 0 ? rc : f.close();
        }
        Vxc_KeyedFile f(path.c_str(), "wb", 10);
        f.setVersion(10);
        int32_t rc = Vxc_DrawInfo::saveFile(f);
        return rc < 0 ? rc : f.close();
    }

    // The version is what the caller claims, so the same version 8 bytes can also be read as
    // version 3 or 7. Versions up to 8 are opened as plain files and later ones as keyed files.
    int32_t load(const std::string& path, int32_t version) {
        if (version <= 8) {
            Vxc_File f(path.c_str(), "rb");
            f.setVersion(version);
            return Vxc_DrawInfo::loadFile(f);
        }
        Vxc_KeyedFile f(path.c_str(), "rb", 10);
        f.setVersion(version);
        return Vxc_DrawInfo::loadFile(f);
    }

    std::string dir, picture;
};

}  // namespace

TEST_F(DrawInfoFile, KeyedSaveLoadSaveIsByteExact) {
    setSettings();
    g_backImage.setFileName(picture.c_str());
    const std::vector<Stored> saved = storedFields(EngineState);
    const std::string a = dir + "/a.vxs", b = dir + "/b.vxs";
    ASSERT_EQ(save(a, false), 0);

    const Bytes bytesA = readAll(a);
    // The level-10 record, then the settings record with the picture nested.
    ASSERT_GT(bytesA.size(), 40u);
    // The start marker takes bytes 0 to 7 and the end marker bytes 12 to 19, with the next record
    // starting directly at 20. The four bytes between the markers are not checked here.
    EXPECT_EQ(std::string(bytesA.data(), 8), "%KEY10AA");
    EXPECT_EQ(std::string(bytesA.data() + 12, 16), "%YEK10AA%KEY09AA");
    EXPECT_EQ(std::string(bytesA.data() + bytesA.size() - 12, 12), std::string("\xff\xff\xff\xff%YEK09AA", 12));
    // The names searched for below contain zero bytes, so they are built with an explicit length
    // of 12: a little-endian length of 8, then the eight characters of site.bmp.
    const std::string text(bytesA.begin(), bytesA.end());
    EXPECT_NE(text.find("%KEY09AB"), std::string::npos);
    // The picture is stored relative to its search folder.
    EXPECT_NE(text.find(std::string("\x08\0\0\0site.bmp", 12)), std::string::npos);
    EXPECT_EQ(text.find(dir), std::string::npos);

    ResetEngineState();
    EngineState.unit = 2;  // not part of the draw settings
    ASSERT_EQ(load(a, 10), 0);
    const std::vector<Stored> loaded = storedFields(EngineState);
    for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(loaded[i].value, saved[i].value) << saved[i].name;
    EXPECT_EQ(EngineState.unit, 2);
    EXPECT_EQ(g_backImage.fileName(), dir + "/site.bmp");

    // Equal bytes show that loading lost or altered nothing that the record holds, including words
    // that storedFields does not list.
    ASSERT_EQ(save(b, false), 0);
    EXPECT_EQ(readAll(b), bytesA);
}

TEST_F(DrawInfoFile, Version8StreamIsPlainAndCutsGridMode) {
    setSettings();
    g_backImage.setFileName(picture.c_str());
    const std::string a = dir + "/a8.vxs", b = dir + "/b8.vxs";
    ASSERT_EQ(save(a, true), 0);
    const Bytes bytesA = readAll(a);
    const std::string text(bytesA.begin(), bytesA.end());
    EXPECT_EQ(text.find("%KEY"), std::string::npos);
    // 22 values, the picture's record (length, 8 name bytes, mode), the reserved word.
    EXPECT_EQ(bytesA.size(), 22u * 4 + 4 + 8 + 4 + 4);

    ResetEngineState();
    ASSERT_EQ(load(a, 8), 0);
    EXPECT_EQ(EngineState.gridMode, 7);
    EXPECT_EQ(EngineState.baseSizeMode, 0);  // not in version 8
    EXPECT_EQ(EngineState.fixedFar, 120.0f);
    EXPECT_EQ(EngineState.backImageOn, 1);
    ASSERT_EQ(save(b, true), 0);
    // The first save began with gridMode 15 and baseSizeMode 1, this one with 7 and 0. Equal bytes
    // therefore mean that the version 8 writer itself cuts the grid mode and leaves the base size
    // mode out.
    EXPECT_EQ(readAll(b), bytesA);
}

TEST_F(DrawInfoFile, OlderVersionsAndShortTails) {
    setSettings();
    EngineState.backImageOn = 0;
    const std::string full = dir + "/v8.vxs";
    ASSERT_EQ(save(full, true), 0);
    const Bytes bytes = readAll(full);
    // Without baseSize, fixedNear, fixedFar and the reserved word.
    const std::string cut = dir + "/cut.vxs";
    writeAll(cut, Bytes(bytes.begin(), bytes.end() - 16));

    // Read as version 3, the stored 875 is ignored and 5 × 25 = 125 is derived. Version 7 takes
    // the 875 but leaves the fixed distances at their reset values, and version 8 takes them too.
    // The cut file gives the same three values as version 3, although it is read as version 8.
    const struct {
        const char* file;
        int32_t version;
        float baseSize, fixedNear, fixedFar;
    } cases[] = {
        {"v8.vxs", 3, 125.0f, 0.085f, 42.5f},  // 5 grid intervals, fixed distances kept
        {"v8.vxs", 7, 875.0f, 0.085f, 42.5f},
        {"v8.vxs", 8, 875.0f, 0.5f, 120.0f},
        {"cut.vxs", 8, 125.0f, 0.085f, 42.5f},  // missing tail is no error
    };
    for (const auto& c : cases) {
        ResetEngineState();
        ASSERT_EQ(load(dir + "/" + c.file, c.version), 0) << c.file << " " << c.version;
        EXPECT_EQ(EngineState.gridInterval, 25.0f);
        EXPECT_EQ(EngineState.baseSize, c.baseSize) << c.file << " " << c.version;
        EXPECT_EQ(EngineState.fixedNear, c.fixedNear) << c.file << " " << c.version;
        EXPECT_EQ(EngineState.fixedFar, c.fixedFar) << c.file << " " << c.version;
    }
}

// A picture that is gone keeps its name (as the record stores it) and its
// switch, without pixels, so that the scene is saved as it was read.
TEST_F(DrawInfoFile, PictureModeValueClearedAndMissingPictureKeptByName) {
    setSettings();
    g_backImage.setFileName(picture.c_str());
    g_backImage.setModeValue(4);
    const std::string a = dir + "/a.vxs";
    ASSERT_EQ(save(a, false), 0);

    ResetEngineState();
    ASSERT_EQ(load(a, 10), 0);
    EXPECT_EQ(g_backImage.modeValue(), 0);
    EXPECT_EQ(EngineState.backImageOn, 1);

    fs::remove(picture);
    ResetEngineState();
    ASSERT_EQ(load(a, 10), 0);
    EXPECT_EQ(EngineState.backImageOn, 1);
    // With no file to be found the name stays as stored, without the folder that a successful load
    // puts in front.
    EXPECT_STREQ(g_backImage.fileName(), "site.bmp");
    EXPECT_EQ(g_backImage.width(0), 0);
    EXPECT_EQ(EngineState.fogMode, 2);  // the rest is loaded
}

TEST_F(DrawInfoFile, DamagedRecordGivesStreamErrorAndKeepsDefaults) {
    setSettings();
    g_backImage.setFileName(picture.c_str());
    const std::string good = dir + "/good.vxs", bad = dir + "/bad.vxs";
    ASSERT_EQ(save(good, false), 0);
    const Bytes bytes = readAll(good);
    // Every required field lies before baseSize: 4 optional/reserved words and the end marker follow it.
    const std::size_t required = bytes.size() - 8 - 16;

    ResetEngineState();
    g_backImage.clear();
    EngineStateBlock defaults;
    // Copied as raw bytes, padding included, because the check below is a memcmp; a member-wise
    // copy could leave different padding.
    std::memcpy(static_cast<void*>(&defaults), &EngineState, sizeof defaults);

    auto expectUntouched = [&](const std::string& what) {
        EXPECT_EQ(std::memcmp(&defaults, &EngineState, sizeof defaults), 0) << what;
        EXPECT_STREQ(g_backImage.fileName(), "") << what;
    };
    // The globals are not reset between prefixes, so a load that changed something before it
    // failed shows up at that length.
    for (std::size_t n = 0; n < required; ++n) {
        writeAll(bad, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        int32_t rc = load(bad, 10);
        EXPECT_TRUE(rc == VXE_SHORT_READ || rc == VXE_STREAM_NOT_OPEN || rc == VXE_DAMAGED)
            << "prefix " << n << " gave " << rc;
        expectUntouched("prefix " + std::to_string(n));
    }

    // A picture name length beyond the record.
    const std::string text(bytes.begin(), bytes.end());
    std::size_t lenAt = text.find(std::string("\x08\0\0\0site.bmp", 12));
    ASSERT_NE(lenAt, std::string::npos);
    Bytes damaged = bytes;
    // Changes the second byte of the little-endian length, which makes it 8 + 16 × 256 = 4104.
    damaged[lenAt + 1] = 0x10;
    writeAll(bad, damaged);
    EXPECT_EQ(load(bad, 10), VXE_DAMAGED);
    expectUntouched("name length");
}
