// Private folders of one run of the program in the system's temporary
// folder: "<prefix><process id>-XXXXXX" (mode 0700). The run keeps the folder
// itself locked (flock) for as long as it has it, so that a later start can
// tell the folder of a run that ended without removing it (killed, crashed,
// the machine switched off) from one in use, and sweep it away.
#ifndef DOMORA2_PLATFORM_RUN_FOLDER_H
#define DOMORA2_PLATFORM_RUN_FOLDER_H

#include <QString>

namespace Plt {

class RunFolder {
public:
    // Makes the folder in `base`; isValid() is false when it could not be
    // made, and error() tells the system's reason.
    RunFolder(const QString& base, const QString& prefix);
    // Removes the folder with what is in it.
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool isValid() const { return !path_.isEmpty(); }
    // The system's reason why the folder could not be made; 0 once it was.
    int error() const { return error_; }
    // True while the folder made here still stands under its name (not
    // removed by someone else, nor another folder put in its place).
    bool present() const;
    // Without a closing separator; empty when not valid.
    const QString& path() const { return path_; }
    // The folder and everything in it, depth first (RemoveFolderTree): a
    // symbolic link inside is removed, never followed, and no mount is
    // entered, inside the folder or as the folder itself. What cannot be
    // removed stays. The folder is given up either way.
    void remove();
    // Gives the folder up without touching what stands under its name (a
    // folder that is no longer the one made here).
    void abandon();
    // Makes the folder again under its name after it was removed from
    // under the run; false when the name is taken or cannot be made.
    bool makeAgain();

private:
    QString path_;
    int lock_ = -1;
    int error_ = 0;
};

// Removes the folders "<prefix><process id>-XXXXXX" in `base` that earlier
// runs of this user left behind: a real folder (not a link) owned by this
// user, whose process no longer runs and which no process holds locked. A
// folder of another user, of a run still going (under any process
// namespace), or of another name is left alone, and a folder goes as
// RemoveFolderTree removes one (no mount is entered). Returns how many went
// whole.
int SweepLeftRunFolders(const QString& base, const QString& prefix);

}  // namespace Plt

#endif
