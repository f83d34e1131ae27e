/*
 * Runs the hierarchy window: a tree of the scene's parts, models, shapes, lights and views, with
 * the menus that act on the selected node. The tree widget passes mouse, key and drag events to
 * the form, and menu entries, shortcuts, double clicks and the Delete key meet in runCommand,
 * which picks the handler by entry name. Nodes are known by string keys whose prefix gives their
 * kind, and selection, level and drag state are shared with the main window through globals. One
 * window exists at a time; Lev_Install connects the main window's hooks to it, and those that need
 * the window do nothing while it is closed.
 */
#include "hierarchy/lev_window_form.h"

#include <QCloseEvent>
#include <QDrag>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeWidget>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_hooks.h"
#include "core/cmd_layer_combo.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "core/utl_helpers.h"
#include "dialogs/fdl_common.h"
#include "hierarchy/lev_item_select_form.h"
#include "core/edt_editors.h"
#include "hierarchy/tre_tree.h"
#include "core/mai_edit_hooks.h"
#include "core/mai_shared.h"
#include "core/mai_levels.h"
#include "core/mai_shell.h"
#include "materials/pal_palette.h"
#include "platform/drag_pictures.h"
#include "platform/window_stacking.h"
#include "vxeng_api.h"

namespace {

// The QPointer turns null when the widget is destroyed, so instance() cannot hand out a dead
// window. closeEvent clears it earlier still.
QPointer<Lev_WindowForm>& Open() {
    static QPointer<Lev_WindowForm> form;
    return form;
}

// A type of its own tells node drags from palette drags. The drop handlers test for the format and
// take the source from the form's state.
const QString kNodeMime = QStringLiteral("application/x-domora2-tree-node");

}  // namespace

