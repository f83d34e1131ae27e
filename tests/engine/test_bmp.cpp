// BMP reading and thinning, checked against ImageMagick's reading of the
// same files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/file.h"
#include "render/bmp.h"
#include "base/boundary.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

// Swallows whatever the engine reports, since many tests here provoke failures and look only at
// the codes.
void quietHandler(const char*, const char*, void*) {}

struct Rgb {
    uint8_t r, g, b;
};

// Twenty distinct colours. Pictures with N colours use the first N entries, and palettes longer
// than 20 entries repeat the table from its start.
const Rgb kColours[] = {{255, 0, 0},    {0, 128, 0},   {0, 0, 255},    {250, 250, 0}, {0, 200, 200},
                        {90, 20, 160},  {10, 10, 10},  {255, 255, 255}, {128, 64, 32}, {1, 2, 3},
                        {200, 100, 50}, {33, 66, 99},  {44, 88, 11},   {7, 170, 70},  {230, 30, 130},
                        {60, 60, 60},   {15, 250, 99}, {99, 15, 250},  {123, 45, 67}, {210, 220, 230}};

// A picture of width x height RGB pixels, top row first: `colours` colours
// of the table in a diagonal pattern, or (colours 0) a smooth true-colour
// pattern.
std::string pattern(int w, int h, int colours) {
    // Holds three bytes per pixel without padding, so pixel (x, y) begins at (y * w + x) * 3; the
    // thinning tests index it that way.
    std::string px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With 5 colours, pixel (1, 2) takes entry (3 + 10) % 5 = 3. In the true-colour
            // pattern red changes only with x and green only with y, so swapped channels, mirrored
            // columns and flipped rows all change the result.
            Rgb c = colours ? kColours[(x * 3 + y * 5) % colours]
                            : Rgb{uint8_t(x * 37 % 256), uint8_t(y * 53 % 256), uint8_t(x * y % 256)};
            px += static_cast<char>(c.r);
            px += static_cast<char>(c.g);
            px += static_cast<char>(c.b);
        }
    return px;
}

// Low byte first, as BMP stores its numbers, whatever the byte order of the machine running the
// test.
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
// Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
void put32(std::string& s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, static_cast<uint16_t>(v >> 16));
}
// Each byte goes through uint8_t first, because a plain char of 0x80 or more may be negative and
// would smear its sign over the higher bits. The top byte is widened to uint32_t before its shift
// so that it cannot run into the sign bit of an int. The four bytes from `at` must lie inside the
// string.
uint32_t get32(const std::string& s, std::size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
           static_cast<uint8_t>(s[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint16_t get16(const std::string& s, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// A hand-made 8-bit BMP: `palette` entries stored, `colorsUsed` in the
// header, pixels given as indices (top row first).
std::string handMade8(int w, int h, int paletteEntries, uint32_t colorsUsed, const std::vector<uint8_t>& indices) {
    // BMP rows are padded to a multiple of 4 bytes: width 5 gives (5 + 3) / 4 * 4 = 8. Pixels
    // begin behind the 14-byte file header, the 40-byte info header and 4 bytes per palette entry,
    // so 3 entries put them at 66.
    const uint32_t stride = (w + 3) / 4 * 4, offset = 54 + 4 * paletteEntries;
    std::string s = "BM";
    // This size equals the length of the finished string, which the size test relies on. From here
    // on the order of the puts fixes the offsets the tests use: pixel offset at 10, info size at
    // 14, width at 18, height at 22, bits at 28, compression at 30, colours used at 46 and palette
    // at 54.
    put32(s, offset + stride * h);
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, w);
    put32(s, h);
    put16(s, 1);
    put16(s, 8);
    put32(s, 0);
    put32(s, stride * h);
    put32(s, 0);
    put32(s, 0);
    // Written as given, even when it disagrees with the entries stored, so that a reader has to
    // work out the palette's length by other means.
    put32(s, colorsUsed);
    put32(s, 0);
    for (int i = 0; i < paletteEntries; ++i) {
        const Rgb& c = kColours[i % 20];
        // Palette entries are blue, green, red and a zero byte. The braced list appends that zero
        // too, where a C string would end at it.
        s += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r), 0};
    }
    // A positive height means that the bottom row is stored first, so the rows are written
    // backwards. `indices` must hold w * h values.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) s += static_cast<char>(indices[y * w + x]);
        // Fills the row up to the stride; width 3 gets one zero byte, width 4 none.
        s.append(stride - w, '\0');
    }
    return s;
}

