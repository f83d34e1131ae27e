/*
 * Passes the Qt events of the drawing widget on to the editor form and paints the pictures of the
 * tool buttons. The widget holds no figures of its own: each handler unpacks its event and gives
 * buttons, modifiers and pixel positions to form_, which also does the painting. The icon half is
 * independent of the widget. Shp_ToolIcon makes a transparent 20 by 20 pixmap, and Draw picks the
 * strokes by key, with Outline, Cross and Arrow as shared pieces. Coordinates there are pixmap
 * pixels with y downwards.
 */
#include "shapes/shp_edit_picture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "shapes/mdl_edit_form.h"

// The form is kept as a plain pointer and used without a null test in the handlers, so it has to
// be valid for as long as events can arrive.
ShpEditPicture::ShpEditPicture(Mdl_EditForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("EditPicture"));
    // Without tracking, Qt sends moves only while a button is held; pictureMouseMove is to get the
    // others too.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before paintEvent, so paintPicture has to cover the whole
    // size it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ShpEditPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    form_->paintPicture(p, size());
}

void ShpEditPicture::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    form_->pictureMousePress(e->button(), e->modifiers(), e->position());
}

void ShpEditPicture::mouseMoveEvent(QMouseEvent* e) { form_->pictureMouseMove(e->buttons(), e->position()); }

void ShpEditPicture::mouseReleaseEvent(QMouseEvent* e) { form_->pictureMouseRelease(e->button(), e->position()); }

// Qt sends this event in place of the second press, and the base handler, which would treat it as
// a press, is not called. The form therefore gets one pictureMousePress per double click.
void ShpEditPicture::mouseDoubleClickEvent(QMouseEvent*) { form_->pictureDoubleClick(); }

void ShpEditPicture::keyPressEvent(QKeyEvent* e) {
    // A key the form does not take goes to the base class, which lets it travel on to the parent
    // widget.
    if (!form_->pictureKey(e->key(), e->modifiers())) QWidget::keyPressEvent(e);
}

void ShpEditPicture::focusInEvent(QFocusEvent* e) {
    form_->pictureFocus(true);
    QWidget::focusInEvent(e);
}

void ShpEditPicture::focusOutEvent(QFocusEvent* e) {
    form_->pictureFocus(false);
    QWidget::focusOutEvent(e);
}

namespace {

// A small outline of three points with marks, the editor's own picture.
void Outline(QPainter& p, const QColor& ink) {
    // Draw repeats these three points when it puts crosses on them for AllSelect and UnAllSelect;
    // change both together.
    p.setPen(QPen(ink, 1.2));
    p.drawPolyline(QPolygonF{{3, 16}, {8, 5}, {17, 9}});
}

void Cross(QPainter& p, QPointF c, double r, const QColor& ink) {
    p.setPen(QPen(ink, 1.6));
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& ink) {
    p.setPen(QPen(ink, 1.4));
    p.drawLine(from, to);
    // The lower bound of 1 keeps the division valid when both ends coincide.
    const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    // The direction turned by a quarter. Each head stroke runs 4 back and 3 sideways from the tip,
    // so it is 5 pixels long.
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 4 + n * 3);
    p.drawLine(to, to - d * 4 - n * 3);
}

