// Outside programs: run and wait (wizards, plug-ins, the renderer), and the
// readability test of a file. Linked files open through Utl_RunObjectFile
// (core/utl_run_object.h).
#ifndef DOMORA2_CORE_PRC_PROCESS_H
#define DOMORA2_CORE_PRC_PROCESS_H

#include <QString>
#include <QStringList>

// Starts the program in the program folder with the arguments and waits for
// its end. True when it ran and ended; false when it could not start.
bool Prc_RunAndWait(const QString& program, const QStringList& arguments);
// True when the file can be opened for reading.
bool Prc_FileCanOpen(const QString& path);

#endif
