/*
 * Edits the placement settings held in g_crt while the dialog is open. A click on a radio button
 * writes its value at once, and the three base boxes are read back on Enter, on losing the focus
 * and on OK. ShowForm therefore copies the settings before the dialog runs and writes the copies
 * back unless ok() has set okPressed_. The arrays are indexed by axis, 0 X, 1 Y and 2 Z, not by
 * the order of the frames on screen.
 */
#include "hierarchy/allocate_base_form.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/crt_defaults.h"
#include "core/drw_redraw.h"
#include "core/utl_input.h"
#include "dialogs/prt_common.h"
#include "platform/modal_forms.h"

namespace {

QRadioButton* Option(QWidget* parent, const char* caption, const QString& name) {
    auto* r = new QRadioButton(QString::fromUtf8(caption), parent);
    r->setObjectName(name);
    return r;
}

}  // namespace

AllocateBaseForm::AllocateBaseForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AllocateBaseForm"));
    setWindowTitle(QStringLiteral("配置基準位置の設定"));
    auto* top = new QVBoxLayout(this);
    auto* typeGroup = new QButtonGroup(this);
    allocate_[0] = Option(this, "配置基準面上に配置", QStringLiteral("AllocateOption_0"));
    allocate_[1] = Option(this, "他のオブジェクトにくっつけて配置", QStringLiteral("AllocateOption_1"));
    typeGroup->addButton(allocate_[0], 0);
    typeGroup->addButton(allocate_[1], 1);
    top->addWidget(allocate_[0]);
    top->addWidget(new QLabel(QStringLiteral("（形状の新規作成時の基準面としても利用）"), this));
    top->addWidget(allocate_[1]);
    top->addWidget(new QLabel(QStringLiteral("（他のオブジェクトが無い場合は、 \n  配置基準面に配置）"), this));
    // idClicked comes from the user's clicks only, so the setChecked calls in ShowForm leave g_crt
    // alone.
    connect(typeGroup, &QButtonGroup::idClicked, this, [](int id) { g_crt.g_allocateType = id; });

    // Frames in the order shown: X-Y (Z), X-Z (Y), Y-Z (X).
    struct FrameDef {
        int frame, axis;
        const char* caption;
        const char* name;
        const char* minus;
        const char* plus;
    };
    // A plane is placed along the axis it does not contain, so frame number and axis differ: the
    // X-Y frame is number 1 but fills base_[2] and dir_[2].
    static const FrameDef kFrames[3] = {
        {1, 2, "X-Y平面 (上から見た図での配置)", "DirOptionZ", "下", "上"},
        {2, 1, "X-Z平面 (前から見た図での配置)", "DirOptionY", "手前", "奥"},
        {0, 0, "Y-Z平面 (横から見た図での配置)", "DirOptionX", "左", "右"},
    };
    for (const FrameDef& f : kFrames) {
        auto* box = new QGroupBox(QString::fromUtf8(f.caption), this);
        box->setObjectName(QStringLiteral("Frame1_%1").arg(f.frame));
        auto* row = new QHBoxLayout(box);
        base_[f.axis] = new QLineEdit(box);
        base_[f.axis]->setObjectName(QStringLiteral("BaseText_%1").arg(f.axis));
        base_[f.axis]->installEventFilter(this);
        row->addWidget(base_[f.axis]);
        auto* group = new QButtonGroup(box);
        const QString stem = QString::fromLatin1(f.name);
        dir_[f.axis][0] = Option(box, f.minus, stem + QStringLiteral("_0"));
        dir_[f.axis][1] = Option(box, f.plus, stem + QStringLiteral("_1"));
        for (int i = 0; i < 2; ++i) {
            group->addButton(dir_[f.axis][i], i);
            row->addWidget(dir_[f.axis][i]);
        }
        const int axis = f.axis;
        // The stored side is a sign: button 1 (plus) gives 1, button 0 (minus) gives -1.
        connect(group, &QButtonGroup::idClicked, this, [axis](int id) { g_crt.g_allocBaseDir[axis] = id == 1 ? 1 : -1; });
        top->addWidget(box);
    }
    okCmd_ = Prt_Button(this, "ＯＫ", "OKCmd", true);
    cancelCmd_ = Prt_Button(this, "ｷｬﾝｾﾙ", "CancelCmd");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(okCmd_);
    buttons->addWidget(cancelCmd_);
    top->addLayout(buttons);
    connect(okCmd_, &QPushButton::clicked, this, &AllocateBaseForm::ok);
    connect(cancelCmd_, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads all three boxes whichever one caused the call, each with its present value and the limits
// of plus and minus 1e10.
void AllocateBaseForm::readBaseTexts() {
    for (int i = 0; i < 3; ++i)
        g_crt.g_allocBasePoint[i] =
            Utl_CheckRealText(base_[i], g_crt.g_allocBasePoint[i], -1e10f, 1e10f, g_mai.g_numberFormat);
}

bool AllocateBaseForm::eventFilter(QObject* watched, QEvent* event) {
    if (qobject_cast<QLineEdit*>(watched)) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Enter in a base box must not close the dialog.
            okCmd_->setDefault(false);
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter takes over the numbers and is then swallowed, so neither the box nor the
                // dialog sees it. OK becomes the default button again, yet a second Enter in the
                // same box still ends here and does not close the dialog.
                readBaseTexts();
                okCmd_->setDefault(true);
                return true;
            }
            break;
        }
        // Unlike Enter, the focus event goes on to the box, which needs it for its own cursor and
        // selection.
        case QEvent::FocusOut:
            readBaseTexts();
            okCmd_->setDefault(true);
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AllocateBaseForm::ok() {
    readBaseTexts();
    okPressed_ = true;
    accept();
}

void AllocateBaseForm::ShowForm(QWidget* owner) {
    // The copies must be taken before the dialog runs, since its handlers overwrite g_crt.
    const int32_t type = g_crt.g_allocateType;
    float point[3];
    int32_t dir[3];
    for (int i = 0; i < 3; ++i) {
        point[i] = g_crt.g_allocBasePoint[i];
        dir[i] = g_crt.g_allocBaseDir[i];
    }
    AllocateBaseForm form(owner);
    Prt_LevWindowStacking(true);
    // Any type other than 0 shows as the second option, and any direction other than 1 as minus;
    // the stored value itself stays until a button is clicked.
    form.allocate_[type == 0 ? 0 : 1]->setChecked(true);
    for (int i = 0; i < 3; ++i) {
        form.base_[i]->setText(Utl_FormatNumber(point[i], g_mai.g_numberFormat));
        form.dir_[i][dir[i] == 1 ? 1 : 0]->setChecked(true);
    }
    Plt::RunModal(form);
    Prt_LevWindowStacking(false);
    // okPressed_ decides here, not the dialog's result, so Cancel, Escape and the close box all
    // lead to the restore.
    if (form.okPressed_) {
        Crt_SaveAllocateBase();
    } else {
        g_crt.g_allocateType = type;
        for (int i = 0; i < 3; ++i) {
            g_crt.g_allocBasePoint[i] = point[i];
            g_crt.g_allocBaseDir[i] = dir[i];
        }
    }
    // Runs after the restore as well, so the view is drawn with the settings that finally hold.
    Drw_RedrawAllForce();
}
