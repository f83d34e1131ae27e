/*
 * Asks for a name modally and, on OK, makes the child part in the engine, turns it into the shown
 * level and brings the level window, layer list and printed values into step. Both public entries
 * go through run(), which keeps the dialog on the stack and differs only in where the parent comes
 * from. The engine is not touched before OK, so cancelling leaves no part to remove.
 */
#include "hierarchy/prt_name_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_layer_combo.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "platform/vx_binding.h"
#include "dialogs/prt_common.h"
#include "core/mai_menus.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

Prt_NameForm::Prt_NameForm(bool inGivenParts, int32_t parts, QWidget* owner)
    : QDialog(owner), inGivenParts_(inGivenParts), parts_(parts) {
    setObjectName(QStringLiteral("Prt_NameForm"));
    setWindowTitle(QStringLiteral("新規パーツの作成"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("新規パーツ名"), this), 0, 0);
    name_ = new QLineEdit(QStringLiteral("新規パーツ"), this);
    name_->setObjectName(QStringLiteral("NewNameText"));
    grid->addWidget(name_, 0, 1);
    QPushButton* ok = Prt_Button(this, "ＯＫ", "OKCmd", true);
    QPushButton* cancel = Prt_Button(this, "ｷｬﾝｾﾙ", "CancelCmd");
    grid->addWidget(ok, 0, 2);
    grid->addWidget(cancel, 1, 2);
    connect(ok, &QPushButton::clicked, this, &Prt_NameForm::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Prt_NameForm::ok() {
    const int32_t parent = inGivenParts_ ? parts_ : g_sel.g_levelParts;
    // The parent is kept in a local because g_levelParts is overwritten below, while the tree
    // still needs the old level to hang the new node under.
    const int32_t parts = Vxi_CreateChildParts(parent);
    if (parts < 0) {  // the engine could make none: nothing changes
        reject();
        return;
    }
    g_cmd.g_lastUndoKind = 18;
    Cmd_MarkDocModified();
    g_sel.g_levelParts = parts;
    // A name CP932 cannot hold leaves the engine's default name.
    const vxb::EngineText name(name_->text());
    if (name.ok()) Vxi_SetPartsName(parts, name.c_str());
    // The array starts at zero, and the part is then placed at the centre the engine reports,
    // unrotated and at scale 1.
    float centre[3] = {0, 0, 0};
    Vxi_GetTheCenter(centre);
    const float rotation[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    Vxi_SetPartsOffset(parts, centre, rotation, scale);
    if (Vxi_SetCurrentParts(parts) == 0) {
        vxb::ViewInitialize();
        Vxi_ViewWholeOrthogonal(1);
        Vxi_ViewWholePerspective(1, 0, 1);
    }
    // accept() ends the modal loop but not this function, so the updates below still run before
    // run() goes on.
    accept();
    Drw_RedrawAll();
    if (g_mai.g_levWindowOpen) {
        QString shown;
        vxb::GetPartsName(parts, &shown);
        // The node is added before the marking, which can only find a node that is already in the
        // tree.
        if (g_prtHooks.addNewPartsNode) g_prtHooks.addNewPartsNode(parent, parts, shown);
        if (g_selHooks.markCurrentNodes) g_selHooks.markCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
    }
    Cmd_SelectPartsLayer(-1);
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
    if (!g_mai.g_levWindowOpen) Cmd_SetEditState(0);
}

void Prt_NameForm::run(bool inGivenParts, int32_t parts, QWidget* owner) {
    Prt_NameForm form(inGivenParts, parts, owner);
    Prt_LevWindowStacking(true);
    const int result = Plt::RunModal(form);
    Prt_LevWindowStacking(false);
    // Covers Cancel, Escape and a part the engine could not make.
    if (result != QDialog::Accepted) {
        Cmd_SetEditState(1);
        Drw_RedrawAll();
    }
}

void Prt_NameForm::createLevel(QWidget* owner) { run(false, -1, owner); }

void Prt_NameForm::createLevelIn(int32_t PartsIndex, QWidget* owner) { run(true, PartsIndex, owner); }
