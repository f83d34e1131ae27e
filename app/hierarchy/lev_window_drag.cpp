// Drags onto the hierarchy window: moving and copying parts, instance
// groups (models) and shapes by dropping their nodes on part or model
// nodes, with the questions and refusals of each combination; and palette
// textures dropped on part, group, shape and face nodes.
#include <QTreeWidget>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/drw_redraw.h"
#include "core/sel_paste.h"
#include "core/sel_selection.h"
#include "core/utl_stored_names.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/tre_tree.h"
#include "materials/pal_palette.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Keys that start with one of these cannot be dragged. "P0" stops only the root, since part
// numbers have no leading zero. "SA" and "SI" are not listed: dragging an anchor or inline node
// drags its shape.
const char* const kNoDragPrefixes[] = {"LT", "LP", "WP", "P0", "DP", "FP", "RP", "TM",
                                       "CM", "AM", "IM", "OM", "ST", "SC", "&"};

// The kind of a node in a drop: 'P' part, 'M' model, 'S' shape (a shape
// node or its anchor or inline node), else 0.
char DropKind(const QString& key) {
    if (key.startsWith(u'P')) return 'P';
    if (key.startsWith(u'M')) return 'M';
    if (key.startsWith(QLatin1String("SH")) || key.startsWith(QLatin1String("SA")) ||
        key.startsWith(QLatin1String("SI")))
        return 'S';
    return 0;
}

// "P12" gives 12. A key without a plain number after its first letter, such as "M3_7", gives 0,
// the root's index, so call this for part keys only.
int32_t PartsOfKey(const QString& key) { return key.mid(1).toInt(); }

}  // namespace

bool Lev_WindowForm::beginNodeDrag(QTreeWidgetItem* node) {
    if (!node || node == tv_->topLevelItem(0)) return false;
    const QString key = Tre_NodeKey(node);
    for (const char* prefix : kNoDragPrefixes)
        if (key.startsWith(QLatin1String(prefix))) return false;
    // The key is kept rather than the node, because a drop can remove or rebuild nodes; a key can
    // be looked up again.
    dragSourceKey_ = key;
    // -1 means that a drag is running; dragOverNode tests for it and dropNode sets it back to 0.
    g_tre.g_treeDragging = -1;
    return true;
}

// Highlights any part or group under the pointer. Whether the pair is allowed is decided only in
// dropNode.
void Lev_WindowForm::dragOverNode(QTreeWidgetItem* node) {
    const QString key = Tre_NodeKey(node);
    if (g_tre.g_treeDragging == -1 && (key.startsWith(u'P') || key.startsWith(u'M')))
        dropHighlightKey_ = key;
    else
        dropHighlightKey_.clear();
}

// dropNode has already selected the target, so a refusal moves the selection back to the dragged
// node.
void Lev_WindowForm::refuseDrop(const char* text) {
    Plt::ShowMessage(this, QString(), U(text), Plt::MsgIcon::None, Plt::MsgButtons::Ok);
    selectNode(Tre_FindNode(dragSourceKey_));
}

bool Lev_WindowForm::askDrop(const char* text) {
    return Plt::ShowMessage(this, QString(), U(text), Plt::MsgIcon::None, Plt::MsgButtons::OkCancel) ==
           Plt::MsgAnswer::Ok;
}

