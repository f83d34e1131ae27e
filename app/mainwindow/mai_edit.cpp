/*
 * Moves the selected shape or parts item through one engine buffer (cut, copy, paste) or one
 * hidden slot (delete), and reverses the last edit. g_bufferKind tells which sort of object was
 * taken last, 1 a shape and 2 a parts item. Edits leave a code in g_lastUndoKind before they call
 * Cmd_SetEditState; the undo switches on g_undoKind and may itself run a cut or a paste, so that
 * an undone paste can be undone again. Placement of pasted copies hangs on g_pasteInPlace, which
 * cut, copy and paste all write. Mai_AttachEditing binds the commands and the drag hooks, and
 * drops them with the window.
 */
#include "mainwindow/mai_edit.h"

#include "core/app_state.h"
#include "core/cam_camera.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_layer_combo.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/sel_drag_edit.h"
#include "core/sel_paste.h"
#include "core/sel_selection.h"
#include "platform/vx_binding.h"
#include "mainwindow/draw_area_mouse.h"
#include "core/mai_menus.h"
#include "mainwindow/main_window.h"
#include "vxeng_api.h"

namespace {

// A value of g_editState; it has nothing to do with undo kind 15 in PerformUndo.
constexpr int16_t kWalkThrough = 15;

bool TreeOpen() { return g_mai.g_levWindowOpen != 0; }

// Tree slots run just while the level window is open, so the edits work the same with no tree to
// update.
void Tree(const std::function<void()>& slot) {
    if (TreeOpen() && slot) slot();
}

void TreeNodeMenus(int16_t shapeNodes) {
    if (TreeOpen() && g_maiEditHooks.updateNodeMenus) g_maiEditHooks.updateNodeMenus(shapeNodes);
}

void Help(const char* key) { Utl_ShowCommandHelp(QString::fromLatin1(key)); }

// A current parts item takes precedence: with g_currentParts set, the commands act on the parts
// item even if a shape is selected too.
bool ShapeOnly() { return g_sel.g_currentParts == -1 && Sel_ShapeSelected(); }

// The remembered kind alone is not enough; the engine must also confirm that the buffer of that
// kind is filled. With any kind but 1 or 2 the result is false.
bool BufferHoldsPaste() {
    return (g_sel.g_bufferKind == 1 && Vxi_CheckShapeBuffer() == 1) ||
           (g_sel.g_bufferKind == 2 && Vxi_CheckPartsBuffer() == 1);
}

// Takes the selected shape out of its model into an engine slot (the cut
// buffer or the hidden slot) and deselects; true when the engine took it.
bool TakeOutShape(int32_t (*takeOut)(int32_t model, int32_t shape), int16_t undoKind) {
    // The indices are kept in locals because the steps below clear the selection, which happens
    // even when the engine refuses the shape.
    const int32_t model = g_sel.g_currentModel, shape = g_sel.g_currentShape;
    Vxi_SelectShape(model, -1);
    const bool taken = takeOut(model, shape) >= 0;
    g_sel.g_currentShape = -1;
    Sel_Deselect();
    if (!taken) return false;
    // The buffer kind and undo code change just on success, so a refused cut or delete leaves
    // those of the edit before it.
    g_sel.g_bufferKind = 1;
    g_cmd.g_lastUndoKind = undoKind;
    Tree(g_maiEditHooks.refreshModelShapes);
    TreeNodeMenus(1);
    return true;
}

// The same for the selected parts item's subtree; the selection is left to
// the caller.
bool TakeOutParts(int32_t (*takeOut)(int32_t parts), int16_t undoKind) {
    Vxi_SelectParts(-1);
    Vxi_SetHandleControlSW(7, 7, 7);
    const bool taken = takeOut(g_sel.g_currentParts) >= 0;
    if (taken) {
        g_sel.g_bufferKind = 2;
        g_cmd.g_lastUndoKind = undoKind;
        // The slot takes no argument and runs while g_currentParts still names the removed item.
        // That is why the callers clear the selection only after this function returns.
        Tree(g_maiEditHooks.removeCurrentPartsNode);
        TreeNodeMenus(1);
    }
    Cmd_FillPartsLayerCombo();
    return taken;
}

// A cut right after a paste steps the paste offset back, so that the next
// paste lands where the cut copy was; any other cut keeps its place.
void BeginCutOffset(int32_t parts, int32_t model, int32_t shape) {
    // Kind 1 is the code a paste leaves. Mai_CutMenuClick has just set g_pasteInPlace to 2; the 0
    // here overrides it, so the next paste applies the offset that was stepped back.
    if (g_cmd.g_undoKind == 1) {
        Sel_RewindPasteOffset();
        g_selPaste.g_pasteInPlace = 0;
    } else {
        Sel_BeginPasteOffset(parts, model, shape);
    }
}

// The pasted object keeps the buffer's place after a cut, else steps on.
void PlacePasted() {
    // The 2 serves one paste. After an ordinary cut the first paste stays in place and sets 0, and
    // a second paste of the same buffer is offset.
    if (g_selPaste.g_pasteInPlace == 2)
        g_selPaste.g_pasteInPlace = 0;
    else
        Sel_ApplyPasteOffset();
}

// Selects a parts item that came back to the scene when it is a child of
// the shown level; the edit state that fits.
int16_t SelectReturnedParts(int32_t parts) {
    Cmd_FillPartsLayerCombo();
    // A negative index fails the first test, so the parent is never asked for. An item under
    // another level is back in the scene but stays unselected, which gives state 1.
    if (parts < 0 || Vxi_GetParentPartsIndex(parts) != g_sel.g_levelParts) return 1;
    g_sel.g_currentParts = parts;
    Vxi_SelectParts(parts);
    Drw_ApplyPartsHandles(parts);
    Tree(g_maiEditHooks.addCurrentPartsNodes);
    return 2;
}

// Selects shape `shape` of g_currentModel with its own handle switches.
void SelectShape(int32_t shape) {
    // g_currentModel must be set before this is called, since each engine call here reads it.
    g_sel.g_currentShape = shape;
    Vxi_SelectShape(g_sel.g_currentModel, shape);
    Sel_ApplyShapeHandles(g_sel.g_currentModel, shape);
    g_sel.g_currentShapeType = Vxi_GetShapeType(g_sel.g_currentModel, shape);
}

void RestoreView() {
    const vxb::EngineText name(QString::fromUtf8("現在の視点"));
    // g_pressUndo is read as part of a view here but as an object's offset in UndoMove; the undo
    // kind decides which applies. The field of view is the present one, not one kept from the
    // press.
    Vxi_SetView(0, 0, g_sel.g_pressUndo[0], g_sel.g_pressDir, g_mai.g_fieldOfView, g_sel.g_pressBank,
                g_sel.g_pressDistance, name.c_str());
}

void UndoMove() {
    if (ShapeOnly()) {
        Vxi_SetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, g_sel.g_pressUndo[0], g_sel.g_pressUndo[1],
                           g_sel.g_pressUndo[2]);
    } else if (g_sel.g_currentParts != -1) {
        // In wall-hole mode the walls' parameters are put back before the parts item returns to
        // its old offset.
        if (Ui()[QStringLiteral("OpenWindowMode")].checked() && g_selDragHooks.restoreWallParameters)
            g_selDragHooks.restoreWallParameters();
        Vxi_SetPartsOffset(g_sel.g_currentParts, g_sel.g_pressUndo[0], g_sel.g_pressUndo[1], g_sel.g_pressUndo[2]);
    }
    Drw_RedrawAll();
}

