// Image and sound blocks of scene files: layout, round trips with and
// without packing, distinct names, hostile names, damaged and cut blocks,
// and the sound files of the saved models.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/embedded_files.h"
#include "base/file.h"
#include "base/lha.h"
#include "base/search_path.h"
#include "base/used_files.h"
#include "platform/cp932.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return s;
}

std::string entry(const std::string& name, const std::string& data) {
    return le32(static_cast<int32_t>(name.size())) + name + le32(static_cast<int32_t>(data.size())) + data;
}

std::string pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 13 + i / 50) & 0xFF);
    return s;
}

// Row 0 of the search paths is the work folder for one test; row 1 a
// library folder.
class EmbeddedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
        work = dir.mkdirs("work");
        lib = dir.mkdirs("lib");
        SearchPathClear(0);
        SearchPathClear(1);
        SearchPathInsert(0, 0, work.c_str());
        SearchPathInsert(1, 0, lib.c_str());
    }
    void TearDown() override {
        SearchPathClear(0);
        SearchPathClear(1);
        g_usedFileSeams = UsedFileSeams{};
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // Writes a block of the names into a file of its own; answers its bytes.
    std::string writeBlock(const std::vector<std::string>& names, int32_t flags, bool v8 = false,
                           std::vector<std::string>* stored = nullptr, int32_t* rc = nullptr) {
        std::string path = dir / "block.bin";
        Vxc_File f(path.c_str(), "wb");
        int32_t r = v8 ? WriteEmbeddedFilesV8(f, names, stored) : WriteEmbeddedFiles(f, names, flags, stored);
        if (rc) *rc = r;
        else EXPECT_EQ(r, 0);
        f.close();
        return ReadWholeFile(path);
    }

    int32_t readBlock(const std::string& bytes, std::vector<std::string>* extracted = nullptr) {
        std::string path = dir.write("in.bin", bytes);
        Vxc_File f(path.c_str(), "rb");
        return ReadEmbeddedFiles(f, extracted);
    }

    TempDir dir;
    std::string work, lib;
};

TEST_F(EmbeddedFiles, PlainBlockHasTheStoredLayout) {
    std::string wood = pattern(2500, 1);
    dir.write("lib/wood.bmp", wood);
    dir.write("lib/empty.wav", "");
    // A stored Windows name resolves by its base name in a library folder;
    // a missing file is carried with size 0.
    std::string bytes = writeBlock({"D:\\tex\\wood.bmp", "C:\\gone\\missing.bmp", "empty.wav"}, 0);
    EXPECT_TRUE(bytes == le32(3) + entry("wood.bmp", wood) + entry("missing.bmp", "") + entry("empty.wav", ""));
    // Version 8 writes the same layout; the size is the file's real one.
    EXPECT_EQ(writeBlock({"D:\\tex\\wood.bmp", "C:\\gone\\missing.bmp", "empty.wav"}, 0, true), bytes);

    std::vector<std::string> extracted;
    EXPECT_EQ(readBlock(bytes, &extracted), 0);
    EXPECT_EQ(extracted, std::vector<std::string>{"wood.bmp"});  // size 0 creates nothing
    EXPECT_EQ(ListFolder(work), "wood.bmp");
    EXPECT_TRUE(ReadWholeFile(work + "/wood.bmp") == wood);
}

