/*
 * Edits the sensors of one part in a modeless dialog whose list rows match the engine's sensor
 * positions. Sen_SelectList copies a sensor from the engine into edited_; the boxes, options and
 * drags change that copy, and Sen_StoreSensor writes it back, which has to happen before another
 * row is loaded over it. Adding, deleting, swapping and dragging reach the engine at once, so load
 * keeps the opening state in saved_ for finish to compare with on OK or write back on Cancel. The
 * engine's sensor mode begins in load and ends in finish or the destructor.
 */
#include "walk/sensor_define_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/drw_coords.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/sel_selection.h"
#include "core/utl_helpers.h"
#include "core/utl_input.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "dialogs/parts_list_form.h"
#include "core/mai_shell.h"
#include "platform/message_box.h"
#include "platform/window_place.h"
#include "vxeng_api.h"

SenGlobals g_sen;

namespace {

// Turns null by itself when the dialog is deleted, so instance() cannot return a dangling pointer.
QPointer<SensorDefineForm> g_form;

// Bound of the number boxes: centres run from -1e10 to 1e10, sizes from g_unitStep to 1e10.
constexpr float kLargest = 1e10f;

QString Format(float value) { return Utl_FormatNumber(value, g_mai.g_numberFormat); }

// Enter in a box re-reads it; the key goes no further.
class EnterFilter : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        action_();
        return true;
    }

private:
    std::function<void()> action_;
};

// Runs `action` after a key has moved the list's selection.
class ListKeyFilter : public QObject {
public:
    ListKeyFilter(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // The key press has already moved the row when its release arrives. While an arrow key is
        // held the repeats are skipped, so the action runs once, for the row where the key is let
        // go.
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) action_();
        return false;
    }

private:
    std::function<void()> action_;
};

// Return and Enter are consumed by the filter, which runs the action itself. Leaving the box comes
// through editingFinished; the focus test keeps out a signal sent while the box is still being
// edited. The filter is a child of the box and dies with it.
void OnEnterOrLeave(QLineEdit* box, std::function<void()> action) {
    box->installEventFilter(new EnterFilter(box, action));
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, action] {
        if (!box->hasFocus()) action();
    });
}

}  // namespace

SensorDefineForm* SensorDefineForm::instance() { return g_form.data(); }

SensorDefineForm* SensorDefineForm::Open(QWidget* owner) {
    if (g_form) {
        g_form->raise();
        return g_form;
    }
    g_form = new SensorDefineForm(owner ? owner : Mai_Window());
    g_form->setAttribute(Qt::WA_DeleteOnClose);
    g_form->load();
    g_form->show();
    return g_form;
}

