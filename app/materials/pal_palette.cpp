/*
 * Fills the material palette and keeps its library folders and texture settings. Choosing a kind
 * runs Pal_TabStrip1Click, which has PaletteLoad build the sub-tabs from the stored library
 * folders and then opens one through Pal_TabStrip2Click. That lists either the colours in use or
 * the folder's files into g_pal.items, from which Pal_SelectCell picks a cell and DragFileInfo
 * describes it for a drag. All of this shares g_pal, and the panel is optional: each use of it is
 * skipped when there is none.
 */
#include "materials/pal_palette.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

#include "core/install_info.h"
#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_status.h"
#include "core/control_set.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "core/utl_helpers.h"
#include "core/utl_readable_file.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "core/mai_shared.h"
#include "core/mai_shell.h"
#include "materials/clr_color_table.h"
#include "materials/pal_panel.h"
#include "platform/message_box.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"

// tabFolders and tabCaptions run in parallel. Tab numbers count from 1, with chosenTab 0 for none,
// while items and selected count from 0, with selected -1 for none.
PalState g_pal;
PalTexSettings g_palTex;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Also the lowest of the states 15 to 17 that Pal_SelectCell treats as walking.
constexpr int16_t kWalkEditState = 15;

const char* LibraryStem(int16_t kind) { return Set_LibraryStem(kind); }

QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Trailing slashes go first, since "/lib/wood/" would otherwise give an empty name instead of
// "wood".
QString LastName(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash < 0 ? p : p.mid(slash + 1);
}

// Every folder below `path`, at every depth.
void CollectFolders(const QString& path, QStringList& out) {
    // Without NoDotAndDotDot the recursion would enter the folder itself and its parent.
    const QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString sub = WithSlash(path) + name;
        out << sub;
        CollectFolders(sub, out);
    }
}

// A text cut to at most `bytes` bytes of CP932 without splitting a
// double-byte character.
QString CutCp932(const QString& text, int bytes) {
    QString out;
    int used = 0;
    for (const QChar ch : text) {
        const auto b = vxb::ToCp932(QString(ch));
        const int n = b ? int(b->size()) : 2;
        if (used + n > bytes) break;
        used += n;
        out += ch;
    }
    return out;
}

// `folder` must end in a slash, because the name is simply appended; SearchFile sees to that.
// Format -1, the DXF files, is not opened and gets the cell size as its picture size.
PalItem FileItem(const QString& folder, const QString& name, int16_t format) {
    PalItem item;
    item.name = name;
    item.format = format;
    if (format == -1) {
        item.width = item.height = g_pal.cellSize;
        return item;
    }
    // Listing reads quietly: a file without a readable picture is listed
    // without one.
    const vxb::EnginePath path(folder + name);
    const vxb::QuietScope quiet;
    if (path.ok()) Vxi_GetBmpSize(path.c_str(), &item.width, &item.height, &item.bitCount, &item.length);
    return item;
}

}  // namespace

QString Pal_InstallLibrary(int16_t kind) { return Set_InstallLibrary(kind); }

// Moves a library path from another installation to the current one and returns any other path
// unchanged. With current "/opt/new/share/domora2", a vanished
// "/opt/old/share/domora2/palette/texture/wood" splits into its root, "texture" and "/wood", and
// becomes "/opt/new/share/domora2/palette/texture/wood".
QString Pal_FollowInstallation(const QString& folder, const QString& current) {
    static const QRegularExpression library(QStringLiteral("^(.*)/palette/(color|texture|parts)(/.*)?$"));
    const QString clean = QDir::cleanPath(folder);
    const QRegularExpressionMatch m = library.match(clean);
    if (!m.hasMatch()) return folder;
    const QString root = m.captured(1);
    if (root == QDir::cleanPath(current)) return folder;
    // A root counts as an installation when it holds ret_code.dat. Without that file its ending
    // decides, but only if the library folder is gone, so an existing folder of the user's is not
    // redirected.
    const bool installation =
        QFileInfo(root + QStringLiteral("/ret_code.dat")).isFile() ||
        (!QFileInfo::exists(clean) &&
         (root.endsWith(QLatin1String("/share/domora2")) || root.endsWith(QLatin1String("/resources"))));
    if (!installation) return folder;
    return WithSlash(current) + QStringLiteral("palette/") + m.captured(2) + m.captured(3);
}

