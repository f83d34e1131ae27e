#include "core/set_settings.h"

#include <QAction>

#include "core/autosave.h"
#include "core/set_store.h"
#include "core/utl_helpers.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

using setstore::IndexedName;
using setstore::TrimBlanks;

namespace {
constexpr int kRecentCount = 8;
constexpr int kAutoSaveCount = 3;
constexpr int kShortPathLength = 30;
}  // namespace

SetState& Set_State() {
    static SetState state;
    return state;
}

void Set_BindFileMenus(const SetFileMenuItems& items) { Set_State().menus = items; }

int32_t Set_GetLongDefault(int32_t key, const char* name, int32_t& value, int32_t defaultValue) {
    if (Vxi_RegCheckValue(key, name) != 0) Vxi_RegSetValueLong(key, name, defaultValue);
    return Vxi_RegGetValueLong(key, name, &value);
}

void Set_LoadSearchPaths() {
    Vxi_ClearSearchPath(1);
    setstore::Key key("Directories");
    if (!key.isOpen()) return;
    if (!key.has("SearchPathNum")) {
        key.setNumber("SearchPathNum", 0);
        return;
    }
    const int32_t count = key.number("SearchPathNum", 0);
    for (int32_t i = 0; i < count; ++i) {
        const QByteArray folder = TrimBlanks(key.bytes(IndexedName("SearchPath", i)));
        Vxi_SetSearchPath(1, i, folder.constData());
    }
}

void Set_AddRecentFile(int16_t list, const QString& path) {
    const auto bytes = vxb::ToCp932(path);
    if (!bytes) return;
    const char* stem = list == 0 ? "OpenFile" : "SaveFile";
    setstore::Key key("Files");
    if (!key.isOpen()) return;
    const QByteArray wanted = TrimBlanks(*bytes);
    int slot = kRecentCount - 1;
    for (int i = kRecentCount - 1; i >= 0; --i) {
        const QByteArray name = IndexedName(stem, i);
        if (!key.has(name) || TrimBlanks(key.bytes(name)) == wanted) slot = i;
    }
    for (int i = slot - 1; i >= 0; --i)
        key.setBytes(IndexedName(stem, i + 1), TrimBlanks(key.bytes(IndexedName(stem, i))));
    key.setBytes(IndexedName(stem, 0), *bytes);
}

void Set_LoadFileMenus() {
    if (!setstore::KeyExists("Files")) return;
    setstore::Key key("Files");
    const SetFileMenuItems& menus = Set_State().menus;
    bool anyRecent = false;
    for (int i = 0; i < kRecentCount; ++i) {
        const QByteArray name = IndexedName("OpenFIle", i);
        if (!key.has(name) || !menus.OpenFileName[i]) continue;
        QString shortText;
        Utl_ShortPath(vxb::FromCp932(TrimBlanks(key.bytes(name))), kShortPathLength, shortText);
        menus.OpenFileName[i]->setText(shortText);
        menus.OpenFileName[i]->setVisible(true);
        anyRecent = true;
    }
    if (anyRecent && menus.separatorSFile) menus.separatorSFile->setVisible(true);

    if (AutoSave().g_systemAbend != 1) return;
    bool anyAutoSave = false;
    for (int i = 0; i < kAutoSaveCount; ++i) {
        const QByteArray date = IndexedName("AutoSaveDate", i);
        if (!key.has(date) || !menus.AutoSaveFile[i]) continue;
        menus.AutoSaveFile[i]->setText(Utl_AutoSaveCaption(TrimBlanks(key.text(date)),
                                                           TrimBlanks(key.text(IndexedName("AutoSaveTime", i)))));
        menus.AutoSaveFile[i]->setVisible(true);
        anyAutoSave = true;
    }
    if (anyAutoSave && menus.separatorAFile) menus.separatorAFile->setVisible(true);
}
