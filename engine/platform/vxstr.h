// Text and array hand-over at the library boundary.
#ifndef VX_PLATFORM_VXSTR_H
#define VX_PLATFORM_VXSTR_H

#include <cstddef>
#include <cstdint>

#include "vxeng_api.h"

namespace vx {

// Allocates a VxStr holding `len` bytes of `bytes` (null gives an empty
// string). The result points at the first byte; a 32-bit length precedes it
// and a terminator follows. Returns null when memory runs out.
char* VxStrAlloc(const char* bytes, std::size_t len);
void  VxStrFree(char* str);
std::uint32_t VxStrLen(const char* str);

// Element access of a caller-owned array: 0, or -3 for a bad position or an
// element size that does not match.
int32_t VxArrayGet(const VxArray* arr, int32_t index, void* out, int32_t elemSize);
int32_t VxArrayPut(VxArray* arr, int32_t index, const void* in, int32_t elemSize);
int32_t VxArrayCount(const VxArray* arr);

}  // namespace vx

#endif