// The tree of the window: mouse, key and drag events go to the form.
class LevTreeWidget : public QTreeWidget {
public:
    // The form is the tree's parent and outlives it, so the plain pointer kept here stays valid.
    explicit LevTreeWidget(Lev_WindowForm* form) : QTreeWidget(form), form_(form) {
        setHeaderHidden(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setAutoScroll(true);  // scrolls near the edges while dragging
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        QTreeWidgetItem* node = itemAt(e->position().toPoint());
        if (node) {
            // Selecting here, for whichever button, means a drag or a right click works on the
            // node under the pointer. A press on empty space keeps the earlier selection, and that
            // becomes the drag source.
            const QSignalBlocker block(this);
            form_->selectNode(node);
        }
        form_->treeButtonDown_ = true;
        form_->dragSourceKey_ = Tre_NodeKey(form_->selectedNode());
        pressAt_ = e->position().toPoint();
        QTreeWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A drag starts after 6 pixels counted along both axes: 3 across and 2 down is too little,
        // 4 and 2 is enough. The base class is not called, so the view's own drag handling does
        // not start beside this one.
        if (!(e->buttons() & Qt::LeftButton) || (e->position().toPoint() - pressAt_).manhattanLength() < 6) return;
        QTreeWidgetItem* node = itemAt(e->position().toPoint());
        if (!node || !form_->beginNodeDrag(form_->selectedNode())) return;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(kNodeMime, form_->dragSourceKey_.toUtf8());
        drag->setMimeData(mime);
        drag->setPixmap(Lev_WindowForm::picture(Tre_NodeImage(form_->selectedNode())).pixmap(16, 16));
        Plt::SetDragPointers(drag, QString(), QStringLiteral("DragQVM2.ico"));
        // Blocks until the drop or its cancelling, so the line that ends the drag state runs after
        // either.
        drag->exec(Qt::MoveAction | Qt::CopyAction);
        // A node dropped outside the tree ends its drag too, so that the
        // drawing areas take drops again.
        g_tre.g_treeDragging = 0;
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QTreeWidget::mouseReleaseEvent(e);
        // The base class finishes first. The position is global because a pop-up menu opens in
        // screen coordinates.
        form_->treeMouseUp(e->button(), e->globalPosition().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTreeWidget::mouseDoubleClickEvent(e);
        // Asks the menu entry whether it is enabled, so a double click can do no more than the
        // menu would for this node.
        if (form_->action(QStringLiteral("PartsAttri"))->isEnabled()) form_->runCommand(QStringLiteral("PartsAttri"));
    }
    void keyPressEvent(QKeyEvent* e) override {
        // True for Shift alone; Ctrl with Shift does not count. dropEvent reads it along with the
        // modifiers of the drop itself.
        form_->shiftPressed_ = e->modifiers() == Qt::ShiftModifier;
        if (e->key() == Qt::Key_Delete) {
            // The delete entry has no shortcut in the menu table, so the key is handled here. It
            // is swallowed even when the entry is disabled.
            if (form_->action(QStringLiteral("DeleteMenu"))->isEnabled()) form_->runCommand(QStringLiteral("DeleteMenu"));
            return;
        }
        QTreeWidgetItem* before = currentItem();
        QTreeWidget::keyPressEvent(e);
        // Moving through the tree with the keys selects as a click does.
        if (currentItem() && currentItem() != before) form_->nodeClicked(currentItem());
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        form_->shiftPressed_ = e->modifiers() == Qt::ShiftModifier;
        QTreeWidget::keyReleaseEvent(e);
    }
    // Of the palette's items the tree takes textures only.
    static bool PaletteTexture(const QMimeData* data) {
        // The format just says that the item comes from the palette; its kind is in the palette's
        // global state.
        return data->hasFormat(QString::fromLatin1(kPalDragMime)) && g_pal.filetype == 2;
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasFormat(kNodeMime) || PaletteTexture(e->mimeData())) e->acceptProposedAction();
        else e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        const bool node = e->mimeData()->hasFormat(kNodeMime);
        if (!node && !PaletteTexture(e->mimeData())) return e->ignore();
        // The base class may refuse the move by its own rules, so the acceptance has to come after
        // it.
        QTreeWidget::dragMoveEvent(e);  // scrolling near the edges
        // The same one pixel shift is used in dropEvent, so the node highlighted is the node
        // dropped on.
        if (node) form_->dragOverNode(itemAt(e->position().toPoint() - QPoint(1, 1)));
        e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        if (PaletteTexture(e->mimeData())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
            // A drop takes the place of the button's release event, so the button state is cleared
            // here.
            form_->treeButtonDown_ = false;
            form_->dropTexture(itemAt(e->position().toPoint()));
            return;
        }
        if (!e->mimeData()->hasFormat(kNodeMime)) return e->ignore();
        // Brings the highlighted key up to the drop point before dropTarget looks the node up by
        // it.
        form_->dragOverNode(itemAt(e->position().toPoint() - QPoint(1, 1)));
        form_->dropNode(dropTarget(), (e->modifiers() & Qt::ShiftModifier) != 0 || form_->shiftPressed_);
        // dropNode has done the work. Reporting no action keeps Qt from treating the drop as a
        // move of rows.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
    }

private:
    // The target is kept as a key and not as a pointer, so it is looked up afresh even if nodes
    // were rebuilt meanwhile.
    QTreeWidgetItem* dropTarget() const { return Tre_FindNode(form_->dropHighlightKey_); }
    Lev_WindowForm* form_;
    QPoint pressAt_;
};

// Each row gives the menu it belongs to, the entry's name, its caption and its shortcut; an empty
// menu places it on the menu bar itself. Names must match those tested in runCommand. A submenu's
// row has to come before the rows that name it as their menu, because buildMenus looks menus up
// while it goes through the table.
const QList<LevMenuEntry>& Lev_MenuTable() {
    static const QList<LevMenuEntry> table = {
        {"menu", "PartsSelect", "選択状態にする(&S)", "F2"},
        {"menu", "PartsAttri", "編集...(&A)", ""},
        {"menu", "PartsAttri2", "編集...(&A)", ""},
        {"PartsAttri2", "ShapeEdit", "編集／配置...(&E)", ""},
        {"PartsAttri2", "SetColorMenu", "色設定...(&M)", ""},
        {"PartsAttri2", "SetTextureMenu", "テクスチャ設定...(&T)", ""},
        {"PartsAttri2", "VrmlAnchorMenu", "VRMLアンカー設定", ""},
        {"PartsAttri2", "VRMLInlineMenu", "VRMLインライン設定", ""},
        {"PartsAttri2", "SetDispMenu", "表示", ""},
        {"PartsAttri2", "SetPositionMenu", "配置位置", ""},
        {"PartsAttri2", "SetAttributeMenu", "属性設定", ""},
        {"PartsAttri2", "SetObjectMenu", "リンクファイルの設定(&O)", ""},
        {"PartsAttri2", "ModelActionMenu", "動作設定", ""},
        {"PartsAttri2", "RuteMenu", "動作伝播ルート設定", ""},
        {"PartsAttri2", "SenserMenu", "センサー設定", ""},
        {"PartsAttri2", "AddPartsToListMenu", "このパーツ階層をリストに表示", ""},
        {"PartsAttri2", "LockMenu", "ロック", ""},
        {"menu", "PartsCut", "切り取り(&X)", "Ctrl+X"},
        {"menu", "Copy", "コピー(&C)", "Ctrl+C"},
        {"menu", "LInkCopy", "リンクコピー", "Ctrl+D"},
        {"menu", "Paste", "貼り付け(&P)", "Ctrl+V"},
        {"menu", "DeleteMenu", "削除(&D)", ""},
        {"menu", "NameEdit", "名前の編集...(&N)", ""},
        {"menu", "PartsEnd", "パーツ階層図を閉じる(&Q)", ""},
        {"Window", "CreateChildPartsMenu", "下層パーツの作成(&H)", ""},
        {"Window", "TopWindow", "最上層のパーツ階層へ移る(&T)", ""},
        {"Window", "MoveUpMenu", "上のパーツ階層に移る(&J)", ""},
        {"Window", "PartsWindow", "このパーツ階層に移る(&K)", ""},
        {"", "DispItem", "表示項目(&D)", ""},
        {"", "NewData", "最新情報(&R)", ""},
        {"LightPopupMenu", "LightOnOffMenu", "光源のOn/Off", ""},
    };
    return table;
}

Lev_WindowForm::Lev_WindowForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Lev_WindowForm"));
    // A tool window of the main window: in front of it, never in front of
    // the program's dialogs.
    Plt::KeepInFront(this, true);
    setWindowTitle(QString::fromUtf8("パーツ階層図"));
    // Closing destroys the window, and the next open() builds a new one with a fresh tree.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    auto* label1 = new QLabel(QString::fromUtf8("パーツ名"), this);
    label1->setObjectName(QStringLiteral("Label1_0"));
    for (int i = 0; i < 2; ++i) {
        label2_[i] = new QLabel(this);
        label2_[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        label2_[i]->setFrameShape(QFrame::Box);
    }
    label2_[1]->hide();
    list2_ = new QListWidget(this);
    list2_->setObjectName(QStringLiteral("List2"));
    list2_->hide();
    tv_ = new LevTreeWidget(this);
    tv_->setObjectName(QStringLiteral("TV"));
    grid->addWidget(label1, 0, 0);
    grid->addWidget(label2_[0], 0, 1);
    grid->addWidget(tv_, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // Needs the grid in place, since the menu bar is attached to the layout.
    buildMenus();
    connect(tv_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeClicked(node); });
    connect(tv_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { nodeExpanded(node); });
    move(85, 213);
    resize(277, 371);
}

Lev_WindowForm::~Lev_WindowForm() {
    // After a normal close the pointer no longer names this window and the flags are left alone,
    // which matters if a new window is already open. The body serves a window destroyed without
    // closing, for instance together with its parent.
    if (Open() == this) {
        g_mai.g_levWindowOpen = 0;
        g_tre.g_treeDragging = 0;
    }
}

Lev_WindowForm* Lev_WindowForm::instance() { return Open().data(); }

// Shows the window that exists or builds a new one. The result is null when the listing could not
// be written; the new window has then closed itself and must not be used.
Lev_WindowForm* Lev_WindowForm::open(QWidget* parent) {
    if (Lev_WindowForm* w = instance()) {
        w->show();
        return w;
    }
    auto* w = new Lev_WindowForm(parent);
    // Set before the tree is built, so that instance() already finds this window during
    // Vxb_FormInit.
    Open() = w;
    w->action(QStringLiteral("LInkCopy"))->setVisible(false);
    Lev_ItemSelectForm::GetLevViewItem();
    // Without the listing of the parts the window does not open: the box
    // has said why.
    if (!w->Vxb_FormInit()) return nullptr;
    // The flag is -1 while the window is open and 0 otherwise.
    g_mai.g_levWindowOpen = -1;
    g_crt.g_modelPreexisted = 0;
    w->show();
    w->SetWindowPos(HWND_TOPMOST);
    return w;
}

// Turns the menu table into actions whose object names are the entry names. action() finds them by
// that name, and the triggered handler passes it to runCommand.
void Lev_WindowForm::buildMenus() {
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    QHash<QString, QMenu*> menus;
    QMenu* edit = bar->addMenu(QString::fromUtf8("編集(&E)"));
    edit->setObjectName(QStringLiteral("menu"));
    menus.insert(QStringLiteral("menu"), edit);
    QMenu* level = bar->addMenu(QString::fromUtf8("階層(&L)"));
    level->setObjectName(QStringLiteral("Window"));
    menus.insert(QStringLiteral("Window"), level);
    lightPopup_ = new QMenu(this);
    lightPopup_->setObjectName(QStringLiteral("LightPopupMenu"));
    menus.insert(QStringLiteral("LightPopupMenu"), lightPopup_);
    for (const LevMenuEntry& e : Lev_MenuTable()) {
        const QString name = QString::fromLatin1(e.name);
        const QString caption = QString::fromUtf8(e.caption);
        QAction* a = nullptr;
        // The submenu registers under its entry name so that later rows can join it. The menu
        // object gets a different object name, which leaves "PartsAttri2" to the action that opens
        // it.
        if (name == QLatin1String("PartsAttri2")) {
            attri2Menu_ = new QMenu(caption, this);
            attri2Menu_->setObjectName(QStringLiteral("PartsAttri2Menu"));
            menus.insert(name, attri2Menu_);
            a = edit->addMenu(attri2Menu_);
        } else if (*e.menu == 0) {
            a = bar->addAction(caption);
        } else {
            a = menus.value(QString::fromLatin1(e.menu))->addAction(caption);
        }
        a->setObjectName(name);
        if (*e.shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut)));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // Qt flips a checkable action before it emits triggered, so the toggle handlers see the
        // new tick and work back to the old one.
        if (name == QLatin1String("SetDispMenu") || name == QLatin1String("AddPartsToListMenu") ||
            name == QLatin1String("LockMenu"))
            a->setCheckable(true);
        // The submenu's entry just opens it and runs no command.
        if (name != QLatin1String("PartsAttri2"))
            connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
        // Adding the action to the window as well lets its shortcut work wherever the focus is
        // inside the window.
        addAction(a);
    }
}