// Every mode: files come back byte for byte; two files of one base name from
// different folders get distinct names, and the writer says which; a block
// written again from the extracted files is the same block.
TEST_F(EmbeddedFiles, RoundTripsByteExact) {
    std::string a = pattern(70000, 2), b = pattern(3000, 3), c = pattern(10, 4);
    std::string sjis = Sjis("ソファ.bmp");
    std::string sjisUtf8;
    Cp932ToUtf8(sjis, sjisUtf8);
    dir.write("lib/one/Wood.bmp", a);
    dir.write("lib/two/wood.bmp", b);
    dir.write("lib/" + sjisUtf8, c);
    const std::vector<std::string> names = {lib + "/one/Wood.bmp", lib + "/two/wood.bmp", sjis,
                                            lib + "/one/Wood.bmp"};
    struct Mode {
        const char* label;
        int32_t flags;
        bool v8;
    };
    for (const Mode& m : {Mode{"plain", kSaveEmbedImages, false}, Mode{"packed", kSaveEmbedImages | kSavePackImages, false},
                          Mode{"sounds pair packs", kSaveEmbedSounds | kSavePackSounds, false},
                          Mode{"version 8", kSaveEmbedImages | kSavePackImages, true}}) {
        SCOPED_TRACE(m.label);
        std::vector<std::string> stored = {"taken.wav"};
        std::string bytes = writeBlock(names, m.flags, m.v8, &stored);
        EXPECT_EQ(stored, (std::vector<std::string>{"taken.wav", "Wood.bmp", "wood_2.bmp", sjis, "Wood.bmp"}));
        bool packed = EmbedPacking(m.flags) && !m.v8;
        EXPECT_EQ(bytes.find("-lh5-") != std::string::npos, packed);

        std::vector<std::string> extracted;
        ASSERT_EQ(readBlock(bytes, &extracted), 0);
        EXPECT_EQ(extracted, (std::vector<std::string>{"Wood.bmp", "wood_2.bmp", sjis, "Wood.bmp"}));
        EXPECT_TRUE(ReadWholeFile(work + "/Wood.bmp") == a);
        EXPECT_TRUE(ReadWholeFile(work + "/wood_2.bmp") == b);
        EXPECT_TRUE(ReadWholeFile(work + "/" + sjisUtf8) == c);

        std::vector<std::string> again = {work + "/Wood.bmp", work + "/wood_2.bmp", work + "/" + sjis,
                                          work + "/Wood.bmp"};
        EXPECT_TRUE(writeBlock(again, m.flags, m.v8) == bytes);
    }
}

// Two files of one folder whose names differ only in letter case are two
// files: each is carried under a name of its own (compared without case),
// with and without packing, and comes back with its own bytes; the same
// file by another spelling keeps its first name.
TEST_F(EmbeddedFiles, NamesThatDifferOnlyInCaseAreTwoFiles) {
    const std::string a = pattern(900, 5), b = pattern(800, 6), c = pattern(700, 7);
    dir.write("lib/one/wood.bmp", a);
    dir.write("lib/two/wood.bmp", b);
    dir.write("lib/two/WOOD.BMP", c);
    const std::vector<std::string> names = {lib + "/one/wood.bmp", lib + "/two/wood.bmp", lib + "/two/WOOD.BMP",
                                            lib + "/two/../two/WOOD.BMP"};
    for (const int32_t flags : {int32_t(kSaveEmbedImages), int32_t(kSaveEmbedImages | kSavePackImages)}) {
        SCOPED_TRACE(flags);
        std::vector<std::string> stored;
        const std::string bytes = writeBlock(names, flags, false, &stored);
        EXPECT_EQ(stored, (std::vector<std::string>{"wood.bmp", "wood_2.bmp", "WOOD_3.BMP", "WOOD_3.BMP"}));
        ASSERT_EQ(readBlock(bytes), 0);
        EXPECT_TRUE(ReadWholeFile(work + "/wood.bmp") == a);
        EXPECT_TRUE(ReadWholeFile(work + "/wood_2.bmp") == b);
        EXPECT_TRUE(ReadWholeFile(work + "/WOOD_3.BMP") == c);
    }
}

TEST_F(EmbeddedFiles, HostileNamesStayInTheWorkFolder) {
    struct Case {
        std::string name;
        std::string expected;  // CP932
    };
    const std::vector<Case> cases = {
        {"..\\x.bmp", "x.bmp"},
        {"../../x.bmp", "x.bmp"},
        {"/etc/passwd", "passwd"},
        {"C:\\abs\\y.bmp", "y.bmp"},
        {"C:y.bmp", "C_y.bmp"},
        {Sjis("ソ.bmp"), Sjis("ソ.bmp")},            // trail byte 0x5C: one character
        {std::string("a\x85\\b.bmp"), "a__b.bmp"},  // a pair that is no character
        {std::string("x\x83"), "x_"},               // a lead byte without its trail
        {std::string("t\x01\x7f.bmp"), "t__.bmp"},
        {"..", "__"},
        {".", "_"},
        {"dir\\", "_"},
        {"", "_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(EmbeddedSafeName(c.name), c.expected);
        TempDir parent;
        std::string w = parent.mkdirs("work");
        SearchPathChange(0, 0, w.c_str());
        std::vector<std::string> extracted;
        EXPECT_EQ(readBlock(le32(1) + entry(c.name, "data"), &extracted), 0);
        ASSERT_EQ(extracted.size(), 1u);
        EXPECT_EQ(ListFolder(parent.path()), "work");
        std::string utf8;
        ASSERT_TRUE(Cp932ToUtf8(c.expected, utf8));
        EXPECT_EQ(ReadWholeFile(w + "/" + utf8), "data");
    }
}

// Every prefix of a block is refused with a negative code, never a crash.
TEST_F(EmbeddedFiles, CutBlocksGiveNegativeCodes) {
    dir.write("lib/a.bmp", pattern(90, 5));
    dir.write("lib/b.wav", pattern(40, 6));
    for (int32_t flags : {0, kSaveEmbedImages | kSavePackImages}) {
        std::string bytes = writeBlock({"a.bmp", "b.wav"}, flags);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            int32_t rc = readBlock(bytes.substr(0, n));
            ASSERT_LT(rc, 0) << "prefix " << n << " of " << bytes.size() << ", flags " << flags;
        }
        EXPECT_EQ(readBlock(bytes), 0);
    }
}

