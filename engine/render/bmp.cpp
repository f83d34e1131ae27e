/*
 * Reads uncompressed BMP pictures into RGBA, writes BMP headers and makes reduced copies of BMP
 * files. Reading runs in a fixed order: ReadBmpHeader parses the headers and leaves the stream at
 * the palette, CheckBmpPixels makes sure the file reaches the end of the last row, and then the
 * rows are read. The check, the reader and the thinning all take the palette size and the start of
 * the rows from layoutOf, so they agree on them. Positions count from where the picture starts in
 * the stream, which need not be 0. The exported calls wrap these functions and pass their codes to
 * ReturnError.
 */
#include "render/bmp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "base/file.h"
#include "base/search_path.h"
#include "base/boundary.h"
#include "vxeng_api.h"

namespace vx {

namespace {

// Built byte by byte, so the result does not depend on the machine's byte order: 0x36 0x04 gives
// 0x0436, or 1078.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Reads exactly n bytes without the stream reporting a short read.
bool readExact(Vxc_File& f, void* data, int32_t n) { return f.read(data, 1, n, 1) == n; }

// Wider than what can be decoded: the header of a 2-, 16- or 32-bit file can still be queried, and
// CheckBmpPixels refuses its pixels.
bool knownBitCount(uint16_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Where the palette ends and the rows begin, relative to the file header:
// the palette holds the colour count's entries unless the pixel offset cuts
// it short; the rows start at the pixel offset, or right after the palette
// when the offset points into the headers.
struct BmpLayout {
    // ReadBmpPixels refuses a pixel whose index is not below this.
    int32_t paletteEntries = 0;
    int64_t dataStart = 0;  // stream position
};

BmpLayout layoutOf(const BmpHeader& h, int64_t fileStart) {
    BmpLayout l;
    int64_t paletteRel = kBmpFileHeaderSize + static_cast<int64_t>(h.infoSize);
    l.paletteEntries = h.bitCount <= 8 ? h.colorCount : 0;
    // With a 40-byte info header the palette begins at 54. For 8-bit pixels and 256 colours, a
    // pixel offset of 1078 leaves room for all 256 entries, while 118 leaves room for 16.
    if (h.pixelOffset >= paletteRel)
        l.paletteEntries = static_cast<int32_t>(std::min<int64_t>(l.paletteEntries, (h.pixelOffset - paletteRel) / 4));
    // An offset of 0 in the same file puts the rows behind the full palette, at 54 + 1024 = 1078.
    l.dataStart = fileStart + std::max<int64_t>(h.pixelOffset, paletteRel + 4 * int64_t{l.paletteEntries});
    return l;
}

// Reads the rows' data bytes; the padding after the last row may be missing.
bool readRow(Vxc_File& f, uint8_t* row, int64_t stride, int64_t dataBytes) {
    // Asks for the padded row but accepts the data alone: a 24-bit row 3 pixels wide has a stride
    // of 12 and needs 9 bytes.
    return f.read(row, 1, static_cast<int32_t>(stride), 1) >= dataBytes;
}

}  // namespace

// Absolute names are returned without a search; a relative name that cannot be resolved gives an
// empty string.
std::string BmpFileToRead(const char* name) {
    std::string file = name ? name : "";
    if (file.empty() || IsAbsoluteName(file)) return file;
    return ResolveFilePath(file) == 1 ? file : std::string();
}

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, rounded up to 3 words or
// 12 bytes.
int64_t BmpRowBytes(int64_t width, int32_t bitCount) { return (width * bitCount + 31) / 32 * 4; }

namespace {

int32_t readHeader(Vxc_File& f, BmpHeader& h) {
    if (!f.isOpen() || f.status() != 0) return VXE_SHORT_READ;
    int64_t start = f.tell();
    if (start < 0 || f.fileRemaining() <= 0) return VXE_SHORT_READ;
    uint8_t fh[kBmpFileHeaderSize];
    if (!readExact(f, fh, kBmpFileHeaderSize)) return VXE_SHORT_READ;
    if (fh[0] != 'B' || fh[1] != 'M') return VXE_BMP_FORMAT;
    uint8_t ih[kBmpInfoHeaderSize];
    if (!readExact(f, ih, kBmpInfoHeaderSize)) return VXE_SHORT_READ;
    h.fileSize = le32(fh + 2);
    h.pixelOffset = le32(fh + 10);
    h.infoSize = le32(ih);
    h.width = static_cast<int32_t>(le32(ih + 4));
    h.height = static_cast<int32_t>(le32(ih + 8));
    h.bitCount = le16(ih + 14);
    h.compression = le32(ih + 16);
    h.imageSize = le32(ih + 20);
    h.colorsUsed = le32(ih + 32);
    // Info headers longer than the basic one are accepted; their extra fields are skipped by the
    // seek below.
    if (h.infoSize < static_cast<uint32_t>(kBmpInfoHeaderSize) || h.infoSize > 0x10000 || !knownBitCount(h.bitCount))
        return VXE_BMP_FORMAT;
    if (h.bitCount < 24) {
        uint32_t addressable = 1u << h.bitCount;
        if (h.colorsUsed > addressable) return VXE_BMP_FORMAT;
        // A count of 0 in the file stands for the full palette, so a 4-bit picture gets 16
        // colours. A count above what the pixels can address was refused just before.
        h.colorCount = static_cast<int32_t>(h.colorsUsed ? h.colorsUsed : addressable);
    }
    h.paletteStart = start + kBmpFileHeaderSize + h.infoSize;
    // A negative height, which BMP uses for rows stored top to bottom, is refused here too, so
    // later code can rely on bottom-up rows.
    if (h.width <= 0 || h.height <= 0 || h.width > kBmpMaxSide || h.height > kBmpMaxSide) return VXE_IMAGE_SIZE;
    if (f.seek(h.paletteStart, SEEK_SET) < 0) return VXE_SEEK;
    return 0;
}

}  // namespace

int32_t ReadBmpHeader(Vxc_File& f, BmpHeader& h) {
    h = BmpHeader{};
    int32_t rc = readHeader(f, h);
    // Fields parsed before a failure are wiped, so a caller can tell from the size whether the
    // header was read; Vxi_GetBmpData depends on this.
    if (rc != 0) h = BmpHeader{};
    return rc;
}

int32_t CheckBmpPixels(Vxc_File& f, const BmpHeader& h, int64_t fileStart) {
    if (h.compression != 0) return VXE_BMP_COMPRESSED;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return VXE_IMAGE_FORMAT;
    const int64_t at = f.tell();
    if (at < 0) return VXE_SHORT_READ;
    // The current position plus what remains gives the file's end, wherever the stream stands at
    // the moment.
    const int64_t fileEnd = at + f.fileRemaining();
    const int64_t w = h.width, rows = h.height;
    // The last row counts without its padding, as readRow allows. A 24-bit picture of 3 x 2 pixels
    // with rows from 54 must reach 54 + 12 + 9 = 75.
    const int64_t lastRowEnd = layoutOf(h, fileStart).dataStart + (rows - 1) * BmpRowBytes(w, h.bitCount) +
                               (w * h.bitCount + 7) / 8;
    return fileEnd < lastRowEnd ? VXE_SHORT_READ : 0;
}

int32_t ReadBmpPixels(Vxc_File& f, BmpHeader& h, uint8_t* rgba, std::size_t bufferBytes) {
    // Taken before the header is read, because the layout is relative to the start of the picture.
    int64_t start = f.isOpen() ? f.tell() : -1;
    int32_t rc = ReadBmpHeader(f, h);
    if (rc == 0) rc = CheckBmpPixels(f, h, start);
    if (rc != 0) return rc;
    if (!rgba) return VXE_NOMEM;
    const int64_t w = h.width, hgt = h.height;
    // The buffer must hold 4 bytes per pixel. The header stays filled in on this failure, so the
    // caller can learn the size needed.
    if (static_cast<uint64_t>(w * hgt * 4) > bufferBytes) return VXE_IMAGE_SIZE;

    BmpLayout layout = layoutOf(h, start);
    uint8_t palette[256][4] = {};
    // The stream already stands at the palette after ReadBmpHeader, so no seek is needed.
    if (layout.paletteEntries > 0 && !readExact(f, palette, 4 * layout.paletteEntries)) return VXE_SHORT_READ;

    const int64_t stride = BmpRowBytes(w, h.bitCount);
    const int64_t dataBytes = (w * h.bitCount + 7) / 8;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[stride]);
    if (!row) return VXE_NOMEM;
    for (int64_t y = 0; y < hgt; ++y) {
        // The top row of the picture is the last one stored.
        if (f.seek(layout.dataStart + (hgt - 1 - y) * stride, SEEK_SET) < 0) return VXE_SEEK;
        if (!readRow(f, row.get(), stride, dataBytes)) return VXE_SHORT_READ;
        uint8_t* out = rgba + y * w * 4;
        for (int64_t x = 0; x < w; ++x, out += 4) {
            if (h.bitCount == 24) {
                // Stored as blue, green, red; the output wants red first.
                const uint8_t* p = row.get() + 3 * x;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            } else {
                int64_t bit = x * h.bitCount;
                // The leftmost pixel sits in the highest bits. For 4-bit pixels, x = 3 starts at
                // bit 12: byte 1 with shift 0, its low half. For 1-bit pixels, x = 0 has shift 7.
                int shift = 8 - h.bitCount - static_cast<int>(bit % 8);
                int index = (row[bit / 8] >> shift) & ((1 << h.bitCount) - 1);
                // An index beyond the stored palette ends the read with an error; pixels decoded
                // before it stay in the caller's buffer.
                if (index >= layout.paletteEntries) return VXE_BMP_FORMAT;
                out[0] = palette[index][2];
                out[1] = palette[index][1];
                out[2] = palette[index][0];
            }
            // The formats decoded here carry no transparency, so each pixel is made opaque.
            out[3] = 255;
        }
    }
    return 0;
}

// The fields add up to the 14 bytes of the file header, so the info header has to be written
// directly after it.
void WriteBmpFileHeader(Vxc_File& f, uint32_t fileSize, uint32_t pixelOffset) {
    f.writeBytes("BM", 2);
    f.writeInt32(static_cast<int32_t>(fileSize));
    f.writeInt32(0);  // two reserved words
    f.writeInt32(static_cast<int32_t>(pixelOffset));
}

// The order and widths of these writes are the file format: together they make the 40 bytes
// announced in the first field. The caller writes the palette next, if there is one.
void WriteBmpInfoHeader(Vxc_File& f, int32_t width, int32_t height, uint16_t bitCount, uint32_t imageSize,
                        uint32_t colorsUsed) {
    f.writeInt32(kBmpInfoHeaderSize);
    f.writeInt32(width);
    f.writeInt32(height);
    f.writeUInt16(1);  // planes
    f.writeUInt16(bitCount);
    f.writeInt32(0);   // uncompressed
    f.writeInt32(static_cast<int32_t>(imageSize));
    f.writeInt32(0);   // resolutions
    f.writeInt32(0);
    f.writeInt32(static_cast<int32_t>(colorsUsed));
    f.writeInt32(0);   // colours important
}

int32_t ThinBmpFile(const char* source, const char* destination, int32_t n) {
    if (n <= 0) return VXE_IMAGE_SIZE;
    Vxc_File src(source, "rb");
    if (!src.isOpen()) return VXE_CANNOT_OPEN;
    char magic[2] = {0, 0};
    // Tested ahead of ReadBmpHeader, so a file without the BM mark gives VXE_SHORT_READ here and
    // not VXE_BMP_FORMAT.
    if (!readExact(src, magic, 2) || magic[0] != 'B' || magic[1] != 'M') return VXE_SHORT_READ;
    if (src.seek(0, SEEK_SET) < 0) return VXE_SEEK;
    BmpHeader h;
    int32_t rc = ReadBmpHeader(src, h);
    if (rc == 0) rc = CheckBmpPixels(src, h, 0);
    if (rc != 0) return rc;
    if (h.bitCount != 8 && h.bitCount != 24) return VXE_IMAGE_FORMAT;

    const int64_t w = h.width, hgt = h.height;
    // Rounded up so that a partial block at the edge still gives a pixel: 10 columns thinned by 4
    // become 3.
    const int64_t w2 = (w + n - 1) / n, h2 = (hgt + n - 1) / n;
    const int64_t stride = BmpRowBytes(w, h.bitCount), stride2 = BmpRowBytes(w2, h.bitCount);
    const int64_t dataBytes = w * h.bitCount / 8;
    BmpLayout layout = layoutOf(h, 0);
    if (h.bitCount == 8 && layout.paletteEntries == 0) return VXE_BMP_FORMAT;
    uint8_t palette[256 * 4];
    if (layout.paletteEntries > 0 && !readExact(src, palette, 4 * layout.paletteEntries)) return VXE_SHORT_READ;
    if (src.seek(layout.dataStart, SEEK_SET) < 0) return VXE_SEEK;

    // Opened only after the source has passed its checks, so an unsuitable source does not touch
    // the destination.
    Vxc_File dst(destination, "wb");
    if (!dst.isOpen()) return VXE_CANNOT_OPEN;
    // The copy keeps the source's palette entries: with 256 of them the rows start at 14 + 40 +
    // 1024 = 1078.
    const uint32_t offset = kBmpFileHeaderSize + kBmpInfoHeaderSize + 4 * layout.paletteEntries;
    const uint32_t imageSize = static_cast<uint32_t>(stride2 * h2);
    WriteBmpFileHeader(dst, offset + imageSize, offset);
    WriteBmpInfoHeader(dst, static_cast<int32_t>(w2), static_cast<int32_t>(h2), h.bitCount, imageSize,
                       static_cast<uint32_t>(layout.paletteEntries));
    if (layout.paletteEntries > 0) dst.writeBytes(palette, 4 * layout.paletteEntries);

    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[stride]);
    // The trailing parentheses zero the buffer. The loops write only pixel bytes, so the padding
    // at the end of each row stays 0.
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[stride2]());
    std::unique_ptr<uint64_t[]> sums(new (std::nothrow) uint64_t[w2 * 3]);
    if (!row || !out || !sums) return VXE_NOMEM;
    // Blocks start at the first stored row (the bottom of the picture), so
    // the top row of the copy covers what is left over there.
    for (int64_t r = 0; r < h2; ++r) {
        // The last block may be lower: 10 rows thinned by 4 give blocks of 4, 4 and 2.
        const int64_t rows = std::min<int64_t>(n, hgt - r * n);
        if (h.bitCount == 8) {
            if (!readRow(src, row.get(), stride, dataBytes)) return VXE_SHORT_READ;
            // Palette indices cannot be averaged into a meaningful colour, so the first pixel of
            // the block's first stored row stands for the whole block.
            for (int64_t j = 0; j < w2; ++j) out[j] = row[j * n];
            // Steps over the block's remaining rows, so the next read starts at the next block.
            if (rows > 1 && src.seek((rows - 1) * stride, SEEK_CUR) < 0) return VXE_SEEK;
        } else {
            std::fill(sums.get(), sums.get() + w2 * 3, 0);
            for (int64_t k = 0; k < rows; ++k) {
                if (!readRow(src, row.get(), stride, dataBytes)) return VXE_SHORT_READ;
                // Integer division sends each source column to its block: with n = 4, columns 8
                // and 9 add to block 2.
                for (int64_t x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) sums[x / n * 3 + c] += row[x * 3 + c];
            }
            for (int64_t j = 0; j < w2; ++j) {
                // Divides by the pixels really summed: in a 10 x 10 picture thinned by 4, the
                // corner block has 2 x 2 pixels and is divided by 4, not 16.
                const int64_t cols = std::min<int64_t>(n, w - j * n);
                for (int c = 0; c < 3; ++c)
                    out[j * 3 + c] = static_cast<uint8_t>(sums[j * 3 + c] / static_cast<uint64_t>(cols * rows));
            }
        }
        dst.writeBytes(out.get(), static_cast<int32_t>(stride2));
    }
    src.close();
    // The writes above are not checked one by one; the result of closing the copy is what the
    // caller gets.
    return dst.close();
}

}  // namespace vx

