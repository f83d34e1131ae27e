#include "allocation_watch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_open{false};
std::atomic<std::size_t> g_ceiling{0};
std::atomic<std::size_t> g_largest{0};
std::atomic<bool> g_abort{false};

// Nullptr for a request above the ceiling of an open watch (or when memory
// is out); aborts instead when the watch says so.
void* Allocate(std::size_t size) {
    if (g_open.load(std::memory_order_relaxed)) {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
        }
        if (size > g_ceiling.load(std::memory_order_relaxed)) {
            if (g_abort.load()) {
                std::fprintf(stderr, "allocation of %zu bytes at once, more than the ceiling of %zu\n", size,
                             g_ceiling.load());
                std::abort();
            }
            return nullptr;
        }
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    void* p = Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

AllocationWatch::AllocationWatch(std::size_t ceiling, Over over) {
    g_ceiling = ceiling;
    g_abort = over == Over::Abort;
    g_largest = 0;
    g_open = true;
}

AllocationWatch::~AllocationWatch() { g_open = false; }

std::size_t AllocationWatch::largest() const { return g_largest.load(); }

void AllocationWatch::reset() { g_largest = 0; }

// The replacements. Every form that allocates or frees through the global
// operator is given, so that a sanitizer sees malloc paired with free.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
