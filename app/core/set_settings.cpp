/*
 * Moves folders, recent files and menu captions between the engine's settings store and the
 * program. Lists are kept as numbered values, a stem followed by an index from 0. For the File
 * menu, Set_LoadFileMenus collects paths, has Set_RecentCaptions make captions that tell them
 * apart, and shows them on the actions handed to Set_BindFileMenus, so binding must come first.
 * Keys are looked up under the root selected at the time; Set_TakeInstallationLibrary switches it
 * for one lookup and leaves the user root selected.
 */
#include "core/set_settings.h"

#include <QAction>
#include <QFileInfo>

#include <algorithm>

#include "core/autosave.h"
#include "core/control_set.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "core/utl_helpers.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

using setstore::IndexedName;
using setstore::TrimBlanks;

namespace {
constexpr int kRecentCount = 8;
constexpr int kAutoSaveCount = 3;
constexpr int kShortPathLength = 30;
// The longest caption that shows a whole tail of folders.
constexpr int kLongCaption = 45;

QString Tail(const QStringList& parts, qsizetype count) {
    // The count must not exceed the number of parts; the last 2 of a, b, c give "b/c".
    return parts.mid(parts.size() - count).join(u'/');
}

// The caption of one path of several that shorten alike: the folders from
// the one where it parts from the others (`needed` names from the end).
QString PartingCaption(const QString& path, const QStringList& parts, qsizetype needed, qsizetype shortTail) {
    // An absolute path splits into an empty first part and its names, so from this length on the
    // dots would stand for nothing.
    if (needed >= parts.size() - 1) return path;  // parts at the top: whole
    const QString tail = QStringLiteral("/.../") + Tail(parts, needed);
    // With needed at shortTail + 1 the parting folder stands right before the short tail, and
    // leaving out a middle would save nothing.
    if (tail.size() <= kLongCaption || needed <= shortTail + 1) return tail;
    // With needed 5 and shortTail 2, the names b, c, d, house, house.vxs become
    // "/.../b/.../house/house.vxs".
    return QStringLiteral("/.../") + parts[parts.size() - needed] + QStringLiteral("/.../") + Tail(parts, shortTail);
}

}  // namespace

QStringList Set_RecentCaptions(const QStringList& paths) {
    QStringList shortened, captions;
    for (const QString& p : paths) {
        QString c;
        Utl_ShortPath(p, kShortPathLength, c);
        shortened << c;
    }
    // The shortened forms are kept apart from the captions because each later path is still
    // compared by them after earlier captions have changed.
    captions = shortened;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QStringList parts = paths[i].split(u'/');
        qsizetype needed = 0;
        for (qsizetype j = 0; j < paths.size(); ++j) {
            // Equal paths are left alone, since no caption could tell them apart.
            if (j == i || shortened[j] != shortened[i] || paths[j] == paths[i]) continue;
            // Names alike from the end, and one more.
            const QStringList other = paths[j].split(u'/');
            qsizetype same = 0;
            while (same < parts.size() && same < other.size() &&
                   parts[parts.size() - 1 - same] == other[other.size() - 1 - same])
                ++same;
            // For /p/a/house/h.vxs and /p/b/house/h.vxs two names agree, so three are needed and
            // the caption starts at a or b. The largest need wins, so that the caption parts from
            // all paths shortened alike.
            needed = std::max(needed, same + 1);
        }
        if (needed == 0) continue;
        const qsizetype dots = shortened[i].indexOf(QStringLiteral("..."));
        // Counts the names the shortened form kept after its dots: ".../house/h.vxs" gives 2.
        // Without dots the full part count is used, which keeps PartingCaption from leaving out a
        // middle.
        const qsizetype shortTail = dots < 0 ? parts.size() : shortened[i].mid(dots + 3).count(u'/');
        captions[i] = PartingCaption(paths[i], parts, needed, shortTail);
    }
    // Anything still alike (a caption that happens to read as another's
    // shortened one) shows its whole path.
    for (qsizetype i = 0; i < paths.size(); ++i)
        for (qsizetype j = 0; j < paths.size(); ++j)
            if (j != i && captions[j] == captions[i] && paths[j] != paths[i]) captions[i] = paths[i];
    return captions;
}

SetState& Set_State() {
    static SetState state;
    return state;
}

void Set_BindFileMenus(const SetFileMenuItems& items) { Set_State().menus = items; }

void Set_ShowFileMenuItem(QAction* item, bool visible, const QString* caption) {
    if (!item) return;
    // The control found by name must hold this very action; another object of the same name is not
    // touched and the action is changed directly.
    if (UiControl* c = Ui().find(item->objectName()); c && c->object() == item) {
        if (caption) c->setCaption(*caption);
        c->setVisible(visible);
        return;
    }
    if (caption) item->setText(*caption);
    item->setVisible(visible);
}

int32_t Set_GetLongDefault(int32_t key, const char* name, int32_t& value, int32_t defaultValue) {
    // Any nonzero status counts as missing. The result of the write is not looked at; the caller
    // sees only the status of the read.
    if (Vxi_RegCheckValue(key, name) != 0) Vxi_RegSetValueLong(key, name, defaultValue);
    return Vxi_RegGetValueLong(key, name, &value);
}

