// Stored file names and the paths of this system.
//
// The engine keeps file names in their stored form: CP932 bytes, '\' (or '/')
// separators, maybe a drive letter ("C:\lib\wood.bmp"). Before a name is
// opened it becomes a POSIX path: the text is decoded from CP932 to UTF-8,
// '\' becomes '/', a drive letter "X:" is dropped (the rest counts from the
// root), and every component that does not exist as written is matched
// without regard to case against the entries of its folder.
#ifndef VX_PLATFORM_PATH_H
#define VX_PLATFORM_PATH_H

#include <string>
#include <string_view>

namespace vx {

// True for '\' and '/'.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The lexical conversion only (no file-system access): CP932 to UTF-8 (bytes
// that do not decode are kept as they are), '\' to '/', drive letter dropped.
std::string StoredToPosix(std::string_view stored);

// StoredToPosix, then each component that does not exist as written is
// replaced by the one entry of its folder that matches it without case (the
// first in name order when several do). Components after the first one that
// matches nothing are kept as written, so a new file can be created.
std::string NativePath(std::string_view stored);

// True when `stored` names a regular file (or a link to one) we may read.
bool NativeFileExists(std::string_view stored);

// True when something of that name is there: a file, readable or not, a
// folder, a device (a link counts as what it leads to).
bool NativePathPresent(std::string_view stored);

}  // namespace vx

#endif
