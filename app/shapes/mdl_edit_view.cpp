// The cross-section editor's view: opening view, fit all, zoom, scroll
// bars, grid interval, drawing, snapping and hit tests.
#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/message_box.h"
#include "platform/pictures.h"
#include "shapes/mdl_edit_form.h"
#include "shapes/shp_edit_picture.h"

namespace {

// Nearest integer, halves to even, kept inside [lo, hi].
int RoundEven(double v, int lo, int hi) {
    // Minus infinity gives lo; plus infinity and NaN give hi. Finite values are clamped before the
    // cast, because casting a double outside the range of int is undefined.
    if (!std::isfinite(v)) return v < 0 ? lo : hi;
    const double r = std::nearbyint(v);
    return static_cast<int>(std::clamp(r, static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

// Needs at least one point, since the first one seeds the limits. For shape type 6, a largest x of
// 3 gives the range -3 to 3.
void Mdl_EditForm::sectionBounds(float& maxX, float& minX, float& maxY, float& minY) const {
    maxX = minX = sec_.points[0].x;
    maxY = minY = sec_.points[0].y;
    for (const ShpPoint& p : sec_.points) {
        maxX = std::max(maxX, p.x);
        minX = std::min(minX, p.x);
        maxY = std::max(maxY, p.y);
        minY = std::min(minY, p.y);
    }
    // A revolution's profile is shown symmetric about its axis.
    if (shapeType_ == 6) minX = -maxX;
}

// Makes a square view centred on the origin, reaching 1.8 times the largest coordinate. Points
// reaching x = 2 and y = -5 give a view from -9 to 9, while scrollRef_ holds 2, the reach in x
// alone. The height is negative because y grows upwards and pixel rows grow downwards.
void Mdl_EditForm::openingView() {
    float maxX, minX, maxY, minY;
    sectionBounds(maxX, minX, maxY, minY);
    scrollRef_ = std::max(std::fabs(maxX), std::fabs(minX));
    float e = std::max({scrollRef_, std::fabs(maxY), std::fabs(minY)});
    // An outline at the origin alone still needs a view of some size.
    if (!(e > 0.0f) || !std::isfinite(e)) e = 1.0f;
    view_.viewHalf = 1.8f * e;
    view_.top = 1.8f * e;
    view_.left = -1.8f * e;
    view_.width = 3.6f * e;
    view_.height = -3.6f * e;
}

void Mdl_EditForm::Shp_FitAll() {
    // This comes first because it sets the view and scrollRef_, from which the scroll bars are
    // worked out.
    openingView();
    Shp_SyncScrollBars();
    fullRedraw();
    setMessage(QStringLiteral("全体が表示されるように表示しました。"));
}

void Mdl_EditForm::Shp_SetGridSize(double interval) {
    // A view needs a size: an interval of no size is left out.
    if (!(interval > 0.0) || !std::isfinite(20.0 * interval)) return;
    // Drawing and snapping take the interval as a fortieth of the view's width. An interval of 0.1
    // gives a half size of 2 and a width of 4, and 4 / 40 is 0.1 again. The view is centred on the
    // origin.
    view_.viewHalf = static_cast<float>(20.0 * interval);
    view_.top = view_.viewHalf;
    view_.left = -view_.viewHalf;
    view_.width = 2.0f * view_.viewHalf;
    view_.height = -2.0f * view_.viewHalf;
    fullRedraw();
}

// Turns the view's centre into bar values. With scrollRef_ = 2, k is 36; a half size of 1.8 and a
// centre at x = 1.8 give the range -20 to 20 and h = -20. scrolled() does the reverse, so the two
// formulas must change together.
void Mdl_EditForm::Shp_SyncScrollBars() {
    // While this is -1, scrolled() ignores value changes, so the rounded values set here are not
    // written back into the view.
    scrollSync_ = -1;
    const double k = 10.0 * 1.8 * scrollRef_;
    const double vh = view_.viewHalf;
    hMax_ = vMax_ = RoundEven(-k / vh, -32768, 32767);
    hMin_ = vMin_ = RoundEven(k / vh, -32768, 32767);
    const double cx = view_.left + vh, cy = view_.top - vh;
    const int h = RoundEven(-cx * k / (vh * vh), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    const int v = RoundEven(cy * k / (vh * vh), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // A scroll bar clamps its value to its range. A centre beyond the usual limits therefore
    // widens them, and the range is set before the value.
    if (h > hMin_) hMin_ = h;
    if (h < hMax_) hMax_ = h;
    if (v > vMin_) vMin_ = v;
    if (v < vMax_) vMax_ = v;
    // The form's minimum is the left (top) end, the larger number; the bar
    // shows its range inverted.
    hScroll_->setRange(hMax_, hMin_);
    vScroll_->setRange(vMax_, vMin_);
    hScroll_->setValue(h);
    vScroll_->setValue(v);
    scrollSync_ = 0;
}

void Mdl_EditForm::scrolled(bool horizontal, int value) {
    if (scrollSync_ == -1) return;
    scrollSync_ = -1;
    int& mn = horizontal ? hMin_ : vMin_;
    int& mx = horizontal ? hMax_ : vMax_;
    QScrollBar* bar = horizontal ? hScroll_ : vScroll_;
    // The range grows at the end reached.
    if (value == mx) mx -= 10;
    // Reaching 10 in a range of -10 to 10 moves that limit to 20, so scrolling can go on. If both
    // limits are equal, both ends grow.
    if (value == mn) mn += 10;
    bar->setRange(mx, mn);
    scrollSync_ = 0;
    bandState_ = 0;
    zoomMode_ = 0;
    const double k = 10.0 * 1.8 * scrollRef_;
    const double vh = view_.viewHalf;
    // When scrollRef_ is 0 the bar has no scale, and the view is centred on the origin in this
    // direction.
    const double step = k > 0.0 ? value * vh * vh / k : 0.0;
    if (horizontal) view_.left = static_cast<float>(-(step + vh));
    else view_.top = static_cast<float>(step + vh);
    fullRedraw();
}

// A picture without size counts as one pixel, which avoids a division by zero. With left -2, width
// 4 and 400 pixels, pixel 100 is x = -1.
QPointF Mdl_EditForm::toSection(QPointF pixel) const {
    const double w = std::max(1, picture_->width()), h = std::max(1, picture_->height());
    return QPointF(view_.left + pixel.x() * view_.width / w, view_.top + pixel.y() * view_.height / h);
}

// The inverse of toSection(); the view's width and height must not be zero.
QPointF Mdl_EditForm::toPixel(double x, double y) const {
    const double w = std::max(1, picture_->width()), h = std::max(1, picture_->height());
    return QPointF((x - view_.left) * w / view_.width, (y - view_.top) * h / view_.height);
}

int Mdl_EditForm::redCount() const {
    int n = 0;
    for (int i = 0; i < sec_.count(); ++i)
        if (i == currentPoint_ || (i < pointMarks_.size() && pointMarks_[i] == 1)) ++n;
    return n;
}

// Sets the commands from the number of red points before the repaint. Rotating and arranging need
// at least two.
void Mdl_EditForm::Shp_DrawAll() {
    const int n = redCount();
    if (n < 2) {
        setEnabledCommand("RotateMenu", "rotate", false);
        setEnabledCommand("ArrangeLineMenu", "ArrangeLine", false);
        setEnabledCommand("ArrangeArcMenu", "ArrangeArc", false);
    } else {
        setEnabledCommand("RotateMenu", "rotate", true);
        if (!sec_.isClosed()) {
            setEnabledCommand("ArrangeLineMenu", "ArrangeLine", true);
            setEnabledCommand("ArrangeArcMenu", "ArrangeArc", true);
        }
    }
    picture_->update();
}

void Mdl_EditForm::fullRedraw() { Shp_DrawAll(); }

void Mdl_EditForm::paintPicture(QPainter& p, QSize size) const {
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    // toPixel() scales by the size of picture_, so the size passed in must be that widget's size
    // for marks and lines to agree.
    auto px = [&](double x, double y) { return toPixel(x, y); };
    const double vh = view_.viewHalf;
    const double cx = view_.left + vh, cy = view_.top - vh;
    const double bottom = view_.top + view_.height, right = view_.left + view_.width;

    // Grid on the multiples of the interval; the axes darker and wider.
    const double gx = view_.width / 40.0, gy = std::fabs(view_.height) / 40.0;
    auto gridPen = [](double coordinate) {
        return std::fabs(coordinate) < 0.00001 ? QPen(QColor(200, 200, 200), 2) : QPen(QColor(240, 240, 240), 1);
    };
    // The check keeps infinite or NaN bounds out of the loop. With a width of 4 centred on 0, k
    // runs from -19 to 20 and draws 40 lines, from x = -1.9 to 2.
    if (gx > 0.0 && std::isfinite(cx / gx)) {
        const double k0 = std::floor(cx / gx);
        for (double k = k0 - 19; k <= k0 + 20; ++k) {
            const double x = k * gx;
            p.setPen(gridPen(x));
            p.drawLine(px(x, view_.top), px(x, bottom));
        }
    }
    if (gy > 0.0 && std::isfinite(cy / gy)) {
        const double k0 = std::floor(cy / gy);
        for (double k = k0 + 19; k >= k0 - 20; --k) {
            const double y = k * gy;
            p.setPen(gridPen(y));
            p.drawLine(px(view_.left, y), px(right, y));
        }
    }

    // Segments in index order; no segment closes the outline.
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i + 1 < sec_.count(); ++i)
        p.drawLine(px(sec_.points[i].x, sec_.points[i].y), px(sec_.points[i + 1].x, sec_.points[i + 1].y));

    // Marks: a circle for a smooth point, an X for a corner; red for the
    // current and the marked points.
    const double t = tolerance();
    // The mark's radius is the hit tolerance in pixels, so a circle shows the area in which
    // Shp_HitPoint() finds the point.
    const double tp = t * size.width() / std::max(1e-30, static_cast<double>(view_.width));
    for (int i = 0; i < sec_.count(); ++i) {
        const bool red = i == currentPoint_ || (i < pointMarks_.size() && pointMarks_[i] == 1);
        p.setPen(QPen(red ? QColor(255, 0, 0) : QColor(0, 0, 0), 2));
        const QPointF c = px(sec_.points[i].x, sec_.points[i].y);
        if (sec_.flags.value(i) == 1) {
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, tp, tp);
        } else {
            p.drawLine(c + QPointF(-tp, -tp), c + QPointF(tp, tp));
            p.drawLine(c + QPointF(-tp, tp), c + QPointF(tp, -tp));
        }
    }

    // Rubber band.
    if (bandState_ == 2) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(px(bandStart_.x(), bandStart_.y()), px(bandEnd_.x(), bandEnd_.y())).normalized());
    }

    // Arc arrangement: candidate centres by radius, the preview arc and its
    // centre cross.
    p.setPen(QPen(QColor(0, 0, 255), 1));
    auto cross = [&](QPointF c, double arm) {
        // The arms are given as a share of the view's half size, so the cross keeps its size on
        // screen when zoomed.
        p.drawLine(px(c.x() - arm, c.y()), px(c.x() + arm, c.y()));
        p.drawLine(px(c.x(), c.y() - arm), px(c.x(), c.y() + arm));
    };
    if (arcMode_ != 0) {
        for (const QPointF& c : radiusCentres_) cross(c, 0.03 * vh);
        if (arcPreview_) {
            double r, a0, ak;
            Shp_ArcAngles(arcCentre_, r, a0, ak);
            double from = previewCcw_ ? a0 : ak, to = previewCcw_ ? ak : a0;
            // The angle has to increase along the arc. From 3 to -3 becomes 3 to about 3.28, the
            // short way past pi instead of back through 0. A clockwise arc is drawn from its other
            // end.
            if (to <= from) to += 2.0 * M_PI;
            QPolygonF arc;
            const int steps = 64;
            for (int i = 0; i <= steps; ++i) {
                const double a = from + (to - from) * i / steps;
                arc << px(arcCentre_.x() + r * std::cos(a), arcCentre_.y() + r * std::sin(a));
            }
            p.drawPolyline(arc);
            if (!radiusCentres_.isEmpty() || arcCentre_ != chordMid_) cross(arcCentre_, 0.015 * vh);
        }
    }
    // Free-rotation handle: a line through the chord's midpoint with a
    // small circle at its leading end.
    if (rotateMode_ != 0 && handleShown_) {
        const double len = std::sqrt(2.0) * halfChord_;
        const QPointF d(std::cos(handleAngle_) * len, std::sin(handleAngle_) * len);
        const QPointF a = chordMid_ - d, b = chordMid_ + d;
        p.drawLine(px(a.x(), a.y()), px(b.x(), b.y()));
        const double rp = 0.02 * vh * size.width() / view_.width;
        p.drawEllipse(px(b.x(), b.y()), rp, rp);
    }
}

// Rounds to the nearest multiple of the interval. At 0.1, 0.26 becomes floor(3.1) = 3, so 0.3;
// -0.26 becomes floor(-2.1) = -3, so -0.3. Cutting off the fraction instead would give -0.2.
void Mdl_EditForm::Shp_SnapToGrid(float& x, float& y) const {
    const float gx = std::fabs(view_.width) / 40.0f;
    const float gy = std::fabs(view_.height) / 40.0f;
    x = std::floor((x + gx / 2.0f) / gx) * gx;
    y = std::floor((y + gy / 2.0f) / gy) * gy;
}

// Where the areas of several points overlap, the lowest index wins; -1 means no hit.
int16_t Mdl_EditForm::Shp_HitPoint(float x, float y) const {
    const float t = tolerance();
    for (int i = 0; i < sec_.count(); ++i) {
        const float dx = sec_.points[i].x - x, dy = sec_.points[i].y - y;
        if (std::sqrt(dx * dx + dy * dy) <= t) return static_cast<int16_t>(i);
    }
    return -1;
}

// Returns the index of the segment's first point, or -1. The mouse press looks for points first,
// because near its ends a segment would be hit as well.
int16_t Mdl_EditForm::Shp_HitSegment(float x, float y) const {
    const float t = tolerance();
    for (int i = 0; i + 1 < sec_.count(); ++i) {
        float d = 0.0f;
        const ShpPoint& s = sec_.points[i];
        const ShpPoint& e = sec_.points[i + 1];
        Shp_DistPLin(x, y, s.x, s.y, e.x, e.y, d);
        if (d <= t) return static_cast<int16_t>(i);
    }
    return -1;
}

void Mdl_EditForm::endZoom() {
    zoomMode_ = 0;
    bandState_ = 0;
    picture_->update();
}

void Mdl_EditForm::zoomRelease(float x, float y) {
    // A refusal leaves the view as it was but still ends the zoom mode.
    auto refuse = [&](const char* text) {
        Plt::ShowMessage(this, QStringLiteral("ドモラ２"), QString::fromUtf8(text), Plt::MsgIcon::Warning);
        endZoom();
    };
    if (zoomMode_ == -1) {
        if (view_.width > 64.0f) return refuse("これ以上縮小できません");
        // The point (x, y) becomes the centre: at x = 1, a width of 4 gives left -3 and width 8,
        // so -3 to 5. The corner needs the old size and is therefore set before the doubling.
        view_.top = y - view_.height;
        view_.left = x - view_.width;
        view_.width *= 2.0f;
        view_.height *= 2.0f;
        view_.viewHalf *= 2.0f;
    } else {
        if (view_.width < 0.0625f) return refuse("これ以上拡大できません");
        if (bandState_ < 2) {
            view_.top = y - view_.height / 4.0f;
            view_.left = x - view_.width / 4.0f;
            view_.width /= 2.0f;
            view_.height /= 2.0f;
            view_.viewHalf /= 2.0f;
        } else {
            // The band's stored corners are used instead of the release position, because the move
            // handler has made them square.
            const float x1 = static_cast<float>(std::min(bandStart_.x(), bandEnd_.x()));
            const float x2 = static_cast<float>(std::max(bandStart_.x(), bandEnd_.x()));
            const float y1 = static_cast<float>(std::min(bandStart_.y(), bandEnd_.y()));
            const float y2 = static_cast<float>(std::max(bandStart_.y(), bandEnd_.y()));
            if (x2 - x1 < 0.0625f) return refuse("これ以上拡大できません");
            view_.top = y2;
            view_.left = x1;
            view_.width = x2 - x1;
            view_.height = y1 - y2;
            view_.viewHalf = (x2 - x1) / 2.0f;
        }
    }
    // The bars depend on the half size and centre, so they are updated after each zoom.
    Shp_SyncScrollBars();
    zoomMode_ = 0;
    bandState_ = 0;
    fullRedraw();
}

void Mdl_EditForm::pictureFocus(bool in) { keyOk_->setEnabled(in); }
