// GIF files: which version a file carries, and rewriting one with a chosen
// transparent colour. Decoding and encoding are libgd's.
#include <gd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "base/file.h"
#include "render/bmp.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Reads the rest of the stream; false when it cannot be read whole.
bool readAll(Vxc_File& f, std::vector<uint8_t>& data) {
    int64_t size = f.fileRemaining();
    if (size <= 0 || size > INT_MAX) return false;
    data.resize(static_cast<std::size_t>(size));
    return f.read(data.data(), 1, static_cast<int32_t>(size), 1) == size;
}

// Deletes a gd image when it goes out of scope.
struct GdImage {
    gdImagePtr im;
    ~GdImage() {
        if (im) gdImageDestroy(im);
    }
};

int32_t convertGif(const char* source, const char* destination, int32_t mode, int32_t option) {
    std::vector<uint8_t> data;
    {
        Vxc_File src(source, "rb");
        if (!src.isOpen()) return VXE_CANNOT_OPEN;
        if (!readAll(src, data)) return VXE_BMP_FORMAT;
    }  // closed before the destination is opened: a file may be converted onto itself
    // gd reads only GIF87a and GIF89a, and gives no image for a damaged file.
    GdImage image{gdImageCreateFromGifPtr(static_cast<int>(data.size()), data.data())};
    if (!image.im) return VXE_BMP_FORMAT;
    if (mode == 0) {
        gdImageColorTransparent(image.im, -1);
    } else if (mode == 1 && option == 1) {
        // The last pure black entry becomes the transparent colour.
        for (int i = 0; i < gdImageColorsTotal(image.im); ++i)
            if (gdImageRed(image.im, i) == 0 && gdImageGreen(image.im, i) == 0 && gdImageBlue(image.im, i) == 0)
                gdImageColorTransparent(image.im, i);
    }
    int size = 0;
    void* bytes = gdImageGifPtr(image.im, &size);
    if (!bytes) return VXE_NOMEM;
    Vxc_File dst(destination, "wb");
    int32_t rc = dst.isOpen() ? 0 : VXE_CANNOT_OPEN;
    if (rc == 0) {
        dst.writeBytes(bytes, size);
        rc = dst.close();
    }
    gdFree(bytes);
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
    int32_t rc = convertGif(source, destination, mode, option);
    if (rc != 0) return ReturnError(rc);
    return ReturnOk();
}
