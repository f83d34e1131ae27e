// The rename dialog of the hierarchy window ("名前の編集"): the proposed
// name, fully selected; TmpLabel carries "1" after OK and "0" after Cancel.
#ifndef DOMORA2_HIERARCHY_LEV_NAME_EDIT_FORM_H
#define DOMORA2_HIERARCHY_LEV_NAME_EDIT_FORM_H

#include <QDialog>

class QLabel;
class QLineEdit;

class Lev_NameEditForm : public QDialog {
    Q_OBJECT
public:
    explicit Lev_NameEditForm(const QString& proposal, QWidget* parent = nullptr);
    QLineEdit* nameText() const { return nameText_; }
    QString result() const;  // the caption of TmpLabel

private:
    QLineEdit* nameText_ = nullptr;
    QLabel* tmpLabel_ = nullptr;
};

#endif