void UndoDelete() {
    Sel_Deselect();
    // A delete records its kind in the same g_bufferKind as a cut, so the kind tells whether the
    // hidden object is a shape or a parts item.
    if (g_sel.g_bufferKind == 1) {
        // The model has to be found again from the shown level, because SelectShape works on
        // g_currentModel.
        g_sel.g_currentModel = Crt_LevelModel();
        const int32_t shape = Vxi_ShowShape(1);
        if (g_sel.g_currentModel >= 0 && shape >= 0) {
            SelectShape(shape);
            g_crt.g_shapeJustCreated = 0;
            Tree(g_maiEditHooks.addCurrentShapeNode);
            Cmd_SetEditState(4);
        } else {
            g_sel.g_currentModel = -1;
            Cmd_SetEditState(1);
        }
    } else if (g_sel.g_bufferKind == 2) {
        Cmd_SetEditState(SelectReturnedParts(Vxi_ShowParts(0)));
    }
    Drw_RedrawAll();
}

void UndoCut() {
    if (g_sel.g_bufferKind == 1) {
        // Pasting restores the place as well: after an ordinary cut g_pasteInPlace is 2, and after
        // a cut that followed a paste the offset was rewound first. The paste leaves undo code 1,
        // so the undo can be reversed by a cut.
        Mai_PasteMenuClick();
        return;
    }
    const int32_t parts = Vxi_RestorePartsFromBuffer(g_sel.g_levelParts);
    // Parts come back by a direct restore, not a paste, so no code is left for a further undo.
    g_cmd.g_lastUndoKind = 0;
    Cmd_SetEditState(SelectReturnedParts(parts));
    Drw_RedrawAll();
}

