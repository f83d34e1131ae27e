/*
 * Builds the right-click menu of the drawing areas from fixed entry tables and carries out the
 * entry picked. The edit state, and in state 0 the kind of view, selects one table. Opening the
 * menu lays that table over a fixed row of numbered DemandMenuEntry controls, working out
 * captions, checks and enabled states afresh. A click comes back as a number, which is looked up
 * in the table for the state at that moment and either runs a named command or sets edit state 0.
 * The scene serial noted on opening ties a click to the scene its menu was shown for.
 */
#include "mainwindow/mai_popup.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QMenu>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/sel_selection.h"
#include "mainwindow/mai_start.h"

namespace {

// The number of DemandMenuEntry controls, numbered from 1, that a menu can fill. Entries past it
// would never be shown, so a longer table needs more controls first. The longest now is the parts
// table: 14 entries of its own and 10 from AddSelectionTail make 24.
constexpr int kEntries = 28;

QString U(const char* s) { return QString::fromUtf8(s); }

// Chained builder for a PopupEntry, so that a table reads as one line per entry. Without a command
// the entry keeps the act, command and index a fresh PopupEntry has; with one it becomes a Command
// entry that passes index to its handler.
struct E {
    PopupEntry e;
    explicit E(const char* caption, const char* command = nullptr, int index = -1) {
        e.caption = U(caption);
        if (command) {
            e.act = PopupAct::Command;
            e.command = QString::fromLatin1(command);
            e.index = index;
        }
    }
    // Takes a caption that is already a QString, as Indented returns; the empty caption given to
    // the other constructor is replaced at once.
    E(const QString& caption, const char* command, int index) : E("", command, index) { e.caption = caption; }
    E& check(PopupRule r, int arg = 0) {
        e.check = r;
        e.arg = arg;
        return *this;
    }
    // Shares the item field with enabledAs: an entry using both follows one menu item for both,
    // the one named last.
    E& checkAs(const char* item) {
        e.check = PopupRule::As;
        e.item = QString::fromLatin1(item);
        return *this;
    }
    E& enabledAs(const char* item) {
        e.enabled = PopupRule::As;
        e.item = QString::fromLatin1(item);
        return *this;
    }
    E& enabled(PopupRule r) {
        e.enabled = r;
        return *this;
    }
    // Implicit on purpose: it lets the braced tables and push_back take an E where a PopupEntry is
    // wanted.
    operator PopupEntry() const { return e; }  // NOLINT: builder
};

E Sep() { return E("-"); }
// Carries no command name, since the click handler sets the edit state itself; EnabledOf therefore
// looks for no handler and leaves it enabled.
E ViewState() {
    E v("視点変更モードへ");
    v.e.act = PopupAct::ViewState;
    return v;
}
E Paste(const char* caption) {
    E p(caption, "PasteMenu");
    p.enabledAs("PasteMenu");
    return p;
}

// Pads a caption so that it stands under the part of the first entry's caption that varies, the
// shared beginning being written just once.
QString Indented(int spaces, const char* caption) { return QString(spaces, QLatin1Char(' ')) + U(caption); }

const char* const kAlign[] = {"Ｙ軸－方向", "Ｘ軸＋方向", "Ｘ軸－方向", "Ｚ軸＋方向", "Ｚ軸－方向"};

// The six alignment entries.
void AddAlign(std::vector<PopupEntry>& list) {
    list.push_back(E("他のｵﾌﾞｼﾞｪｸﾄに沿わせる－Ｙ軸＋方向", "AlignModelToMenu", 0));
    // Index 0 is the entry above, so kAlign[0] runs with 1 and kAlign[4] with 5.
    for (int i = 0; i < 5; ++i) list.push_back(E(Indented(35, kAlign[i]), "AlignModelToMenu", i + 1));
}

// The end of the menus of a selected parts item or shape: alignment, the
// view state and Deselect.
void AddSelectionTail(std::vector<PopupEntry>& list) {
    AddAlign(list);
    for (const PopupEntry& e : {PopupEntry(Sep()), PopupEntry(ViewState()), PopupEntry(Sep()),
                                PopupEntry(E("選択解除", "DeselectMenu"))})
        list.push_back(e);
}

// The number given to check repeats the command's index, so an entry is ticked while the mode
// holds its own number. The two must be changed together.
std::vector<PopupEntry> PerspectiveList() {
    using R = PopupRule;
    return {Paste("編集－貼り付け"),
            Sep(),
            E("拡大", "BothViewChange", 1).check(R::ZoomClick, 1),
            E("縮小", "BothViewChange", 2).check(R::ZoomClick, 2),
            Sep(),
            E("水平移動", "PerspectiveViewChange", 1).check(R::PersDrag, 1),
            E("垂直移動", "PerspectiveViewChange", 2).check(R::PersDrag, 2),
            E("視線方向へ移動", "PerspectiveViewChange", 4).check(R::PersDrag, 4),
            E("視線方向の変更", "PerspectiveViewChange", 5).check(R::PersDrag, 5),
            E("画角変更", "PerspectiveViewChange", 6).check(R::PersDrag, 6),
            E("回転", "PerspectiveViewChange", 8).check(R::PersDrag, 8),
            Sep(),
            E("ウォークスルー", "StartWalkThrough"),
            E("全体表示", "AllViewMenu", 1),
            Sep(),
            E("選択モードへ", "EditModeMenu").enabledAs("EditModeMenu")};
}

std::vector<PopupEntry> OrthogonalList() {
    using R = PopupRule;
    return {Paste("編集－貼り付け"),
            Sep(),
            E("拡大", "BothViewChange", 1).check(R::ZoomClick, 1),
            E("縮小", "BothViewChange", 2).check(R::ZoomClick, 2),
            Sep(),
            E("スクロール", "OrthogonalViewChange", 1).check(R::OrthoDrag, 1),
            E("視点ドラッグ", "OrthogonalViewChange", 2).check(R::OrthoDrag, 2),
            Sep(),
            E("全体表示", "AllViewMenu", 2),
            E("選択モードへ", "EditModeMenu").enabledAs("EditModeMenu")};
}

std::vector<PopupEntry> NothingList() {
    std::vector<PopupEntry> l = {Paste("編集－貼り付け"), Sep(), E("新規－床／天井", "ModelCreate", 0)};
    const char* const kinds[] = {"壁",         "屋根", "球体",   "直方体",   "円柱／円錐",
                                 "角柱／角錐", "輪",   "回転体", "押し出し", "掃引体"};
    // Index 0 is the floor/ceiling entry above, so the kinds run from 1 to 10: the sphere,
    // kinds[2], is created with 3.
    for (int i = 0; i < 10; ++i) l.push_back(E(Indented(9, kinds[i]), "ModelCreate", i + 1));
    l.push_back(Sep());
    l.push_back(E("壁穴あけモード", "OpenWindowMode").checkAs("OpenWindowMode"));
    l.push_back(Sep());
    l.push_back(ViewState());
    return l;
}

std::vector<PopupEntry> PartsList() {
    using R = PopupRule;
    std::vector<PopupEntry> l = {
        E("形状編集／配置", "AllocateMenu"),
        Sep(),
        E("ロック", "LockMenu").check(R::PartsLocked).enabledAs("LockMenu"),
        E("選択中の階層を表示", "SetTransparentToPartsMenu")
            .check(R::PartsDisp)
            .enabledAs("SetTransparentToPartsMenu"),
        Sep(),
        E("選択中の階層へ移動（選択パーツの編集）", "MoveDownMenu"),
        E("選択中の階層をリストに表示", "AddPartsToListMenu").check(R::LayerDisp),
        Sep(),
        E("切り取り", "CutMenu"),
        E("コピー", "CopyMenu", 0),
        Paste("貼り付け"),
        Sep(),
        E("削除", "DeleteMenu"),
        Sep()};
    AddSelectionTail(l);
    return l;
}

// The lock entry reads the shape's lock, not the parts', though both tables use LockMenu. Here it
// does not follow that item's enabled state, so having a handler is enough to enable it.
std::vector<PopupEntry> ShapeList() {
    std::vector<PopupEntry> l = {E("形状編集／配置", "AllocateMenu"),
                                 Sep(),
                                 E("ロック", "LockMenu").check(PopupRule::ShapeLocked),
                                 Sep(),
                                 E("切り取り", "CutMenu"),
                                 E("コピー", "CopyMenu", 0),
                                 Paste("貼り付け"),
                                 Sep(),
                                 E("削除", "DeleteMenu"),
                                 Sep(),
                                 E("色編集", "SetColorMenu"),
                                 E("テクスチャ設定", "SetTextureMenu"),
                                 Sep()};
    AddSelectionTail(l);
    return l;
}

std::vector<PopupEntry> WalkList() {
    using R = PopupRule;
    return {E("壁を通り抜けない", "PollingCheck").checkAs("PollingCheck"),
            E("方法－ウォークスルー", "MethodCheck", 0).check(R::WalkMethod, 0),
            E(Indented(9, "フライスルー"), "MethodCheck", 1).check(R::WalkMethod, 1),
            E(Indented(9, "バードビュー"), "MethodCheck", 2).check(R::WalkMethod, 2),
            Sep(),
            E("記録開始", "RegisterWalkThrough").check(R::Recording).enabled(R::Recording),
            Sep(),
            E("ウォークスルー－終了", "StopWalkThrough").enabledAs("StopWalkThrough")};
}

bool Recording() { return g_walk.g_walkRecording != 0; }

// The command an entry runs now (the record entry changes with the state).
QString CommandOf(const PopupEntry& e) {
    if (e.check == PopupRule::Recording && Recording()) return QStringLiteral("StopRegister");
    return e.command;
}

// A check the entry shares with a menu item.
bool CopiedTo(const char* item, bool on) {
    // Asking for the check also writes it to the menu item, which brings that item up to date
    // whenever the popup opens.
    Ui()[QString::fromLatin1(item)].setChecked(on);
    return on;
}

// A zoom click mode other than 0 outranks the drag modes: with g_zoomClickMode 1 and
// g_persDragMode 4 just the enlarge entry is ticked, and entry 4 gets its tick once the zoom mode
// is 0. The four rules that go through CopiedTo change a menu item as well, so this is not a pure
// query.
bool CheckOf(const PopupEntry& e) {
    const auto& v = g_viewModes;
    switch (e.check) {
    case PopupRule::ZoomClick: return v.g_zoomClickMode == e.arg;
    case PopupRule::PersDrag: return v.g_zoomClickMode == 0 && v.g_persDragMode == e.arg;
    case PopupRule::OrthoDrag: return v.g_zoomClickMode == 0 && v.g_orthoDragMode == e.arg;
    case PopupRule::As: return Ui()[e.item].checked();
    case PopupRule::PartsLocked: return CopiedTo("LockMenu", Sel_IsPartsHandleLocked() == 1);
    case PopupRule::PartsDisp: return CopiedTo("SetTransparentToPartsMenu", Sel_GetPartsDisp() == 1);
    case PopupRule::LayerDisp: return CopiedTo("AddPartsToListMenu", Sel_GetLayerDisp() == 1);
    case PopupRule::ShapeLocked: return CopiedTo("LockMenu", Crt_IsShapeHandleLocked() == 1);
    case PopupRule::WalkMethod: {
        auto* combo = qobject_cast<QComboBox*>(Ui()[QStringLiteral("MethodCombo")].object());
        return combo && combo->currentIndex() == e.arg;
    }
    default: return false;
    }
}

bool EnabledOf(const PopupEntry& e) {
    bool on = true;
    // Recording can be stopped at any time, but started only while no walk is being played back.
    if (e.enabled == PopupRule::As) on = Ui()[e.item].enabled();
    else if (e.enabled == PopupRule::Recording) on = Recording() || g_walk.g_walkPlaying == 0;
    // An entry whose command has no handler cannot act.
    if (e.act == PopupAct::Command && !Ui().commands().has(CommandOf(e))) on = false;
    return on;
}

PopupList ListNow(bool perspective) { return Mai_PopupListFor(g_cmd.g_editState, perspective); }

// The scene the menu shown last was made for (-1 before the first).
int32_t g_menuScene = -1;

}  // namespace