TEST_F(EmbeddedFiles, DamagedBlocksAndMissingWorkFolder) {
    struct Case {
        const char* label;
        std::string bytes;
        int32_t rc;
    };
    std::string text = pattern(5000, 7);
    std::vector<uint8_t> archive;
    ASSERT_TRUE(LhaPackMember(archive, "a.bmp", reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0));
    std::string damaged(archive.begin(), archive.end());
    damaged[damaged.size() / 2] ^= 0x40;
    const std::vector<Case> cases = {
        {"negative count", le32(-1), -2000},
        {"count beyond the file", le32(1000), -12},
        {"negative name length", le32(1) + le32(-5) + le32(0), -2000},
        {"name above 1024 bytes", le32(1) + le32(5000) + std::string(5004, 'a'), -2000},
        {"negative size", le32(1) + le32(1) + "a" + le32(-1), -2000},
        {"size beyond the file", le32(1) + le32(1) + "a" + le32(100) + "xyz", -12},
        {"damaged archive", le32(1) + entry("a.bmp", damaged), -12},
    };
    for (const Case& c : cases) EXPECT_EQ(readBlock(c.bytes), c.rc) << c.label;

    SearchPathClear(0);
    EXPECT_EQ(readBlock(le32(1) + entry("a", "")), 0);  // nothing to write
    EXPECT_EQ(readBlock(le32(1) + entry("a", "x")), -11);
    SearchPathInsert(0, 0, (dir / "no-such-folder").c_str());
    EXPECT_EQ(readBlock(le32(1) + entry("a", "x")), -11);
}

namespace {

std::string le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// A wave of 8-bit mono samples: "fmt " and "data" chunks, the pad byte
// after odd data when `pad`; `riffExtra` is added to the RIFF size it
// states, `dataExtra` to the data chunk's.
std::string Wave(const std::string& samples, bool pad = true, int32_t riffExtra = 0, int32_t dataExtra = 0) {
    std::string body = "WAVE";
    body += "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8);
    body += "data" + le32(static_cast<int32_t>(samples.size()) + dataExtra) + samples;
    if (pad && samples.size() % 2 == 1) body += '\0';
    return "RIFF" + le32(static_cast<int32_t>(body.size()) + riffExtra) + body;
}

// A bitmap of 3 x 2 pixels of 24 bits (rows of 12 bytes) with the 40-byte
// header; `fileSize` -1 states its real size.
std::string Bitmap24(int32_t fileSize = -1) {
    const std::string rows = pattern(24, 9);
    std::string info = le32(40) + le32(3) + le32(2) + le16(1) + le16(24) + le32(0) + le32(24) + le32(2835) +
                       le32(2835) + le32(0) + le32(0);
    const int32_t size = 14 + static_cast<int32_t>(info.size() + rows.size());
    return "BM" + le32(fileSize < 0 ? size : fileSize) + le32(0) + le32(54) + info + rows;
}

// A run-length coded 8-bit bitmap of 4 x 2 pixels and two colours, whose
// header states `codeSize` bytes of code.
std::string BitmapRle8(int32_t codeSize) {
    const std::string code = std::string("\x04\x01\x00\x00\x04\x00\x00\x01", 8);
    std::string info = le32(40) + le32(4) + le32(2) + le16(1) + le16(8) + le32(1) + le32(codeSize) + le32(0) +
                       le32(0) + le32(2) + le32(0);
    const std::string table = std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
    return "BM" + le32(0) + le32(0) + le32(14 + 40 + 8) + info + table + code;
}

// A bitmap with the old 12-byte header: 2 x 2 pixels of 8 bits, a table of
// two colours of three bytes, rows of 4 bytes.
std::string BitmapCore() {
    const std::string info = le32(12) + le16(2) + le16(2) + le16(1) + le16(8);
    return "BM" + le32(0) + le32(0) + le32(14 + 12 + 6) + info + std::string(6, '\x40') + pattern(8, 3);
}

}  // namespace

