/*
 * The frame moves a shape's values between the engine, the global object fields in g_sel and the
 * text boxes. load() fills the fields, has the derived dialog fetch its own record, and shows
 * both; since it calls virtual steps, it has to run after the derived constructor has finished.
 * Editing a box writes only to the fields and the record, while Preview and OK also hand them on
 * through Mdl_ApplyShapeParam and then Sel_StoreObjectFields. The backups taken at loading stay as
 * they are, so Restore and Cancel can go back to the opening values even after several Previews.
 * OK and Cancel both end in closeByProgram, whose closing_ flag silences events that still arrive.
 */
#include "shapes/mdl_shape_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/crt_defaults.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/sel_selection.h"
#include "core/utl_input.h"
#include "platform/window_stacking.h"
#include "dialogs/fdl_common.h"
#include "shapes/mdl_dialogs.h"
#include "vxeng_api.h"

const char* const kMdlAngleFormat = "####0.00";

QString Mdl_LengthText(float value) { return Utl_FormatNumber(value, g_mai.g_numberFormat); }
QString Mdl_AngleText(float value) { return Utl_FormatNumber(value, QString::fromLatin1(kMdlAngleFormat)); }

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The first index is the numeric value of Mdl_SizeLabels, so the rows must keep the order of that
// enum.
const char* const kSizeCaptions[3][3] = {
    {"幅", "奥行", "高さ"},
    {"X直径", "Y直径", "高さ"},
    {"X直径", "Y直径", "Z直径"},
};

}  // namespace

// The boxes stay empty here. A derived constructor adds its controls to kindArea() afterwards, and
// load() fills everything.
Mdl_ShapeForm::Mdl_ShapeForm(int16_t shapeType, const char* formName, const char* caption, Mdl_SizeLabels labels,
                             QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      shapeType_(shapeType) {
    setObjectName(QString::fromLatin1(formName));
    Plt::KeepInFront(this, true);
    setWindowTitle(U(caption));
    setModal(false);
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    outer->addLayout(left);

    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(U("形状名"), this);
    nameLabel->setObjectName(QStringLiteral("NameLabel"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("NameText"));
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_);
    left->addLayout(nameRow);

    auto* grid = new QGridLayout;
    left->addLayout(grid);
    const char* const rowCaptions[2][3] = {{"Ｘ", "Ｙ", "Ｚ"}, {"ＲＸ", "ＲＹ", "ＲＺ"}};
    const int labelSet = static_cast<int>(labels);
    std::array<QLineEdit*, 3>* rows[3] = {&locate_, &rotate_, &size_};
    const char* const boxNames[3] = {"LocateText", "RotateText", "SizeText"};
    // Rows 0 to 2 are location, rotation and size. Labels are numbered through all rows, so the
    // second size label (r = 2, i = 1) gets number 7, while each row of boxes counts from 0 again.
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 3; ++i) {
            const char* text = r < 2 ? rowCaptions[r][i] : kSizeCaptions[labelSet][i];
            auto* label = new QLabel(U(text), this);
            label->setObjectName(Ctl("CaptionLabel", r * 3 + i));
            QLineEdit* box = numberBox(Ctl(boxNames[r], i));
            (*rows[r])[static_cast<size_t>(i)] = box;
            grid->addWidget(label, r, i * 2);
            grid->addWidget(box, r, i * 2 + 1);
            // The handler reads every field of the dialog, not just this box, so leaving one box
            // also takes over text pending in the others.
            onEnterOrLeave(box, [this] { Mdl_ReadControls(); });
        }
    }
    kindArea_ = new QVBoxLayout;
    left->addLayout(kindArea_);

    auto* buttons = new QVBoxLayout;
    outer->addLayout(buttons);
    okCmd_ = new QPushButton(U("ＯＫ"), this);
    okCmd_->setObjectName(QStringLiteral("OKCmd"));
    okCmd_->setDefault(true);
    auto* preview = new QPushButton(U("ﾌﾟﾚﾋﾞｭｰ"), this);
    preview->setObjectName(QStringLiteral("PreviewCmd"));
    auto* restore = new QPushButton(U("元に戻す"), this);
    restore->setObjectName(QStringLiteral("RestoreCmd"));
    cancelCmd_ = new QPushButton(U("ｷｬﾝｾﾙ"), this);
    cancelCmd_->setObjectName(QStringLiteral("CancelCmd"));
    lock_ = new QCheckBox(U("ロック"), this);
    lock_->setObjectName(QStringLiteral("LockCheck"));
    // Push buttons in a QDialog are auto-default, so a focused one would take Enter for itself.
    // Switching that off leaves OK as the default button wherever the focus is.
    for (QPushButton* b : {preview, restore, cancelCmd_}) b->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{okCmd_, preview, restore, cancelCmd_, lock_})
        buttons->addWidget(w);
    buttons->addStretch(1);
    connect(okCmd_, &QPushButton::clicked, this, [this] { okClick(); });
    connect(preview, &QPushButton::clicked, this, [this] { previewClick(); });
    connect(restore, &QPushButton::clicked, this, [this] { restoreClick(); });
    connect(cancelCmd_, &QPushButton::clicked, this, [this] { cancelClick(); });
    connect(lock_, &QCheckBox::clicked, this, [this] { lockClick(); });
}

