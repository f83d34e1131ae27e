// GIF version check and conversion; converted files are read back by
// ImageMagick.
#include <gtest/gtest.h>

#include <gd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/boundary.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

// Builds tiny palette GIFs in memory with gd, writes them to a temporary folder and passes them to
// the engine's version check and converter. Results are judged by the return code, the stored
// error code, the six header bytes and the colour map that ImageMagick's identify prints.
// Conversion rows differ in palette, source transparency, mode and option, and failure rows also
// check that an existing destination survives.
void quietHandler(const char*, const char*, void*) {}

struct Entry {
    int r, g, b;
};

// A 4 x 2 palette picture using every entry once, with the given
// transparent index (-1 none), as GIF bytes (GIF87a without transparency).
std::string makeGif(const std::vector<Entry>& palette, int transparent) {
    gdImagePtr im = gdImageCreate(4, 2);
    for (const Entry& e : palette) gdImageColorAllocate(im, e.r, e.g, e.b);  // duplicates stay separate
    // The picture has eight pixels, so a palette may hold at most eight entries for each to be
    // used. Entry 5, for example, lands at x = 1, y = 1.
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) gdImageSetPixel(im, i % 4, i / 4, i);
    gdImageColorTransparent(im, transparent);
    int size = 0;
    void* data = gdImageGifPtr(im, &size);
    // Copied by length, since GIF data contains zero bytes, and before gdFree releases gd's
    // buffer.
    std::string out(static_cast<const char*>(data), static_cast<std::size_t>(size));
    gdFree(data);
    gdImageDestroy(im);
    return out;
}

// Black sits at 3 and at 7, so picking the first match instead of the last would show.
const std::vector<Entry> kTwoBlacks = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0},
                                       {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {0, 0, 0}};
// The dark entries (9, 9, 9) and (1, 0, 0) are close to black but must not count as black.
const std::vector<Entry> kNoBlack = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9},
                                     {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {1, 0, 0}};

// The colour map entries ImageMagick reads as fully transparent.
std::vector<int> transparentEntries(const std::string& path, int* entries) {
    std::string out;
    // With -regard-warnings a file that ImageMagick reads only with complaints fails here too.
    EXPECT_EQ(0, RunTool("identify -regard-warnings -verbose " + ShellQuote(path), &out));
    std::istringstream in(out);
    std::string line;
    bool inMap = false;
    std::vector<int> found;
    *entries = 0;
    while (std::getline(in, line)) {
        if (line.find("Colormap entries:") != std::string::npos) *entries = std::stoi(line.substr(line.find(':') + 1));
        // Compared as a whole line, so the line with the number of entries does not start the map.
        if (line == "  Colormap:") {
            inMap = true;
            continue;
        }
        if (!inMap) continue;
        int index, r, g, b, a;
        // The first line that does not hold an index and four channels ends the map; anything
        // after it is ignored.
        if (std::sscanf(line.c_str(), " %d: (%d,%d,%d,%d)", &index, &r, &g, &b, &a) != 5) break;
        if (a == 0) found.push_back(index);
    }
    return found;
}

class Gif : public ::testing::Test {
protected:
    void SetUp() override { Vxi_SetMessageHandler(quietHandler, nullptr); }
    void TearDown() override { Vxi_SetMessageHandler(nullptr, nullptr); }
    TempDir dir;
};

TEST_F(Gif, CheckTellsTheVersion) {
    struct Case {
        const char* bytes;  // null: no file
        // 0 stands for GIF87a and 1 for GIF89a. A missing file gives -11, fewer than six bytes
        // -12, and any other signature -2200, lower case included.
        int32_t result;
    } cases[] = {
        {nullptr, -11},      {"GI", -12},          {"GIF8", -12},        {"PNG89a", -2200}, {"GIF90a", -2200},
        {"gif89a", -2200},   {"GIF87a....", 0},    {"GIF89a....", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes ? c.bytes : "(missing)");
        std::string path = c.bytes ? dir.write("c.gif", c.bytes) : dir / "missing.gif";
        // A value no row expects, so a call that forgets to store its result is caught.
        vx::g_lastErrorCode = 77;
        EXPECT_EQ(c.result, Vxi_CheckGIFFormat(path.c_str()));
        EXPECT_EQ(c.result, vx::g_lastErrorCode);  // 0 and 1 too
    }
}

