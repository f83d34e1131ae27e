// Windows bitmap (BMP) files: reading the headers and the pixels of
// uncompressed 1-, 4-, 8- and 24-bit pictures, and writing the headers.
//
// Layout: a 14-byte file header ("BM", file size, two reserved words, pixel
// data offset), an information header of at least 40 bytes (size, width,
// height, planes, bit count, compression, image size, two resolutions,
// colours used, colours important), a palette of 4-byte entries (blue,
// green, red, reserved) for fewer than 24 bits, then the rows from the
// bottom of the picture to the top, each padded to a multiple of 4 bytes.
// Integers are little-endian.
#ifndef VX_RENDER_BMP_H
#define VX_RENDER_BMP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Vxc_File;

namespace vx {

enum : int32_t {
    VXE_NOT_BITMAP = -19,       // Vxi_GetBmpSize: no "BM" at the start
    VXE_BMP_FORMAT = -2200,     // not a bitmap, or headers and palette that do not hold together
    VXE_BMP_COMPRESSED = -2201, // compressed pixel data
    VXE_IMAGE_FORMAT = -2202,   // a bit count that is not read
    VXE_IMAGE_SIZE = -2203,     // width or height not positive or too large, or a buffer too small
};

constexpr int32_t kBmpFileHeaderSize = 14;
constexpr int32_t kBmpInfoHeaderSize = 40;
// Widths and heights are handed out as 16-bit values.
constexpr int32_t kBmpMaxSide = 32767;

struct BmpHeader {
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;   // from the start of the file
    uint32_t infoSize = 0;      // size of the information header
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t colorsUsed = 0;
    int32_t colorCount = 0;     // palette entries: colours used, or 2^bits when 0; 0 for 24 bits and more
    int64_t paletteStart = 0;   // stream position of the palette
};

// The file a picture named `name` (stored form) is read from: the name
// itself when it begins at the root or with a drive; any other from the
// first search folder that holds it (ResolveFilePath), never from the
// folder the process works in, where no save would find it. Empty when no
// search folder holds it.
std::string BmpFileToRead(const char* name);

// Bytes of one stored row: width x bits rounded up to whole bytes, then to
// a multiple of 4.
int64_t BmpRowBytes(int64_t width, int32_t bitCount);

// Reads both headers from the stream's current position and leaves the
// stream at the palette. 0; -12 when the stream failed, is at its end or
// ends inside the headers; -2200 without "BM", for an information header
// shorter than 40 bytes or a colour count beyond what the bits can
// address; -2203 when width or height is not positive or above 32767.
// Errors are not reported; the caller reports them.
int32_t ReadBmpHeader(Vxc_File& f, BmpHeader& h);

// Whether the pixels of a picture whose headers were read from `fileStart`
// can be read before anything is allocated for them: 0; -2201 compressed,
// -2202 a bit count other than 1, 4, 8 and 24, -12 when the file ends before
// the last row's data (its padding may be missing). The stream stays where
// it is.
int32_t CheckBmpPixels(Vxc_File& f, const BmpHeader& h, int64_t fileStart);

// Reads a whole picture (headers, palette, pixels) from the stream's current
// position into `rgba`: width x height pixels of red, green, blue, 255, top
// row first. `bufferBytes` is the room the buffer has. 0 or a negative code
// (not reported): those of ReadBmpHeader and CheckBmpPixels, -2203 a buffer
// too small, -2200 a pixel whose palette index lies beyond the palette.
int32_t ReadBmpPixels(Vxc_File& f, BmpHeader& h, uint8_t* rgba, std::size_t bufferBytes);

// Writes a 14-byte file header and a 40-byte information header
// (uncompressed, no resolutions, colours important 0).
void WriteBmpFileHeader(Vxc_File& f, uint32_t fileSize, uint32_t pixelOffset);
void WriteBmpInfoHeader(Vxc_File& f, int32_t width, int32_t height, uint16_t bitCount, uint32_t imageSize,
                        uint32_t colorsUsed);

// The reduced copy of Vxi_ThinningBMP: 0 or a negative code (not reported).
int32_t ThinBmpFile(const char* source, const char* destination, int32_t factor);

}  // namespace vx

#endif
