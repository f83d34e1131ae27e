// Opening a file linked to a parts item: the program the user chose for its
// extension under "RunObject" gets the file as its one argument; without
// such a program the desktop's opener shows it after the user agrees.
// Linked files are never executed themselves.
#ifndef DOMORA2_CORE_UTL_RUN_OBJECT_H
#define DOMORA2_CORE_UTL_RUN_OBJECT_H

#include <QString>

// The extension with its dot ("" when the name has none after its first
// character).
QString Utl_ObjectExtension(const QString& path);
void Utl_RunObjectFile(const QString& path);

#endif
