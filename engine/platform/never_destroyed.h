#pragma once

#include <new>
#include <utility>

namespace vx {

// Holds a static object that is built and never destroyed. The holder's own
// destructor is trivial, so nothing is registered to run when the process
// ends: tables that only own memory leave it to the kernel, and quitting
// with a large scene does not walk every node to free it.
//
// At namespace scope the object is built while the library loads, by the
// inlined constructor alone; as a function-local static it is built on first
// use. Pair it with a reference to keep a global's name and syntax:
//
//     namespace { NeverDestroyed<Vxc_Table> s_table; }
//     Vxc_Table& g_table = *s_table;
template <class T>
class NeverDestroyed {
public:
    template <class... Args>
    explicit NeverDestroyed(Args&&... args) {
        ::new (static_cast<void*>(m_bytes)) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(m_bytes)); }
    T& operator*() { return get(); }
    T* operator->() { return &get(); }

private:
    alignas(T) unsigned char m_bytes[sizeof(T)];
};

}  // namespace vx
