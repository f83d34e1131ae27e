// Private settings roots for one test: a fresh temporary folder holding the
// user root and the machine root, set through the environment, and the
// product code of this program selected. Everything is put back at the end.
#ifndef VX_TESTS_SETTINGS_ENV_H
#define VX_TESTS_SETTINGS_ENV_H

#include <string>

class ScopedSettings {
public:
    ScopedSettings();
    ~ScopedSettings();
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

    // Writes the machine root's store file (UTF-8 text in the store format).
    void writeMachineStore(const std::string& text) const;
    // A machine store whose "Directories" names `folder` as "ProgramDir".
    void setInstallFolder(const std::string& folder) const;

    std::string dir;         // the temporary folder; free for the test's files
    std::string userDir;     // $VXENG_USER_SETTINGS
    std::string machineDir;  // $VXENG_MACHINE_SETTINGS

private:
    std::string oldUser_, oldMachine_;
    bool hadUser_ = false, hadMachine_ = false;
    int oldRoot_ = 0;
};

// Runs `body` in a child process and answers its exit status (0..255), or
// -1 when it did not exit normally.
int RunInChild(int (*body)(void*), void* arg);

// Whole contents of a file ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

#endif