// Sorts source and target by DropKind and handles each pair: parts go onto parts, groups onto
// parts and shapes onto groups, each after a question, while the other listed pairs are refused
// with a message. A drop on empty space or on the source itself ends early. All other drops reach
// the common redraw at the end.
void Lev_WindowForm::dropNode(QTreeWidgetItem* target, bool copy) {
    treeButtonDown_ = false;
    if (!target) {
        dropHighlightKey_.clear();
        g_tre.g_treeDragging = 0;
        return;
    }
    g_tre.g_treeDragging = 0;
    const QString targetKey = Tre_NodeKey(target);
    if (targetKey == dragSourceKey_) return;
    QTreeWidgetItem* source = Tre_FindNode(dragSourceKey_);
    {
        // The target has to be selected, as Vxb_DragCheck reads it from selectedNode(). Signals
        // are blocked so that the tree's selection signals start nothing in the middle of the
        // drop.
        const QSignalBlocker block(tv_);
        selectNode(target);
    }
    const char from = DropKind(dragSourceKey_), to = DropKind(targetKey);
    if (source && from && to) {
        if (from == 'M' && to == 'M') {
            refuseDrop(copy ? "インスタンスグループをインスタンスグループにはコピーできません"
                            : "インスタンスグループをインスタンスグループには移動できません");
        } else if (from == 'P' && to == 'M') {
            refuseDrop(copy ? "パーツをインスタンスグループにはコピーできません"
                            : "パーツをインスタンスグループには移動できません");
        } else if (from == 'S' && to == 'P') {
            refuseDrop(copy ? "形状をパーツにはコピーできません" : "形状をパーツには移動できません");
        } else if (from == 'P' && to == 'P') {
            // The check comes second, so its message appears only after the user has agreed.
            if (askDrop(copy ? "選択パーツをコピーしてもよろしいですか？" : "選択パーツを移動してもよろしいですか？") &&
                Vxb_DragCheck()) {
                const int32_t dragged = PartsOfKey(dragSourceKey_), parent = PartsOfKey(targetKey);
                if (copy) {
                    // The copy goes through the parts buffer, so g_bufferKind is 2 afterwards and
                    // the earlier buffer kind is lost.
                    Vxb_DragPartsCopy(0);
                    Vxb_Paste();
                } else {
                    if (g_sel.g_currentParts != -1) {
                        Vxi_SelectParts(-1);
                        Vxi_SetHandleControlSW(7, 7, 7);
                    }
                    // Selection and marks are dropped before the move, because the node they may
                    // refer to is removed right after it.
                    Sel_Deselect();
                    Tre_MarkCurrentNodes(-1, -1);
                    Vxi_MoveParts(dragged, parent);
                    Tre_RemoveNodeAndTidyParent(Tre_FindNode(dragSourceKey_));
                    Vxb_AddDir(parent);
                    selectNode(Tre_FindNode(targetKey));
                }
            }
        } else if (from == 'M' && to == 'P') {
            const int32_t parts = PartsOfKey(targetKey);
            const int32_t model = Tre_KeyModelIndex(dragSourceKey_);
            if (askDrop(copy ? "選択したインスタンスグループをコピーしてもよろしいですか？"
                             : "選択したインスタンスグループを移動してもよろしいですか？")) {
                // A part holds one group at most, so a part that already has one is refused.
                if (Vxi_GetPartsModelIndex(parts) >= 0) {
                    refuseDrop(copy ? "コピー先パーツに既にインスタンスグループがあるためコピーできません"
                                    : "移動先パーツに既にインスタンスグループがあるため移動できません");
                } else if (copy) {
                    Vxb_DragModelCopy(parts, model);
                } else {
                    // Read now, because the source node is removed below. The group joins the new
                    // part before it leaves the old one; the other way round, it could for a
                    // moment belong to no part.
                    const int32_t holder = Tre_NodePartsIndex(source->parent());
                    Tre_MarkCurrentNodes(-1, -1);
                    Vxb_DragModelCopy(parts, model);
                    Vxi_DivorceModel(holder);
                    Tre_RemoveNodeAndTidyParent(Tre_FindNode(dragSourceKey_));
                    Vxb_AddDir(holder);
                    selectNode(Tre_FindNode(targetKey));
                }
            }
        } else if (from == 'S' && to == 'M') {
            const int32_t model = Tre_KeyModelIndex(dragSourceKey_), shape = Tre_KeyShapeIndex(dragSourceKey_);
            const int32_t targetModel = Tre_KeyModelIndex(targetKey);
            if (askDrop(copy ? "選択した形状をコピーしてもよろしいですか？" : "選択した形状を移動してもよろしいですか？")) {
                if (copy) {
                    Vxi_CopyShapeToBuffer(model, shape);
                    Vxi_PasteShapeFromBuffer(targetModel);
                } else {
                    Vxi_SelectShape(targetModel, -1);
                    Vxi_CutShapeToBuffer(model, shape);
                    Vxi_PasteShapeFromBuffer(targetModel);
                    // The dragged node may be the shape or its anchor or inline node, so this
                    // climbs until it meets the group, which is then rebuilt as a whole.
                    QTreeWidgetItem* holder = source;
                    while (holder && !Tre_NodeKey(holder).startsWith(u'M')) holder = holder->parent();
                    Tre_RebuildModelNode(holder);
                    selectNode(Tre_FindNode(targetKey));
                }
            }
        }
    }
    shiftPressed_ = false;
    // The moves above cleared the marks with -1, -1; they are set again here from the current
    // state.
    Tre_MarkCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
    Tre_RebuildShapeNodes();
    Drw_RedrawAll();
    Cmd_MarkDocModified();
}