using namespace vx;

// ---- exports -------------------------------------------------------------------

int32_t Vxi_GetBmpSize(const char* fileName, int32_t* width, int32_t* height, int32_t* bitCount, int32_t* fileSize) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (fileSize) *fileSize = 0;
    Vxc_File f(BmpFileToRead(fileName).c_str(), "rb");
    if (!f.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    uint8_t head[30];
    int32_t got = f.read(head, 1, 2, 1);
    if (got < 2) return ReturnError(VXE_SHORT_READ);
    if (head[0] != 'B' || head[1] != 'M') return ReturnError(VXE_NOT_BITMAP);
    // The stream reports a short read or a failed seek itself; its code
    // stays in the last-error word.
    int32_t size = 0, w = 0, hgt = 0;
    uint16_t bits = 0;
    // Reads the fields at their fixed places: file size at 2, width at 18, height at 22, bit count
    // at 28. They are returned as stored, without the range checks of ReadBmpHeader, so a height
    // may be negative.
    if (f.readInt32(size) != 0 || f.seek(18, SEEK_SET) < 0 || f.readInt32(w) != 0 || f.readInt32(hgt) != 0 ||
        f.seek(28, SEEK_SET) < 0 || f.readUInt16(bits) != 0)
        return f.status() ? f.status() : ReturnError(VXE_SHORT_READ);
    if (width) *width = w;
    if (height) *height = hgt;
    if (bitCount) *bitCount = bits;
    if (fileSize) *fileSize = size;
    return ReturnOk();
}

