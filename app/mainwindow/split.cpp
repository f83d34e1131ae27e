/*
 * Keeps the position of a cross-shaped splitter, paints its bars and lets the mouse drag them.
 * Bars are passed around as a bit mask, 1 for the vertical and 2 for the horizontal, so 3 is the
 * crossing where both move together. A left press on a bar stores the mask, moves shift the cross
 * along the masked axes, and the release ends the drag. Listeners hear of the press and the
 * release but not of the steps between; a resize also reports the cross.
 */
#include "mainwindow/split.h"

#include <QMouseEvent>
#include <QPainter>

Split::Split(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Split"));
    // Without tracking, moves arrive only while a button is down, and the pointer could not change
    // on hovering over a bar.
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void Split::setBarWidth(int width) {
    bar_ = qMax(0, width);
    update();
}

void Split::setCross(int x, int y) {
    // The inner qMax keeps the upper bound from falling below the lower one while the widget has
    // no size; the cross is then 0.
    x_ = qBound(0, x, qMax(0, width() - 1));
    y_ = qBound(0, y, qMax(0, height() - 1));
    placed_ = true;
    update();
}

void Split::resetCross() { setCross(width() / 2, height() / 2); }

void Split::setSplitting(bool on) {
    splitting_ = on;
    update();
}

void Split::setPaneCount(int count) {
    // Any count other than 2 or 4 falls back to one pane, which has no bars.
    panes_ = count == 2 || count == 4 ? count : 1;
    update();
}

// The hit zone is the painted bar itself: with x_ 100 and bar_ 2, the columns 98 to 102 count. The
// horizontal bar exists only with four panes.
int Split::barsAt(QPoint p) const {
    if (!splitting_ || panes_ == 1) return 0;
    int bars = 0;
    if (qAbs(p.x() - x_) <= bar_) bars |= 1;
    if (panes_ == 4 && qAbs(p.y() - y_) <= bar_) bars |= 2;
    return bars;
}

void Split::showPointer(int bars) {
    if (bars == 3)
        setCursor(Qt::SizeAllCursor);
    else if (bars == 1)
        setCursor(Qt::SplitHCursor);
    else if (bars == 2)
        setCursor(Qt::SplitVCursor);
    else
        unsetCursor();
}

void Split::paintEvent(QPaintEvent*) {
    if (!splitting_ || panes_ == 1) return;
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(QRect(x_ - bar_, 0, 2 * bar_ + 1, height()), face);
    if (panes_ == 4) p.fillRect(QRect(0, y_ - bar_, width(), 2 * bar_ + 1), face);
}

void Split::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize old = event->oldSize();
    // Until a cross has been set, a resize puts it in the middle. A placed cross is left alone
    // when the old size is empty, as there is no share to compute and the division would be by
    // zero. Otherwise it scales: x 100 in a width of 400 becomes 150 at 600.
    if (!placed_ || old.width() <= 0 || old.height() <= 0) {
        if (!placed_) resetCross();
    } else {
        // The cross keeps its share of the splitter.
        setCross(qRound(double(x_) * width() / old.width()), qRound(double(y_) * height() / old.height()));
    }
    emit crossMoved(x_, y_);
}

void Split::mousePressEvent(QMouseEvent* event) {
    const int bars = event->button() == Qt::LeftButton ? barsAt(event->position().toPoint()) : 0;
    if (!bars) return QWidget::mousePressEvent(event);
    dragging_ = bars;
    emit moveStarted(bars);
}

void Split::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (!dragging_) {
        showPointer(barsAt(p));
        return;
    }
    // An axis whose bit is not in the mask keeps its value, so dragging one bar never shifts the
    // other.
    setCross(dragging_ & 1 ? p.x() : x_, dragging_ & 2 ? p.y() : y_);
}

void Split::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const QPoint p = event->position().toPoint();
    setCross(dragging_ & 1 ? p.x() : x_, dragging_ & 2 ? p.y() : y_);
    dragging_ = 0;
    emit crossMoved(x_, y_);
}
