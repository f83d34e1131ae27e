/*
 * Shows the colour mirror in g_clr as a list and turns the new, edit and delete buttons into calls
 * of Clr_OpenColorEditor. The chosen position and the confirm setting live in g_clr, not in the
 * window, so they outlast it; refresh rebuilds the list from the mirror after a command and puts
 * the choice back. A colour pick starts in Clr_StartColorPick, which opens edit state 9, and ends
 * in closeEvent, which goes back to the state noted by startPick.
 */
#include "materials/clr_list_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/mai_shell.h"
#include "core/sel_selection.h"
#include "materials/clr_color_table.h"

namespace {
// Turns null by itself when the window is destroyed, so the tests below do not meet a dangling
// pointer.
QPointer<Clr_ListForm> g_listForm;

// The last undoable edit gave a colour to a parts item or a shape.
bool ColourGivenLast() { return g_cmd.g_undoKind == 12 || g_cmd.g_undoKind == 13; }
}  // namespace

Clr_ListForm::Clr_ListForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("Clr_ListForm"));
    setWindowTitle(QString::fromUtf8("色"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ColorList"));
    layout->addWidget(list_, 1);
    confirm_ = new QCheckBox(QString::fromUtf8("確認あり"), this);
    confirm_->setObjectName(QStringLiteral("ConfirmCheck"));
    confirm_->setChecked(g_clr.g_confirmColorChange == 1);
    layout->addWidget(confirm_);
    auto* buttons = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        int16_t operation;
    } commands[] = {{"NewCmd", "新規", 0}, {"EditCmd", "編集", 1}, {"DeleteCmd", "削除", 2}};
    for (const auto& c : commands) {
        auto* b = new QPushButton(QString::fromUtf8(c.caption), this);
        b->setObjectName(QString::fromLatin1(c.name));
        buttons->addWidget(b);
        const int16_t op = c.operation;
        connect(b, &QPushButton::clicked, this, [this, op] { run(op); });
    }
    layout->addLayout(buttons);
    restore_ = new QPushButton(QString::fromUtf8("元に戻す"), this);
    restore_->setObjectName(QStringLiteral("RestoreCmd"));
    layout->addWidget(restore_);
    connect(restore_, &QPushButton::clicked, this, [this] {
        // Tested again at the click, since another edit may have followed the refresh that enabled
        // the button; that edit must not be undone from here.
        if (ColourGivenLast()) Ui().commands().run(QStringLiteral("UndoMenu"), -1);
        refresh();
    });
    connect(list_, &QListWidget::currentRowChanged, this, [](int row) { g_clr.g_selectedColorPos = row; });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { run(1); });
    connect(confirm_, &QCheckBox::toggled, this, [](bool on) { g_clr.g_confirmColorChange = on ? 1 : 0; });
    refresh();
}

void Clr_ListForm::refresh() {
    if (g_clr.g_colorCount == 0) Clr_LoadColorList();
    const int keep = g_clr.g_selectedColorPos;
    // clear and setCurrentRow would otherwise emit currentRowChanged and write passing rows into
    // g_selectedColorPos. With the signals held, the final row has to be stored by hand below.
    const QSignalBlocker block(list_);
    list_->clear();
    for (int i = 0; i < g_clr.g_colorCount; ++i) list_->addItem(g_clr.g_colorList[static_cast<std::size_t>(i)].name);
    // A position no longer in the list, such as 5 when the count is now 5, becomes -1, no choice.
    const int row = keep >= 0 && keep < g_clr.g_colorCount ? keep : -1;
    list_->setCurrentRow(row);
    g_clr.g_selectedColorPos = row;
    restore_->setEnabled(ColourGivenLast());
}

void Clr_ListForm::startPick(int16_t stateBefore) {
    picking_ = true;
    // State 4, for example, comes back as 1, while 0 comes back as 0.
    stateBefore_ = stateBefore == 0 ? 0 : 1;
}

void Clr_ListForm::closeEvent(QCloseEvent* event) {
    if (picking_ && g_cmd.g_editState == 9) {
        Sel_Deselect();
        Edt_Close(EdtEditor::ColourPick, stateBefore_);
        Drw_RedrawAll();
    } else if (picking_) {
        // The state moved on meanwhile (measuring): it stays.
        Edt_Close(EdtEditor::ColourPick, g_cmd.g_editState);
    }
    picking_ = false;
    QWidget::closeEvent(event);
}

void Clr_StartColorPick() {
    // Read before Edt_Open sets state 9, because closeEvent needs the state that came before the
    // pick.
    const int16_t before = g_cmd.g_editState;
    Sel_Deselect();
    Edt_Open(EdtEditor::ColourPick, 9);
    Drw_RedrawAll();
    Clr_ShowColorListForm()->startPick(before);
}

void Clr_ListForm::run(int16_t operation) {
    Clr_OpenColorEditor(operation, 1, static_cast<int16_t>(list_->currentRow()), QString(), QString());
    refresh();
}

Clr_ListForm* Clr_ShowColorListForm() {
    if (!g_listForm) g_listForm = new Clr_ListForm(Mai_Window());
    g_listForm->refresh();
    g_listForm->show();
    g_listForm->raise();
    return g_listForm;
}

void Clr_RefreshColorListForm() {
    if (g_listForm) g_listForm->refresh();
}

void Clr_CloseColorListForm() { delete g_listForm.data(); }
