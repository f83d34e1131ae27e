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

// Defined in a build under the address sanitizer (GCC's macro, Clang's
// feature).
#if defined(__SANITIZE_ADDRESS__)
#define VX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_ADDRESS_SANITIZER 1
#endif
#endif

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

// Room for a file's bytes that are read into memory. Large files get memory
// of MapLargePages, and the largest room given back (up to kKeptMostBytes)
// is kept for the next one, as the heap keeps what is freed: loading the
// same scene again, or another one of no larger size, touches no new page.
// Small files, and every file when large pages cannot be mapped, get the
// heap.
class ByteRoom {
public:
    ByteRoom() = default;
    ~ByteRoom() { release(); }
    ByteRoom(const ByteRoom&) = delete;
    ByteRoom& operator=(const ByteRoom&) = delete;

    // Room for `size` bytes (its content undefined); false when memory is
    // short. Gives any room held before back first.
    bool take(std::size_t size) noexcept;
    void release() noexcept;

    char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Files of at least this many bytes are read into large pages.
    static constexpr std::size_t kLeastMappedBytes = std::size_t{1} << 20;
    // The largest room kept for the next file.
    static constexpr std::size_t kKeptMostBytes = std::size_t{64} << 20;

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;  // bytes of MapLargePages, or 0 for the heap
};

}  // namespace vx

#endif
