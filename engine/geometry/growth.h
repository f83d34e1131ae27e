// Growth of the arrays of faces and point lists. Counts of these arrays are
// 16-bit in the engine's records and draw calls, so no array grows past
// 65535 entries: an append beyond that is refused with VXE_COUNT_LIMIT
// instead of wrapping the count.
#ifndef VX_GEOMETRY_GROWTH_H
#define VX_GEOMETRY_GROWTH_H

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "geometry/small_array.h"
#include "base/boundary.h"

namespace vx {

inline constexpr uint32_t kMax16 = 65535;

// The capacity that follows `capacity` when one more entry is needed: at
// least `step` more and at least half as much again (so long builds
// reallocate a logarithmic number of times), at most `limit`. 0 when the
// array is already at the limit.
inline uint32_t NextCapacity(uint32_t capacity, uint32_t step, uint32_t limit = kMax16) {
    if (capacity >= limit) return 0;
    uint64_t next = uint64_t(capacity) + step;
    uint64_t half = uint64_t(capacity) + capacity / 2;
    if (half > next) next = half;
    if (next > limit) next = limit;
    return static_cast<uint32_t>(next);
}

// Resizes v (a std::vector or a vx::SmallArray) to n entries (new entries
// zero); false after reporting -16.
template <class V>
bool ResizeArray(V& v, std::size_t n) {
    try {
        v.resize(n);
        return true;
    } catch (const std::bad_alloc&) {
        SetLastErrorCode(VXE_NOMEM);
        return false;
    } catch (const std::length_error&) {
        SetLastErrorCode(VXE_NOMEM);
        return false;
    }
}

// Fits v to exactly n entries (freeing the memory for n = 0); false after
// reporting -16 (v is then unchanged).
template <class T>
bool FitArray(std::vector<T>& v, std::size_t n) {
    if (n == 0) {
        std::vector<T>().swap(v);
        return true;
    }
    if (v.size() == n && v.capacity() == n) return true;
    try {
        std::vector<T> fitted(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
        fitted.resize(n);
        v.swap(fitted);
        return true;
    } catch (const std::bad_alloc&) {
        SetLastErrorCode(VXE_NOMEM);
        return false;
    }
}

// The same for an array with room inside: entries that fit there are kept
// there, more get a heap block of exactly n.
template <class T, std::size_t N>
bool FitArray(SmallArray<T, N>& v, std::size_t n) {
    if (n <= N ? v.capacity() == N : v.capacity() == n) {
        v.resize(std::min(n, v.size()));
        v.resize(n);
        return true;
    }
    try {
        SmallArray<T, N> fitted(v.begin(), v.begin() + std::min(n, v.size()));
        fitted.resize(n);
        v.swap(fitted);
        return true;
    } catch (const std::bad_alloc&) {
        SetLastErrorCode(VXE_NOMEM);
        return false;
    }
}

}  // namespace vx

#endif