// The boxes are child widgets that the QWidget base destroys later, after watches_ is gone. The
// filters are therefore taken off while the list still exists.
Mdl_ShapeForm::~Mdl_ShapeForm() {
    closing_ = true;
    for (const Watch& w : watches_) w.box->removeEventFilter(this);
}

// The object fields and the kind's record must both be loaded before Mdl_SetData, which only
// copies them into the controls.
void Mdl_ShapeForm::load() {
    g_sel.g_openShapeDialog = shapeType_;
    Fdl_LevWindowStacking(true);
    Crt_RestoreFormPos(this);
    Sel_LoadObjectFields();
    Mdl_LoadShapeParam();
    Mdl_SetData();
    // setChecked does not emit clicked, so showing the lock state does not run lockClick and does
    // not mark the document as modified.
    lock_->setChecked(Crt_IsShapeHandleLocked() == 1);
}

// Setting text by code runs none of the box handlers, as these answer to key and focus events
// only. Filling therefore cannot read a half-filled dialog back into the fields.
void Mdl_ShapeForm::fillCommonControls() {
    name_->setText(g_sel.g_objName);
    for (size_t i = 0; i < 3; ++i) {
        locate_[i]->setText(Mdl_LengthText(g_sel.g_objLocation[i]));
        rotate_[i]->setText(Mdl_AngleText(g_sel.g_objRotation[i]));
        size_[i]->setText(Mdl_LengthText(g_sel.g_objSize[i]));
    }
}

void Mdl_ShapeForm::Mdl_SetData() {
    fillCommonControls();
    fillKindControls();
}

// Each check gets the current field value along with the text and the limits. Rotations are
// limited to -360 to 360 degrees, and the lower limit of a size is g_unitStep instead of zero, to
// keep out flat or negative shapes.
void Mdl_ShapeForm::Mdl_ReadControls() {
    g_sel.g_objName = name_->text();
    const QString& lengths = g_mai.g_numberFormat;
    const QString angles = QString::fromLatin1(kMdlAngleFormat);
    for (size_t i = 0; i < 3; ++i)
        g_sel.g_objLocation[i] = Utl_CheckRealText(locate_[i], g_sel.g_objLocation[i], -1e10f, 1e10f, lengths);
    for (size_t i = 0; i < 3; ++i)
        g_sel.g_objRotation[i] = Utl_CheckRealText(rotate_[i], g_sel.g_objRotation[i], -360.0f, 360.0f, angles);
    for (size_t i = 0; i < 3; ++i)
        g_sel.g_objSize[i] = Utl_CheckRealText(size_[i], g_sel.g_objSize[i], g_mai.g_unitStep, 1e10f, lengths);
    readKindControls();
}