// Finds an entry by name and does not return null: an unknown name gives a shared dummy, so
// callers can chain calls without a test. What is set on the dummy has no visible effect.
QAction* Lev_WindowForm::action(const QString& name) const {
    static QAction dummy;
    QAction* a = findChild<QAction*>(name);
    if (!a && attri2Menu_ && name == QLatin1String("PartsAttri2")) a = attri2Menu_->menuAction();
    return a ? a : &dummy;
}

void Lev_WindowForm::selectNode(QTreeWidgetItem* node) {
    if (!node) return;
    {
        // The selected node is shown: its ancestors open.
        const QSignalBlocker block(tv_);
        // Without the blocked signals each ancestor that opens would reach nodeExpanded and take
        // the selection for itself.
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    }
    tv_->setCurrentItem(node);
    // The drop target follows the selection until a drag moves it to another node.
    dropHighlightKey_ = Tre_NodeKey(node);
}

QTreeWidgetItem* Lev_WindowForm::selectedNode() const { return tv_->currentItem(); }

void Lev_WindowForm::SetWindowPos(int32_t insertAfter) {
    // Does nothing in a maximized or minimized window, which is why callers that open dialogs go
    // back to normal size first.
    if (windowState() != Qt::WindowNoState) return;
    const bool top = insertAfter == HWND_TOPMOST;
    // Calls that change nothing are dropped, so callers can pair lowering and raising without
    // checking the present state.
    if (top == topMost_) return;
    topMost_ = top;
    Plt::KeepInFront(this, top);
}

