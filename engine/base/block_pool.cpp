#include "base/block_pool.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>

#include "base/large_pages.h"

#if defined(VX_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define VX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VX_POISON(p, n) ((void)(p), (void)(n))
#define VX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace vx {

namespace {

// Sizes in steps of 16 bytes up to kStepMostBytes; above, each doubling of
// the size in eight steps (a block is at most an eighth larger than asked).
constexpr std::size_t kGrain = 16;
constexpr std::size_t kStepMostBytes = 512;
constexpr std::size_t kSmallSizes = kStepMostBytes / kGrain;
constexpr std::size_t kStepsPerDoubling = 8;
static_assert(kPoolMostBytes == kStepMostBytes << 4);
constexpr std::size_t kSizes = kSmallSizes + 4 * kStepsPerDoubling;
constexpr std::size_t kSlabBytes = std::size_t{64} << 10;
// The slab's link to the one made before it, and room to keep its blocks
// aligned as the general heap aligns.
constexpr std::size_t kSlabHead = 16;

struct FreeBlock {
    FreeBlock* next;
};

struct Slab {
    Slab* next;
};

// Every slab ever made, newest first, and their bytes.
std::atomic<Slab*> g_slabs{nullptr};
std::atomic<std::size_t> g_slabBytes{0};

// A thread's free blocks and the uncut rest of its current slab, per size.
struct ThreadBlocks {
    FreeBlock* free[kSizes] = {};
    char* next[kSizes] = {};
    char* end[kSizes] = {};
    ThreadBlocks* older = nullptr;
};

// Every thread's, kept with the slabs (a thread's free blocks stay in the
// slabs when it ends).
std::atomic<ThreadBlocks*> g_threads{nullptr};

// The thread's own, reached without a call into the dynamic linker: a
// pointer is all the library adds to each thread's static storage.
__attribute__((tls_model("initial-exec"))) thread_local ThreadBlocks* t_blocks = nullptr;

// Slabs are cut from memory of large pages (base/large_pages.h), taken in
// pieces that double from one large page up to kMostPieceBytes: a load of
// many shapes then touches a fresh page every 2 MiB instead of every 4 KiB.
// Where no such memory comes, slabs come from the general heap.
constexpr std::size_t kMostPieceBytes = std::size_t{32} << 20;

struct SlabSource {
    std::mutex lock;
    char* next = nullptr;
    char* end = nullptr;
    std::size_t pieceBytes = kLargePageBytes;
    bool mapped = true;  // false once the system gave no such memory
};

char* NewSlab() {
    static SlabSource* const source = new SlabSource;  // never destroyed
    {
        SlabSource& s = *source;
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.next == s.end && s.mapped) {
            s.next = static_cast<char*>(MapLargePages(s.pieceBytes));
            s.end = s.next ? s.next + s.pieceBytes : nullptr;
            s.mapped = s.next != nullptr;
            if (s.pieceBytes < kMostPieceBytes) s.pieceBytes *= 2;
        }
        if (s.next != s.end) {
            char* slab = s.next;
            s.next += kSlabBytes;
            return slab;
        }
    }
    return static_cast<char*>(::operator new(kSlabBytes, std::nothrow));
}

ThreadBlocks* Blocks() {
    if (ThreadBlocks* t = t_blocks) return t;
    ThreadBlocks* t = new (std::nothrow) ThreadBlocks;
    if (!t) return nullptr;
    t->older = g_threads.load(std::memory_order_relaxed);
    while (!g_threads.compare_exchange_weak(t->older, t, std::memory_order_release, std::memory_order_relaxed)) {
    }
    t_blocks = t;
    return t;
}

std::size_t SizeIndex(std::size_t size) {
    if (size <= kStepMostBytes) return size == 0 ? 0 : (size - 1) / kGrain;
    // 513..1024 lie in doubling 0, 1025..2048 in doubling 1, ...
    const std::size_t doubling = static_cast<std::size_t>(std::bit_width(size - 1)) - 10;
    const std::size_t step = (kStepMostBytes / kStepsPerDoubling) << doubling;
    return kSmallSizes + doubling * kStepsPerDoubling + (size - 1 - (kStepMostBytes << doubling)) / step;
}

// The bytes of the blocks of size index k.
std::size_t SizeBytes(std::size_t k) {
    if (k < kSmallSizes) return (k + 1) * kGrain;
    const std::size_t doubling = (k - kSmallSizes) / kStepsPerDoubling;
    const std::size_t step = (kStepMostBytes / kStepsPerDoubling) << doubling;
    return (kStepMostBytes << doubling) + ((k - kSmallSizes) % kStepsPerDoubling + 1) * step;
}

}  // namespace

void* PoolAllocate(std::size_t size) noexcept {
    if (size > kPoolMostBytes) return ::operator new(size, std::nothrow);
    const std::size_t k = SizeIndex(size);
    const std::size_t bytes = SizeBytes(k);
    ThreadBlocks* blocks = Blocks();
    if (!blocks) return nullptr;
    ThreadBlocks& t = *blocks;
    if (FreeBlock* b = t.free[k]) {
        VX_UNPOISON(b, bytes);
        t.free[k] = b->next;
        // The next free block's link is read when that block is given out:
        // fetched now, a long list gone cold (the blocks of a cleared scene,
        // given out again as the next file is read) costs no wait for memory
        // at every block.
        if (b->next) __builtin_prefetch(b->next);
        return b;
    }
    if (static_cast<std::size_t>(t.end[k] - t.next[k]) < bytes) {
        char* s = NewSlab();
        if (!s) return nullptr;
        Slab* slab = reinterpret_cast<Slab*>(s);
        g_slabBytes.fetch_add(kSlabBytes, std::memory_order_relaxed);
        slab->next = g_slabs.load(std::memory_order_relaxed);
        while (!g_slabs.compare_exchange_weak(slab->next, slab, std::memory_order_release, std::memory_order_relaxed)) {
        }
        // The rest of the slab before (less than a block) stays unused.
        t.next[k] = s + kSlabHead;
        t.end[k] = s + kSlabBytes;
        VX_POISON(t.next[k], kSlabBytes - kSlabHead);
    }
    char* b = t.next[k];
    t.next[k] += bytes;
    VX_UNPOISON(b, bytes);
    return b;
}

void PoolFree(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size > kPoolMostBytes) {
        ::operator delete(block);
        return;
    }
    const std::size_t k = SizeIndex(size);
    ThreadBlocks* t = Blocks();
    if (!t) {
        // No room to note it: the block stays in its slab, unused.
        VX_POISON(block, SizeBytes(k));
        return;
    }
    FreeBlock* b = static_cast<FreeBlock*>(block);
    b->next = t->free[k];
    t->free[k] = b;
    VX_POISON(b, SizeBytes(k));
}

std::size_t PoolSlabBytes() noexcept { return g_slabBytes.load(std::memory_order_relaxed); }

}  // namespace vx