SensorDefineForm::SensorDefineForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SensorDefineForm"));
    setWindowTitle(QStringLiteral("センサーの設定"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(false);
    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    sensorList_ = new QListWidget(this);
    sensorList_->setObjectName(QStringLiteral("SensorList"));
    left->addWidget(sensorList_);
    auto* rows = new QGridLayout;
    addCommand_ = button("AddCommand", "追加");
    delCommand_ = button("DelCommand", "削除");
    swapCommand_[0] = button("SwapCommand_0", "上へ");
    swapCommand_[1] = button("SwapCommand_1", "下へ");
    rows->addWidget(addCommand_, 0, 0);
    rows->addWidget(delCommand_, 0, 1);
    rows->addWidget(swapCommand_[0], 1, 0);
    rows->addWidget(swapCommand_[1], 1, 1);
    left->addLayout(rows);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* defFrame = new QGroupBox(QStringLiteral("センサー定義"), this);
    auto* def = new QVBoxLayout(defFrame);
    nameText_ = new QLineEdit(defFrame);
    nameText_->setObjectName(QStringLiteral("SensorNameText"));
    nameText_->setMaxLength(30);
    def->addWidget(nameText_);

    auto* posFrame = new QGroupBox(QStringLiteral("センサー位置"), defFrame);
    auto* pos = new QGridLayout(posFrame);
    const char* posLabels[3] = {"X", "Y", "Z"};
    const char* sizeLabels[3] = {"幅", "奥行", "高さ"};
    for (int i = 0; i < 3; ++i) {
        posText_[i] = new QLineEdit(posFrame);
        posText_[i]->setObjectName(QStringLiteral("PosText_%1").arg(i));
        sizeText_[i] = new QLineEdit(posFrame);
        sizeText_[i]->setObjectName(QStringLiteral("SizeText_%1").arg(i));
        posText_[i]->setAlignment(Qt::AlignRight);
        sizeText_[i]->setAlignment(Qt::AlignRight);
        pos->addWidget(new QLabel(QString::fromUtf8(posLabels[i]), posFrame), i, 0);
        pos->addWidget(posText_[i], i, 1);
        pos->addWidget(new QLabel(QString::fromUtf8(sizeLabels[i]), posFrame), i, 2);
        pos->addWidget(sizeText_[i], i, 3);
        OnEnterOrLeave(posText_[i], [this] { Sen_ReadFields(); });
        OnEnterOrLeave(sizeText_[i], [this] { Sen_ReadFields(); });
    }
    def->addWidget(posFrame);

    auto* eventFrame = new QGroupBox(QStringLiteral("動作"), defFrame);
    auto* ev = new QHBoxLayout(eventFrame);
    const char* events[4] = {"無効", "動作", "表示", "非表示"};
    for (int i = 0; i < 4; ++i) {
        eventOption_[i] = new QRadioButton(QString::fromUtf8(events[i]), eventFrame);
        eventOption_[i]->setObjectName(QStringLiteral("EventOption_%1").arg(i));
        ev->addWidget(eventOption_[i]);
        // clicked comes from the user only, not from setChecked, so Sen_SelectList can show a
        // sensor's event without writing to edited_.
        connect(eventOption_[i], &QRadioButton::clicked, this, [this, i] { edited_.event = i; });
    }
    def->addWidget(eventFrame);

    auto* partsFrame = new QGroupBox(QStringLiteral("対象となるパーツ"), defFrame);
    auto* pf = new QGridLayout(partsFrame);
    partsOption_[0] = new QRadioButton(QStringLiteral("現在表示中パーツ"), partsFrame);
    partsOption_[1] = new QRadioButton(QStringLiteral("指定パーツ"), partsFrame);
    partsIndexText_ = new QLineEdit(partsFrame);
    partsIndexText_->setAlignment(Qt::AlignRight);
    partsNameText_ = new QLineEdit(partsFrame);
    partsNameText_->setEnabled(false);
    partsCommand_ = new QPushButton(QStringLiteral("..."), partsFrame);
    partsCommand_->setAutoDefault(false);
    partsOption_[0]->setObjectName(QStringLiteral("PartsOption_0"));
    partsOption_[1]->setObjectName(QStringLiteral("PartsOption_1"));
    partsIndexText_->setObjectName(QStringLiteral("PartsIndexText"));
    partsNameText_->setObjectName(QStringLiteral("PartsNameText"));
    partsCommand_->setObjectName(QStringLiteral("PartsCommand"));
    pf->addWidget(partsOption_[0], 0, 0, 1, 3);
    pf->addWidget(partsOption_[1], 1, 0);
    pf->addWidget(partsIndexText_, 1, 1);
    pf->addWidget(partsCommand_, 1, 2);
    pf->addWidget(partsNameText_, 2, 0, 1, 3);
    for (int i = 0; i < 2; ++i)
        connect(partsOption_[i], &QRadioButton::clicked, this, [this, i] { targetChoice(i); });
    OnEnterOrLeave(partsIndexText_, [this] { checkTargetIndex(); });
    connect(partsCommand_, &QPushButton::clicked, this, [this] { pickTarget(); });
    def->addWidget(partsFrame);
    right->addWidget(defFrame);

    auto* cmds = new QHBoxLayout;
    okCommand_ = button("OKCommand", "ＯＫ");
    cancelCommand_ = button("CancelCommand", "ｷｬﾝｾﾙ");
    previewCommand_ = button("PreviewCommand", "ﾌﾟﾚﾋﾞｭｰ");
    cmds->addWidget(okCommand_);
    cmds->addWidget(cancelCommand_);
    cmds->addWidget(previewCommand_);
    right->addLayout(cmds);
    top->addLayout(right);

    // What enableFields switches off while no sensor is selected. The add, OK, cancel and preview
    // buttons are left out because they work without one, and partsNameText_ because it only
    // displays and stays disabled.
    fields_ = {defFrame, posFrame, eventFrame, partsFrame, nameText_, partsIndexText_, partsCommand_, delCommand_,
               swapCommand_[0], swapCommand_[1]};
    for (int i = 0; i < 3; ++i) fields_ << posText_[i] << sizeText_[i];
    for (QRadioButton* o : eventOption_) fields_ << o;
    for (QRadioButton* o : partsOption_) fields_ << o;

    connect(sensorList_, &QListWidget::itemPressed, this,
            [this](QListWidgetItem* item) { Sen_ListPress(sensorList_->row(item)); });
    // A key that moved to another row makes that sensor current.
    sensorList_->installEventFilter(new ListKeyFilter(sensorList_, [this] {
        const int row = sensorList_->currentRow();
        // Keys that leave the row alone must be ignored: Sen_ListPress takes the current row as a
        // request to deselect it.
        if (row >= 0 && row != current_) Sen_ListPress(row);
    }));
    connect(nameText_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The engine keeps names in CP932; characters it cannot hold are refused.
        if (!vxb::FitsCp932(text)) {
            // Puts back the last accepted name. setText does not emit textEdited, so this does not
            // come round again.
            nameText_->setText(edited_.name);
            return;
        }
        edited_.name = text;
        if (QListWidgetItem* row = sensorList_->item(current_)) row->setText(text);
    });
    connect(addCommand_, &QPushButton::clicked, this, [this] { addSensor(); });
    connect(delCommand_, &QPushButton::clicked, this, [this] { deleteSensor(); });
    connect(swapCommand_[0], &QPushButton::clicked, this, [this] { swapSensor(-1); });
    connect(swapCommand_[1], &QPushButton::clicked, this, [this] { swapSensor(1); });
    connect(previewCommand_, &QPushButton::clicked, this, [this] {
        Sen_StoreSensor();
        Drw_RedrawAll();
    });
    connect(okCommand_, &QPushButton::clicked, this, [this] { finish(true); });
    connect(cancelCommand_, &QPushButton::clicked, this, [this] { finish(false); });
}

