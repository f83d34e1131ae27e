#include "core/mai_file_support.h"

#include <QCursor>
#include <QGuiApplication>

#include "core/app_state.h"
#include "core/set_settings.h"
#include "platform/vx_binding.h"
#include "core/mai_shared.h"
#include "vxeng_api.h"

namespace fil {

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

SearchPathScope::SearchPathScope(const QString& folder) {
    for (const QString& f : {folder, g_mai.g_workDir}) {
        const vxb::EngineText text(f);
        if (f.isEmpty() || !text.ok()) continue;
        Vxi_SetSearchPath(0, 0, text.c_str());
        ++pushed_;
    }
}

SearchPathScope::~SearchPathScope() {
    for (int i = 0; i < pushed_; ++i) Vxi_DeleteSearchPath(0, 0);
}

QString FolderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(u'/');
    return cut >= 0 ? path.left(cut + 1) : QString();
}

QString NameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

int32_t LeadingBitmapSize(const QString& path) {
    const vxb::EngineText name(path);
    int32_t width = 0, height = 0, bits = 0, size = 0;
    if (!name.ok() || Vxi_GetBmpSize(name.c_str(), &width, &height, &bits, &size) < 0) return 0;
    return size;
}

void SelectPartsLayer(int32_t parts) {
    if (g_filHooks.selectPartsLayer) g_filHooks.selectPartsLayer(parts);
}

void AddRecentFile(const QString& path) {
    Set_AddRecentFile(0, path);
    Set_LoadFileMenus();
}

}  // namespace fil
