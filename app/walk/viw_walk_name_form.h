// "導線名称": asks for the name of the walk path just recorded; a cancelled
// naming deletes the path.
#ifndef DOMORA2_WALK_VIW_WALK_NAME_FORM_H
#define DOMORA2_WALK_VIW_WALK_NAME_FORM_H

#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPushButton;

class Viw_WalkNameForm : public QDialog {
    Q_OBJECT
public:
    Viw_WalkNameForm(int32_t lead, QWidget* parent = nullptr);
    // Names walk path `lead` (the path just recorded), modal: -1 when it was
    // named, 0 when the naming was cancelled and the path deleted.
    static int16_t showViewWalkNameForm(int32_t lead, QWidget* owner = nullptr);
    int16_t result16() const { return result_; }

protected:
    void reject() override;  // Cancel and the close box

private:
    void registerClicked();

    int32_t lead_;
    QLineEdit* nameText_ = nullptr;
    QPushButton* registerCmd_ = nullptr;
    QPushButton* cancelCmd_ = nullptr;
    int16_t result_ = -1;
};

#endif
