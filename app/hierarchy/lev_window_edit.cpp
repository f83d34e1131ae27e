// The hierarchy window's editing commands: copy, cut, paste and delete of
// the selected node's object with the undo record the main window's undo
// replays, rename, and the entries of the part and shape submenu.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_hooks.h"
#include "core/cmd_layer_combo.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/sel_paste.h"
#include "core/sel_selection.h"
#include "core/command_help.h"
#include "core/utl_helpers.h"
#include "platform/vx_binding.h"
#include "hierarchy/lev_name_edit_form.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/tre_tree.h"
#include "core/mai_edit_hooks.h"
#include "core/mai_levels.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

namespace {

// Gives the bare engine name. Tree nodes of models show it as name[index], so callers that write
// node text add the index themselves.
QString ModelName(int32_t model) {
    vxb::EngineString name;
    Vxi_GetModelName(model, name.out());
    return name.text();
}

// True when the shown level is `parts` or lies inside it.
bool LevelInside(int32_t parts) {
    // Climbs from the shown level towards the root and tests for a match before the root stop, so
    // root 0 counts as holding every level reached here. With level 7 inside 3 inside 0, asking
    // for 3 visits 7 and 3 and gives true; asking for 5 visits 7, 3 and 0 and gives false. A
    // negative parent index also ends the climb.
    for (int32_t p = g_sel.g_levelParts; p >= 0;) {
        if (p == parts) return true;
        if (p == 0) return false;
        p = Vxi_GetParentPartsIndex(p);
    }
    return false;
}

// Used after a cut or delete, which may have changed the shown level. At the root nothing lies
// above, and the entries are left as they are.
void EnableMainLevelUp() {
    if (g_sel.g_levelParts == 0) return;
    Ui()[Ctl("MoveUpMenu", 0)].setEnabled(true);
    Ui()[Ctl("MoveUpMenu", 1)].setEnabled(true);
}

// Releases the engine's selection and resets the handle switch to 7, the value toggleLock stores
// when it removes a lock. g_currentParts is not touched; the caller has to keep it in step.
void DropEngineParts() {
    Vxi_SelectParts(-1);
    Vxi_SetHandleControlSW(7, 7, 7);
}

// The mark 2 is left by Vxb_Cut and used up by one paste. After a cut the first paste applies no
// offset and sets the mark to 0; a second paste of the same buffer then goes through
// Sel_ApplyPasteOffset.
void PlacePasted() {
    if (g_selPaste.g_pasteInPlace == 2)
        g_selPaste.g_pasteInPlace = 0;
    else
        Sel_ApplyPasteOffset();
}

// Cut and paste undo each other: Vxb_Cut asks for kind 4, which a paste records, and Vxb_Paste
// asks for kind 5, which a cut records.
bool Replaying(int16_t kind) { return g_maiEdit.g_undoReplay == 1 && g_cmd.g_undoKind == kind; }

}  // namespace

// Fills the engine's buffer and sets g_bufferKind, 1 for a shape and 2 for a part, which Vxb_Paste
// uses to choose its branch. `kind` reaches the engine for parts alone: runCommand passes 0 for
// Copy and 1 for LInkCopy.
void Lev_WindowForm::Vxb_copy(int16_t kind) {
    QTreeWidgetItem* node = selectedNode();
    // Drops the in-place mark of an earlier cut, so that pastes of this copy are offset. This
    // happens even when the node turns out to hold nothing to copy.
    g_selPaste.g_pasteInPlace = 0;
    int32_t parts = -1, model = -1, shape = -1;
    if (Tre_SelectedNodeKind() == 4) {
        model = Tre_SelectedModelIndex();
        shape = Tre_SelectedShapeIndex();
        // A node of kind 4 can come without a shape index; the buffer and its kind then stay as
        // they were.
        if (shape < 0) return;
        Vxi_CopyShapeToBuffer(model, shape);
        g_sel.g_bufferKind = 1;
        Tre_UpdateNodeMenus(1);
    } else if (Tre_SelectedNodeKind() == 2) {
        parts = Tre_NodePartsIndex(node);
        Vxi_CopyPartsToBuffer(parts, kind);
        g_sel.g_bufferKind = 2;
        Tre_UpdateNodeMenus(0);
    } else {
        return;
    }
    Cmd_SetEditState(g_cmd.g_editState);
    // The source of the offset goes over as indices, with -1 for what does not apply: a shape copy
    // passes (-1, model, shape), a part copy (parts, -1, -1).
    Sel_BeginPasteOffset(parts, model, shape);
}

