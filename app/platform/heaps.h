// The allocator's heaps. A start makes some forty threads (the toolkit's
// painting pool, the engine's work pool, the software renderer's
// rasterisers, ...), and by default each thread that allocates gets a heap of
// its own: reserving and trimming one takes the process's memory-map lock,
// which every page fault of every thread also waits for, and the start
// faults in a lot. The threads share a few heaps instead.
#ifndef VX_APP_PLATFORM_HEAPS_H
#define VX_APP_PLATFORM_HEAPS_H

namespace Plt {

// The number of heaps: one per processor, at least eight.
int HeapLimit();
// Limits the allocator to HeapLimit() heaps. Call it before the process
// makes its first thread (the limit is fixed when the allocator first needs
// it).
void LimitHeaps();

}  // namespace Plt

#endif