void Replay(const std::function<void()>& slot) {
    if (!slot) return;
    // The flag is up just while the slot runs, so that the slot can tell a replay from the user's
    // own command.
    g_maiEdit.g_undoReplay = 1;
    slot();
    g_maiEdit.g_undoReplay = 0;
}

void PerformUndo(int16_t kind) {
    // Kinds 1 and 2 mirror each other: a paste leaves 1, undoing it runs the cut, which leaves 2,
    // and undoing that brings the object back. Kind 11 comes from a delete.
    switch (kind) {
    case 1: Mai_CutMenuClick(); break;
    case 2: UndoCut(); break;
    case 3: UndoMove(); break;
    case 4: Replay(g_maiEditHooks.cut); break;
    case 5: Replay(g_maiEditHooks.paste); break;
    case 6:
        RestoreView();
        Drw_RefreshViews(3);
        Drw_DrawOrthoGuides();
        break;
    case 7:
        Cam_RestoreCenter();
        Drw_RefreshViews(4);
        Mai_PrintBaseSize();
        Mai_PrintGridInterval();
        break;
    case 8:
    // Kind 12 is kind 8 plus the colour values, which are put back after the engine's parts; 9 and
    // 13 pair up likewise for shapes.
    case 12:
        Vxi_RestoreParts(1);
        if (kind == 12 && g_maiEditHooks.undoColorValues) g_maiEditHooks.undoColorValues();
        Drw_RefreshViews(3);
        break;
    case 9:
    case 13:
        Vxi_RestoreShape(1);
        if (kind == 13 && g_maiEditHooks.undoColorValues) g_maiEditHooks.undoColorValues();
        Drw_RefreshViews(3);
        break;
    case 11: UndoDelete(); break;
    // Kinds 6 and 7 together: view and centre are both restored before a single refresh.
    case 14:
        RestoreView();
        Cam_RestoreCenter();
        Drw_RefreshViews(5);
        Drw_DrawOrthoGuides();
        Mai_PrintBaseSize();
        Mai_PrintGridInterval();
        break;
    case 15:
        if (g_maiEditHooks.undoCutOrDelete) g_maiEditHooks.undoCutOrDelete();
        break;
    default: break;  // 18 and kinds no edit sets: nothing beyond the ending
    }
}

}  // namespace