// Cuts the selected shape or part through cutShape or cutParts. When the undo of a paste is
// replayed, the pasted node is first selected by the key the paste recorded, so the same code
// takes it out again.
void Lev_WindowForm::Vxb_Cut() {
    g_selPaste.g_pasteInPlace = 2;
    const bool replay = Replaying(4);
    if (replay) {
        // While this is set nodeExpanded returns at once, so nodes opening on the way cannot take
        // the selection from the node being looked up.
        suppressExpand_ = true;
        selectNode(Tre_FindNode(g_tre.g_undoNodeKey));
        suppressExpand_ = false;
        // A shape paste records its shape index here and a part paste records -1, so this refresh
        // runs for shapes alone.
        if (g_tre.g_undoShapeIndex != -1) Tre_UpdateNodeMenus(0);
    }
    QTreeWidgetItem* node = selectedNode();
    const QString key = Tre_NodeKey(node);
    // Keys carry the node's kind as a prefix. The root "P0" cannot be cut, and other kinds of node
    // leave without a redraw.
    if (key.startsWith(QLatin1String("SH")))
        cutShape(node);
    else if (key.startsWith(u'P') && key != QLatin1String("P0"))
        cutParts(node);
    else
        return;
    // The helpers have just recorded kind 5. Clearing it in a replay keeps the undo of a paste
    // from leaving a cut record of its own.
    if (replay) g_cmd.g_lastUndoKind = 0;
    Cmd_SetEditState(g_cmd.g_editState);
    Drw_RedrawAll();
}

void Lev_WindowForm::cutShape(QTreeWidgetItem* node) {
    Tre_UnmarkSelection();
    if (g_sel.g_currentModel != -1) Vxi_SelectShape(g_sel.g_currentModel, -1);
    // Both indices are read from the key while the node exists; the rebuild further down may
    // replace the shape nodes.
    const int32_t model = Tre_KeyModelIndex(Tre_NodeKey(node)), shape = Tre_KeyShapeIndex(Tre_NodeKey(node));
    g_sel.g_currentModel = model;
    g_sel.g_currentShape = shape;
    // Kind 4 is the record of a paste, so its undo steps the offset back. A cut of the user's own
    // starts a new offset from this shape.
    if (g_cmd.g_undoKind == 4)
        Sel_RewindPasteOffset();
    else
        Sel_BeginPasteOffset(-1, model, shape);
    // The model's shape selection is released before the shape leaves for the buffer, so the
    // engine does not keep an index that is about to go.
    Vxi_SelectShape(model, -1);
    Vxi_CutShapeToBuffer(model, shape);
    g_cmd.g_lastUndoKind = 5;
    // The parent's key is recorded because the shape's own node disappears. Vxb_Paste selects the
    // parent by this key when the cut is undone and finds the part from there.
    g_tre.g_undoNodeKey = Tre_NodeKey(node->parent());
    Tre_UpdateNodeMenus(1);
    g_sel.g_currentShape = -1;
    {
        // The selection moves to the parent before the rebuild, so the current item is not a node
        // the rebuild takes away.
        const QSignalBlocker block(tv_);
        selectNode(node->parent());
    }
    Tre_RebuildShapeNodes();
    g_sel.g_bufferKind = 1;
}

// Takes the part out of the scene into the buffer, then lets leaveCutLevel bring level, tree and
// menus into line. The caller has already ruled out the root.
void Lev_WindowForm::cutParts(QTreeWidgetItem* node) {
    Tre_UnmarkSelection();
    if (g_sel.g_currentParts != -1) DropEngineParts();
    const int32_t parts = Tre_NodePartsIndex(node);
    g_sel.g_currentParts = parts;
    // For a part node this is the part that holds it. It is read, like the level test below,
    // before the cut, while the node is selected and the part still has its place under its
    // parent.
    const int32_t parent = Tre_SelectedPartsIndex();
    const bool inside = LevelInside(parts);
    if (g_cmd.g_undoKind == 4)
        Sel_RewindPasteOffset();
    else
        Sel_BeginPasteOffset(parts, -1, -1);
    DropEngineParts();
    Vxi_CutPartsToBuffer(parts);
    // The index still serves to find the part's tree node, although the part itself is now in the
    // buffer.
    leaveCutLevel(parts, parent, inside, node->parent(), false);
    g_cmd.g_lastUndoKind = 5;
}

// After a part left the scene (cut or delete): the shown level moves out of
// it, the node goes and the marks and menus follow.
void Lev_WindowForm::leaveCutLevel(int32_t parts, int32_t parent, bool levelInside, QTreeWidgetItem* parentNode,
                                   bool deleting) {
    // `levelInside` must have been worked out before the part left, since the climb through the
    // parents would no longer pass it. With level 7 inside part 3 under the root, removing 3 moves
    // the view to level 0.
    if (levelInside) {
        // The undo of a delete returns to the level it left.
        if (deleting) g_tre.g_levelBeforeDelete = g_sel.g_levelParts;
        Mai_DispSelectLevel(parent);
    }
    // Runs after the level change, so the combo is filled and set for the level now shown.
    Cmd_FillPartsLayerCombo();
    Cmd_SelectPartsLayer(g_sel.g_levelParts);
    // The marks come off before the node is removed and are set again at the end, when the level
    // and the selection are settled.
    Tre_MarkCurrentNodes(-1, -1);
    // The undo of a part cut pastes into this node, which makes the parent the right target and
    // not the part that has gone.
    g_tre.g_undoNodeKey = Tre_NodeKey(parentNode);
    {
        const QSignalBlocker block(tv_);
        Tre_RemoveNodeAndTidyParent(Tre_FindPartsNode(0, parts));
        selectNode(parentNode);
    }
    EnableMainLevelUp();
    Sel_Deselect();
    g_sel.g_bufferKind = 2;
    Tre_UpdateNodeMenus(0);
    Tre_MarkCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
}