// Builds the whole tree, both at opening and on every refresh. The order is fixed: the engine's
// listing is written, read back, then turned into nodes. A failed listing closes the window in a
// refresh too.
bool Lev_WindowForm::Vxb_FormInit() {
    // A tree built without the listing would show the scene as though it
    // held no parts: after the box that says why, the window closes.
    if (!Tre_WriteListing(0)) {
        close();
        return false;
    }
    g_tre.g_modelNodeSerial = 0;
    Tre_ReadLevelFile();
    Tre_BuildTree(-1, 1);
    Vxi_SetCurrentLight(-1);
    g_tre.g_treeDragging = 0;
    if (tv_->topLevelItemCount() > 0) {
        const QSignalBlocker block(tv_);
        selectNode(tv_->topLevelItem(0));
    }
    Tre_UpdateNodeMenus(0);
    // The remembered marks belong to nodes of the tree before this build, so they are forgotten
    // before the new nodes are marked.
    g_tre.g_markedLevelNode.clear();
    g_tre.g_markedCurrentNode.clear();
    Tre_MarkCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
    return true;
}

void Lev_WindowForm::Vxb_AddDir(int32_t parts) {
    Tre_WriteListing(parts);
    Tre_ReadLevelFile();
    Tre_BuildPartsNodes();
}

