/*
 * Strings that carry their length in front of the bytes, and bounds-checked access to array
 * elements. A string pointer handed out points just past a 4-byte length, so VxStrFree and
 * VxStrLen work only on pointers from VxStrAlloc, or null.
 */
#include "platform/vxstr.h"

#include <cstdlib>
#include <cstring>

namespace vx {

char* VxStrAlloc(const char* bytes, std::size_t len) {
    if (!bytes) len = 0;
    // The limit is the largest int32_t, so Vxi_StringLength never returns a negative number.
    if (len > 0x7fffffffu) return nullptr;
    // Room for the length, the bytes and a closing zero: "abc" takes 4 + 3 + 1 = 8 bytes.
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + len + 1));
    if (!block) return nullptr;
    std::uint32_t n = static_cast<std::uint32_t>(len);
    std::memcpy(block, &n, sizeof n);
    if (len) std::memcpy(block + sizeof n, bytes, len);
    block[sizeof n + len] = 0;
    return reinterpret_cast<char*>(block + sizeof n);
}

void VxStrFree(char* str) {
    if (str) std::free(str - sizeof(std::uint32_t));
}

std::uint32_t VxStrLen(const char* str) {
    if (!str) return 0;
    std::uint32_t n;
    std::memcpy(&n, str - sizeof n, sizeof n);
    return n;
}

// The caller's element size must equal the array's own, or the offset and the copied length would
// not match its elements.
static bool arrayOk(const VxArray* arr, int32_t index, int32_t elemSize) {
    return arr && arr->data && index >= 0 && index < arr->count && arr->elemSize == elemSize &&
           elemSize > 0;
}

int32_t VxArrayGet(const VxArray* arr, int32_t index, void* out, int32_t elemSize) {
    if (!arrayOk(arr, index, elemSize)) return -3;
    std::memcpy(out, static_cast<const char*>(arr->data) + std::size_t(index) * elemSize, elemSize);
    return 0;
}

int32_t VxArrayPut(VxArray* arr, int32_t index, const void* in, int32_t elemSize) {
    if (!arrayOk(arr, index, elemSize)) return -3;
    std::memcpy(static_cast<char*>(arr->data) + std::size_t(index) * elemSize, in, elemSize);
    return 0;
}

int32_t VxArrayCount(const VxArray* arr) { return arr ? arr->count : 0; }

}  // namespace vx

extern "C" {

VXEXPORT void Vxi_FreeString(char* str) { vx::VxStrFree(str); }

VXEXPORT int32_t Vxi_StringLength(const char* str) {
    return static_cast<int32_t>(vx::VxStrLen(str));
}

}
