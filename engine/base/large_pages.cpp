#include "base/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace vx {

void* MapLargePages(std::size_t bytes) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
    return nullptr;
#else
    bytes = LargePagesFor(bytes);
    if (bytes == 0) return nullptr;
    // Mapped one large page longer, and cut down to the aligned part.
    const std::size_t mapped = bytes + kLargePageBytes;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(p);
    char* at = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + kLargePageBytes - 1) &
                                       ~uintptr_t{kLargePageBytes - 1});
    if (at > start) ::munmap(start, static_cast<std::size_t>(at - start));
    if (char* end = at + bytes; end < start + mapped) ::munmap(end, static_cast<std::size_t>(start + mapped - end));
    // Only advice: without large pages the memory is used page by page.
    ::madvise(at, bytes, MADV_HUGEPAGE);
    return at;
#endif
}

void UnmapLargePages(void* at, std::size_t bytes) noexcept {
    if (at) ::munmap(at, LargePagesFor(bytes));
}

}  // namespace vx
