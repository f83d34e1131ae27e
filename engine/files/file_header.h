// The 64-byte header that begins scene, parts and colour files (behind the
// optional thumbnail): "<product> Version <version>" of the current product
// row, padded with spaces, no terminator.
#ifndef VX_FILES_FILE_HEADER_H
#define VX_FILES_FILE_HEADER_H

#include <cstdint>
#include <string>

namespace vx {

constexpr int32_t kFileHeaderSize = 64;

// Exactly kFileHeaderSize bytes (a longer text is cut).
std::string FileHeaderText();

}  // namespace vx

#endif
