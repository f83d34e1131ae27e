// The cross-section editor's commands on a group of points: rotation,
// reverse, mirror copy, equal division and arranging the marked run on a
// line or an arc.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

#include "core/utl_helpers.h"
#include "core/utl_input.h"
#include "platform/message_box.h"
#include "shapes/mdl_edit_form.h"
#include "shapes/shp_edit_picture.h"

namespace {

// Angle from 0 up to 2 pi: (0, -1) gives -pi/2 from atan2 and 3 pi/2 here.
double PolarAngle(double x, double y) {
    double a = std::atan2(y, x);
    if (a < 0.0) a += 2.0 * M_PI;
    return a;
}

ShpPoint ToPoint(double x, double y) { return ShpPoint{static_cast<float>(x), static_cast<float>(y)}; }

}  // namespace

// Indices of the points marked 1, in rising order; they need not be neighbours. A mark list
// shorter than the section reads as 0 past its end.
QVector<int16_t> Mdl_EditForm::markedRun() const {
    QVector<int16_t> run;
    for (int i = 0; i < sec_.count(); ++i)
        if (pointMarks_.value(i) == 1) run.append(static_cast<int16_t>(i));
    return run;
}

// Turns the marked points about the midpoint between the first and last of them, counter-clockwise
// where y runs upwards. With (0, 0), (2, 0) and 90 degrees the centre is (1, 0) and the points go
// to (1, -1) and (1, 1).
void Mdl_EditForm::Shp_Rotate(float angle) {
    Shp_SaveUndo();
    const QVector<int16_t> run = markedRun();
    if (run.size() < 2) return;
    const ShpPoint p0 = sec_.points[run.first()], pk = sec_.points[run.last()];
    const double cx = (static_cast<double>(p0.x) + pk.x) / 2.0, cy = (static_cast<double>(p0.y) + pk.y) / 2.0;
    const double theta = static_cast<float>(angle * M_PI / 180.0);
    const double c = std::cos(theta), s = std::sin(theta);
    for (int16_t i : run) {
        const double dx = sec_.points[i].x - cx, dy = sec_.points[i].y - cy;
        sec_.points[i] = ToPoint(cx + c * dx - s * dy, cy + s * dx + c * dy);
    }
    fullRedraw();
    notifyChange();
}

namespace {

// Reflects P across the line through A and B (A != B).
ShpPoint Reflected(ShpPoint p, ShpPoint a, ShpPoint b) {
    // Splits P - A into a part along the line and one across it, and negates the second: (1, 2)
    // over the line from (0, 0) to (4, 0) gives (1, -2). Equal A and B would divide by 0.
    const double len = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    const double dx = p.x - static_cast<double>(a.x), dy = p.y - static_cast<double>(a.y);
    const double along = ux * dx + uy * dy;
    const double across = -(-uy * dx + ux * dy);
    return ToPoint(a.x + along * ux - across * uy, a.y + along * uy + across * ux);
}

}  // namespace

void Mdl_EditForm::Shp_Reflect() {
    const QVector<int16_t> run = markedRun();
    if (run.size() < 2) return;
    const ShpPoint a = sec_.points[run.first()], b = sec_.points[run.last()];
    if (a == b) return;  // no line to reflect across
    for (int j = 1; j + 1 < run.size(); ++j) sec_.points[run[j]] = Reflected(sec_.points[run[j]], a, b);
}

// Mirrors the section over the line from its first to its last point and appends the copy
// backwards, so the outline runs on from the last point and returns to the first. From (0, 0), (1,
// 1), (2, 0) it adds (1, -1) and (0, 0).
void Mdl_EditForm::mirrorCopy() {
    Shp_SaveUndo();
    const int c = sec_.count();
    const ShpPoint a = sec_.points[0], b = sec_.points[c - 1];
    // Equal ends give no mirror line, and point indices are 16-bit, so at most 16384 points can be
    // mirrored.
    if (a == b || 2 * c - 1 > 32767) return;
    QVector<ShpPoint> copy = sec_.points;
    for (int i = 1; i + 1 < c; ++i) copy[i] = Reflected(sec_.points[i], a, b);
    // One mark per point first, so that the zeros appended below fall on the new points.
    if (pointMarks_.size() < c) pointMarks_.resize(c);
    pointMarks_.resize(c);
    for (int j = 0; j <= c - 2; ++j) {
        sec_.points.append(copy[c - 2 - j]);
        sec_.flags.append(sec_.flags[c - 2 - j]);
        pointMarks_.append(0);
    }
    fullRedraw();
    setEnabledCommand("mirrorCopyMenu", "mirrorCopy", false);
    setEnabledCommand("ReverseMenu", "Reverse", false);
    setEnabledCommand("ArrangeLineMenu", "ArrangeLine", false);
    setEnabledCommand("ArrangeArcMenu", "ArrangeArc", false);
}