// An empty first folder of row 0 (a load with nowhere to take files out
// to): no entry is written anywhere, not into the next folder of the row
// either; each one, plain or packed, is named as not taken out, and the
// block is read to its end.
TEST_F(EmbeddedFiles, AnEmptyFirstFolderTakesNothingOut) {
    const std::string picture = Bitmap24();
    std::vector<uint8_t> archive;
    ASSERT_TRUE(LhaPackMember(archive, "b.bmp", reinterpret_cast<const uint8_t*>(picture.data()), picture.size(), 0));
    const std::string bytes = le32(3) + entry("a.bmp", picture) + entry("b.bmp", std::string(archive.begin(), archive.end())) +
                              entry("c.bmp", "") + "tail";
    SearchPathInsert(0, 0, "");
    const std::string path = dir.write("in.bin", bytes);
    Vxc_File f(path.c_str(), "rb");
    std::vector<std::string> extracted;
    std::vector<DamagedEntry> damaged;
    EXPECT_EQ(ReadEmbeddedFiles(f, &extracted, &damaged, CarriedKind::Picture), 0);
    EXPECT_TRUE(extracted.empty());
    ASSERT_EQ(damaged.size(), 2u);
    EXPECT_EQ(damaged[0].name, "a.bmp");
    EXPECT_EQ(damaged[1].name, "b.bmp");
    for (const DamagedEntry& d : damaged) EXPECT_EQ(d.error, -11);
    char tail[4];
    EXPECT_EQ(f.readBytes(tail, 4), 0);
    EXPECT_EQ(std::string(tail, 4), "tail");
    for (const std::string& folder : {work, lib, dir.path()})
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) EXPECT_FALSE(FileExists((folder + "/" + name).c_str())) << folder << name;
    // Without the list of damaged entries the block is refused.
    Vxc_File again(path.c_str(), "rb");
    EXPECT_EQ(ReadEmbeddedFiles(again), -11);

    // The empty folder holds no file: names are found in the folders behind it.
    dir.write("work/d.bmp", picture);
    std::string name = "d.bmp";
    int32_t row = -1, position = -1;
    EXPECT_EQ(ResolveFilePath(name, &row, &position), 1);
    EXPECT_EQ(name, work + "/d.bmp");
    EXPECT_EQ(position, 1);
}

