// Colour files (.qvc) and the thumbnail copier.
//
// Colour file layout (integers and floats 32-bit little-endian):
//   thumbnail   optional bitmap; the data begin at the offset the caller passes
//   header      64 bytes (base/file_header.h); a file without one is refused
//   version     10
//   colour      the 68-byte ColorValues record, field by field
//   name        length L (0 for none), L bytes without terminator
#include <cstring>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/file_header.h"
#include "render/color.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

constexpr int32_t kColorFileVersion = 10;
constexpr int32_t kMaxStoredColorName = 1024;  // longer names are damage
constexpr int32_t kCopyPiece = 64 * 1024;

void writeColorValues(Vxc_File& f, const ColorValues& v) {
    f.writeFloats(v.ambient, 3);
    f.writeFloats(v.diffuse, 3);
    f.writeFloats(v.specular, 3);
    f.writeFloats(v.emissive, 3);
    const float scalars[4] = {v.opacity, v.refraction, v.reflectance, v.shininess};
    f.writeFloats(scalars, 4);
    f.writeInt32(v.kind);
}

void readColorValues(Vxc_File& f, ColorValues& v) {
    f.readFloats(v.ambient, 3);
    f.readFloats(v.diffuse, 3);
    f.readFloats(v.specular, 3);
    f.readFloats(v.emissive, 3);
    float scalars[4] = {};
    f.readFloats(scalars, 4);
    f.readInt32(v.kind);
    v.opacity = scalars[0];
    v.refraction = scalars[1];
    v.reflectance = scalars[2];
    v.shininess = scalars[3];
}

}  // namespace

extern "C" {

int32_t Vxi_SaveColorFile(const char* fileName, int32_t offset, const ColorValues* values, const char* name) {
    if (!values) return ReturnError(VXE_BAD_POSITION);
    if (!fileName) return ReturnError(VXE_CANNOT_OPEN);
    if (offset < 0) return ReturnError(VXE_SEEK);
    // The data start exactly at the offset: the thumbnail in front is kept,
    // whatever followed it before is replaced.
    std::vector<char> thumbnail;
    if (int32_t r = ReadFilePrefix(fileName, offset, thumbnail); r < 0) return ReturnError(r);
    Vxc_Color colour;
    colour.set(*values, name);  // the name as the colour table keeps it

    Vxc_File f(fileName, "wb");
    if (!f.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    if (!thumbnail.empty()) f.writeBytes(thumbnail.data(), offset);
    std::string header = FileHeaderText();
    f.writeBytes(header.data(), kFileHeaderSize);
    f.writeInt32(kColorFileVersion);
    f.setVersion(kColorFileVersion);
    writeColorValues(f, colour.values);
    f.writeString(colour.name);
    if (f.status() < 0 || f.close() < 0) return ReturnError(VXE_SHORT_WRITE);
    return ReturnOk(0);
}

int32_t Vxi_LoadColorFile(const char* fileName, int32_t offset, ColorValues* values, char** name) {
    if (!values) return ReturnError(VXE_BAD_POSITION);
    Vxc_File f(fileName, "rb");
    if (!f.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    if (offset < 0) return ReturnError(VXE_SEEK);
    // A failed seek or read is reported by the stream itself: one report
    // per failed load.
    if (f.seek(offset, SEEK_SET) < 0) return VXE_SEEK;
    // Bytes of anything else where the header belongs (a file of zeros, a
    // picture read from its start) are no colour.
    char head[kFileHeaderSize];
    if (f.readBytes(head, kFileHeaderSize) < 0) return VXE_SHORT_READ;
    if (!IsFileHeader(head)) return ReturnError(VXE_NOT_COLOR_FILE);
    int32_t version = 0;
    f.readInt32(version);
    f.setVersion(version);
    ColorValues v{};
    readColorValues(f, v);
    std::string text;
    f.readString(text, kMaxStoredColorName);
    if (f.status() < 0) return f.status() == VXE_DAMAGED ? int32_t{VXE_DAMAGED} : int32_t{VXE_SHORT_READ};
    Vxc_Color colour;
    colour.set(v, text.c_str());
    *values = v;
    if (name) StrToCallerBstr(name, colour.name);
    return ReturnOk(0);
}

int32_t Vxi_SaveThumbnail(const char* bitmap, const char* target) {
    Vxc_File out(target, "wb");
    if (!out.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    Vxc_File in(bitmap, "rb");
    if (!in.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    // The bitmap's own file-size field says how much to copy.
    unsigned char head[6];
    if (in.readBytes(head, 6) < 0) return ReturnError(VXE_SHORT_READ);
    uint32_t size = static_cast<uint32_t>(head[2]) | static_cast<uint32_t>(head[3]) << 8 |
                    static_cast<uint32_t>(head[4]) << 16 | static_cast<uint32_t>(head[5]) << 24;
    if (size > static_cast<uint32_t>(in.fileRemaining() + 6)) return ReturnError(VXE_SHORT_READ);
    if (in.seek(0, SEEK_SET) < 0) return ReturnError(VXE_SEEK);
    std::vector<char> buf(kCopyPiece);
    for (uint32_t done = 0; done < size;) {
        int32_t k = static_cast<int32_t>(std::min<uint32_t>(kCopyPiece, size - done));
        if (in.readBytes(buf.data(), k) < 0) return ReturnError(VXE_SHORT_READ);
        if (out.writeBytes(buf.data(), k) < 0) return ReturnError(VXE_SHORT_WRITE);
        done += static_cast<uint32_t>(k);
    }
    if (out.close() < 0) return ReturnError(VXE_SHORT_WRITE);
    return ReturnOk(0);
}

}  // extern "C"
