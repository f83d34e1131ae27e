// What the file dialogs, the folder dialogs and the thumbnail browser share:
// their module state (last folders, save format, browser flag), path and
// name helpers, and the drive, folder and file lists they are built from.
// Folders are POSIX paths; a "drive" is the root of a mounted volume.
#ifndef DOMORA2_DIALOGS_FDL_COMMON_H
#define DOMORA2_DIALOGS_FDL_COMMON_H

#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QLabel;
class QWidget;

struct FdlGlobals {
    QString g_lastSceneDrive, g_lastSceneFolder;  // last scene-file folder (also in the settings)
    QString g_lastImageDrive, g_lastImageFolder;  // last image folder (this run only)
    int16_t g_saveFormatVersion = 0;  // 10 current scene format, 8 the old one, 0 before the first save
    int16_t g_fileBrowserOpen = 0;    // -1 while the thumbnail browser is loaded
};
extern FdlGlobals g_fdl;

// Steps of the main window that the browser calls; an empty slot leaves
// the step out.
struct FdlHooks {
    // Reads a parts file into the shown level (OK of the drag browser).
    std::function<void(const QString& folder, const QString& name, int32_t offset)> readQvFile;
    // Stacking of the hierarchy window (HWND_TOPMOST / HWND_NOTOPMOST) while
    // a dialog of these forms is open; called only while it is open.
    std::function<void(int32_t insertAfter)> levSetWindowPos;
};
// The hierarchy window out of the way while a dialog loads (true) and back
// on top when it unloads (false).
void Fdl_LevWindowStacking(bool dialogLoading);
extern FdlHooks g_fdlHooks;

// The name up to its first full stop, then a full stop and `extension`.
QString Fdl_ChangeExtension(const QString& name, const QString& extension);
// The folder with a closing separator.
QString Fdl_WithSeparator(const QString& folder);
// folder + separator (unless it ends with one) + name.
QString Fdl_JoinPath(const QString& folder, const QString& name);
// The folder shortened for the folder label (width 22).
QString Fdl_ShortFolder(const QString& folder);
// True when `path` is `base` or a folder below it (whole components).
bool Fdl_IsBelow(const QString& path, const QString& base);
// The user's documents folder ($XDG_DOCUMENTS_DIR), else the home folder.
QString Fdl_DocumentsFolder();
// True when a dialog that saves may start in `folder`: it is there, new
// files can be made in it, and it is not the installation folder (the
// program's own files, whether or not it can be written).
bool Fdl_UserFolder(const QString& folder);
// A number to the nearest whole, halves to even.
double Fdl_RoundEven(double value);

// The preview frame of a `width` x `height` picture inside the box: the
// long side fills the box, the other shrinks about the middle. False for
// a picture without area.
bool Fdl_PreviewFrame(const QRectF& box, int32_t width, int32_t height, QRectF& frame);

// Offsets and drawn size of an image fitted into a cell, keeping its
// proportions.
struct FdlFit {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
FdlFit Fdl_CalcImgSize(int32_t cellWidth, int32_t cellHeight, int32_t imageWidth, int32_t imageHeight);

// The roots of the mounted volumes that hold folders ("/" first).
QStringList Fdl_Drives();
// The drive a folder lies on (the longest root in front of it).
QString Fdl_DriveOf(const QString& folder);
bool Fdl_DriveReady(const QString& drive);
// The test before a folder is made in `folder` or a folder is taken for
// saving: refused (with the message) on a read-only volume, a volume that
// cannot be listed or is no mounted volume, and for a folder that is gone
// or cannot be written by this user.
bool Fdl_FolderAllowsNewFolder(QWidget* parent, const QString& folder);
// The "drive not ready" box with Retry and Cancel; true for Retry.
bool Fdl_AskDriveRetry(QWidget* parent, const QString& drive);

// Reads the first `length` bytes of a file (a bitmap file, or the bitmap at
// the head of a scene or parts file) as a bitmap; a null image when they
// cannot be read.
QImage Fdl_ReadHeadBitmap(const QString& file, int32_t length);
// Width, height, bit count and length of the bitmap at the head of a file
// (Vxi_GetBmpSize); false when it cannot be read.
bool Fdl_BmpSize(const QString& file, int32_t& width, int32_t& height, int32_t& bitCount, int32_t& length);

// The drive list: roots of the mounted volumes. `driveChosen` is sent for
// the user's choice only.
class FdlDriveList : public QComboBox {
    Q_OBJECT
public:
    explicit FdlDriveList(QWidget* parent = nullptr);
    QString drive() const;
    // Selects the drive (added when missing); false for a drive not ready.
    bool setDrive(const QString& drive);
    // Selects the drive `folder` lies on (the folder list moved there).
    void follow(const QString& folder);

signals:
    void driveChosen(const QString& drive);
};

// The folder list of one folder: the folders from the root down to it,
// then its sub-folders. Double-click on an entry opens it;
// `pathChanged` is sent for every change, from code too.
class FdlFolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FdlFolderList(QWidget* parent = nullptr);
    const QString& path() const { return path_; }
    // Moves to the folder; false (nothing changes) when it is no folder.
    bool setPath(const QString& folder);
    // A folder reached through symbolic links is shown, and taken, where it
    // is: the list moves to the folder the links lead to.
    void setFollowLinks(bool follow) { followLinks_ = follow; }
    // The folder the list last showed on that drive, or the drive's root.
    QString folderOnDrive(const QString& drive) const;
    void refresh();

signals:
    void pathChanged(const QString& folder);

private:
    QString path_;
    QHash<QString, QString> perDrive_;
    bool followLinks_ = false;
};

// The file list: the files (no folders) of a folder that match the
// patterns ("*.qvm;*.vxs"), in name order, case ignored.
class FdlFileList : public QListWidget {
    Q_OBJECT
public:
    explicit FdlFileList(QWidget* parent = nullptr);
    void setFolder(const QString& folder);
    void setPattern(const QString& patterns);
    const QString& folder() const { return folder_; }
    const QString& pattern() const { return pattern_; }
    void refresh();

private:
    QString folder_;
    QString pattern_ = QStringLiteral("*.*");
};

// The files of a folder that match one pattern, in name order.
QStringList Fdl_ListFiles(const QString& folder, const QString& pattern);

#endif
