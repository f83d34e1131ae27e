// Vxc_TexImage - a texture image decoded from an uncompressed 4-, 8- or
// 24-bit BMP file, with the GL texture object it was uploaded to.
//
// Two pixel layouts: paletted (one palette index per pixel, used while the
// image is kept as colour indices) and true colour (3 bytes red, green,
// blue per pixel, or 4 with alpha). Rows run from the top of the picture
// down, without padding. The index-to-colour maps give, for each palette
// entry, red, green and blue as fractions and alpha 1, or 0 for pure black
// (black is the transparent colour).
#ifndef VX_RENDER_TEX_IMAGE_H
#define VX_RENDER_TEX_IMAGE_H

#include <array>
#include <cstdint>
#include <vector>

class Vxc_TexImage {
public:
    static constexpr int32_t kMaxPalette = 256;

    // Decode the file (stored name form). loadPaletted keeps 4- and 8-bit
    // images as palette indices, loadTrueColour expands them to red, green,
    // blue; both decode 24-bit images to red, green, blue. 0, or a negative
    // code (not reported) with nothing loaded: -11 the file cannot be
    // opened, -12 it ends early, -2200 not a bitmap or damaged headers,
    // -2201 compressed, -2202 a bit count other than 4, 8 and 24, -2203 a
    // width or height outside 1..32767, -16 out of memory.
    int32_t loadPaletted(const char* fileName);
    int32_t loadTrueColour(const char* fileName);

    // Switches a true-colour image between red, green, blue and red, green,
    // blue, alpha (alpha 0 exactly at pure black pixels); a paletted image
    // only records the choice (its alpha map carries the transparency).
    // false (nothing changed) when memory runs out.
    bool setAlpha(bool withAlpha);

    bool loaded() const { return loaded_ != 0; }
    bool paletted() const { return paletted_ != 0; }
    bool hasAlpha() const { return hasAlpha_ != 0; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t bitCount() const { return bitCount_; }
    // 2^bits (16, 256, or 2^24 for 24-bit images).
    int32_t colorCount() const { return colorCount_; }
    // Bytes per pixel of the current layout: 1 paletted, 3 or 4 true colour.
    int32_t pixelBytes() const { return paletted_ ? 1 : (hasAlpha_ ? 4 : 3); }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // The file's palette entries (blue, green, red, reserved); empty when the
    // image holds no palette.
    const std::vector<uint8_t>& palette() const { return palette_; }
    // The 14-byte file header and 40-byte information header as read (image
    // size and colour count filled in when the file left them 0).
    const std::array<uint8_t, 14>& fileHeader() const { return fileHeader_; }
    const std::array<uint8_t, 40>& infoHeader() const { return infoHeader_; }

    // Copy the maps of the first min(colorCount, 256) palette entries.
    void buildMaps(float* red, float* green, float* blue) const;
    void alphaMap(float* alpha) const;
    // Number of map entries buildMaps and alphaMap copy.
    int32_t mapSize() const;

    uint32_t textureName() const { return textureName_; }
    // The generation of the perspective area's context the name was made in
    // (a name belongs to that context only).
    uint32_t textureGeneration() const { return textureGeneration_; }
    void setTextureName(uint32_t name, uint32_t generation) {
        textureName_ = name;
        textureGeneration_ = generation;
    }

private:
    int32_t load(const char* fileName, bool expand);

    std::array<uint8_t, 14> fileHeader_{};
    std::array<uint8_t, 40> infoHeader_{};
    std::vector<uint8_t> palette_;  // 1024 bytes while the image holds a palette
    std::vector<uint8_t> pixels_;
    int32_t paletted_ = 0;
    std::array<float, kMaxPalette> red_{}, blue_{}, green_{}, alpha_{};
    int32_t hasAlpha_ = 0;
    int32_t loaded_ = 0;
    uint32_t textureName_ = 0;  // 0: not uploaded
    uint32_t textureGeneration_ = 0;
    int32_t width_ = 0, height_ = 0, bitCount_ = 0, colorCount_ = 0;
};

#endif
