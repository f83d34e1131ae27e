/*
 * Tests whether `unshare --mount` works by running `true` under it, and builds the command line
 * that sets up the mounts and then replaces the shell with the program.
 */
#include "support/no_temporary_folder.h"

#include <QProcess>

bool MountNamespaces() {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")});
    return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

QStringList WithoutTemporaryFolder() {
    // Private propagation keeps these mounts out of the parent namespace. The writable folder
    // comes last because it may lie inside one just made read-only. Exit codes 3 and 4 tell which
    // of the two steps failed, and the closing `sh` fills $0, so that the arguments appended after
    // it become "$@".
    return {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
            QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("for d in /tmp /var/tmp \"$VX_READ_ONLY\"; do "
                           "mount --rbind \"$d\" \"$d\" && mount -o remount,bind,ro \"$d\" || exit 3; done; "
                           "mount --rbind \"$VX_WRITABLE\" \"$VX_WRITABLE\" && "
                           "mount -o remount,bind,rw \"$VX_WRITABLE\" || exit 4; exec \"$@\""),
            QStringLiteral("sh")};
}