// Adds n - m + 1 points, what m marked points lack to become the n + 1 ends of n segments: 3
// marked and a division of 5 add 3. They go in with the coordinates of the second last marked
// point, and the arranging step spreads them. A division smaller than the segments already there
// removes nothing.
void Mdl_EditForm::equalDivision() {
    if (!sepChk_->isChecked()) return;
    const QVector<int16_t> run = markedRun();
    const int m = run.size();
    if (m < 2) return;
    const int q = run[m - 2];
    const int n = sepCount();
    if (n < m - 1) return;
    // Point indices are 16-bit: a division that would pass them is left out.
    if (static_cast<long long>(sec_.count()) + n - m + 1 > 32767) return;
    const ShpPoint p = sec_.points[q];
    for (int i = 0; i < n - m + 1; ++i) Shp_InsertPoint(static_cast<int16_t>(q), p.x, p.y);
    // An index at or past q moves up by the number added: with q = 3 and 3 points added, 4 becomes
    // 7.
    if (currentPoint_ >= q) currentPoint_ = static_cast<int16_t>(currentPoint_ + n - m + 1);
}

bool Mdl_EditForm::dividedRun(QVector<int16_t>& run) {
    if (markedRun().size() <= 1) return false;
    equalDivision();
    // Read again, since insertions change the indices.
    run = markedRun();
    return true;
}

void Mdl_EditForm::Shp_ArrangeLine() {
    QVector<int16_t> run;
    if (!dividedRun(run)) return;
    const int k = run.size() - 1;
    const ShpPoint p0 = sec_.points[run.first()], pk = sec_.points[run.last()];
    // The ends stay: k = 3 from (0, 0) to (9, 3) puts the inner points at (3, 1) and (6, 2).
    for (int i = 1; i < k; ++i)
        sec_.points[run[i]] = ToPoint(p0.x + (static_cast<double>(pk.x) - p0.x) * i / k,
                                      p0.y + (static_cast<double>(pk.y) - p0.y) * i / k);
}

// Takes the chord between the first and last marked points, from which both the arc and the
// rotation work. On false the chord fields keep their earlier values, so callers must stop.
bool Mdl_EditForm::Shp_ArcChord() {
    const QVector<int16_t> run = markedRun();
    if (run.size() < 2) return false;
    const ShpPoint p0 = sec_.points[run.first()], pk = sec_.points[run.last()];
    if (p0 == pk) {
        Plt::ShowMessage(this, QStringLiteral("ドモラ２"), QStringLiteral("始点と終点が同じ座標です"),
                         Plt::MsgIcon::Warning);
        return false;
    }
    chordStart_ = QPointF(p0.x, p0.y);
    chordEnd_ = QPointF(pk.x, pk.y);
    chordMid_ = (chordStart_ + chordEnd_) / 2.0;
    const double dx = chordEnd_.x() - chordStart_.x(), dy = chordEnd_.y() - chordStart_.y();
    const double len = std::hypot(dx, dy);
    halfChord_ = len / 2.0;
    // The arccosine drops the sign of dy, so chords rising and falling equally steeply get the
    // same angle. Shp_MoveArcCentre uses it just to tell level and upright chords.
    if (std::fabs(dx) < 1e-5) chordAngle_ = dy >= 0.0 ? M_PI / 2.0 : -M_PI / 2.0;
    else if (std::fabs(dy) < 1e-5) chordAngle_ = 0.0;
    else chordAngle_ = Utl_ArcCos(static_cast<float>(dx / len));
    arcCentre_ = chordMid_;
    return true;
}

