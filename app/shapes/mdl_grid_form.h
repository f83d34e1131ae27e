// The section editor's small input box: one number, either the grid
// interval (caption "グリッド間隔") or a rotation angle (caption "角度入力").
// Its handlers decide by the caption.
#ifndef DOMORA2_SHAPES_MDL_GRID_FORM_H
#define DOMORA2_SHAPES_MDL_GRID_FORM_H

#include <QDialog>

class QLineEdit;
class QPushButton;
class Mdl_EditForm;

class Mdl_GridForm : public QDialog {
    Q_OBJECT
public:
    // The box starts in the grid form with its design text "0.1", which is
    // also its accepted value.
    explicit Mdl_GridForm(Mdl_EditForm* editor);

    bool isAngleForm() const;
    float acceptedValue() const { return accepted_; }
    QLineEdit* scaleValue() const { return scaleValue_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkText();
    void okClicked();

    Mdl_EditForm* editor_;
    QLineEdit* scaleValue_;
    float accepted_ = 0.1f;
};

// Opens the box from the editor modally: the grid form with the present
// interval, or the angle form with "180".
void Shp_OpenInputBox(Mdl_EditForm* editor, bool angle);

#endif
