// Node drags of the hierarchy window: moving and copying parts, instance
// groups (models) and shapes by dropping their nodes on part or model
// nodes, with the questions and refusals of each combination.
#include <QTreeWidget>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/drw_redraw.h"
#include "core/sel_paste.h"
#include "core/sel_selection.h"
#include "core/vx_binding.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/tre_tree.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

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

int32_t PartsOfKey(const QString& key) { return key.mid(1).toInt(); }

}  // namespace

bool Lev_WindowForm::beginNodeDrag(QTreeWidgetItem* node) {
    if (!node || node == tv_->topLevelItem(0)) return false;
    const QString key = Tre_NodeKey(node);
    for (const char* prefix : kNoDragPrefixes)
        if (key.startsWith(QLatin1String(prefix))) return false;
    dragSourceKey_ = key;
    g_tre.g_treeDragging = -1;
    return true;
}

void Lev_WindowForm::dragOverNode(QTreeWidgetItem* node) {
    const QString key = Tre_NodeKey(node);
    if (g_tre.g_treeDragging == -1 && (key.startsWith(u'P') || key.startsWith(u'M')))
        dropHighlightKey_ = key;
    else
        dropHighlightKey_.clear();
}

void Lev_WindowForm::refuseDrop(const char* text) {
    Plt::ShowMessage(this, QString(), U(text), Plt::MsgIcon::None, Plt::MsgButtons::Ok);
    selectNode(Tre_FindNode(dragSourceKey_));
}

bool Lev_WindowForm::askDrop(const char* text) {
    return Plt::ShowMessage(this, QString(), U(text), Plt::MsgIcon::None, Plt::MsgButtons::OkCancel) ==
           Plt::MsgAnswer::Ok;
}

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
            if (askDrop(copy ? "選択パーツをコピーしてもよろしいですか？" : "選択パーツを移動してもよろしいですか？") &&
                Vxb_DragCheck()) {
                const int32_t dragged = PartsOfKey(dragSourceKey_), parent = PartsOfKey(targetKey);
                if (copy) {
                    Vxb_DragPartsCopy(0);
                    Vxb_Paste();
                } else {
                    if (g_sel.g_currentParts != -1) {
                        Vxi_SelectParts(-1);
                        Vxi_SetHandleControlSW(7, 7, 7);
                    }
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
                if (Vxi_GetPartsModelIndex(parts) >= 0) {
                    refuseDrop(copy ? "コピー先パーツに既にインスタンスグループがあるためコピーできません"
                                    : "移動先パーツに既にインスタンスグループがあるため移動できません");
                } else if (copy) {
                    Vxb_DragModelCopy(parts, model);
                } else {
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
                    QTreeWidgetItem* holder = source;
                    while (holder && !Tre_NodeKey(holder).startsWith(u'M')) holder = holder->parent();
                    Tre_RebuildModelNode(holder);
                    selectNode(Tre_FindNode(targetKey));
                }
            }
        }
    }
    shiftPressed_ = false;
    Tre_MarkCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
    Tre_RebuildShapeNodes();
    Drw_RedrawAll();
    g_mai.g_docModified = 1;
}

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
    g_sel.g_currentParts = parts;
    Vxi_CopyPartsToBuffer(parts, kind);
    g_sel.g_bufferKind = 2;
    Cmd_SetEditState(g_cmd.g_editState);
    Sel_BeginPasteOffset(parts, -1, -1);
    g_sel.g_currentParts = remembered;
}

void Lev_WindowForm::Vxb_DragModelCopy(int32_t parts, int32_t model) {
    Vxi_AddModel(parts, model);
    QTreeWidgetItem* partsNode = Tre_FindPartsNode(0, parts);
    if (partsNode) {
        vxb::EngineString name;
        Vxi_GetModelName(model, name.out());
        auto* node = new QTreeWidgetItem(QStringList(name.text()));
        node->setData(0, Qt::UserRole, QStringLiteral("M%1_%2").arg(model).arg(g_tre.g_modelNodeSerial++));
        partsNode->addChild(node);
        Tre_SetNodeImage(node, kImgModel);
        if (Tre_NodeKey(partsNode) != QLatin1String("P0")) Tre_SetNodeImage(partsNode, kImgParts);
    }
    Tre_UpdateNodeMenus(0);
}
