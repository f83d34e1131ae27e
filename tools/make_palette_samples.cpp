// Makes the sample library of the palette in resources/palette/: a chair
// parts file (a 64 x 64 thumbnail followed by the engine's parts data) and
// two texture images, named in Japanese (UTF-8 file names, CP932 names and
// comments inside the engine's files). Built and run by hand:
//   g++ -std=c++20 -Iengine tools/make_palette_samples.cpp build/engine/libvxeng.so -o /tmp/mps
//   /tmp/mps resources/palette
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vxeng_api.h"

namespace {

using Pixel = uint32_t;  // 0xRRGGBB

// UTF-8 text as the engine takes it (CP932).
std::string Sj(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == (iconv_t)-1) return {};
    std::string out(utf8.size() * 2 + 1, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* to = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != (size_t)-1;
    iconv_close(cd);
    if (!ok) return {};
    out.resize(out.size() - outLeft);
    return out;
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 24-bit bottom-up BMP of w x h pixels given top row first.
std::vector<uint8_t> Bmp(int w, int h, const std::vector<Pixel>& px) {
    const uint32_t row = uint32_t((w * 3 + 3) & ~3);
    const uint32_t size = 54 + row * uint32_t(h);
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, size);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, uint32_t(w));
    Put32(b, uint32_t(h));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, row * uint32_t(h));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        uint32_t n = 0;
        for (int x = 0; x < w; ++x, n += 3) {
            const Pixel p = px[size_t(y * w + x)];
            b.push_back(uint8_t(p));
            b.push_back(uint8_t(p >> 8));
            b.push_back(uint8_t(p >> 16));
        }
        for (; n < row; ++n) b.push_back(0);
    }
    return b;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void Fill(std::vector<Pixel>& px, int w, int x0, int y0, int x1, int y1, Pixel c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) px[size_t(y * w + x)] = c;
}

int32_t Box(int32_t model, float x, float y, float z, float sx, float sy, float sz) {
    const int32_t shape = Vxi_CreateShape(model, 2);
    const float loc[3] = {x, y, z}, rot[3] = {0, 0, 0}, size[3] = {sx, sy, sz};
    Vxi_SetShapeOffset(model, shape, loc, rot, size);
    return shape;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string root = argv[1];
    // Textures: a checker and a brick wall, 64 x 64.
    std::vector<Pixel> checker(64 * 64), brick(64 * 64, 0xB4503C);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) checker[size_t(y * 64 + x)] = ((x / 8 + y / 8) % 2) ? 0xF0F0F0 : 0x303040;
    for (int y = 0; y < 64; y += 16) {
        Fill(brick, 64, 0, y, 64, y + 2, 0xD8D0C0);
        const int shift = (y / 16) % 2 ? 16 : 0;
        for (int x = shift; x < 64; x += 32) Fill(brick, 64, x, y, x + 2, y + 16, 0xD8D0C0);
    }
    if (!Write(root + "/texture/市松模様.bmp", Bmp(64, 64, checker))) return 1;
    if (!Write(root + "/texture/れんが.bmp", Bmp(64, 64, brick))) return 1;

    // The chair: a thumbnail of its side view, then the parts data.
    std::vector<Pixel> thumb(64 * 64, 0xFFFFFF);
    const Pixel wood = 0x8C5A2B;
    Fill(thumb, 64, 16, 34, 48, 39, wood);  // seat
    Fill(thumb, 64, 42, 8, 47, 34, wood);   // back
    Fill(thumb, 64, 17, 39, 21, 58, wood);  // legs
    Fill(thumb, 64, 43, 39, 47, 58, wood);
    const std::vector<uint8_t> head = Bmp(64, 64, thumb);
    const std::string chair = root + "/parts/椅子.qvm";
    if (!Write(chair, head)) return 1;
    if (Vxi_Initialize() != 0) return 1;
    Vxi_SetUnit(0);  // millimetres
    const int32_t parts = Vxi_CreateChildParts(0);
    const int32_t model = Vxi_CreateModel();
    Vxi_AddModel(parts, model);
    Box(model, 0, 0, 430, 450, 450, 30);  // seat
    Box(model, 0, 210, 700, 450, 30, 520);  // back
    for (int i = 0; i < 4; ++i)
        Box(model, i % 2 ? 200 : -200, i / 2 ? 200 : -200, 215, 30, 30, 430);
    Vxi_SetPartsName(parts, Sj("椅子").c_str());
    const int32_t r = Vxi_SaveFile(parts, Sj(chair).c_str(), Sj("サンプルの椅子").c_str(), int32_t(head.size()), 0);
    Vxi_Terminate();
    return r == 0 ? 0 : 1;
}
