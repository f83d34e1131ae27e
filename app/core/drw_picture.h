// Drawing areas as pictures: the frame the engine last drew for an area
// (read back from the engine, so that nothing lying over the area on screen
// gets into it), and the perspective area saved as a bitmap file.
#ifndef DOMORA2_CORE_DRW_PICTURE_H
#define DOMORA2_CORE_DRW_PICTURE_H

#include <QImage>
#include <QString>

#include <cstdint>

// The area's last frame at the area's size (format RGB32); a window area
// whose last frame the engine did not keep is drawn once more for it. A
// null image when the area has no frame or no size.
QImage Drw_CopyPicture(int area);
// Redraws the perspective area without titles and axis marks and gives its
// picture; a null image when there is no usable perspective area.
QImage Drw_PersPicture();
// That picture saved as a 24-bit bitmap file (replacing the file only when
// the whole picture was written). 0; -1801 no usable perspective area, -11
// the file cannot be written (errno says why).
int32_t Drw_SavePersBmp(const QString& path);
// Writes an image as an uncompressed 24-bit bitmap file, bottom row first;
// the file is replaced only once the picture is whole on the disk. False
// with the system's reason in errno.
bool Drw_WriteBmp24(const QImage& image, const QString& path);

#endif
