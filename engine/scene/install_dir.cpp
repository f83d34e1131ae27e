// Temporary: the settings store fills this in.
#include "scene/install_dir.h"

#include <cstdlib>

namespace vx {

bool FindInstallFolder(std::string& folder) {
    const char* env = std::getenv("VXENG_PROGRAM_DIR");
    folder = env ? env : VX_DEFAULT_RESOURCE_DIR;
    return true;
}

std::string InstallPathToNative(const std::string& stored) {
    std::string out = stored;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace vx