// Pastes the buffer into the selected node: a shape into the model of its part, a part as a child
// of the part node. Each branch leaves the new node's key for the undo. When buffer kind and node
// do not fit, just the redraw takes place.
void Lev_WindowForm::Vxb_Paste() {
    if (Replaying(5)) {
        suppressExpand_ = true;
        selectNode(Tre_FindNode(g_tre.g_undoNodeKey));
        suppressExpand_ = false;
    }
    QTreeWidgetItem* node = selectedNode();
    const QString key = Tre_NodeKey(node);
    // A shape goes to the part of a part, shape or model node (the model
    // node is where the undo of a shape cut stands).
    if (g_sel.g_bufferKind == 1 &&
        (key.startsWith(u'P') || key.startsWith(QLatin1String("SH")) || key.startsWith(u'M'))) {
        // A part node gives its own index; for a shape or model node the lookup starts one node
        // higher.
        const int32_t parts = Tre_NodePartsIndex(key.startsWith(u'P') ? node : node->parent());
        if (g_sel.g_currentParts != -1 || Sel_ShapeSelected()) Sel_Deselect();
        int32_t model = Vxi_GetPartsModelIndex(parts);
        // A part without a model gets an empty one first. g_modelPreexisted keeps the difference
        // for the node handling below and is cleared again afterwards.
        if (model < 0) {
            model = Vxi_CreateModel();
            Vxi_AddModel(parts, model);
            g_crt.g_modelPreexisted = 0;
        } else {
            g_crt.g_modelPreexisted = 1;
        }
        // PlacePasted and Tre_AddShapeNode are not given the new shape as an argument, so the
        // selection globals have to name it before they run.
        g_sel.g_currentModel = model;
        g_sel.g_currentShape = Vxi_PasteShapeFromBuffer(model);
        PlacePasted();
        Tre_AddShapeNode(parts);
        // Where the model existed already and the step above gave the new shape no node, the node
        // that shows the model is rebuilt to include it.
        if (QTreeWidgetItem* shown = Tre_FindPartsNode(1, model); shown && g_crt.g_modelPreexisted == 1 &&
                                                                   !Tre_FindShapeNode(model, g_sel.g_currentShape))
            Tre_RebuildModelNode(shown);
        g_crt.g_modelPreexisted = 0;
        QTreeWidgetItem* added = Tre_FindShapeNode(model, g_sel.g_currentShape);
        // The undo finds its target by node key. Without a node there is nothing to find, so kind
        // 0 leaves no paste to undo.
        g_cmd.g_lastUndoKind = added ? 4 : 0;
        g_tre.g_undoNodeKey = Tre_NodeKey(added);
        g_tre.g_undoShapeIndex = g_sel.g_currentShape;
        Tre_UpdateNodeMenus(0);
        g_crt.g_shapeJustCreated = 0;
        // The pasted shape was current for the steps above alone; it does not stay selected.
        g_sel.g_currentModel = g_sel.g_currentShape = -1;
        Cmd_SetEditState(g_cmd.g_editState);
    } else if (g_sel.g_bufferKind == 2 && key.startsWith(u'P')) {
        const int32_t target = Tre_NodePartsIndex(node);
        // A part pasted into the shown level ends up selected with its handles. Pasted elsewhere,
        // it is added to the tree but not selected in the main window.
        const bool inLevel = target == g_sel.g_levelParts;
        const int32_t remembered = g_sel.g_currentParts;
        if (inLevel) Sel_Deselect();
        const int32_t pasted = Vxi_PastePartsFromBuffer(target);
        // A negative index reports that nothing was pasted. Undo record and buffer kind stay
        // untouched.
        if (pasted < 0) return;
        g_sel.g_currentParts = pasted;
        PlacePasted();
        // Lists the pasted part and builds its nodes. The node lookup that follows depends on this
        // having run.
        Vxb_AddDir2(pasted);
        QTreeWidgetItem* added = Tre_FindPartsNode(0, pasted);
        g_cmd.g_lastUndoKind = added ? 4 : 0;
        g_tre.g_undoNodeKey = Tre_NodeKey(added);
        g_tre.g_undoShapeIndex = -1;
        if (inLevel) {
            Vxi_SelectParts(pasted);
            Drw_ApplyPartsHandles(pasted);
            Cmd_SetEditState(2);
        } else {
            // The earlier index is put back first, so that Sel_Deselect works on the earlier
            // selection and not on the pasted part.
            g_sel.g_currentParts = remembered;
            Sel_Deselect();
            Cmd_SetEditState(g_cmd.g_editState);
        }
        Tre_MarkCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
        Cmd_FillPartsLayerCombo();
        Cmd_SelectPartsLayer(g_sel.g_levelParts);
        Tre_UpdateNodeMenus(0);
    }
    Drw_RedrawAll();
}

