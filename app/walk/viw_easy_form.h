// "視点設定", the easy view dialog: sets the current view by where the eye
// stands as seen from a target point (an elevation dial, a direction dial,
// the target, the distance, the field of view and the tilt). Modeless and
// top-most; it also edits one key of a walk path for the timeline editor.
#ifndef DOMORA2_WALK_VIW_EASY_FORM_H
#define DOMORA2_WALK_VIW_EASY_FORM_H

#include <QWidget>

#include "walk/viw_view_dialog.h"

// A view by angles: eye = target + distance x (cos d cos e, sin d cos e,
// sin e) with elevation e and direction angle d in degrees.
struct ViwAngleView {
    float elevation = 0, direction = 0;
    float target[3] = {0, 0, 0};
    float fieldOfView = 0, tilt = 0, distance = 0;
    bool operator==(const ViwAngleView&) const = default;
};

// One of the two dials: a picture box that draws the axes, the circle and
// a red needle for a value in degrees and reports presses and drags.
class ViwDial : public QWidget {
    Q_OBJECT
public:
    enum Kind { Elevation, Direction };
    ViwDial(Kind kind, QWidget* parent);
    void setValue(double degrees);
    double value() const { return value_; }
    // Centre shared by both dials (whole pixels).
    void setCentre(int cx, int cy);

signals:
    void pointed(double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Kind kind_;
    double value_ = 0;
    int cx_ = 0, cy_ = 0;
    bool dragging_ = false;
};

class Viw_EasyForm : public ViwViewDialog {
    Q_OBJECT
public:
    // The open dialog, made and shown when there is none (the caller has
    // set g_viewDialogMode 2 and the engine's camera mode 1).
    static Viw_EasyForm* Open();

    void setViewData(float elevation, float direction, float lookX, float lookY, float lookZ, float fieldOfView,
                     float tilt, float distance);
    void getViewData(ViwAngleView& view) const;
    // Edits key `key` of walk path `lead` for the timeline editor.
    void ShowForm(int32_t lead, int32_t key);
    // Shows the dialog and applies registered viewpoint `viewIndex` (when
    // the list holds it; a negative index applies nothing).
    void editView(int32_t viewIndex);
    // The dials and their boxes show these angles.
    void drawElevation(double degrees);
    void drawDirection(double degrees);
    // Dial presses at (x, y) pixels of the dial.
    void elevationPointed(double x, double y);
    void directionPointed(double x, double y);
    // Fields from the working view (as the dialog shows it at load).
    void showFields();
    const float* workingEye() const { return eye_; }

    void ok() override;
    void cancel() override;
    void preview() override;

protected:
    void comboClick() override;
    void takeField(int index) override;

private:
    explicit Viw_EasyForm(QWidget* parent);
    void load();
    void finish(bool applied);
    void applyWorking();
    void eyeFromAngles();
    void eyeFromAngles(double distance);

    ViwDial* elevationPicture_ = nullptr;
    ViwDial* directionPicture_ = nullptr;
    QLineEdit* elevationText_ = nullptr;
    QLineEdit* directionText_ = nullptr;
    ViwAngleView opening_;
    ViwAngleView working_;
    float eye_[3] = {0, 0, 0};
    int16_t keyMode_ = 0;
    int32_t lead_ = -1, key_ = -1;
};

#endif