// An unknown key draws nothing and leaves the icon transparent. The helpers leave their pen on the
// painter, so a branch sets its own again before it draws further strokes.
void Draw(QPainter& p, const QString& key) {
    const QColor ink(30, 30, 30), red(210, 40, 40), blue(60, 120, 210);
    if (key == QLatin1String("Undo")) {
        p.setPen(QPen(ink, 1.6));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
        // starts at the top and sweeps 200 degrees clockwise.
        p.drawArc(QRectF(5, 5, 11, 10), 90 * 16, -200 * 16);
        Arrow(p, QPointF(11, 5), QPointF(5, 7), ink);
    } else if (key == QLatin1String("AddMode")) {
        Outline(p, ink);
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(13, 14), QPointF(19, 14));
        p.drawLine(QPointF(16, 11), QPointF(16, 17));
    } else if (key == QLatin1String("SelMode")) {
        Outline(p, ink);
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF{{10, 8}, {10, 19}, {13, 16}, {16, 19}, {17, 18}, {14, 15}, {18, 14}});
    } else if (key == QLatin1String("AllSelect") || key == QLatin1String("UnAllSelect")) {
        Outline(p, ink);
        const QColor c = key == QLatin1String("AllSelect") ? red : ink;
        for (QPointF pt : {QPointF(3, 16), QPointF(8, 5), QPointF(17, 9)}) Cross(p, pt, 2, c);
    } else if (key == QLatin1String("mirrorCopy")) {
        p.setPen(QPen(blue, 1, Qt::DashLine));
        p.drawLine(QPointF(2, 10), QPointF(18, 10));
        p.setPen(QPen(ink, 1.4));
        p.drawPolyline(QPolygonF{{3, 10}, {7, 3}, {13, 4}, {17, 10}});
        p.setPen(QPen(red, 1.4));
        p.drawPolyline(QPolygonF{{3, 10}, {7, 17}, {13, 16}, {17, 10}});
    } else if (key == QLatin1String("rotate")) {
        p.setPen(QPen(ink, 1.6));
        // Runs from 30 to 300 degrees; the arrow tip sits near the start point, about (16, 6.5).
        p.drawArc(QRectF(3, 3, 14, 14), 30 * 16, 270 * 16);
        Arrow(p, QPointF(12, 4), QPointF(16, 7), ink);
        p.setBrush(red);
        p.drawEllipse(QPointF(10, 10), 1.5, 1.5);
    } else if (key == QLatin1String("Reverse")) {
        p.setPen(QPen(ink, 1.4));
        p.drawPolyline(QPolygonF{{2, 12}, {10, 4}, {18, 12}});
        p.setPen(QPen(red, 1.4));
        p.drawPolyline(QPolygonF{{2, 12}, {10, 18}, {18, 12}});
    } else if (key == QLatin1String("Delete")) {
        Outline(p, ink);
        Cross(p, QPointF(14, 14), 4, red);
    } else if (key == QLatin1String("SmoothOn") || key == QLatin1String("SmoothOff")) {
        p.setPen(QPen(ink, 1.4));
        if (key == QLatin1String("SmoothOn")) {
            QPainterPath path(QPointF(2, 16));
            path.cubicTo(QPointF(6, 2), QPointF(14, 2), QPointF(18, 16));
            p.drawPath(path);
            p.drawEllipse(QPointF(10, 5.5), 2.5, 2.5);
        } else {
            p.drawPolyline(QPolygonF{{2, 16}, {10, 4}, {18, 16}});
            Cross(p, QPointF(10, 4), 2.5, ink);
        }
    } else if (key == QLatin1String("SnapGrid")) {
        p.setPen(QPen(QColor(150, 150, 150), 1));
        // Gives lines at 3, 10 and 17 in both directions, so the red cross lies on the middle
        // crossing.
        for (int i = 3; i <= 17; i += 7) {
            p.drawLine(QPointF(i, 1), QPointF(i, 19));
            p.drawLine(QPointF(1, i), QPointF(19, i));
        }
        Cross(p, QPointF(10, 10), 2.5, red);
    } else if (key == QLatin1String("Magni") || key == QLatin1String("Reduce")) {
        p.setPen(QPen(ink, 1.6));
        p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
        p.drawLine(QPointF(12, 12), QPointF(18, 18));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        if (key == QLatin1String("Magni")) p.drawLine(QPointF(8, 5), QPointF(8, 11));
    } else if (key == QLatin1String("ViewAll")) {
        p.setPen(QPen(ink, 1.4));
        p.drawRect(QRectF(2, 2, 16, 16));
        Outline(p, blue);
    } else if (key == QLatin1String("ArrangeLine")) {
        p.setPen(QPen(ink, 1.2));
        p.drawLine(QPointF(2, 16), QPointF(18, 4));
        // Steps of (4, -3) lead from (2, 16) to (18, 4), exactly along the line.
        for (int i = 0; i <= 4; ++i) Cross(p, QPointF(2 + 4 * i, 16 - 3 * i), 1.5, red);
    } else if (key == QLatin1String("ArrangeArc")) {
        p.setPen(QPen(ink, 1.2));
        // The rectangle reaches below the pixmap, but only the upper half of the ellipse is drawn,
        // between y 4 and 16.
        p.drawArc(QRectF(2, 4, 16, 24), 0, 180 * 16);
        for (int i = 0; i <= 4; ++i) {
            const double a = M_PI * i / 4;
            Cross(p, QPointF(10 + 8 * std::cos(a), 16 - 12 * std::sin(a)), 1.5, red);
        }
    }
}

}  // namespace

QIcon Shp_ToolIcon(const QString& key) {
    QPixmap pm(20, 20);
    // A new pixmap has undefined contents until it is filled.
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        Draw(p, key);
    }
    // The disabled form is the toolkit's greyed rendering of the same picture.
    return QIcon(pm);
}
