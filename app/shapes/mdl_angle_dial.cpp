/*
 * Draws an angle range from the text of two boxes and writes the angles of a drag back into them;
 * the dial stores no angles itself. A press clears the choice of handle in the shared drag state,
 * dragTo turns the pointer's place into an angle, writes it, normalizes the pair and asks for a
 * repaint, and paintEvent reads the boxes anew through rangePoints. The dial does not watch the
 * boxes, so code that changes them must call update().
 */
#include "shapes/mdl_angle_dial.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "core/utl_helpers.h"
#include "core/utl_input.h"
#include "shapes/mdl_shape_form.h"

namespace {

// A missing box, or text that is no number, counts as 0.
double BoxValue(const QLineEdit* box) { return box ? Utl_ParseNumber(box->text()).value_or(0.0) : 0.0; }

double Radians(double degrees) { return degrees * kUtlPi / 180.0; }

// Whole degrees (halves to even), remainder of 360 with the value's sign.
double WholeTurnRemainder(double degrees) { return std::fmod(std::nearbyint(degrees), 360.0); }

}  // namespace

// From -270 and 270 the difference is 540, so the end becomes -90; 0 and 360 both reduce to 0,
// their texts match and the end is written as 360. An end below the start stays so, and
// rangePoints adds the turn when drawing.
void Mdl_NormalizeAngleRange(QLineEdit* start, QLineEdit* end) {
    const double s = WholeTurnRemainder(BoxValue(start));
    double e = WholeTurnRemainder(BoxValue(end));
    start->setText(Mdl_AngleText(static_cast<float>(s)));
    end->setText(Mdl_AngleText(static_cast<float>(e)));
    if (e - s > 360.0) {
        e -= 360.0;
        end->setText(Mdl_AngleText(static_cast<float>(e)));
    }
    if (start->text() == end->text()) end->setText(Mdl_AngleText(static_cast<float>(e + 360.0)));
}

void Mdl_NormalizeLatitudeRange(QLineEdit* upper, QLineEdit* lower) {
    double u = BoxValue(upper), l = BoxValue(lower);
    if (l > u) std::swap(u, l);
    if (u > 90.0) u = 90.0;
    if (l < -90.0) l = -90.0;
    upper->setText(Mdl_AngleText(static_cast<float>(u)));
    lower->setText(Mdl_AngleText(static_cast<float>(l)));
}

Mdl_AngleDial::Mdl_AngleDial(const QString& name, QLineEdit* start, QLineEdit* end, QLineEdit* divisions,
                             Mdl_DialClosing closing, Mdl_DialDrag* drag, QWidget* parent)
    : QWidget(parent), start_(start), end_(end), divisions_(divisions), closing_(closing), drag_(drag) {
    setObjectName(name);
    setFixedSize(81, 81);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
}

void Mdl_AngleDial::resizeEvent(QResizeEvent*) {
    // Centre at half the inner size, halves to even; the radius leaves a
    // margin of two pixels.
    cx_ = static_cast<int>(std::nearbyint(width() / 2.0));
    cy_ = static_cast<int>(std::nearbyint(height() / 2.0));
    r_ = cx_ - 2;
}

void Mdl_AngleDial::normalize() {
    if (closing_ == Mdl_DialClosing::Latitude)
        Mdl_NormalizeLatitudeRange(start_, end_);
    else
        Mdl_NormalizeAngleRange(start_, end_);
}

// Gives n + 1 points for n divisions, and the start point alone for a count of 0 or less, so the
// list is never empty. An end below the start gains turns first: 330 to 30 becomes 330 to 390,
// which 6 divisions cut into steps of 10 degrees.
QVector<QPoint> Mdl_AngleDial::rangePoints() const {
    const double s = BoxValue(start_);
    double e = BoxValue(end_);
    const int n = static_cast<int>(BoxValue(divisions_));
    const auto at = [this](double degrees) {
        return QPoint(static_cast<int>(std::nearbyint(cx_ + r_ * std::cos(Radians(degrees)))),
                      static_cast<int>(std::nearbyint(cy_ - r_ * std::sin(Radians(degrees)))));
    };
    QVector<QPoint> points{at(s)};
    if (closing_ == Mdl_DialClosing::Latitude) {
        // Downwards from the upper to the lower latitude.
        for (int i = 1; i <= n; ++i) points.append(at(s - i * (s - e) / n));
        return points;
    }
    while (e < s) e += 360.0;
    while (e - s > 360.0) e -= 360.0;
    for (int i = 1; i <= n; ++i) points.append(at(s + i * (e - s) / n));
    return points;
}

