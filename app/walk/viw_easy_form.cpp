/*
 * Edits the current view as an elevation, a direction, a target point, a distance, a field of view
 * and a tilt, with two dials beside the number fields. The state is held twice: working_ has the
 * angles, target and distance, and eye_ has the eye point they lead to. The dial handlers and
 * takeField change one side and derive the other, so the two have to be kept in step. applyWorking
 * sends working_ to the engine for preview and ok, while cancel sends back opening_, the view read
 * by load. Both ways out end in finish, which closes the editor and lets go of the form.
 */
#include "walk/viw_easy_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/cam_drag.h"
#include "core/cmd_edit_state.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/utl_helpers.h"
#include "core/utl_input.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "core/mai_input_hooks.h"
#include "core/mai_shell.h"
#include "walk/viw_views.h"
#include "vxeng_api.h"

namespace {

// The two angle fields have negative indices so that they cannot collide with 0 to 5, which number
// the target axes, distance, field of view and tilt.
constexpr int kElevationField = -1;
constexpr int kDirectionField = -2;
constexpr int kDialSize = 100;
// Multiplying by this turns degrees into radians; dividing turns the results of the arc functions
// back into degrees.
constexpr double kDeg = kUtlPi / 180.0;
constexpr float kFieldLimit = 1e10f;

QString AngleText(double v) { return Utl_FormatNumber(v, QStringLiteral("#####0.00")); }
QString LengthText(float v) { return Utl_FormatNumber(v, g_mai.g_numberFormat); }

}  // namespace

// ---- the dials -----------------------------------------------------------------------

ViwDial::ViwDial(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setObjectName(kind == Elevation ? QStringLiteral("ElevationPicture") : QStringLiteral("DirectionPicture"));
    setFixedSize(kDialSize, kDialSize);
    cx_ = cy_ = kDialSize / 2;
}

void ViwDial::setValue(double degrees) {
    value_ = degrees;
    update();
}

// Moves the centre used for painting only. The pointed handlers of the dialog measure from
// kDialSize / 2, so a centre other than 50, 50 would put the needle out of step with the mouse.
void ViwDial::setCentre(int cx, int cy) {
    cx_ = cx;
    cy_ = cy;
    update();
}

void ViwDial::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(palette().color(QPalette::WindowText));
    const double r = 0.8 * cx_;
    const QRectF circle(cx_ - r, cy_ - r, 2 * r, 2 * r);
    p.drawLine(QPointF(cx_, 0), QPointF(cx_, 2 * cy_));
    if (kind_ == Elevation) {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at -90 and spanning 180 draws the right half, which matches an elevation range
        // of -90 to 90.
        p.drawArc(circle, -90 * 16, 180 * 16);
        p.drawLine(QPointF(cx_, cy_), QPointF(2 * cx_, cy_));
    } else {
        p.drawEllipse(circle);
        p.drawLine(QPointF(0, cy_), QPointF(2 * cx_, cy_));
    }
    p.setPen(QColor(255, 0, 0));
    // The sine is subtracted because widget y grows downwards. With the centre at 50, 50 a value
    // of 90 ends the needle at 50, 0, past the circle, whose radius is 40.
    p.drawLine(QPointF(cx_, cy_),
               QPointF(cx_ + cx_ * std::cos(value_ * kDeg), cy_ - cy_ * std::sin(value_ * kDeg)));
}

// The press itself reports a point, so a plain click sets the angle without a drag. Positions may
// lie outside the widget during a drag; the handlers use just their bearing from the centre.
void ViwDial::mousePressEvent(QMouseEvent* event) {
    dragging_ = true;
    emit pointed(event->position().x(), event->position().y());
}

void ViwDial::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) emit pointed(event->position().x(), event->position().y());
}

void ViwDial::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

// ---- the dialog ----------------------------------------------------------------------