SensorDefineForm::~SensorDefineForm() {
    // finish clears this flag, so after a regular close there is nothing left to undo here.
    if (g_sen.g_sensorDialogOpen) {
        // Gone without closing (the main window went): the engine leaves the mode.
        Vxi_SetSensorDefineMode(0);
        g_sen.g_sensorDialogOpen = 0;
    }
}

bool SensorDefineForm::ReadSensor(int32_t parts, int32_t position, Sensor& s) {
    vxb::EngineString name;
    // On failure the name in s is left as it was, and the caller must not rely on the other
    // members.
    if (Vxi_GetSensor(parts, position, name.out(), s.centre, s.size, &s.event, &s.target) != 0) return false;
    s.name = name.text();
    return true;
}

void SensorDefineForm::WriteSensor(int32_t parts, int32_t position, const Sensor& s) {
    // Holds the converted name for the length of the call; c_str() points into it.
    const vxb::EngineText name(s.name);
    Vxi_SetSensor(parts, position, name.c_str(), s.centre, s.size, s.event, s.target);
}

void SensorDefineForm::load() {
    g_sen.g_sensorDialogOpen = -1;
    // The part is fixed here for the life of the dialog; later calls use parts_, so a change of
    // g_levelParts does not redirect the edits.
    parts_ = g_sel.g_levelParts;
    Sel_Deselect();
    Vxi_SetSensorDefineMode(1);
    const int32_t n = std::max(0, Vxi_GetSensorNum(parts_));
    sensorList_->clear();
    saved_.clear();
    for (int32_t i = 0; i < n; ++i) {
        Sensor s;
        // A sensor that cannot be read still gets an entry and a row, since a skipped one would
        // shift the rows after it away from their engine positions.
        ReadSensor(parts_, i, s);
        saved_.push_back(s);
        sensorList_->addItem(s.name);
    }
    Sen_SelectList(-1);
    Utl_SetTopMost(this, HWND_TOPMOST);
    Drw_RedrawAll();
}

void SensorDefineForm::enableFields(bool on) {
    for (QWidget* w : fields_) w->setEnabled(on);
}

void SensorDefineForm::showValues() {
    for (int i = 0; i < 3; ++i) {
        posText_[i]->setText(Format(edited_.centre[i]));
        sizeText_[i]->setText(Format(edited_.size[i]));
    }
}

