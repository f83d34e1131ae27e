/*
 * Paints the drag pointers in code: the file name passed in only selects a pictogram, and no icon
 * file is opened. SetDragPointers hands each name to DragPicture, which reads the kind and the
 * plus mark from it, then has the helpers paint on one transparent pixmap. They share a painter,
 * so each sets the pen and brush it needs.
 */
#include "platform/drag_pictures.h"

#include <QDrag>
#include <QFileInfo>
#include <QPainter>
#include <QPolygonF>

namespace Plt {

namespace {

enum class Load { None, Parts, Image, Colour };

// The arrow of the pointer, its tip (the hot spot) at the top left.
void Arrow(QPainter& p) {
    const QPolygonF arrow{{0.5, 0.5}, {0.5, 17}, {4.5, 13}, {7.5, 20}, {10, 19}, {7, 12.5}, {12.5, 12.5}};
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
}

// A box seen from a corner: a piece of furniture or a building part.
void PartsPictogram(QPainter& p) {
    // The depth is a shift of 5 right and 5 up, so (13, 18) becomes (18, 13). The three faces
    // share corners and must be changed together.
    const QPolygonF front{{13, 18}, {24, 18}, {24, 30}, {13, 30}};
    const QPolygonF top{{13, 18}, {18, 13}, {29, 13}, {24, 18}};
    const QPolygonF side{{24, 18}, {29, 13}, {29, 25}, {24, 30}};
    p.setPen(QPen(QColor(0, 0, 96), 1));
    p.setBrush(QColor(90, 150, 220));
    p.drawPolygon(front);
    p.setBrush(QColor(170, 205, 240));
    p.drawPolygon(top);
    p.setBrush(QColor(50, 100, 170));
    p.drawPolygon(side);
}

// A checkered picture.
void ImagePictogram(QPainter& p) {
    const QRect frame(13, 14, 16, 16);
    p.fillRect(frame, Qt::white);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if ((x + y) % 2 == 0) p.fillRect(frame.left() + x * 4, frame.top() + y * 4, 4, 4, QColor(200, 90, 50));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // An outline ends one pixel past the rectangle's width, so 15 by 15 keeps its far edges at 28
    // and 29, inside the frame.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
}

// Three drops of paint.
void ColourPictogram(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(220, 40, 40));
    p.drawEllipse(QPointF(17, 19), 4.5, 4.5);
    p.setBrush(QColor(40, 170, 40));
    p.drawEllipse(QPointF(26, 19), 4.5, 4.5);
    p.setBrush(QColor(40, 80, 220));
    p.drawEllipse(QPointF(21.5, 27), 4.5, 4.5);
}

// The mark of a place that takes the drop.
void Plus(QPainter& p) {
    const QRect box(21, 1, 10, 10);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(box);
    p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
    p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
}

}  // namespace

QPixmap DragPicture(const QString& file) {
    QString base = file;
    // QFileInfo splits at '/' here, so a name like "x\DragBMP2.ico" would otherwise keep its
    // folder. It gives "dragbmp2", then "dragbmp" with the plus.
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = QFileInfo(base).completeBaseName().toLower();
    const bool over = base.endsWith(QLatin1Char('2'));
    if (over) base.chop(1);
    const Load load = base == QLatin1String("dragqvm")   ? Load::Parts
                      : base == QLatin1String("dragbmp") ? Load::Image
                      : base == QLatin1String("dragcol") ? Load::Colour
                                                         : Load::None;
    if (load == Load::None) return {};
    QPixmap pm(kDragPictureSize, kDragPictureSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (load) {
    case Load::Parts: PartsPictogram(p); break;
    case Load::Image: ImagePictogram(p); break;
    // Only Colour reaches this, as None has already returned.
    default: ColourPictogram(p); break;
    }
    Arrow(p);
    if (over) Plus(p);
    return pm;
}

void SetDragPointers(QDrag* drag, const QString& outside, const QString& over) {
    // An unknown name gives a null pixmap, which leaves Qt's own cursor for that action.
    drag->setDragCursor(DragPicture(outside), Qt::IgnoreAction);
    drag->setDragCursor(DragPicture(over), Qt::CopyAction);
    drag->setDragCursor(DragPicture(over), Qt::MoveAction);
}

}  // namespace Plt
