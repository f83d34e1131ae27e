// Colour files, thumbnails and used-file lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/boundary.h"
#include "base/file_header.h"
#include "base/search_path.h"
#include "base/used_files.h"
#include "platform/cp932.h"
#include "scene/parts_index.h"
#include "base/settings_store.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Lowest byte first, the order of numbers in these files: 300 becomes 2C 01 00 00.
std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// Four triples, four single floats and a last 1 make 17 values, at four bytes each the 68 bytes of
// the record in the file.
ColorValues sampleColour() {
    return ColorValues{{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, 0.9f}, {0.01f, 0.02f, 0.03f},
                       0.75f, 1.33f, 0.25f, 0.6f, 1};
}

class ColorFiles : public ::testing::Test {
protected:
    void SetUp() override { Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr); }
    void TearDown() override { Vxi_SetMessageHandler(nullptr, nullptr); }
    TempDir dir;
};

// Save, load and save again give the same bytes, behind a thumbnail and
// without one; the layout is header, version 10, 68 bytes, name.
TEST_F(ColorFiles, SaveLoadSaveIsByteExact) {
    struct Case {
        const char* label;
        std::string thumbnail;
        std::string name;
    };
    // The cases vary the offset (0, 300 and 4) along with a name in double-byte characters, a
    // plain one and an empty one.
    for (const Case& c : {Case{"no thumbnail", "", Sjis("木目")}, Case{"thumbnail", std::string(300, 'T'), "oak"},
                          Case{"empty name", "BMxx", ""}}) {
        SCOPED_TRACE(c.label);
        std::string first = dir / "a.qvc", second = dir / "b.qvc";
        // The first file has other data where the colour will go, the second ends exactly at the
        // offset; both must come out the same.
        dir.write("a.qvc", c.thumbnail + "old data that must go");
        dir.write("b.qvc", c.thumbnail);
        int32_t offset = static_cast<int32_t>(c.thumbnail.size());
        ColorValues v = sampleColour();
        ASSERT_EQ(Vxi_SaveColorFile(first.c_str(), offset, &v, c.name.c_str()), 0);
        std::string bytes = ReadWholeFile(first);
        // Header 64, version 4, record 68, name length 4, then the name. With "oak" behind 300
        // thumbnail bytes that is 443. Anything left of the old data would make the file longer.
        ASSERT_EQ(bytes.size(), c.thumbnail.size() + 64 + 4 + 68 + 4 + c.name.size());
        EXPECT_EQ(bytes.substr(0, c.thumbnail.size()), c.thumbnail);
        EXPECT_EQ(bytes.substr(c.thumbnail.size(), 64), FileHeaderText());
        EXPECT_EQ(bytes.substr(c.thumbnail.size() + 64, 4), le32(10));
        // The name is stored as its length and its bytes, without a closing zero.
        EXPECT_EQ(bytes.substr(bytes.size() - 4 - c.name.size()), le32(static_cast<uint32_t>(c.name.size())) + c.name);

        ColorValues back{};
        char* name = nullptr;
        ASSERT_EQ(Vxi_LoadColorFile(first.c_str(), offset, &back, &name), 0);
        // Compared byte for byte, so the floats must come back with exactly the same bits.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
        EXPECT_EQ(std::string(name), c.name);
        // Uses the name that was loaded, so that string can be freed only after this call.
        ASSERT_EQ(Vxi_SaveColorFile(second.c_str(), offset, &back, name), 0);
        Vxi_FreeString(name);
        EXPECT_EQ(ReadWholeFile(second), bytes);
    }
    // The product row is shared by the whole process, so the current one is remembered and put
    // back for later tests.
    int32_t code = RegCurrentProduct().code;
    RegSelectProductRow(6702);
    // The text has 20 characters and is filled with 44 spaces to the fixed 64.
    EXPECT_EQ(FileHeaderText(), "Domora2 Version 2.00" + std::string(44, ' '));
    RegSelectProductRow(code);
}

