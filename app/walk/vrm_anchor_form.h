// "VRMLアンカー設定": the VRML anchor (URL and description) of the selected
// shape, or of the model the selected parts item shows.
#ifndef DOMORA2_WALK_VRM_ANCHOR_FORM_H
#define DOMORA2_WALK_VRM_ANCHOR_FORM_H

#include <QDialog>

#include "walk/vrm_inline_form.h"

class QLineEdit;

class Vrm_AnchorForm : public QDialog {
    Q_OBJECT
public:
    explicit Vrm_AnchorForm(QWidget* parent = nullptr);
    static void ShowAnchor(QWidget* owner = nullptr);

protected:
    void done(int result) override;

private:
    void Vrm_LoadAnchor();
    void Vrm_StoreAnchor();
    void deleteAnchor();
    // The target's anchor as the engine holds it (none: empty).
    QStringList anchorState() const;

    VrmTarget target_;
    QLineEdit* urlText_ = nullptr;
    QLineEdit* descriptionText_ = nullptr;
};

#endif