TEST_F(Gif, ConversionChoosesTheTransparentColour) {
    VX_REQUIRE_TOOL("identify");
    struct Case {
        const char* what;
        const std::vector<Entry>* palette;
        int sourceTransparent;
        int32_t mode, option;
        // In the first row the source marks entry 4, but mode 1 with option 1 prefers the last
        // black, entry 7. Only without a black does the source's own choice stand.
        int transparent;  // expected, -1 none
    } cases[] = {
        {"last black wins", &kTwoBlacks, 4, 1, 1, 7},
        {"no black keeps the source's", &kNoBlack, 2, 1, 1, 2},
        {"no black, none in the source", &kNoBlack, -1, 1, 1, -1},
        {"mode 0 drops it", &kTwoBlacks, 4, 0, 1, -1},
        {"mode 1, option 0 keeps it", &kTwoBlacks, 4, 1, 0, 4},
        {"mode 2 keeps it", &kTwoBlacks, 4, 2, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string src = dir.write("src.gif", makeGif(*c.palette, c.sourceTransparent));
        // Confirms that the source starts in the intended version, so the version found after
        // conversion is the converter's doing.
        ASSERT_EQ(c.sourceTransparent < 0 ? 0 : 1, Vxi_CheckGIFFormat(src.c_str()));
        std::string dst = dir / "dst.gif";
        ASSERT_EQ(0, Vxi_ConvertGIFFormat(src.c_str(), dst.c_str(), c.mode, c.option));
        EXPECT_EQ(0, vx::g_lastErrorCode);
        // GIF87a without a transparent colour, GIF89a with one.
        EXPECT_EQ(c.transparent < 0 ? "GIF87a" : "GIF89a", ReadWholeFile(dst).substr(0, 6));
        EXPECT_EQ(c.transparent < 0 ? 0 : 1, Vxi_CheckGIFFormat(dst.c_str()));
        int entries = 0;
        std::vector<int> seen = transparentEntries(dst, &entries);
        EXPECT_EQ(8, entries);  // the colour table is kept whole
        EXPECT_EQ(c.transparent < 0 ? std::vector<int>{} : std::vector<int>{c.transparent}, seen);
    }
}

TEST_F(Gif, ConvertingAFileOntoItself) {
    std::string path = dir.write("self.gif", makeGif(kTwoBlacks, -1));
    ASSERT_EQ(0, Vxi_CheckGIFFormat(path.c_str()));
    ASSERT_EQ(0, Vxi_ConvertGIFFormat(path.c_str(), path.c_str(), 1, 1));
    // The version going from 0 to 1 proves the file was rewritten, as the black entry is now
    // transparent. The folder listing then shows that no extra file stays behind.
    EXPECT_EQ(1, Vxi_CheckGIFFormat(path.c_str()));
    EXPECT_EQ("self.gif", ListFolder(dir.path()));
}

TEST_F(Gif, ConversionFailures) {
    const std::string good = makeGif(kTwoBlacks, 4);
    struct Case {
        const char* what;
        // The 90a row changes only the signature of a good file, so nothing else can cause the
        // refusal. The cut row keeps a valid header, so the picture data must be read as well.
        std::string source;  // bytes; empty: no file
        bool destinationFolderMissing;
        int32_t code;
    } cases[] = {
        {"missing source", "", false, -11},
        {"not a GIF", "just some text that is no picture", false, -2200},
        {"version 90a", "GIF90a" + good.substr(6), false, -2200},
        {"cut in the picture data", good.substr(0, good.size() / 2), false, -2200},
        {"destination folder missing", good, true, -11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string src = c.source.empty() ? dir / "none.gif" : dir.write("src.gif", c.source);
        // The old content is there to show that a failed conversion leaves the destination as it
        // was.
        std::string dst = c.destinationFolderMissing ? dir / "no/folder/dst.gif" : dir.write("dst.gif", "old");
        EXPECT_EQ(c.code, Vxi_ConvertGIFFormat(src.c_str(), dst.c_str(), 1, 1));
        EXPECT_EQ(c.code, vx::g_lastErrorCode);
        if (!c.destinationFolderMissing) {
            EXPECT_EQ("old", ReadWholeFile(dst));
        }
    }
}

}  // namespace
