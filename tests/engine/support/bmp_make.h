// Small BMP files built byte by byte for tests: 24-bit true colour and 1-,
// 4- or 8-bit palette pictures, rows padded to 4 bytes and stored bottom up.
#ifndef VX_TEST_BMP_MAKE_H
#define VX_TEST_BMP_MAKE_H

#include <cstdint>
#include <string>
#include <vector>

// Colours are 0xRRGGBB; pixels are given top row first.
std::string MakeBmp24(int width, int height, const std::vector<uint32_t>& pixels);
// `palette` entries are stored (pixel offset 54 + 4 x entries); bits 1, 4 or 8.
std::string MakeBmpIndexed(int width, int height, int bits, const std::vector<uint32_t>& palette,
                           const std::vector<uint8_t>& indices, uint32_t compression = 0);
// The headers and the palette alone: what a header claims (any size) with
// `imageSize` in the information header.
std::string MakeBmpHead(int width, int height, int bits, const std::vector<uint32_t>& palette, uint32_t imageSize,
                        uint32_t compression = 0);
// A picture of one colour.
std::string MakeBmpFilled(int width, int height, uint32_t colour);

// Little-endian 16- and 32-bit values appended to a byte string.
void Put16(std::string& s, uint32_t v);
void Put32(std::string& s, uint32_t v);

#endif