// Refuses to put a part below itself. It writes the listing of the dragged part, reads it back and
// looks for the selected target: dragging P3 onto P5 fails if P5 is in the listing of P3. The
// source must be a part.
bool Lev_WindowForm::Vxb_DragCheck() {
    Tre_WriteListing(PartsOfKey(dragSourceKey_));
    Tre_ReadLevelFile();
    const QString target = Tre_NodeKey(selectedNode());
    if (!Tre_ListingKeys().contains(target)) return true;
    Plt::ShowMessage(this, QString(), U("自分の下に移動/コピーはできません"), Plt::MsgIcon::None, Plt::MsgButtons::Ok);
    return false;
}

void Lev_WindowForm::Vxb_DragPartsCopy(int16_t kind) {
    const int32_t parts = PartsOfKey(dragSourceKey_);
    const int32_t remembered = g_sel.g_currentParts;
    // The dragged part stands in as the current one while the buffer and the paste offset are
    // prepared; the real one is put back at the end.
    g_sel.g_currentParts = parts;
    Vxi_CopyPartsToBuffer(parts, kind);
    g_sel.g_bufferKind = 2;
    Cmd_SetEditState(g_cmd.g_editState);
    Sel_BeginPasteOffset(parts, -1, -1);
    g_sel.g_currentParts = remembered;
}

// Attaches the group in the engine first and then adds a node by hand, provided that the part has
// a node in the tree.
void Lev_WindowForm::Vxb_DragModelCopy(int32_t parts, int32_t model) {
    Vxi_AddModel(parts, model);
    QTreeWidgetItem* partsNode = Tre_FindPartsNode(0, parts);
    if (partsNode) {
        vxb::EngineString name;
        Vxi_GetModelName(model, name.out());
        auto* node = new QTreeWidgetItem(QStringList(name.text()));
        // One group can hang under several parts, so a serial number keeps the keys apart: M4_17
        // and M4_18 both mean group 4.
        node->setData(0, Qt::UserRole, QStringLiteral("M%1_%2").arg(model).arg(g_tre.g_modelNodeSerial++));
        partsNode->addChild(node);
        Tre_SetNodeImage(node, kImgModel);
        // The part now holds something and gets the filled box; the root keeps its own picture.
        if (Tre_NodeKey(partsNode) != QLatin1String("P0")) Tre_SetNodeImage(partsNode, kImgParts);
    }
    Tre_UpdateNodeMenus(0);
}

