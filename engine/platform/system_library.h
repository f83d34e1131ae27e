// Shared libraries of the system that the engine opens when it first needs
// them (X11 and GLX for windows, EGL for offscreen pictures, OpenGL and
// GLU, CUPS for paper sizes, libgd for GIF images, liblhasa for archives,
// ALSA for sounds), so that a program starts the engine at the cost of the
// engine alone and works on without a library whose service it does not
// use.
//
// Each user declares the functions it calls as a table:
//
//   #define VX_CUPS_CALLS(X) X(cupsGetNamedDest) X(cupsFreeDests)
//   VX_SYSTEM_CALLS(CupsCalls, Cups, "libcups.so.2", VX_CUPS_CALLS)
//   ...
//   if (const CupsCalls* cups = Cups()) cups->cupsFreeDests(1, dest);
//
// The table takes the system header's declarations (decltype), so every
// call is checked as a direct call would be.
#ifndef VX_PLATFORM_SYSTEM_LIBRARY_H
#define VX_PLATFORM_SYSTEM_LIBRARY_H

#include <dlfcn.h>

#include <string>

namespace vx {

// The library of that file name (its SONAME), opened once (RTLD_LOCAL) and
// never closed; null when it cannot be opened.
void* OpenSystemLibrary(const char* soname);
// Why the library could not be opened (the loader's text); empty when it
// was opened or not tried.
std::string SystemLibraryError(const char* soname);

// Sets `out` to the library's function `name`; false when it has none.
template <class F>
bool BindSymbol(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

}  // namespace vx

#define VX_CALL_FIELD(name) decltype(&::name) name = nullptr;
#define VX_CALL_BIND(name) bound = ::vx::BindSymbol(library, #name, calls.name) && bound;

// Defines the struct `Table` with one pointer per function of LIST, and
// `const Table* Function()`: the table bound at its first call, null (then
// and ever after) when the library or one of the functions is missing.
#define VX_SYSTEM_CALLS(Table, Function, soname, LIST)                   \
    struct Table {                                                       \
        LIST(VX_CALL_FIELD)                                              \
    };                                                                   \
    const Table* Function() {                                            \
        static const Table* const table = []() -> const Table* {         \
            static Table calls;                                          \
            void* library = ::vx::OpenSystemLibrary(soname);             \
            if (!library) return nullptr;                                \
            bool bound = true;                                           \
            LIST(VX_CALL_BIND)                                           \
            return bound ? &calls : nullptr;                             \
        }();                                                             \
        return table;                                                    \
    }

#endif
