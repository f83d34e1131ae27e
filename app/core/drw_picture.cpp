/*
 * Gets an area's picture from the engine as an image and turns images into bitmap files.
 * Drw_SavePersBmp joins the two halves: Drw_PersPicture draws the perspective area afresh and
 * copies it through Drw_CopyPicture, then Drw_WriteBmp24 builds the whole file in memory before it
 * is written. The copying needs a host window, because the area sizes come from it.
 */
#include "core/drw_picture.h"

#include <cerrno>

#include "core/app_state.h"
#include "core/drw_redraw.h"
#include "core/utl_write_target.h"
#include "vxeng_api.h"

namespace {

// Bitmap files store numbers low byte first, whatever the byte order of the machine: 54 goes out
// as 36 00.
void PutU16(QByteArray& b, uint32_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(QByteArray& b, uint32_t v) {
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}

}  // namespace

QImage Drw_CopyPicture(int area) {
    DrwAreaHost* host = Drw_Host();
    if (!host || area < 0 || area > 3) return {};
    const QSize s = host->areaSize(area);
    if (s.width() < 1 || s.height() < 1) return {};
    QImage rgba(s, QImage::Format_RGBA8888);
    // The engine fills one unbroken block of width x height pixels, so an image with padding at
    // its row ends would not fit.
    if (rgba.isNull() || rgba.bytesPerLine() != s.width() * 4) return {};
    VxArray pixels{4, s.width() * s.height(), rgba.bits()};
    if (Vxi_ReadPixels(area, 0, 0, s.width(), s.height(), &pixels) < 0) {
        // A window's frame is read before its swap: the area is drawn once
        // more with the engine keeping a copy of that frame.
        Vxi_KeepAreaPicture(area, 1);
        Drw_RedrawView(static_cast<int16_t>(area));
        const int32_t read = Vxi_ReadPixels(area, 0, 0, s.width(), s.height(), &pixels);
        Vxi_KeepAreaPicture(area, 0);
        if (read < 0) return {};
    }
    return rgba.convertToFormat(QImage::Format_RGB32);
}

bool Drw_WriteBmp24(const QImage& image, const QString& path) {
    if (image.isNull()) return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const uint32_t w = static_cast<uint32_t>(rgb.width()), h = static_cast<uint32_t>(rgb.height());
    // Each row is filled up to a multiple of 4 bytes: a width of 5 gives 15 bytes of colour and a
    // stride of 16.
    const uint32_t stride = (w * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * h;
    const uint32_t offset = 14 + 40;
    QByteArray b;
    b.reserve(static_cast<qsizetype>(offset + pixelBytes));
    b.append("BM", 2);
    PutU32(b, offset + pixelBytes);  // file size
    PutU32(b, 0);                    // reserved
    PutU32(b, offset);
    PutU32(b, 40);                   // information header
    PutU32(b, w);
    PutU32(b, h);                    // positive: bottom row first
    PutU16(b, 1);                    // planes
    PutU16(b, 24);
    PutU32(b, 0);                    // uncompressed
    PutU32(b, pixelBytes);
    PutU32(b, 3780);                 // 96 dots per inch
    PutU32(b, 3780);
    PutU32(b, 0);
    PutU32(b, 0);
    for (int y = static_cast<int>(h) - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (uint32_t x = 0; x < w; ++x) {
            b.append(static_cast<char>(qBlue(row[x])));
            b.append(static_cast<char>(qGreen(row[x])));
            b.append(static_cast<char>(qRed(row[x])));
        }
        for (uint32_t pad = w * 3; pad < stride; ++pad) b.append('\0');
    }
    const int error = Utl_WriteFileWhole(path, b);
    // Set last so that no later call changes it before the caller reads it.
    errno = error;
    return error == 0;
}

QImage Drw_PersPicture() {
    // The switch stays off until the copy is done, since Drw_CopyPicture may draw the area a
    // second time.
    const int16_t showAxes = g_drw.g_showAxes;
    g_drw.g_showAxes = 0;
    Drw_RedrawView(3);
    const QImage picture = Drw_ViewUsable(3) ? Drw_CopyPicture(3) : QImage();
    g_drw.g_showAxes = showAxes;
    return picture;
}

int32_t Drw_SavePersBmp(const QString& path) {
    const QImage picture = Drw_PersPicture();
    if (picture.isNull()) return -1801;
    return Drw_WriteBmp24(picture, path) ? 0 : -11;
}