// Lists one part and builds its nodes through the general tree builder, where Vxb_AddDir uses the
// part builder. Vxb_Paste relies on it to give a pasted part its node.
void Lev_WindowForm::Vxb_AddDir2(int32_t parts) {
    Tre_WriteListing(parts);
    Tre_ReadLevelFile();
    Tre_BuildTree(0, 1);
}

// The root counts as its own parent, and without a selection the key is empty.
QString Lev_WindowForm::Vxb_GetParentPartsKey() {
    QTreeWidgetItem* node = selectedNode();
    if (!node) return QString();
    if (Tre_NodeKey(node) == QLatin1String("P0")) return QStringLiteral("P0");
    return Tre_NodeKey(node->parent());
}

// Clicks and moves by the arrow keys both end here, so the menu entries follow the node however it
// was reached.
void Lev_WindowForm::nodeClicked(QTreeWidgetItem* node) {
    selectNode(node);
    Tre_UpdateNodeMenus(0);
}

void Lev_WindowForm::nodeExpanded(QTreeWidgetItem* node) {
    if (suppressExpand_) return;
    // Expanding a node whose key starts with S updates the menus in mode 1 and leaves the
    // selection. Other nodes become selected when they are expanded.
    if (Tre_NodeKey(node).startsWith(u'S')) {
        Tre_UpdateNodeMenus(1);
        return;
    }
    {
        const QSignalBlocker block(tv_);
        selectNode(node);
    }
    Tre_UpdateNodeMenus(0);
}

void Lev_WindowForm::treeMouseUp(Qt::MouseButton button, QPoint at) {
    treeButtonDown_ = false;
    if (button != Qt::RightButton) return;
    // A right click is a node click too: the pop-up shows the entries of
    // the node under the pointer, not of the one chosen before.
    Tre_UpdateNodeMenus(0);
    const QString key = Tre_NodeKey(selectedNode());
    // The root has no pop-up. Lights have their own, provided a number follows the prefix; other
    // nodes show none.
    if ((key.startsWith(u'P') && key != QLatin1String("P0")) || key.startsWith(QLatin1String("SH")))
        attri2Menu_->popup(at);
    else if (key.startsWith(QLatin1String("LT")) && key.size() > 2)
        lightPopup_->popup(at);
}

// The two globals mark "none open" differently: -1 for the shape dialog and 0 for the parts
// dialog.
bool Lev_WindowForm::noDialogOpen() const { return g_sel.g_openShapeDialog == -1 && g_sel.g_openPartsDialog == 0; }

