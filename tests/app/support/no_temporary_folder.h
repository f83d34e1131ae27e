// A process of a test without a temporary folder it can use: the test runs
// a half of itself in a mount namespace of its own where every temporary
// folder is read-only.
#ifndef DOMORA2_TESTS_NO_TEMPORARY_FOLDER_H
#define DOMORA2_TESTS_NO_TEMPORARY_FOLDER_H

#include <QStringList>

// Whether this test may make a mount namespace of its own (it needs root).
bool MountNamespaces();

// The command a half runs through so that no temporary folder can be used:
// in a mount namespace of its own, /tmp, /var/tmp and the folder in
// $VX_READ_ONLY are bound read-only onto themselves (what lies in them
// stays there to be read: the checkout and the build may lie below /tmp),
// and the folder in $VX_WRITABLE, wherever it lies, writable again. The
// program's path and its arguments follow it.
QStringList WithoutTemporaryFolder();

#endif
