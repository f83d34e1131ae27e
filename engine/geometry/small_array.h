// vx::SmallArray<T, N> - a growable array of plain values (trivially
// copyable T) that keeps up to N entries inside the object and only goes to
// the heap beyond that. Faces and outline lists are made by the thousand
// when a scene is loaded or rebuilt, most with a handful of vertices or
// contours: their arrays then cost no allocation at all.
//
// It offers the part of std::vector's interface that the geometry code
// uses (size, data, indexing, resize with zeroed new entries, assign from
// a range, swap, clear). resize and assign throw std::bad_alloc like
// std::vector, so vx::ResizeArray and vx::FitArray (growth.h) work on it.
#ifndef VX_GEOMETRY_SMALL_ARRAY_H
#define VX_GEOMETRY_SMALL_ARRAY_H

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vx {

template <class T, std::size_t N>
class SmallArray {
    static_assert(std::is_trivially_copyable_v<T>, "SmallArray holds plain values only");
    static_assert(N > 0, "SmallArray needs room inside");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    SmallArray() = default;
    SmallArray(const T* first, const T* last) { assign(first, last); }
    SmallArray(const SmallArray& o) { assign(o.begin(), o.end()); }
    SmallArray(SmallArray&& o) noexcept { take(o); }
    SmallArray& operator=(const SmallArray& o) {
        if (&o != this) assign(o.begin(), o.end());
        return *this;
    }
    SmallArray& operator=(SmallArray&& o) noexcept {
        if (&o != this) {
            release();
            take(o);
        }
        return *this;
    }
    ~SmallArray() { release(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Entries that fit without a new allocation.
    std::size_t capacity() const { return m_heap ? m_capacity : N; }
    T* data() { return m_heap ? m_heap : inlineData(); }
    const T* data() const { return m_heap ? m_heap : inlineData(); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }

    // New entries are zero (value-initialised); may throw std::bad_alloc.
    void resize(std::size_t n) {
        if (n > capacity()) grow(n);
        if (n > m_size) std::memset(static_cast<void*>(data() + m_size), 0, (n - m_size) * sizeof(T));
        m_size = n;
    }
    // Copies [first, last), which must not lie inside this array.
    void assign(const T* first, const T* last) {
        const std::size_t n = static_cast<std::size_t>(last - first);
        if (n > capacity()) {
            m_size = 0;
            grow(n);
        }
        if (n) std::memcpy(static_cast<void*>(data()), first, n * sizeof(T));
        m_size = n;
    }
    // Empties the array and gives heap memory back.
    void clear() {
        release();
        m_size = 0;
    }
    void swap(SmallArray& o) noexcept {
        SmallArray t(std::move(o));
        o = std::move(*this);
        *this = std::move(t);
    }

private:
    T* inlineData() { return reinterpret_cast<T*>(m_inline); }
    const T* inlineData() const { return reinterpret_cast<const T*>(m_inline); }

    void grow(std::size_t n) {
        T* p = static_cast<T*>(::operator new(n * sizeof(T)));  // throws std::bad_alloc
        if (m_size) std::memcpy(static_cast<void*>(p), data(), m_size * sizeof(T));
        if (m_heap) ::operator delete(m_heap);
        m_heap = p;
        m_capacity = n;
    }
    void release() {
        if (m_heap) ::operator delete(m_heap);
        m_heap = nullptr;
        m_capacity = 0;
    }
    // Takes o's content; o is left empty.
    void take(SmallArray& o) {
        m_size = o.m_size;
        if (o.m_heap) {
            m_heap = o.m_heap;
            m_capacity = o.m_capacity;
            o.m_heap = nullptr;
            o.m_capacity = 0;
        } else {
            // Without a heap block the size never exceeds N (said again for
            // the compiler's bounds checks).
            const std::size_t n = m_size < N ? m_size : N;
            if (n) std::memcpy(static_cast<void*>(inlineData()), o.inlineData(), n * sizeof(T));
        }
        o.m_size = 0;
    }

    T* m_heap = nullptr;  // null: the entries are inside
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;  // of m_heap
    alignas(T) unsigned char m_inline[N * sizeof(T)];
};

}  // namespace vx

#endif