bool Lev_WindowForm::canEditSelection() const {
    // A hook that is not set counts as a dialog that is not open.
    const auto open = [](const std::function<bool()>& f) { return f && f(); };
    return !open(g_levHooks.sensorDialogOpen) && !open(g_levHooks.lightPanelOpen) && g_drw.g_scheduleActive == 0 && g_viewModes.g_viewDialogMode <= 0 && g_sel.g_openPartsDialog != 1 &&
           g_sel.g_openShapeDialog == -1;
}

// Makes the tree's node the selection of the main window. A shape leads to edit state 4 and a part
// to 2; the root and other kinds of node select nothing and just refresh pointer and menus.
void Lev_WindowForm::selectInMainWindow() {
    QTreeWidgetItem* node = selectedNode();
    const QString key = Tre_NodeKey(node);
    if (Tre_SelectedNodeKind() == 4 && Tre_SelectedShapeIndex() != -1) {
        Tre_UnmarkSelection();
        if (g_sel.g_currentParts != -1) {
            // A part and a shape are not selected together, so the part is released in the engine
            // before the shape is taken.
            Vxi_SelectParts(-1);
            g_sel.g_currentParts = -1;
        }
        g_sel.g_currentModel = Tre_SelectedModelIndex();
        g_sel.g_currentShape = Tre_SelectedShapeIndex();
        Vxi_SelectShape(g_sel.g_currentModel, g_sel.g_currentShape);
        Sel_ApplyShapeHandles(g_sel.g_currentModel, g_sel.g_currentShape);
        g_sel.g_currentShapeType = Vxi_GetShapeType(g_sel.g_currentModel, g_sel.g_currentShape);
        Cmd_SetEditState(4);
        Drw_RedrawAll();
        Tre_RebuildShapeNodes();
        // The rebuild may have replaced the shape's node, so it is looked up again by its indices
        // and the old pointer is not reused.
        if (QTreeWidgetItem* again = Tre_FindShapeNode(g_sel.g_currentModel, g_sel.g_currentShape)) {
            const QSignalBlocker block(tv_);
            selectNode(again);
        }
    } else if (Tre_SelectedNodeKind() == 2 && key != QLatin1String("P0")) {
        Sel_Deselect();
        g_sel.g_currentParts = Tre_NodePartsIndex(node);
        Vxi_SelectParts(g_sel.g_currentParts);
        Drw_ApplyPartsHandles(g_sel.g_currentParts);
        Cmd_SetEditState(2);
        Drw_RedrawAll();
        Tre_MarkCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
    }
    if (g_cmdHooks.resetMousePointer) g_cmdHooks.resetMousePointer();
    Tre_UpdateNodeMenus(0);
}

void Lev_WindowForm::levelCommand(int16_t index) {
    // The index is read before the level changes; it is compared with the new level further down.
    const int32_t nodeParts = Tre_NodePartsIndex(selectedNode());
    if (index == 2) {
        Mai_DispSelectLevel(nodeParts);
        Cmd_SelectPartsLayer(nodeParts);
        Tre_UpdateNodeMenus(0);
        return;
    }
    // Indices 0 and 1, top and one up, go through the main window's own command, so both windows
    // change level the same way.
    Mai_MoveUpMenuClick(index);
    Cmd_SelectPartsLayer(g_sel.g_levelParts);
    action(QStringLiteral("PartsWindow"))->setEnabled(g_sel.g_levelParts != nodeParts);
    // After a jump to the top nothing lies above. After one step up, from level 7 to 3 for
    // example, the entry stays usable until level 0 is reached.
    action(QStringLiteral("MoveUpMenu"))->setEnabled(index == 1 && g_sel.g_levelParts != 0);
    action(QStringLiteral("CreateChildPartsMenu"))->setEnabled(Tre_NodeKey(selectedNode()).startsWith(u'P'));
}

void Lev_WindowForm::showItems() {
    if (windowState() & Qt::WindowMaximized) showNormal();
    SetWindowPos(HWND_NOTOPMOST);
    const int16_t ok = Lev_ItemSelectForm::instance(parentWidget())->showModal();
    SetWindowPos(HWND_TOPMOST);
    // The tree is rebuilt just when the selection form was confirmed, since the choice of items
    // decides which nodes are built.
    if (ok == 1) Vxb_FormInit();
}

