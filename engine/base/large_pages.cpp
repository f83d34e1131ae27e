#include "base/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace vx {

void* MapLargePages(std::size_t bytes) noexcept {
#if defined(VX_ADDRESS_SANITIZER)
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

namespace {

// The room kept for the next large file.
struct KeptRoom {
    std::mutex lock;
    char* at = nullptr;
    std::size_t bytes = 0;
};

KeptRoom& Kept() {
    // Never destroyed: a room kept at the end goes with the process.
    static KeptRoom* const kept = new KeptRoom;
    return *kept;
}

}  // namespace

bool ByteRoom::take(std::size_t size) noexcept {
    release();
    if (size >= kLeastMappedBytes) {
        const std::size_t bytes = LargePagesFor(size);
        char* at = nullptr;
        std::size_t have = 0;
        {
            KeptRoom& k = Kept();
            std::lock_guard<std::mutex> hold(k.lock);
            if (k.bytes >= bytes) {
                at = k.at;
                have = k.bytes;
                k.at = nullptr;
                k.bytes = 0;
            }
        }
        if (!at) {
            at = static_cast<char*>(MapLargePages(bytes));
            have = bytes;
        }
        if (at) {
            m_data = at;
            m_size = size;
            m_mapped = have;
            return true;
        }
    }
    m_data = new (std::nothrow) char[size > 0 ? size : 1];
    m_size = m_data ? size : 0;
    return m_data != nullptr;
}

void ByteRoom::release() noexcept {
    if (m_mapped) {
        char* drop = m_data;
        std::size_t dropBytes = m_mapped;
        if (m_mapped <= kKeptMostBytes) {
            KeptRoom& k = Kept();
            std::lock_guard<std::mutex> hold(k.lock);
            // The larger of the two rooms is kept.
            if (k.bytes < m_mapped) {
                drop = k.at;
                dropBytes = k.bytes;
                k.at = m_data;
                k.bytes = m_mapped;
            }
        }
        UnmapLargePages(drop, dropBytes);
    } else {
        delete[] m_data;
    }
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

}  // namespace vx
