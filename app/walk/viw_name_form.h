// "視点登録": stores a view as a registered viewpoint under a name, as a new
// one ("追加") or over the one of that name ("上書き"). Opened from a view
// dialog it stores that dialog's working view (and may rename the
// viewpoint selected there); otherwise the current view.
#ifndef DOMORA2_WALK_VIW_NAME_FORM_H
#define DOMORA2_WALK_VIW_NAME_FORM_H

#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPushButton;

class Viw_NameForm : public QDialog {
    Q_OBJECT
public:
    explicit Viw_NameForm(QWidget* parent = nullptr);
    // NameText before the dialog is shown.
    void setName(const QString& name);

    // The main window's "視点登録...(&M)": the dialog for the current view,
    // modal.
    static void RegisterCurrentView(QWidget* owner);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void nameChanged();
    void newClicked();
    void overwriteClicked();
    // Writes the view to be stored into registered viewpoint `index`; with
    // `addToCombo` the name joins the open view dialog's list.
    void storeView(int32_t index, bool addToCombo);

    QLineEdit* nameText_ = nullptr;
    QPushButton* newCmd_ = nullptr;
    QPushButton* overwriteCmd_ = nullptr;
    QPushButton* cancelCmd_ = nullptr;
    int16_t renaming_ = 0;  // 0: a viewpoint of a view dialog may be renamed; -1 not
};

#endif