void Set_LoadSearchPaths() {
    // Done before the early returns, so that a missing key or count leaves the row empty instead
    // of keeping folders loaded earlier.
    Vxi_ClearSearchPath(1);
    setstore::Key key("Directories");
    if (!key.isOpen()) return;
    if (!key.has("SearchPathNum")) {
        key.setNumber("SearchPathNum", 0);
        return;
    }
    const int32_t count = key.number("SearchPathNum", 0);
    for (int32_t i = 0; i < count; ++i) {
        // The same index names the stored value and the engine's slot, which keeps the order of
        // the folders.
        const vxb::EnginePath folder(key.path(IndexedName("SearchPath", i)));
        Vxi_SetSearchPath(1, i, folder.c_str());
    }
}

const char* Set_LibraryStem(int16_t kind) {
    // Any kind other than 1 or 2 is treated as parts, as it is in Set_InstallLibrary.
    return kind == 1 ? "ColorLibDir" : kind == 2 ? "TextureLibDir" : "PartsLibDir";
}

QString Set_InstallLibrary(int16_t kind) {
    const char* sub = kind == 1 ? "color" : kind == 2 ? "texture" : "parts";
    return Inst_ResourceDir() + QStringLiteral("palette/") + QString::fromLatin1(sub);
}

void Set_TakeInstallationLibrary(int16_t kind) {
    const QByteArray first = IndexedName(Set_LibraryStem(kind), 0);
    setstore::SelectRoot(setstore::kUserRoot);
    // Only slot 0 is tested, and an entry there is kept whatever it contains.
    if (setstore::Key("Directories").has(first)) return;
    QString folder;
    setstore::SelectRoot(setstore::kMachineRoot);
    if (setstore::KeyExists("Directories")) folder = setstore::Key("Directories").path(first);
    // The user root has to be selected again before the write below, or the folder would go into
    // the machine-wide settings.
    setstore::SelectRoot(setstore::kUserRoot);
    if (folder.isEmpty() && QFileInfo(Set_InstallLibrary(kind)).isDir()) folder = Set_InstallLibrary(kind);
    // When neither source gives a folder nothing is written, so a later call looks again.
    if (!folder.isEmpty()) setstore::Key("Directories").setPath(first, folder);
}

void Set_AddRecentFile(int16_t list, const QString& path) {
    const QByteArray bytes = setstore::StoredPath(path);
    if (bytes.isEmpty()) return;
    const char* stem = list == 0 ? "OpenFile" : "SaveFile";
    setstore::Key key("Files");
    if (!key.isOpen()) return;
    const QByteArray wanted = TrimBlanks(bytes);
    // Starts at the last slot, so a full list without this path loses its oldest entry.
    int slot = kRecentCount - 1;
    for (int i = kRecentCount - 1; i >= 0; --i) {
        const QByteArray name = IndexedName(stem, i);
        // Counting down leaves the lowest slot that is empty or holds the same path. With A, B, C
        // stored, adding C gives slot 2 and adding D gives slot 3.
        if (!key.has(name) || TrimBlanks(key.bytes(name)) == wanted) slot = i;
    }
    // Moves from the slot upwards in the list, so that each entry is copied before it is
    // overwritten: A, B, C with C added becomes C, A, B.
    for (int i = slot - 1; i >= 0; --i)
        key.setBytes(IndexedName(stem, i + 1), TrimBlanks(key.bytes(IndexedName(stem, i))));
    key.setBytes(IndexedName(stem, 0), bytes);
}

QStringList Set_RecentFiles() {
    QStringList paths;
    if (!setstore::KeyExists("Files")) return paths;
    setstore::Key key("Files");
    for (int i = 0; i < kRecentCount; ++i) {
        const QByteArray name = IndexedName("OpenFile", i);
        // Empty slots are left out, so a position in the result can be lower than the slot number.
        if (key.has(name)) paths << key.path(name);
    }
    return paths;
}

void Set_LoadFileMenus() {
    // Items are only shown here, not hidden; one without a stored value keeps the visibility it
    // had.
    if (!setstore::KeyExists("Files")) return;
    setstore::Key key("Files");
    const SetFileMenuItems& menus = Set_State().menus;
    bool anyRecent = false;
    QStringList paths;
    QList<int> items;
    for (int i = 0; i < kRecentCount; ++i) {
        const QByteArray name = IndexedName("OpenFIle", i);
        if (!key.has(name) || !menus.OpenFileName[i]) continue;
        paths << key.path(name);
        // The slot is noted beside the path because skipped slots shift the positions: without
        // slot 1, the second path belongs to item 2.
        items << i;
    }
    // All paths go in together, since a caption depends on which others shorten alike.
    const QStringList captions = Set_RecentCaptions(paths);
    for (qsizetype k = 0; k < items.size(); ++k) {
        Set_ShowFileMenuItem(menus.OpenFileName[items[k]], true, &captions[k]);
        anyRecent = true;
    }
    if (anyRecent && menus.separatorSFile) menus.separatorSFile->setVisible(true);

    // Auto-save copies are offered only when this flag is exactly 1; the recent files above do not
    // depend on it.
    if (AutoSave().g_systemAbend != 1) return;
    bool anyAutoSave = false;
    for (int i = 0; i < kAutoSaveCount; ++i) {
        const QByteArray date = IndexedName("AutoSaveDate", i);
        // The date alone decides whether a copy is listed; the time is read without a test.
        if (!key.has(date) || !menus.AutoSaveFile[i]) continue;
        const QString caption = Utl_AutoSaveCaption(TrimBlanks(key.text(date)),
                                                    TrimBlanks(key.text(IndexedName("AutoSaveTime", i))));
        Set_ShowFileMenuItem(menus.AutoSaveFile[i], true, &caption);
        anyAutoSave = true;
    }
    if (anyAutoSave && menus.separatorAFile) menus.separatorAFile->setVisible(true);
}
