// Asks for the name of a new light; OK with a name creates it
// (Lgt_NewLight).
#ifndef DOMORA2_MATERIALS_LIT_NEW_FORM_H
#define DOMORA2_MATERIALS_LIT_NEW_FORM_H

#include <QDialog>

class QLineEdit;

class Lit_NewForm : public QDialog {
    Q_OBJECT
public:
    explicit Lit_NewForm(QWidget* parent = nullptr);

private:
    void okClick();
    QLineEdit* name_ = nullptr;
};

#endif
