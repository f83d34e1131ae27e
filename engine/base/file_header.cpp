/*
 * Builds the fixed-size text header from the current product row, tests whether bytes read from a
 * file can be one, and reads a file's leading bytes into a caller's buffer.
 */
#include "base/file_header.h"

#include <string_view>

#include "base/file.h"
#include "platform/cp932.h"
#include "base/settings_store.h"

namespace vx {

std::string FileHeaderText() {
    const ProductRow& row = RegCurrentProduct();
    std::string text = std::string(row.product) + " Version " + row.version;
    text.resize(Cp932FitLength(text, kFileHeaderSize));
    // Pads what the cut left: a 30-byte text gets 34 spaces.
    text.resize(kFileHeaderSize, ' ');
    return text;
}

bool IsFileHeader(const char* head) {
    const std::string_view text(head, kFileHeaderSize);
    for (char c : text) {
        // Plain char may be signed, and bytes from 0x80 up would then count as below 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return false;
    }
    return true;
}

int32_t ReadFilePrefix(const char* path, int32_t n, std::vector<char>& out) {
    out.clear();
    if (n <= 0) return 0;
    Vxc_File in(path, "rb");
    if (!in.isOpen()) return VXE_CANNOT_OPEN;
    if (in.fileRemaining() < n) return VXE_SEEK;
    out.resize(static_cast<std::size_t>(n));
    return in.readBytes(out.data(), n) < 0 ? VXE_SEEK : 0;
}

}  // namespace vx
