/*
 * Keeps the program's list of scene colours in step with the engine's colour table and carries out
 * the commands on it: reading colour files, adding, deleting, applying and undoing. The shared
 * state is g_clr, whose list maps a position on screen to an engine index; positions shift on
 * deletion, so engine calls take the index stored in the entry. Clr_Install must run first, as it
 * resets that state and hooks the functions into the menus, mouse and file code. Changes to the
 * scene mark the document as modified and then refresh the views that show them.
 */
#include "materials/clr_color_table.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "core/utl_readable_file.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/readable_file.h"
#include "platform/vx_binding.h"
#include "core/mai_input_hooks.h"
#include "core/mai_edit_hooks.h"
#include "core/mai_shared.h"
#include "core/mai_menus.h"
#include "materials/clr_list_form.h"
#include "materials/col_main_form.h"
#include "materials/color_sample.h"
#include "materials/lgt_light_table.h"
#include "platform/message_box.h"

ClrGlobals g_clr;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// One slot more than the capacity is allocated, so the position equal to the capacity is still
// valid. The callers rely on this when they test with a plain "less than".
void Grow(int32_t capacity) {
    if (capacity < 0) capacity = 0;
    g_clr.g_colorListCapacity = capacity;
    g_clr.g_colorList.resize(static_cast<std::size_t>(capacity) + 1);
}

}  // namespace

// Either the fault text is empty and name and values are usable, or it holds the message for the
// user and the rest is blank. The engine's success code is not enough; the header text and the
// numbers are checked as well.
ClrFileColor Clr_ReadColorFile(const QString& path) {
    ClrFileColor read;
    read.fault = Utl_UnreadableFileText(path);
    if (!read.fault.isEmpty()) return read;
    const QString damaged = U("「") + QDir::toNativeSeparators(path) +
                            U("」は壊れているか色ファイルではないため、色として読み込めません。");
    // If the path cannot be turned into an engine name, r stays -1, the header is not read, and
    // the file ends up reported as damaged.
    const vxb::EnginePath name(path);
    // The leading picture's size says where the colour begins (0 without
    // a picture).
    int32_t width = 0, height = 0, bits = 0, offset = 0, r = -1;
    vxb::EngineString stored;
    if (name.ok()) {
        const vxb::QuietScope quiet;
        Vxi_GetBmpSize(name.c_str(), &width, &height, &bits, &offset);
        r = Vxi_LoadColorFile(name.c_str(), offset, &read.values, stored.out());
    }
    // The colour follows the 64 characters of the program's file header:
    // noise read in its place holds control characters.
    QFile file;
    QByteArray head;
    if (r == 0 && vxb::OpenRegularFile(file, path) && file.seek(offset)) head = file.read(64);
    // A file that ends early gives fewer than 64 bytes and fails here. The cast to unsigned
    // matters: bytes from 0x80 up would be negative in a signed char and be taken for control
    // characters.
    bool usable = head.size() == 64 && std::none_of(head.begin(), head.end(), [](char c) {
                      return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                  });
    const ColorRecord& v = read.values;
    // NaN or infinity in any component rejects the file before it can reach the colour table.
    for (const float* three : {v.ambient, v.diffuse, v.specular, v.emissive})
        usable = usable && std::all_of(three, three + 3, [](float f) { return std::isfinite(f); });
    for (const float f : {v.opacity, v.refraction, v.reflectance, v.shininess}) usable = usable && std::isfinite(f);
    if (!usable) {
        // The engine may have filled part of the values already, so the whole result is cleared
        // before the fault is set.
        read = {};
        read.fault = damaged;
        return read;
    }
    read.name = stored.text();
    return read;
}

// Same reading, but a fault is shown to the user over the owner window; false means that it has
// been reported and the caller can simply stop.
bool Clr_ReadColorFile(QWidget* owner, const QString& path, ClrFileColor& read) {
    read = Clr_ReadColorFile(path);
    if (read.fault.isEmpty()) return true;
    Plt::ShowMessage(owner, U("確認"), read.fault, Plt::MsgIcon::Warning);
    return false;
}

// Clears the upper half of kind, so 0x12345 becomes 0x2345. Records passed through here can be
// compared byte by byte, as Clr_UndoColorValues does.
ColorRecord Clr_Normalised(const ColorRecord& record) {
    ColorRecord r = record;
    r.kind = static_cast<int32_t>(static_cast<uint16_t>(r.kind & 0xFFFF));
    return r;
}

