/*
 * Decodes uncompressed bitmap files into unpadded pixel rows and converts true-colour pixels
 * between three and four bytes. Both public loaders go through load, which empties the object,
 * checks the headers and the file's length, and fills the members only after the last row has been
 * read, so a failed load leaves an empty object. For a paletted image it also derives the colour
 * maps that buildMaps and alphaMap copy out later.
 */
#include "render/tex_image.h"

#include <algorithm>
#include <new>

#include "base/file.h"
#include "render/bmp.h"
#include "base/boundary.h"

using namespace vx;

namespace {

// Lowest byte first whatever the host's byte order: 0x0102 is stored as 02 01 00 00.
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int32_t Vxc_TexImage::loadPaletted(const char* fileName) { return load(fileName, false); }

int32_t Vxc_TexImage::loadTrueColour(const char* fileName) { return load(fileName, true); }

// The object is emptied before the file is opened, so an earlier picture, its alpha choice and its
// texture name are gone even when the load fails.
int32_t Vxc_TexImage::load(const char* fileName, bool expand) {
    *this = Vxc_TexImage{};
    Vxc_File f(BmpFileToRead(fileName).c_str(), "rb");
    if (!f.isOpen()) return VXE_CANNOT_OPEN;
    BmpHeader h;
    int32_t rc = ReadBmpHeader(f, h);
    if (rc != 0) return rc;
    if (h.compression != 0) return VXE_BMP_COMPRESSED;
    if (h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return VXE_IMAGE_FORMAT;

    std::array<uint8_t, 14> fileHeader;
    std::array<uint8_t, 40> infoHeader;
    // The headers are read again as raw bytes, because fileHeader and infoHeader hand them out in
    // that form.
    if (f.seek(0, SEEK_SET) < 0 || f.read(fileHeader.data(), 1, 14, 1) != 14 ||
        f.read(infoHeader.data(), 1, 40, 1) != 40 || f.seek(h.paletteStart, SEEK_SET) < 0)
        return VXE_SHORT_READ;

    // The palette: 2^bits entries, fewer when the pixel offset leaves room
    // for fewer. Entries beyond it stay black.
    const bool hasPalette = h.bitCount <= 8;
    std::vector<uint8_t> palette;
    int64_t entries = 0;
    const int64_t paletteRel = h.paletteStart;
    if (hasPalette) {
        entries = int64_t{1} << h.bitCount;
        // The gap before the pixels limits the palette: with the palette at 54 and the pixels at
        // 118 there is room for (118 - 54) / 4 = 16 entries, even in an 8-bit file.
        if (h.pixelOffset > paletteRel) entries = std::min<int64_t>(entries, (h.pixelOffset - paletteRel) / 4);
        // Full size whatever the file holds, so any index a pixel byte can give stays inside the
        // table.
        palette.assign(4 * kMaxPalette, 0);
        if (entries > 0 && f.read(palette.data(), 1, static_cast<int32_t>(4 * entries), 1) != 4 * entries)
            return VXE_SHORT_READ;
    }
    // Pixels cannot begin inside the palette: an 8-bit file with its palette at 54 and a pixel
    // offset of 0 is read from 54 + 1024 = 1078.
    const int64_t dataStart = std::max<int64_t>(h.pixelOffset, paletteRel + 4 * entries);
    if (f.seek(dataStart, SEEK_SET) < 0) return VXE_SHORT_READ;

    const int64_t w = h.width, rows = h.height;
    const int64_t stride = BmpRowBytes(w, h.bitCount);
    // The bytes of a row that carry pixels, without padding: 5 pixels of 4 bits are 20 bits, so 3
    // bytes.
    const int64_t dataBytes = (w * h.bitCount + 7) / 8;
    // The rows must be in the file before anything is allocated for them
    // (the padding of the last row may be missing).
    if (f.fileRemaining() < (rows - 1) * stride + dataBytes) return VXE_SHORT_READ;

    const bool keepIndices = hasPalette && !expand;
    const int64_t outBytes = keepIndices ? 1 : 3;
    std::vector<uint8_t> pixels, row;
    try {
        pixels.resize(static_cast<std::size_t>(w * rows * outBytes));
        row.resize(static_cast<std::size_t>(stride));
    } catch (const std::bad_alloc&) {
        return VXE_NOMEM;
    }
    // Rows are stored from the bottom of the picture up.
    for (int64_t k = 0; k < rows; ++k) {
        // Compared with the pixel bytes and not the stride, so a last row without its padding
        // still passes.
        if (f.read(row.data(), 1, static_cast<int32_t>(stride), 1) < dataBytes) return VXE_SHORT_READ;
        // The first row read goes to the last row of the output, which turns the picture top down.
        uint8_t* out = pixels.data() + (rows - 1 - k) * w * outBytes;
        for (int64_t x = 0; x < w; ++x) {
            if (h.bitCount == 24) {
                const uint8_t* p = row.data() + 3 * x;
                // The file stores blue, green, red; the output wants red first.
                out[3 * x] = p[2];
                out[3 * x + 1] = p[1];
                out[3 * x + 2] = p[0];
                continue;
            }
            // Two 4-bit pixels share a byte, the left one in the high half: 0x3A gives 3 at an
            // even x and 10 at an odd one.
            uint8_t index = h.bitCount == 8 ? row[x] : static_cast<uint8_t>(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
            if (keepIndices) {
                out[x] = index;
            } else {
                const uint8_t* c = palette.data() + 4 * index;
                out[3 * x] = c[2];
                out[3 * x + 1] = c[1];
                out[3 * x + 2] = c[0];
            }
        }
    }

    if (Le32(infoHeader.data() + 20) == 0) PutLe32(infoHeader.data() + 20, static_cast<uint32_t>(w * rows));
    if (Le32(infoHeader.data() + 32) == 0) PutLe32(infoHeader.data() + 32, uint32_t{1} << h.bitCount);
    fileHeader_ = fileHeader;
    infoHeader_ = infoHeader;
    width_ = h.width;
    height_ = h.height;
    bitCount_ = h.bitCount;
    colorCount_ = int32_t{1} << h.bitCount;
    pixels_ = std::move(pixels);
    if (keepIndices) {
        paletted_ = 1;
        palette_ = std::move(palette);
        for (int i = 0; i < kMaxPalette; ++i) {
            const uint8_t* c = palette_.data() + 4 * i;
            red_[i] = c[2] / 255.0f;
            green_[i] = c[1] / 255.0f;
            blue_[i] = c[0] / 255.0f;
            // Only exact black is transparent. Entries the file did not supply were zeroed above,
            // so they are transparent too.
            alpha_[i] = (c[0] | c[1] | c[2]) == 0 ? 0.0f : 1.0f;
        }
    }
    loaded_ = 1;
    return 0;
}

bool Vxc_TexImage::setAlpha(bool withAlpha) {
    // Nothing to convert: indices have no alpha byte, or the pixels already have the wanted
    // layout.
    if (paletted_ || withAlpha == (hasAlpha_ != 0)) {
        hasAlpha_ = withAlpha ? 1 : 0;
        return true;
    }
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    std::vector<uint8_t> converted;
    try {
        converted.resize(count * (withAlpha ? 4 : 3));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int from = withAlpha ? 3 : 4, to = withAlpha ? 4 : 3;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* s = pixels_.data() + i * from;
        uint8_t* d = converted.data() + i * to;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        if (withAlpha) d[3] = (s[0] | s[1] | s[2]) == 0 ? 0 : 255;
    }
    // Swapped in only once complete, so running out of memory leaves the old pixels and flag in
    // step.
    pixels_ = std::move(converted);
    hasAlpha_ = withAlpha ? 1 : 0;
    return true;
}

// 16 or 256 for a paletted image, otherwise 0, in which case the map functions copy nothing.
int32_t Vxc_TexImage::mapSize() const { return paletted_ ? std::min(colorCount_, kMaxPalette) : 0; }

// Each array must have room for mapSize() floats; no length is passed in to check against.
void Vxc_TexImage::buildMaps(float* red, float* green, float* blue) const {
    const int32_t n = mapSize();
    std::copy_n(red_.begin(), n, red);
    std::copy_n(green_.begin(), n, green);
    std::copy_n(blue_.begin(), n, blue);
}

void Vxc_TexImage::alphaMap(float* alpha) const { std::copy_n(alpha_.begin(), mapSize(), alpha); }
