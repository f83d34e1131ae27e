// Where the program is installed and which version: read from the settings
// store (machine root first, then the user root), cached for the run. Keeps
// a per-user record of the installation last seen, so that the user's own
// folder settings are dropped when a newer installation replaces it.
#ifndef DOMORA2_CORE_INSTALL_INFO_H
#define DOMORA2_CORE_INSTALL_INFO_H

#include <QString>
#include <cstdint>

class InstallInfoClass {
public:
    // Installation folder, ending with a folder separator.
    QString InstallDir();
    // Selects the program's folder of the settings store, then runs
    // InitUserDirInfo.
    void setProductCode(int32_t code);
    int32_t ForceRGBColor();          // 0 when missing
    void setForceRGBColor(int32_t value);
    int32_t GraphicLibrary();         // 2 when missing
    void setGraphicLibrary(int32_t value);
    QString ProgramDir();             // program folder, ending with a separator
    QString HelpDir();                // help folder, ending with a separator
    QString CurrentVersion();         // machine-wide version; empty when not installed so
    QString UserVersion();
    void setUserVersion(const QString& version);  // written in the current root
    void InitUserDirInfo();

    int32_t status() const { return status_; }  // of the last settings call

private:
    QString ReadCachedText(int32_t root, const char* key, const char* name, QString& cache);
    QString ReadFolder(const char* name, QString& cache);
    int32_t ReadEnvironment(const char* name, int32_t fallback);
    void WriteEnvironment(const char* name, int32_t value);

    QString programDir_, installDir_, helpDir_, currentVersion_, userVersion_;
    int32_t status_ = 0;
};

// The program's own resources folder (sample scenes, manual, action
// scripts, ret_code.dat), ending with a separator: "<exe dir>/../share/domora2"
// when the program runs from an installed prefix (the folder holds
// ret_code.dat), else the source tree's resources/ that the build was made
// from. The folders of InstallInfoClass fall back to it when the settings
// store names none; every part of the program finds its resources through
// those folders.
QString Inst_ResourceDir();
// The same rule for a program in `exeDir`.
QString Inst_ResourceDirFor(const QString& exeDir);

// True when `path` (a file or a folder, there or not) is the installation
// folder or lies below it: the program's own data (its resources folder and
// the installation, program and help folders of the settings), never a place
// for the user's files, whether or not it can be written. Links are
// followed; a folder that holds the home folder counts as none.
bool Inst_IsInstallPath(const QString& path);

// The program's one instance; the splash form sets its product code first.
extern InstallInfoClass g_installInfo;

// The product code of this program in the engine's table.
constexpr int32_t kProductCode = 6702;

// Gives the per-user version record the installed version when it has none.
void Cmd_InitUserVersion(InstallInfoClass& info = g_installInfo);

#endif