// Shapes and parts are hidden in the engine and recorded as kind 15 for the undo. A walk path is
// deleted outright and writes no undo record.
void Lev_WindowForm::deleteSelected() {
    QTreeWidgetItem* node = selectedNode();
    const QString key = Tre_NodeKey(node);
    if (key.startsWith(QLatin1String("SH"))) {
        const int32_t model = Tre_SelectedModelIndex(), shape = Tre_SelectedShapeIndex();
        g_tre.g_deletedFromParts = Vxi_GetModelParentPartsIndex(model, 0);
        // Deleting a shape does not change the shown level, so there is no level for the undo to
        // return to.
        g_tre.g_levelBeforeDelete = -1;
        // Later shapes of the model move down by one, and the current index follows. With shape 5
        // current, deleting 2 makes it 4, deleting 5 clears the selection and deleting 7 changes
        // nothing.
        if (g_sel.g_currentModel == model && g_sel.g_currentShape == shape)
            Sel_Deselect();
        else if (g_sel.g_currentModel == model && g_sel.g_currentShape > shape)
            --g_sel.g_currentShape;
        Vxi_HideShape(model, shape);
        g_cmd.g_lastUndoKind = 15;
        // Unlike a cut, which records the parent, a shape delete records the shape's own key.
        g_tre.g_undoNodeKey = key;
        g_sel.g_bufferKind = 1;
        Cmd_MarkDocModified();
        Cmd_SetEditState(g_cmd.g_editState);
    } else if (key.startsWith(u'P') && key != QLatin1String("P0")) {
        // A part held by an open editor stays; runCommand applies the same test to the cut entry.
        if (Edt_HoldsParts(Tre_NodePartsIndex(node))) return;
        Vxb_Delete();
    } else if (key.startsWith(QLatin1String("WP")) && key.size() > 2) {
        if (Edt_HoldsPaths()) return;
        // The row follows the two letters: "WP3" is row 3. The combo carries the row as item data,
        // so the entry is found whatever its position or text.
        const int32_t row = key.mid(2).toInt();
        Cmd_MarkDocModified();
        if (auto* combo = qobject_cast<QComboBox*>(Ui()[QStringLiteral("WalkNameCombo")].object())) {
            const int at = combo->findData(row);
            if (at >= 0) combo->removeItem(at);
        }
        Vxi_DeleteLead(row);
        // Deleting the item also takes it out of the tree; `node` must not be used after this.
        delete node;
        Cmd_SetEditState(g_cmd.g_editState);
    } else {
        return;
    }
    Tre_RebuildShapeNodes();
    Tre_UpdateNodeMenus(0);
    Drw_RedrawAll();
}

// Deletes the selected part by hiding it, with what the undo needs put aside first: the holding
// part here and the shown level in leaveCutLevel. It makes no test for the root or for open
// editors; deleteSelected does that before calling.
void Lev_WindowForm::Vxb_Delete() {
    QTreeWidgetItem* node = selectedNode();
    g_tre.g_deletedFromParts = -1;
    g_tre.g_levelBeforeDelete = -1;
    Sel_Deselect();
    const int32_t parts = Tre_NodePartsIndex(node);
    g_sel.g_currentParts = parts;
    const int32_t parent = Tre_SelectedPartsIndex();
    g_tre.g_deletedFromParts = parent;
    const bool inside = LevelInside(parts);
    // The model's second user takes over the model's own node text.
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    // Matters just when the deleted part is the first of several users. With model 4 used by parts
    // 2 and 6, deleting 2 gives the node under 6 the text name[4] and an "M" key; deleting 6
    // changes no text. It has to run before the part is hidden, while both users are still listed.
    if (model >= 0 && Vxi_GetParentPartsNum(model) > 1 && Vxi_GetModelParentPartsIndex(model, 0) == parts)
        if (QTreeWidgetItem* second = Tre_FindPartsNode(0, Vxi_GetModelParentPartsIndex(model, 1))) {
            for (int i = 0; i < second->childCount(); ++i) {
                QTreeWidgetItem* child = second->child(i);
                const QString k = Tre_NodeKey(child);
                if (k.startsWith(u'M') || k.startsWith(u'&')) {
                    child->setText(0, QStringLiteral("%1[%2]").arg(ModelName(model)).arg(model));
                    // The node now stands for the model itself.
                    if (k.startsWith(u'&')) child->setData(0, Qt::UserRole, u'M' + k.mid(1));
                    // One node under the part stands for its model, so the search ends at the
                    // first match.
                    break;
                }
            }
        }
    DropEngineParts();
    Vxi_HideParts(parts);
    leaveCutLevel(parts, parent, inside, node->parent(), true);
    g_cmd.g_lastUndoKind = 15;
    Cmd_MarkDocModified();
    Cmd_SetEditState(g_cmd.g_editState);
    Drw_RedrawAll();
}

