/*
 * Edits the default heights and thicknesses for new shapes, which live in g_crt. The constructor
 * copies the present values to backup_ and fills the controls. A length box writes to g_crt as
 * soon as it is left or Enter is pressed, so the globals change while the dialog is still open. OK
 * reads all the controls again and saves them, while cancelling puts backup_ back. closed_ marks
 * the end of editing, so that late focus events and a second reject do nothing.
 */
#include "shapes/model_create_default_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/crt_defaults.h"
#include "core/drw_redraw.h"
#include "core/utl_input.h"
#include "dialogs/fdl_common.h"
#include "platform/modal_forms.h"
#include "shapes/mdl_shape_form.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Gives the caption beside the length boxes for the engine's current unit. Codes other than 0, 1
// and 3 are shown as metres.
QString UnitName() {
    int32_t unit = 0;
    Vxi_GetUnit(&unit);
    switch (unit) {
    case 0: return QStringLiteral("mm");
    case 1: return QStringLiteral("cm");
    case 3: return QStringLiteral("inch");
    default: return QStringLiteral("m");
    }
}

}  // namespace

ModelCreateDefaultForm::ModelCreateDefaultForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ModelCreateDefaultForm"));
    setWindowTitle(U("新規形状作成方法の設定"));
    // Switched off again in done(), which OK and cancel both reach.
    Fdl_LevWindowStacking(true);
    const CrtGlobals& c = g_crt;
    // Must be taken before any box can write to g_crt, and in the member order of backup_, as it
    // is filled by position.
    backup_ = {c.g_createMethod, c.g_defaultHeightMode, c.g_defaultHeight, c.g_wallDefaultHeight,
               c.g_wallDefaultThickness, c.g_floorDefaultHeight, {c.g_useDefaultOnPers[0], c.g_useDefaultOnPers[1]}};
    const QString unit = UnitName();
    int unitIndex = 0;
    // Makes a right-aligned length box with its unit label in the next column. unitIndex is shared
    // by reference, so the labels are numbered in the order of the calls: 0 for the default
    // height, 1 and 2 for the wall, 3 for the floor. The event filter is what makes the box commit
    // its value.
    const auto lengthBox = [this, &unit, &unitIndex](const QString& name, float value, QGridLayout* grid, int row,
                                                     int column) {
        auto* box = new QLineEdit(Mdl_LengthText(value), this);
        box->setObjectName(name);
        box->setAlignment(Qt::AlignRight);
        box->installEventFilter(this);
        auto* label = new QLabel(unit, this);
        label->setObjectName(Ctl("UnitLabel", unitIndex++));
        grid->addWidget(box, row, column);
        grid->addWidget(label, row, column + 1);
        return box;
    };
    auto* outer = new QGridLayout(this);

    auto* modelFrame = new QGroupBox(U("３面図ドラッグ時の高さ"), this);
    modelFrame->setObjectName(QStringLiteral("ModelDefaultFrame"));
    auto* modelGrid = new QGridLayout(modelFrame);
    rule_ = new QButtonGroup(this);
    const char* const rules[5] = {"高さ固定", "壁のデフォルト高さと同じ", "底面の長い辺と同じ", "底面の短い辺と同じ",
                                  "底面の辺の長さの平均値"};
    for (int i = 0; i < 5; ++i) {
        auto* option = new QRadioButton(U(rules[i]), modelFrame);
        option->setObjectName(Ctl("DefaultHeightOption", i));
        // The button id is the height mode itself, which okClick reads back with checkedId().
        rule_->addButton(option, i);
        modelGrid->addWidget(option, i, 0);
    }
    defaultHeight_ = lengthBox(QStringLiteral("DefaultHeightText"), c.g_defaultHeight, modelGrid, 0, 1);
    outer->addWidget(modelFrame, 0, 0, 2, 1);

    auto* wallFrame = new QGroupBox(U("壁の高さ／厚さ"), this);
    wallFrame->setObjectName(QStringLiteral("WallDefaultFrame"));
    auto* wallGrid = new QGridLayout(wallFrame);
    const char* const wallLabels[2] = {"高さ", "厚さ"};
    const float wallValues[2] = {c.g_wallDefaultHeight, c.g_wallDefaultThickness};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(U(wallLabels[i]), wallFrame);
        label->setObjectName(Ctl("WallDefaultLabel", i));
        wallGrid->addWidget(label, i, 0);
        wallDefault_[static_cast<size_t>(i)] = lengthBox(Ctl("WallDefaultText", i), wallValues[i], wallGrid, i, 1);
    }
    const char* const persCaption = "パース図でもこの設定を使う";
    usePers_[0] = new QCheckBox(U(persCaption), wallFrame);
    wallGrid->addWidget(usePers_[0], 2, 0, 1, 3);
    outer->addWidget(wallFrame, 0, 1);

    auto* floorFrame = new QGroupBox(U("床／天井の厚さ"), this);
    floorFrame->setObjectName(QStringLiteral("FloorDefaultFrame"));
    auto* floorGrid = new QGridLayout(floorFrame);
    auto* floorLabel = new QLabel(U("厚さ"), floorFrame);
    floorLabel->setObjectName(QStringLiteral("Label1"));
    floorGrid->addWidget(floorLabel, 0, 0);
    floorDefault_ = lengthBox(QStringLiteral("FloorDefaultText"), c.g_floorDefaultHeight, floorGrid, 0, 1);
    usePers_[1] = new QCheckBox(U(persCaption), floorFrame);
    floorGrid->addWidget(usePers_[1], 1, 0, 1, 3);
    outer->addWidget(floorFrame, 1, 1);
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the wall's switch and 1 the floor's, the same order as in g_useDefaultOnPers.
        usePers_[static_cast<size_t>(i)]->setObjectName(Ctl("UseDefaultOnPerseCheck", i));
        usePers_[static_cast<size_t>(i)]->setChecked(c.g_useDefaultOnPers[i] != 0);
    }

    auto* buttons = new QHBoxLayout;
    auto* alloc = new QPushButton(U("配置基準位置の設定..."), this);
    alloc->setObjectName(QStringLiteral("AllocBaseCommand"));
    auto* ok = new QPushButton(U("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCommand"));
    auto* cancel = new QPushButton(U("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCommand"));
    for (QPushButton* b : {alloc, ok, cancel}) {
        // QDialog would otherwise let Enter press one of these buttons when the focus is elsewhere
        // in the dialog.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons, 2, 0, 1, 2);

    // A stored mode outside 0 to 4 has no button, and button() would then return null on the next
    // line.
    const int mode = std::clamp(c.g_defaultHeightMode, 0, 4);
    rule_->button(mode)->setChecked(true);
    // The fixed height applies to mode 0 alone. idClicked reports the user's clicks and not
    // setChecked, so the starting state has to be set here.
    defaultHeight_->setEnabled(mode == 0);
    connect(rule_, &QButtonGroup::idClicked, this, [this](int id) { defaultHeight_->setEnabled(id == 0); });
    // The placement-base dialog is the AllocateBaseSet command's.
    connect(alloc, &QPushButton::clicked, this, [] { Ui().commands().run(QStringLiteral("AllocateBaseSet"), 0); });
    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelClick(); });
}


