#include "core/mai_file_support.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/mai_untaken_files.h"
#include "core/mai_work_folder.h"
#include "core/set_settings.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/folder_removal.h"
#include "platform/message_box.h"
#include "platform/readable_file.h"
#include "platform/vx_binding.h"
#include "core/mai_shared.h"
#include "vxeng_api.h"

namespace fil {

namespace {
// The bytes of a bitmap's file header and the fields of its information
// header that the engine reads.
constexpr qint64 kBitmapHeaderBytes = 30;
// The text that begins the data of a scene or parts file.
constexpr qint64 kSceneHeaderBytes = 64;
}  // namespace

BusyCursor::BusyCursor() { again(); }

BusyCursor::~BusyCursor() { release(); }

void BusyCursor::release() {
    if (on_ && qGuiApp) QGuiApplication::restoreOverrideCursor();
    on_ = false;
}

void BusyCursor::again() {
    if (!on_ && qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    on_ = true;
}

namespace {

constexpr char kLoadFolderPrefix[] = "load-";
// A search folder that names none: the engine takes nothing out into it.
constexpr char kNowhere[] = "";

QString& NothingTakenOut() {
    static QString cause;
    return cause;
}

// Whether the last load named a carried file as not taken out.
bool SomeNotTakenOut() {
    constexpr int32_t kCarriedPicture = 3, kCarriedSound = 4, kNotTakenOut = -11;
    for (int32_t i = 0;; ++i) {
        vxb::EngineString name;
        int32_t kind = 0, error = 0;
        if (Vxi_GetUnreadImage(i, name.out(), &kind, &error) != 0) return false;
        if ((kind == kCarriedPicture || kind == kCarriedSound) && error == kNotTakenOut) return true;
    }
}

void PushFolder(const QString& folder, int& pushed) {
    const vxb::EnginePath text(folder);
    Vxi_SetSearchPath(0, 0, text.ok() ? text.c_str() : kNowhere);
    ++pushed;
}

}  // namespace

QString NewLoadFolder(int& error) {
    error = 0;
    const QString work = Mai_WorkFolder(&error);
    if (work.isEmpty()) return QString();
    static int serial = 0;
    for (int tries = 0; tries < 1000; ++tries) {
        const QString folder = work + QLatin1String(kLoadFolderPrefix) + QString::number(++serial) + u'/';
        errno = 0;
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) return folder;
        if (errno != EEXIST) break;
    }
    error = errno != 0 ? errno : EIO;
    return QString();
}

SearchPathScope::SearchPathScope(const QString& folder, const QString& extractInto, bool takeOut) {
    QString into = takeOut ? extractInto : QString();
    if (takeOut && into.isEmpty()) {
        // What the file carries goes into a folder of this load's own; with
        // none, what it carries is named in a folder that is never made.
        int error = 0;
        loadFolder_ = NewLoadFolder(error);
        nowhere_ = loadFolder_.isEmpty();
        into = nowhere_ ? Mai_UntakenFolder() : loadFolder_;
        NothingTakenOut() = nowhere_ ? WorkFolderCause(error) : QString();
    }
    untaken_ = into;
    if (!folder.isEmpty() && vxb::EnginePath(folder).ok()) PushFolder(folder, pushed_);
    // Never the document's folder or another one at the head: what the file
    // carries would go over the files there.
    PushFolder(into, pushed_);
}

void SearchPathScope::reading(const QString& file, int32_t offset) {
    if (source_ >= 0) return;
    source_ = Mai_OpenLoadSource(file);
    sourcePath_ = file;
    sourceOffset_ = offset;
}

SearchPathScope::~SearchPathScope() {
    for (int i = 0; i < pushed_; ++i) Vxi_DeleteSearchPath(0, 0);
    // A load that failed named nothing of the file.
    if (failed_) {
        if (source_ >= 0) ::close(source_);
        if (!loadFolder_.isEmpty()) Plt::RemoveFolderTree(loadFolder_);
        return;
    }
    // A load that took nothing out leaves no folder; what it took out is
    // kept for the scene, held from the load's own list.
    if (!loadFolder_.isEmpty()) QDir().rmdir(loadFolder_);
    QStringList names;
    for (int32_t i = 0; !loadFolder_.isEmpty(); ++i) {
        vxb::EngineString name;
        int32_t kind = 0;
        if (Vxi_GetTakenOutFile(i, name.out(), &kind) != 0) break;
        names << vxb::PathFromEngine(name.bytes());
    }
    const bool unheld = !names.isEmpty() && !Mai_HoldWorkFiles(loadFolder_, names).isEmpty();
    // A folder whose disk refused some of the files: why they were not
    // taken out.
    if (!loadFolder_.isEmpty() && NothingTakenOut().isEmpty() && SomeNotTakenOut())
        NothingTakenOut() = WorkFolderCause(Vxi_GetLastWriteError());
    // The file owns what it carries from now on.
    if (source_ >= 0) Mai_KeepLoadSource(source_, sourcePath_, sourceOffset_, untaken_, unheld);
}

int32_t ReadIn(const QString& folder, const QString& file, int32_t offset, const std::function<int32_t()>& read) {
    SearchPathScope paths(folder);
    paths.reading(file, offset);
    const int32_t r = read();
    if (r < 0) paths.loadFailed();
    return r;
}

QString NothingTakenOutCause() { return NothingTakenOut(); }

QString WorkFolderCause(int error) {
    int none = 0;
    QString base = vxb::EngineTempFolder(&none);
    if (base.isEmpty()) base = QDir::tempPath();
    return Utl_WriteFailureCause(base + u'/' + QLatin1String(kWorkFolderPrefix), true, error != 0 ? error : EIO);
}

bool WorkFolderAt(QWidget* owner, const QString& what) {
    int error = 0;
    if (!Mai_WorkFolder(&error).isEmpty()) return true;
    // A run without a work folder of its own (before the start, after the
    // end) has nothing to tell.
    if (error == 0) return false;
    Plt::ShowMessage(owner, U("確認"), what + u'\n' + WorkFolderCause(error), Plt::MsgIcon::Critical);
    return false;
}

QStringList LoadFolders() {
    QStringList folders;
    const QString work = g_mai.g_workDir;
    if (work.isEmpty()) return folders;
    const QDir dir(work);
    for (const QString& name : dir.entryList({QLatin1String(kLoadFolderPrefix) + u'*'},
                                             QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name))
        folders << work + name + u'/';
    return folders;
}

void RemoveLoadFolders() {
    for (const QString& folder : LoadFolders()) Plt::RemoveFolderTree(folder);
}

LoadFoldersNamed::LoadFoldersNamed() {
    // The work folder as it is now (made anew, with what the scene holds,
    // when a cleaner took it away).
    Mai_WorkFolder();
    for (const QString& folder : LoadFolders() + Mai_UntakenFolders()) {
        const vxb::EnginePath text(folder);
        if (!text.ok()) continue;
        Vxi_AddNamingFolder(text.c_str());
        named_ << text.bytes();
    }
}

LoadFoldersNamed::~LoadFoldersNamed() {
    for (const QByteArray& folder : named_) Vxi_RemoveNamingFolder(folder.constData());
}

bool InWorkFolder(const QString& path) {
    const QString work = g_mai.g_workDir;
    return !work.isEmpty() && QDir::cleanPath(path).startsWith(work);
}

QString FolderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(u'/');
    return cut >= 0 ? path.left(cut + 1) : QString();
}