// Edits the name of a part, model, shape or path node. The node shows the bare name while the form
// is open; cancelling, or a name that cannot be converted, puts the former text back.
void Lev_WindowForm::rename() {
    QTreeWidgetItem* node = selectedNode();
    const QString key = Tre_NodeKey(node);
    // The length test leaves out a bare two-letter path key, which has no row number behind it.
    const bool parts = key.startsWith(u'P'), model = key.startsWith(u'M'), shape = key.startsWith(QLatin1String("SH")),
               path = key.startsWith(u'W') && key.size() > 2;
    if (!parts && !model && !shape && !path) return;
    if (path && Edt_HoldsPaths()) return;
    const QString old = node->text(0);
    const int32_t m = Tre_KeyModelIndex(key), s = Tre_KeyShapeIndex(key);
    // Swaps a text such as Door[3] for Door, so the index is not offered as part of the name.
    if (model) node->setText(0, ModelName(m));
    if (shape) {
        QString name;
        vxb::GetShapeName(m, s, &name);
        node->setText(0, name);
    }
    // SetWindowPos does nothing in a maximized window, so the window goes back to normal size
    // before it gives way to the form.
    if (windowState() & Qt::WindowMaximized) showNormal();
    SetWindowPos(HWND_NOTOPMOST);
    const QString current = node->text(0);
    Lev_NameEditForm form(current, this);
    Plt::RunModal(form);
    SetWindowPos(HWND_TOPMOST);
    if (form.result() != QLatin1String("1")) {
        node->setText(0, old);
        return;
    }
    const QString name = form.nameText()->text();
    // Holds the converted name for the engine calls below, which take a pointer into it.
    const vxb::EngineText text(name);
    if (!text.ok()) {
        // A name the engine's code page cannot hold is not taken.
        node->setText(0, old);
        return;
    }
    // Confirming an unchanged name still writes it, but does not mark the document as modified.
    if (name != current) Cmd_MarkDocModified();
    if (shape) {
        Vxi_SetShapeName(m, s, text.c_str());
        // The rebuild may replace the shape nodes, so `node` is not touched after it in this
        // branch.
        Tre_RebuildShapeNodes();
    } else if (model) {
        Vxi_SetModelName(m, text.c_str());
        node->setText(0, QStringLiteral("%1[%2]").arg(ModelName(m)).arg(m));
    } else if (parts) {
        const int32_t p = Tre_NodePartsIndex(node);
        Vxi_SetPartsName(p, text.c_str());
        // The name is read back, so the tree and the label show what the engine stored and not
        // what was typed.
        QString stored;
        vxb::GetPartsName(p, &stored);
        node->setText(0, stored);
        Cmd_RenamePartsLayer(p);
        if (Tre_NodeKey(node) == Tre_NodeKey(selectedNode())) label2_[0]->setText(stored);
    } else {
        const int32_t row = key.mid(2).toInt();
        // Vxi_SetView takes the whole view, so the current values are fetched and written back
        // with just the name changed. If the fetch gives a negative result, the node keeps its old
        // text.
        float eye[3], dir[3], fov = 0, roll = 0, distance = 0;
        vxb::EngineString oldName;
        if (Vxi_GetView(row, 0, eye, dir, &fov, &roll, &distance, oldName.out()) >= 0) {
            Vxi_SetView(row, 0, eye, dir, fov, roll, distance, text.c_str());
            node->setText(0, name);
        } else {
            node->setText(0, old);
        }
    }
}

// Works for parts lying directly in the shown level, since Tre_SelectedPartsIndex gives the part
// that holds the node. The part is selected in the engine before Mai_AllocateObject gets its
// index, with -1 for the model side.
void Lev_WindowForm::placeParts() {
    QTreeWidgetItem* node = selectedNode();
    if (!canEditSelection() || !noDialogOpen() || Tre_SelectedPartsIndex() != g_sel.g_levelParts) return;
    Sel_Deselect();
    g_sel.g_currentParts = Tre_NodePartsIndex(node);
    Vxi_SelectParts(g_sel.g_currentParts);
    Drw_ApplyPartsHandles(g_sel.g_currentParts);
    Tre_MarkCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
    Drw_RedrawAll();
    Mai_AllocateObject(g_sel.g_currentParts, -1, -1, -1);
    if (g_cmdHooks.resetMousePointer) g_cmdHooks.resetMousePointer();
}

// The counterpart of placeParts for a shape: selection globals, engine selection and handles are
// set first, then Mai_AllocateObject receives model, shape and type, with -1 for the part.
void Lev_WindowForm::editShape() {
    if (!noDialogOpen() || Tre_SelectedPartsIndex() != g_sel.g_levelParts) return;
    Sel_Deselect();
    g_sel.g_currentShape = Tre_SelectedShapeIndex();
    g_sel.g_currentModel = Tre_SelectedModelIndex();
    g_sel.g_currentShapeType = Vxi_GetShapeType(g_sel.g_currentModel, g_sel.g_currentShape);
    Vxi_SelectShape(g_sel.g_currentModel, g_sel.g_currentShape);
    Sel_ApplyShapeHandles(g_sel.g_currentModel, g_sel.g_currentShape);
    Drw_RedrawAll();
    Mai_AllocateObject(-1, g_sel.g_currentModel, g_sel.g_currentShape, g_sel.g_currentShapeType);
    if (g_cmdHooks.resetMousePointer) g_cmdHooks.resetMousePointer();
    Tre_UpdateNodeMenus(0);
}

