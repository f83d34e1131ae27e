// Whether a file the user named can be read, and why not: looked at
// without reading it, so that a pipe (which would wait for a writer) or a
// device is never opened.
#ifndef DOMORA2_PLATFORM_READABLE_FILE_H
#define DOMORA2_PLATFORM_READABLE_FILE_H

#include <QString>

class QFile;

namespace vxb {

enum class FileFault {
    None,          // a regular file with something in it that may be read
    Missing,       // nothing of that name
    Folder,        // a folder
    NotRegular,    // a pipe, a socket or a device
    NoPermission,  // there, but this user may not read it (or its folder)
    Empty,         // a file of 0 bytes
    UnclearName,   // a name that is not UTF-8, read the same as another's
};

FileFault ReadableFileFault(const QString& path);

// Opens `file` on the regular file `path` for reading (by the bytes of its
// name, see LocalName); false when that fails or it is no regular file.
bool OpenRegularFile(QFile& file, const QString& path);

}  // namespace vxb

#endif
