/*
 * Asks for one number and applies it to the editor, either as a rotation angle or as a grid
 * interval. Shp_OpenInputBox() sets the window title and the starting text, then runs the dialog.
 * The title decides between the two uses, so it also selects the limits and the editor method
 * called. Typed text is checked on leaving the box, on Enter and on OK; a usable value closes the
 * dialog before the editor changes.
 */
#include "shapes/mdl_grid_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/utl_input.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "shapes/mdl_edit_form.h"

namespace {
const QString kAngleCaption = QStringLiteral("角度入力");
}

Mdl_GridForm::Mdl_GridForm(Mdl_EditForm* editor) : QDialog(editor), editor_(editor) {
    setObjectName(QStringLiteral("Mdl_GridForm"));
    setWindowTitle(QStringLiteral("グリッド間隔"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    scaleValue_ = new QLineEdit(QStringLiteral("0.1"), this);
    scaleValue_->setObjectName(QStringLiteral("ScaleValue"));
    scaleValue_->setAlignment(Qt::AlignRight);
    scaleValue_->installEventFilter(this);
    layout->addWidget(scaleValue_);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OkCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &Mdl_GridForm::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    accepted_ = static_cast<float>(Utl_ParseNumber(scaleValue_->text()).value_or(0.0));
    setFixedSize(sizeHint());
}

// The title is the only record of the mode, so it must be set before any text is checked.
bool Mdl_GridForm::isAngleForm() const { return windowTitle() == kAngleCaption; }

bool Mdl_GridForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scaleValue_) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // Enter in the box is swallowed; the default button takes it.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                checkText();
                okClicked();
                // Returning true keeps the key from the dialog, which would otherwise click the
                // default button and run okClicked() a second time.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            checkText();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Mdl_GridForm::checkText() {
    // Text set by the program is not marked as modified and is skipped. Clearing the flag after a
    // check makes the second check on Enter do nothing.
    if (!scaleValue_->isModified()) return;
    if (isAngleForm())
        accepted_ = Utl_CheckRealText(scaleValue_, accepted_, 0.0f, 360.0f, QStringLiteral("####0.00"));
    else
        accepted_ = Utl_CheckRealText(scaleValue_, accepted_, 0.0001f, 100000.0f, QStringLiteral("####0.0000"));
    scaleValue_->setModified(false);
}

void Mdl_GridForm::okClicked() {
    // A typed text is checked as leaving the box would check it.
    checkText();
    const double v = Utl_ParseNumber(scaleValue_->text()).value_or(0.0);
    // Zero and text that is not a number leave the dialog open without a message, in angle mode
    // too.
    if (v == 0.0) return;
    if (isAngleForm()) {
        if (v < 0.0 || v > 360.0) {
            Plt::ShowMessage(this, QStringLiteral("ドモラ２"), QStringLiteral("角度は０～３６０で指定してください。"),
                             Plt::MsgIcon::Warning);
            return;
        }
        accept();
        editor_->Shp_Rotate(static_cast<float>(v));
    } else {
        accept();
        editor_->Shp_SetGridSize(v);
    }
}

void Shp_OpenInputBox(Mdl_EditForm* editor, bool angle) {
    Mdl_GridForm box(editor);
    if (angle) {
        box.setWindowTitle(kAngleCaption);
        box.scaleValue()->setText(QStringLiteral("180"));
    } else {
        // Reverses Shp_SetGridSize(): a half size of 2 shows the interval 0.1.
        box.scaleValue()->setText(Utl_FormatNumber(editor->view().viewHalf / 20.0f, QStringLiteral("####0.0000")));
    }
    Plt::RunModal(box);
}
