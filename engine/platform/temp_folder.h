// The folder for temporary files, one rule for the engine and its host:
// the first of $TMPDIR (when it is set and not empty), /tmp and /var/tmp
// that is a folder, whose name the engine can keep in a stored name (CP932
// holds every character of it, and it holds no backslash), where this user
// may make files, and whose disk has room for a file (a free block and a
// free file entry). A TMPDIR that is missing, read-only or full is passed
// over as the system's own folders are.
#ifndef VX_PLATFORM_TEMP_FOLDER_H
#define VX_PLATFORM_TEMP_FOLDER_H

#include <string>

namespace vx {

// The folder (absolute, without a closing '/', as this system names it);
// empty when none of them does, with the system's reason why the first one
// does not in `error` (when given; 0 when a folder is found).
std::string TemporaryFolder(int* error = nullptr);

}  // namespace vx

#endif
