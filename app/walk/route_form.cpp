/*
 * Lets the user edit the list of parts to which one part passes its action on a double click. The
 * constructor reads the routes from the engine into targets_, and adding, deleting and clearing
 * change only that copy and the list widget, row for row. OK compares the copy with the engine's
 * routes and writes it back if they differ; Cancel leaves the engine's routes as they were. Adding
 * also asks the engine whether the new target would close a loop.
 */
#include "walk/route_form.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "dialogs/parts_list_form.h"
#include "core/mai_shell.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

namespace {

const QString kAddTitle = QStringLiteral("動作伝播経路の追加");

QString PartsName(int32_t parts) {
    QString name;
    vxb::GetPartsName(parts, &name);
    return name;
}

}  // namespace

RouteForm::RouteForm(int32_t parts, QWidget* parent) : QDialog(parent), parts_(parts) {
    setObjectName(QStringLiteral("RouteForm"));
    setWindowTitle(QStringLiteral("動作伝播ルートの設定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("ダブルクリック時に動作が伝播するパーツ"), this);
    label->setObjectName(QStringLiteral("Label1"));
    grid->addWidget(label, 0, 0, 1, 2);
    routeList_ = new QListWidget(this);
    routeList_->setObjectName(QStringLiteral("RouteList"));
    QFont fixed(QStringLiteral("Monospace"));
    // The hint lets Qt fall back to a typewriter face where no family of this name is installed.
    fixed.setStyleHint(QFont::TypeWriter);
    routeList_->setFont(fixed);
    grid->addWidget(routeList_, 1, 0, 5, 1);
    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Qt makes push buttons in a dialog auto-default; without this, Enter could press one of
        // them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* ok = button("OKCommand", "ＯＫ");
    QPushButton* cancel = button("CancelCommand", "ｷｬﾝｾﾙ");
    addCommand_ = button("AddCommand", "追加...");
    delCommand_ = button("DelCommand", "削除");
    clearCommand_ = button("ClearCommand", "クリア");
    grid->addWidget(ok, 1, 1);
    grid->addWidget(cancel, 2, 1);
    grid->addWidget(addCommand_, 3, 1);
    grid->addWidget(delCommand_, 4, 1);
    grid->addWidget(clearCommand_, 5, 1);

    // Switched on for as long as the form lives and undone in done().
    Fdl_LevWindowStacking(true);
    delCommand_->setEnabled(false);
    clearCommand_->setEnabled(false);
    // A negative count is taken as no routes.
    const int32_t n = std::max(0, Vxi_GetActionRouteNum(parts_));
    for (int32_t i = 0; i < n; ++i) addRow(Vxi_GetActionRoute(parts_, i));
    clearCommand_->setEnabled(n > 0);

    connect(routeList_, &QListWidget::itemClicked, this, [this] { delCommand_->setEnabled(true); });
    connect(addCommand_, &QPushButton::clicked, this, [this] { addTarget(); });
    connect(delCommand_, &QPushButton::clicked, this, [this] { deleteTarget(); });
    connect(clearCommand_, &QPushButton::clicked, this, [this] { clearTargets(); });
    // The routes are stored before accept() closes the form.
    connect(ok, &QPushButton::clicked, this, [this] {
        store();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void RouteForm::ShowRoutes(QWidget* owner) {
    RouteForm form(g_sel.g_currentParts, owner ? owner : Mai_Window());
    Plt::RunModal(form);
}

// The one place where rows are added. It extends targets_ and the list together, because
// deleteTarget uses the list's row as an index into targets_.
void RouteForm::addRow(int32_t target) {
    targets_.push_back(target);
    routeList_->addItem(PartsListForm::LineText(target, PartsName(target)));
}

void RouteForm::addTarget() {
    int32_t chosen = -1;
    PartsListForm::selectPartsIndex(chosen, this);
    // chosen stays at -1 when the selection form sets no part, and nothing is added.
    if (chosen < 0) return;
    const QString name = PartsName(chosen);
    const QString who = QStringLiteral("パーツ%1(%2)は、").arg(chosen).arg(name);
    // Looks in the dialog's own copy, so a target added a moment ago and not yet stored is also
    // found.
    if (std::find(targets_.begin(), targets_.end(), chosen) != targets_.end()) {
        Plt::ShowMessage(this, kAddTitle, who + QStringLiteral("すでに登録されています。"), Plt::MsgIcon::Warning);
        return;
    }
    if (Vxi_checkLoopActionRoute(parts_, chosen) != 0) {
        Plt::ShowMessage(this, kAddTitle, who + QStringLiteral("\n動作の伝播がループするので登録できません。"),
                         Plt::MsgIcon::Warning);
        return;
    }
    addRow(chosen);
    clearCommand_->setEnabled(true);
}

void RouteForm::deleteTarget() {
    const int r = routeList_->currentRow();
    if (r < 0 || r >= static_cast<int>(targets_.size())) return;
    targets_.erase(targets_.begin() + r);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete routeList_->takeItem(r);
    const int count = static_cast<int>(targets_.size());
    if (count > 0) {
        // The selection stays at the same place so that deleting can go on: after row 2 of 5 goes,
        // row 2 is the former row 3. After the last row goes, the new last one is selected.
        routeList_->setCurrentRow(std::min(r, count - 1));
        delCommand_->setEnabled(true);
    } else {
        delCommand_->setEnabled(false);
        clearCommand_->setEnabled(false);
    }
}

void RouteForm::clearTargets() {
    if (Plt::ShowMessage(this, QStringLiteral("動作伝播経路のクリア"),
                         QStringLiteral("動作伝播経路を全て削除します。\nよろしいですか。"), Plt::MsgIcon::Warning,
                         Plt::MsgButtons::YesNo, Plt::MsgAnswer::Yes) != Plt::MsgAnswer::Yes)
        return;
    targets_.clear();
    routeList_->clear();
    delCommand_->setEnabled(false);
    clearCommand_->setEnabled(false);
}

// Writes the edited targets back. The order counts in the comparison, and an unchanged list
// returns early so that the document is not marked as modified.
void RouteForm::store() {
    std::vector<int32_t> before;
    const int32_t n = std::max(0, Vxi_GetActionRouteNum(parts_));
    for (int32_t i = 0; i < n; ++i) before.push_back(Vxi_GetActionRoute(parts_, i));
    if (before == targets_) return;
    // The engine's list is emptied and built anew in the order of targets_, so no single changes
    // have to be worked out.
    Vxi_clearActionRoute(parts_);
    for (int32_t target : targets_) Vxi_addActionRoute(parts_, target);
    Cmd_MarkDocModified();
}

// accept(), reject() and closing the window all end here in Qt, so the window stacking is restored
// whichever way the form closes.
void RouteForm::done(int result) {
    Fdl_LevWindowStacking(false);
    QDialog::done(result);
}