// Validation comes first, so a refused Preview leaves fields and shape as they were. The record is
// applied before the object fields are stored; an override that needs the opposite order, as the
// sweep does after a restore, must store them itself.
void Mdl_ShapeForm::previewClick() {
    if (!validate(false)) return;
    Mdl_ReadControls();
    Mdl_ApplyShapeParam();
    Sel_StoreObjectFields();
    Drw_RedrawAll();
}

void Mdl_ShapeForm::okClick() {
    if (closing_ || !validate(true)) return;
    // This step precedes the reading because an override may replace part of the record, such as
    // the sweep's route, and the comparison below must see the result.
    beforeOkRead();
    Mdl_ReadControls();
    // The shape as it leaves the dialog against the shape at the opening
    // (a Preview put back by Restore changes nothing).
    const bool changed = Sel_FieldsChanged() || Mdl_ShapeParamChanged();
    Mdl_ApplyShapeParam();
    Sel_StoreObjectFields();
    Crt_SaveFormPos(this);
    // Destruction is only scheduled here, so the rest of the method still runs on a live object.
    closeByProgram();
    if (changed) Cmd_MarkDocModified();
    Edt_Close(EdtEditor::Shape, 4);
    g_sel.g_openShapeDialog = -1;
    // The hook may be unset, so it is tested together with the open state of the window before it
    // is called.
    if (g_mai.g_levWindowOpen != 0 && g_mdlHooks.syncCurrentShape) g_mdlHooks.syncCurrentShape();
    Drw_RedrawAllForce();
}

// A shape made by the running creation is deleted, and its model too when Vxi_DeleteShape returns
// 0. A shape that existed before gets its opening values written back, because a Preview may
// already have changed it in the engine.
void Mdl_ShapeForm::cancelClick() {
    if (closing_) return;
    int16_t state = 4;
    if (g_crt.g_shapeJustCreated != 0) {
        const int32_t model = g_sel.g_currentModel;
        Vxi_SelectShape(model, -1);
        beforeCreatedShapeDeleted();
        if (Vxi_DeleteShape(model, g_sel.g_currentShape) == 0) Vxi_DeleteModel(model);
        // The indices are cleared only after the deletion, which still needs both of them.
        g_sel.g_currentModel = g_sel.g_currentShape = -1;
        state = 1;
    } else {
        Sel_RestoreFields();
        Mdl_RestoreShapeParam();
        Mdl_ApplyShapeParam();
        Sel_StoreObjectFields();
    }
    Edt_Close(EdtEditor::Shape, state);
    Crt_SaveFormPos(this);
    closeByProgram();
    g_sel.g_openShapeDialog = -1;
    Drw_RedrawAllForce();
}

// Only the fields, the record and the controls go back. The engine keeps the last previewed shape
// until Preview, OK or Cancel applies the values.
void Mdl_ShapeForm::restoreClick() {
    Sel_RestoreFields();
    Mdl_RestoreShapeParam();
    Mdl_SetData();
    redrawAfterRestore();
}

void Mdl_ShapeForm::lockClick() {
    Crt_SetShapeHandleLock(lock_->isChecked() ? 1 : 0);
    // The lock is kept with the shape and is not undone by Cancel.
    Cmd_MarkDocModified();
    Drw_RedrawAll();
}

void Mdl_ShapeForm::reject() {
    // Esc and the close box act as Cancel.
    cancelClick();
}

// closing_ is set before hide(), because hiding can take the focus from a box and its handler
// would then read the controls again. deleteLater() waits for the event loop, so callers may go on
// using members.
void Mdl_ShapeForm::closeByProgram() {
    closing_ = true;
    Fdl_LevWindowStacking(false);
    hide();
    deleteLater();
}

