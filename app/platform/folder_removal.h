// Removal of the program's own folders (work folders, stand-in folders,
// folders it unpacks into) with what is in them. Another file system may be
// mounted anywhere in such a folder, or as the folder itself (a bind mount
// of the user's data, a RAM disk): a removal never goes into a mount. A
// mount is told by the system's mount identity, not by the device number
// (a bind mount of the same file system shares that); where the identity
// cannot be told, the folder is not entered.
#ifndef DOMORA2_PLATFORM_FOLDER_REMOVAL_H
#define DOMORA2_PLATFORM_FOLDER_REMOVAL_H

#include <QString>

namespace Plt {

// Removes the folder `path` (a closing separator is allowed) and what is in
// it, depth first: files and symbolic links go (a link is never followed),
// folders are emptied in turn and go when empty. A folder on a mount other
// than that of the folder holding it, the named folder itself included, is
// not entered and stays, with the folders above it. A link or a file under
// the name is left alone, as is what cannot be removed. True when the
// folder is gone (or was never there).
bool RemoveFolderTree(const QString& path);

// The same for the folder `name` in the folder open as `parentFd`.
bool RemoveFolderTreeAt(int parentFd, const char* name);

}  // namespace Plt

#endif
