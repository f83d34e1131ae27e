/*
 * Asks for a name and leaves both the text and the answer in its widgets for the caller to read.
 * It renames nothing itself: after the dialog closes, the caller checks result() and takes the
 * text from nameText().
 */
#include "hierarchy/lev_name_edit_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Lev_NameEditForm::Lev_NameEditForm(const QString& proposal, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Lev_NameEditForm"));
    setWindowTitle(QString::fromUtf8("名前の編集"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* row = new QHBoxLayout(this);
    nameText_ = new QLineEdit(proposal, this);
    nameText_->setObjectName(QStringLiteral("NameText"));
    nameText_->selectAll();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    // With no default button, Enter in the name field does not close the dialog.
    for (QPushButton* b : {ok, cancel}) b->setAutoDefault(false);
    tmpLabel_ = new QLabel(this);
    tmpLabel_->setObjectName(QStringLiteral("TmpLabel"));
    tmpLabel_->hide();
    row->addWidget(nameText_, 1);
    row->addWidget(ok);
    row->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, [this] {
        tmpLabel_->setText(QStringLiteral("1"));
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        tmpLabel_->setText(QStringLiteral("0"));
        reject();
    });
    setFocusProxy(nameText_);
}

// Empty when the dialog was closed by its title bar or Esc, as neither button handler ran; so test
// for "1", not for "0".
QString Lev_NameEditForm::result() const { return tmpLabel_->text(); }
