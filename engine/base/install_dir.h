// Where the installation folder is found (settings store, machine root then
// user root) and how its stored names become paths on this system.
#ifndef VX_SCENE_INSTALL_DIR_H
#define VX_SCENE_INSTALL_DIR_H

#include <string>

namespace vx {

// Looks for "Directories"/"ProgramDir" (or "InstallDir") under the product
// key of the machine root, then of the user root, then takes the installation
// folder of an installed engine (keytree::InstalledDataFolder). Leaves the
// user root selected as the default root whatever it finds. Returns true
// when found.
bool FindInstallFolder(std::string& folder);

// Turns a stored (Windows-form, CP932) file name into a path to open here.
std::string InstallPathToNative(const std::string& stored);

// The installation folder as a path to open here (no closing '/'): the one
// FindInstallFolder finds, else the installation folder of an installed
// engine even where CP932 cannot hold its name (a copy installed below a
// home folder named "/home/zoë"); empty when there is none. Leaves the user
// root selected. InstallFolderNativeOr takes that installed folder as given
// (keytree::InstalledDataFolder for this engine).
std::string InstallFolderNative();
std::string InstallFolderNativeOr(const std::string& installed);

}  // namespace vx

#endif
