// Outside programs: run and wait (wizards, plug-ins, the renderer), opening
// a file linked to a parts item, and the readability test of a file.
#ifndef DOMORA2_CORE_PRC_PROCESS_H
#define DOMORA2_CORE_PRC_PROCESS_H

#include <QString>
#include <QStringList>

// Starts the program in the program folder with the arguments and waits for
// its end. True when it ran and ended; false when it could not start.
bool Prc_RunAndWait(const QString& program, const QStringList& arguments);
// Opens a linked file: with the program stored for its extension under
// "RunObject", else (after the user agrees) with the desktop's opener.
// Linked files are never executed themselves.
void Utl_RunObjectFile(const QString& path);
// True when the file can be opened for reading.
bool Prc_FileCanOpen(const QString& path);

#endif
