// Opening a file linked to a parts item, always after the user agrees: the
// program the user chose for its extension under "RunObject" (a desktop
// entry's id, or a program with options) gets the file in its argument
// list; without such a program the desktop's opener (xdg-open) shows it.
// Linked files are never executed themselves and no shell is involved.
#ifndef DOMORA2_CORE_UTL_RUN_OBJECT_H
#define DOMORA2_CORE_UTL_RUN_OBJECT_H

#include <QString>

// The extension with its dot ("" when the name has none after its first
// character).
QString Utl_ObjectExtension(const QString& path);
void Utl_RunObjectFile(const QString& path);

#endif
