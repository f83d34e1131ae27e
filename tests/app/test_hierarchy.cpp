#include <QtTest>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "platform/vx_binding.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/tre_tree.h"
#include "core/mai_levels.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "support/box_texts.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/small_disk.h"
#include "../common/owner_permissions.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

QString PartsName(int32_t parts) {
    QString name;
    vxb::GetPartsName(parts, &name);
    return name;
}

QString ModelName(int32_t model) {
    vxb::EngineString name;
    Vxi_GetModelName(model, name.out());
    return name.text();
}

void Name(int32_t parts, const char* name) { Vxi_SetPartsName(parts, vxb::EngineText(U(name)).c_str()); }

QStringList ChildKeys(QTreeWidgetItem* node) {
    QStringList keys;
    for (int i = 0; node && i < node->childCount(); ++i) keys << Tre_NodeKey(node->child(i));
    return keys;
}

// Answers a rename dialog: types `name` and presses OK (or Cancel).
Plt::ScriptedModalForms::Step Rename(const QString& name, bool ok = true) {
    return [name, ok](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("NameText"))->setText(name);
        d.findChild<QPushButton*>(ok ? QStringLiteral("OKCmd") : QStringLiteral("CancelCmd"))->click();
    };
}

}  // namespace

// The hierarchy window over a scene of nested parts, a model shown by two
// parts and shapes, all made through the engine.
class HierarchyTest : public QObject {
    Q_OBJECT

    SettingsSandbox sandbox_;
    QTemporaryDir work_;
    std::unique_ptr<MainWindow> w_;
    int32_t a_ = -1, b_ = -1, c_ = -1, d_ = -1, model_ = -1;

    Lev_WindowForm* Win() { return Lev_WindowForm::instance(); }
    QTreeWidgetItem* Node(const QString& key) { return Tre_FindNode(key); }
    QTreeWidgetItem* PartsNode(int32_t parts) { return Tre_FindPartsNode(0, parts); }
    QAction* Act(const char* name) { return Win()->action(QString::fromLatin1(name)); }
    void Select(QTreeWidgetItem* node) {
        QVERIFY(node);
        Win()->selectNode(node);
        Tre_UpdateNodeMenus(0);
    }
    void Run(const char* entry) {
        QVERIFY2(Act(entry)->isEnabled(), entry);
        Act(entry)->trigger();
    }
    int32_t ParentOf(int32_t parts) { return Vxi_GetParentPartsIndex(parts); }

private slots:
    void initTestCase() { QVERIFY(work_.isValid()); }

