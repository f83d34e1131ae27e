// GIF files: which version a file carries, and rewriting one with a chosen
// transparent colour. Decoding and encoding are libgd's.
#include <gd.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "base/file.h"
#include "platform/system_library.h"
#include "render/bmp.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

constexpr const char* kGd = "libgd.so.3";
#define VX_GD_CALLS(X) X(gdImageCreateFromGifPtr) X(gdImageColorTransparent) X(gdImageGifPtr) X(gdImageDestroy) X(gdFree) \
    X(gdSetErrorMethod)
VX_SYSTEM_CALLS(GdCalls, Gd, kGd, VX_GD_CALLS)

// Reads the rest of the stream; false when it cannot be read whole.
bool readAll(Vxc_File& f, std::vector<uint8_t>& data) {
    int64_t size = f.fileRemaining();
    if (size <= 0 || size > INT_MAX) return false;
    data.resize(static_cast<std::size_t>(size));
    return f.read(data.data(), 1, static_cast<int32_t>(size), 1) == size;
}

// The largest picture converted: 64 Mi pixels, 64 MB in gd's palette image.
constexpr int64_t kMaxPixels = int64_t{1} << 26;
// One LZW code stands for at most one string of the 4096-entry table plus
// one pixel, and takes at least 2 bits.
constexpr int64_t kMaxPixelsPerCode = 4097;
constexpr int64_t kMinCodeBits = 2;

uint32_t le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

// Walks the blocks up to the first image as gd does (bytes that start no
// block are skipped) and tells whether its sizes are fit to decode: 0 when
// the image lies within the logical screen, is not empty, needs no more than
// kMaxPixels and no more pixels than its compressed data can stand for;
// -2200 otherwise, or when there is no image. Nothing is decoded: gd makes
// the whole image before it reads a byte of the data, and fills what the
// data leaves out.
int32_t checkGifSizes(const std::vector<uint8_t>& d) {
    const std::size_t n = d.size();
    if (n < 13) return VXE_BMP_FORMAT;
    const uint32_t screenWidth = le16(&d[6]), screenHeight = le16(&d[8]);
    std::size_t at = 13;
    if (d[10] & 0x80) at += 3 * (std::size_t{2} << (d[10] & 7));
    // Data sub-blocks from `at`: their bytes, and `at` past the terminator.
    auto subBlocks = [&](std::size_t& pos) {
        int64_t bytes = 0;
        while (pos < n && d[pos] != 0) {
            const std::size_t size = d[pos];
            bytes += static_cast<int64_t>(std::min(size, n - pos - 1));
            pos += 1 + size;
        }
        ++pos;
        return bytes;
    };
    while (at < n) {
        const uint8_t c = d[at++];
        if (c == ';') break;
        if (c == '!') {
            ++at;  // the label
            subBlocks(at);
            continue;
        }
        if (c != ',') continue;
        if (n - at < 9) break;
        const uint32_t left = le16(&d[at]), top = le16(&d[at + 2]);
        const int64_t width = le16(&d[at + 4]), height = le16(&d[at + 6]);
        const uint8_t flags = d[at + 8];
        at += 9;
        if (width == 0 || height == 0 || left + width > screenWidth || top + height > screenHeight)
            return VXE_BMP_FORMAT;
        if (flags & 0x80) at += 3 * (std::size_t{2} << (flags & 7));
        if (at >= n) break;
        ++at;  // the LZW code size
        const int64_t data = subBlocks(at);
        const int64_t pixels = width * height;
        if (pixels > kMaxPixels || pixels > data * 8 / kMinCodeBits * kMaxPixelsPerCode) return VXE_BMP_FORMAT;
        return 0;
    }
    return VXE_BMP_FORMAT;
}

// gd's warnings about damaged files ("GD Warning: ...") would go to the
// user's terminal; the conversion's own code reports the failure.
void IgnoreGdMessage(int, const char*, va_list) {}

// Deletes a gd image when it goes out of scope.
struct GdImage {
    const GdCalls* gd;
    gdImagePtr im;
    ~GdImage() {
        if (im) gd->gdImageDestroy(im);
    }
};

int32_t convertGif(const char* source, const char* destination, int32_t mode, int32_t option) {
    std::vector<uint8_t> data;
    {
        Vxc_File src(source, "rb");
        if (!src.isOpen()) return VXE_CANNOT_OPEN;
        if (!readAll(src, data)) return VXE_BMP_FORMAT;
    }  // closed before the destination is opened: a file may be converted onto itself
    const GdCalls* gd = Gd();
    if (!gd) return VXE_IMAGE_FORMAT;
    // gd reads only GIF87a and GIF89a, and gives no image for a damaged file.
    if (int32_t rc = checkGifSizes(data); rc != 0) return rc;
    gd->gdSetErrorMethod(IgnoreGdMessage);
    GdImage image{gd, gd->gdImageCreateFromGifPtr(static_cast<int>(data.size()), data.data())};
    if (!image.im) return VXE_BMP_FORMAT;
    if (mode == 0) {
        gd->gdImageColorTransparent(image.im, -1);
    } else if (mode == 1 && option == 1) {
        // The last pure black entry becomes the transparent colour.
        for (int i = 0; i < gdImageColorsTotal(image.im); ++i)
            if (gdImageRed(image.im, i) == 0 && gdImageGreen(image.im, i) == 0 && gdImageBlue(image.im, i) == 0)
                gd->gdImageColorTransparent(image.im, i);
    }
    int size = 0;
    void* bytes = gd->gdImageGifPtr(image.im, &size);
    if (!bytes) return VXE_NOMEM;
    Vxc_File dst(destination, "wb");
    int32_t rc = dst.isOpen() ? 0 : VXE_CANNOT_OPEN;
    if (rc == 0) {
        dst.writeBytes(bytes, size);
        rc = dst.close();
    }
    gd->gdFree(bytes);
    return rc;
}

}  // namespace

// ---- exports -------------------------------------------------------------------

int32_t Vxi_CheckGIFFormat(const char* fileName) {
    Vxc_File f(fileName, "rb");
    if (!f.isOpen()) return SetLastErrorCode(VXE_CANNOT_OPEN);
    char head[3];
    if (f.read(head, 1, 3) != 3) return SetLastErrorCode(VXE_SHORT_READ);
    if (std::memcmp(head, "GIF", 3) != 0) return SetLastErrorCode(VXE_BMP_FORMAT);
    if (f.read(head, 1, 3) != 3) return SetLastErrorCode(VXE_SHORT_READ);
    int32_t result = VXE_BMP_FORMAT;
    if (std::memcmp(head, "87a", 3) == 0) result = 0;
    else if (std::memcmp(head, "89a", 3) == 0) result = 1;
    f.close();
    // Every result, 0 and 1 too, goes into the last-error word.
    return SetLastErrorCode(result);
}

int32_t Vxi_ConvertGIFFormat(const char* source, const char* destination, int32_t mode, int32_t option) {
    ErrorFileScope naming(source);
    if (!Gd()) {
        // Without libgd no GIF is converted; the message names it.
        ErrorFileScope missing(SystemLibraryError(kGd).c_str());
        return ReturnError(VXE_IMAGE_FORMAT);
    }
    int32_t rc = convertGif(source, destination, mode, option);
    if (rc != 0) return ReturnError(rc);
    return ReturnOk();
}
