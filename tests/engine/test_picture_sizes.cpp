// Picture readers size what they allocate by what the file holds: a small
// BMP or GIF whose header claims a huge picture is refused before anything
// is allocated for it, on every road a picture comes in by.
#include <gtest/gtest.h>

#include <gd.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/boundary.h"
#include "base/file.h"
#include "base/gl_layer.h"
#include "base/search_path.h"
#include "base/state.h"
#include "render/bitmap.h"
#include "support/bmp_make.h"
#include "support/script_make.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"
#include "watch/allocation_watch.h"

namespace {

// More than any of these small files may make a reader ask for at once.
constexpr std::size_t kCeiling = std::size_t{64} << 20;

void Quiet(const char*, const char*, void*) {}

// Headers of an uncompressed BMP of the given size and bit count (a
// two-entry palette below 24 bits), followed by `rows` bytes of pixel data.
std::string BmpClaiming(int32_t width, int32_t height, uint16_t bits, std::size_t rows) {
    const std::vector<uint32_t> palette = bits < 24 ? std::vector<uint32_t>{0x000000, 0xFFFFFF} : std::vector<uint32_t>{};
    return MakeBmpHead(width, height, bits, palette, 0) + std::string(rows, '\x5A');
}

// A file of `size` bytes that begins with `head`; the rest is a hole that
// reads as zeros and takes no room on disk.
std::string SparseFile(const TempDir& dir, const char* name, const std::string& head, off_t size) {
    const std::string path = dir.write(name, head);
    EXPECT_EQ(0, ::truncate(path.c_str(), size));
    return path;
}

class PictureSizes : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        vx::gl::InstallRecordingBackend();
        vx::SearchPathClear(0);
        vx::SearchPathInsert(0, 0, dir.path().c_str());
    }
    void TearDown() override {
        vx::SearchPathClear(0);
        Vxi_Terminate();
        vx::gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    TempDir dir;
};

// ---- BMP ---------------------------------------------------------------------------

// The 70-byte picture that claims 32767 x 32767 pixels, on each road a BMP
// comes in by: every one refuses it (or goes on without the picture) with
// no large allocation.
TEST_F(PictureSizes, ABmpClaimingMoreRowsThanItHoldsIsRefusedOnEveryRoad) {
    const std::string hugeBytes = BmpClaiming(32767, 32767, 24, 16);
    ASSERT_EQ(70u, hugeBytes.size());
    const std::string huge = dir.write("site.bmp", hugeBytes);
    struct Road {
        const char* what;
        std::function<void()> prepare;  // before the watch opens
        std::function<int32_t()> run;
        int32_t code;
    };
    const std::string scene = dir / "scene.vxs", script = dir / "back.qvs";
    const Road roads[] = {
        {"background picture", [] {}, [&] { return Vxi_SetBackImage(huge.c_str()); }, -12},
        {"house script's BACK line",
         [&] {
             Script s(false);
             s.tag("BACK").ch('I').str("site.bmp").tag("EXIT");
             dir.write("back.qvs", s.text());
         },
         [&] { return Vxi_LoadScript(0, script.c_str(), 0); }, 0},
        {"scene file's background record",
         [&] {
             const std::string good = dir.write("site.bmp", MakeBmpFilled(4, 2, 0x336699));
             const int32_t on = 1, mode = 2;
             Vxi_SetBackInfo(&on, &mode, good.c_str());
             ASSERT_EQ(0, Vxi_SaveFile(0, scene.c_str(), "", 0, 0));
             dir.write("site.bmp", hugeBytes);
             Vxi_Initialize();
             vx::gl::InstallRecordingBackend();
         },
         [&] {
             char* comment = nullptr;
             int32_t flags = 0;
             const int32_t rc = Vxi_LoadFile(-1, scene.c_str(), &comment, 0, &flags);
             Vxi_FreeString(comment);
             return rc < 0 ? rc : 0;
         },
         0},
        {"texture", [] {}, [&] { return Vxi_CreateTexture(huge.c_str()); }, -2000},
        {"reduced copy", [] {}, [&] { return Vxi_ThinningBMP(huge.c_str(), (dir / "small.bmp").c_str(), 4); }, -12},
        {"pixels into the caller's buffer",
         [] {},
         [&] {
             Vxc_File f(huge.c_str(), "rb");
             std::vector<uint8_t> buffer(64);
             int16_t w = 0, h = 0;
             return Vxi_GetBmpData(&f, &w, &h, buffer.data(), static_cast<int32_t>(buffer.size()));
         },
         -12},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        vx::g_backImage.clear();
        road.prepare();
        int32_t rc = 0;
        std::size_t largest = 0;
        {
            AllocationWatch watch(kCeiling, AllocationWatch::Over::Refuse);
            rc = road.run();
            largest = watch.largest();
        }
        EXPECT_EQ(road.code, rc);
        EXPECT_LE(largest, kCeiling);
        EXPECT_TRUE(vx::g_backImage.pixels(0).empty());
        EXPECT_EQ(0, vx::g_backImage.width(0));
    }
    // The scene loaded without its picture, which keeps its switch (and its
    // name) and draws nothing.
    EXPECT_EQ(1, vx::EngineState.backImageOn);
}

