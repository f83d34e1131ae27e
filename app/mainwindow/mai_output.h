// The main window's output commands: the shown level as a VRML world with
// its textures, sounds and scripts beside it, the perspective area as a
// bitmap, a walk path played into a video, and the Help menu (manual and
// about box).
#ifndef DOMORA2_MAINWINDOW_MAI_OUTPUT_H
#define DOMORA2_MAINWINDOW_MAI_OUTPUT_H

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

#include "core/utl_failed_copies.h"
#include "core/utl_write_target.h"

class MainWindow;
namespace Plt {
class RunFolder;
}
class UtlEngineBoxesHeld;

// Registers / removes the handlers of "VrmlWrite" (and its menu item
// "VrmlWriteMenu"), "RayWriteMenu", "XFileWriteMenu", "ImageWriteMenu",
// "AVIOutputMenu", "HelpKeywordMenu" and "VersionInfoMenu".
void Mai_AttachOutput(MainWindow* window);
void Mai_DetachOutput();

// The VRML command.
void Mai_WriteVrmlFile();
// "Environment" "VRMLOutput" when stored, else the engine's option word.
int32_t Mai_GetVRMLOption();
// Copies the perspective background picture into `folder` in the VRML
// texture format (named "qvtex_bk" with `ascNames` non-zero); a picture that
// cannot be read or copied is added to `failed` (when given).
void Mai_CopyBackImage(const QString& folder, int32_t ascNames, UtlFailedCopies* failed = nullptr);

// The render-file command (RayWriteMenu): the shown level as a binary
// (".qvb") or text (".qva") file of the outside renderer, which starts
// afterwards when the dialog's switch asks for it.
void Mai_WriteRayFile();
// The DirectX command (XFileWriteMenu): the shown level as a text ".x" mesh.
void Mai_WriteXFile();

// The image command (ImageWriteMenu).
void Mai_WriteImageFile();
// The video command (AVIOutputMenu).
void Mai_WriteAviFile();
// The manual (HelpKeywordMenu) and the about box (VersionInfoMenu).
void Mai_OpenHelp();
void Mai_ShowVersionInfo();

// A chosen output target, checked as every file the user names is
// (Utl_CheckTarget), with the main window's boxes: Again when it was
// refused or the user declined to replace it (the dialog opens again).
UtlTarget Mai_CheckTarget(const QString& path);
// After an engine writer failed on the user's `file` (its boxes held by
// `held` meanwhile): the box naming the file and the cause the system gave;
// without one the engine's own words where it had any, else what the
// file's folder says.
void Mai_OutputFailed(const QString& file, UtlEngineBoxesHeld& held);

// The name of a file an engine writer makes beside the folder of images it
// puts next to the file (named after the file without its extension). A
// name the engine takes goes as it is (through an alias of a folder above
// it where needed); one it cannot take is written in a stand-in folder
// beside it (".vxdir-<process id>-XXXXXX", locked while this lives, which a
// later write into the folder sweeps when this run is killed on its way)
// under a name it can take, with its images in a folder there, and
// finish() then gives the file, and the images, their real places. The
// stand-in folder goes when this goes.
class MaiOutputName {
public:
    explicit MaiOutputName(const QString& target);
    ~MaiOutputName();
    MaiOutputName(const MaiOutputName&) = delete;
    MaiOutputName& operator=(const MaiOutputName&) = delete;

    bool ok() const { return ok_; }
    const char* c_str() const { return name_.constData(); }
    // After a successful write; false when the file could not be given its
    // name (the old file then stays as it was), with the system's reason in
    // `error`. An image that cannot be put beside the file is added to
    // `failed`; the others are put there all the same.
    bool finish(int& error, UtlFailedCopies& failed);

private:
    QString target_;
    std::unique_ptr<Plt::RunFolder> standIn_;  // null when the engine writes the target itself
    QString written_;                          // the file in the stand-in folder
    QByteArray name_;
    bool ok_ = false;
};

#endif