// Commits a length box on Enter or when the focus leaves it. After closed_ is set nothing is
// committed, since a focus change during closing could otherwise overwrite the values cancelClick
// has just restored.
bool ModelCreateDefaultForm::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && !closed_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                lengthBoxLeft(box);
                // Enter is used up here, so it does not go on to the dialog as a request to press
                // a button.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            // Switching to another window or opening a popup such as the box's context menu does
            // not count as leaving the box.
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) lengthBoxLeft(box);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ModelCreateDefaultForm::lengthBoxLeft(QLineEdit* box) {
    // 100 m and 1 m in the current unit, worked out in double precision and
    // only then held as the single-precision values the defaults are: 100 /
    // 0.001 is 100000 exactly, where 100 / 0.001f would be 99999.99.
    const double perUnit = Crt_MetresPerUnit();
    // Heights may reach 100 m and thicknesses 1 m, with one unit step as the smallest value. At
    // 0.01 metres per unit the limits are 10000 and 100.
    const float step = g_mai.g_unitStep, longest = static_cast<float>(100.0 / perUnit),
                thickest = static_cast<float>(1.0 / perUnit);
    const QString& fmt = g_mai.g_numberFormat;
    if (box == defaultHeight_) {
        g_crt.g_defaultHeight = Utl_CheckRealText(box, g_crt.g_defaultHeight, step, longest, fmt);
    } else if (box == floorDefault_) {
        g_crt.g_floorDefaultHeight = Utl_CheckRealText(box, g_crt.g_floorDefaultHeight, step, thickest, fmt);
    } else {
        // Both wall boxes are checked, whichever of them was left.
        g_crt.g_wallDefaultHeight = Utl_CheckRealText(wallDefault_[0], g_crt.g_wallDefaultHeight, step, longest, fmt);
        g_crt.g_wallDefaultThickness =
            Utl_CheckRealText(wallDefault_[1], g_crt.g_wallDefaultThickness, step, thickest, fmt);
    }
}