    void init() {
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow());
        QVERIFY(w_);
        FileDialogs() = {};
        g_mai.g_workDir = work_.path() + u'/';
        // Top level: A (model shown by A and D, two shapes; child C with a
        // name longer than the listing's 30 bytes, cut inside a double-byte
        // character) and B (child D); names with a bar and with a
        // double-byte character whose second byte is a bar.
        a_ = Vxi_CreateChildParts(0);
        b_ = Vxi_CreateChildParts(0);
        c_ = Vxi_CreateChildParts(a_);
        d_ = Vxi_CreateChildParts(b_);
        Name(a_, "部品A");
        Name(b_, "B−1");
        Name(c_, "ccccccccccccccccccccccccccccc部品");
        Name(d_, "Part|D");
        model_ = Vxi_CreateModel();
        Vxi_SetModelName(model_, "Group");
        Vxi_AddModel(a_, model_);
        Vxi_AddModel(d_, model_);
        Vxi_CreateShape(model_, 0);
        Vxi_CreateShape(model_, 4);
        Cmd_SetEditState(1);
        QVERIFY(Ui().commands().run(QStringLiteral("PartsLevelViewMenu"), -1));
        QVERIFY(Win());
        QCOMPARE(g_mai.g_levWindowOpen, int16_t(-1));
    }
    void cleanup() {
        if (Win()) Win()->close();
        w_.reset();
    }

    void treeMirrorsTheEngine() {
        QVERIFY(QFile::exists(work_.filePath(QStringLiteral("PLEVEL.DAT"))));
        QTreeWidget* tv = Win()->tree();
        QCOMPARE(Tre_NodeKey(tv->topLevelItem(0)), QStringLiteral("P0"));
        QCOMPARE(Tre_NodeKey(tv->currentItem()), QStringLiteral("P0"));
        QCOMPARE(Win()->label2(0)->text(), PartsName(0));
        QStringList top;
        for (int i = 0; i < tv->topLevelItemCount(); ++i) top << Tre_NodeKey(tv->topLevelItem(i));
        QCOMPARE(top, QStringList({"P0", "LT", "LP", "WP"}));
        // The shown level (the root) carries its mark.
        QCOMPARE(Tre_NodeImage(Node("P0")), int16_t(kImgLevel));
        QTreeWidgetItem* a = PartsNode(a_);
        QCOMPARE(a->text(0), U("部品A"));
        QCOMPARE(Tre_NodeImage(a), int16_t(kImgParts));
        // The listing cuts names to 30 bytes, never inside a character.
        QCOMPARE(PartsNode(c_)->text(0), QString(29, u'c'));
        QVERIFY(vxb::ToCp932(U("B−1"))->contains('|'));
        QCOMPARE(PartsNode(b_)->text(0), PartsName(b_));
        QCOMPARE(PartsNode(d_)->text(0), QStringLiteral("Part|D"));
        QCOMPARE(Tre_NodeImage(PartsNode(c_)), int16_t(kImgPartsLeaf));
        QCOMPARE(Tre_NodeImage(PartsNode(d_)), int16_t(kImgParts));
        // The first user's node is the model, the second a link.
        const QStringList aChildren = ChildKeys(a);
        QCOMPARE(aChildren.size(), 2);
        QVERIFY(aChildren[0].startsWith(QStringLiteral("M%1_").arg(model_)));
        QTreeWidgetItem* model = Node(aChildren[0]);
        QCOMPARE(model->text(0), QStringLiteral("Group[%1]").arg(model_));
        QCOMPARE(Tre_NodeImage(model), int16_t(kImgModel));
        QCOMPARE(ChildKeys(model), QStringList(QStringLiteral("SH0_%1").arg(model_)));
        QTreeWidgetItem* link = PartsNode(d_)->child(0);
        QVERIFY(Tre_NodeKey(link).startsWith(QStringLiteral("&%1_").arg(model_)));
        QCOMPARE(link->text(0), U("リンク[%1]").arg(model_));
        QCOMPARE(link->childCount(), 0);
        QVERIFY(!model->isExpanded() && a->isExpanded() && PartsNode(b_)->isExpanded());
        // Expanding the model selects it and lists its shapes.
        model->setExpanded(true);
        QCOMPARE(tv->currentItem(), model);
        const QString mk = Tre_NodeKey(model);
        QCOMPARE(ChildKeys(model), QStringList({"SH0_" + mk, "SH1_" + mk}));
        QCOMPARE(Node("SH1_" + mk)->text(0).endsWith(QStringLiteral("(1)")), true);
        QCOMPARE(Tre_NodeImage(Node("SH1_" + mk)), int16_t(kImgShape + Vxi_GetShapeType(model_, 1)));
        // Lights and the current view are listed.
        QVERIFY(Node("LT")->childCount() >= 1);
        QCOMPARE(ChildKeys(Node("LP")).value(0), QStringLiteral("LP-1"));
    }

    void selectionFollowsBothWays() {
        // A click on a node selects it and fills the name field.
        QTreeWidget* tv = Win()->tree();
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, tv->visualItemRect(PartsNode(b_)).center());
        QCOMPARE(tv->currentItem(), PartsNode(b_));
        QCOMPARE(Win()->label2(0)->text(), PartsName(b_));
        Select(PartsNode(a_));
        QVERIFY(Act("PartsSelect")->isEnabled());
        Run("PartsSelect");
        QCOMPARE(g_sel.g_currentParts, a_);
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        QCOMPARE(Tre_NodeImage(PartsNode(a_)), int16_t(kImgCurrent));
        // Deselecting in the main window takes the mark off.
        Sel_Deselect();
        QCOMPARE(Tre_NodeImage(PartsNode(a_)), int16_t(kImgParts));
        // A part two levels down cannot be selected from the top level.
        Select(PartsNode(c_));
        QVERIFY(!Act("PartsSelect")->isEnabled());
        // The main window's level change marks the new level.
        Mai_DispSelectLevel(a_);
        QCOMPARE(Tre_NodeImage(PartsNode(a_)), int16_t(kImgLevel));
        QVERIFY(Tre_NodeImage(Node("P0")) != kImgLevel);
        // A shape of the shown level's model, selected from its node.
        QTreeWidgetItem* model = PartsNode(a_)->child(0);
        model->setExpanded(true);
        Select(Node("SH1_" + Tre_NodeKey(model)));
        Run("PartsSelect");
        QCOMPARE(g_sel.g_currentModel, model_);
        QCOMPARE(g_sel.g_currentShape, 1);
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        QCOMPARE(Tre_NodeImage(Node("SH1_" + Tre_NodeKey(model))), int16_t(kImgCurrentShape + Vxi_GetShapeType(model_, 1)));
    }

    void renameThroughTheDialog() {
        Plt::ScriptedModalForms forms;
        Select(PartsNode(b_));
        forms.push(Rename(U("新しい名前")));
        Run("NameEdit");
        QCOMPARE(PartsName(b_), U("新しい名前"));
        QCOMPARE(PartsNode(b_)->text(0), U("新しい名前"));
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        // Cancel keeps the engine's name and the node's text, and changes
        // nothing that would want saving.
        g_mai.g_docModified = 0;
        forms.push(Rename(QStringLiteral("ignored"), false));
        Run("NameEdit");
        QCOMPARE(PartsName(b_), U("新しい名前"));
        QCOMPARE(PartsNode(b_)->text(0), U("新しい名前"));
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        // A model node proposes its bare name and shows the index after it.
        QTreeWidgetItem* model = PartsNode(a_)->child(0);
        Select(model);
        forms.push([](QDialog& d) {
            QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("NameText"))->selectedText(), QStringLiteral("Group"));
            Rename(QStringLiteral("Walls"))(d);
        });
        Run("NameEdit");
        QCOMPARE(ModelName(model_), QStringLiteral("Walls"));
        QCOMPARE(model->text(0), QStringLiteral("Walls[%1]").arg(model_));
        QCOMPARE(forms.shown(), 3);
    }

    void cutPasteDeleteAndUndoKeepTreeAndEngineInStep() {
        // Cut of C out of A, undone: pasted back under A.
        Select(PartsNode(c_));
        Run("PartsCut");
        QCOMPARE(Vxi_GetChildPartsNum(a_), 0);
        QVERIFY(!PartsNode(c_));
        QCOMPARE(Vxi_CheckPartsBuffer(), 1);
        QVERIFY(Ui()[QStringLiteral("UndoMenu")].enabled());
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));
        QCOMPARE(Vxi_GetChildPartsNum(a_), 1);
        const int32_t back = Vxi_GetChildPartsIndex(a_, 0);
        QVERIFY(PartsNode(back));
        QCOMPARE(PartsNode(back)->parent(), PartsNode(a_));
        QCOMPARE(g_cmd.g_undoKind, int16_t(0));

        // Copy of B pasted under A, undone: cut again.
        Select(PartsNode(b_));
        Run("Copy");
        Select(PartsNode(a_));
        Run("Paste");
        QCOMPARE(Vxi_GetChildPartsNum(a_), 2);
        const int32_t copy = Vxi_GetChildPartsIndex(a_, 1);
        QCOMPARE(PartsNode(copy)->parent(), PartsNode(a_));
        QVERIFY(PartsNode(copy)->childCount() > 0);  // the copy's own child came along
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));
        QCOMPARE(Vxi_GetChildPartsNum(a_), 1);
        QVERIFY(!PartsNode(copy));

        // Delete of B with its subtree, undone.
        Select(PartsNode(b_));
        Run("DeleteMenu");
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QVERIFY(!PartsNode(b_) && !PartsNode(d_));
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));
        QCOMPARE(Vxi_GetChildPartsNum(0), 2);
        QCOMPARE(PartsNode(b_)->parent(), Node("P0"));
        QCOMPARE(PartsNode(d_)->parent(), PartsNode(b_));
        QCOMPARE(g_sel.g_currentParts, b_);

        // Delete of a shape from its node, undone.
        QTreeWidgetItem* model = PartsNode(a_)->child(0);
        model->setExpanded(true);
        const QString mk = Tre_NodeKey(model);
        Select(Node("SH0_" + mk));
        Run("DeleteMenu");
        QCOMPARE(Vxi_GetShapeNum(model_), 1);
        QCOMPARE(ChildKeys(model), QStringList("SH0_" + mk));
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));
        QCOMPARE(Vxi_GetShapeNum(model_), 2);
        QCOMPARE(ChildKeys(model), QStringList({"SH0_" + mk, "SH1_" + mk}));
    }

    void mainWindowEditsReachTheTree() {
        Select(PartsNode(b_));
        Run("PartsSelect");
        QVERIFY(Ui().commands().run(QStringLiteral("CutMenu"), -1));
        QVERIFY(!PartsNode(b_) && !PartsNode(d_));
        QVERIFY(Ui().commands().run(QStringLiteral("PasteMenu"), -1));
        const int32_t pasted = g_sel.g_currentParts;
        QVERIFY(pasted >= 0);
        QCOMPARE(PartsNode(pasted)->parent(), Node("P0"));
        QCOMPARE(Tre_NodeImage(PartsNode(pasted)), int16_t(kImgCurrent));
        QCOMPARE(PartsNode(pasted)->childCount(), Vxi_GetChildPartsNum(pasted));
    }

    void cutShapeIsUndoneIntoItsModel() {
        QTreeWidgetItem* model = PartsNode(a_)->child(0);
        model->setExpanded(true);
        const QString mk = Tre_NodeKey(model);
        Select(Node("SH0_" + mk));
        Run("PartsCut");
        QCOMPARE(Vxi_GetShapeNum(model_), 1);
        QCOMPARE(ChildKeys(model), QStringList("SH0_" + mk));
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));
        QCOMPARE(Vxi_GetShapeNum(model_), 2);
        QCOMPARE(ChildKeys(model).size(), 2);
        // A shape pasted on the part node lands in its model; undo cuts it again.
        Select(PartsNode(a_));
        Run("Paste");
        QCOMPARE(Vxi_GetShapeNum(model_), 3);
        QVERIFY(Node("SH2_" + mk));
        QCOMPARE(g_sel.g_currentShape, -1);
        QVERIFY(Ui().commands().run(QStringLiteral("UndoMenu"), -1));
        QCOMPARE(Vxi_GetShapeNum(model_), 2);
        QVERIFY(!Node("SH2_" + mk));
    }

    void draggingAPartMovesItAndRefusesItsOwnSubtree() {
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Ok, Plt::MsgAnswer::Ok, Plt::MsgAnswer::Ok});
        QVERIFY(!Win()->beginNodeDrag(Node("P0")));
        QVERIFY(!Win()->beginNodeDrag(Node("LT")));
        // C onto B: moved.
        QVERIFY(Win()->beginNodeDrag(PartsNode(c_)));
        QCOMPARE(g_tre.g_treeDragging, int16_t(-1));
        Win()->dragOverNode(PartsNode(b_));
        Win()->dropNode(PartsNode(b_), false);
        QCOMPARE(g_tre.g_treeDragging, int16_t(0));
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, U("選択パーツを移動してもよろしいですか？"));
        QCOMPARE(ParentOf(c_), b_);
        QCOMPARE(PartsNode(c_)->parent(), PartsNode(b_));
        QCOMPARE(Vxi_GetChildPartsNum(a_), 0);
        // B onto its own child C: refused, nothing moves.
        QVERIFY(Win()->beginNodeDrag(PartsNode(b_)));
        Win()->dropNode(PartsNode(c_), false);
        QCOMPARE(boxes.asked().size(), 3);
        QCOMPARE(boxes.asked()[2].text, U("自分の下に移動/コピーはできません"));
        QCOMPARE(ParentOf(b_), 0);
        QCOMPARE(ParentOf(c_), b_);
        QCOMPARE(PartsNode(b_)->parent(), Node("P0"));
    }

    void draggingAModelOntoAPartWithAModelIsRefused() {
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Ok, Plt::MsgAnswer::Ok});
        QTreeWidgetItem* model = PartsNode(a_)->child(0);
        QVERIFY(Win()->beginNodeDrag(model));
        Win()->dropNode(PartsNode(c_), false);  // C shows no model: moved there
        QCOMPARE(Vxi_GetPartsModelIndex(c_), model_);
        QCOMPARE(Vxi_GetPartsModelIndex(a_), -1);
        QVERIFY(Tre_NodeKey(PartsNode(c_)->child(0)).startsWith(QStringLiteral("M%1_").arg(model_)));
        QVERIFY(Win()->beginNodeDrag(PartsNode(c_)->child(0)));
        Win()->dropNode(PartsNode(d_), true);
        QCOMPARE(boxes.asked().last().text, U("コピー先パーツに既にインスタンスグループがあるためコピーできません"));
    }

    void lightNodesSwitchAndOpenTheLightEditor() {
        QTreeWidgetItem* light = Node("LT")->child(0);
        QVERIFY(light);
        const int32_t index = Tre_NodeKey(light).mid(2).toInt();
        QCOMPARE(Vxi_GetLightSwitch(index), 1);
        QVERIFY(light->text(0).endsWith(QStringLiteral("(ON)")));
        Select(light);
        Act("LightOnOffMenu")->trigger();
        QCOMPARE(Vxi_GetLightSwitch(index), 0);
        QVERIFY(light->text(0).endsWith(QStringLiteral("(OFF)")));
        int32_t opened = -1;
        g_levHooks.openLightPanelAt = [&opened](int32_t, int32_t at) { opened = at; };
        Run("PartsAttri");
        g_levHooks.openLightPanelAt = nullptr;
        QCOMPARE(opened, index);
    }

    void levelMenusFollowTheShownLevel() {
        QVERIFY(!Act("TopWindow")->isEnabled());
        QVERIFY(!Act("MoveUpMenu")->isEnabled());
        Mai_DispSelectLevel(c_);
        QVERIFY(Act("TopWindow")->isEnabled());
        QVERIFY(Act("MoveUpMenu")->isEnabled());
        Run("MoveUpMenu");
        QCOMPARE(g_sel.g_levelParts, a_);
        QCOMPARE(g_sel.g_currentParts, c_);
        QVERIFY(Act("MoveUpMenu")->isEnabled());
        Run("TopWindow");
        QCOMPARE(g_sel.g_levelParts, 0);
        QVERIFY(!Act("MoveUpMenu")->isEnabled());
        // "このパーツ階層に移る" shows the selected node's part.
        Select(PartsNode(b_));
        Run("PartsWindow");
        QCOMPARE(g_sel.g_levelParts, b_);
        QCOMPARE(Tre_NodeImage(PartsNode(b_)), int16_t(kImgLevel));
    }

    void shownItemsAreStoredAndRebuildTheTree() {
        QVERIFY(Node("DP" + QStringLiteral("P%1").arg(a_)) == nullptr);
        Plt::ScriptedModalForms forms;
        forms.push([](QDialog& d) {
            auto* shown = d.findChild<QListWidget*>(QStringLiteral("List1"));
            QCOMPARE(shown->count(), 0);
            d.findChild<QPushButton*>(QStringLiteral("CmdSelect_2"))->click();  // "<<": all shown
            QCOMPARE(shown->count(), 4);
            d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
        });
        Run("DispItem");
        QCOMPARE(g_tre.g_levItemVisible[0], int16_t(-1));
        QCOMPARE(g_tre.g_levItemVisible[1], int16_t(0));
        QVERIFY(Node(QStringLiteral("DP%1").arg(a_)));
        const int32_t key = Vxi_RegOpenKey("Environment");
        int32_t stored = 0;
        QCOMPARE(Vxi_RegGetValueLong(key, "LevItemVisible8", &stored), 0);
        Vxi_RegCloseKey(key);
        QCOMPARE(stored, -1);
    }

    // The attribute dialog from the tree: a part's pop-up offers it (and a
    // part without a model gets one), and the attribute node, which the
    // shown-items dialog offers, opens it again and follows its edits.
    void attributeDialogThroughTheTree() {
        g_tre.g_levItemVisible[3] = 0;  // as an earlier test may have stored it
        Plt::ScriptedModalForms forms;
        forms.push([](QDialog& d) {
            auto* hidden = d.findChild<QListWidget*>(QStringLiteral("List2"));
            const auto found = hidden->findItems(U("属性"), Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first()->data(Qt::UserRole).toInt(), 3);
            found.first()->setSelected(true);
            d.findChild<QPushButton*>(QStringLiteral("CmdSelect_3"))->click();  // "<"
            d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
        });
        Run("DispItem");
        QCOMPARE(g_tre.g_levItemVisible[3], int16_t(-1));

        // A right click on B (no model) offers "属性設定" in its pop-up.
        QTreeWidget* tv = Win()->tree();
        auto rightClick = [tv](QTreeWidgetItem* node) {
            tv->scrollToItem(node);
            const QPoint at = tv->visualItemRect(node).center();
            QTest::mousePress(tv->viewport(), Qt::RightButton, {}, at);
            QTest::mouseRelease(tv->viewport(), Qt::RightButton, {}, at);
        };
        QCOMPARE(Vxi_GetPartsModelIndex(b_), -1);
        rightClick(PartsNode(b_));
        QCOMPARE(Tre_NodeKey(Win()->selectedNode()), QStringLiteral("P%1").arg(b_));
        auto* popup = Win()->findChild<QMenu*>(QStringLiteral("PartsAttri2Menu"));
        QVERIFY(popup && popup->isVisible());
        QAction* attribute = Act("SetAttributeMenu");
        QVERIFY(popup->actions().contains(attribute));
        QVERIFY(attribute->isVisible());
        QVERIFY(attribute->isEnabled());
        forms.push([](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("Atr_SetForm"));
            d.findChild<QLineEdit*>(QStringLiteral("AtrNameText"))->setText(U("食卓"));
            d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
        });
        attribute->trigger();
        popup->hide();
        QCOMPARE(forms.shown(), 2);
        const int32_t model = Vxi_GetPartsModelIndex(b_);
        QVERIFY(model >= 0);
        QVERIFY(Vxi_GetAttributeIndex(model) >= 0);
        // The part's new model node carries the attribute node.
        QTreeWidgetItem* modelNode = nullptr;
        for (QTreeWidgetItem* n : Tre_AllNodes())
            if (Tre_NodeKey(n).startsWith(QStringLiteral("M%1_").arg(model))) modelNode = n;
        QVERIFY(modelNode);
        QCOMPARE(modelNode->parent(), PartsNode(b_));
        const QString key = QStringLiteral("T") + Tre_NodeKey(modelNode);
        QVERIFY2(Node(key), qPrintable(ChildKeys(modelNode).join(u' ') + u' ' + key));
        QCOMPARE(Node(key)->text(0), U("属性:食卓"));

        // A double click on the attribute node edits it; the node follows.
        modelNode->setExpanded(true);
        QString shown;
        forms.push([&shown](QDialog& d) {
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("AtrNameText"));
            shown = name->text();
            name->setText(U("座卓"));
            d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
        });
        tv->scrollToItem(Node(key));
        const QPoint at = tv->visualItemRect(Node(key)).center();
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(forms.shown(), 3);
        QCOMPARE(shown, U("食卓"));
        QVERIFY(Node(key));
        QCOMPARE(Node(key)->text(0), U("属性:座卓"));
        QCOMPARE(Tre_NodeKey(Win()->selectedNode()), key);

        // Deleted from its node: the node goes, its model node is chosen.
        forms.push([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("DeleteCmd"))->click(); });
        Run("PartsAttri");
        QCOMPARE(Vxi_GetAttributeIndex(model), -1);
        QVERIFY(!Node(key));
        QCOMPARE(Win()->selectedNode(), modelNode);
    }

    // The listing of the parts cannot be written into the work folder (the
    // folder closed to writing, its disk full): the box says so with the
    // cause, and the window stays closed (opened from the main window) or
    // closes (最新情報 of the open window) rather than show the scene
    // without its parts; the commands it holds back come back. Once the
    // cause is gone it opens listing them.
    void unwrittenListingLeavesTheWindowClosed_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("refresh");
        for (const char* cause : {"closed", "full"}) {
            QTest::addRow("%s, opening", cause) << QString::fromLatin1(cause) << false;
            QTest::addRow("%s, refresh", cause) << QString::fromLatin1(cause) << true;
        }
    }
    void unwrittenListingLeavesTheWindowClosed() {
        QFETCH(QString, cause);
        QFETCH(bool, refresh);
        const bool full = cause == QLatin1String("full");
        std::unique_ptr<SmallDisk> disk;
        QString folder = work_.path();
        if (full) {
            disk = std::make_unique<SmallDisk>(1 << 20);
            if (!disk->mounted()) QSKIP("no small file system can be mounted here (needs root)");
            folder = disk->path();
        }
        // The window of the fixture goes; the one of a refresh opens on the
        // work folder of this case.
        Win()->close();
        QVERIFY(!Win());
        g_mai.g_workDir = folder + u'/';
        if (refresh) {
            QVERIFY(Ui().commands().run(QStringLiteral("PartsLevelViewMenu"), -1));
            QVERIFY(Win());
            QVERIFY(PartsNode(a_));
        }
        const QString filler = folder + QStringLiteral("/filler");
        const auto causeIt = [&](bool on) {
            if (full) return on ? FillUp(filler) : QFile::remove(filler);
            return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                     (on ? QFile::Permissions() : QFile::Permissions(QFile::WriteOwner)));
        };
        Plt::ScriptedMessageBoxes boxes;
        {
            const ScopedOwnerPermissions owner;
            QVERIFY(causeIt(true));
            if (refresh)
                Run("NewData");
            else
                QVERIFY(Ui().commands().run(QStringLiteral("PartsLevelViewMenu"), -1));
            QVERIFY(causeIt(false));
        }
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, U("パーツ階層の一覧を作れませんでした。\n一時フォルダ「") +
                                            QFileInfo(folder).absolutePath() +
                                            (full ? U("」のディスクの空き容量が足りないためです。")
                                                  : U("」に書き込む権限がないためです。")));
        QVERIFY(!Win());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(top->objectName() != QLatin1String("Lev_WindowForm"), "a hierarchy window is left");
        QCOMPARE(g_mai.g_levWindowOpen, int16_t(0));
        for (const char* command : {"PartsLevelViewMenu", "OpenMenu", "WriteMenu_0", "WriteMenu_1"})
            QVERIFY2(Ui()[QString::fromLatin1(command)].enabled(), command);

        QVERIFY(Ui().commands().run(QStringLiteral("PartsLevelViewMenu"), -1));
        QVERIFY2(boxes.asked().size() == 1, qPrintable(Texts(boxes)));
        QVERIFY(Win() && Win()->isVisible());
        for (int32_t parts : {a_, b_, c_, d_}) QVERIFY(PartsNode(parts));
        QCOMPARE(PartsNode(c_)->parent(), PartsNode(a_));
    }

    void closingRemovesTheListing() {
        Win()->close();
        QCoreApplication::processEvents();
        QVERIFY(!Win());
        QCOMPARE(g_mai.g_levWindowOpen, int16_t(0));
        QVERIFY(!QFile::exists(work_.filePath(QStringLiteral("PLEVEL.DAT"))));
        QVERIFY(Ui()[QStringLiteral("PartsLevelViewMenu")].enabled());
    }
};

QTEST_MAIN(HierarchyTest)
#include "test_hierarchy.moc"
