// The 64-byte header that begins scene, parts and colour files (behind the
// optional thumbnail): "<product> Version <version>" of the current product
// row, padded with spaces, no terminator.
#ifndef VX_FILES_FILE_HEADER_H
#define VX_FILES_FILE_HEADER_H

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

constexpr int32_t kFileHeaderSize = 64;

// Exactly kFileHeaderSize bytes (a longer text is cut).
std::string FileHeaderText();

// True when the kFileHeaderSize bytes at `head` can be such a header: text
// without a control character (writers of old layouts left it blank).
// Bytes of anything else read where a header belongs (a picture, random
// bytes) hold control characters.
bool IsFileHeader(const char* head);

// The first `n` bytes of an existing file (the thumbnail in front of the
// data of a scene, parts or colour file, which a writer keeps): 0, -11 when
// the file cannot be opened, -14 when it holds fewer bytes. Nothing is read
// for n = 0.
int32_t ReadFilePrefix(const char* path, int32_t n, std::vector<char>& out);

}  // namespace vx

#endif
