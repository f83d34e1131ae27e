/*
 * Splits a naming dialog into two steps: the builder lays out the controls and returns the name
 * box, and the caller keeps that box to pass to the OK step from its callback.
 */
#include "materials/mat_name_form.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/message_box.h"

QLineEdit* Mat_BuildNameForm(QDialog* form, const QString& label, const QString& preset, const char* boxName,
                             std::function<void()> ok) {
    form->setWindowTitle(QString::fromUtf8("新規作成"));
    auto* layout = new QVBoxLayout(form);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, form));
    auto* box = new QLineEdit(preset, form);
    box->setObjectName(QString::fromLatin1(boxName));
    row->addWidget(box);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* okButton = new QPushButton(QString::fromUtf8("ＯＫ"), form);
    okButton->setObjectName(QStringLiteral("OkCmd"));
    okButton->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), form);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // With the form as context, the connection ends when the form is destroyed, so a callback that
    // captured the dialog is not called after it.
    QObject::connect(okButton, &QPushButton::clicked, form, std::move(ok));
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    return box;
}

void Mat_NameFormOk(QDialog* form, QLineEdit* box, const QString& emptyMessage,
                    const std::function<void(const QString&)>& create) {
    const QString name = box->text();
    // The text is taken untrimmed, so a single space counts as a name.
    if (name.isEmpty()) {
        Plt::ShowMessage(form, QString::fromUtf8("エラー"), emptyMessage, Plt::MsgIcon::Warning);
        return;
    }
    // Runs while the dialog is still open; it returns nothing, so accept follows whatever the
    // creation did.
    create(name);
    form->accept();
}