// The background picture also stays within what the drawing can use: no side
// beyond 16384 pixels, at most 64 Mi pixels, even when the file holds them.
TEST_F(PictureSizes, TheBackgroundPictureHasALimitOnItsSize) {
    struct Case {
        const char* what;
        int32_t width, height;
        int32_t code;
    } cases[] = {
        {"a row as wide as the limit", 16384, 2, 0},
        {"one pixel wider", 16385, 1, -2203},
        {"a column as high as the limit", 1, 16384, 0},
        {"one pixel higher", 1, 16385, -2203},
        {"more pixels than 64 Mi", 8193, 8192, -2203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 1-bit rows, the file as long as they need.
        const int64_t stride = (int64_t{c.width} + 31) / 32 * 4;
        const std::string head = BmpClaiming(c.width, c.height, 1, 0);
        const std::string path = SparseFile(dir, "wide.bmp", head, static_cast<off_t>(head.size() + stride * c.height));
        vx::g_backImage.clear();
        int32_t rc = 0;
        {
            AllocationWatch watch(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 4 + (1 << 20), AllocationWatch::Over::Refuse);
            rc = vx::g_backImage.load(path.c_str());
        }
        EXPECT_EQ(c.code, rc);
        EXPECT_EQ(c.code == 0 ? c.width : 0, vx::g_backImage.width(0));
        EXPECT_EQ(c.code == 0 ? c.height : 0, vx::g_backImage.height(0));
        if (c.code == 0) {
            // A 1-bit picture of index 0 everywhere: the palette's black.
            const std::vector<uint8_t>& px = vx::g_backImage.pixels(0);
            ASSERT_EQ(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 4, px.size());
            EXPECT_EQ(0, px[0]);
            EXPECT_EQ(255, px[px.size() - 1]);
        }
    }
}

// ---- GIF ---------------------------------------------------------------------------

// GIF bytes: the logical screen, one image with a two-entry local colour
// table, an LZW code size of 2 and the given data sub-blocks.
std::string GifClaiming(int screenW, int screenH, int left, int top, int w, int h, const std::string& blocks) {
    std::string s = "GIF89a";
    Put16(s, static_cast<uint32_t>(screenW));
    Put16(s, static_cast<uint32_t>(screenH));
    s += std::string("\0\0\0", 3);
    s += ',';
    Put16(s, static_cast<uint32_t>(left));
    Put16(s, static_cast<uint32_t>(top));
    Put16(s, static_cast<uint32_t>(w));
    Put16(s, static_cast<uint32_t>(h));
    s += '\x80';
    s += std::string("\0\0\0\xFF\xFF\xFF", 6);
    s += '\x02';
    return s + blocks + std::string("\0;", 2);
}

// `n` bytes of LZW data in sub-blocks of 255.
std::string DataBlocks(std::size_t n) {
    std::string s;
    while (n > 0) {
        const std::size_t k = std::min<std::size_t>(n, 255);
        s += static_cast<char>(k);
        s += std::string(k, '\x4C');
        n -= k;
    }
    return s;
}

TEST_F(PictureSizes, AGifIsRefusedWhenItsSizesDoNotFitItsData) {
    // A 2 x 2 picture of black and white, as gd writes it.
    gdImagePtr im = gdImageCreate(2, 2);
    gdImageColorAllocate(im, 0, 0, 0);
    gdImageColorAllocate(im, 255, 255, 255);
    gdImageSetPixel(im, 1, 0, 1);
    int size = 0;
    void* bytes = gdImageGifPtr(im, &size);
    const std::string small(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    gdFree(bytes);
    gdImageDestroy(im);

    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
    } cases[] = {
        {"a small picture", small, 0},
        {"65535 x 4800 pixels from 4 bytes of data", GifClaiming(65535, 4800, 0, 0, 65535, 4800, DataBlocks(4)),
         -2200},
        {"as many pixels as 4 bytes of data can stand for", GifClaiming(64, 1024, 0, 0, 64, 1024, DataBlocks(4)), 0},
        {"one row more", GifClaiming(64, 1025, 0, 0, 64, 1025, DataBlocks(4)), -2200},
        {"no data at all", GifClaiming(8, 8, 0, 0, 8, 8, ""), -2200},
        {"more than 64 Mi pixels", GifClaiming(65535, 1025, 0, 0, 65535, 1025, DataBlocks(4200)), -2200},
        {"an image wider than the screen", GifClaiming(10, 10, 5, 0, 6, 10, DataBlocks(20)), -2200},
        {"an image of no rows", GifClaiming(10, 10, 0, 0, 10, 0, DataBlocks(20)), -2200},
    };
    const std::string out = dir / "out.gif";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = dir.write("in.gif", c.bytes);
        dir.write("out.gif", "old");
        testing::internal::CaptureStderr();
        const int32_t rc = Vxi_ConvertGIFFormat(in.c_str(), out.c_str(), 0, 0);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.code, rc);
        EXPECT_EQ("", printed);
        if (rc != 0) {
            EXPECT_EQ("old", ReadWholeFile(out));
        } else {
            EXPECT_EQ(0, Vxi_CheckGIFFormat(out.c_str()));
        }
    }
}

// gd's warnings go nowhere near the user's terminal once the engine has
// converted a picture.
TEST_F(PictureSizes, GdWarningsStayOffStandardError) {
    gdImagePtr im = gdImageCreate(1, 1);
    gdImageColorAllocate(im, 10, 20, 30);
    int size = 0;
    void* bytes = gdImageGifPtr(im, &size);
    const std::string in = dir.write("in.gif", std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)));
    gdFree(bytes);
    gdImageDestroy(im);
    ASSERT_EQ(0, Vxi_ConvertGIFFormat(in.c_str(), (dir / "out.gif").c_str(), 0, 0));

    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, gdImageCreate(0, 5));  // gd warns about the zero side
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

}  // namespace
