// Asks for the name of a new colour of the colour list; OK with a name adds
// the colour (Clr_AddNewColor).
#ifndef DOMORA2_MATERIALS_COL_NEW_FORM_H
#define DOMORA2_MATERIALS_COL_NEW_FORM_H

#include <QDialog>

class QLineEdit;

class Col_NewForm : public QDialog {
    Q_OBJECT
public:
    explicit Col_NewForm(QWidget* parent = nullptr);

private:
    void okClick();
    QLineEdit* name_ = nullptr;
};

#endif
