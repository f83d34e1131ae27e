// A private settings store and data folder for one test: user root,
// machine root, $XDG_DATA_HOME and the desktop's data and configuration
// folders ($XDG_DATA_DIRS, $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS) in a temporary
// folder, the program's product code selected and the user root current.
// The environment is put back when the sandbox ends.
#ifndef DOMORA2_TESTS_SETTINGS_SANDBOX_H
#define DOMORA2_TESTS_SETTINGS_SANDBOX_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    // Writes the machine root's store: `keys` maps a key below the
    // program's folder ("VersionInfo") to lines of values
    // ("\"InstallDate\"=sz:\"2026/01/10\"").
    void WriteMachine(const std::map<QString, QStringList>& keys);
    QString path() const { return dir_.path(); }
    QString dataHome() const { return dir_.path() + QStringLiteral("/data"); }
    QString systemData() const { return dir_.path() + QStringLiteral("/system"); }
    QString configHome() const { return dir_.path() + QStringLiteral("/config"); }

private:
    QTemporaryDir dir_;
    std::map<QByteArray, QByteArray> saved_;
};

#endif