Viw_EasyForm::Viw_EasyForm(QWidget* parent) : ViwViewDialog(QStringLiteral("Viw_EasyForm"), parent) {
    setWindowTitle(QStringLiteral("視点簡易設定"));
    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    elevationPicture_ = new ViwDial(ViwDial::Elevation, fields);
    directionPicture_ = new ViwDial(ViwDial::Direction, fields);
    elevationText_ = addNamedField(QStringLiteral("ElevationText"), kElevationField);
    directionText_ = addNamedField(QStringLiteral("DirectionText"), kDirectionField);
    grid->addWidget(new QLabel(QStringLiteral("仰角"), fields), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("方向"), fields), 0, 2);
    grid->addWidget(elevationPicture_, 1, 0, 1, 2);
    grid->addWidget(directionPicture_, 1, 2, 1, 2);
    grid->addWidget(elevationText_, 2, 0, 1, 2);
    grid->addWidget(directionText_, 2, 2, 1, 2);

    auto* targetBox = new QGroupBox(QStringLiteral("注視点"), fields);
    auto* targetGrid = new QGridLayout(targetBox);
    const char* const axes[] = {"Ｘ", "Ｙ", "Ｚ"};
    for (int i = 0; i < 3; ++i) {
        targetGrid->addWidget(new QLabel(QString::fromUtf8(axes[i]), targetBox), i, 0);
        targetGrid->addWidget(addField(i), i, 1);
    }
    grid->addWidget(targetBox, 3, 0, 3, 2);
    const char* const labels[] = {"距離", "画角", "傾き"};
    // Fields 3 to 5 use their index as the grid row too, which puts them beside the target box
    // spanning rows 3 to 5. takeField and showFields rely on the same numbering.
    for (int i = 3; i <= 5; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(labels[i - 3]), fields), i, 2);
        grid->addWidget(addField(i), i, 3);
    }
    buildFrame("視点名称", "ResisterCmd", fields);
    connect(elevationPicture_, &ViwDial::pointed, this, &Viw_EasyForm::elevationPointed);
    connect(directionPicture_, &ViwDial::pointed, this, &Viw_EasyForm::directionPointed);
}

// Keeps one form at a time through g_viw.easyForm, which finish clears again. The hook captures
// nothing, so it holds no pointer to a form that may be gone later.
Viw_EasyForm* Viw_EasyForm::Open() {
    if (Viw_EasyForm* open = g_viw.easyForm) {
        open->raise();
        return open;
    }
    auto* form = new Viw_EasyForm(Mai_Window());
    g_viw.easyForm = form;
    g_camDragHooks.refreshViewDialog = [] { Cam_RefreshViewDialog(); };
    form->load();
    form->show();
    return form;
}

void Viw_EasyForm::load() {
    setWindowTitle(QStringLiteral("視点設定"));
    keyMode_ = 0;
    keepCenter();
    const int cx = static_cast<int>(std::lround(directionPicture_->width() / 2.0));
    const int cy = static_cast<int>(std::lround(directionPicture_->height() / 2.0));
    elevationPicture_->setCentre(cx, cy);
    directionPicture_->setCentre(cx, cy);
    fillCombo();
    float dir[3], fov = 0, roll = 0, distance = 0;
    // The same view is read twice: this call supplies the eye point, and Vxi_GetView2 supplies the
    // angles. The other values read here are dropped. opening_ then stays as read, for cancel and
    // for the change test in finish.
    Vxi_GetView(0, 0, eye_, dir, &fov, &roll, &distance, nullptr);
    ViwAngleView& o = opening_;
    Vxi_GetView2(0, 0, &o.elevation, &o.direction, o.target, &o.fieldOfView, &o.tilt, &o.distance, nullptr);
    working_ = opening_;
    showFields();
    deleteCmd_->setEnabled(false);
    registerCmd_->setEnabled(true);
    combo_->setEnabled(true);
    Utl_SetTopMost(this, HWND_TOPMOST);
}

void Viw_EasyForm::showFields() {
    drawElevation(working_.elevation);
    drawDirection(working_.direction);
    for (int i = 0; i < 3; ++i) viewDataText(i)->setText(LengthText(working_.target[i]));
    viewDataText(3)->setText(LengthText(working_.distance));
    viewDataText(4)->setText(AngleText(working_.fieldOfView));
    viewDataText(5)->setText(AngleText(working_.tilt));
}