// A menu entry can ask for colour or texture on a node of another kind; otherwise the key prefix
// decides. Colour is tested first, then texture, then placement, and editInformation takes the
// rest.
void Lev_WindowForm::editByKind(const QString& entry) {
    const QString key = Tre_NodeKey(selectedNode());
    const bool colour = entry == QLatin1String("SetColorMenu") || key.startsWith(QLatin1String("SC"));
    const bool texture = entry == QLatin1String("SetTextureMenu") || key.startsWith(QLatin1String("ST"));
    if (colour) {
        if (g_sel.g_openShapeDialog != -1 || !canEditSelection() || !g_edmHooks.editColor) return;
        const int32_t model = Tre_KeyModelIndex(key), shape = Tre_KeyShapeIndex(key);
        Cmd_SetEditState(8);
        SetWindowPos(HWND_NOTOPMOST);
        // The colour editor is handed the shape's present colour, so the selection is left alone
        // here.
        g_edmHooks.editColor(Vxi_GetShapeColor(model, shape));
        SetWindowPos(HWND_TOPMOST);
        Drw_RedrawAll();
        g_tre.g_treeDragging = 0;
    } else if (texture) {
        if (!canEditSelection() || !noDialogOpen() || !g_edmHooks.showTextureDialog) return;
        // The texture dialog takes no arguments and finds its shape through the selection globals.
        // They are set for the call and cleared again by the second Sel_Deselect.
        Sel_Deselect();
        g_sel.g_currentShape = Tre_KeyShapeIndex(key);
        g_sel.g_currentModel = Tre_KeyModelIndex(key);
        Cmd_SetEditState(8);
        SetWindowPos(HWND_NOTOPMOST);
        g_edmHooks.showTextureDialog();
        SetWindowPos(HWND_TOPMOST);
        Sel_Deselect();
        Drw_RedrawAll();
        Tre_UpdateNodeMenus(0);
    } else if (key.startsWith(QLatin1String("DP"))) {
        placeParts();
    } else if (!editInformation(key)) {
        return;
    }
    if (g_cmdHooks.resetMousePointer) g_cmdHooks.resetMousePointer();
}

// The sensor dialog of `parts`: its level becomes the shown one.
void Lev_WindowForm::openSensorsOf(int32_t parts) {
    // The caller must have checked that the sensor hook is set; calling an empty std::function
    // would throw.
    Utl_ShowCommandHelp(QStringLiteral("SensorDef"));
    Mai_DispSelectLevel(parts);
    Edt_Open(EdtEditor::Sensors, 13);
    g_sel.g_levelParts = parts;
    SetWindowPos(HWND_NOTOPMOST);  // the dialog raises the window again when it closes
    g_levHooks.showSensorDialog();
}

// A modal dialog of the selection globals set to (parts, model, shape) for
// its time; the model stays as it was when `keepModel`.
void Lev_WindowForm::openObjectForm(const std::function<void()>& dialog, const char* help, int32_t parts,
                                    int32_t model, int32_t shape, bool keepModel) {
    // The three globals are saved and put back once the dialog returns, so what the user had
    // selected outlives it. That works because the dialog blocks until it is closed.
    const int32_t oldParts = g_sel.g_currentParts, oldModel = g_sel.g_currentModel, oldShape = g_sel.g_currentShape;
    g_sel.g_currentParts = parts;
    // Despite its name the flag keeps the shape as well as the model.
    if (!keepModel) {
        g_sel.g_currentModel = model;
        g_sel.g_currentShape = shape;
    }
    Utl_ShowCommandHelp(QString::fromLatin1(help));
    if (windowState() & Qt::WindowMaximized) showNormal();
    SetWindowPos(HWND_NOTOPMOST);
    dialog();
    SetWindowPos(HWND_TOPMOST);
    g_sel.g_currentParts = oldParts;
    g_sel.g_currentModel = oldModel;
    g_sel.g_currentShape = oldShape;
}

// Returns true when a dialog was opened, and runCommand resets the mouse pointer on that answer.
// For a shape node the part is -1; for a part node model and shape are -1.
bool Lev_WindowForm::objectDialog(const QString& entry) {
    QTreeWidgetItem* node = selectedNode();
    const QString key = Tre_NodeKey(node);
    const bool shapeNode = key.startsWith(QLatin1String("SH"));
    if (!shapeNode && !key.startsWith(u'P')) return false;
    const int32_t parts = shapeNode ? -1 : Tre_NodePartsIndex(node);
    const int32_t model = shapeNode ? Tre_KeyModelIndex(key) : -1;
    const int32_t shape = shapeNode ? Tre_KeyShapeIndex(key) : -1;
    const bool root = parts == 0;
    if (entry == QLatin1String("SenserMenu")) {
        if (shapeNode || !canEditSelection() || !g_levHooks.showSensorDialog) return false;
        openSensorsOf(parts);
        return true;
    }
    // A shape takes the anchor and inline entries alone, and the root part takes none of the
    // entries from here on. Sensors were handled above, so the root can still have those.
    if (shapeNode ? entry != QLatin1String("VrmlAnchorMenu") && entry != QLatin1String("VRMLInlineMenu") : root)
        return false;
    if (entry == QLatin1String("ModelActionMenu")) {
        if (!canEditSelection() || !noDialogOpen() || !g_levHooks.showActionDialog) return false;
        Utl_ShowCommandHelp(QStringLiteral("ModelAction"));
        g_sel.g_currentParts = parts;
        g_sel.g_currentModel = g_sel.g_currentShape = -1;
        SetWindowPos(HWND_NOTOPMOST);
        g_levHooks.showActionDialog();
        return true;
    }
    // Holds the hook's address, so an empty hook can be told from an unknown entry; both end in
    // false.
    struct Form {
        const char* entry;
        const std::function<void()>* dialog;
        const char* help;
    };
    const Form forms[] = {{"RuteMenu", &g_levHooks.showRouteDialog, "ModelRoute"},
                          {"SetObjectMenu", &g_levHooks.showLinkedFileDialog, "SetObject"},
                          {"VrmlAnchorMenu", &g_levHooks.showAnchorDialog, "Anchor"},
                          {"VRMLInlineMenu", &g_levHooks.showInlineDialog, "Inline"}};
    for (const Form& f : forms) {
        if (entry != QLatin1String(f.entry)) continue;
        if (!*f.dialog) return false;
        openObjectForm(*f.dialog, f.help, parts, model, shape, false);
        return true;
    }
    return false;
}

