// What the slot tables of the scene (parts and models) share: the slot count
// steps by a fixed amount up to a 16-bit limit, every column of the table
// grows together or not at all, and freed slots are reused from the lowest
// index up.
#ifndef VX_SCENE_SLOT_TABLE_H
#define VX_SCENE_SLOT_TABLE_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "base/boundary.h"

namespace vx {

// Grows a table of `size` slots by `step`: the owned objects' column (new
// slots empty), a second column (new slots `extraFill`) and the save numbers
// (new slots -1). The first new slot; -1 with -16 reported when the size
// would pass `maxSize` or memory runs out, every column as it was. The slot
// count steps by `step`; the columns' storage grows geometrically
// underneath, so filling a large table stays linear.
template <class Owned, class Extra>
int32_t GrowSlotTable(uint16_t& size, int32_t step, int32_t maxSize, std::vector<Owned>& owned,
                      std::vector<Extra>& extra, const Extra& extraFill, std::vector<int32_t>& numbers) {
    if (size + step > maxSize) {
        SetLastErrorCode(VXE_NOMEM);
        return -1;
    }
    std::size_t old = size, n = old + static_cast<std::size_t>(step);
    try {
        owned.resize(n);
        extra.resize(n, extraFill);
        numbers.resize(n, -1);
    } catch (const std::bad_alloc&) {
        owned.resize(old);
        extra.resize(old);
        numbers.resize(old);
        SetLastErrorCode(VXE_NOMEM);
        return -1;
    }
    int32_t first = size;
    size = static_cast<uint16_t>(n);
    return first;
}

// The lowest empty slot from `firstFree` up; -1 when every slot is taken
// (firstFree then moves to the end, where the next slot will grow).
template <class Owned>
int32_t FindFreeSlot(const std::vector<Owned>& owned, int32_t& firstFree, int32_t size) {
    for (int32_t i = firstFree; i < size; ++i)
        if (!owned[static_cast<std::size_t>(i)]) return i;
    firstFree = size;
    return -1;
}

}  // namespace vx

#endif