int32_t Vxi_GetBmpHeader(Vxc_File* stream, int16_t* width, int16_t* height, int16_t* bitCount,
                         int32_t* colorCount, int32_t* compression) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (bitCount) *bitCount = 0;
    if (colorCount) *colorCount = 0;
    if (compression) *compression = 0;
    // The results were zeroed first, so they are defined on each error return. On success the
    // stream is left at the palette.
    if (!stream) return ReturnError(VXE_SHORT_READ);
    BmpHeader h;
    int32_t rc = ReadBmpHeader(*stream, h);
    if (rc != 0) return ReturnError(rc);
    if (width) *width = static_cast<int16_t>(h.width);
    if (height) *height = static_cast<int16_t>(h.height);
    if (bitCount) *bitCount = static_cast<int16_t>(h.bitCount);
    if (colorCount) *colorCount = h.colorCount;
    if (compression) *compression = static_cast<int32_t>(h.compression);
    return ReturnOk();
}

int32_t Vxi_GetBmpData(Vxc_File* stream, int16_t* width, int16_t* height, uint8_t* pixels,
                       int32_t bufferBytes) {
    if (!stream) return ReturnError(VXE_SHORT_READ);
    BmpHeader h;
    // A negative buffer size counts as 0; converted directly, it would become a huge unsigned one.
    int32_t rc = ReadBmpPixels(*stream, h, pixels, bufferBytes > 0 ? static_cast<std::size_t>(bufferBytes) : 0);
    if (h.width > 0 && h.height > 0) {  // the header was read
        // The size is handed out even when reading the pixels failed, for example because the
        // buffer was too small.
        if (width) *width = static_cast<int16_t>(h.width);
        if (height) *height = static_cast<int16_t>(h.height);
    }
    if (rc != 0) return ReturnError(rc);
    return ReturnOk();
}

int32_t Vxi_ThinningBMP(const char* source, const char* destination, int16_t factor) {
    ErrorFileScope naming(source);
    // A factor of 0 or less is refused by ThinBmpFile before a file is opened.
    int32_t rc = ThinBmpFile(source, destination, factor);
    if (rc != 0) return ReturnError(rc);
    return ReturnOk();
}
