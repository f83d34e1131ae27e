/*
 * Helpers for paths, drives, picture sizes and folder rights, with the three list widgets that
 * show drives, folders and files. A drive here is a mount point, and a path finds its drive by
 * text comparison with the mounted roots. In the folder list, setPath checks a folder, remembers
 * it for its drive, rebuilds the rows and then emits pathChanged. The widgets do not call one
 * another, so their owner has to pass a new folder on through follow and setFolder.
 */
#include "dialogs/fdl_common.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/install_info.h"
#include "core/utl_helpers.h"
#include "platform/bitmap_bytes.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "platform/message_box.h"

FdlGlobals g_fdl;
FdlHooks g_fdlHooks;

// A call with true takes the window out of the topmost layer and a call with false puts it back,
// so the two belong in pairs.
void Fdl_LevWindowStacking(bool dialogLoading) {
    if (g_mai.g_levWindowOpen && g_fdlHooks.levSetWindowPos)
        g_fdlHooks.levSetWindowPos(dialogLoading ? HWND_NOTOPMOST : HWND_TOPMOST);
}

// Cuts at the first full stop: "a.b.txt" with "x" gives "a.x", and "scene" gives "scene.x". Pass a
// name without its folder, since a full stop in a folder name would cut the path there.
QString Fdl_ChangeExtension(const QString& name, const QString& extension) {
    const qsizetype dot = name.indexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) + u'.' + extension;
}

QString Fdl_WithSeparator(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

QString Fdl_JoinPath(const QString& folder, const QString& name) { return Fdl_WithSeparator(folder) + name; }

QString Fdl_ShortFolder(const QString& folder) {
    QString shown;
    Utl_ShortPath(folder, 22, shown);
    return shown;
}

// The separator added to the base keeps "/data2" from counting as below "/data". Equal paths count
// as below. Only the text is compared, so links are not resolved.
bool Fdl_IsBelow(const QString& path, const QString& base) {
    const QString p = QDir::cleanPath(path), b = QDir::cleanPath(base);
    if (p == b) return true;
    return p.startsWith(Fdl_WithSeparator(b));
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double Fdl_RoundEven(double value) { return std::nearbyint(value); }

// The picture's longer side takes the full box side. A 200 x 100 picture in a 100 x 100 box gets
// height 50 and starts 25 below the top. Without a positive size the frame stays the whole box and
// the result is false.
bool Fdl_PreviewFrame(const QRectF& box, int32_t width, int32_t height, QRectF& frame) {
    frame = box;
    if (width <= 0 || height <= 0) return false;
    if (height < width) {
        const double h = Fdl_RoundEven(double(height) * box.width() / width);
        // setTop keeps the bottom edge and so changes the height; the wanted height must therefore
        // be set after it.
        frame.setTop(box.top() + (box.height() - h) / 2);
        frame.setHeight(h);
    } else {
        const double w = Fdl_RoundEven(double(width) * box.height() / height);
        frame.setLeft(box.left() + (box.width() - w) / 2);
        frame.setWidth(w);
    }
    return true;
}

FdlFit Fdl_CalcImgSize(int32_t cellWidth, int32_t cellHeight, int32_t imageWidth, int32_t imageHeight) {
    FdlFit f;
    if (imageWidth <= 0 || imageHeight <= 0) return f;
    // The side with the larger picture-to-cell ratio fills the cell. For a 200 x 100 picture in a
    // 100 x 80 cell, 2 exceeds 1.25, so the width is 100, the height 50 and y is 15. Smaller
    // pictures are enlarged in the same way.
    if (double(imageWidth) / cellWidth > double(imageHeight) / cellHeight) {
        f.width = cellWidth;
        f.height = int32_t(Fdl_RoundEven(double(cellWidth) * imageHeight / imageWidth));
        f.y = int32_t(Fdl_RoundEven((cellHeight - f.height) / 2.0));
    } else {
        f.height = cellHeight;
        f.width = int32_t(Fdl_RoundEven(double(cellHeight) * imageWidth / imageHeight));
        f.x = int32_t(Fdl_RoundEven((cellWidth - f.width) / 2.0));
    }
    return f;
}

QStringList Fdl_Drives() {
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        if (v.isValid() && QFileInfo(root).isDir() && !roots.contains(root)) roots.append(root);
    }
    // Sorting starts after the first entry so that "/" stays at the head.
    std::sort(roots.begin() + 1, roots.end());
    return roots;
}

QString Fdl_DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return QDir::cleanPath(documents);
    return QDir::cleanPath(QDir::homePath());
}