// Takes over the controls as they stand, saves them and closes. The saving has to follow the
// assignments, as Crt_SaveCreateDefaults is given no values of its own.
void ModelCreateDefaultForm::okClick() {
    const auto value = [](const QLineEdit* box) {
        // Text that does not parse as a number counts as 0.
        return static_cast<float>(Utl_ParseNumber(box->text()).value_or(0.0));
    };
    g_crt.g_createMethod = 1;
    // checkedId() is -1 when no button is checked, which becomes mode 0.
    g_crt.g_defaultHeightMode = std::max(0, rule_->checkedId());
    g_crt.g_defaultHeight = value(defaultHeight_);
    g_crt.g_wallDefaultHeight = value(wallDefault_[0]);
    g_crt.g_wallDefaultThickness = value(wallDefault_[1]);
    g_crt.g_floorDefaultHeight = value(floorDefault_);
    for (size_t i = 0; i < 2; ++i) g_crt.g_useDefaultOnPers[i] = usePers_[i]->isChecked() ? 1 : 0;
    Crt_SaveCreateDefaults();
    // Set before accept(), so that a box losing the focus while the dialog closes no longer writes
    // to g_crt.
    closed_ = true;
    accept();
    Drw_RedrawAllForce();
}

// Undoes what the boxes have already written to g_crt, then closes without saving.
void ModelCreateDefaultForm::cancelClick() {
    CrtGlobals& c = g_crt;
    c.g_createMethod = backup_.method;
    c.g_defaultHeightMode = backup_.heightMode;
    c.g_defaultHeight = backup_.height;
    c.g_wallDefaultHeight = backup_.wallHeight;
    c.g_wallDefaultThickness = backup_.wallThickness;
    c.g_floorDefaultHeight = backup_.floorHeight;
    c.g_useDefaultOnPers[0] = backup_.pers[0];
    c.g_useDefaultOnPers[1] = backup_.pers[1];
    closed_ = true;
    // The base version is called by name because the override below returns at once when closed_
    // is set, and the dialog would stay open.
    QDialog::reject();
    Drw_RedrawAllForce();
}

// Escape and the window's close button arrive here, so they restore the backup just as the cancel
// button does.
void ModelCreateDefaultForm::reject() {
    if (!closed_) cancelClick();
}

// accept() and QDialog::reject() both end here, which makes it the one place to undo the stacking
// set in the constructor.
void ModelCreateDefaultForm::done(int result) {
    closed_ = true;
    Fdl_LevWindowStacking(false);
    QDialog::done(result);
}

// Runs the dialog modally and returns nothing: by the time it ends, g_crt holds either the
// accepted values or the restored ones.
void Mdl_ShowCreateDefaults(QWidget* parent) {
    ModelCreateDefaultForm form(parent);
    Plt::RunModal(form);
}
