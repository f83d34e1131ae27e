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

#endif
