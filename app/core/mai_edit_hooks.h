// The Edit menu's commands as the forms see them: the slots through which
// cut, paste, undo and the selection's dialogs reach the hierarchy window,
// the colour editor and the other forms, and the state those share.
#ifndef DOMORA2_CORE_MAI_EDIT_HOOKS_H
#define DOMORA2_CORE_MAI_EDIT_HOOKS_H

#include <cstdint>
#include <functional>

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

// Forms of other subsystems these commands open; an empty slot leaves that
// command's step out.
struct EdmHooks {
    // The origin dialog of the selected parts item, modal.
    std::function<void()> showOriginForm;
    // The texture dialog for the selection, modal; it sets the edit state
    // when it closes.
    std::function<void()> showTextureDialog;
    // The colour editor for an engine colour index, modal; it sets the
    // edit state when it closes. Then the palette's colour page is
    // refreshed when it is the one shown.
    std::function<void(int32_t colour)> editColor;
    std::function<void()> refreshColorPage;
    // The naming dialog that creates a child parts item under the shown
    // level, modal.
    std::function<void()> createChildLevel;
    // Shows the hierarchy window (modeless).
    std::function<void()> showHierarchyWindow;
    // The parts-layer list: select a parts item's entry (or none) /
    // append a parts item's entry.
    std::function<void(int32_t parts)> selectPartsLayer;
    std::function<void(int32_t parts)> addPartsLayer;
};
extern EdmHooks g_edmHooks;

// State of these commands.
struct EdmGlobals {
    int16_t measureSavedState = 0;  // the edit state when measuring began
};
extern EdmGlobals g_edm;

#endif
