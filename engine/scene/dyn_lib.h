// Loads a shared library at run time and finds routines in it.
#ifndef VX_SCENE_DYN_LIB_H
#define VX_SCENE_DYN_LIB_H

#include <cstdint>

class Vxc_DynLib {
public:
    Vxc_DynLib() = default;
    // Keeps a copy of the name and loads the library at once.
    explicit Vxc_DynLib(const char* fileName);
    // Frees the name, then releases the library when it was loaded.
    virtual ~Vxc_DynLib();
    Vxc_DynLib(const Vxc_DynLib&) = delete;
    Vxc_DynLib& operator=(const Vxc_DynLib&) = delete;

    // A null name is ignored; otherwise replaces the name kept.
    void setFileName(const char* name);
    // 0 when no name is set; loads the library once (a name with a '/' is a
    // path, otherwise the loader's search path is used); 1 when loaded.
    int32_t load();
    // The address of a routine of the loaded library, null when missing.
    void* getProc(const char* name) const;

private:
    char* m_fileName = nullptr;
    void* m_module = nullptr;
};

#endif
