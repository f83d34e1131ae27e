// Copies the files of a list the engine wrote (Vxi_GetUsingFileList: a
// count line, then "%6d  %s" per file) into a folder.
#ifndef DOMORA2_CORE_UTL_COPY_FILES_H
#define DOMORA2_CORE_UTL_COPY_FILES_H

#include <QString>

#include <cstdint>

// Copies one file; the target is replaced only once the copy is whole
// (false leaves it as it was).
bool Utl_CopyFileWhole(const QString& source, const QString& target);

// Copies every listed file that exists into `folder` (a file that would be
// its own copy is left alone; each copy replaces its target only once it
// is whole). Missing files are named in one box at the end and do not stop
// the copy. 1; -1 when the list cannot be read or a copy fails.
int32_t Utl_CopyFiles(const QString& folder, const QString& listFile);

#endif
