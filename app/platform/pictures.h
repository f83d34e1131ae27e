// The pictures the main window shows on tool buttons and status-bar panels.
// They are named by their file names in the program's picture folder
// ("save.bmp" enabled, "saved.bmp" disabled, ...); the pictograms are drawn
// here, each in an enabled and a disabled form.
#ifndef DOMORA2_PLATFORM_PICTURES_H
#define DOMORA2_PLATFORM_PICTURES_H

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace Plt {

inline constexpr int kPictureSize = 20;

// The picture of a file name (folder and case do not matter). An unknown
// name, and "null.bmp", give an empty (transparent) picture.
QPixmap LoadPicture(const QString& file);
// The icon of a picture: its own form, and the disabled form of the same
// pictogram for a disabled button.
QIcon LoadIcon(const QString& file);
// True when the file name is one of the pictures drawn here.
bool KnownPicture(const QString& file);
// The mouse pointer of a pointer file ("Zoomin.ico" ...): its pictogram
// with the hot spot in the middle; the arrow for a name not drawn here.
QCursor LoadPointer(const QString& file);
// Whether the named picture is a disabled form.
bool PictureIsDisabled(const QString& file);

}  // namespace Plt

#endif
