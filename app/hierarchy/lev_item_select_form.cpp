/*
 * Moves four of the tree's information kinds between a shown and a hidden list and stores the
 * outcome as flags. The constructor sorts the kinds by g_tre.g_levItemVisible as it stands, so
 * GetLevViewItem has to run before the first instance() call if the lists are to match the stored
 * values. The buttons only shift rows between the lists; the flags and the stored values change in
 * ok().
 */
#include "hierarchy/lev_item_select_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include "core/set_settings.h"
#include "hierarchy/tre_tree.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

namespace {

// Indexed by kind, the same number that indexes g_levItemVisible and ends the stored value's name,
// so the order must not change.
const char* const kLabels[10] = {"配置位置", "ｾﾝｻｰ", "ﾙｰﾄ", "属性", "動作", "ｱﾝｶｰ", "ｲﾝﾗｲﾝ", "ﾘﾝｸﾌｧｲﾙ", "ﾃｸｽﾁｬ", "色"};

QByteArray ValueName(int kind) { return QByteArrayLiteral("LevItemVisible") + QByteArray::number(kind); }

// The QPointer turns null when the dialog is destroyed, for instance along with its parent, and
// instance() then builds a new one.
QPointer<Lev_ItemSelectForm>& Instance() {
    static QPointer<Lev_ItemSelectForm> form;
    return form;
}

}  // namespace

Lev_ItemSelectForm::Lev_ItemSelectForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Lev_ItemSelectForm"));
    setWindowTitle(QString::fromUtf8("表示項目の設定"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* grid = new QGridLayout(this);
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list2_ = new QListWidget(this);
    list2_->setObjectName(QStringLiteral("List2"));
    for (QListWidget* l : {list1_, list2_}) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(new QLabel(QString::fromUtf8("表示"), this), 0, 0);
    grid->addWidget(new QLabel(QString::fromUtf8("非表示"), this), 0, 2);
    grid->addWidget(list1_, 1, 0, 4, 1);
    grid->addWidget(list2_, 1, 2, 4, 1);
    const char* captions[4] = {">", ">>", "<<", "<"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(captions[i]), this);
        b->setObjectName(QStringLiteral("CmdSelect_%1").arg(i));
        // Keeps OK the button for Enter even while an arrow button has the focus.
        b->setAutoDefault(false);
        grid->addWidget(b, 1 + i, 1);
        connect(b, &QPushButton::clicked, this, [this, i] { move(i); });
    }
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKCmd"));
    okButton->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    grid->addWidget(okButton, 5, 0);
    grid->addWidget(cancel, 5, 2);
    connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        ItemSelectOK = 0;
        reject();
    });
    // The placement, attribute, texture and colour kinds are offered; the
    // attribute nodes lead to the attribute dialog.
    for (int kind : {0, 3, 8, 9}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(kLabels[kind]));
        // The row carries its kind, because its position says nothing about it once rows have
        // moved.
        item->setData(Qt::UserRole, kind);
        (g_tre.g_levItemVisible[kind] != 0 ? list1_ : list2_)->addItem(item);
    }
}

// The parent counts only when the dialog is created; later calls get the existing dialog whatever
// they pass.
Lev_ItemSelectForm* Lev_ItemSelectForm::instance(QWidget* parent) {
    QPointer<Lev_ItemSelectForm>& form = Instance();
    if (!form) form = new Lev_ItemSelectForm(parent);
    return form;
}

void Lev_ItemSelectForm::GetLevViewItem() {
    const int32_t key = Vxi_RegOpenKey("Environment");
    for (int kind = 0; kind < 10; ++kind) {
        int32_t value = 0;
        Set_GetLongDefault(key, ValueName(kind).constData(), value, 0);
        g_tre.g_levItemVisible[kind] = int16_t(value);
    }
    Vxi_RegCloseKey(key);
}

void Lev_ItemSelectForm::SetLevViewItem() {
    const int32_t key = Vxi_RegOpenKey("Environment");
    for (int kind = 0; kind < 10; ++kind) Vxi_RegSetValueLong(key, ValueName(kind).constData(), g_tre.g_levItemVisible[kind]);
    Vxi_RegCloseKey(key);
}

// The dialog is reused, so the last answer is cleared first; closing it with Esc then also returns
// 0.
int16_t Lev_ItemSelectForm::showModal() {
    ItemSelectOK = 0;
    Plt::RunModal(*this);
    return ItemSelectOK;
}

// Buttons 0 and 1 hide, 2 and 3 show; 1 and 2 take every row, 0 and 3 the selected ones.
void Lev_ItemSelectForm::move(int index) {
    QListWidget* from = index <= 1 ? list1_ : list2_;
    QListWidget* to = index <= 1 ? list2_ : list1_;
    const bool all = index == 1 || index == 2;
    for (int i = 0; i < from->count(); ++i) {
        QListWidgetItem* item = from->item(i);
        if (all || item->isSelected()) {
            auto* copy = new QListWidgetItem(item->text());
            copy->setData(Qt::UserRole, item->data(Qt::UserRole));
            to->addItem(copy);
        }
    }
    // Runs backwards, since taking row 1 would turn row 2 into row 1 and a forward loop would skip
    // it. takeItem hands over ownership, hence the delete.
    for (int i = from->count() - 1; i >= 0; --i)
        if (all || from->item(i)->isSelected()) delete from->takeItem(i);
}

// Clears all ten flags, then sets -1 for the kinds in the shown list, so a kind in neither list
// ends at 0.
void Lev_ItemSelectForm::ok() {
    for (int16_t& v : g_tre.g_levItemVisible) v = 0;
    for (int i = 0; i < list1_->count(); ++i) {
        const int kind = list1_->item(i)->data(Qt::UserRole).toInt();
        if (kind >= 0 && kind < 10) g_tre.g_levItemVisible[kind] = -1;
    }
    SetLevViewItem();
    ItemSelectOK = 1;
    accept();
}
