/*
 * Keeps one table of libraries opened by name, guarded by a mutex, with the handle or the loader's
 * error text for each.
 */
#include "platform/system_library.h"

#include <map>
#include <mutex>
#include <string>

namespace vx {

namespace {

struct Opened {
    void* library = nullptr;
    std::string error;
};

std::mutex g_lock;
std::map<std::string, Opened>& Libraries() {
    static std::map<std::string, Opened> opened;
    return opened;
}

}  // namespace

void* OpenSystemLibrary(const char* soname) {
    std::lock_guard<std::mutex> hold(g_lock);
    // A failed opening keeps its entry too, so a later call returns null without trying again and
    // SystemLibraryError can still tell the reason.
    auto [it, added] = Libraries().try_emplace(soname);
    if (added) {
        it->second.library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!it->second.library) {
            const char* why = dlerror();
            it->second.error = why ? why : soname;
        }
    }
    return it->second.library;
}

std::string SystemLibraryError(const char* soname) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Libraries().find(soname);
    return it == Libraries().end() ? std::string() : it->second.error;
}

}  // namespace vx
