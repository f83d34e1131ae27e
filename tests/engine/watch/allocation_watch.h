// A watch on the program's operator new, for showing that a reader sizes
// what it allocates by what a file holds rather than by what its header
// claims. The file that defines it replaces the global operator new and
// delete of every program it is linked into (malloc and free underneath);
// nothing changes while no watch is open.
#ifndef VX_TEST_ALLOCATION_WATCH_H
#define VX_TEST_ALLOCATION_WATCH_H

#include <cstddef>

class AllocationWatch {
public:
    enum class Over {
        Refuse,  // a request above the ceiling throws std::bad_alloc (nothrow: null)
        Abort,   // ... names its size on standard error and aborts the program
    };
    // Opens the watch (one at a time).
    AllocationWatch(std::size_t ceiling, Over over);
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // The largest single request seen since the watch opened (or reset).
    std::size_t largest() const;
    void reset();
};

#endif