PopupList Mai_PopupListFor(int16_t state, bool perspective) {
    // State 12 borrows the menu of a selected shape or of no selection, depending on what is
    // selected now.
    if (state == 12) state = Sel_ShapeSelected() ? 4 : 1;
    switch (state) {
    case 0: return perspective ? PopupList::PerspectiveView : PopupList::OrthogonalView;
    case 1: return PopupList::NothingSelected;
    case 2:
    case 3: return PopupList::PartsSelected;
    case 4:
    case 5: return PopupList::ShapeSelected;
    case 15: return PopupList::Walk;
    default: return PopupList::None;
    }
}

const std::vector<PopupEntry>& Mai_PopupEntries(PopupList list) {
    static const std::vector<PopupEntry> none;
    // Built once, on the first call, and kept, so the returned references stay valid. The order
    // must match the indexes below. Whatever changes with the state is therefore worked out when
    // the menu opens, not stored here.
    static const std::vector<PopupEntry> lists[] = {PerspectiveList(), OrthogonalList(), NothingList(),
                                                    PartsList(),       ShapeList(),      WalkList()};
    switch (list) {
    case PopupList::PerspectiveView: return lists[0];
    case PopupList::OrthogonalView: return lists[1];
    case PopupList::NothingSelected: return lists[2];
    case PopupList::PartsSelected: return lists[3];
    case PopupList::ShapeSelected: return lists[4];
    case PopupList::Walk: return lists[5];
    default: return none;
    }
}

