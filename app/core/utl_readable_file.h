// The box that says why a file the user named cannot be read.
#ifndef DOMORA2_CORE_UTL_READABLE_FILE_H
#define DOMORA2_CORE_UTL_READABLE_FILE_H

#include <QString>

class QWidget;

// The text that says why `path` cannot be read; empty when it can be.
QString Utl_UnreadableFileText(const QString& path);

// True when `path` is a file with something in it that this user may read.
// Otherwise a box (over `owner`) names the file and what is wrong with it
// (not there, a folder, a pipe or device, no permission, empty, a name that
// cannot be told apart), and the answer is false.
bool Utl_CheckReadableFile(QWidget* owner, const QString& path);

// The text that says why the picture `path` cannot become a texture: the
// file cannot be read (as above), it is no BMP picture, or it is damaged or
// cut short so that its pixels cannot be read; empty when it can be used.
// The picture is read quietly, through the engine's own reader.
QString Utl_UnreadableTextureText(const QString& path);

// As Utl_CheckReadableFile, for the picture of a texture.
bool Utl_CheckTextureImage(QWidget* owner, const QString& path);

// The text that says why the picture `path` cannot be the background
// picture: the file cannot be read (as above), it is no BMP picture, one of
// a kind the background does not take, or damaged or cut short; empty when
// it can be. The engine reads it as it would load it, quietly, and the
// background stays as it is.
QString Utl_UnreadableBackgroundText(const QString& path);

// The text that says why the file `path`, which the engine found to be no
// whole wave file, cannot be an action's sound: the file cannot be read (as
// above), it is no WAVE sound or one of a kind that cannot be played; else
// it is damaged or cut short.
QString Utl_UnreadableSoundText(const QString& path);

// As Utl_CheckReadableFile, for the background picture.
bool Utl_CheckBackgroundImage(QWidget* owner, const QString& path);

// After a load: the one box (over `owner`) that names each picture and
// sound the engine could not read (Vxi_GetUnreadImage), what it was for and
// what is wrong with it: a texture's picture or the background found but
// not readable, a background or an action's sound found nowhere or not to
// be opened, an action's sound found that is no whole wave file, and each
// picture or sound the file carried that could not be
// taken out of it (named by its carried name). The box says that the
// background and the sounds keep their names. Nothing when every file was
// read.
void Utl_ShowUnreadImages(QWidget* owner);

#endif