// Takes over a whole view and derives the eye from it. The angles tell where the eye stands as
// seen from the target: with both at 0 and a distance of 5, the eye is 5 along x from it. The
// fields are not rewritten here; that is the work of showFields.
void Viw_EasyForm::setViewData(float elevation, float direction, float lookX, float lookY, float lookZ,
                               float fieldOfView, float tilt, float distance) {
    working_ = {elevation, direction, {lookX, lookY, lookZ}, fieldOfView, tilt, distance};
    eye_[0] = static_cast<float>(lookX + distance * std::cos(direction * kDeg) * std::cos(elevation * kDeg));
    eye_[1] = static_cast<float>(lookY + distance * std::sin(direction * kDeg) * std::cos(elevation * kDeg));
    eye_[2] = static_cast<float>(lookZ + distance * std::sin(elevation * kDeg));
}

void Viw_EasyForm::getViewData(ViwAngleView& view) const { view = working_; }

// Sets key mode, marked by -1, after load has set the plain mode 0. It makes ok schedule the
// set-view step and finish close the editor with 14 instead of 0.
void Viw_EasyForm::ShowForm(int32_t lead, int32_t key) {
    show();
    keyMode_ = -1;
    lead_ = lead;
    key_ = key;
}

// Selects the registered view whose index is stored as item data. The search starts at 1 because
// entry 0 stands for the current view; a negative or unknown index just leaves the form shown.
void Viw_EasyForm::editView(int32_t viewIndex) {
    show();
    if (viewIndex < 0) return;
    for (int i = 1; i < combo_->count(); ++i)
        if (combo_->itemData(i).toInt() == viewIndex) {
            combo_->setCurrentIndex(i);
            comboClick();
            return;
        }
}

void Viw_EasyForm::drawElevation(double degrees) {
    elevationPicture_->setValue(degrees);
    elevationText_->setText(AngleText(degrees));
}

void Viw_EasyForm::drawDirection(double degrees) {
    directionPicture_->setValue(degrees);
    directionText_->setText(AngleText(degrees));
}

// The eye at its present distance from the target, by the working angles.
void Viw_EasyForm::eyeFromAngles() {
    const float* t = working_.target;
    eyeFromAngles(std::hypot(eye_[0] - t[0], eye_[1] - t[1], eye_[2] - t[2]));
}

// Places the eye at distance r from the target by the working angles. With r 10, elevation 30 and
// direction 90 the offset is about 0, 8.66, 5. working_.distance is left alone, so a caller
// passing a new r has to set it too.
void Viw_EasyForm::eyeFromAngles(double r) {
    const float* t = working_.target;
    const double e = working_.elevation * kDeg, d = working_.direction * kDeg;
    eye_[0] = static_cast<float>(t[0] + r * std::cos(d) * std::cos(e));
    eye_[1] = static_cast<float>(t[1] + r * std::sin(d) * std::cos(e));
    eye_[2] = static_cast<float>(t[2] + r * std::sin(e));
}

void Viw_EasyForm::elevationPointed(double x, double y) {
    const double cx = kDialSize / 2.0, cy = kDialSize / 2.0;
    const double r = std::hypot(x - cx, y - cy);
    if (r <= 0) return;  // the centre has no angle: the elevation stays
    // Right of the centre the angle comes from the height over the radius: the point 80, 10 gives
    // 40 / 50, about 53.13 degrees. Left of it there is no elevation to read, so the upper half
    // gives 90 and the lower half -90.
    const double e = x >= cx ? Utl_ArcSin(static_cast<float>((cy - y) / r)) / kDeg : (y <= cy ? 90.0 : -90.0);
    drawElevation(e);
    working_.elevation = static_cast<float>(e);
    eyeFromAngles();
}

