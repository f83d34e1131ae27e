/*
 * Prepares what an installed program finds: two folder entries in the sandbox's machine store, and
 * empty sound files on the disk.
 */
#include "support/installation.h"

#include <QDir>
#include <QFile>

#include "support/settings_sandbox.h"

void WriteInstallation(SettingsSandbox& sandbox, const QString& folder) {
    sandbox.WriteMachine({{QStringLiteral("Directories"),
                           {QStringLiteral("\"InstallDir\"=sz:\"%1\"").arg(folder),
                            QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
}

void WriteClosingSounds(const QString& folder) {
    // Opening for writing is enough to create the file; one already there is cut to nothing.
    for (const char* name : {"close1.wav", "close2.wav"})
        QFile(QDir(folder).filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
}
