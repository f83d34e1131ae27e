/*
 * Gives shape dialogs a white drawing surface that forwards painting and mouse work to optional
 * callbacks, and supplies the geometry for dimensioned pictures. Mdl_PictureLayout::compute first
 * divides the widget into figure room and dimension lines, then Mdl_FittedFigure::fit places a
 * figure in that room. The two text functions centre labels between coordinates through Within. An
 * unset callback is simply skipped.
 */
#include "shapes/mdl_picture_box.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

Mdl_PictureBox::Mdl_PictureBox(const QString& name, QSize size, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setFixedSize(size);
    // A press has to give the picture the focus, otherwise no later focus loss could end a drag
    // through focusOutEvent.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
}

void Mdl_PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (paint) paint(p);
}

void Mdl_PictureBox::mousePressEvent(QMouseEvent* e) {
    if (pressed) pressed(e->position());
}

// Unless mouse tracking is turned on for the widget, moves arrive only while a button is held.
void Mdl_PictureBox::mouseMoveEvent(QMouseEvent* e) {
    if (moved) moved(e->position());
}

void Mdl_PictureBox::mouseReleaseEvent(QMouseEvent*) {
    if (released) released();
}

// Ends a drag that loses the focus before the button comes up. The callback can therefore run
// twice for one drag, or without a drag, and must tolerate both.
void Mdl_PictureBox::focusOutEvent(QFocusEvent* e) {
    if (released) released();
    QWidget::focusOutEvent(e);
}

Mdl_PictureLayout Mdl_PictureLayout::compute(const QWidget& picture) {
    const double sw = picture.width(), sh = picture.height();
    const QFontMetrics fm(picture.font());
    Mdl_PictureLayout l;
    const auto r = [](double v) { return static_cast<int>(std::lround(v)); };
    l.t = r(sh / 40);
    l.mx = r(sw / 15);
    l.my = r(sh / 20);
    l.tw = fm.horizontalAdvance(QStringLiteral("123.000"));
    l.th = fm.height();
    // The figure gets what the margin, the ticks and the label rows leave over. For a 300 by 200
    // picture with labels 50 wide and 15 high, t is 5, mx 20 and my 10, so aw is 165 and ah 130.
    // The vertical lines then stand at 195 and 250, the horizontal ones at 165 and 185.
    l.aw = r(sw - l.mx - 3 * l.t - 2 * l.tw);
    l.ah = r(sh - l.my - 3 * l.t - 3 * l.th);
    l.xv = l.mx + l.aw + 2 * l.t;
    l.xv2 = l.xv + l.t + l.tw;
    l.yh = l.my + l.ah + l.th + 2 * l.t;
    l.yh2 = l.yh + l.t + l.th;
    return l;
}

Mdl_FittedFigure Mdl_FittedFigure::fit(const Mdl_PictureLayout& l, float w, float h) {
    Mdl_FittedFigure f;
    // A figure without extent returns the all-zero rectangle, which also keeps the divisions below
    // from dividing by zero.
    if (w <= 0 || h <= 0) return f;
    const double aw = l.aw, ah = l.ah;
    // Compares the side ratios by cross-multiplying. If the room is relatively wider than the
    // figure, the height fills it; otherwise the width does. A 4 by 2 figure in a 165 by 130 room
    // takes the second branch: scale 41.25, size 165 by 83, moved down 24 pixels from my.
    if (aw * h > ah * w) {
        const double scale = ah / h;
        f.width = static_cast<int>(std::lround(w * scale));
        f.height = static_cast<int>(std::lround(h * scale));
        f.top = l.my;
        f.left = l.mx + static_cast<int>(std::lround((aw - f.width) / 2));
    } else {
        const double scale = aw / w;
        f.width = static_cast<int>(std::lround(w * scale));
        f.height = static_cast<int>(std::lround(h * scale));
        f.left = l.mx;
        f.top = l.my + static_cast<int>(std::lround((ah - f.height) / 2));
    }
    return f;
}

namespace {

// The start of a label of `size` centred between `from` and `to`, moved
// inside `low`..`high` (two pixels clear of them) when it would cross them
// and fits there.
int Within(int from, int to, int size, int low, int high) {
    int at = (from + to - size) / 2;
    // A label that cannot fit with two pixels free at both ends stays centred and may cross the
    // limits. One that fits is shifted: size 50 between 90 and 110 starts at 75, but with limits 0
    // and 120 it moves to 68. The default limits are halved so that high - low still fits an int.
    if (high - low - 4 < size) return at;
    if (at < low + 2) at = low + 2;
    if (at + size > high - 2) at = high - 2 - size;
    return at;
}

}  // namespace

void Mdl_TextAcross(QPainter& p, const QString& text, int left, int right, int top, int low, int high) {
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(text);
    // drawText takes the baseline, so the ascent is added to make `top` the upper edge of the
    // text.
    p.drawText(QPoint(Within(left, right, w, low, high), top + fm.ascent()), text);
}

void Mdl_TextUpDown(QPainter& p, const QString& text, int x, int top, int bottom, int low, int high) {
    const QFontMetrics fm(p.font());
    p.drawText(QPoint(x, Within(top, bottom, fm.height(), low, high) + fm.ascent()), text);
}