// Finds the object that the node and the palette setting point to, backs it up, gives it the image
// and rebuilds the tree nodes that show textures. Until the backup each failed test just returns,
// leaving the object as it was; later failures show a message.
void Lev_WindowForm::dropTexture(QTreeWidgetItem* node) {
    QString folder, name;
    int32_t width = 0, height = 0, length = 0;
    int16_t format = 0;
    if (!node || DragFileInfo(folder, name, width, height, length, format) != 1) return;
    selectNode(node);
    // The node names the object: a part (or the part that shows a group),
    // a shape, or a face through its texture node ("ST0" the shape's own,
    // "STn" face n - 1).
    const QString key = Tre_NodeKey(node);
    int32_t parts = -1, model = -1, shape = -1, face = -1;
    if (key.startsWith(u'P') || key.startsWith(u'M')) {
        parts = Tre_NodePartsIndex(node);
    } else if (key.startsWith(QLatin1String("SH")) || key.startsWith(QLatin1String("ST"))) {
        model = Tre_KeyModelIndex(key);
        shape = Tre_KeyShapeIndex(key);
        // For "ST3SH5", the text between "ST" and "SH" is 3, which gives face 2. "ST0" gives -1,
        // meaning no single face.
        if (key.startsWith(QLatin1String("ST"))) face = key.mid(2, key.indexOf(QLatin1String("SH"), 2) - 2).toInt() - 1;
    } else {
        return;
    }
    const bool shapeSet = model >= 0 && shape >= 0;
    enum { kNone, kParts, kShape, kFace } target = kNone;
    // With 0 or 1 the node decides between part and shape, so "ST3" textures the whole shape. With
    // 2 only shapes count, and with 3 only a node that names a face; any other drop does nothing.
    switch (g_palSettings.texCfg[0]) {
    case 0:
    case 1: target = parts >= 0 ? kParts : shapeSet ? kShape : kNone; break;
    case 2: target = shapeSet ? kShape : kNone; break;
    case 3: target = shapeSet && face >= 0 ? kFace : kNone; break;
    default: break;
    }
    if (target == kNone) return;

    // The scene keeps the image's name: an image whose name it cannot keep
    // is taken in under one it can.
    const std::optional<QString> stored = Utl_StoredFile(this, folder + name);
    if (!stored) return;
    const QString path = *stored;
    const vxb::EnginePath file(path);
    // The object as it was, for the undo command.
    if (target == kParts) {
        Vxi_BackupParts(parts);
    } else {
        // A face is backed up with its whole shape, so the undo kind set below is 9 for both.
        Vxi_BackupShape(model, shape);
    }
    // A part always reads as -1 here and so gets a new texture.
    const int32_t present = target == kShape  ? Vxi_GetShapeTexture(model, shape)
                            : target == kFace ? Vxi_GetPrimitiveTexture(model, shape, face)
                                              : -1;
    int32_t texture = -1;
    // Tells a texture created here from one the object already had; if setting it fails, only the
    // created one is deleted.
    bool made = false;
    if (g_palTex.Pal_UseDefalut == 1 && present >= 0) {
        // The object keeps its mapping and only shows the new image.
        if (!file.ok() || Vxi_ChangeTextureImage(present, file.c_str()) < 0) return Cmd_ShowMessage(U("読み込みに失敗しました"));
        texture = present;
    } else {
        texture = Mai_CreateDropTexture(path);
        if (texture < 0) return Cmd_ShowMessage(U("読み込みに失敗しました"));
        made = true;
    }
    const int32_t set = target == kParts  ? Vxi_SetPartsTexture(parts, texture)
                        : target == kShape ? Vxi_SetShapeTexture(model, shape, texture)
                                           : Vxi_SetPrimitiveTexture(model, shape, face, texture);
    if (set < 0) {
        if (made) Vxi_DeleteTexture(texture);
        Vxi_ClearUnloadedTexture(0);
        return Cmd_ShowMessage(U("読み込みに失敗しました"));
    }
    if (target == kParts) {
        Vxi_CalcPartsTexture(parts);
        Vxi_RestorePartsTexture(parts, 0);
    } else if (target == kShape) {
        Vxi_CalcShapeTexture(model, shape);
        Vxi_RestoreShapeTexture(model, shape, 0);
    } else {
        Vxi_CalcPrimitiveTexture(model, shape, face);
    }
    g_cmd.g_lastUndoKind = target == kParts ? 8 : 9;
    Cmd_MarkDocModified();
    Cmd_SetEditState(g_cmd.g_editState);
    // The texture nodes of the shapes below follow: every group node under
    // the part, or the group of the shape.
    QTreeWidgetItem* top = node;
    // A shape or face needs just its own group rebuilt, so this climbs to it; for a part, the walk
    // starts at the node that was hit.
    if (target != kParts)
        while (top && !Tre_NodeKey(top).startsWith(u'M')) top = top->parent();
    if (top) {
        QList<QTreeWidgetItem*> groups;
        QList<QTreeWidgetItem*> pending{top};
        // Collects every group below before any is rebuilt, because rebuilding may replace nodes
        // that the walk still has to visit.
        while (!pending.isEmpty()) {
            QTreeWidgetItem* n = pending.takeLast();
            if (Tre_NodeKey(n).startsWith(u'M')) groups << n;
            for (int i = 0; i < n->childCount(); ++i) pending << n->child(i);
        }
        for (QTreeWidgetItem* group : groups) Tre_RebuildModelNode(group);
    }
    // Looked up by key again, since the rebuild may have replaced the node that was dropped on.
    selectNode(Tre_FindNode(key));
    Drw_RedrawAll();
}
