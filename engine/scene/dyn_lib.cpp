/*
 * Wraps dlopen, dlsym and dlclose around a stored copy of the library's name.
 */
#include "scene/dyn_lib.h"

#include <dlfcn.h>

#include <cstdlib>

#include "base/boundary.h"

Vxc_DynLib::Vxc_DynLib(const char* fileName) {
    setFileName(fileName);
    load();
}

Vxc_DynLib::~Vxc_DynLib() {
    std::free(m_fileName);
    if (m_module) dlclose(m_module);
}

void Vxc_DynLib::setFileName(const char* name) {
    if (!name) return;
    // Copied before the old name is freed, so a failed copy keeps the old name.
    char* copy = vx::StrDuplicate(name);
    if (!copy) return;
    std::free(m_fileName);
    m_fileName = copy;
}

int32_t Vxc_DynLib::load() {
    if (!m_fileName) return 0;
    // A library already open stays in use even after the name changes.
    if (!m_module) m_module = dlopen(m_fileName, RTLD_NOW | RTLD_LOCAL);
    return m_module ? 1 : 0;
}

void* Vxc_DynLib::getProc(const char* name) const {
    if (!m_module || !name) return nullptr;
    return dlsym(m_module, name);
}