// Creating an entry in a folder takes both write and search permission, hence the two flags
// together.
bool Fdl_UserFolder(const QString& folder) {
    // The rights this program works with (effective, not real ones).
    return !folder.isEmpty() && QFileInfo(folder).isDir() &&
           ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0 &&
           !Inst_IsInstallPath(folder);
}

// The longest matching root wins: with "/" and "/media/usb" mounted, "/media/usb/a" belongs to
// "/media/usb". Starting from "/" means the result is never empty.
QString Fdl_DriveOf(const QString& folder) {
    QString best = QStringLiteral("/");
    for (const QString& root : Fdl_Drives())
        if (root.size() > best.size() && Fdl_IsBelow(folder, root)) best = root;
    return best;
}

bool Fdl_DriveReady(const QString& drive) {
    const QStorageInfo info(drive);
    return info.isValid() && info.isReady() && QDir(drive).isReadable();
}

// A refusal is already reported to the user here, so the caller only has to stop.
bool Fdl_FolderAllowsNewFolder(QWidget* parent, const QString& folder) {
    const QString drive = Fdl_DriveOf(folder);
    const QStorageInfo info(drive);
    const QByteArray native = QFile::encodeName(folder);
    const bool allowed = Fdl_Drives().contains(drive) && Fdl_DriveReady(drive) && !info.isReadOnly() &&
                         QFileInfo(folder).isDir() &&
                         ::faccessat(AT_FDCWD, native.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    if (!allowed)
        Plt::ShowMessage(parent, QStringLiteral("確認"),
                         QStringLiteral("このドライブには新規フォルダを作成することはできません"),
                         Plt::MsgIcon::Warning);
    return allowed;
}

bool Fdl_AskDriveRetry(QWidget* parent, const QString& drive) {
    return Plt::ShowMessage(parent, QStringLiteral("ドライブアクセスエラー"),
                            QStringLiteral("ドライブ ") + drive + QStringLiteral(" の準備が出来ていません。"),
                            Plt::MsgIcon::Critical, Plt::MsgButtons::RetryCancel,
                            Plt::MsgAnswer::Cancel) == Plt::MsgAnswer::Retry;
}

QImage Fdl_ReadHeadBitmap(const QString& file, int32_t length) {
    QFile f(file);
    if (length <= 0 || !f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.read(length);
    // A file shorter than the requested length gives a null image instead of a partly read one.
    if (bytes.size() != length) return {};
    return Plt::BitmapFromBytes(bytes);
}

bool Fdl_BmpSize(const QString& file, int32_t& width, int32_t& height, int32_t& bitCount, int32_t& length) {
    // Cleared first, so the early returns leave zeros in all four outputs.
    width = height = bitCount = length = 0;
    if (!QFileInfo(file).isFile()) return false;  // the engine would report the failed open
    const vxb::EnginePath name(file);
    if (!name.ok()) return false;
    // Lists and previews read quietly: a file without a readable picture
    // shows none.
    const vxb::QuietScope quiet;
    return Vxi_GetBmpSize(name.c_str(), &width, &height, &bitCount, &length) == 0;
}

// ---- drive list ---------------------------------------------------------------

FdlDriveList::FdlDriveList(QWidget* parent) : QComboBox(parent) {
    addItems(Fdl_Drives());
    // The activated signal comes from a user's choice only; setDrive and follow change the row
    // without emitting driveChosen, which prevents a loop between the lists.
    connect(this, &QComboBox::activated, this, [this](int) { emit driveChosen(drive()); });
}

QString FdlDriveList::drive() const { return currentText(); }

bool FdlDriveList::setDrive(const QString& drive) {
    // A drive that is not ready leaves the current selection as it was.
    if (!Fdl_DriveReady(drive)) return false;
    int i = findText(drive);
    if (i < 0) {
        // The list is filled once at construction, so a drive mounted later is added when it is
        // first set.
        addItem(drive);
        i = count() - 1;
    }
    setCurrentIndex(i);
    return true;
}

void FdlDriveList::follow(const QString& folder) {
    const QString drive = Fdl_DriveOf(folder);
    if (drive != this->drive()) setDrive(drive);
}

// ---- folder list --------------------------------------------------------------

FdlFolderList::FdlFolderList(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { setPath(item->data(Qt::UserRole).toString()); });
}

// A folder that is missing or unreadable returns false before anything changes. The signal goes
// out last, when the path, the per-drive memory and the rows already agree.
bool FdlFolderList::setPath(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !QDir(folder).isReadable()) return false;
    path_ = followLinks_ ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    perDrive_[Fdl_DriveOf(path_)] = path_;
    refresh();
    emit pathChanged(path_);
    return true;
}