// Rebuilds the list by walking the engine's table from its top index until a negative one comes
// back. The first colour becomes the current one; with an empty table, or when it cannot be read,
// the former current colour stays.
void Clr_LoadColorList() {
    g_clr.g_colorList.clear();
    Grow(Vxi_GetMaxColorNum());
    g_clr.g_colorCount = 0;
    g_clr.g_colorListPos = 0;
    vxb::EngineString name;
    for (int32_t i = Vxi_GetTopColorIndex(name.out()); i >= 0; i = Vxi_GetNextColorIndex(name.out())) {
        // With capacity 10 the slots are 0 to 10, so the list grows to 20 only when the twelfth
        // entry (count 11) is due.
        if (g_clr.g_colorListCapacity < g_clr.g_colorCount) Grow(g_clr.g_colorListCapacity + 10);
        g_clr.g_colorList[static_cast<std::size_t>(g_clr.g_colorCount)] = {static_cast<int16_t>(i), name.text()};
        ++g_clr.g_colorCount;
    }
    g_clr.g_colorListPos = 0;
    if (g_clr.g_colorCount > 0) {
        ColorRecord r{};
        vxb::EngineString dropped;
        if (Vxi_GetColor(g_clr.g_colorList[0].index, &r, dropped.out()) == 0) g_clr.g_currentColor = Clr_Normalised(r);
    }
    // -1 stands for no chosen colour; a position beyond the new end would otherwise index an entry
    // that is not there.
    if (g_clr.g_selectedColorPos >= g_clr.g_colorCount) g_clr.g_selectedColorPos = -1;
}

float Clr_MaxComponent(const float* rgb) {
    float m = rgb[0];
    if (rgb[1] > m) m = rgb[1];
    if (rgb[2] > m) m = rgb[2];
    return m;
}

void Clr_ScaleToMax(const float* diffuse, float strength, float* out) {
    const float m = Clr_MaxComponent(diffuse);
    if (m != 0) {
        for (int i = 0; i < 3; ++i) out[i] = diffuse[i] / m * strength;
    } else {
        out[0] = out[1] = out[2] = 0;
    }
}

void Clr_ShowCurrentColor() {
    if (g_clr.editor) g_clr.editor->showCurrentColor();
}

// Samples that show a single number take it in the first component and zeros in the others.
void Clr_SetColorSamples() {
    const ColorRecord& c = g_clr.g_currentColor;
    vxcol::Vxi_SetColorSample(1, c.diffuse[0], c.diffuse[1], c.diffuse[2]);
    vxcol::Vxi_SetColorSample(0, c.ambient[0], c.ambient[1], c.ambient[2]);
    vxcol::Vxi_SetColorSample(2, c.specular[0], c.specular[1], c.specular[2]);
    vxcol::Vxi_SetColorSample(3, c.emissive[0], c.emissive[1], c.emissive[2]);
    vxcol::Vxi_SetColorSample(7, c.shininess, 0, 0);
    vxcol::Vxi_SetColorSample(4, c.opacity, 0, 0);
}

// Takes a colour that the engine already holds; this only extends the list and, when the editor is
// open, its names. The new entry becomes the current list position.
void Clr_AddListEntry(int32_t index, const QString& name) {
    if (g_clr.g_colorListCapacity < g_clr.g_colorCount) Grow(g_clr.g_colorListCapacity + 10);
    g_clr.g_colorListPos = g_clr.g_colorCount;
    g_clr.g_colorList[static_cast<std::size_t>(g_clr.g_colorListPos)] = {static_cast<int16_t>(index), name};
    ++g_clr.g_colorCount;
    if (g_clr.editor) g_clr.editor->appendColorName(name);
}

// Makes a new engine colour from the current values. When the engine has no index to give, nothing
// is created or listed and the caller is not told.
void Clr_CreateNamedColor(const QString& name) {
    const int32_t i = Vxi_CreateColor();
    if (i < 0) return;
    const ColorRecord r = Clr_Normalised(g_clr.g_currentColor);
    vxb::EngineText text(name);
    Vxi_SetColor(i, &r, text.ok() ? text.c_str() : "");
    if (g_clr.editor) g_clr.editor->Col_Reset();
    Clr_AddListEntry(i, name);
}

void Clr_AddNewColor(const QString& name) {
    Clr_CreateNamedColor(name);
    Clr_ShowCurrentColor();
}

