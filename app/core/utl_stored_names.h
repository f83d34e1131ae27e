// Names that files keep. A scene file keeps the names of its textures,
// sounds, background picture and linked files as CP932 text, where a
// backslash separates folders; a name that cannot be kept so is refused
// before anything changes, never written damaged.
#ifndef DOMORA2_CORE_UTL_STORED_NAMES_H
#define DOMORA2_CORE_UTL_STORED_NAMES_H

#include <QString>

class QWidget;

// The text of the refusal: the path and its first character a file cannot
// keep.
QString Utl_UnstorableNameText(const QString& path, const QString& character);

// True when a file can keep `path` as it is. Otherwise a box (over `owner`)
// names the path and the character, and the answer is false: the caller
// then leaves everything as it was.
bool Utl_CheckStoredName(QWidget* owner, const QString& path);

#endif