// Makes row p current, or none for -1 or a row past the end. It loads over edited_ without storing
// it, so a caller that wants to keep the edits calls Sen_StoreSensor first.
void SensorDefineForm::Sen_SelectList(int32_t p) {
    if (p >= sensorList_->count()) p = -1;
    // Comes first because the steps below narrow it: targetChoice may switch the index box off
    // again, and the swap buttons depend on the row. For row 0 of 3 sensors, up is disabled and
    // down enabled.
    enableFields(p != -1);
    if (p == -1) {
        nameText_->clear();
    } else {
        ReadSensor(parts_, p, edited_);
        nameText_->setText(edited_.name);
        showValues();
        if (edited_.event >= 0 && edited_.event < 4) eventOption_[edited_.event]->setChecked(true);
        if (edited_.target == -1) {
            partsOption_[0]->setChecked(true);
            partsIndexText_->clear();
            partsNameText_->clear();
            targetChoice(0);
        } else {
            partsOption_[1]->setChecked(true);
            partsIndexText_->setText(QString::number(edited_.target));
            QString name;
            vxb::GetPartsName(edited_.target, &name);
            partsNameText_->setText(name);
            targetChoice(1);
        }
        swapCommand_[0]->setEnabled(p != 0);
        swapCommand_[1]->setEnabled(p + 1 != sensorList_->count());
    }
    current_ = p;
    sensorList_->setCurrentRow(p);
    if (p == -1) sensorList_->clearSelection();
    // The engine is told too, -1 included, so its selected sensor stays the same as the list's.
    Vxi_SetSelectSensor(p);
}

void SensorDefineForm::Sen_StoreSensor() {
    // With nothing selected, edited_ may still hold the values of the sensor shown last; they must
    // not be written anywhere.
    if (current_ < 0) return;
    WriteSensor(parts_, current_, edited_);
}

// Brings the typed numbers into edited_ only; the engine gets them with the next Sen_StoreSensor,
// for instance from the preview button or a change of row.
void SensorDefineForm::Sen_ReadFields() {
    for (int i = 0; i < 3; ++i)
        edited_.centre[i] = Utl_CheckRealText(posText_[i], edited_.centre[i], -kLargest, kLargest, g_mai.g_numberFormat);
    for (int i = 0; i < 3; ++i)
        edited_.size[i] =
            Utl_CheckRealText(sizeText_[i], edited_.size[i], g_mai.g_unitStep, kLargest, g_mai.g_numberFormat);
}

void SensorDefineForm::Sen_ListPress(int row) {
    int32_t next = row;
    if (current_ != -1) {
        Sen_StoreSensor();
        // A press on the current row deselects it. With row 2 current, pressing 2 stores it and
        // leaves none selected, while pressing 0 stores 2 and loads 0.
        if (row == current_) next = -1;
    }
    Sen_SelectList(next);
    // The index held by the sensor is checked again when it is shown, so the user is warned if no
    // part answers to it now.
    if (partsOption_[1]->isChecked() && next != -1) checkTargetIndex();
    Drw_RedrawAll();
}

// Option 0 is stored as target -1. Option 1 only opens the index box; the target stays -1 until
// checkTargetIndex accepts an index.
void SensorDefineForm::targetChoice(int option) {
    if (option == 0) {
        edited_.target = -1;
        partsIndexText_->setEnabled(false);
        partsCommand_->setEnabled(false);
        return;
    }
    if (edited_.target == -1) {
        partsIndexText_->clear();
        partsNameText_->clear();
    }
    partsIndexText_->setEnabled(true);
    partsCommand_->setEnabled(true);
}

void SensorDefineForm::checkTargetIndex() {
    // An empty box is no error and leaves the target as it was.
    if (partsIndexText_->text().trimmed().isEmpty()) return;
    const int32_t previous = edited_.target;
    // A target of -1 lies outside the range of valid indices, so 0 is passed as the present value
    // in its place.
    const int32_t index = Utl_CheckIntText(partsIndexText_, std::max(previous, 0), 0, Vxi_GetLastPartsIndex());
    if (Vxi_CheckPartsIndex(index) != 0) {
        Plt::ShowMessage(this, QStringLiteral("ドモラ２"),
                         QStringLiteral("インデックス番号%1に該当するパーツはありません").arg(index), Plt::MsgIcon::Warning);
        // A refused index restores the target and the box together: with target 4 and no part 9,
        // typing 9 brings back 4, and with target -1 the box is emptied.
        edited_.target = previous;
        partsIndexText_->setText(previous == -1 ? QString() : QString::number(previous));
    } else {
        edited_.target = index;
    }
    QString name;
    if (edited_.target != -1) vxb::GetPartsName(edited_.target, &name);
    partsNameText_->setText(name);
}