// Returns -1 when the colour was deleted and 0 when the position is out of range, the user
// declines or the colour is still in use.
int32_t Clr_DeleteColor(int16_t position) {
    if (position < 0 || position >= g_clr.g_colorCount) return 0;
    if (Plt::ShowMessage(nullptr, U("色削除"), U("この色を削除します。よろしいですか？"), Plt::MsgIcon::Warning,
                         Plt::MsgButtons::YesNo, Plt::MsgAnswer::No) != Plt::MsgAnswer::Yes)
        return 0;
    const int32_t i = g_clr.g_colorList[static_cast<std::size_t>(position)].index;
    if (Vxi_GetColorUsedNum(i) < 1) {
        Vxi_DelColor(i);
        auto& list = g_clr.g_colorList;
        // Closes the gap: deleting position 1 of 4 moves entries 2 and 3 down to 1 and 2, and the
        // freed slot 3 is blanked below. The vector keeps its size, as the count alone marks the
        // end.
        std::move(list.begin() + position + 1, list.begin() + g_clr.g_colorCount, list.begin() + position);
        --g_clr.g_colorCount;
        list[static_cast<std::size_t>(g_clr.g_colorCount)] = {};
        if (g_clr.g_selectedColorPos >= g_clr.g_colorCount) g_clr.g_selectedColorPos = -1;
        Cmd_MarkDocModified();
        return -1;
    }
    Plt::ShowMessage(nullptr, U("確認"), U("この色は使用中なので削除できません。"), Plt::MsgIcon::Warning);
    return 0;
}

bool Clr_DeleteColorFile(const QString& path) {
    // This check comes before the question, so the user is not asked to confirm a deletion that
    // will be refused.
    if (!Utl_OutsideInstallation(nullptr, path)) return false;
    if (Plt::ShowMessage(nullptr, U("色削除"), U("この色ファイルを削除します。よろしいですか？"), Plt::MsgIcon::Warning,
                         Plt::MsgButtons::YesNo, Plt::MsgAnswer::No) != Plt::MsgAnswer::Yes)
        return false;
    QFile file(path);
    if (file.remove()) return true;
    Plt::ShowMessage(nullptr, U("エラー"),
                     U("エラー番号 ") + QString::number(static_cast<int>(file.error())) +
                         U(" でエラーが発生しました。 ") + QStringLiteral("\r") + file.errorString() +
                         QStringLiteral("[Col_MainForm.Vxb_DeleteFIleColor]"),
                     Plt::MsgIcon::Warning);
    return false;
}

// Dispatches on operation: 0 and 1 open a palette, 2 deletes. subTab 1 means the colours of the
// scene, other values the colour files in a folder. The answer is -1 for done and 0 for not done;
// an unknown operation also gives -1.
int32_t Clr_OpenColorEditor(int16_t operation, int16_t subTab, int16_t item, const QString& folder,
                            const QString& fileName) {
    const bool inUse = subTab == 1;
    switch (operation) {
    case 0:
        if (inUse) return Col_MainForm::OpenUsingPalette(0, -1) ? -1 : 0;
        // An item outside the list is no error here: the palette still opens, and the edit target
        // stays as it was.
        if (item >= 0 && item < g_clr.g_colorCount) {
            g_clr.g_colorEditTarget = g_clr.g_colorList[static_cast<std::size_t>(item)].index;
            g_clr.g_colorListPos = item;
        }
        return Col_MainForm::OpenFilePalette(0, folder, fileName) ? -1 : 0;
    case 1:
        if (item < 0) return 0;
        if (inUse) return Col_MainForm::OpenUsingPalette(1, item) ? -1 : 0;
        return Col_MainForm::OpenFilePalette(1, folder, fileName) ? -1 : 0;
    case 2:
        if (item < 0) return 0;
        if (inUse) return Clr_DeleteColor(item);
        // The two parts are joined as they are, so folder has to end with a separator.
        return Clr_DeleteColorFile(folder + fileName) ? -1 : 0;
    default: return -1;
    }
}

void Clr_ApplySelectedColor() {
    const int32_t position = g_clr.g_selectedColorPos;
    if (position < 0 || position >= g_clr.g_colorCount) return;
    const int32_t colour = g_clr.g_colorList[static_cast<std::size_t>(position)].index;
    // A shape counts only while no part is current (-1). If a part is current, the part is
    // coloured; with neither, nothing happens.
    const bool shape = Sel_ShapeSelected() && g_sel.g_currentParts == -1;
    if (!shape && g_sel.g_currentParts == -1) return;
    if (g_clr.g_confirmColorChange == 1 &&
        Plt::ShowMessage(nullptr, U("色の設定"), U("選択した物の色を変更します。よろしいですか？"),
                         Plt::MsgIcon::Question, Plt::MsgButtons::YesNo,
                         Plt::MsgAnswer::Yes) != Plt::MsgAnswer::Yes)
        return;
    // The backup taken here is what the undo command puts back.
    if (shape) {
        Vxi_BackupShape(g_sel.g_currentModel, g_sel.g_currentShape);
        Vxi_SetShapeColor(g_sel.g_currentModel, g_sel.g_currentShape, colour);
        // The kind tells the undo command which backup to restore, 13 for a shape and 12 for a
        // part. It has to be set before Cmd_SetEditState below, which publishes it.
        g_cmd.g_lastUndoKind = 13;
    } else {
        Vxi_BackupParts(g_sel.g_currentParts);
        Vxi_SetPartsColor(g_sel.g_currentParts, colour);
        g_cmd.g_lastUndoKind = 12;
    }
    Cmd_MarkDocModified();
    Sel_Deselect();
    Drw_RedrawView(3);
    // Menus and the undo command (and the selector's) follow at once.
    Cmd_SetEditState(g_cmd.g_editState);
    Clr_RefreshColorListForm();
}