QLineEdit* Mdl_ShapeForm::numberBox(const QString& name) {
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(90);
    return box;
}

// The filter stops at the first entry for a box, so a second registration of the same box would
// have no effect. The entry holds a plain pointer; the box must live as long as the dialog.
void Mdl_ShapeForm::onEnterOrLeave(QLineEdit* box, std::function<void()> handler, bool onLeave) {
    watches_.push_back({box, std::move(handler), onLeave});
    box->installEventFilter(this);
}

// Both the main Enter key and the keypad one run the handler. Other keys leave the loop and reach
// the box through the base class.
bool Mdl_ShapeForm::eventFilter(QObject* watched, QEvent* event) {
    if (!closing_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusOut)) {
        for (const Watch& w : watches_) {
            if (w.box != watched) continue;
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key != Qt::Key_Return && key != Qt::Key_Enter) break;
                w.handler();
                return true;  // no line break, no default button
            }
            // Leaving the box for another control, not the window losing
            // the focus.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            // A box with onLeave false still answers to Enter. The popup reason is left out as
            // well, so opening the box's context menu does not re-read the dialog.
            if (w.onLeave && why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) w.handler();
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QGroupBox* Mdl_ShapeForm::makeSectionFrame() {
    auto* frame = new QGroupBox(U("断面"), this);
    frame->setObjectName(QStringLiteral("SectTypeFrame"));
    auto* row = new QHBoxLayout(frame);
    sectGroup_ = new QButtonGroup(this);
    const char* const captions[2] = {"無し", "有り"};
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(U(captions[i]), frame);
        option->setObjectName(Ctl("SectTypeOption", i));
        sectGroup_->addButton(option, i);
        row->addWidget(option);
    }
    // The first option is checked before the connection is made, and idClicked reports user clicks
    // only, so sectionClicked is not run during construction.
    sectGroup_->button(0)->setChecked(true);
    connect(sectGroup_, &QButtonGroup::idClicked, this, [this](int) {
        if (sectionClicked) sectionClicked();
    });
    return frame;
}

// A dialog without the section frame has no group and gets 0, so its dials report themselves as
// not closed.
int32_t Mdl_ShapeForm::sectionSwitch() const { return sectGroup_ && sectGroup_->checkedId() == 1 ? 1 : 0; }

// Any value other than 0 selects the second option. makeSectionFrame must have run before, as the
// group is used without a test.
void Mdl_ShapeForm::setSectionSwitch(int32_t value, bool suppress) {
    QAbstractButton* b = sectGroup_->button(value == 0 ? 0 : 1);
    // The state is taken before the button is checked, otherwise no change could be seen. Setting
    // 1 while 0 is selected runs sectionClicked once; setting 1 again does nothing.
    const bool change = !b->isChecked();
    if (suppress) g_cmd.g_suppressComboClick = 0;
    b->setChecked(true);
    // Selecting a button by code acts as its click unless suppressed.
    if (change && sectionClicked) sectionClicked();
    if (suppress) g_cmd.g_suppressComboClick = -1;
}

QBoxLayout* Mdl_ShapeForm::makeRatioSlider(const char* caption) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(U(caption), this));
    auto* row = new QHBoxLayout;
    box->addLayout(row);
    radiusSlider_ = new QSlider(Qt::Horizontal, this);
    radiusSlider_->setObjectName(QStringLiteral("RadiusSlider"));
    radiusSlider_->setRange(0, 100);
    radiusValue_ = numberBox(QStringLiteral("RadiusValue"));
    row->addWidget(radiusSlider_, 1);
    row->addWidget(radiusValue_);
    row->addWidget(new QLabel(U("％"), this));
    connect(radiusSlider_, &QSlider::valueChanged, this, [this](int value) {
        // showRatio and readRatio set the switch to 0 while they move the slider. Without this
        // return, readRatio would start Mdl_ReadControls again from inside itself.
        if (g_cmd.g_suppressComboClick == 0) return;
        radiusValue_->setText(QString::number(value));
        Mdl_ReadControls();
    });
    onEnterOrLeave(radiusValue_, [this] { Mdl_ReadControls(); });
    return box;
}

