// The node pictures of the hierarchy window, drawn as small pictograms:
// parts as boxes (filled when they hold something, framed in the colour of
// the shown level or the current part when marked), models as stacked
// boxes, information entries as tags, shapes by their kind, lights, views
// and walk paths by their own signs.
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "hierarchy/lev_window_form.h"
#include "hierarchy/tre_tree.h"

namespace {

// The drawings use fixed coordinates for a 16 by 16 field, so a larger value would add empty space
// rather than scale them.
constexpr int kSize = 16;

// Draws the front face and three lines for the lid, shifted by (3, -3). The rectangle needs 3
// pixels free above and to the right: one from 2.5 to 12.5 across reaches 15.5. The outline uses
// the caller's pen.
void Box(QPainter& p, QRectF r, QColor fill) {
    p.setBrush(fill);
    p.drawRect(r);
    p.drawLine(r.topLeft(), r.topLeft() + QPointF(3, -3));
    p.drawLine(r.topRight(), r.topRight() + QPointF(3, -3));
    p.drawLine(r.topLeft() + QPointF(3, -3), r.topRight() + QPointF(3, -3));
}

// The frame is drawn with the caller's pen before the pen turns white for the letter. Pen and font
// stay changed, so this should be the last thing drawn.
void Tag(QPainter& p, QColor colour, const QString& letter) {
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(1.5, 2.5, 13, 11), Qt::AlignCenter, letter);
}

// A shape pictogram by kind: box, cylinder, cone, prism, sphere, ring, ...
void Shape(QPainter& p, int kind, bool current) {
    // Amber marks a current shape, blue any other.
    const QColor fill = current ? QColor(255, 200, 60) : QColor(120, 170, 230);
    p.setBrush(fill);
    // The remainder picks one of six forms: kind 8 gives 2, the cone, and the bar below then tells
    // it from kind 2.
    switch (kind % 6) {
    case 0: Box(p, QRectF(2.5, 5.5, 9, 8), fill); break;
    case 1:
        p.drawRect(QRectF(3.5, 4.5, 9, 8));
        // The two ellipses are centred on the upper and lower edge of the body, at 4.5 and 12.5,
        // and are drawn after it so that they cover those edges.
        p.drawEllipse(QRectF(3.5, 2.5, 9, 4));
        p.drawEllipse(QRectF(3.5, 10.5, 9, 4));
        break;
    case 2: {
        QPainterPath path;
        path.moveTo(8, 1.5);
        path.lineTo(13.5, 13.5);
        path.lineTo(2.5, 13.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case 3: {
        QPolygonF hex;
        // 1.047 is about a sixth of a full turn in radians, which puts six corners on a circle of
        // radius 6 around (8, 8), starting at (14, 8).
        for (int i = 0; i < 6; ++i) hex << QPointF(8 + 6 * std::cos(i * 1.047), 8 + 6 * std::sin(i * 1.047));
        p.drawPolygon(hex);
        break;
    }
    case 4: p.drawEllipse(QRectF(2.5, 2.5, 11, 11)); break;
    default:
        p.drawEllipse(QRectF(1.5, 4.5, 13, 8));
        // The hole is a white ellipse on top of the filled one, so it is not transparent.
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5.5, 7, 5, 3));
        break;
    }
    // Kinds past the sixth carry a bar, so that all twelve differ.
    if (kind >= 6) {
        p.setBrush(Qt::black);
        p.drawRect(QRectF(1, 14, 14, 1.5));
    }
}