void SensorDefineForm::pickTarget() {
    // The dialog steps aside while the picker runs and comes back to the
    // place its frame had.
    const QPoint place = Plt::FramePlace(this);
    hide();
    int32_t index = -1;
    PartsListForm::selectPartsIndex(index, parentWidget());
    Plt::PlaceWindow(this, place, parentWidget());
    show();
    // The picker left the index at -1, so the target stays as it was.
    if (index < 0) return;
    // The sensor's own part is stored as -1 through option 0, not by its index.
    if (index == parts_) {
        partsOption_[0]->setChecked(true);
        targetChoice(0);
        partsIndexText_->clear();
        partsNameText_->clear();
        return;
    }
    // Goes through the box so that a picked index passes the same check, and gets its name shown
    // in the same way, as a typed one.
    partsIndexText_->setText(QString::number(index));
    checkTargetIndex();
}

void SensorDefineForm::addSensor() {
    // The new sensor takes the place of the selected one, or the end of the list when none is
    // selected: with 4 sensors and row 1 current it becomes row 1 and the old one moves to row 2;
    // with none current it becomes row 4.
    int32_t p = sensorList_->count();
    if (current_ != -1) {
        Sen_StoreSensor();
        p = current_;
    }
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (Vxi_GetPartsBoundary(parts_, 2, lo) != 0 || Vxi_GetPartsBoundary(parts_, 3, hi) != 0) {
        // A part without usable bounds gets a sensor at the origin, with the smallest size on each
        // axis.
        std::fill(lo, lo + 3, 0.0f);
        std::fill(hi, hi + 3, 0.0f);
    }
    Sensor s;
    s.name = QStringLiteral("新規センサー");
    for (int i = 0; i < 3; ++i) {
        s.centre[i] = (lo[i] + hi[i]) / 2;
        // Covers the part's extent: bounds 2 and 6 give centre 4 and size 4. The lower limit keeps
        // a flat part, whose extent is 0 on one axis, from making a sensor of size 0.
        s.size[i] = std::max(hi[i] - lo[i], 0.0001f);
    }
    const vxb::EngineText name(s.name);
    Vxi_AddSensor(parts_, p, name.c_str(), s.centre, s.size, 1, -1);
    sensorList_->insertItem(p, s.name);
    Sen_SelectList(p);
    Drw_RedrawAll();
}

void SensorDefineForm::deleteSensor() {
    const int32_t c = current_;
    if (c < 0) return;
    Vxi_DelSensor(parts_, c);
    delete sensorList_->takeItem(c);
    const int32_t rows = sensorList_->count();
    current_ = -1;
    // The next sensor moves up into the freed row and is selected; after the last row goes, the
    // one before it is. Deleting row 2 of 3 selects row 1, deleting row 0 selects the new row 0,
    // and deleting the only one selects none.
    Sen_SelectList(rows == 0 ? -1 : c >= rows ? rows - 1 : c);
    Drw_RedrawAll();
}

void SensorDefineForm::swapSensor(int direction) {
    const int32_t c = current_;
    const int32_t o = c + direction;
    if (c < 0 || o < 0 || o >= sensorList_->count()) return;
    // The swap happens between the engine's records, so pending edits must be there first or
    // Sen_SelectList below would load the sensor without them.
    Sen_StoreSensor();
    Vxi_SwapSensor(parts_, c, o);
    const QString a = sensorList_->item(c)->text();
    sensorList_->item(c)->setText(sensorList_->item(o)->text());
    sensorList_->item(o)->setText(a);
    // Follows the moved sensor to its new row, which lets repeated clicks carry it further, and
    // sets the swap buttons for that row.
    Sen_SelectList(o);
}

