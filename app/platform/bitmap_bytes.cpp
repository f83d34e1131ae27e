#include "platform/bitmap_bytes.h"

#include <QList>

#include <algorithm>
#include <cstdint>

namespace Plt {

namespace {

constexpr qint64 kFileHeader = 14;
// Sides beyond this are not drawn in a preview (and would overflow the
// sums below).
constexpr qint64 kLongestSide = 1 << 16;

enum Compression : uint32_t { kPlain = 0, kRunLength8 = 1, kRunLength4 = 2, kBitFields = 3 };

uint32_t Le16(const uchar* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uchar* p) { return Le16(p) | Le16(p + 2) << 16; }

// Decodes the run-length code of a 4- or 8-bit bitmap from `at` into
// `image` (indexed, bottom row first, as stored); false when the code runs
// past `size` before it ends.
bool DecodeRunLength(const uchar* p, qint64 at, qint64 size, int bits, QImage& image) {
    const int w = image.width(), h = image.height();
    image.fill(0);
    qint64 x = 0, y = 0;  // y from the bottom row
    const auto put = [&](uint32_t index) {
        if (x < w && y < h) image.scanLine(int(h - 1 - y))[x] = uchar(index);
        ++x;
    };
    while (y < h) {
        if (at + 2 > size) return false;
        const uint32_t count = p[at], value = p[at + 1];
        at += 2;
        if (count > 0) {  // a run of one value (two alternating nibbles)
            for (uint32_t i = 0; i < count; ++i) put(bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
        } else if (value == 0) {  // end of the row
            x = 0;
            ++y;
        } else if (value == 1) {  // end of the picture
            return true;
        } else if (value == 2) {  // a jump right and up
            if (at + 2 > size) return false;
            x += p[at];
            y += p[at + 1];
            at += 2;
        } else {  // `value` pixels as they are, padded to a whole word
            const qint64 bytes = bits == 8 ? value : (value + 1) / 2;
            const qint64 padded = (bytes + 1) / 2 * 2;
            if (at + padded > size) return false;
            for (uint32_t i = 0; i < value; ++i)
                put(bits == 8 ? p[at + i] : (i % 2 == 0 ? p[at + i / 2] >> 4 : p[at + i / 2] & 15));
            at += padded;
        }
    }
    return true;
}

}  // namespace

QImage BitmapFromBytes(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < kFileHeader + 4 || p[0] != 'B' || p[1] != 'M') return {};
    const qint64 offset = Le32(p + 10);
    const qint64 infoSize = Le32(p + 14);
    if (size < kFileHeader + infoSize) return {};
    qint64 width = 0, height = 0;
    uint32_t bits = 0, compression = kPlain, colours = 0;
    int entryBytes = 4;
    if (infoSize == 12) {  // the old header: 16-bit sides, colours of three bytes
        width = Le16(p + 18);
        height = int16_t(Le16(p + 20));
        bits = Le16(p + 24);
        entryBytes = 3;
    } else if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        width = int32_t(Le32(p + 18));
        height = int32_t(Le32(p + 22));
        bits = Le16(p + 28);
        compression = Le32(p + 30);
        colours = Le32(p + 46);
    } else {
        return {};
    }
    const bool runLength = compression == kRunLength8 || compression == kRunLength4;
    if (runLength && height < 0) return {};  // run-length code is stored bottom up
    height = std::abs(height);
    if (width <= 0 || height <= 0 || width > kLongestSide || height > kLongestSide) return {};
    if (!(compression == kPlain || (compression == kRunLength8 && bits == 8) ||
          (compression == kRunLength4 && bits == 4) || (compression == kBitFields && (bits == 16 || bits == 32))))
        return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};

    // The headers (with the colour masks after a short one), then the
    // colour table; the rows begin at the offset the file header gives, or
    // right after the table when that points into it.
    qint64 tableStart = kFileHeader + infoSize + (compression == kBitFields && infoSize < 108 ? 12 : 0);
    qint64 entries = 0;
    if (bits <= 8) {
        entries = colours != 0 ? colours : qint64(1) << bits;
        if (entries > 256) return {};
    }
    const qint64 tableEnd = tableStart + entries * entryBytes;
    const qint64 dataStart = std::max(offset, tableEnd);
    if (size < tableEnd) return {};

    if (!runLength) {
        const qint64 stride = (width * bits + 31) / 32 * 4;
        if (size < dataStart + height * stride) return {};
        return QImage::fromData(bytes, "BMP");
    }

    // Run-length code is read here: every pixel it leaves out is the first
    // colour, and it must end within the bytes. As large a picture as the
    // image readers take at most.
    if (width * height > qint64(256) << 20) return {};
    QImage image(int(width), int(height), QImage::Format_Indexed8);
    if (image.isNull()) return {};
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (qint64 i = 0; i < entries; ++i) {
        const uchar* c = p + tableStart + i * entryBytes;
        table[i] = qRgb(c[2], c[1], c[0]);
    }
    image.setColorTable(table);
    if (!DecodeRunLength(p, dataStart, size, int(bits), image)) return {};
    return image;
}

}  // namespace Plt