void Viw_EasyForm::directionPointed(double x, double y) {
    const double cx = kDialSize / 2.0, cy = kDialSize / 2.0;
    const double r = std::hypot(x - cx, y - cy);
    if (r <= 0) return;
    double d = Utl_ArcSin(static_cast<float>((cy - y) / r)) / kDeg;
    // The arcsine covers just the right half, so points on the left are mirrored and then brought
    // into -180 to 180. The point 20, 90 gives -53.13, then 233.13, then -126.87.
    if (x < cx) {
        d = 180 - d;
        if (y > cy) d -= 360;
    }
    drawDirection(d);
    working_.direction = static_cast<float>(d);
    const float* t = working_.target;
    // Turns the eye about the vertical axis through the target. Its horizontal distance and height
    // stay, so elevation and distance hold. An eye straight above the target does not move, yet
    // the new direction is kept in working_.
    const double h = std::hypot(eye_[0] - t[0], eye_[1] - t[1]);
    eye_[0] = static_cast<float>(t[0] + h * std::cos(d * kDeg));
    eye_[1] = static_cast<float>(t[1] + h * std::sin(d * kDeg));
}

void Viw_EasyForm::takeField(int index) {
    const QString angle = QStringLiteral("####0.00");
    float* t = working_.target;
    if (index == kElevationField) {
        float e = Utl_CheckRealText(elevationText_, working_.elevation, -kFieldLimit, kFieldLimit, angle);
        e = std::clamp(e, -90.0f, 90.0f);
        drawElevation(e);
        working_.elevation = e;
        eyeFromAngles();
    } else if (index == kDirectionField) {
        float d = Utl_CheckRealText(directionText_, working_.direction, -kFieldLimit, kFieldLimit, angle);
        // Into -180..180; huge entries are taken modulo a turn first.
        d = std::fmod(d, 360.0f);
        while (d > 360) d -= 360;
        while (d < 0) d += 360;
        // Here d lies between 0 and 360, and the upper half becomes negative: an entry of 270 ends
        // as -90 and -190 as 170, while 180 stays 180.
        if (d > 180) d -= 360;
        working_.direction = d;
        drawDirection(d);
        const double h = std::hypot(eye_[0] - t[0], eye_[1] - t[1]);
        eye_[0] = static_cast<float>(t[0] + h * std::cos(d * kDeg));
        eye_[1] = static_cast<float>(t[1] + h * std::sin(d * kDeg));
    } else if (index == 3) {
        const float r = static_cast<float>(std::hypot(eye_[0] - t[0], eye_[1] - t[1], eye_[2] - t[2]));
        const float d = Utl_CheckRealText(viewDataText(3), r, -kFieldLimit, kFieldLimit, g_mai.g_numberFormat);
        working_.distance = d;
        // Scales the offset from target to eye, which keeps both angles: going from 10 to 5 halves
        // each component. The test also keeps the division away from zero.
        if (r > 0) {
            for (int k = 0; k < 3; ++k) eye_[k] = t[k] + (eye_[k] - t[k]) * d / r;
        } else {
            eyeFromAngles(d);  // an eye on the target has no line: the angles give it
        }
    } else if (index >= 0 && index <= 5) {
        // Indices 0, 1, 2, 4 and 5 arrive here, since 3 was taken above. The five fields are read
        // again whichever of them was edited.
        for (int k = 0; k < 3; ++k)
            t[k] = Utl_CheckRealText(viewDataText(k), t[k], -kFieldLimit, kFieldLimit, g_mai.g_numberFormat);
        // The eye stays; distance and angles follow from the new target.
        const double dx = eye_[0] - t[0], dy = eye_[1] - t[1], dz = eye_[2] - t[2];
        const double distance = std::hypot(dx, dy, dz), h = std::hypot(dx, dy);
        working_.distance = static_cast<float>(distance);
        viewDataText(3)->setText(LengthText(working_.distance));
        if (h > 0) {
            working_.elevation = static_cast<float>(std::atan(dz / h) / kDeg);
            // The arcsine cannot tell left from right, so the sign of dx decides: an offset of -3,
            // 4 gives 53.13 and then 126.87. With h above zero neither this division nor the one
            // for the elevation can fail.
            double d = Utl_ArcSin(static_cast<float>(dy / h)) / kDeg;
            if (dx <= 0) d = 180 - d;
            working_.direction = static_cast<float>(d);
        } else if (distance > 0) {
            // Straight above or below the target: the direction stays.
            working_.elevation = dz > 0 ? 90.0f : -90.0f;
        }
        // With the eye exactly on the target neither branch above ran, and the former angles are
        // shown again.
        drawElevation(working_.elevation);
        drawDirection(working_.direction);
        working_.fieldOfView = Utl_CheckRealText(viewDataText(4), working_.fieldOfView, 20, 140, angle);
        working_.tilt = Utl_CheckRealText(viewDataText(5), working_.tilt, -90, 90, angle);
    }
}

