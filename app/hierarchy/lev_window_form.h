// The hierarchy window: a modeless window over the main window with the
// scene's tree of parts, models, shapes, lights, views and walk paths, and
// the commands to select, rename, cut, copy, paste, delete and drag them.
#ifndef DOMORA2_HIERARCHY_LEV_WINDOW_FORM_H
#define DOMORA2_HIERARCHY_LEV_WINDOW_FORM_H

#include <QIcon>
#include <QWidget>

#include <cstdint>
#include <functional>
#include "core/form_hooks.h"


class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QMainWindow;

// One entry of the window's menus (the tests read the table too).
struct LevMenuEntry {
    const char* menu;      // objectName of the menu the entry belongs to
    const char* name;      // objectName of the entry
    const char* caption;
    const char* shortcut;  // empty for none
};
const QList<LevMenuEntry>& Lev_MenuTable();

class Lev_WindowForm : public QWidget {
    Q_OBJECT
public:
    explicit Lev_WindowForm(QWidget* parent = nullptr);
    ~Lev_WindowForm() override;

    // The open window, null while closed.
    static Lev_WindowForm* instance();
    // Opens the window (modeless), building its tree; null when the parts
    // could not be listed (the box said why).
    static Lev_WindowForm* open(QWidget* parent);
    // The node picture of an image number.
    static QIcon picture(int image);

    QTreeWidget* tree() const { return tv_; }
    QListWidget* list2() const { return list2_; }
    QLabel* label2(int index) const { return label2_[index]; }
    QAction* action(const QString& name) const;

    // Selects `node` (and makes it the drop highlight); no menu update.
    void selectNode(QTreeWidgetItem* node);
    QTreeWidgetItem* selectedNode() const;
    // Public members of the form.
    void SetWindowPos(int32_t insertAfter);
    // Builds the whole tree; false when the parts could not be listed (the
    // box said why), and the window has closed.
    bool Vxb_FormInit();
    void Vxb_AddDir(int32_t parts);
    void Vxb_AddDir2(int32_t parts);
    QString Vxb_GetParentPartsKey();
    void Vxb_Cut();
    void Vxb_copy(int16_t kind);
    void Vxb_Paste();
    void Vxb_Delete();
    bool Vxb_DragCheck();
    void Vxb_DragPartsCopy(int16_t kind);
    void Vxb_DragModelCopy(int32_t parts, int32_t model);

    // Menu commands (also reachable through the entries).
    void runCommand(const QString& name);

    // Node drags: the start from `node` (false when the node cannot be
    // dragged) and the drop on `target` (copy when Shift was held).
    bool beginNodeDrag(QTreeWidgetItem* node);
    void dropNode(QTreeWidgetItem* target, bool copy);
    // The drop highlight while a node is dragged over `node`.
    void dragOverNode(QTreeWidgetItem* node);
    // The palette's dragged texture dropped on `node`: the part, group,
    // shape or face it names takes it by the palette's object level
    // (undoable).
    void dropTexture(QTreeWidgetItem* node);
    void setShiftPressed(bool on) { shiftPressed_ = on; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class LevTreeWidget;
    void buildMenus();
    void nodeClicked(QTreeWidgetItem* node);
    void nodeExpanded(QTreeWidgetItem* node);
    void treeMouseUp(Qt::MouseButton button, QPoint at);
    bool canEditSelection() const;
    bool noDialogOpen() const;
    void levelCommand(int16_t index);
    void cutShape(QTreeWidgetItem* node);
    void cutParts(QTreeWidgetItem* node);
    void deleteSelected();
    void rename();
    void selectInMainWindow();
    void showItems();
    // "編集...(&A)" by the node kind; SetColorMenu / SetTextureMenu name the
    // colour and texture entries of shape nodes.
    void editByKind(const QString& entry = QString());
    bool editInformation(const QString& key);
    // The dialogs of the selected parts or shape node's object by the entry
    // of "編集...(&A)" (SenserMenu, ModelActionMenu, RuteMenu, SetObjectMenu,
    // VrmlAnchorMenu, VRMLInlineMenu); false when nothing opened.
    bool objectDialog(const QString& entry);
    void openSensorsOf(int32_t parts);
    void openObjectForm(const std::function<void()>& dialog, const char* help, int32_t parts, int32_t model,
                        int32_t shape, bool keepModel);
    // The attribute dialog of a part; its nodes follow.
    void editAttribute(int32_t parts);
    void toggleDisplay();
    void toggleLevelList();
    void toggleLock();
    void toggleLight();
    void placeParts();
    void editShape();
    void leaveCutLevel(int32_t parts, int32_t parent, bool levelInside, QTreeWidgetItem* parentNode, bool deleting);
    void refuseDrop(const char* text);
    bool askDrop(const char* text);

    QTreeWidget* tv_ = nullptr;
    QListWidget* list2_ = nullptr;
    QLabel* label2_[2] = {};
    QMenu* attri2Menu_ = nullptr;
    QMenu* lightPopup_ = nullptr;
    QString dragSourceKey_;     // key of the node pressed last
    QString dropHighlightKey_;  // key of the node a drop acts on
    bool shiftPressed_ = false;
    bool treeButtonDown_ = false;
    bool suppressExpand_ = false;
    bool topMost_ = true;
};

// Fills the main window's hierarchy slots; undone by Lev_Uninstall.
void Lev_Install(QMainWindow* window);
void Lev_Uninstall();

#endif
