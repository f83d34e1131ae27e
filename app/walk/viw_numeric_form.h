// "視点数値設定", the numeric view dialog: sets the current view by the
// coordinates of the eye and of the target point, the field of view and the
// tilt. Modeless and top-most, the coordinate twin of the easy view dialog.
#ifndef DOMORA2_WALK_VIW_NUMERIC_FORM_H
#define DOMORA2_WALK_VIW_NUMERIC_FORM_H

#include <QStringList>

#include "core/cam_camera.h"
#include "walk/viw_view_dialog.h"

class Viw_NumericForm : public ViwViewDialog {
    Q_OBJECT
public:
    // The open dialog, made and shown when there is none.
    static Viw_NumericForm* Open();

    void setViewData(float cameraX, float cameraY, float cameraZ, float dirX, float dirY, float dirZ,
                     float fieldOfView, float tilt, float distance);
    // The working eye, the unit direction toward the working target, the
    // distance between them, field of view and tilt.
    void getViewData(CamView& view) const;
    // The eight fields from the working values.
    void showFields();

    void ok() override;
    void cancel() override;
    void preview() override;

protected:
    void comboClick() override;
    void takeField(int index) override;

private:
    explicit Viw_NumericForm(QWidget* parent);
    void load();
    void takeAll();
    void apply();
    void finish();
    void readWorking(int32_t row, int32_t column);
    // The eight view boxes as they read.
    QStringList fieldTexts();

    CamView opening_;
    QStringList openingTexts_;  // the boxes as the opening showed them
    float eye_[3] = {0, 0, 0};
    float target_[3] = {0, 0, 0};
    float fieldOfView_ = 0, tilt_ = 0, distance_ = 0;
};

#endif