// Brings the engine's reading and ImageMagick's into the same form, RGB bytes with the top row
// first, so that tests can compare whole pictures as strings.
class Bmp : public ::testing::Test {
protected:
    void SetUp() override { Vxi_SetMessageHandler(quietHandler, nullptr); }
    void TearDown() override { Vxi_SetMessageHandler(nullptr, nullptr); }

    // Writes the picture as PPM and has ImageMagick convert it with `args`
    // ("-type Palette -compress None BMP3:" ...) into `name`.
    std::string makeWithImageMagick(const std::string& name, int w, int h, const std::string& rgb,
                                    const std::string& args) {
        // Binary PPM with 8-bit samples takes the RGB bytes as they are, so `rgb` must hold
        // exactly w * h * 3 of them.
        std::string ppm = dir.write(name + ".ppm", "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + rgb);
        std::string out = dir / name;
        // The last word of `args` is the format prefix, which has to stand directly before the
        // output name. "-type TrueColor BMP3:" splits into "-type TrueColor " and "BMP3:". Without
        // a space rfind gives npos, npos + 1 is 0, and the whole text becomes the format.
        std::string format = args.substr(args.rfind(' ') + 1);
        std::string opts = args.substr(0, args.rfind(' ') + 1);
        EXPECT_EQ(0, RunTool("convert " + ShellQuote(ppm) + " " + opts + format + ShellQuote(out)));
        return out;
    }

    // ImageMagick's pixels of a picture: RGB, top row first.
    static std::string imageMagickPixels(const std::string& path) {
        std::string out;
        // Raw samples go to standard output without a header; the depth is forced to 8 so that
        // each is one byte whatever the file holds.
        EXPECT_EQ(0, RunTool("convert " + ShellQuote(path) + " -depth 8 rgb:-", &out));
        return out;
    }

    // The engine's reading of a file: result, size and RGB (alpha checked).
    static int32_t decode(const std::string& path, int16_t& w, int16_t& h, std::string& rgb, int32_t bufferBytes = -1,
                          bool withBuffer = true) {
        Vxc_File f(path.c_str(), "rb");
        EXPECT_TRUE(f.isOpen());
        // One mebibyte, room for 262144 pixels. It is filled with 0xEE so that an alpha byte the
        // engine did not write shows up as 238 instead of 255.
        std::vector<uint8_t> rgba(1 << 20, 0xEE);
        w = h = 0;
        // A size from the caller changes only what the engine is told, not the vector itself.
        // Without a buffer the pointer is null while the size is still passed.
        int32_t rc = Vxi_GetBmpData(&f, &w, &h, withBuffer ? rgba.data() : nullptr,
                                    bufferBytes < 0 ? static_cast<int32_t>(rgba.size()) : bufferBytes);
        rgb.clear();
        // After a failure `rgb` stays empty, and w and h are left as the engine set them.
        if (rc == 0)
            for (int i = 0; i < w * h; ++i) {
                rgb.append(reinterpret_cast<const char*>(&rgba[i * 4]), 3);
                EXPECT_EQ(255, rgba[i * 4 + 3]) << "pixel " << i;
            }
        return rc;
    }

    TempDir dir;
};

// ---- reading ------------------------------------------------------------------

TEST_F(Bmp, DecodesWhatImageMagickWritesToTheSamePixels) {
    VX_REQUIRE_TOOL("convert");
    // The colour counts force the bit depths: 2 colours fit 1 bit, 5 need 4 bits, and the 7 x 3
    // pattern shows 17 different colours, too many for 4 bits. The widths leave every row in need
    // of padding; 5 pixels at 4 bits take 3 bytes and are stored as 4.
    struct Case {
        const char* name;
        int w, h, colours;
        const char* args;
        uint16_t bits;
        uint32_t infoSize;
    } cases[] = {
        {"bits1.bmp", 9, 4, 2, "-type Palette -compress None BMP3:", 1, 40},
        {"bits4_width5.bmp", 5, 3, 5, "-type Palette -compress None BMP3:", 4, 40},
        {"bits8.bmp", 7, 3, 20, "-type Palette -compress None BMP3:", 8, 40},
        {"bits24.bmp", 7, 5, 0, "-type TrueColor BMP3:", 24, 40},
        {"bits24_v5.bmp", 6, 3, 0, "-type TrueColor BMP:", 24, 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = makeWithImageMagick(c.name, c.w, c.h, pattern(c.w, c.h, c.colours), c.args);
        std::string file = ReadWholeFile(path);
        // Keeps the header reads at 14 and 28 inside the file.
        ASSERT_GE(file.size(), 54u);
        ASSERT_EQ(c.bits, get16(file, 28));  // the fixture is of the kind meant
        ASSERT_EQ(c.infoSize, get32(file, 14));
        int16_t w, h;
        std::string rgb;
        ASSERT_EQ(0, decode(path, w, h, rgb));
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
        // Agreement with ImageMagick alone could hide a mistake made by both sides, so the result
        // is also compared with the picture that went in.
        EXPECT_EQ(imageMagickPixels(path), rgb);
        EXPECT_EQ(pattern(c.w, c.h, c.colours), rgb);
    }
}

TEST_F(Bmp, ShortPalettesDecode) {
    const int w = 5, h = 3;
    std::vector<uint8_t> idx(w * h);
    std::string expected;
    for (int i = 0; i < w * h; ++i) {
        // The indices are only 0, 1 and 2, so a palette of three entries covers them.
        idx[i] = static_cast<uint8_t>((i * 7) % 3);
        expected += {static_cast<char>(kColours[idx[i]].r), static_cast<char>(kColours[idx[i]].g),
                     static_cast<char>(kColours[idx[i]].b)};
    }
    struct Case {
        const char* name;
        int entries;
        uint32_t colorsUsed;
        bool imageMagickReads;
    } cases[] = {
        {"used3.bmp", 3, 3, true},       // colours used says 3
        {"offset16.bmp", 16, 0, false},  // 256 by the bits, 16 by the pixel offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(c.name, handMade8(w, h, c.entries, c.colorsUsed, idx));
        int16_t dw, dh;
        std::string rgb;
        ASSERT_EQ(0, decode(path, dw, dh, rgb));
        EXPECT_EQ(expected, rgb);
        // When the tool is absent only this comparison is dropped; the one with the known colours
        // has already run.
        if (c.imageMagickReads && HaveReader("convert")) {
            EXPECT_EQ(imageMagickPixels(path), rgb);
        }
    }
}

// Every case starts from a fresh copy of a good file and changes one thing, so the code can be put
// down to that change. -12 answers data that end too soon, -2200 a malformed header, palette or
// index, -2201 compression, -2202 the bit count, and -2203 a size that is out of range or does not
// fit the buffer.
TEST_F(Bmp, RefusesPicturesItCannotReadSafely) {
    const int w = 3, h = 2;
    const std::vector<uint8_t> idx = {0, 1, 2, 2, 1, 0};
    // 78 bytes: 54 of headers, 4 palette entries up to byte 70, then two rows of 4 bytes. So byte
    // 70 is the first pixel index, setting byte 20 makes the width 3 + 65536, and setting byte 47
    // to 2 makes the colours used 4 + 512 = 516.
    const std::string good = handMade8(w, h, 4, 4, idx);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        int32_t code;
        int32_t bufferBytes;  // -1: plenty
        bool withBuffer;
    } cases[] = {
        {"no BM", [](std::string& s) { s[0] = 'X'; }, -2200, -1, true},
        {"empty", [](std::string& s) { s.clear(); }, -12, -1, true},
        {"ends in the headers", [](std::string& s) { s.resize(30); }, -12, -1, true},
        {"12-byte core header", [](std::string& s) { s[14] = 12; }, -2200, -1, true},
        {"run-length compressed", [](std::string& s) { s[30] = 1; }, -2201, -1, true},
        {"16 bits", [](std::string& s) { s[28] = 16; }, -2202, -1, true},
        {"top-down (negative height)", [](std::string& s) { s[22] = s[23] = s[24] = s[25] = '\xFF'; }, -2203, -1, true},
        {"width 0", [](std::string& s) { s[18] = 0; }, -2203, -1, true},
        {"width beyond 16 bits", [](std::string& s) { s[20] = 1; }, -2203, -1, true},
        {"more colours used than 8 bits address", [](std::string& s) { s[47] = 2; }, -2200, -1, true},
        {"index beyond the palette", [](std::string& s) { s[54 + 16] = 9; }, -2200, -1, true},
        {"rows cut short", [](std::string& s) { s.resize(s.size() - 6); }, -12, -1, true},
        {"no buffer", [](std::string&) {}, -16, -1, false},
        {"buffer one pixel short", [](std::string&) {}, -2203, (w * h - 1) * 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.damage(bytes);
        std::string path = dir.write("bad.bmp", bytes);
        int16_t dw, dh;
        std::string rgb;
        EXPECT_EQ(c.code, decode(path, dw, dh, rgb, c.bufferBytes, c.withBuffer));
        EXPECT_EQ(c.code, vx::g_lastErrorCode);
    }
    int16_t dw, dh;
    std::string rgb;
    // The undamaged file decodes into exactly 24 bytes, one pixel more than the buffer refused
    // above.
    EXPECT_EQ(0, decode(dir.write("good.bmp", good), dw, dh, rgb, w * h * 4));
}

TEST_F(Bmp, HeaderLeavesTheStreamAtThePalette) {
    std::string path = dir.write("p.bmp", handMade8(3, 2, 4, 0, {0, 1, 2, 3, 0, 1}));
    Vxc_File f(path.c_str(), "rb");
    int16_t w = -1, h = -1, bits = -1;
    int32_t colours = -1, compression = -1;
    ASSERT_EQ(0, Vxi_GetBmpHeader(&f, &w, &h, &bits, &colours, &compression));
    EXPECT_EQ(3, w);
    EXPECT_EQ(2, h);
    EXPECT_EQ(8, bits);
    EXPECT_EQ(256, colours);  // colours used 0: 2^bits
    EXPECT_EQ(0, compression);
    // 14 bytes of file header and 40 of info header have been read and nothing more, so a caller
    // can go on with the palette.
    EXPECT_EQ(54, f.tell());
    // At its end, and without a stream: -12 with every output 0.
    EXPECT_EQ(-12, Vxi_GetBmpHeader(nullptr, &w, &h, &bits, &colours, &compression));
    f.seek(0, SEEK_END);
    EXPECT_EQ(-12, Vxi_GetBmpHeader(&f, &w, &h, &bits, &colours, &compression));
    // Values left over from the good read would add up to 3 + 2 + 8 + 256 + 0 = 269.
    EXPECT_EQ(0, w + h + bits + colours + compression);
}

TEST_F(Bmp, SizeOfAFileAndItsErrorCodes) {
    // Cut to 24 bytes, this file ends inside its height field, ahead of the bit count at 28.
    std::string good = handMade8(3, 2, 4, 4, {0, 1, 2, 3, 0, 1});
    struct Case {
        const char* what;
        std::string bytes;  // empty name: no file
        int32_t code;
    } cases[] = {
        {"missing", "", -11},
        {"not a bitmap", "GIF89a and more bytes than a header needs", -19},
        {"ends before the bit count", good.substr(0, 24), -12},
        {"bitmap", good, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name for the missing case is never written to the test's folder.
        std::string path = c.bytes.empty() ? dir / "missing.bmp" : dir.write("s.bmp", c.bytes);
        int32_t w = -1, h = -1, bits = -1, size = -1;
        EXPECT_EQ(c.code, Vxi_GetBmpSize(path.c_str(), &w, &h, &bits, &size));
        EXPECT_EQ(c.code, vx::g_lastErrorCode);  // a short read keeps its code
        if (c.code == 0) {
            EXPECT_EQ(3, w);
            EXPECT_EQ(2, h);
            EXPECT_EQ(8, bits);
            EXPECT_EQ(static_cast<int32_t>(good.size()), size);
        } else {
            // The outputs started at -1, so a sum of 0 shows that the failing call cleared them.
            EXPECT_EQ(0, w + h + size);
        }
    }
}

// ---- thinning -----------------------------------------------------------------

TEST_F(Bmp, ThinningTrueColourAveragesBlocksAndImageMagickAgrees) {
    VX_REQUIRE_TOOL("convert");
    VX_REQUIRE_TOOL("identify");
    // Sizes round up: 75 rows by 4 give 19, and 10 x 7 by 3 gives 4 x 3. Factor 1 copies the
    // picture, and factor 9 is larger than the picture, whose 15 pixels all go into one.
    struct Case {
        int w, h, n;
        const char* size;
    } cases[] = {{100, 75, 4, "25x19"}, {10, 7, 3, "4x3"}, {5, 5, 1, "5x5"}, {5, 3, 9, "1x1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("factor ") + std::to_string(c.n) + " to " + c.size);
        const std::string src = pattern(c.w, c.h, 0);
        std::string in = makeWithImageMagick("big.bmp", c.w, c.h, src, "-type TrueColor BMP3:");
        std::string out = dir / "small.bmp";
        ASSERT_EQ(0, Vxi_ThinningBMP(in.c_str(), out.c_str(), static_cast<int16_t>(c.n)));
        std::string seen;
        // With -regard-warnings a file that ImageMagick reads but complains about fails as well.
        EXPECT_EQ(0, RunTool("identify -regard-warnings -format '%wx%h %z' " + ShellQuote(out), &seen));
        EXPECT_EQ(std::string(c.size) + " 8", seen);
        // Blocks are counted from the bottom row: the top row of the copy
        // averages the rows left over there, the right column those at the
        // right edge.
        const int w2 = (c.w + c.n - 1) / c.n, h2 = (c.h + c.n - 1) / c.n;
        std::string expected;
        for (int r2 = 0; r2 < h2; ++r2) {
            // Turns the output row, counted from the top, into a block counted from the bottom.
            // For height 7 and factor 3, output row 0 is block 2, which covers only k = 6, the top
            // row of the source.
            const int bottomUp = h2 - 1 - r2;
            for (int c2 = 0; c2 < w2; ++c2)
                for (int ch = 0; ch < 3; ++ch) {
                    // `count` holds the pixels really inside the picture, so blocks at the edge
                    // divide by fewer than n * n; the top right block of the 10 x 7 picture is a
                    // single pixel.
                    int sum = 0, count = 0;
                    for (int k = bottomUp * c.n; k < std::min(c.h, bottomUp * c.n + c.n); ++k)
                        for (int x = c2 * c.n; x < std::min(c.w, c2 * c.n + c.n); ++x, ++count)
                            sum += static_cast<uint8_t>(src[((c.h - 1 - k) * c.w + x) * 3 + ch]);
                    // Integer division: averages are rounded down, and the engine has to do the
                    // same to match.
                    expected += static_cast<char>(sum / count);
                }
        }
        EXPECT_EQ(expected, imageMagickPixels(out));
        // The header's file size is the file's: scene files store data behind it.
        int32_t w, h, bits, size;
        ASSERT_EQ(0, Vxi_GetBmpSize(out.c_str(), &w, &h, &bits, &size));
        EXPECT_EQ(ReadWholeFile(out).size(), static_cast<std::size_t>(size));
    }
}

TEST_F(Bmp, ThinningPalettePicturesKeepsThePaletteAndSamplesEveryNthPixel) {
    VX_REQUIRE_TOOL("convert");
    // 7 x 5 by 2 rounds up to 4 x 3.
    const int w = 7, h = 5, n = 2;
    const std::string src = pattern(w, h, 20);
    std::string in = makeWithImageMagick("p8.bmp", w, h, src, "-type Palette -compress None BMP3:");
    std::string out = dir / "p8small.bmp";
    ASSERT_EQ(0, Vxi_ThinningBMP(in.c_str(), out.c_str(), n));
    const std::string a = ReadWholeFile(in), b = ReadWholeFile(out);
    ASSERT_EQ(8, get16(b, 28));
    // The whole palette of 256 entries of 4 bytes, directly behind the headers, has to come
    // through unchanged, because the sampled indices still refer to it.
    EXPECT_EQ(a.substr(54, 1024), b.substr(54, 1024));
    // Rows taken: the first stored (bottom) one and every n-th above it.
    const int w2 = 4, h2 = 3;
    // Output rows 0, 1 and 2 come from source rows 4 - 2 * 2 = 0, 2 and 4, and the columns from 0,
    // 2, 4 and 6.
    std::string expected;
    for (int r2 = 0; r2 < h2; ++r2)
        for (int c2 = 0; c2 < w2; ++c2)
            expected += src.substr(((h - 1 - (h2 - 1 - r2) * n) * w + c2 * n) * 3, 3);
    EXPECT_EQ(expected, imageMagickPixels(out));
    EXPECT_EQ(0, RunTool("identify -regard-warnings " + ShellQuote(out)));
}

TEST_F(Bmp, ThinningRefusals) {
    const std::string good = handMade8(3, 2, 4, 4, {0, 1, 2, 3, 0, 1});
    std::string src = dir.write("src.bmp", good);
    // Headers and palette are complete; the cut falls in the pixel rows, so the failure comes only
    // once pixels are being read.
    std::string truncated = dir.write("cut.bmp", good.substr(0, good.size() - 5));
    std::string notBmp = dir.write("not.bmp", "PK not a bitmap at all, but long enough for a header, really");
    std::string fourBit = good;
    // Only the bit count changes; everything else still describes an 8-bit file.
    fourBit[28] = 4;
    std::string fourBitPath = dir.write("four.bmp", fourBit);
    // With no entries stored the pixels begin at 54, right behind the headers, which leaves no
    // room for a palette.
    std::string noPalette = dir.write("nopal.bmp", handMade8(3, 2, 0, 0, {0, 1, 2, 3, 0, 1}));
    struct Case {
        const char* what;
        std::string source;
        int16_t factor;
        int32_t code;
    } cases[] = {
        {"factor 0", src, 0, -2203},
        {"negative factor", src, -2, -2203},
        {"missing source", dir / "none.bmp", 2, -11},
        {"not a bitmap", notBmp, 2, -12},
        {"4-bit source", fourBitPath, 2, -2202},
        {"8-bit source without a palette", noPalette, 2, -2200},
        {"source cut short", truncated, 1, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target exists before each call, so that a refusal which had already opened or
        // emptied it would show.
        std::string dst = dir.write("dst.bmp", "old contents");
        EXPECT_EQ(c.code, Vxi_ThinningBMP(c.source.c_str(), dst.c_str(), c.factor));
        EXPECT_EQ(c.code, vx::g_lastErrorCode);
        EXPECT_EQ("old contents", ReadWholeFile(dst));
    }
    // A good source with a target whose folder does not exist gives the same code as a missing
    // source.
    EXPECT_EQ(-11, Vxi_ThinningBMP(src.c_str(), (dir / "no/such/folder.bmp").c_str(), 2));
    EXPECT_EQ("cut.bmp dst.bmp four.bmp nopal.bmp not.bmp src.bmp", ListFolder(dir.path()));  // no temporary files left
}

}  // namespace
