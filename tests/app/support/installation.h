// An installation of the program for a test that starts it as a user has
// it: the folders the machine store names, and what the program finds
// there.
#ifndef DOMORA2_TESTS_INSTALLATION_H
#define DOMORA2_TESTS_INSTALLATION_H

#include <QString>

class SettingsSandbox;

// Names `folder` in the machine store of `sandbox` as the folder the
// program is installed in, and the build's resources ($VX_RESOURCE_DIR,
// with the engine's message tables) as its program folder.
void WriteInstallation(SettingsSandbox& sandbox, const QString& folder);

// Puts the two sounds the program plays as it quits (close1.wav and
// close2.wav, empty) into the installation folder `folder`.
void WriteClosingSounds(const QString& folder);

#endif