void SensorDefineForm::finish(bool ok) {
    // close() at the end leads to closeEvent; the flag keeps the teardown from running a second
    // time from there or from reject.
    if (closing_) return;
    closing_ = true;
    bool changed = false;
    if (ok) {
        // The edits of the current row may still be in edited_ alone, so they are stored before
        // the comparison reads the engine.
        Sen_StoreSensor();
        // The sensors as they stand against those of the opening (adding,
        // deleting, swapping and moving all write the engine at once).
        const int32_t n = std::max(0, Vxi_GetSensorNum(parts_));
        changed = n != static_cast<int32_t>(saved_.size());
        // Compared by position, so two swapped sensors count as a change although the number is
        // the same; swapped back, they do not.
        for (int32_t i = 0; i < n && !changed; ++i) {
            Sensor s;
            changed = !ReadSensor(parts_, i, s) || !(s == saved_[static_cast<std::size_t>(i)]);
        }
    } else {
        const int32_t n = static_cast<int32_t>(saved_.size());
        for (int32_t i = 0; i < n; ++i) WriteSensor(parts_, i, saved_[i]);
        // Sensors beyond the saved number go from the last one down, so the positions of those
        // just written back do not shift.
        for (int32_t count = Vxi_GetSensorNum(parts_); count > n; --count) Vxi_DelSensor(parts_, count - 1);
    }
    Vxi_SetSensorDefineMode(0);
    Utl_SetTopMost(this, HWND_NOTOPMOST);
    g_sen.g_sensorDialogOpen = 0;
    // Hidden before close(): for a visible dialog QDialog::closeEvent calls reject, which does
    // nothing once closing_ is set, and then ignores the close because the dialog is still
    // visible.
    hide();
    Edt_Close(EdtEditor::Sensors, 1);
    Drw_RedrawAllForce();
    if (changed) Cmd_MarkDocModified();
    Fdl_LevWindowStacking(false);
    close();
}

void SensorDefineForm::closeEvent(QCloseEvent* event) {
    // The close box counts as Cancel. After OK or Cancel closing_ is already set and the event
    // just passes on.
    if (!closing_) finish(false);
    QDialog::closeEvent(event);
}

// Escape arrives here in a QDialog. The base version would only hide the dialog, leaving the
// engine in sensor mode and the edits in place, so it is not called.
void SensorDefineForm::reject() {
    if (!closing_) finish(false);
}

// ---- the drawing areas ---------------------------------------------------------------

int32_t SensorDefineForm::SelSensor(int16_t area, float x, float y, int32_t& sensor, int16_t withKey) {
    float point[3], dir[3], origin[3];
    Drw_ToVirtual(area, x, y, point, dir, origin);
    // Handles are tried before sensors, so a handle of the selected sensor wins over another
    // sensor on the same ray. The result is 1 for a handle, 0 for a sensor and -1 for nothing hit.
    if (current_ != -1) {
        int32_t kind = -1, handle = 0;
        if (Vxi_SelectHandle(origin, dir, withKey & 7, &kind, &handle) == 0) {
            g_sel.g_dragOperation = kind;
            g_sel.g_dragHandle = handle;
            sensor = current_;
            return 1;
        }
    }
    g_sel.g_dragOperation = 0;
    sensor = -1;
    return Vxi_SelectSensor(origin, dir, &sensor) == 0 && sensor >= 0 ? 0 : -1;
}

int32_t SensorDefineForm::Sen_SelectSensor(int16_t area, float x, float y, int16_t withKey) {
    int32_t sensor = -1;
    const int32_t result = SelSensor(area, x, y, sensor, withKey);
    if (result == 0) {
        // A press on the sensor already selected keeps edited_ as it is; loading it again would
        // drop edits not yet stored.
        if (sensor != current_) {
            Sen_StoreSensor();
            g_sel.g_dragOperation = 0;
            Sen_SelectList(sensor);
            Drw_RedrawAll();
        }
        g_sel.g_cycleSelect = 1;
    } else if (result == -1) {
        Sen_SelectList(-1);
        Drw_RedrawAll();
    }
    return result;
}

// Notes centre and size at the press, in entries 0 and 2 of g_pressUndo. With nothing selected the
// entries keep their old values and -1 is returned.
int32_t SensorDefineForm::Sen_GetSensorOffset() {
    if (current_ != -1) {
        for (int i = 0; i < 3; ++i) {
            g_sel.g_pressUndo[0][i] = edited_.centre[i];
            g_sel.g_pressUndo[2][i] = edited_.size[i];
        }
    }
    return current_;
}

