// vx::PoolAllocate / vx::PoolFree - small blocks for objects made and
// dropped by the thousand (a scene's primitives, as a file is read or the
// scene cleared), without the general heap's lock around each one.
//
// Blocks come in sizes of 16-byte steps up to 512 bytes, and above in
// eight steps per doubling up to kPoolMostBytes, cut from slabs of 64 KiB;
// each thread keeps a list of free blocks per size and the rest of its
// current slab, so a block costs a few instructions and no atomic
// operation. A freed block goes to the list of the thread that frees it, to
// be given out again by that thread: blocks that one thread makes and
// another frees, round after round, are taken by the freeing thread and
// handed over (scene/shape_build_batch.h), or the maker's slabs grow every
// round. Slabs stay with the process once made (kept on a list that tools
// for leaks see); they are cut from memory of large pages where the system
// gives it (base/large_pages.h), else taken from the general heap. Larger
// requests go to the general heap. A block must be freed with the size it
// was asked for.
#ifndef VX_BASE_BLOCK_POOL_H
#define VX_BASE_BLOCK_POOL_H

#include <cstddef>
#include <new>

namespace vx {

constexpr std::size_t kPoolMostBytes = 8192;

// A block of at least `size` bytes, aligned for any type of that size up to
// 16 bytes; null when memory is short.
void* PoolAllocate(std::size_t size) noexcept;
// Gives a block of PoolAllocate(size) back; null does nothing.
void PoolFree(void* block, std::size_t size) noexcept;
// Bytes of the slabs made so far (tests and benchmarks).
std::size_t PoolSlabBytes() noexcept;

// A base that gives a class (and the classes made from it, through a
// virtual destructor) its objects' memory from the pool, and the memory of
// arrays of them (their sizes, as the compiler passes them, include what it
// keeps in front of an array).
struct PooledObject {
    static void* operator new(std::size_t size) {
        if (void* p = PoolAllocate(size)) return p;
        throw std::bad_alloc();
    }
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return PoolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { PoolFree(p, size); }
    static void* operator new[](std::size_t size) {
        if (void* p = PoolAllocate(size)) return p;
        throw std::bad_alloc();
    }
    static void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return PoolAllocate(size); }
    static void operator delete[](void* p, std::size_t size) noexcept { PoolFree(p, size); }
};

}  // namespace vx

#endif