namespace {

// Every library folder of the user's settings in slot order, with its
// value name.
std::vector<std::pair<QByteArray, QString>> LibraryRows(setstore::Key& dirs) {
    std::vector<std::pair<QByteArray, QString>> rows;
    for (int16_t kind = 1; kind <= 3; ++kind) {
        for (int n = 0; n < 10; ++n) {
            const QByteArray name = setstore::IndexedName(LibraryStem(kind), n);
            if (!dirs.has(name)) break;
            rows.emplace_back(name, dirs.path(name));
        }
    }
    return rows;
}

constexpr int kToldSlots = 30;  // ten folders of each kind

}  // namespace

// Rewrites only the entries whose path really changes; the value names from LibraryRows put each
// one back in its own slot.
void Pal_FollowInstallationFolders() {
    setstore::SelectRoot(setstore::kUserRoot);
    if (!setstore::KeyExists("Directories")) return;
    setstore::Key dirs("Directories");
    const QString current = Inst_ResourceDir();
    for (const auto& [name, folder] : LibraryRows(dirs)) {
        const QString followed = Pal_FollowInstallation(folder, current);
        if (followed != folder) dirs.setPath(name, followed);
    }
}

// Compares the folders missing now with those stored at the last call. If A was stored and A and B
// are missing, the message names only B and both are stored. Once A is back it drops out of the
// store, so losing it again is reported again.
void Pal_TellMissingLibraries() {
    setstore::SelectRoot(setstore::kUserRoot);
    QStringList missing;
    if (setstore::KeyExists("Directories")) {
        setstore::Key dirs("Directories");
        // An empty entry is not a missing folder, and a folder entered in two slots is listed
        // once.
        for (const auto& [name, folder] : LibraryRows(dirs))
            if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !missing.contains(folder)) missing << folder;
    }
    // The folders the user was told of: told once, and again only once
    // they have been there in between.
    setstore::Key pal("Palette");
    QStringList told;
    for (int n = 0; n < kToldSlots; ++n) {
        const QByteArray name = setstore::IndexedName("MissingLibDir", n);
        if (!pal.has(name)) break;
        told << pal.path(name);
    }
    QStringList news;
    for (const QString& folder : missing)
        if (!told.contains(folder)) news << folder;
    // Nothing has changed since the last call, so there is nothing to store or to tell.
    if (missing == told) return;
    // The list is written from slot 0 and the slots left over are deleted; a stale one would be
    // read back as a folder the user already knows of.
    for (int n = 0; n < kToldSlots; ++n) {
        const QByteArray name = setstore::IndexedName("MissingLibDir", n);
        if (n < missing.size()) pal.setPath(name, missing[n]);
        else if (pal.has(name)) Vxi_RegDeleteValue(pal.handle(), name.constData());
    }
    // This comes after the update so that folders which have returned are forgotten even when
    // there is no message.
    if (news.isEmpty()) return;
    Plt::ShowMessage(Mai_Window(), U("パレット"),
                     U("パレットのライブラリフォルダが見つかりません。") + QStringLiteral("\n\n") +
                         news.join(u'\n') + QStringLiteral("\n\n") +
                         U("［その他］メニューの［環境設定］の［パレット］で設定し直せます。"),
                     Plt::MsgIcon::Warning);
}

