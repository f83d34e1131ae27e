// vx::MapLargePages - memory taken straight from the system in pieces
// aligned to, and sized in, the processor's large pages (2 MiB), which the
// kernel is asked to back with large pages where it can.
//
// A load of a large file touches many megabytes that the process never
// touched before: the scene's blocks and the file's bytes. The kernel pays
// for the first touch of every page (a fault, a cleared page, an entry in
// the page table; on a virtual machine over ten microseconds a page), so
// memory handed out by 4 KiB pages costs a fresh process far more than the
// load's own work. Backed by large pages, the same memory
// costs a fault every 2 MiB. Where the kernel gives no large pages (they
// are turned off, or none is free) the memory works all the same, page by
// page.
//
// Under AddressSanitizer nothing is taken this way (null), so that the
// callers' blocks stay in the heap the sanitizer watches.
#ifndef VX_BASE_LARGE_PAGES_H
#define VX_BASE_LARGE_PAGES_H

#include <cstddef>

namespace vx {

constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// `bytes` rounded up to whole large pages.
constexpr std::size_t LargePagesFor(std::size_t bytes) {
    return (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
}

// LargePagesFor(bytes) of zeroed memory at an address aligned to a large
// page, or null (memory short, or a sanitizer build). Nothing is touched:
// the pages come as they are first used.
void* MapLargePages(std::size_t bytes) noexcept;
// Gives memory of MapLargePages(bytes) back to the system.
void UnmapLargePages(void* at, std::size_t bytes) noexcept;

}  // namespace vx

#endif