// Values beyond their ranges are written and read as they stand.
TEST_F(ColorFiles, ValuesOutOfRangeAreKept) {
    // Three fields go beyond what their kind normally allows. A save or load that clamped them
    // would show in the comparison of the record.
    ColorValues v = sampleColour();
    v.shininess = 60.0f;
    v.ambient[0] = -0.5f;
    v.opacity = 1.5f;
    const std::string first = dir / "a.qvc", second = dir / "b.qvc";
    ASSERT_EQ(Vxi_SaveColorFile(first.c_str(), 0, &v, "sixty"), 0);
    ColorValues back{};
    char* name = nullptr;
    ASSERT_EQ(Vxi_LoadColorFile(first.c_str(), 0, &back, &name), 0);
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
    ASSERT_EQ(Vxi_SaveColorFile(second.c_str(), 0, &back, name), 0);
    Vxi_FreeString(name);
    EXPECT_EQ(ReadWholeFile(second), ReadWholeFile(first));
}

TEST_F(ColorFiles, BadColourFilesGiveNegativeCodes) {
    ColorValues v = sampleColour();
    std::string path = dir / "c.qvc";
    ASSERT_EQ(Vxi_SaveColorFile(path.c_str(), 0, &v, "name"), 0);
    std::string bytes = ReadWholeFile(path);
    ColorValues out{};
    // Each failed load is reported once, by its message.
    static int reports = 0;
    Vxi_SetMessageHandler([](const char*, const char*, void*) { ++reports; }, nullptr);
    // Tries every length from an empty file to one byte short of the full 144, so the file breaks
    // off once inside each field and at each border.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string cut = dir.write("cut.qvc", bytes.substr(0, n));
        reports = 0;
        // The name output may be null when the caller does not want the name.
        EXPECT_LT(Vxi_LoadColorFile(cut.c_str(), 0, &out, nullptr), 0) << "prefix " << n;
        EXPECT_EQ(reports, 1) << "prefix " << n;
    }
    // `out` went through all the failed loads above without being reset, so one comparison covers
    // them all.
    const ColorValues zero{};
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);  // untouched on failure
    // A missing file gives -11; an offset that cannot be reached gives -14.
    EXPECT_EQ(Vxi_LoadColorFile((dir / "none.qvc").c_str(), 0, &out, nullptr), -11);
    EXPECT_EQ(Vxi_LoadColorFile(path.c_str(), -1, &out, nullptr), -14);
    // The thumbnail the offset promises must be there.
    EXPECT_EQ(Vxi_SaveColorFile((dir / "short.qvc").c_str(), 10, &v, "x"), -11);
    dir.write("short.qvc", "BM");
    EXPECT_EQ(Vxi_SaveColorFile((dir / "short.qvc").c_str(), 10, &v, "x"), -14);
    EXPECT_EQ(ReadWholeFile(dir / "short.qvc"), "BM");
}

// Bytes of anything else where the header belongs are no colour: a file of
// zeros (behind a thumbnail too) and a colour file read from the start of
// its thumbnail are refused as files of another kind, with one report, and
// the caller's record and name stay as they were.
TEST_F(ColorFiles, DataWithoutAHeaderAreNoColour) {
    // 2 + 4 + 294 bytes: exactly the 300 that its own size field states and that the offsets below
    // use.
    const std::string thumbnail = "BM" + le32(300) + std::string(294, '\0');
    const ColorValues v = sampleColour();
    const std::string headed = dir.write("headed.qvc", thumbnail);
    ASSERT_EQ(Vxi_SaveColorFile(headed.c_str(), 300, &v, "oak"), 0);
    struct Case {
        const char* label;
        std::string bytes;
        int32_t offset;
    };
    static int reports = 0;
    Vxi_SetMessageHandler([](const char*, const char*, void*) { ++reports; }, nullptr);
    // The runs of zeros are far longer than the 140 bytes a colour with an empty name takes, so
    // they are refused for what they contain and not for being too short.
    for (const Case& c : {Case{"zeros", std::string(12484, '\0'), 0},
                          Case{"zeros behind a thumbnail", thumbnail + std::string(12484, '\0'), 300},
                          Case{"thumbnail read as the colour", ReadWholeFile(headed), 0}}) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.write("other.qvc", c.bytes);
        // Starts out as a known colour, so any write by the failing load shows in the comparison.
        ColorValues out = v;
        char* name = nullptr;
        reports = 0;
        EXPECT_EQ(Vxi_LoadColorFile(path.c_str(), c.offset, &out, &name), -2303);
        EXPECT_EQ(g_lastErrorCode, -2303);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(std::memcmp(&out, &v, sizeof out), 0);
        EXPECT_EQ(name, nullptr);
    }
    // The same file read from where its colour begins.
    ColorValues back{};
    char* name = nullptr;
    // The right offset makes the same bytes load, so the refusal above came from where the reading
    // started.
    ASSERT_EQ(Vxi_LoadColorFile(headed.c_str(), 300, &back, &name), 0);
    EXPECT_EQ(std::memcmp(&back, &v, sizeof back), 0);
    EXPECT_STREQ(name, "oak");
    Vxi_FreeString(name);
}

