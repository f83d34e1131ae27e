#include "base/install_dir.h"

#include "platform/cp932.h"
#include "platform/keytree.h"
#include "base/settings_store.h"

namespace vx {

bool FindInstallFolder(std::string& folder) {
    folder.clear();
    bool found = false;
    for (int32_t root = 0; root <= 1 && !found; ++root) {
        RegSetRoot(root);
        if (RegCheckProductKey("Directories") != 0) continue;
        uint32_t key = RegOpenProductKey("Directories");
        if (!key) continue;
        found = RegReadString(key, "ProgramDir", folder) || RegReadString(key, "InstallDir", folder);
        keytree::CloseKey(key);
    }
    if (!found) {
        folder.clear();
        // No folder in the store: an installed engine's own installation
        // folder (stored names are CP932, like the store's texts).
        const std::string installed = keytree::InstalledDataFolder();
        if (!installed.empty() && Utf8ToCp932(installed, folder)) found = true;
        else folder.clear();
    }
    RegSetRoot(1);  // callers of the settings store rely on the user root after a report
    return found;
}

std::string InstallFolderNativeOr(const std::string& installed) {
    std::string folder;
    if (FindInstallFolder(folder)) {
        std::string native = InstallPathToNative(folder);
        while (native.size() > 1 && native.back() == '/') native.pop_back();
        return native;
    }
    return installed;
}

std::string InstallFolderNative() { return InstallFolderNativeOr(keytree::InstalledDataFolder()); }

std::string InstallPathToNative(const std::string& stored) {
    std::string out;
    if (!Cp932ToUtf8(stored, out)) {
        // Not CP932 after all: keep the bytes, but still turn only real
        // separators (not trail bytes) into '/'.
        out = stored;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (Cp932IsLead(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) ++i;
            else if (out[i] == '\\') out[i] = '/';
        }
        return out;
    }
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace vx