// Starts the choice of the arc's centre. With ArcSentorMenu checked the centre starts at the
// chord's midpoint; otherwise the radius box gives two possible centres, one on either side of the
// chord.
void Mdl_EditForm::Shp_BeginArc() {
    if (arcMode_ != 0 || rotateMode_ != 0) {
        rotateMode_ = 0;
        fullRedraw();
    }
    radiusCentres_.clear();
    arcPreview_ = false;
    if (!Shp_ArcChord()) return;
    if (actions_.value(QStringLiteral("ArcSentorMenu"))->isChecked()) {
        arcPreview_ = true;
    } else {
        const double r = Utl_ParseNumber(rText_->text()).value_or(0.0);
        // A circle through both ends needs a radius of at least half the chord; a box without a
        // number reads 0 and is refused too.
        if (r < halfChord_) {
            Plt::ShowMessage(this, QStringLiteral("ドモラ２"), QStringLiteral("半径の値が不正です"),
                             Plt::MsgIcon::Warning);
            return;
        }
        // Distance from the chord's midpoint to the centre: radius 5 on a chord of 6 gives sqrt(25
        // - 9) = 4.
        const double h = std::sqrt(r * r - halfChord_ * halfChord_);
        const QPointF d = (chordEnd_ - chordStart_) / (2.0 * halfChord_);
        const QPointF normal(-d.y(), d.x());
        const QPointF c1 = chordMid_ + normal * h, c2 = chordMid_ - normal * h;
        radiusCentres_ = {c1, c2};
        // The centre above the chord; for an upright chord the one on its left.
        const bool upright = std::fabs(c1.y() - c2.y()) < 1e-12;
        arcCentre_ = upright ? (c1.x() < c2.x() ? c1 : c2) : (c1.y() > c2.y() ? c1 : c2);
    }
    arcMode_ = -1;
    setMessage(QStringLiteral("円の中心となる点を指定してください。ﾀﾞﾌﾞﾙｸﾘｯｸで確定"));
    previewCcw_ = counterClockwise();
    picture_->update();
}

// Holds the centre on the chord's perpendicular bisector, equally far from both ends. For the
// chord (0, 0) to (4, 4) and the pointer at (3, 5), x is kept and y becomes 2 - 1 = 1; (3, 1) is
// sqrt(10) from either end.
void Mdl_EditForm::Shp_MoveArcCentre(float x, float y) {
    const double mx = chordMid_.x(), my = chordMid_.y();
    const double p = x - mx, q = y - my;
    const double dx = chordEnd_.x() - chordStart_.x(), dy = chordEnd_.y() - chordStart_.y();
    QPointF c;
    if (std::fabs(chordAngle_) < 1e-5) {
        c = QPointF(mx, y);
    } else if (std::fabs(dx) < 1e-5 || std::fabs(chordAngle_ - M_PI / 2.0) < 1e-5) {
        c = QPointF(x, my);
    } else if (chordEnd_.x() < chordStart_.x() && chordEnd_.y() < chordStart_.y() && p <= q) {
        // The bisector's point level with the pointer.
        c = QPointF(mx - (y - my) * dy / dx, y);
    } else {
        // The bisector's point below or above the pointer.
        c = QPointF(x, my - (x - mx) * dx / dy);
    }
    pointText_[1]->setText(Utl_FormatNumber(c.x(), QStringLiteral("####0.00")));
    pointText_[2]->setText(Utl_FormatNumber(c.y(), QStringLiteral("####0.00")));
    if (previewCcw_ != counterClockwise()) fullRedraw();
    radiusCentres_.clear();
    arcPreview_ = true;
    arcCentre_ = c;
    previewCcw_ = counterClockwise();
    picture_->update();
}

void Mdl_EditForm::Shp_ArcAngles(QPointF centre, double& radius, double& a0, double& ak) const {
    radius = std::hypot(chordStart_.x() - centre.x(), chordStart_.y() - centre.y());
    a0 = PolarAngle(chordStart_.x() - centre.x(), chordStart_.y() - centre.y());
    ak = PolarAngle(chordEnd_.x() - centre.x(), chordEnd_.y() - centre.y());
}

