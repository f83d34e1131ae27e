// The dialog that asks for the name of a new folder and makes it below a
// given folder.
#ifndef DOMORA2_DIALOGS_DIR_NEW_FORM_H
#define DOMORA2_DIALOGS_DIR_NEW_FORM_H

#include <QDialog>

class QLineEdit;
class QPushButton;

class Dir_NewForm : public QDialog {
    Q_OBJECT
public:
    // Asks for a name and makes parent/name; `newDirName` is the name when
    // the folder exists afterwards, otherwise empty.
    static void SetNewDirName(const QString& parentPathName, QString& newDirName, QWidget* owner = nullptr);

private:
    explicit Dir_NewForm(const QString& parent, QWidget* owner);
    void okClicked();

    QString parent_;
    QLineEdit* newName_ = nullptr;
};

#endif
