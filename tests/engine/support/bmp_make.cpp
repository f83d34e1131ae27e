/*
 * Builds BMP files as byte strings, appending each field lowest byte first. Headers writes the
 * 14-byte file header and the 40-byte information header, and the makers add a palette, if any,
 * then the pixel rows. Sizes are not checked, so the pixel or index vector must hold at least w *
 * h entries.
 */
#include "support/bmp_make.h"

void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

namespace {

std::string Headers(int w, int h, int bits, uint32_t entries, uint32_t imageSize, uint32_t compression) {
    // Both headers take 14 + 40 = 54 bytes and each palette entry 4, so 256 entries put the pixels
    // at 1078.
    const uint32_t offset = 54 + 4 * entries;
    std::string s = "BM";
    Put32(s, offset + imageSize);
    Put32(s, 0);
    Put32(s, offset);
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(w));
    Put32(s, static_cast<uint32_t>(h));
    Put16(s, 1);
    Put16(s, static_cast<uint32_t>(bits));
    Put32(s, compression);
    Put32(s, imageSize);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 0);  // colours used: by the bit count
    Put32(s, 0);
    return s;
}

}  // namespace

std::string MakeBmp24(int w, int h, const std::vector<uint32_t>& pixels) {
    // Rounds the row up to a multiple of 4 bytes: w = 5 needs 15 and gets 16, one of them padding.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string s = Headers(w, h, 24, 0, static_cast<uint32_t>(stride * h), 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            uint32_t c = pixels[static_cast<std::size_t>(y * w + x)];
            s += static_cast<char>(c & 0xFF);
            s += static_cast<char>((c >> 8) & 0xFF);
            s += static_cast<char>((c >> 16) & 0xFF);
        }
        s.append(static_cast<std::size_t>(stride - w * 3), '\0');
    }
    return s;
}

std::string MakeBmpHead(int w, int h, int bits, const std::vector<uint32_t>& palette, uint32_t imageSize,
                        uint32_t compression) {
    // The file size field counts imageSize bytes of pixels, although none are appended here.
    std::string s = Headers(w, h, bits, static_cast<uint32_t>(palette.size()), imageSize, compression);
    for (uint32_t c : palette) Put32(s, c);  // blue, green, red, 0
    return s;
}

std::string MakeBmpIndexed(int w, int h, int bits, const std::vector<uint32_t>& palette,
                           const std::vector<uint8_t>& indices, uint32_t compression) {
    // Rounds the row's bits up to whole 32-bit words: 9 pixels of 4 bits are 36 bits, so 8 bytes.
    const int stride = (w * bits + 31) / 32 * 4;
    std::string s = MakeBmpHead(w, h, bits, palette, static_cast<uint32_t>(stride * h), compression);
    for (int y = h - 1; y >= 0; --y) {
        std::string row(static_cast<std::size_t>(stride), '\0');
        for (int x = 0; x < w; ++x) {
            // Pixels fill each byte from its most significant bit.
            const uint8_t v = indices[static_cast<std::size_t>(y * w + x)];
            const int bit = x * bits;
            // With 4 bits, x = 3 starts at bit 12: byte 1, shift 0, the low half. An index must
            // fit in `bits`, or it would spill into the pixel before it.
            row[static_cast<std::size_t>(bit / 8)] |= static_cast<char>(v << (8 - bits - bit % 8));
        }
        s += row;
    }
    return s;
}

std::string MakeBmpFilled(int w, int h, uint32_t colour) {
    return MakeBmp24(w, h, std::vector<uint32_t>(static_cast<std::size_t>(w * h), colour));
}
