/*
 * Points the environment of the test process at a temporary folder and puts the former values back
 * at the end. The constructor saves the variables, makes the folders and changes the environment
 * before it selects the product code and root in the engine. Saving and restoring both go by
 * kVariables, so a variable changed here has to be in that list.
 */
#include "support/settings_sandbox.h"

#include <QDir>
#include <QFile>

#include "vxeng_api.h"

namespace {
const char* const kVariables[] = {"VXENG_USER_SETTINGS", "VXENG_MACHINE_SETTINGS", "XDG_DATA_HOME",
                                  "XDG_DATA_DIRS",       "XDG_CONFIG_HOME",        "XDG_CONFIG_DIRS",
                                  "XDG_CURRENT_DESKTOP"};
}

SettingsSandbox::SettingsSandbox() {
    // Only variables that are set are stored. One missing from the map was unset before and is
    // unset again, while one set to empty text gets its empty text back.
    for (const char* name : kVariables)
        if (qEnvironmentVariableIsSet(name)) saved_[name] = qgetenv(name);
    QDir(dir_.path()).mkpath(QStringLiteral("user"));
    QDir(dir_.path()).mkpath(QStringLiteral("machine"));
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    QDir(dir_.path()).mkpath(QStringLiteral("system"));
    QDir(dir_.path()).mkpath(QStringLiteral("config"));
    QDir(dir_.path()).mkpath(QStringLiteral("xdg"));
    qputenv("VXENG_USER_SETTINGS", QFile::encodeName(dir_.path() + QStringLiteral("/user")));
    qputenv("VXENG_MACHINE_SETTINGS", QFile::encodeName(dir_.path() + QStringLiteral("/machine")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    // The desktop's applications and associations: empty until a test
    // writes its own.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(systemData()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir_.path() + QStringLiteral("/xdg")));
    qunsetenv("XDG_CURRENT_DESKTOP");
    Vxi_RegSetProductCode(6702);
    Vxi_RegSetDefaultRoot(1);
}

SettingsSandbox::~SettingsSandbox() {
    for (const char* name : kVariables) {
        auto it = saved_.find(name);
        if (it == saved_.end()) qunsetenv(name);
        else qputenv(name, it->second);
    }
}

void SettingsSandbox::WriteMachine(const std::map<QString, QStringList>& keys) {
    QString text;
    // Each key becomes a bracketed heading with its lines below it, in the map's sorted order. A
    // further call replaces the whole file.
    for (const auto& [key, lines] : keys) {
        text += QStringLiteral("[SoftWare\\Orvane\\Domora2\\") + key + QStringLiteral("]\n");
        for (const QString& line : lines) text += line + u'\n';
    }
    QFile file(dir_.path() + QStringLiteral("/machine/settings.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
}
