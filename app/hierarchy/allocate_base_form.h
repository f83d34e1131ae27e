// The placement base dialog: new and dropped objects go on three base
// planes (each with a side) or are attached to other objects. Modal.
#ifndef DOMORA2_HIERARCHY_ALLOCATE_BASE_FORM_H
#define DOMORA2_HIERARCHY_ALLOCATE_BASE_FORM_H

#include <QDialog>

#include <array>
#include <cstdint>

class QLineEdit;
class QPushButton;
class QRadioButton;

class AllocateBaseForm : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog; OK stores the settings, Cancel puts them back.
    static void ShowForm(QWidget* owner = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AllocateBaseForm(QWidget* owner);
    void readBaseTexts();
    void ok();

    std::array<QRadioButton*, 2> allocate_{};
    std::array<std::array<QRadioButton*, 2>, 3> dir_{};  // per axis X, Y, Z: item 0 minus, 1 plus
    std::array<QLineEdit*, 3> base_{};
    QPushButton *okCmd_ = nullptr, *cancelCmd_ = nullptr;
    bool okPressed_ = false;
};

#endif