QString NameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString SceneFolderOf(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray local = vxb::LocalName(absolute).value_or(QFile::encodeName(absolute));
    struct stat st {};
    if (::lstat(local.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return FolderOf(path);
    char* real = ::realpath(local.constData(), nullptr);
    if (!real) return FolderOf(path);
    const QString target = QFile::decodeName(real);
    std::free(real);
    return FolderOf(target);
}

int32_t LeadingBitmapSize(const QString& path) {
    // A file too short for a bitmap's header, or one that begins otherwise,
    // begins with none: the engine is not asked (it would report the
    // short file as a fault of its own).
    {
        QFile file;
        if (!vxb::OpenRegularFile(file, path) || file.size() < kBitmapHeaderBytes || file.read(2) != "BM") return 0;
    }
    const vxb::EnginePath name(path);
    int32_t width = 0, height = 0, bits = 0, size = 0;
    if (!name.ok() || Vxi_GetBmpSize(name.c_str(), &width, &height, &bits, &size) < 0) return 0;
    return size;
}

bool BeginsWithSceneData(const QString& path) {
    QFile file;
    if (!vxb::OpenRegularFile(file, path)) return false;
    const QByteArray head = file.read(kSceneHeaderBytes);
    return head.size() == kSceneHeaderBytes &&
           std::none_of(head.begin(), head.end(), [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7F; });
}

int32_t TrialRead(const QString& folder, const std::function<int32_t()>& read) {
    const QString work = Mai_WorkFolder();
    // Without a work folder it is read without taking anything out.
    const QString unpacked = work.isEmpty() ? QString() : work + QStringLiteral("trial/");
    if (!unpacked.isEmpty()) Plt::RemoveFolderTree(unpacked);
    const bool takeOut = !unpacked.isEmpty() && QDir().mkpath(unpacked);
    int32_t r = 0;
    {
        SearchPathScope paths(folder, unpacked, takeOut);
        r = read();
    }
    if (!unpacked.isEmpty()) Plt::RemoveFolderTree(unpacked);
    return r;
}

namespace {

// The engine's reader of the parts files a script names (`trial` points at
// whether the script is only checked).
int32_t ReadScriptPartsFile(int32_t parent, const char* name, int32_t offset, void* trial) {
    const QString path = vxb::PathFromEngine(QByteArray(name));
    const QString folder = SceneFolderOf(path);
    const auto read = [&] { return vxb::LoadFile(parent, path, nullptr, offset, nullptr); };
    return *static_cast<const bool*>(trial) ? TrialRead(folder, read) : ReadIn(folder, path, offset, read);
}

}  // namespace

ScriptPartsFiles::ScriptPartsFiles(bool trial) : trial_(trial) {
    Vxi_SetScriptPartsReader(ReadScriptPartsFile, &trial_);
}

ScriptPartsFiles::~ScriptPartsFiles() { Vxi_SetScriptPartsReader(nullptr, nullptr); }

int32_t TrialLoad(const QString& folder, const QString& path, int32_t dataOffset) {
    return TrialRead(folder, [&] {
        const int32_t r = vxb::LoadFile(0, path, nullptr, dataOffset, nullptr);
        if (r > 0) Vxi_DeleteParts(r);
        return r;
    });
}

void SelectPartsLayer(int32_t parts) {
    if (g_filHooks.selectPartsLayer) g_filHooks.selectPartsLayer(parts);
}

void AddRecentFile(const QString& path) {
    Set_AddRecentFile(0, path);
    Set_LoadFileMenus();
}

}  // namespace fil