// The information, light and view nodes open the dialogs of their kind;
// false when the node has none (or its dialog is not there).
bool Lev_WindowForm::editInformation(const QString& key) {
    const auto help = [](const char* k) { Utl_ShowCommandHelp(QString::fromLatin1(k)); };
    // Lowers the window round a dialog as openObjectForm does, but does not save the selection:
    // the route and action branches leave g_currentParts on the part they edited.
    const auto modal = [this](const std::function<void()>& dialog) {
        if (windowState() & Qt::WindowMaximized) showNormal();
        SetWindowPos(HWND_NOTOPMOST);
        dialog();
        SetWindowPos(HWND_TOPMOST);
    };
    QTreeWidgetItem* node = selectedNode();
    // The part the node hangs under. Attribute and action nodes work on it, while sensor and route
    // nodes give an index through Tre_NodePartsIndex.
    const int32_t holder = Tre_SelectedPartsIndex();
    if (key.startsWith(QLatin1String("FP"))) {
        if (!canEditSelection() || !g_levHooks.showSensorDialog) return false;
        openSensorsOf(Tre_NodePartsIndex(node));
    } else if (key.startsWith(QLatin1String("RP"))) {
        if (!g_levHooks.showRouteDialog) return false;
        g_sel.g_currentParts = Tre_NodePartsIndex(node);
        help("ModelRoute");
        modal(g_levHooks.showRouteDialog);
    } else if (key.startsWith(QLatin1String("TM"))) {
        if (!g_levHooks.showAttributeDialog) return false;
        editAttribute(holder);
    } else if (key.startsWith(QLatin1String("CM"))) {
        if (!canEditSelection() || !g_levHooks.showActionDialog) return false;
        g_sel.g_currentParts = holder;
        g_sel.g_currentModel = g_sel.g_currentShape = -1;
        help("ModelAction");
        modal(g_levHooks.showActionDialog);
    } else if (key.startsWith(QLatin1String("AM")) || key.startsWith(QLatin1String("SA")) ||
               key.startsWith(QLatin1String("IM")) || key.startsWith(QLatin1String("SI")) ||
               key.startsWith(QLatin1String("OM"))) {
        const bool linked = key.startsWith(QLatin1String("OM"));
        // "AM" has the A first and "SA" second, so both mean an anchor; "IM" and "SI" have none
        // and mean inline. "OM" is sorted out before this is asked.
        const bool anchor = key[0] == u'A' || key[1] == u'A';
        const std::function<void()>& dialog = linked ? g_levHooks.showLinkedFileDialog
                                              : anchor ? g_levHooks.showAnchorDialog
                                                       : g_levHooks.showInlineDialog;
        if (!dialog) return false;
        const char* keyword = linked ? "SetObject" : anchor ? "Anchor" : "Inline";
        // A leading S means a shape, whose indices stand in the key. The others belong to a model
        // and open for the first part that uses it.
        if (key.startsWith(u'S'))
            openObjectForm(dialog, keyword, -1, Tre_KeyModelIndex(key), Tre_KeyShapeIndex(key), false);
        else
            openObjectForm(dialog, keyword, Vxi_GetModelParentPartsIndex(Tre_SelectedModelIndex(), 0), -1, -1, linked);
    } else if (key.startsWith(QLatin1String("LT")) && key.size() > 2) {
        // The light's number follows the prefix, "LT2" being light 2; the bare prefix is not
        // matched.
        if (g_sel.g_openShapeDialog != -1 || !canEditSelection() || !g_levHooks.openLightPanelAt) return false;
        help("Light");
        g_levHooks.openLightPanelAt(g_sel.g_levelParts, key.mid(2).toInt());
    } else if (key.startsWith(QLatin1String("LP")) && key.size() > 2) {
        if (g_sel.g_openShapeDialog != -1 || !canEditSelection() || !g_levHooks.editView) return false;
        help("ViewEasySet");
        // A mode above 0 makes canEditSelection false, which holds back the other editing commands
        // that ask it.
        g_viewModes.g_viewDialogMode = 2;
        Vxi_SetCameraMode(1);
        g_levHooks.editView(key.mid(2).toInt());
        Drw_DrawMarks();
        Edt_Open(EdtEditor::Viewpoint, 7);
        Drw_RedrawAll();
    } else {
        return false;
    }
    return true;
}