// A drive not visited yet answers with its own root.
QString FdlFolderList::folderOnDrive(const QString& drive) const { return perDrive_.value(drive, drive); }

void FdlFolderList::refresh() {
    clear();
    // The open folders from the root down, then the sub-folders.
    QStringList chain;
    for (QString p = path_; !p.isEmpty();) {
        chain.prepend(p);
        // The parent of "/" is "/" again, so without this stop the walk would not end.
        if (p == QLatin1String("/")) break;
        p = QFileInfo(p).path();
    }
    int depth = 0;
    for (const QString& p : chain) {
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(QString(depth * 2, u' ') + name, this);
        // The row text is only an indented name; the full path travels in the user role for the
        // double click.
        item->setData(Qt::UserRole, p);
        ++depth;
    }
    // Done before the sub-folders are added, while the last row is still the open folder.
    if (count() > 0) setCurrentRow(count() - 1);
    const QStringList subs = QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& s : subs) {
        auto* item = new QListWidgetItem(QString(depth * 2, u' ') + s, this);
        item->setData(Qt::UserRole, Fdl_JoinPath(path_, s));
    }
}

// ---- file list ----------------------------------------------------------------

QStringList Fdl_ListFiles(const QString& folder, const QString& pattern) {
    // An empty path would make QDir list the current directory.
    if (folder.isEmpty()) return {};
    QDir dir(folder);
    QStringList filters = pattern.split(u';', Qt::SkipEmptyParts);
    for (QString& f : filters)
        if (f == QLatin1String("*.*")) f = QStringLiteral("*");  // every file, with a dot or not
    dir.setNameFilters(filters);
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

FdlFileList::FdlFileList(QWidget* parent) : QListWidget(parent) {}

void FdlFileList::setFolder(const QString& folder) {
    folder_ = folder;
    refresh();
}

void FdlFileList::setPattern(const QString& patterns) {
    pattern_ = patterns;
    refresh();
}

void FdlFileList::refresh() {
    clear();
    QStringList names;
    // A file matching several patterns is listed once, and an empty pattern leaves the list empty.
    for (const QString& one : pattern_.split(u';', Qt::SkipEmptyParts))
        for (const QString& n : Fdl_ListFiles(folder_, one))
            if (!names.contains(n)) names.append(n);
    // Names arrive grouped by pattern, so the merged list needs its own sort.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    addItems(names);
}