void SensorDefineForm::Sen_MoveSensor(int16_t area, int16_t, float mouseX, float mouseY, float, float,
                                      float xBeforeDrag, float yBeforeDrag) {
    if (current_ < 0) return;
    float pressPoint[3], pressDir[3], pressOrigin[3], point[3], dir[3], origin[3];
    Drw_ToVirtual(area, xBeforeDrag, yBeforeDrag, pressPoint, pressDir, pressOrigin);
    Drw_ToVirtual(area, mouseX, mouseY, point, dir, origin);
    // Each move starts again from the values at the press and not from the last position, so
    // rounding and grid snapping do not add up over a long drag.
    const float* startCentre = g_sel.g_pressUndo[0];
    const float* startSize = g_sel.g_pressUndo[2];
    const bool snap = (Vxi_GetGridMode() & 1) != 0;
    float centre[3], size[3];
    std::copy(startCentre, startCentre + 3, centre);
    std::copy(startSize, startSize + 3, size);
    const int32_t op = g_sel.g_dragOperation;
    if (op == 0 || op == 3) {
        // The axis the dragging plane is perpendicular to, with 0 to 2 for X to Z. In area 3 it
        // follows g_persMovePlane: 0 gives axis 2, 2 gives axis 0.
        const int n = area == 0 ? 1 : area == 1 ? 0 : area == 2 ? 2 : 2 - g_sel.g_persMovePlane;
        float plane[3];
        std::copy(startCentre, startCentre + 3, plane);
        if (area == 3) {
            // If the press ray starts beyond the centre and runs away from it, the plane through
            // the centre lies behind the ray. With origin 5, centre 3 and a positive direction it
            // would never be met going forward, so the plane is taken from the sensor's boundary.
            if (pressDir[n] > 0 && pressOrigin[n] > startCentre[n])
                Vxi_GetSensorBoundary(parts_, current_, 1, plane);
            else if (pressDir[n] < 0 && startCentre[n] > pressOrigin[n])
                Vxi_GetSensorBoundary(parts_, current_, 0, plane);
        }
        float a[3], b[3];
        if (Vxi_LinePlaneIntersect(pressOrigin, pressDir, plane, n, a) != 0) return;
        if (Vxi_LinePlaneIntersect(origin, dir, plane, n, b) != 0) return;
        // Adds the distance between the press and the mouse on the plane, so the sensor does not
        // jump to the pointer: points 2 and 5 move a centre from 1 to 4. Along axis n both points
        // lie on the plane and the centre keeps its value.
        for (int i = 0; i < 3; ++i) centre[i] = startCentre[i] + (b[i] - a[i]);
        if (snap) Drw_SnapToGrid(2, static_cast<int16_t>(n), centre);
    } else if (op == 1) {
        // Handles are numbered from 1 with a sign, so -2 gives axis 1. The sign is dropped only
        // for this index; Vxi_RelocateBySize receives the signed number.
        const int axis = std::abs(g_sel.g_dragHandle) - 1;
        if (axis < 0 || axis > 2) return;
        // Stays 0 when snapping is off.
        float grid = 0;
        if (snap) Vxi_GetGridInterval(&grid);
        const float* axisDir = g_sel.g_handleAxes[axis];
        float nearest[3];
        // Brings the mouse ray to a point for the axis line through the start centre. When no
        // point can be found, the move is dropped and the sensor stays where the last one left it.
        if (Vxi_LineLineIntersect(origin, dir, startCentre, axisDir, nearest) != 0) return;
        Vxi_RelocateBySize(startCentre, startSize, axisDir, g_sel.g_handleCorners[0], g_sel.g_handleCorners[1],
                           g_sel.g_dragHandle, nearest, grid, centre, size);
    }
    std::copy(centre, centre + 3, edited_.centre);
    std::copy(size, size + 3, edited_.size);
    Sen_StoreSensor();
    showValues();
    Drw_RefreshViews(area);
}

// Offsets are added and sizes multiplied, so with a size of 2 a factor of 1.5 gives 3, and factor
// 1 changes nothing. Unlike Sen_MoveSensor it builds on the current values, so each call adds to
// the one before.
void SensorDefineForm::Sen_AdjustSensor(int16_t, float dx, float dy, float dz, float sx, float sy, float sz) {
    if (current_ < 0) return;
    const float d[3] = {dx, dy, dz}, s[3] = {sx, sy, sz};
    for (int i = 0; i < 3; ++i) {
        edited_.centre[i] += d[i];
        edited_.size[i] *= s[i];
    }
    Sen_StoreSensor();
    // The engine keeps its lower limit; the boxes show what it holds.
    Sensor held;
    if (ReadSensor(parts_, current_, held)) std::copy(held.size, held.size + 3, edited_.size);
    showValues();
    Drw_RefreshViews(5);
}
