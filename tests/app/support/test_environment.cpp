/*
 * Checks four environment variables and joins one phrase for each bad one into a single text.
 */
#include "support/test_environment.h"

#include <QFileInfo>
#include <QStringList>

QString TestEnvironmentProblems() {
    QStringList problems;
    struct Variable {
        const char* name;
        bool folder;  // must name an existing folder
    };
    const Variable variables[] = {
        {"VXENG_USER_SETTINGS", false}, {"XDG_CONFIG_HOME", false}, {"VX_TEST_DATA", true}, {"VX_RESOURCE_DIR", true}};
    for (const Variable& v : variables) {
        if (!qEnvironmentVariableIsSet(v.name)) {
            problems << QStringLiteral("%1 is not set").arg(QLatin1String(v.name));
            continue;
        }
        const QString value = qEnvironmentVariable(v.name);
        // Either character suggests that several settings ran together, as in
        // "/tmp/a;VX_TEST_DATA=/b". This is tested before the folder, so that such a text is
        // reported as what it is and not as a missing folder.
        if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('=')))
            problems << QStringLiteral("%1 holds more than its own value: %2").arg(QLatin1String(v.name), value);
        else if (v.folder && !QFileInfo(value).isDir())
            problems << QStringLiteral("%1 names no folder: %2").arg(QLatin1String(v.name), value);
    }
    return problems.join(QStringLiteral("; "));
}
