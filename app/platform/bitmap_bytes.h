// Pictures of BMP files read into memory, for previews. A bitmap is drawn
// only when the bytes hold all of it: a file cut short (or a bitmap whose
// size field says less than it holds) shows no picture, rather than one
// drawn partly from whatever the memory held.
#ifndef DOMORA2_PLATFORM_BITMAP_BYTES_H
#define DOMORA2_PLATFORM_BITMAP_BYTES_H

#include <QByteArray>
#include <QImage>

namespace Plt {

// The picture of the bitmap that `bytes` begin with; null when they do not
// hold its headers, its colour table and every row of it (for run-length
// code, the code up to its end), or when it is of a kind not read here.
// Pixels that run-length code leaves out are of the first colour.
QImage BitmapFromBytes(const QByteArray& bytes);

}  // namespace Plt

#endif