// The single way in for commands of this window. A name that matches no branch does nothing.
void Lev_WindowForm::runCommand(const QString& name) {
    if (name == QLatin1String("PartsSelect")) selectInMainWindow();
    else if (name == QLatin1String("PartsAttri")) editByKind();
    else if (name == QLatin1String("ShapeEdit")) editShape();
    else if (name == QLatin1String("SetPositionMenu")) placeParts();
    else if (name == QLatin1String("SetColorMenu") || name == QLatin1String("SetTextureMenu")) editByKind(name);
    else if (name == QLatin1String("SetDispMenu")) toggleDisplay();
    else if (name == QLatin1String("SetAttributeMenu")) {
        if (Tre_NodeKey(selectedNode()).startsWith(u'P')) editAttribute(Tre_NodePartsIndex(selectedNode()));
    }
    else if (name == QLatin1String("AddPartsToListMenu")) toggleLevelList();
    else if (name == QLatin1String("LockMenu")) toggleLock();
    else if (name == QLatin1String("PartsCut")) {
        const QString key = Tre_NodeKey(selectedNode());
        // The test for open editors is made here and not in Vxb_Cut, which the main window's cut
        // hook calls directly.
        if (key.startsWith(u'P') && Edt_HoldsParts(Tre_NodePartsIndex(selectedNode()))) return;
        Vxb_Cut();
        Cmd_MarkDocModified();
    } else if (name == QLatin1String("Copy")) Vxb_copy(0);
    else if (name == QLatin1String("LInkCopy")) Vxb_copy(1);
    else if (name == QLatin1String("Paste")) {
        Vxb_Paste();
        Cmd_MarkDocModified();
    } else if (name == QLatin1String("DeleteMenu")) deleteSelected();
    else if (name == QLatin1String("NameEdit")) rename();
    else if (name == QLatin1String("PartsEnd")) close();
    else if (name == QLatin1String("CreateChildPartsMenu")) {
        // The selection is cleared before the new part is made in the node's part. The combo is
        // then set to no entry and the edit state refreshed.
        Sel_Deselect();
        if (windowState() & Qt::WindowMaximized) showNormal();
        if (g_levHooks.createChildPartsIn) g_levHooks.createChildPartsIn(Tre_NodePartsIndex(selectedNode()));
        Cmd_SelectPartsLayer(-1);
        Cmd_SetEditState(g_cmd.g_editState);
    } else if (name == QLatin1String("TopWindow")) levelCommand(0);
    else if (name == QLatin1String("MoveUpMenu")) levelCommand(1);
    else if (name == QLatin1String("PartsWindow")) levelCommand(2);
    else if (name == QLatin1String("DispItem")) showItems();
    else if (name == QLatin1String("NewData")) Vxb_FormInit();
    else if (name == QLatin1String("LightOnOffMenu")) toggleLight();
    else if (name == QLatin1String("SenserMenu") || name == QLatin1String("ModelActionMenu") ||
             name == QLatin1String("RuteMenu") || name == QLatin1String("SetObjectMenu") ||
             name == QLatin1String("VrmlAnchorMenu") || name == QLatin1String("VRMLInlineMenu")) {
        // The pointer is reset just when objectDialog reports that a dialog was opened.
        if (objectDialog(name) && g_cmdHooks.resetMousePointer) g_cmdHooks.resetMousePointer();
    }
}

// The window is taken out of use here, before Qt destroys it: the listing file is removed, and
// instance() gives null at once, so hooks that arrive before the destruction find no window. The
// edit state is refreshed after the flags, so it sees the window as closed.
void Lev_WindowForm::closeEvent(QCloseEvent* event) {
    QFile::remove(Tre_ListingPath());
    SetWindowPos(HWND_NOTOPMOST);
    Open() = nullptr;
    g_mai.g_levWindowOpen = 0;
    g_tre.g_treeDragging = 0;
    Cmd_SetEditState(g_cmd.g_editState);
    event->accept();
}

// ---- the main window's slots ------------------------------------------------------

