#include "core/mai_file_support.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>

#include "core/app_state.h"
#include "core/mai_work_folder.h"
#include "core/set_settings.h"
#include "platform/engine_path.h"
#include "platform/folder_removal.h"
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

SearchPathScope::SearchPathScope(const QString& folder, const QString& extractInto) {
    // Pictures and sounds a file carries are taken out into the work folder
    // (made anew when a cleaner took it away).
    intoWorkFolder_ = extractInto.isEmpty();
    for (const QString& f : {folder, extractInto.isEmpty() ? Mai_WorkFolder() : extractInto}) {
        const vxb::EnginePath text(f);
        if (f.isEmpty() || !text.ok()) continue;
        Vxi_SetSearchPath(0, 0, text.c_str());
        ++pushed_;
    }
}

SearchPathScope::~SearchPathScope() {
    for (int i = 0; i < pushed_; ++i) Vxi_DeleteSearchPath(0, 0);
    // What a load took out into the work folder is kept for the scene.
    if (intoWorkFolder_) Mai_HoldWorkFiles();
}

QString FolderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(u'/');
    return cut >= 0 ? path.left(cut + 1) : QString();
}

QString NameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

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

int32_t TrialLoad(const QString& folder, const QString& path, int32_t dataOffset) {
    const QString work = Mai_WorkFolder();
    if (work.isEmpty()) return vxb::kNotInEngine;
    const QString unpacked = work + QStringLiteral("trial/");
    Plt::RemoveFolderTree(unpacked);
    if (!QDir().mkpath(unpacked)) return vxb::kNotInEngine;
    int32_t r = 0;
    {
        SearchPathScope paths(folder, unpacked);
        r = vxb::LoadFile(0, path, nullptr, dataOffset, nullptr);
        if (r > 0) Vxi_DeleteParts(r);
    }
    Plt::RemoveFolderTree(unpacked);
    return r;
}

void SelectPartsLayer(int32_t parts) {
    if (g_filHooks.selectPartsLayer) g_filHooks.selectPartsLayer(parts);
}

void AddRecentFile(const QString& path) {
    Set_AddRecentFile(0, path);
    Set_LoadFileMenus();
}

}  // namespace fil
