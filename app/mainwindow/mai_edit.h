// The Edit menu's cut, copy, paste, delete and one-level undo, and the
// drag editing and base marks of the drawing areas.
#ifndef DOMORA2_MAINWINDOW_MAI_EDIT_H
#define DOMORA2_MAINWINDOW_MAI_EDIT_H

#include <cstdint>
#include <functional>

class MainWindow;

// The hierarchy window's part in these commands; the window installs the
// slots while it is open, an empty slot leaves the step out.
struct MaiEditHooks {
    // Refreshes the node menus (1: the shape-node set).
    std::function<void(int16_t shapeNodes)> updateNodeMenus;
    // Rebuilds the shape nodes of the shown level's model.
    std::function<void()> refreshModelShapes;
    // Removes the node of g_currentParts.
    std::function<void()> removeCurrentPartsNode;
    // Adds the node of the current shape / the nodes of g_currentParts.
    std::function<void()> addCurrentShapeNode;
    std::function<void()> addCurrentPartsNodes;
    // The hierarchy window's own cut and paste (undo kinds 4 and 5) and the
    // undo of its cut or delete (kind 15).
    std::function<void()> cut;
    std::function<void()> paste;
    std::function<void()> undoCutOrDelete;
    // After the undo of a colour given to a parts item or a shape (kinds 12
    // and 13): the colour values an edit of the colour editor changed.
    std::function<void()> undoColorValues;
};
extern MaiEditHooks g_maiEditHooks;

struct MaiEditGlobals {
    int16_t g_undoReplay = 0;  // 1 while undo replays a hierarchy-window cut or paste
};
extern MaiEditGlobals g_maiEdit;

// The menu commands (CopyMenu index 0 copy, 1 link copy).
void Mai_CopyMenuClick(int16_t index);
void Mai_CutMenuClick();
void Mai_PasteMenuClick();
void Mai_DeleteMenuClick();
void Mai_UndoMenuClick();
// The undo tool button: the walk-through's undo in walk-through, else Undo.
void Mai_UndoMenuTBClick();

// Registers the commands above and fills the drawing areas' drag-editing
// and base-mark slots; undone when the window is destroyed.
void Mai_AttachEditing(MainWindow* window);

#endif