TEST_F(ColorFiles, ThumbnailCopiesTheBitmapsStatedSize) {
    // The size field says 30054, which is 2 + 4 + 30048; the text behind that must not be copied.
    std::string bmp = "BM" + le32(30054) + std::string(30048, 'p') + "trailing junk";
    std::string src = dir.write("view.bmp", bmp);
    std::string target = dir.write("scene.vxs", "old scene");
    EXPECT_EQ(Vxi_SaveThumbnail(src.c_str(), target.c_str()), 0);
    // The bitmap replaces all of the old contents; it is not put in front of them.
    EXPECT_EQ(ReadWholeFile(target), bmp.substr(0, 30054));

    // States 5000 bytes but has only 9, so the copy runs out of data.
    std::string shortBmp = dir.write("short.bmp", "BM" + le32(5000) + "abc");
    EXPECT_EQ(Vxi_SaveThumbnail(shortBmp.c_str(), target.c_str()), -12);
    EXPECT_EQ(Vxi_SaveThumbnail((dir / "none.bmp").c_str(), target.c_str()), -11);
    EXPECT_EQ(ReadWholeFile(target), bmp.substr(0, 30054));  // a failed copy leaves the target whole
    EXPECT_EQ(Vxi_SaveThumbnail(src.c_str(), (dir / "no/such/folder.vxs").c_str()), -11);
}

// A fake scene: images, textures and action sounds as the tables would
// report them for the numbered subtree.
struct FakeScene {
    std::vector<std::pair<int32_t, std::string>> images;
    std::vector<std::pair<int32_t, int32_t>> textures;  // image, second switch
    std::vector<std::pair<std::string, int32_t>> sounds;
    // The parts last passed to numberSubtree, or -1 while there was no call.
    int32_t numbered = -1;
};
// Global because the lambdas below capture nothing and have to find the scene here.
FakeScene g_scene;

void installFakeScene() {
    g_usedFileSeams.numberSubtree = [](int32_t parts) { g_scene.numbered = parts; };
    g_usedFileSeams.forEachUsedImage = [](UsedImageVisitor visit, void* c) {
        // The name is handed over by reference, so a visitor that changes a path changes it in
        // g_scene, where the path test looks for it.
        for (auto& [index, name] : g_scene.images) visit(index, name, c);
    };
    g_usedFileSeams.forEachUsedTexture = [](UsedTextureVisitor visit, void* c) {
        for (auto& [image, sw] : g_scene.textures) visit(image, sw, c);
    };
    g_usedFileSeams.forEachUsedActionSound = [](UsedSoundVisitor visit, void* c) {
        for (auto& [name, on] : g_scene.sounds) visit(name, on, c);
    };
}

class UsedFiles : public ColorFiles {
protected:
    void SetUp() override {
        ColorFiles::SetUp();
        ASSERT_EQ(CreatePartsTable(20), 0);
        installFakeScene();
        lib = dir.mkdirs("lib");
        // The file has to exist, because a sound counts as found only when the search path leads
        // to it.
        dir.write("lib/door.wav", "RIFF");
        SearchPathClear(0);
        SearchPathClear(1);
        // Only list 1 gets the folder; it is the one through which sounds are found.
        SearchPathInsert(1, 0, lib.c_str());
        g_scene = FakeScene{};
    }
    void TearDown() override {
        // Takes the fake scene out again, so that later tests in the same process do not use it.
        g_usedFileSeams = UsedFileSeams{};
        SearchPathClear(1);
        FreePartsTable();
        ColorFiles::TearDown();
    }
    std::string lib;
};

