/*
 * Reads text of a stored length into a fixed buffer, which is left as an empty string when the
 * length is zero or negative or the read fails.
 */
#include "scene/optional_record.h"

#include <string>

#include "platform/cp932.h"

namespace vx {

int32_t ReadBoundedText(Vxc_File& f, int32_t length, char* dest, int32_t size) {
    dest[0] = 0;
    if (length <= 0) return 0;
    // The length is checked before it sizes the allocation below.
    int32_t rc = f.checkCount(length, 1);
    if (rc != 0) return rc;
    std::string text(static_cast<std::size_t>(length), '\0');
    rc = f.readBytes(text.data(), length);
    if (rc != 0) return rc;
    Cp932CopyBounded(dest, text.c_str(), static_cast<std::size_t>(size));
    return 0;
}

int32_t ReadBoundedText(Vxc_File& f, char* dest, int32_t size) {
    int32_t length = 0;
    int32_t rc = f.readInt32(length);
    return rc != 0 ? rc : ReadBoundedText(f, length, dest, size);
}

}  // namespace vx