void Mai_CopyMenuClick(int16_t index) {
    Help(index == 1 ? "LinkCopy" : "Copy");
    // A copy cancels the in-place paste that an earlier cut may have left pending, so its first
    // paste is offset from the original.
    g_selPaste.g_pasteInPlace = 0;
    if (ShapeOnly()) {
        Vxi_CopyShapeToBuffer(g_sel.g_currentModel, g_sel.g_currentShape);
        g_sel.g_bufferKind = 1;
        TreeNodeMenus(1);
    } else if (g_sel.g_currentParts != -1) {
        // The link flag reaches the engine for parts alone; a shape is copied the same way for
        // either index.
        Vxi_CopyPartsToBuffer(g_sel.g_currentParts, index == 1 ? 1 : 0);
        g_sel.g_bufferKind = 2;
        TreeNodeMenus(0);
    } else {
        return;
    }
    // The state is not changed; it is applied again now that the buffer is filled.
    Cmd_SetEditState(g_cmd.g_editState);
    Sel_BeginPasteOffset(g_sel.g_currentParts, g_sel.g_currentModel, g_sel.g_currentShape);
}

void Mai_CutMenuClick() {
    // Must come before BeginCutOffset, which may turn it into 0.
    g_selPaste.g_pasteInPlace = 2;
    Help("Cut");
    g_crt.g_createKind = -1;
    if (ShapeOnly()) {
        BeginCutOffset(-1, g_sel.g_currentModel, g_sel.g_currentShape);
        TakeOutShape(&Vxi_CutShapeToBuffer, 2);
    } else if (g_sel.g_currentParts != -1) {
        BeginCutOffset(g_sel.g_currentParts, -1, -1);
        TakeOutParts(&Vxi_CutPartsToBuffer, 2);
        // TakeOutShape deselects by itself, TakeOutParts does not.
        Sel_Deselect();
    }
    g_mai.g_docModified = 1;
    Cmd_SetEditState(1);
    Drw_RedrawAll();
}

void Mai_PasteMenuClick() {
    // Only a filled buffer of the kind last cut or copied can be pasted.
    if (!BufferHoldsPaste()) return;
    g_crt.g_createKind = -1;
    Help("Paste");
    Sel_Deselect();
    g_mai.g_docModified = 1;
    // State 1 stands unless the engine returns a valid index; then it becomes 4 for a shape or 2
    // for a parts item.
    int16_t state = 1;
    if (g_sel.g_bufferKind == 1) {
        g_sel.g_currentModel = Crt_LevelModel();
        const int32_t shape = g_sel.g_currentModel >= 0 ? Vxi_PasteShapeFromBuffer(g_sel.g_currentModel) : -1;
        if (shape >= 0) {
            SelectShape(shape);
            PlacePasted();
            g_crt.g_shapeJustCreated = 0;
            Tree(g_maiEditHooks.addCurrentShapeNode);
            state = 4;
        } else {
            // With no shape pasted, the model found above must not stay current.
            g_sel.g_currentModel = -1;
        }
    } else {
        const int32_t parts = Vxi_PastePartsFromBuffer(g_sel.g_levelParts);
        if (parts >= 0) {
            g_sel.g_currentParts = parts;
            Vxi_SelectParts(parts);
            Drw_ApplyPartsHandles(parts);
            Cmd_FillPartsLayerCombo();
            PlacePasted();
            Tree(g_maiEditHooks.addCurrentPartsNodes);
            state = 2;
        }
    }
    // A failed paste sets no code, as its undo would run a cut.
    if (state != 1) g_cmd.g_lastUndoKind = 1;
    Cmd_SetEditState(state);
    g_sel.g_dragOperation = -1;
    Drw_RedrawAll();
}