// Area 3 is the perspective view. A state without a table shows no menu and leaves the noted scene
// as it was.
void Mai_PopupMenu(int16_t area) {
    const auto& list = Mai_PopupEntries(ListNow(area == 3));
    if (list.empty()) return;
    g_menuScene = Mai_SceneSerial();
    for (int i = 1; i <= kEntries; ++i) {
        UiControl& c = Ui()[Ctl("DemandMenuEntry", i)];
        // Hides what a longer menu left behind: the walk table has 8 entries, so controls 9 to 28
        // disappear.
        if (i > static_cast<int>(list.size())) {
            c.setVisible(false);
            continue;
        }
        const PopupEntry& e = list[static_cast<std::size_t>(i - 1)];
        QString caption = e.caption;
        if (e.check == PopupRule::Recording) caption = Recording() ? U("記録終了") : U("記録開始");
        // Set both ways each time because the controls are reused: the second is a separator in
        // the perspective table but a walk method in the walk table.
        if (auto* a = qobject_cast<QAction*>(c.object())) a->setSeparator(e.act == PopupAct::Separator);
        c.setVisible(true);
        c.setCaption(caption);
        // The record entry shows its state by its caption instead of a tick.
        c.setChecked(e.check != PopupRule::Recording && CheckOf(e));
        c.setEnabled(e.act == PopupAct::Separator || EnabledOf(e));
    }
    // popup returns without waiting for a choice, so the scene can change while the menu is open;
    // the serial noted above covers that.
    if (auto* menu = qobject_cast<QMenu*>(Ui()[QStringLiteral("DemandMenu")].object()))
        menu->popup(QCursor::pos());
}

void Mai_DemandMenuEntryClick(int16_t index) {
    // An entry acts on the scene its menu was made for: once that scene has
    // been replaced it does nothing.
    if (g_menuScene != Mai_SceneSerial()) return;
    const auto& list = Mai_PopupEntries(ListNow(g_drw.g_dragView == 3));
    // index counts from 1, as the controls do. The table is looked up anew, so the number may lie
    // beyond its end when the state has changed since the menu opened. A separator passes this
    // test but matches neither branch below.
    if (index < 1 || index > static_cast<int>(list.size())) return;
    const PopupEntry& e = list[static_cast<std::size_t>(index - 1)];
    if (e.act == PopupAct::ViewState)
        Cmd_SetEditState(0);
    else if (e.act == PopupAct::Command)
        Ui().commands().run(CommandOf(e), e.index);
}