// The slider takes whole percents while the box keeps the fraction: a ratio of 0.375 puts the
// slider at 38 and shows 37.5 in the box.
void Mdl_ShapeForm::showRatio(float ratio) {
    const float percent = ratio * 100.0f;
    g_cmd.g_suppressComboClick = 0;
    radiusSlider_->setValue(static_cast<int>(std::nearbyint(percent)));
    g_cmd.g_suppressComboClick = -1;
    radiusValue_->setText(Utl_GeneralSingle(percent));
}

// The result is a whole number of hundredths. With a ratio of 0.25 the previous value is 25;
// entering 40 moves the slider to 40 and returns 0.4.
float Mdl_ShapeForm::readRatio(float ratio) {
    const auto previous = static_cast<int32_t>(std::nearbyint(ratio * 100.0f));
    const int32_t percent = Utl_CheckIntText(radiusValue_, previous, 0, 100);
    g_cmd.g_suppressComboClick = 0;
    radiusSlider_->setValue(percent);
    g_cmd.g_suppressComboClick = -1;
    return static_cast<float>(percent) / 100.0f;
}

Mdl_ShapeForm::DialGroup Mdl_ShapeForm::makeDialGroup(const char* title, const char* divName, const char* divCaption,
                                                      const char* pictureName, const char* angleName,
                                                      Mdl_DialClosing closing, bool divOnLeave) {
    DialGroup g;
    if (title)
        g.frame = new QGroupBox(U(title), this);
    else
        g.frame = new QWidget(this);
    auto* row = new QHBoxLayout(g.frame);
    auto* boxes = new QGridLayout;
    // numberBox makes the dialog the parent; the frame's layout then moves the box into the frame,
    // so it is shown and hidden with it.
    g.divisions = numberBox(QString::fromLatin1(divName));
    boxes->addWidget(new QLabel(U(divCaption), g.frame), 0, 0);
    boxes->addWidget(g.divisions, 0, 1);
    const char* const captions[2] = {"始角", "終角"};
    for (int i = 0; i < 2; ++i) {
        g.angle[i] = numberBox(Ctl(angleName, i));
        boxes->addWidget(new QLabel(U(captions[i]), g.frame), i + 1, 0);
        boxes->addWidget(g.angle[i], i + 1, 1);
    }
    // All dials of a dialog get the same dialDrag_ record, so they share one drag state.
    g.dial = new Mdl_AngleDial(QString::fromLatin1(pictureName), g.angle[0], g.angle[1], g.divisions, closing,
                               &dialDrag_, g.frame);
    g.dial->closed = [this] { return sectionSwitch() == 1; };
    row->addWidget(g.dial);
    row->addLayout(boxes);
    // The handlers capture this pointer and not g, which is a local returned by value; a reference
    // to it would dangle.
    Mdl_AngleDial* dial = g.dial;
    onEnterOrLeave(
        g.divisions,
        [this, dial] {
            Mdl_ReadControls();
            dial->update();
        },
        divOnLeave);
    for (QLineEdit* box : g.angle) {
        onEnterOrLeave(box, [this, dial] {
            Mdl_ReadControls();
            dial->normalize();
            dial->update();
        });
    }
    return g;
}

int32_t Mdl_ShapeForm::readCount(QLineEdit* box, int32_t previous, int32_t lowest, int32_t highest) {
    return Utl_CheckIntText(box, previous, lowest, highest);
}

// Reading only limits each angle by itself. Bringing start and end into a valid pair is left to
// the dial's normalize().
float Mdl_ShapeForm::readAngle(QLineEdit* box, float previous) {
    return Utl_CheckRealText(box, previous, -360.0f, 360.0f, QString::fromLatin1(kMdlAngleFormat));
}