void Mdl_AngleDial::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawLine(cx_, 0, cx_, 2 * cy_);
    p.drawLine(cx_, cy_, 2 * cx_, cy_);
    const QVector<QPoint> pts = rangePoints();
    const bool on = closed && closed();
    p.setPen(QColor(255, 0, 0));
    const QPoint centre(cx_, cy_);
    if (on && closing_ == Mdl_DialClosing::Radii) p.drawLine(centre, pts.first());
    if (on && closing_ == Mdl_DialClosing::Latitude) p.drawLine(QPoint(cx_, pts.first().y()), pts.first());
    for (int i = 1; i < pts.size(); ++i) p.drawLine(pts[i - 1], pts[i]);
    if (!on) return;
    if (closing_ == Mdl_DialClosing::Radii) p.drawLine(pts.last(), centre);
    if (closing_ == Mdl_DialClosing::Chord) p.drawLine(pts.last(), pts.first());
    if (closing_ == Mdl_DialClosing::Latitude) p.drawLine(pts.last(), QPoint(cx_, pts.last().y()));
}

void Mdl_AngleDial::mousePressEvent(QMouseEvent* e) {
    drag_->dragging = true;
    // Undecided again at each press, so that the first dragTo of the drag picks the handle.
    drag_->index = -1;
    dragTo(e->position().toPoint());
}

void Mdl_AngleDial::mouseMoveEvent(QMouseEvent* e) {
    if (drag_->dragging) dragTo(e->position().toPoint());
}

void Mdl_AngleDial::mouseReleaseEvent(QMouseEvent*) { drag_->dragging = false; }

void Mdl_AngleDial::dragTo(QPoint p) {
    const double dx = p.x() - cx_, dy = p.y() - cy_;
    const double d = std::sqrt(dx * dx + dy * dy);
    // This close to the centre the pointer gives no usable direction, and d divides below.
    if (d <= 1.0) return;
    const auto sine = static_cast<float>((cy_ - p.y()) / d);
    if (closing_ == Mdl_DialClosing::Latitude) {
        if (p.x() > cx_) {
            const double a = Utl_ArcSinDeg(sine);
            // The side of the mean decides at every move, without the drag index: between 90 and
            // -90 a pointer at 30 sets the upper latitude.
            const double mean = (BoxValue(start_) + BoxValue(end_)) / 2.0;
            (a > mean ? start_ : end_)->setText(Mdl_AngleText(static_cast<float>(a)));
        } else if (p.y() <= cy_) {
            start_->setText(Mdl_AngleText(90.0f));
        } else {
            end_->setText(Mdl_AngleText(-90.0f));
        }
    } else {
        double a = Utl_ArcSinDeg(sine);
        // The arcsine covers the right half alone. The left half is mirrored: 45 degrees up left
        // gives 180 - 45 = 135, down left 180 + 45 - 360 = -135.
        if (p.x() < cx_) {
            a = 180.0 - a;
            if (p.y() > cy_) a -= 360.0;
        }
        // Chosen once per drag, so the handle does not change when the pointer passes the other
        // end. With 0 and 360, a press at 30 lies 30 and 330 away and takes the start; a tie takes
        // the end.
        if (drag_->index == -1) {
            const double ds = std::fabs(WholeTurnRemainder(BoxValue(start_) - a));
            const double de = std::fabs(WholeTurnRemainder(BoxValue(end_) - a));
            drag_->index = de > ds ? 0 : 1;
        }
        (drag_->index == 0 ? start_ : end_)->setText(Mdl_AngleText(static_cast<float>(a)));
    }
    normalize();
    update();
}