namespace {

// Runs `f` with the open window, or not at all when there is none.
template <typename F>
void WithWindow(F f) {
    if (Lev_WindowForm* w = Lev_WindowForm::instance()) f(w);
}

}  // namespace

// Fills the hooks through which the main window reaches the tree. Hooks that call the form go
// through WithWindow; the Tre_ calls are made directly and do not get a window passed.
void Lev_Install(QMainWindow* window) {
    QWidget* parent = window;
    g_maiEditHooks.updateNodeMenus = [](int16_t mode) { Tre_UpdateNodeMenus(mode); };
    g_maiEditHooks.refreshModelShapes = [] { Tre_RefreshModelShapes(); };
    g_maiEditHooks.removeCurrentPartsNode = [] { Tre_RemoveCurrentPartsNode(); };
    g_maiEditHooks.addCurrentShapeNode = [] { Tre_AddCurrentShapeNode(); };
    g_maiEditHooks.addCurrentPartsNodes = [] { Tre_AddCurrentPartsNodes(); };
    g_maiEditHooks.cut = [] { WithWindow([](Lev_WindowForm* w) { w->Vxb_Cut(); }); };
    g_maiEditHooks.paste = [] { WithWindow([](Lev_WindowForm* w) { w->Vxb_Paste(); }); };
    g_maiEditHooks.undoCutOrDelete = [] { Tre_UndoCutOrDelete(); };
    g_selHooks.unmarkTree = [] { Tre_UnmarkSelection(); };
    g_selHooks.rebuildShapeNodes = [] { Tre_RebuildShapeNodes(); };
    g_selHooks.markCurrentNodes = [](int32_t level, int32_t parts) { Tre_MarkCurrentNodes(level, parts); };
    g_filHooks.rebuildTree = [] { WithWindow([](Lev_WindowForm* w) { w->Vxb_FormInit(); }); };
    g_filHooks.addCurrentPartsNodes = [] { Tre_AddCurrentPartsNodes(); };
    g_treHooks.dragging = [] { return g_tre.g_treeDragging != 0; };
    // The main window's pointer is captured by value and becomes the parent of the hierarchy
    // window, so the hook has to be cleared before the main window goes.
    g_edmHooks.showHierarchyWindow = [parent] { Lev_WindowForm::open(parent); };
    g_cmdHooks.hierarchyMoveUpEnabled = [](bool enabled) {
        WithWindow([enabled](Lev_WindowForm* w) {
            // The main window enables or disables both upward entries together, as they depend on
            // the same condition.
            w->action(QStringLiteral("TopWindow"))->setEnabled(enabled);
            w->action(QStringLiteral("MoveUpMenu"))->setEnabled(enabled);
        });
    };
    g_fdlHooks.levSetWindowPos = [](int32_t insertAfter) {
        WithWindow([insertAfter](Lev_WindowForm* w) { w->SetWindowPos(insertAfter); });
    };
    // An editor opened or closed: the delete and cut entries of a parts or
    // walk-path node follow what the open editors hold.
    Edt_HeldHooks().editorsChanged = [] {
        WithWindow([](Lev_WindowForm* w) {
            const QString key = Tre_NodeKey(w->selectedNode());
            if (key.startsWith(u'P') || key.startsWith(QLatin1String("WP"))) Tre_UpdateNodeMenus(0);
        });
    };
}

// The edit hooks are emptied as a whole. The other hook sets carry entries Lev_Install did not
// set, such as the pointer reset and the colour editor, so there just the ones it filled are
// cleared.
void Lev_Uninstall() {
    g_maiEditHooks = {};
    g_selHooks.unmarkTree = nullptr;
    g_selHooks.rebuildShapeNodes = nullptr;
    g_selHooks.markCurrentNodes = nullptr;
    g_filHooks.rebuildTree = nullptr;
    g_filHooks.addCurrentPartsNodes = nullptr;
    g_treHooks.dragging = nullptr;
    g_edmHooks.showHierarchyWindow = nullptr;
    g_cmdHooks.hierarchyMoveUpEnabled = nullptr;
    g_fdlHooks.levSetWindowPos = nullptr;
    Edt_HeldHooks().editorsChanged = nullptr;
}
