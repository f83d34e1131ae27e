// "その他の視点": every registered viewpoint and the seven fixed views in one
// list; a click previews the entry, OK hands it to the main window's
// view-name combo, Cancel brings back the view of the opening.
#ifndef DOMORA2_WALK_VIW_OTHER_FORM_H
#define DOMORA2_WALK_VIW_OTHER_FORM_H

#include <QDialog>

#include "core/cam_camera.h"

class QListWidget;
class QPushButton;

class Viw_OtherForm : public QDialog {
    Q_OBJECT
public:
    explicit Viw_OtherForm(QWidget* parent = nullptr);
    // Shows the dialog modally under `caption` (empty: the dialog's own).
    static void ShowOtherViews(QWidget* owner, const QString& caption = QString());

protected:
    void done(int result) override;
    // Cancel, Escape and the window's close box: the view the dialog
    // opened on comes back.
    void reject() override;

private:
    void entryClicked();
    void okClicked();

    QListWidget* viewNameList_ = nullptr;
    QPushButton* okCmd_ = nullptr;
    QPushButton* cancelCmd_ = nullptr;
    CamView opening_;
};

#endif
