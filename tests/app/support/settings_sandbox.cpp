#include "support/settings_sandbox.h"

#include <QDir>
#include <QFile>

#include "vxeng_api.h"

namespace {
const char* const kVariables[] = {"VXENG_USER_SETTINGS", "VXENG_MACHINE_SETTINGS", "XDG_DATA_HOME"};
}

SettingsSandbox::SettingsSandbox() {
    for (const char* name : kVariables)
        if (qEnvironmentVariableIsSet(name)) saved_[name] = qgetenv(name);
    QDir(dir_.path()).mkpath(QStringLiteral("user"));
    QDir(dir_.path()).mkpath(QStringLiteral("machine"));
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    qputenv("VXENG_USER_SETTINGS", QFile::encodeName(dir_.path() + QStringLiteral("/user")));
    qputenv("VXENG_MACHINE_SETTINGS", QFile::encodeName(dir_.path() + QStringLiteral("/machine")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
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
    for (const auto& [key, lines] : keys) {
        text += QStringLiteral("[SoftWare\\Orvane\\Domora2\\") + key + QStringLiteral("]\n");
        for (const QString& line : lines) text += line + u'\n';
    }
    QFile file(dir_.path() + QStringLiteral("/machine/settings.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
}