// A carried entry is taken out only when it is the whole file its own size
// fields announce: a wave whose RIFF size or a chunk's size runs past its
// bytes, or a bitmap whose file size or pixel data do, is passed over and
// named as damaged, and no file of its name is written; a whole one comes
// out byte for byte. Plain and packed alike (a member that is not whole
// is named by its name in the archive).
TEST_F(EmbeddedFiles, ACarriedEntryIsTakenOutOnlyWhenWhole) {
    struct Case {
        const char* label;
        CarriedKind kind;
        std::string bytes;
        bool whole;
    };
    const std::string odd = pattern(801, 4), even = pattern(800, 4);
    const std::string wave = Wave(even), bitmap = Bitmap24(), rle = BitmapRle8(8), core = BitmapCore();
    const std::vector<Case> cases = {
        {"wave", CarriedKind::Sound, wave, true},
        {"wave with bytes after its end", CarriedKind::Sound, wave + "ID3 tag", true},
        {"wave of odd data with its pad byte", CarriedKind::Sound, Wave(odd), true},
        {"wave of odd data without the pad byte", CarriedKind::Sound, Wave(odd, false), true},
        {"wave whose size counts the missing pad byte", CarriedKind::Sound, Wave(odd, false, 1), true},
        {"wave cut short", CarriedKind::Sound, wave.substr(0, wave.size() - 300), false},
        {"wave cut by one byte", CarriedKind::Sound, wave.substr(0, wave.size() - 1), false},
        {"wave whose data run past its RIFF", CarriedKind::Sound, Wave(even, true, 0, 200), false},
        {"wave cut and its RIFF size made to fit", CarriedKind::Sound,
         Wave(even, true, -300, 0).substr(0, wave.size() - 300), false},
        {"wave whose RIFF size is too small for WAVE", CarriedKind::Sound, "RIFF" + le32(2) + wave.substr(8), false},
        {"bitmap", CarriedKind::Picture, bitmap, true},
        {"bitmap without a file size", CarriedKind::Picture, Bitmap24(0), true},
        {"bitmap whose file size runs past its bytes", CarriedKind::Picture, Bitmap24(1000), false},
        {"bitmap cut in its last row, no file size", CarriedKind::Picture, Bitmap24(0).substr(0, bitmap.size() - 5),
         false},
        {"bitmap cut and its file size made to fit", CarriedKind::Picture,
         Bitmap24(static_cast<int32_t>(bitmap.size()) - 5).substr(0, bitmap.size() - 5), false},
        {"bitmap cut in its header", CarriedKind::Picture, bitmap.substr(0, 40), false},
        {"run-length bitmap", CarriedKind::Picture, rle, true},
        {"run-length bitmap whose code runs past its bytes", CarriedKind::Picture, BitmapRle8(20), false},
        {"bitmap of the old header", CarriedKind::Picture, core, true},
        {"bitmap of the old header cut", CarriedKind::Picture, core.substr(0, core.size() - 1), false},
    };
    for (const Case& c : cases) {
        for (const bool packed : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (packed ? ", packed" : ""));
            TempDir parent;
            const std::string w = parent.mkdirs("work");
            SearchPathChange(0, 0, w.c_str());
            const std::string name = c.kind == CarriedKind::Sound ? "door.wav" : "wall.bmp";
            std::string data = c.bytes;
            if (packed) {
                std::vector<uint8_t> archive;
                ASSERT_TRUE(LhaPackMember(archive, name, reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0));
                data.assign(archive.begin(), archive.end());
            }
            const std::string path = dir.write("in.bin", le32(1) + entry(name, data) + "tail");
            Vxc_File f(path.c_str(), "rb");
            std::vector<std::string> extracted;
            std::vector<DamagedEntry> damaged;
            ASSERT_EQ(ReadEmbeddedFiles(f, &extracted, &damaged, c.kind), 0);
            char tail[4];
            EXPECT_EQ(f.readBytes(tail, 4), 0);
            if (c.whole) {
                EXPECT_EQ(extracted, std::vector<std::string>{name});
                EXPECT_TRUE(damaged.empty());
                EXPECT_TRUE(ReadWholeFile(w + "/" + name) == c.bytes);
            } else {
                EXPECT_TRUE(extracted.empty());
                ASSERT_EQ(damaged.size(), 1u);
                EXPECT_EQ(damaged[0].name, name);
                EXPECT_EQ(damaged[0].error, -2000);
                EXPECT_EQ(ListFolder(w), "");
            }
        }
    }
}

// The sound block: switched-on sounds of the saved models that resolve, each
// resolved file once, in model order.
TEST_F(EmbeddedFiles, SoundFilesOfTheSavedModels) {
    dir.write("lib/door.wav", "RIFF");
    dir.write("lib/bell.wav", "RIFF");
    struct Sound {
        std::string name;
        int32_t on;
    };
    static std::vector<Sound> sounds;
    sounds = {{"C:\\snd\\door.wav", 1}, {"", 1},         {"bell.wav", 0},  {"lost.wav", 1},  // model 1
              {"door.wav", 1},          {"bell.wav", 1}, {"door.wav", 1},  {"", 0}};          // model 2
    g_usedFileSeams.forEachUsedActionSound = [](UsedSoundVisitor visit, void* context) {
        for (Sound& s : sounds) visit(s.name, s.on, context);
    };
    std::vector<std::string> list;
    EXPECT_EQ(CollectSoundFiles(list), 2);
    EXPECT_EQ(list, (std::vector<std::string>{lib + "/door.wav", lib + "/bell.wav"}));
    EXPECT_EQ(sounds[0].name, "C:\\snd\\door.wav");  // the action keeps its name
}

}  // namespace