void Mai_DeleteMenuClick() {
    g_crt.g_createKind = -1;
    if (ShapeOnly()) {
        // Deleting uses the hidden slot instead of the cut buffer, and its code 11 leads to
        // UndoDelete.
        if (TakeOutShape(&Vxi_HideShape, 11)) g_mai.g_docModified = 1;
    } else if (g_sel.g_currentParts != -1) {
        if (TakeOutParts(&Vxi_HideParts, 11)) g_mai.g_docModified = 1;
        // Cleared after TakeOutParts, which still needs g_currentParts for the engine call and the
        // tree.
        g_sel.g_currentParts = g_sel.g_currentModel = g_sel.g_currentShape = -1;
        g_sel.g_currentShapeType = g_sel.g_dragOperation = -1;
        g_sel.g_pasteOffsetState = 0;
        g_sel.g_cycleSelect = 0;
    }
    Cmd_SetEditState(1);
    Drw_RedrawAll();
}

void Mai_UndoMenuClick() {
    // Kept in a local because the commands run by PerformUndo can change g_undoKind.
    const int16_t kind = g_cmd.g_undoKind;
    PerformUndo(kind);
    // The status text is chosen by the kind the undo leaves: a paste run to
    // undo a cut leaves 1 ("cut undone"), a cut run to undo a paste 2. An
    // undo whose refresh cleared the kind shows the text of what it undid.
    if (g_cmd.g_undoKind == 0) g_cmd.g_undoKind = kind == 2 ? 1 : kind == 1 ? 2 : kind;
    Help("Undo");
    // Cleared after the help call, which still needs the kind for its text, and before the edit
    // state is applied again.
    g_cmd.g_undoKind = 0;
    Cmd_SetEditState(g_cmd.g_editState);
}

void Mai_UndoMenuTBClick() {
    if (g_cmd.g_editState == kWalkThrough)
        Ui().commands().run(QStringLiteral("WalkUndoMenu"), -1);
    else
        Mai_UndoMenuClick();
}

void Mai_AttachEditing(MainWindow* window) {
    // Paste placement and the replay flag start from their defaults with each attach.
    g_selPaste = {};
    g_maiEdit = {};
    CommandRegistry& commands = Ui().commands();
    commands.setHandler(QStringLiteral("CopyMenu"), [](int index) { Mai_CopyMenuClick(static_cast<int16_t>(index)); });
    commands.setHandler(QStringLiteral("CutMenu"), [](int) { Mai_CutMenuClick(); });
    commands.setHandler(QStringLiteral("PasteMenu"), [](int) { Mai_PasteMenuClick(); });
    commands.setHandler(QStringLiteral("DeleteMenu"), [](int) { Mai_DeleteMenuClick(); });
    // The menu item cannot be chosen in walk-through; its tool button can.
    commands.setHandler(QStringLiteral("UndoMenu"), [](int) { Mai_UndoMenuTBClick(); });
    g_maiMouseHooks.dragEdit = [](int16_t area, int16_t shift, float x, float y, float lastX, float lastY, float,
                                  float) {
        // The hook passes the last pointer position but not where the drag began, so the press
        // point comes from the shared record.
        MaiPressRecord& press = Mai_PressRecord();
        Sel_DragEdit(area, shift, x, y, lastX, lastY, press.pressX, press.pressY);
    };
    g_drwOverlayHooks.baseMarks = [](int area) { Sel_DrawBaseMarks(static_cast<int16_t>(area)); };
    g_selHooks.updatePasteOffset = [] { Sel_UpdatePasteOffset(); };
    // By the time destroyed is emitted the MainWindow part of the object is gone, so this touches
    // just Ui() and the global hooks. A command registered above must be listed here too.
    QObject::connect(window, &QObject::destroyed, [] {
        for (const char* command : {"CopyMenu", "CutMenu", "PasteMenu", "DeleteMenu", "UndoMenu"})
            Ui().commands().setHandler(QString::fromLatin1(command), nullptr);
        g_maiMouseHooks.dragEdit = nullptr;
        g_drwOverlayHooks.baseMarks = nullptr;
        g_selHooks.updatePasteOffset = nullptr;
    });
}
