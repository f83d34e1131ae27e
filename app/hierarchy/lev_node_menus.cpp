// The hierarchy window's menu entries for its selected node: enabled,
// shown and ticked by the node's kind.
#include <QAction>
#include <QLabel>
#include <QTreeWidgetItem>

#include "core/app_state.h"
#include "core/edt_editors.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/tre_tree.h"
#include "vxeng_api.h"

namespace {

// Looks up the window's actions by name. The result is used unchecked, so a name must be one the
// window knows.
struct Menus {
    Lev_WindowForm* w;
    QAction* operator[](const char* name) const { return w->action(QString::fromLatin1(name)); }
    void on(std::initializer_list<const char*> names, bool enabled) const {
        for (const char* n : names) (*this)[n]->setEnabled(enabled);
    }
    void shown(std::initializer_list<const char*> names, bool visible) const {
        for (const char* n : names) (*this)[n]->setVisible(visible);
    }
};

// The two flags rest at different values: -1 means no shape dialog, 0 no parts dialog.
bool NoDialogOpen() { return g_sel.g_openShapeDialog == -1 && g_sel.g_openPartsDialog == 0; }

// Decides the tick of LockMenu: locked means that all three handle switches are 0. Callers start
// them at -1, so values that were never filled in read as not locked.
bool AllZero(int32_t a, int32_t b, int32_t c) { return a == 0 && b == 0 && c == 0; }

// Handles the shape node "SH" and the nodes below it, told apart by the first two letters of the
// key. Sub-nodes lose the editing entries and leave at the early return; what follows it is for
// "SH" alone.
void ShapeRules(const Menus& m, const QString& key) {
    m.on({"LInkCopy", "PartsWindow", "CreateChildPartsMenu"}, false);
    // Buffer kind 1 is a shape, 2 a part. The engine is asked as well, so the remembered kind
    // alone does not enable Paste.
    m["Paste"]->setEnabled(g_sel.g_bufferKind == 1 && Vxi_CheckShapeBuffer() == 1);
    const QString two = key.left(2);
    const bool subNode = two == QLatin1String("ST") || two == QLatin1String("SC") || two == QLatin1String("SA") ||
                         two == QLatin1String("SI");
    if (!subNode) {
        m.on({"Copy", "PartsCut", "DeleteMenu"}, true);
        m["ShapeEdit"]->setVisible(true);
        // A shape can be edited or selected only when its part is the one whose level is shown;
        // editing also needs both dialogs closed.
        const bool inLevel = Tre_SelectedPartsIndex() == g_sel.g_levelParts;
        m["ShapeEdit"]->setEnabled(inLevel && NoDialogOpen());
        m["PartsSelect"]->setEnabled(inLevel);
    } else {
        m.on({"Copy", "PartsCut", "PartsSelect", "NameEdit", "DeleteMenu"}, false);
        m["ShapeEdit"]->setVisible(false);
    }
    // A shape carries its own VRML anchor and inline.
    m.shown({"VrmlAnchorMenu", "VRMLInlineMenu"}, two == QLatin1String("SH"));
    m.on({"VrmlAnchorMenu", "VRMLInlineMenu"}, two == QLatin1String("SH"));
    if (two != QLatin1String("SH")) {
        m["PartsAttri2"]->setVisible(false);
        m["PartsAttri"]->setVisible(true);
        m["PartsAttri"]->setEnabled(NoDialogOpen());
        return;
    }
    m["PartsAttri2"]->setVisible(true);
    m["PartsAttri2"]->setEnabled(true);
    m["PartsAttri"]->setVisible(false);
    m.shown({"SetColorMenu", "SetTextureMenu"}, true);
    m.on({"SetColorMenu", "SetTextureMenu"}, NoDialogOpen());
    m.shown({"SetAttributeMenu", "SetObjectMenu", "ModelActionMenu", "SetDispMenu", "SetPositionMenu", "RuteMenu",
             "SenserMenu", "AddPartsToListMenu"},
            false);
    m["LockMenu"]->setVisible(true);
    const int32_t model = Tre_SelectedModelIndex(), shape = Tre_SelectedShapeIndex();
    int32_t mv = -1, rot = -1, size = -1;
    // The engine is asked only for an index it has: with 3 shapes, 0 to 2 pass, while -1 and 3
    // leave the switches at -1 and the tick off.
    if (shape >= 0 && shape < Vxi_GetShapeNum(model)) Vxi_GetShapeHandleControlSW(model, shape, &mv, &rot, &size);
    m["LockMenu"]->setChecked(AllZero(mv, rot, size));
}

// Later lines narrow what earlier ones enabled, so their order counts: the root test comes first,
// and the check for an open editor may then only switch entries off.
void PartsRules(const Menus& m, QTreeWidgetItem* node, const QString& key) {
    const int32_t parts = Tre_NodePartsIndex(node);
    m["CreateChildPartsMenu"]->setEnabled(true);
    // A part takes either buffer, another part or a shape, unlike a shape node, which takes only
    // shapes.
    m["Paste"]->setEnabled((g_sel.g_bufferKind == 2 && Vxi_CheckPartsBuffer() == 1) ||
                           (g_sel.g_bufferKind == 1 && Vxi_CheckShapeBuffer() == 1));
    const bool root = key == QLatin1String("P0");
    m.on({"Copy", "LInkCopy", "PartsAttri", "PartsCut", "DeleteMenu", "PartsAttri2"}, !root);
    // What an open editor works on is not deleted under it.
    if (Edt_HoldsParts(parts)) m.on({"PartsCut", "DeleteMenu"}, false);
    if (root) {
        m["PartsSelect"]->setEnabled(false);
    } else {
        m["PartsSelect"]->setEnabled(Tre_CompareParts(g_sel.g_levelParts, parts) == -1);
    }
    // Off for the part whose level is already shown.
    m["PartsWindow"]->setEnabled(parts != g_sel.g_levelParts);
    // Label 0 holds the caption of a part and label 1 that of a group, which ModelRules fills.
    // Choosing a part therefore clears label 1, or the last group's caption would stay.
    m.w->label2(0)->setText(node->text(0));
    m.w->label2(1)->clear();
    m["PartsAttri2"]->setVisible(true);
    m.shown({"PartsAttri", "ShapeEdit"}, false);
    m["SetPositionMenu"]->setVisible(true);
    // Placement can be set only for a part that sits directly in the shown level, and not while a
    // dialog is open.
    m["SetPositionMenu"]->setEnabled(NoDialogOpen() && Tre_SelectedPartsIndex() == g_sel.g_levelParts);
    m.shown({"SetColorMenu", "SetTextureMenu"}, false);
    // The attribute of the part's model; the part gets a model for it when
    // it has none.
    m["SetAttributeMenu"]->setVisible(true);
    m["SetAttributeMenu"]->setEnabled(!root && NoDialogOpen());
    // The dialogs of the parts item itself: its sensors (the root's too),
    // action, routes, linked files and VRML nodes.
    m.shown({"SenserMenu", "ModelActionMenu", "RuteMenu", "SetObjectMenu", "VrmlAnchorMenu", "VRMLInlineMenu"}, true);
    m["SenserMenu"]->setEnabled(NoDialogOpen());
    m["ModelActionMenu"]->setEnabled(!root && NoDialogOpen());
    m.on({"RuteMenu", "SetObjectMenu", "VrmlAnchorMenu", "VRMLInlineMenu"}, !root);
    m.shown({"AddPartsToListMenu", "SetDispMenu"}, true);
    // Start values that leave all three ticks off if the engine does not fill them in.
    int32_t disp = 0, listed = 0, mv = -1, rot = -1, size = -1;
    Vxi_GetPartsDisp(parts, &disp);
    Vxi_GetPartsLayerDispSW(parts, &listed);
    Vxi_GetPartsHandleControlSW(parts, &mv, &rot, &size);
    m["SetDispMenu"]->setChecked(disp == 1);
    m["AddPartsToListMenu"]->setChecked(listed == 1);
    m["LockMenu"]->setVisible(true);
    m["LockMenu"]->setChecked(AllZero(mv, rot, size));
}

// Takes every key that does not start with S, P or M. NameEdit and DeleteMenu go off first, and
// only a single walk path may get them back.
void OtherRules(const Menus& m, QTreeWidgetItem* node, const QString& key) {
    m.on({"NameEdit", "DeleteMenu"}, false);
    bool attri = true;
    // The bare "WP" must be tested before the prefix test below, which would match it too and
    // allow renaming and deleting it.
    if (key == QLatin1String("LP") || key == QLatin1String("LT") || key == QLatin1String("WP")) {
        attri = false;
    } else if (key.startsWith(QLatin1String("WP"))) {
        attri = false;
        // The timeline editor lists the paths by name and writes the name of
        // the one it edits back at its end: a path is neither deleted nor
        // renamed under it.
        m.on({"NameEdit", "DeleteMenu"}, !Edt_HoldsPaths());
    } else if (key.startsWith(QLatin1String("DP"))) {
        // The part is two nodes up, and both steps can be null. With g_levelParts 4, the entry is
        // enabled only if that node's key is "P4".
        attri = node->parent() && node->parent()->parent() &&
                Tre_NodeKey(node->parent()->parent()) == QStringLiteral("P%1").arg(g_sel.g_levelParts);
    } else if (key.startsWith(QLatin1String("FP"))) {
        attri = Tre_NodePartsIndex(node) == g_sel.g_levelParts;
    } else if (key.startsWith(u'&')) {
        attri = false;
    }
    m["PartsAttri"]->setEnabled(attri);
    m.on({"PartsWindow", "CreateChildPartsMenu", "Copy", "LInkCopy", "Paste", "PartsCut", "PartsSelect"}, false);
    m.w->label2(1)->clear();
    m["PartsAttri2"]->setVisible(false);
    m["PartsAttri"]->setVisible(true);
}

// Groups offer almost nothing here. The call also rebuilds the shape nodes, so it changes the tree
// and not just the menus.
void ModelRules(const Menus& m, QTreeWidgetItem* node) {
    m["LockMenu"]->setVisible(false);
    m.on({"PartsWindow", "CreateChildPartsMenu", "PartsAttri", "Copy", "LInkCopy", "DeleteMenu", "Paste", "PartsCut",
          "PartsSelect"},
         false);
    m.w->label2(1)->setText(node->text(0));
    Tre_RebuildShapeNodes();
    m["PartsAttri2"]->setEnabled(false);
}

}  // namespace

// Picks the rules by the first letter of the selected node's key; mode 1 forces the shape rules
// whatever the key is. NameEdit is switched on before that, as the rules for parts, groups and
// whole shapes do not touch it. Without a window nothing happens, and without a node only the two
// general entries are set.
void Tre_UpdateNodeMenus(int16_t mode) {
    Lev_WindowForm* w = Lev_WindowForm::instance();
    if (!w) return;
    const Menus m{w};
    QTreeWidgetItem* node = w->selectedNode();
    const QString key = Tre_NodeKey(node);
    m["NameEdit"]->setEnabled(true);
    // Part 0 is the root, so there is no level above it.
    m["MoveUpMenu"]->setEnabled(g_sel.g_levelParts != 0);
    if (!node) return;
    if (mode == 1 || key.startsWith(u'S'))
        ShapeRules(m, key);
    else if (key.startsWith(u'P'))
        PartsRules(m, node, key);
    else if (key.startsWith(u'M'))
        ModelRules(m, node);
    else
        OtherRules(m, node, key);
}