QPixmap Draw(int image) {
    QPixmap pm(kSize, kSize);
    // A new pixmap has undefined content, so it is cleared before anything is painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    switch (image) {
    case kImgRoot: Box(p, QRectF(1.5, 4.5, 11, 10), QColor(90, 90, 90)); break;
    case kImgPartsLeaf: Box(p, QRectF(2.5, 5.5, 10, 9), Qt::white); break;
    case kImgParts: Box(p, QRectF(2.5, 5.5, 10, 9), QColor(240, 200, 120)); break;
    case kImgModel:
        // The rear box goes first, so that the front one overlaps it.
        Box(p, QRectF(5.5, 3.5, 8, 7), QColor(160, 220, 160));
        Box(p, QRectF(1.5, 7.5, 8, 7), QColor(120, 200, 120));
        break;
    case kImgLevelLeaf:
    case kImgLevel:
    case kImgCurrentLeaf:
    case kImgCurrent: {
        // The four marked part pictures differ in two ways: blue frame for the level, red for the
        // current part; tan when the part holds something, white when not. kImgCurrentLeaf is thus
        // red and white. The pen is set before Box, which draws with it.
        const bool level = image == kImgLevelLeaf || image == kImgLevel;
        const bool full = image == kImgLevel || image == kImgCurrent;
        p.setPen(QPen(level ? QColor(0, 120, 255) : QColor(230, 40, 40), 2));
        Box(p, QRectF(2.5, 5.5, 10, 9), full ? QColor(240, 200, 120) : Qt::white);
        break;
    }
    case kImgPlacement: Tag(p, QColor(90, 130, 90), QStringLiteral("D")); break;
    case kImgSensors: Tag(p, QColor(170, 90, 170), QStringLiteral("S")); break;
    case kImgRoutes: Tag(p, QColor(90, 90, 170), QStringLiteral("R")); break;
    case kImgAttribute: Tag(p, QColor(120, 120, 60), QStringLiteral("A")); break;
    case kImgAction: Tag(p, QColor(200, 100, 40), QStringLiteral("M")); break;
    case kImgAnchor: Tag(p, QColor(40, 110, 200), QStringLiteral("@")); break;
    case kImgInline: Tag(p, QColor(40, 160, 160), QStringLiteral("I")); break;
    case kImgLinkFiles: Tag(p, QColor(110, 110, 110), QStringLiteral("L")); break;
    case kImgTexture:
        // Sixteen tiles of 3 pixels fill the field from 2 to 14; an odd x + y gives the dark
        // colour, so neighbours differ.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                p.fillRect(QRectF(2 + x * 3, 2 + y * 3, 3, 3), (x + y) % 2 ? QColor(200, 120, 60) : QColor(250, 230, 180));
        break;
    case kImgColour:
        p.setBrush(QColor(220, 60, 60));
        p.drawEllipse(QRectF(1.5, 1.5, 8, 8));
        p.setBrush(QColor(60, 180, 60));
        p.drawEllipse(QRectF(6.5, 1.5, 8, 8));
        p.setBrush(QColor(60, 90, 220));
        p.drawEllipse(QRectF(4, 6.5, 8, 8));
        break;
    case kImgView:
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(6, 6, 4, 4));
        break;
    case kImgWalkPath:
        p.setBrush(QColor(120, 80, 40));
        p.drawEllipse(QRectF(2, 8, 4, 6));
        p.drawEllipse(QRectF(9, 2, 4, 6));
        break;
    default:
        // Shapes take twelve consecutive numbers in each of two ranges, and the offset is the
        // kind: kImgShape + 7 is a cylinder with a bar. Lights take three, and a number outside
        // these ranges gets a plain grey square.
        if (image >= kImgShape && image < kImgShape + 12) {
            Shape(p, image - kImgShape, false);
        } else if (image >= kImgCurrentShape && image < kImgCurrentShape + 12) {
            Shape(p, image - kImgCurrentShape, true);
        } else if (image >= kImgLight && image <= kImgLight + 2) {
            p.setBrush(QColor(255, 230, 80));
            p.drawEllipse(QRectF(3.5, 1.5, 9, 9));
            p.setBrush(QColor(150, 150, 150));
            p.drawRect(QRectF(5.5, 10.5, 5, 4));
            // The second light picture has a ray on the left, the third one on both sides.
            if (image > kImgLight) {
                p.setPen(QPen(QColor(200, 120, 0), 1.5));
                p.drawLine(QPointF(1, 6), QPointF(3, 6));
                if (image == kImgLight + 2) p.drawLine(QPointF(13, 6), QPointF(15, 6));
            }
        } else {
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(3.5, 3.5, 9, 9));
        }
        break;
    }
    return pm;
}

}  // namespace

// Draws the picture anew on each call; nothing is cached here.
QIcon Lev_WindowForm::picture(int image) { return QIcon(Draw(image)); }
