/*
 * Gives a test its own settings stores by pointing two environment variables into a temporary
 * folder, and puts the variables and the settings root back when the scope ends. Helpers run a
 * function in a child process and read or write whole files.
 */
#include "support/settings_env.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/settings_store.h"
#include "vxeng_api.h"

ScopedSettings::ScopedSettings() {
    // mkdtemp writes the chosen name over the Xs, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vxsettings-XXXXXX").string();
    dir = mkdtemp(tmpl.data()) ? tmpl : std::string();
    userDir = dir + "/user";
    machineDir = dir + "/machine";
    mkdir(machineDir.c_str(), 0700);
    // The flags tell an unset variable from one set to empty text, so the destructor knows whether
    // to set or unset it.
    if (const char* v = std::getenv("VXENG_USER_SETTINGS")) hadUser_ = true, oldUser_ = v;
    if (const char* v = std::getenv("VXENG_MACHINE_SETTINGS")) hadMachine_ = true, oldMachine_ = v;
    setenv("VXENG_USER_SETTINGS", userDir.c_str(), 1);
    setenv("VXENG_MACHINE_SETTINGS", machineDir.c_str(), 1);
    oldRoot_ = vx::RegGetRoot();
    Vxi_RegSetProductCode(6702);
    Vxi_RegSetDefaultRoot(1);
}

ScopedSettings::~ScopedSettings() {
    if (hadUser_) setenv("VXENG_USER_SETTINGS", oldUser_.c_str(), 1);
    else unsetenv("VXENG_USER_SETTINGS");
    if (hadMachine_) setenv("VXENG_MACHINE_SETTINGS", oldMachine_.c_str(), 1);
    else unsetenv("VXENG_MACHINE_SETTINGS");
    vx::RegSetRoot(oldRoot_);
    std::error_code ec;
    // The error_code form reports a filesystem error without throwing out of the destructor.
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

void ScopedSettings::writeMachineStore(const std::string& text) const {
    WriteFileBytes(machineDir + "/settings.txt", text);
}

// Replaces the whole machine store, including anything written to it before.
void ScopedSettings::setInstallFolder(const std::string& folder) const {
    writeMachineStore("[SoftWare\\Orvane\\Domora2\\Directories]\n\"ProgramDir\"=sz:\"" + folder + "\"\n");
}

int RunInChild(int (*body)(void*), void* arg) {
    pid_t pid = fork();
    // _exit skips the exit handlers and does not flush stdio buffers copied from the parent, which
    // would print their text twice. Only the low 8 bits of the result come back, so 256 reads as
    // 0.
    if (pid == 0) _exit(body(arg));
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
