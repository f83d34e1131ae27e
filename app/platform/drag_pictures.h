// The pointers of drags from the palette, the file browser and the
// hierarchy tree: "DragQVM" (parts files and tree nodes), "DragBMP"
// (images) and "DragCOL" (colours), each as an arrow carrying a small
// pictogram of what is dragged. The forms ending in "2" add a plus sign:
// they show over a place that takes the drop.
#ifndef DOMORA2_PLATFORM_DRAG_PICTURES_H
#define DOMORA2_PLATFORM_DRAG_PICTURES_H

#include <QPixmap>
#include <QString>

class QDrag;

namespace Plt {

inline constexpr int kDragPictureSize = 32;

// The picture of a drag pointer file ("DragBMP2.ico"; folder and case do
// not matter); a null pixmap for any other name.
QPixmap DragPicture(const QString& file);

// Gives a drag its pointers: `outside` where nothing takes the drop,
// `over` (for the copy and move actions) where the drop is taken.
void SetDragPointers(QDrag* drag, const QString& outside, const QString& over);

}  // namespace Plt

#endif
