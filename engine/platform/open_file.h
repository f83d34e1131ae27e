// Opening files for reading without the risk of waiting for ever.
//
// A plain open() of a FIFO blocks until a writer comes, and a device may
// block or answer endlessly. Every reader of the engine opens through here:
// the file is opened with O_NONBLOCK (which never waits), checked with
// fstat, refused unless it is a regular file (a link to one is fine), and
// only then switched back to blocking reads. A refused file reads as one
// that is not there: errno is ENOENT for it.
#ifndef VX_PLATFORM_OPEN_FILE_H
#define VX_PLATFORM_OPEN_FILE_H

#include <cstdio>
#include <string>

namespace vx {

// A descriptor of a regular file opened read-only (close-on-exec), or -1.
int OpenRegularForReading(const char* nativePath);
inline int OpenRegularForReading(const std::string& nativePath) {
    return OpenRegularForReading(nativePath.c_str());
}

// The same as a C stream in `mode` ("r" or "rb"), or null.
std::FILE* FopenRegularForReading(const std::string& nativePath, const char* mode = "rb");

// The whole content of a regular file of at most maxBytes; false when it
// cannot be opened, read whole, or is larger.
bool ReadRegularFile(const std::string& nativePath, std::string& out, std::size_t maxBytes);

}  // namespace vx

#endif