void Mdl_EditForm::Shp_ArrangeArc() {
    QVector<int16_t> run;
    if (!dividedRun(run)) return;
    const int k = run.size() - 1;
    const ShpPoint p0 = sec_.points[run.first()], pk = sec_.points[run.last()];
    const QPointF c = arcCentre_;
    const double r = std::hypot(p0.x - c.x(), p0.y - c.y());
    const double theta0 = PolarAngle(p0.x - c.x(), p0.y - c.y());
    const bool ccw = counterClockwise();
    // Side of the centre relative to the chord's direction P0 -> Pk.
    const double side = (static_cast<double>(pk.x) - p0.x) * (c.y() - p0.y) -
                        (static_cast<double>(pk.y) - p0.y) * (c.x() - p0.x);
    // Sweep from the first to the last point. With the centre on the left of the chord's direction
    // the counter-clockwise way is the smaller angle: (1, 0) to (0, 1) about (0, 0) sweeps 90
    // degrees counter-clockwise or 270 clockwise. A centre on the chord gives half a turn.
    double v;
    if (side == 0.0) {
        v = M_PI;
    } else {
        const double ux = p0.x - c.x(), uy = p0.y - c.y(), wx = pk.x - c.x(), wy = pk.y - c.y();
        // Rounding can push the cosine just past 1, where acos gives no number.
        const double smaller = std::acos(std::clamp((ux * wx + uy * wy) / (std::hypot(ux, uy) * std::hypot(wx, wy)),
                                                    -1.0, 1.0));
        v = (side > 0.0) == ccw ? smaller : 2.0 * M_PI - smaller;
    }
    const double w = v / k;
    for (int i = 1; i < k; ++i) {
        const double a = ccw ? theta0 + i * w : theta0 - i * w;
        sec_.points[run[i]] = ToPoint(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    }
    if (actions_.value(QStringLiteral("ArcSentorMenu"))->isChecked()) setMessage(QString());
    arcMode_ = 0;
    arcPreview_ = false;
    radiusCentres_.clear();
    fullRedraw();
    Shp_PanelSetData(currentPoint_);
}

void Mdl_EditForm::beginRotation() {
    Shp_SaveUndo();
    if (arcMode_ != 0 || rotateMode_ != 0) {
        arcMode_ = 0;
        fullRedraw();
    }
    rotateMode_ = -1;
    handleShown_ = false;
    if (!Shp_ArcChord()) return;
    // The handle starts along the chord, its circle at the chord's end.
    handleStart_ = std::atan2(chordEnd_.y() - chordStart_.y(), chordEnd_.x() - chordStart_.x());
    handleAngle_ = handleStart_;
    handleShown_ = true;
    setMessage(QStringLiteral("回転:移動した位置を軸に回転。ﾀﾞﾌﾞﾙｸﾘｯｸで確定"));
    picture_->update();
}

void Mdl_EditForm::moveHandle(float x, float y, bool showAngle) {
    if (!handleShown_) return;
    const double dx = x - chordMid_.x(), dy = y - chordMid_.y();
    // At the pivot the pointer has no direction, so the handle keeps its last angle.
    if (dx == 0.0 && dy == 0.0) return;
    handleAngle_ = std::atan2(dy, dx);
    if (showAngle)
        setMessage(QStringLiteral("角度") +
                   Utl_FormatNumber(handleAngle_ * 180.0 / M_PI, QStringLiteral("####0.00")) +
                   QStringLiteral(" : ") + Utl_FormatNumber(handleStart_ * 180.0 / M_PI, QStringLiteral("####0.00")));
    picture_->update();
}

// Turns by the difference between the handle's angle and its start, brought to 0 or more and below
// 360: from 170 to -170 degrees gives -340, hence 20.
void Mdl_EditForm::Shp_ConfirmRotation() {
    double turn = (handleAngle_ - handleStart_) * 180.0 / M_PI;
    while (turn < 0.0) turn += 360.0;
    while (turn >= 360.0) turn -= 360.0;
    rotateMode_ = 0;
    handleShown_ = false;
    Shp_Rotate(static_cast<float>(turn));
    fullRedraw();
}

// Drops a started arc or rotation without touching the points; the chord fields stay until
// Shp_ArcChord sets them again.
void Mdl_EditForm::endModes() {
    arcMode_ = 0;
    rotateMode_ = 0;
    arcPreview_ = false;
    handleShown_ = false;
    radiusCentres_.clear();
}