// Copies the values and names of the listed colours, normalised for the later comparison. A colour
// the engine cannot return is left out, so the result may be shorter than the list.
std::vector<ClrColorUndo::Entry> Clr_SnapshotColors() {
    std::vector<ClrColorUndo::Entry> out;
    for (int32_t i = 0; i < g_clr.g_colorCount; ++i) {
        ClrColorUndo::Entry e;
        e.index = g_clr.g_colorList[static_cast<std::size_t>(i)].index;
        vxb::EngineString name;
        ColorRecord r{};
        if (Vxi_GetColor(e.index, &r, name.out()) != 0) continue;
        e.values = Clr_Normalised(r);
        e.name = name.text();
        out.push_back(std::move(e));
    }
    return out;
}

// Ties the colours to the undo step they belong to. With the serial at 7 and a kind still waiting
// to be published, the step will be number 8, and that is what is stored.
void Clr_KeepColorUndo(std::vector<ClrColorUndo::Entry> found) {
    // The kind is published (and the serial counted) by the next
    // Cmd_SetEditState when it has not been yet.
    g_clr.colorUndo.serial = g_cmd.g_undoSerial + (g_cmd.g_lastUndoKind != 0 ? 1 : 0);
    g_clr.colorUndo.colours = std::move(found);
}

void Clr_UndoColorValues() {
    // The record is taken out before any test, so it serves once. When the serial has moved on, it
    // belongs to another step and is dropped unused.
    ClrColorUndo undo = std::move(g_clr.colorUndo);
    g_clr.colorUndo = {};
    if (undo.serial != g_cmd.g_undoSerial) return;
    bool changed = false;
    for (const ClrColorUndo::Entry& e : undo.colours) {
        ColorRecord now{};
        vxb::EngineString name;
        if (Vxi_GetColor(e.index, &now, name.out()) != 0) continue;  // deleted since
        now = Clr_Normalised(now);
        // Colours that already match are skipped, so an undo that alters nothing neither marks the
        // document nor redraws the list.
        if (std::memcmp(&now, &e.values, sizeof now) == 0 && name.text() == e.name) continue;
        const vxb::EngineText text(e.name);
        Vxi_SetColor(e.index, &e.values, text.ok() ? text.c_str() : "");
        // The list holds its own copy of the name and must follow the engine; the entry is found
        // by index, since its position may have changed.
        for (int32_t i = 0; i < g_clr.g_colorCount; ++i)
            if (g_clr.g_colorList[static_cast<std::size_t>(i)].index == e.index)
                g_clr.g_colorList[static_cast<std::size_t>(i)].name = e.name;
        changed = true;
    }
    if (!changed) return;
    Cmd_MarkDocModified();
    Clr_RefreshColorListForm();
    Mai_UpdatePalette();
}

// Starts from a fresh state, so calling this again drops the list, the choice and any kept undo.
// The list is not filled here but when the file code calls reloadColorList.
void Clr_Install() {
    g_clr = ClrGlobals{};
    g_maiMouseHooks.applyColor = [] { Clr_ApplySelectedColor(); };
    g_filHooks.reloadColorList = [] {
        g_clr.g_colorCount = 0;
        // The chosen position may name another colour in the new list.
        g_clr.g_selectedColorPos = -1;
        Clr_LoadColorList();
        Clr_RefreshColorListForm();
    };
    g_maiEditHooks.undoColorValues = [] { Clr_UndoColorValues(); };
    g_edmHooks.editColor = [](int32_t colour) { Col_MainForm::OpenUsingPaletteFromMenu(colour); };
    g_edmHooks.refreshColorPage = [] { Clr_RefreshColorListForm(); };
    Ui().commands().setHandler(QStringLiteral("ColorPickMenu"), [](int) { Clr_StartColorPick(); });
    Lgt_Install();
}

// Takes back what Clr_Install hooked up, so that no menu, mouse or file event can reach the colour
// code afterwards. g_clr keeps its contents until the next install.
void Clr_Uninstall() {
    Ui().commands().setHandler(QStringLiteral("ColorPickMenu"), nullptr);
    Lgt_Uninstall();
    Clr_CloseColorListForm();
    g_maiMouseHooks.applyColor = nullptr;
    g_filHooks.reloadColorList = nullptr;
    g_maiEditHooks.undoColorValues = nullptr;
    g_edmHooks.editColor = nullptr;
    g_edmHooks.refreshColorPage = nullptr;
}