// Takes the first field of the first line: a line starting with "Wood, dark" in quotes gives the
// whole of it, the same text without quotes only Wood. A file that cannot be opened gives an empty
// string.
QString Pal_ReadTabNameFile(const QString& folder) {
    QFile f(WithSlash(folder) + QStringLiteral("tabname.txt"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    QByteArray line = f.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    qsizetype i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // The field is cut out before decoding. That works on raw bytes because the second byte of a
    // CP932 character is 0x40 or higher, so it can be neither a quote nor a comma.
    QByteArray field;
    if (i < line.size() && line[i] == '"') {
        const qsizetype end = line.indexOf('"', i + 1);
        // Length -1 means the rest of the line, used when the closing quote is absent.
        field = line.mid(i + 1, end < 0 ? -1 : end - i - 1);
    } else {
        const qsizetype end = line.indexOf(',', i);
        field = line.mid(i, end < 0 ? -1 : end - i);
    }
    return vxb::FromCp932(field).trimmed();
}

// The folder's own name stands in only when there is no name file; a file that is present but
// empty gives an empty caption.
QString Pal_TabName(const QString& folder) {
    const QString name = Pal_ReadTabNameFile(folder);
    return name.isEmpty() && !QFileInfo::exists(WithSlash(folder) + QStringLiteral("tabname.txt")) ? LastName(folder)
                                                                                                   : name;
}

QString Pal_CellCaption(const PalItem& item) {
    // Names from the list of colours in use have no file extension to remove.
    if (g_pal.filetype == 3 && item.format != -2) return item.name;
    if (item.format == -2) {
        // A colour file is captioned with the colour's name stored in it
        // (with its file name when it cannot be read).
        const ClrFileColor read = Clr_ReadColorFile(g_pal.currentFolder + item.name);
        if (read.fault.isEmpty() && !read.name.isEmpty()) return read.name;
    }
    // Drops the dot and a three-letter extension, "oak.bmp" to "oak"; qMax keeps the length from
    // going negative for a shorter name.
    return item.name.left(qMax<qsizetype>(0, item.name.size() - 4));
}

QString Pal_CutCaption(const QString& caption) { return CutCp932(caption, 10); }

// ---- kinds and sub-tabs -----------------------------------------------------------------------

void Pal_ChangePalette(int16_t index) {
    if (index == 1) g_pal.kind = 3;
    else if (index == 2) g_pal.kind = 2;
    else if (index == 3) g_pal.kind = 1;
    else if (index == 4) g_pal.kind = 4;
    g_palSettings.paletteType = g_pal.kind;
    if (PalettePanel* p = Pal_Panel()) p->showKind(g_pal.kind);
}

void Pal_ShowOptionPanel() {
    if (g_pal.kind == 4) return;
    if (PalettePanel* p = Pal_Panel()) p->showOptionPanels(g_pal.kind, g_palSettings.palettePosition != 0);
}

// Rebuilds both tab lists for kinds 1 to 3; for another kind the old lists stay.
void PaletteLoad() {
    const int16_t kind = g_pal.kind;
    if (kind < 1 || kind > 3) return;
    const char* stem = LibraryStem(kind);
    // A user without a folder of the kind starts from the installation's.
    Set_TakeInstallationLibrary(kind);

    g_pal.tabFolders.clear();
    g_pal.tabCaptions.clear();
    // Colours get an extra first tab without a folder, for the colours in use. Pal_TabStrip2Click
    // relies on it being tab 1 of this kind.
    if (kind == 1) {
        g_pal.tabFolders << QString();
        g_pal.tabCaptions << U("使用中");
    }
    setstore::Key dirs("Directories");
    for (int n = 0; n < 10; ++n) {
        const QByteArray name = setstore::IndexedName(stem, n);
        if (!dirs.has(name)) break;
        const QString library = dirs.path(name);
        if (library.isEmpty()) break;
        // Folders are sorted within their library, so the tabs still follow the order of the
        // library slots.
        QStringList folders;
        CollectFolders(library, folders);
        // Binary order of the whole paths.
        std::sort(folders.begin(), folders.end(),
                  [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
        // A library with subfolders shows only those as tabs; it gets a tab of its own only when
        // it has none.
        if (folders.isEmpty()) folders << library;
        for (const QString& folder : folders) {
            g_pal.tabFolders << folder;
            g_pal.tabCaptions << Pal_TabName(folder);
        }
    }
    if (PalettePanel* p = Pal_Panel()) p->setTabs(g_pal.tabCaptions);
}

// Index 1 to 3 switches to a kind, 4 to the walk-through, and 0 only refreshes the current kind,
// as Mai_UpdateTab uses it. While a walk is being recorded the click is ignored.
void Pal_TabStrip1Click(int16_t index) {
    if (g_walk.g_walkRecording != 0) return;
    if (index == 4) {
        // Walk-through starts unless it runs (a start from the menu's
        // playback, or a leave that kept the walk tab, still shows the panel).
        if (g_cmd.g_editState != kWalkEditState)
            Mai_StartWalkThrough();
        else if (g_pal.kind == 4 && g_walk.g_walkPlaying != 0)
            Ply_StopClick();
        Wlk_PreparePanel();
        Pal_ChangePalette(4);
        Wlk_FocusPerspective();
        return;
    }
    if (index >= 1 && index <= 3 && (g_pal.kind == 4 || g_cmd.g_editState == kWalkEditState)) {
        // Leaving the walk-through panel ends walk-through.
        if (g_cmd.g_editState == kWalkEditState) Wlk_EndWalkThrough();
        Wlk_ShowPanel(false);
        Pal_ChangePalette(index);
    } else if (index >= 1 && index <= 3) {
        Pal_ChangePalette(index);
    }
    // Reached with kind 4 when a refresh arrives on the walk-through panel, which has no library
    // to list.
    if (g_pal.kind == 4) return;
    Utl_AutoSave();
    Pal_ShowOptionPanel();
    PaletteLoad();
    PalettePanel* p = Pal_Panel();
    const int32_t count = int32_t(g_pal.tabFolders.size());
    if (count > 0) {
        // The remembered tab may no longer exist: a stored 5 with three tabs left opens tab 1.
        int32_t tab = g_palSettings.palettePos[g_pal.kind - 1];
        if (tab <= 0 || tab > count) tab = 1;
        Pal_TabStrip2Click(tab);
    } else {
        // Without tabs the old list must go, or DragFileInfo would still hand out an item from it.
        g_pal.items.clear();
        g_pal.selected = -1;
        g_pal.chosenTab = 0;
        if (p) p->DispImage();
    }
}

// Opens sub-tab `tab`, counted from 1, and remembers it for its kind. The kind also sets filetype,
// which tells SearchFile what to look for: kinds 1, 2, 3 use filetypes 3, 2, 1.
void Pal_TabStrip2Click(int32_t tab) {
    if (tab < 1 || tab > g_pal.tabFolders.size()) return;
    g_pal.chosenTab = tab;
    if (PalettePanel* p = Pal_Panel()) p->selectTab(tab);
    // With palettePosition 0 the tab is only marked: nothing is listed and the remembered tab
    // stays.
    if (g_palSettings.palettePosition == 0) return;
    // Stays 0 until the items are filled and drawn, and is set to 1 below.
    g_pal.listingDone = 0;
    Utl_AutoSave();
    PalettePanel* p = Pal_Panel();
    if (g_pal.kind == 1) {
        g_pal.filetype = 3;
        if (tab == 1) {
            Pal_ResetColorList();
        } else {
            g_pal.currentFolder = g_pal.tabFolders[tab - 1];
            SearchFile();
        }
        // The new list has no selection yet; Pal_SelectCell enables the buttons that fit the
        // chosen cell.
        if (p) p->setColorButtonsEnabled(false, false);
    } else if (g_pal.kind == 2) {
        g_pal.currentFolder = g_pal.tabFolders[tab - 1];
        g_pal.filetype = 2;
        SearchFile();
    } else {
        g_pal.filetype = 1;
        g_pal.currentFolder = g_pal.tabFolders[tab - 1];
        SearchFile();
        if (p) p->setCommentEnabled(false);
    }
    if (p) {
        // Both calls come after the listing, because they show the new items.
        p->ScrollSet();
        p->DispImage();
    }
    g_pal.listingDone = 1;
    if (g_pal.kind >= 1 && g_pal.kind <= 3) {
        // The array index is kind - 1, whereas the stored value's name is numbered with the kind
        // itself.
        g_palSettings.palettePos[g_pal.kind - 1] = tab;
        setstore::Key pal("Palette");
        pal.setNumber(setstore::IndexedName("DefaultPalettePos", g_pal.kind), tab);
    }
}

// Replaces g_pal.items with the files of currentFolder. The format kept with each item tells the
// types apart later: -2 colour file, -1 DXF, 0 vxs, 1 qvm, 2 bitmap.
void SearchFile() {
    g_pal.items.clear();
    // The folder is stored back with its slash because Pal_CellCaption and Pal_SelectCell append
    // file names to it directly.
    g_pal.currentFolder = WithSlash(g_pal.currentFolder);
    struct Pattern {
        const char* glob;
        int16_t format;
    };
    std::vector<Pattern> patterns;
    if (g_pal.filetype == 3) {
        patterns = {{"*.qvc", -2}};
    } else if (g_pal.filetype == 2) {
        patterns = {{"*.bmp", 2}};
    } else {
        // Settings 1 to 3 limit the list to one file type. Any other value lists all three in
        // groups, each sorted by name, so DXF files come before the rest whatever they are called.
        switch (g_palSettings.mdlCfg0) {
        case 1: patterns = {{"*.vxs", 0}}; break;
        case 2: patterns = {{"*.qvm", 1}}; break;
        case 3: patterns = {{"*.dxf", -1}}; break;
        default: patterns = {{"*.dxf", -1}, {"*.vxs", 0}, {"*.qvm", 1}}; break;
        }
    }
    const QDir dir(g_pal.currentFolder);
    for (const Pattern& pattern : patterns) {
        const QStringList names =
            dir.entryList(QStringList{QString::fromLatin1(pattern.glob)}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : names) g_pal.items.push_back(FileItem(g_pal.currentFolder, name, pattern.format));
    }
    // Both are positions in the list just replaced and would point at unrelated items.
    g_pal.firstShown = 0;
    g_pal.selected = -1;
}

// Lists the colours in use instead of files, loading them first if there are none yet.
void Pal_ResetColorList() {
    if (g_clr.g_colorCount == 0) Clr_LoadColorList();
    g_pal.items.clear();
    // Bounded by the vector's size as well, so a count that is too high cannot read past its end.
    for (int32_t i = 0; i < g_clr.g_colorCount && i < int32_t(g_clr.g_colorList.size()); ++i) {
        PalItem item;
        item.name = g_clr.g_colorList[i].name;
        item.width = item.height = g_pal.cellSize;
        // The colour's index is kept negated in the length field: colour 5 is stored as -5, and
        // Pal_SelectCell negates it again to set the current colour.
        item.length = -g_clr.g_colorList[i].index;
        g_pal.items.push_back(item);
    }
    g_pal.firstShown = 0;
    g_pal.selected = -1;
}

void Mai_UpdateTab() { Pal_TabStrip1Click(0); }

// ---- selection and the drag source -------------------------------------------------------------

bool Pal_SelectCell(int32_t cell, int16_t shift) {
    if (g_drw.g_scheduleActive || g_cmd.g_editState == 6 || g_cmd.g_editState == 11 ||
        g_sel.g_openShapeDialog != -1 || g_sel.g_openPartsDialog == 1)
        return false;
    const int32_t k = g_pal.firstShown + cell;
    if (cell < 0 || k >= int32_t(g_pal.items.size())) return false;
    // The cell is marked before the texture checks, so a picture they turn down is still the
    // selected one.
    if (PalettePanel* p = Pal_Panel()) p->DispSelect(cell);
    else g_pal.selected = k;
    const PalItem& item = g_pal.items[k];
    // A picture that is no BMP or cannot be read whole says so, not a size
    // its header does not hold.
    if (g_pal.filetype == 2 && !Utl_CheckTextureImage(nullptr, g_pal.currentFolder + item.name)) return false;
    // Each side is tested on its own: 256 by 128 passes, 300 by 256 brings the message.
    if (g_pal.filetype == 2 && (!Utl_IsPowerOfTwo(item.width) || !Utl_IsPowerOfTwo(item.height))) {
        Plt::ShowMessage(nullptr, U("ドモラ２"),
                         U("このイメージのサイズは、") + QString::number(item.width) + U("×") +
                             QString::number(item.height) + U("です。") + u'\n' +
                             U("テクスチャは縦及び横のサイズがそれぞれ") + u'\n' +
                             U("２のべき乗のイメージでないと利用できません。"),
                         Plt::MsgIcon::Warning);
        return false;
    }
    // Only the bit of value 2 counts: shift 3 gives 0, shift 1 gives -1.
    g_pal.pickAtDrop = (shift & 2) ? 0 : -1;
    g_pal.dragFromBrowser = 0;
    const bool walking = g_cmd.g_editState >= 15 && g_cmd.g_editState <= 17;
    if (PalettePanel* p = Pal_Panel()) {
        if (g_pal.kind == 1) {
            // A colour file can be removed whenever no walk is on; among the colours in use, the
            // last one left cannot.
            bool remove = !walking;
            if (g_pal.chosenTab == 1) {
                Vxi_SetCurrentColor(-item.length);
                remove = remove && g_clr.g_colorCount > 1;
            }
            p->setColorButtonsEnabled(!walking, remove);
        } else if (g_pal.kind == 3) {
            // Comments are not offered for DXF files, format -1, nor during a walk.
            p->setCommentEnabled(!walking && item.format != -1);
        }
    }
    return true;
}

// Returns 0 and leaves the outputs untouched when nothing valid is selected. For a colour in use,
// flen carries the negated colour index, not a size.
int16_t DragFileInfo(QString& fpath, QString& fname, int32_t& width, int32_t& height, int32_t& flen,
                     int16_t& format) {
    if (g_pal.selected < 0 || g_pal.selected >= int32_t(g_pal.items.size())) return 0;
    const PalItem& item = g_pal.items[g_pal.selected];
    fpath = g_pal.currentFolder;
    fname = item.name;
    width = item.width;
    height = item.height;
    flen = item.length;
    format = item.format;
    return 1;
}

// ---- texture settings ----------------------------------------------------------------------------

void PaletteRegGet() {
    setstore::Key pal("Palette");
    auto number = [&pal](const char* name, int32_t fallback) {
        if (!pal.has(name)) pal.setNumber(name, fallback);
        return pal.number(name, fallback);
    };
    // The divisions are stored as text. A missing one becomes "1", while text that is no number,
    // such as "abc", reads as 0.
    auto text = [&pal](const char* name) {
        if (!pal.has(name)) pal.setText(name, QStringLiteral("1"));
        bool ok = false;
        const float v = pal.text(name).trimmed().toFloat(&ok);
        return ok ? v : 0.0f;
    };
    g_palTex.Pal_method = number("method", 0);
    g_palTex.Pal_rotate = number("rotate", 0);
    g_palTex.Pal_reverse = number("reverse", 0);
    g_palTex.Pal_HDiv = text("HDiv");
    g_palTex.Pal_VDiv = text("VDiv");
    g_palTex.Pal_modulation = number("modulation", 0);
    g_palTex.Pal_UseDefalut = int16_t(number("UseDefalut", 0));
}

// The value names must match those in PaletteRegGet letter for letter, "UseDefalut" included, or
// the setting would come back as its default.
void PaletteRegSet() {
    setstore::Key pal("Palette");
    pal.setNumber("method", g_palTex.Pal_method);
    pal.setNumber("rotate", g_palTex.Pal_rotate);
    pal.setNumber("reverse", g_palTex.Pal_reverse);
    // Seven significant digits: a third is stored as "0.3333333". Both number() and toFloat() use
    // a point whatever the system's locale, so the text reads back the same.
    pal.setText("HDiv", QString::number(g_palTex.Pal_HDiv, 'g', 7));
    pal.setText("VDiv", QString::number(g_palTex.Pal_VDiv, 'g', 7));
    pal.setNumber("modulation", g_palTex.Pal_modulation);
    pal.setNumber("UseDefalut", g_palTex.Pal_UseDefalut);
}