void Viw_EasyForm::comboClick() {
    const int at = combo_->currentIndex();
    if (at < 0) return;
    ViwAngleView& w = working_;
    // Entry 0 reads the engine's current view again, which drops edits not yet applied. The other
    // entries load a registered view and make it the current one at once, so cancel has to undo
    // that as well.
    if (at == 0) {
        Vxi_GetView2(0, 0, &w.elevation, &w.direction, w.target, &w.fieldOfView, &w.tilt, &w.distance, nullptr);
        deleteCmd_->setEnabled(false);
    } else {
        const int32_t view = combo_->itemData(at).toInt();
        Vxi_GetView2(1, view, &w.elevation, &w.direction, w.target, &w.fieldOfView, &w.tilt, &w.distance, nullptr);
        applyWorking();
        Drw_RedrawAll();
        deleteCmd_->setEnabled(true);
    }
    Cam_RefreshViewDialog();
}

// Writes working_ over view 0, 0, the one load read. eye_ is not passed: the engine gets target,
// angles and distance, so these must be up to date before the call.
void Viw_EasyForm::applyWorking() {
    const vxb::EngineText name(QStringLiteral("現在の視点"));
    const ViwAngleView& w = working_;
    Vxi_SetView2(0, 0, w.elevation, w.direction, w.target, w.fieldOfView, w.tilt, w.distance, name.c_str());
}

void Viw_EasyForm::preview() {
    applyWorking();
    Vxi_ViewWholeOrthogonal(1);
    Drw_RedrawAll();
}

void Viw_EasyForm::ok() {
    if (unloading_) return;
    applyWorking();
    // The view is applied first, so that it is already the current one when the key step is
    // scheduled.
    if (keyMode_ == -1 && g_maiClickHooks.scheduleSetView) g_maiClickHooks.scheduleSetView();
    finish(true);
}

void Viw_EasyForm::cancel() {
    if (unloading_) return;
    const vxb::EngineText name(QStringLiteral("現在の視点"));
    const ViwAngleView& o = opening_;
    // Puts the opening view back even if nothing was edited, since preview or a combo choice may
    // already have changed the engine's view.
    Vxi_SetView2(0, 0, o.elevation, o.direction, o.target, o.fieldOfView, o.tilt, o.distance, name.c_str());
    finish(false);
}

void Viw_EasyForm::finish(bool applied) {
    g_viewModes.g_viewDialogMode = 0;
    Vxi_SetCameraMode(0);
    restoreCenter();
    // An OK that ends with the same values as at opening does not mark the document, and neither
    // does a cancel.
    if (applied && !(working_ == opening_)) Cmd_MarkDocModified();
    if (keyMode_ == -1) {
        Edt_Close(EdtEditor::Viewpoint, 14);
        if (g_viwHooks.keyEditClosed) g_viwHooks.keyEditClosed();
    } else {
        Edt_Close(EdtEditor::Viewpoint, 0);
    }
    // Cleared before unload so that the next Open builds a new form instead of raising this one.
    if (g_viw.easyForm == this) g_viw.easyForm = nullptr;
    unload();
    Fdl_LevWindowStacking(false);
    Drw_RedrawAllForce();
}