// The root and a missing part, 0 and negative indices, have no attributes to edit here. The part's
// attribute nodes are refreshed after the dialog, whatever its outcome.
void Lev_WindowForm::editAttribute(int32_t parts) {
    if (!g_levHooks.showAttributeDialog || parts <= 0) return;
    if (windowState() & Qt::WindowMaximized) showNormal();
    SetWindowPos(HWND_NOTOPMOST);
    g_levHooks.showAttributeDialog(parts);
    SetWindowPos(HWND_TOPMOST);
    Tre_UpdateAttributeNodes(parts);
}

void Lev_WindowForm::toggleDisplay() {
    QTreeWidgetItem* node = selectedNode();
    const int32_t parts = Tre_NodePartsIndex(node);
    int32_t disp = 0;
    Vxi_GetPartsDisp(parts, &disp);
    if (disp == 1) {
        Vxi_SetPartsDisp(parts, 0);
    } else {
        Vxi_SetPartsDisp(parts, 1);
        const bool children = node->childCount() > 0;
        int16_t image = children ? kImgParts : kImgPartsLeaf;
        // The later test wins: a part that is both the shown level and the current one gets the
        // current picture.
        if (parts == g_sel.g_levelParts) image = children ? kImgLevel : kImgLevelLeaf;
        if (parts == g_sel.g_currentParts) image = children ? kImgCurrent : kImgCurrentLeaf;
        Tre_SetNodeImage(node, image);
    }
    Drw_RedrawAll();
}

void Lev_WindowForm::toggleLevelList() {
    const int32_t parts = Tre_NodePartsIndex(selectedNode());
    QAction* entry = action(QStringLiteral("AddPartsToListMenu"));
    // The action has toggled its tick already; the tick before the click decides.
    const bool wasTicked = !entry->isChecked();
    if (wasTicked) {
        // Taking a part off the list refills the whole combo, while adding one inserts a single
        // entry.
        entry->setChecked(false);
        Vxi_SetPartsLayerDispSW(parts, 0);
        Cmd_FillPartsLayerCombo();
    } else {
        entry->setChecked(true);
        Vxi_SetPartsLayerDispSW(parts, 1);
        Cmd_AddPartsLayer(parts);
        Cmd_SelectPartsLayer(parts);
    }
    // Whichever way the tick went, the combo ends on the shown level and not on the part just
    // added.
    Cmd_SelectPartsLayer(g_sel.g_levelParts);
}

void Lev_WindowForm::toggleLock() {
    QAction* entry = action(QStringLiteral("LockMenu"));
    const bool wasTicked = !entry->isChecked();
    // The action has flipped its tick before this runs. A click on an unticked entry finds it
    // checked, so wasTicked is false and 0 is stored to lock; the next click stores 7 to unlock.
    const int32_t value = wasTicked ? 7 : 0;
    const QString key = Tre_NodeKey(selectedNode());
    if (key.startsWith(u'P')) {
        const int32_t parts = Tre_NodePartsIndex(selectedNode());
        Vxi_SetPartsHandleControlSW(parts, value, value, value);
        // Handles are refreshed just for a part in the shown level; elsewhere storing the switch
        // is enough. Shapes follow the same rule through the first part that uses their model.
        if (Vxi_GetParentPartsIndex(parts) == g_sel.g_levelParts) Drw_ApplyPartsHandles(parts);
    } else if (key.startsWith(QLatin1String("SH"))) {
        const int32_t model = Tre_KeyModelIndex(key), shape = Tre_KeyShapeIndex(key);
        Vxi_SetShapeHandleControlSW(model, shape, value, value, value);
        if (Vxi_GetModelParentPartsIndex(model, 0) == g_sel.g_levelParts) Sel_ApplyShapeHandles(model, shape);
    }
    entry->setChecked(!wasTicked);
    Cmd_MarkDocModified();
    Drw_RedrawAll();
}

// Switches the light and writes its new state behind the engine's name, so the text is built
// afresh and does not collect suffixes.
void Lev_WindowForm::toggleLight() {
    QTreeWidgetItem* node = selectedNode();
    const QString key = Tre_NodeKey(node);
    if (!key.startsWith(QLatin1String("LT")) || key.size() <= 2) return;
    const int32_t light = key.mid(2).toInt();
    LightValues values{};
    vxb::EngineString name;
    Vxi_GetLight(light, &values, name.out());
    if (Vxi_GetLightSwitch(light) == 1) {
        Vxi_OffLight(light);
        node->setText(0, name.text() + QStringLiteral("(OFF)"));
    } else {
        Vxi_OnLight(light);
        node->setText(0, name.text() + QStringLiteral("(ON)"));
    }
    Drw_RedrawAll();
}