TEST_F(UsedFiles, ListsNameTheUsedImagesAndSounds) {
    std::string kanji = Sjis("C:\\lib\\木.bmp");
    g_scene.images = {{7, "C:\\lib\\wood.bmp"}, {9, kanji}};
    // Image 9 occurs twice and must be listed once, with the switch of its first use; -1 stands
    // for no image and is passed over.
    g_scene.textures = {{9, 1}, {7, 0}, {9, 0}, {-1, 1}};
    // The first two names both lead to lib/door.wav and make one entry. The sound that is switched
    // off and the empty name are left out, so the count is 1.
    g_scene.sounds = {{"door.wav", 1}, {"C:\\x\\door.wav", 1}, {"off.wav", 0}, {"", 1}};
    std::string tex = dir / "texlist.txt", snd = dir / "soundlist.txt";
    ASSERT_EQ(Vxi_GetUsingFileList(0, tex.c_str(), snd.c_str()), 0);
    // The subtree of the parts asked for was numbered.
    EXPECT_EQ(g_scene.numbered, 0);
    EXPECT_EQ(ReadWholeFile(tex), "2\n     7  C:\\lib\\wood.bmp\n     9  " + kanji + "\n");
    EXPECT_EQ(ReadWholeFile(snd), "1\n     0  " + lib + "/door.wav\n");

    // VRML: each image once, in texture order; renamed only with the switch.
    for (int32_t rename : {0, 1}) {
        ASSERT_EQ(Vxi_GetUsingFileListForVRML(0, tex.c_str(), snd.c_str(), rename), 0);
        // Only the name with double-byte characters is replaced, by one made from its image index;
        // the plain name stays the same even with the switch on.
        std::string third = rename ? "qvtex_9.bmp" : kanji;
        EXPECT_EQ(ReadWholeFile(tex), "2\n\"" + kanji + "\" \"1\" \"" + third +
                                          "\"\n\"C:\\lib\\wood.bmp\" \"0\" \"C:\\lib\\wood.bmp\"\n")
            << "rename " << rename;
    }
    // This test made no parts 5, so the number is refused although the table was created for 20.
    EXPECT_EQ(Vxi_GetUsingFileList(5, tex.c_str(), snd.c_str()), -2);
    EXPECT_EQ(Vxi_GetUsingFileList(0, (dir / "no/such/t.txt").c_str(), snd.c_str()), -11);
}

TEST_F(UsedFiles, PathsMoveToAnotherFolder) {
    g_scene.images = {{0, "C:\\lib\\wood.bmp"}, {1, ""}, {2, "stone.bmp"}};
    g_scene.sounds = {{"C:\\snd\\door.wav", 0}, {"lost.wav", 1}, {"", 1}};
    // Keeps what follows the last backslash and puts the new folder in front. A name without a
    // folder gets one, and an empty name stays empty.
    EXPECT_EQ(Vxi_ChangeTexturePath(0, "D:\\out\\"), 0);
    EXPECT_EQ(g_scene.images[0].second, "D:\\out\\wood.bmp");
    EXPECT_EQ(g_scene.images[1].second, "");
    EXPECT_EQ(g_scene.images[2].second, "D:\\out\\stone.bmp");
    // Sounds move when they resolve, switch or not; the others stay.
    EXPECT_EQ(Vxi_ChangeSoundPath(0, "D:\\out\\"), 0);
    // The old folder need not exist: the file is found by its name in the library folder, and it
    // moves although its switch is 0.
    EXPECT_EQ(g_scene.sounds[0].first, "D:\\out\\door.wav");
    EXPECT_EQ(g_scene.sounds[1].first, "lost.wav");
    EXPECT_EQ(Vxi_ChangeTexturePath(-1, "D:\\out\\"), -2);
    EXPECT_EQ(Vxi_ChangeSoundPath(99, "D:\\out\\"), -2);
}

}  // namespace
