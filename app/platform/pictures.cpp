/*
 * Turns a picture's file name into a pixmap, an icon or a mouse pointer, drawing the pictogram
 * with QPainter instead of reading a file. The name is cut down to its lower-case base and looked
 * up in one table, which gives the pictogram and whether this is its enabled form. Finished
 * pixmaps go into Qt's QPixmapCache, so icons, pointers and plain pictures that want the same form
 * share one drawing. An icon keeps the pictogram's name as well, and asks for the disabled form
 * only when that is shown. The table and the drawing chain are tied by these names alone: one
 * without a branch gives a blank picture.
 */
#include "platform/pictures.h"

#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace Plt {

namespace {

// One table entry. The pointers refer to string literals, so an entry can be copied into the hash
// without owning anything. Several files may share a drawing, as camerdrg does with the tool
// picture drag.
struct PictureName {
    const char* file;     // base file name, lower case
    const char* drawing;  // pictogram
    bool enabled;
};

// Tool-button pictures come as "name" and "named"; the others as listed.
const char* const kToolDrawings[] = {
    "new", "open", "save", "print", "zoomin", "zoomout", "allviw2", "adjgrid", "grid", "shade",
    "texture", "persv", "twoviw", "allviw", "select", "desel", "undo", "scrol", "drag", "horzv",
    "vertv", "move", "look", "rotate", "measure", "cmrload", "cmrsave", "selall", "smtrnsp", "selpart",
    "floor", "wall", "roof", "sphere", "cube", "cylindr", "pole", "ring", "revolve", "pull",
    "sweep", "wallhol"};

// Files whose two forms are not told apart by an added d: playdef and playdsl both lead to play,
// the first enabled, the second disabled. The recording buttons have a third form, recsel, with a
// drawing of its own.
const PictureName kOtherNames[] = {
    {"spnupdf", "spnup", true},     {"spnupds", "spnup", false},   {"spndwndf", "spndwn", true},
    {"spndwnds", "spndwn", false},  {"playdef", "play", true},     {"playdsl", "play", false},
    {"stopdef", "stop", true},      {"stopdsl", "stop", false},    {"fwddef", "fwd", true},
    {"fwddsl", "fwd", false},       {"backdef", "back", true},     {"backdsl", "back", false},
    {"recdef", "rec", true},        {"recsel", "recon", true},     {"recdsl", "rec", false},
    {"fastdef", "fast", true},      {"fastdsl", "fast", false},    {"slowdef", "slow", true},
    {"slowdsl", "slow", false},     {"camera1", "camera", true},   {"walk", "walk", true},
    {"null", "null", true},         {"parts_m", "parts", true},    {"polygon", "polygon", true},
    {"camerdrg", "drag", true},     {"zoom", "zoom", true},        {"rotate3", "rotate3", true},
    {"scroll", "scrol", true},      {"bank", "bank", true},
};

// Builds the table on the first call and keeps it until the program ends, so iterators taken from
// one call can be compared with the end from another. Nothing may change it afterwards.
const QHash<QString, PictureName>& Names() {
    static const QHash<QString, PictureName> table = [] {
        QHash<QString, PictureName> t;
        for (const char* d : kToolDrawings) {
            // Each tool name goes in twice: save as the enabled form, saved as the disabled form
            // of the same drawing.
            t.insert(QString::fromLatin1(d), {d, d, true});
            t.insert(QString::fromLatin1(d) + QLatin1Char('d'), {d, d, false});
        }
        // insert() replaces an entry with an equal key, so a name added to the list that equals a
        // tool name, with or without its d, would take that tool's place.
        for (const PictureName& n : kOtherNames) t.insert(QString::fromLatin1(n.file), n);
        return t;
    }();
    return table;
}

// The key used for every lookup. Backslashes become slashes first, because QFileInfo does not take
// them for separators on Unix: "Pics\Save.BMP" gives "save". Only the last suffix is dropped, so
// "a.b.bmp" gives "a.b".
QString BaseOf(const QString& file) {
    QString name = file;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(name).completeBaseName().toLower();
}

// Colours of one form: ink for outlines, fill and accent for surfaces.
struct Inks {
    QColor ink, fill, accent, paper;
};

// Draws the shaft, then two barbs of length 4 at `to`. The line l runs from the tip back to the
// start, so turning it 35 degrees either way gives barbs that lean back along the shaft. From
// (10,10) to (10,2) they end near (7.7,5.3) and (12.3,5.3).
void Arrow(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    QLineF l(to, from);
    QLineF a = l;
    a.setLength(4);
    a.setAngle(l.angle() + 35);
    p.drawLine(a);
    a.setAngle(l.angle() - 35);
    p.drawLine(a);
}

void Magnifier(QPainter& p, const Inks& k, bool plus) {
    p.setBrush(k.paper);
    p.drawEllipse(QRectF(2, 2, 11, 11));
    p.setPen(QPen(k.ink, 2.5));
    p.drawLine(QPointF(11.5, 11.5), QPointF(17.5, 17.5));
    p.setPen(QPen(k.ink, 1.5));
    p.drawLine(QPointF(5, 7.5), QPointF(10, 7.5));
    if (plus) p.drawLine(QPointF(7.5, 5), QPointF(7.5, 10));
}

// Outlines use the pen the caller has set, and only the brush is changed. Callers that add a mark
// in another colour therefore set their pen after this call.
void Camera(QPainter& p, const Inks& k) {
    p.setBrush(k.fill);
    p.drawRect(QRectF(2, 6, 12, 9));
    QPolygonF lens{{14, 8.5}, {18, 6}, {18, 15}, {14, 12.5}};
    p.drawPolygon(lens);
    p.setBrush(k.paper);
    p.drawEllipse(QRectF(5, 8, 5, 5));
}

// The front face is a square of 10 units; the edges that run back go 4 right and 4 up, so its
// corner (13,7) meets (17,3). The three faces share their corners and must be moved together.
void Cube(QPainter& p, const Inks& k) {
    QPolygonF front{{3, 7}, {13, 7}, {13, 17}, {3, 17}};
    QPolygonF top{{3, 7}, {7, 3}, {17, 3}, {13, 7}};
    QPolygonF side{{13, 7}, {17, 3}, {17, 13}, {13, 17}};
    p.setBrush(k.fill);
    p.drawPolygon(front);
    p.setBrush(k.paper);
    p.drawPolygon(top);
    p.setBrush(k.accent);
    p.drawPolygon(side);
}

// Style 0 shows all three sheets alike, style 1 gives the outer two a dotted outline, and style 2
// leaves them out.
void Layers(QPainter& p, const Inks& k, int style) {
    // Three stacked sheets; the middle one is the shown level.
    for (int i = 0; i < 3; ++i) {
        // Each sheet lies 4 units above the one before: i = 0 spans y 9 to 17, i = 2 spans 1 to 9.
        // Going from the bottom up lets a higher sheet cover the one below.
        QPolygonF sheet{{2, 13.0 - i * 4}, {10, 9.0 - i * 4}, {18, 13.0 - i * 4}, {10, 17.0 - i * 4}};
        bool shown = i == 1 || style == 0;
        if (!shown && style == 2) continue;
        QPen pen(k.ink, 1);
        if (!shown) pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(shown ? k.fill : Qt::NoBrush);
        p.drawPolygon(sheet);
    }
}

// Draws one pictogram in units of the 20-pixel picture. Pen and brush are set afresh here, so a
// branch may leave them in any state. Within a branch the order counts, since later shapes cover
// earlier ones. A name that no branch knows draws nothing and raises no error.
void Draw(QPainter& p, const QString& d, const Inks& k) {
    p.setPen(QPen(k.ink, 1.2));
    p.setBrush(Qt::NoBrush);
    if (d == "new") {
        QPolygonF page{{4, 2}, {12, 2}, {16, 6}, {16, 18}, {4, 18}};
        p.setBrush(k.paper);
        p.drawPolygon(page);
        p.drawPolyline(QPolygonF{{12, 2}, {12, 6}, {16, 6}});
        p.setPen(QPen(k.accent, 1.5));
        p.drawLine(QPointF(14, 11), QPointF(14, 17));
        p.drawLine(QPointF(11, 14), QPointF(17, 14));
    } else if (d == "open") {
        p.setBrush(k.fill);
        p.drawPolygon(QPolygonF{{2, 5}, {7, 5}, {9, 7}, {16, 7}, {16, 17}, {2, 17}});
        p.setBrush(k.paper);
        p.drawPolygon(QPolygonF{{4, 10}, {19, 10}, {16, 17}, {2, 17}});
    } else if (d == "save") {
        p.setBrush(k.accent);
        p.drawPolygon(QPolygonF{{2, 2}, {16, 2}, {18, 4}, {18, 18}, {2, 18}});
        p.setBrush(k.paper);
        p.drawRect(QRectF(5, 2, 10, 6));
        p.drawRect(QRectF(5, 11, 10, 7));
    } else if (d == "print") {
        p.setBrush(k.paper);
        p.drawRect(QRectF(5, 2, 10, 6));
        p.setBrush(k.fill);
        p.drawRect(QRectF(2, 8, 16, 7));
        p.setBrush(k.paper);
        p.drawRect(QRectF(5, 13, 10, 5));
    } else if (d == "zoomin" || d == "zoomout") {
        Magnifier(p, k, d == "zoomin");
    } else if (d == "allviw2") {
        p.drawRect(QRectF(6, 6, 8, 8));
        Arrow(p, {6, 6}, {2, 2});
        Arrow(p, {14, 6}, {18, 2});
        Arrow(p, {6, 14}, {2, 18});
        Arrow(p, {14, 14}, {18, 18});
    } else if (d == "grid" || d == "adjgrid") {
        p.setPen(QPen(k.ink, 1));
        // i takes the values 3, 10 and 17, which gives three lines each way. The middle ones cross
        // at (10,10), where adjgrid puts its dot.
        for (int i = 3; i <= 17; i += 7) {
            p.drawLine(QPointF(i, 2), QPointF(i, 18));
            p.drawLine(QPointF(2, i), QPointF(18, i));
        }
        if (d == "adjgrid") {
            p.setBrush(k.accent);
            p.setPen(QPen(k.accent, 1));
            p.drawEllipse(QPointF(10, 10), 3, 3);
        }
    } else if (d == "shade") {
        // The gradient's centre lies up and left of the disc's own centre (10,10), so the ball
        // looks lit from that side. The sphere below uses the same trick with another colour.
        QRadialGradient g(QPointF(7, 7), 10);
        g.setColorAt(0, k.paper);
        g.setColorAt(1, k.accent);
        p.setBrush(g);
        p.drawEllipse(QRectF(2, 2, 16, 16));
    } else if (d == "texture") {
        // Sixteen squares of 4 units fill the area from 2 to 18; an even x + y takes the accent
        // colour, so the corner square does. The frame comes after them and keeps the empty brush
        // set at the top, otherwise it would cover the pattern.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) p.fillRect(QRectF(2 + x * 4, 2 + y * 4, 4, 4), (x + y) % 2 ? k.paper : k.accent);
        p.drawRect(QRectF(2, 2, 16, 16));
    } else if (d == "persv") {
        p.setBrush(k.paper);
        p.drawRect(QRectF(1, 1, 18, 18));
        p.drawPolygon(QPolygonF{{4, 15}, {16, 15}, {12, 7}, {8, 7}});
    } else if (d == "twoviw" || d == "allviw") {
        p.setBrush(k.paper);
        p.drawRect(QRectF(1, 2, 18, 16));
        p.drawLine(QPointF(10, 2), QPointF(10, 18));
        if (d == "allviw") p.drawLine(QPointF(1, 10), QPointF(19, 10));
    } else if (d == "select" || d == "desel") {
        p.setBrush(k.paper);
        p.drawPolygon(QPolygonF{{4, 2}, {4, 16}, {8, 12}, {11, 18}, {13, 17}, {10, 11}, {15, 11}});
        if (d == "desel") {
            p.setPen(QPen(k.accent, 2));
            p.drawLine(QPointF(12, 3), QPointF(18, 9));
            p.drawLine(QPointF(18, 3), QPointF(12, 9));
        }
    } else if (d == "undo") {
        p.setPen(QPen(k.ink, 2));
        // QPainter counts arc angles in sixteenths of a degree, counter-clockwise from three
        // o'clock. This arc starts at the top (90) and, with its negative span, runs 240 degrees
        // clockwise; the arrow head sits at its starting end.
        p.drawArc(QRectF(4, 4, 13, 12), 90 * 16, -240 * 16);
        p.setBrush(k.ink);
        p.drawPolygon(QPolygonF{{3, 5}, {9, 2}, {9, 8}});
    } else if (d == "scrol") {
        Arrow(p, {10, 10}, {10, 2});
        Arrow(p, {10, 10}, {10, 18});
        Arrow(p, {10, 10}, {2, 10});
        Arrow(p, {10, 10}, {18, 10});
    } else if (d == "drag") {
        Camera(p, k);
        p.setPen(QPen(k.accent, 1.5));
        Arrow(p, {2, 19}, {10, 19});
    } else if (d == "horzv") {
        p.setPen(QPen(k.ink, 1.5));
        Arrow(p, {10, 10}, {2, 10});
        Arrow(p, {10, 10}, {18, 10});
    } else if (d == "vertv") {
        p.setPen(QPen(k.ink, 1.5));
        Arrow(p, {10, 10}, {10, 2});
        Arrow(p, {10, 10}, {10, 18});
    } else if (d == "move") {
        p.setBrush(k.fill);
        p.drawPolygon(QPolygonF{{10, 2}, {16, 9}, {12, 9}, {13, 18}, {7, 18}, {8, 9}, {4, 9}});
    } else if (d == "look") {
        QPainterPath eye;
        eye.moveTo(2, 10);
        eye.quadTo(10, 2, 18, 10);
        eye.quadTo(10, 18, 2, 10);
        p.setBrush(k.paper);
        p.drawPath(eye);
        p.setBrush(k.ink);
        p.drawEllipse(QPointF(10, 10), 3, 3);
    } else if (d == "rotate" || d == "rotate3") {
        p.setPen(QPen(k.ink, 1.5));
        // From 200 degrees on through 300 more, to 500, which is 140 again. The gap of 60 degrees
        // is on the left, where the arrow head stands.
        p.drawArc(QRectF(3, 5, 14, 10), 200 * 16, 300 * 16);
        p.setBrush(k.ink);
        p.drawPolygon(QPolygonF{{3, 7}, {7, 11}, {2, 12}});
        if (d == "rotate3") {
            p.setBrush(k.accent);
            p.drawEllipse(QPointF(10, 10), 2, 2);
        }
    } else if (d == "bank") {
        // A tilted horizon under a turning arrow.
        p.setBrush(k.fill);
        p.drawPolygon(QPolygonF{{2, 15}, {18, 9}, {18, 18}, {2, 18}});
        p.setPen(QPen(k.ink, 1.5));
        p.drawArc(QRectF(4, 2, 12, 10), 20 * 16, 140 * 16);
        p.setBrush(k.ink);
        p.drawPolygon(QPolygonF{{14, 2}, {17, 6}, {12, 6}});
    } else if (d == "measure") {
        p.setBrush(k.accent);
        p.drawRect(QRectF(1, 7, 18, 6));
        // Marks stand at x = 3, 6, 9, 12, 15 and 18. Odd ones reach down to y 10 and even ones to
        // 9, so long and short marks alternate.
        for (int x = 3; x < 19; x += 3) p.drawLine(QPointF(x, 7), QPointF(x, x % 2 ? 10 : 9));
    } else if (d == "cmrload" || d == "cmrsave") {
        Camera(p, k);
        p.setPen(QPen(k.accent, 1.5));
        if (d == "cmrload")
            Arrow(p, {10, 1}, {10, 7});
        else {
            p.drawLine(QPointF(15, 1), QPointF(15, 6));
            p.drawLine(QPointF(12.5, 3.5), QPointF(17.5, 3.5));
        }
    } else if (d == "selall" || d == "smtrnsp" || d == "selpart") {
        Layers(p, k, d == "selall" ? 0 : d == "smtrnsp" ? 1 : 2);
    } else if (d == "floor") {
        p.setBrush(k.fill);
        p.drawPolygon(QPolygonF{{2, 13}, {7, 8}, {18, 8}, {13, 13}});
        p.drawPolygon(QPolygonF{{2, 13}, {13, 13}, {13, 15}, {2, 15}});
    } else if (d == "wall" || d == "wallhol") {
        p.setBrush(k.accent);
        p.drawRect(QRectF(2, 4, 16, 13));
        p.setPen(QPen(k.paper, 1));
        // Joints at y = 8, 12 and 16. They are drawn before the hole of wallhol, whose paper brush
        // then covers the part of the joints inside it.
        for (int y = 8; y < 17; y += 4) p.drawLine(QPointF(2, y), QPointF(18, y));
        if (d == "wallhol") {
            p.setPen(QPen(k.ink, 1));
            p.setBrush(k.paper);
            p.drawRect(QRectF(7, 7, 6, 6));
        }
    } else if (d == "roof") {
        p.setBrush(k.accent);
        p.drawPolygon(QPolygonF{{1, 13}, {10, 4}, {19, 13}});
        p.setBrush(k.paper);
        p.drawRect(QRectF(4, 13, 12, 5));
    } else if (d == "sphere") {
        QRadialGradient g(QPointF(7, 7), 10);
        g.setColorAt(0, k.paper);
        g.setColorAt(1, k.fill);
        p.setBrush(g);
        p.drawEllipse(QRectF(2, 2, 16, 16));
    } else if (d == "cube") {
        Cube(p, k);
    } else if (d == "cylindr") {
        p.setBrush(k.fill);
        p.drawRect(QRectF(4, 5, 12, 11));
        p.drawEllipse(QRectF(4, 13, 12, 5));
        p.setPen(Qt::NoPen);
        // Covers the upper arc of the bottom ellipse, which would otherwise cross the body. The
        // side lines at x 4 and 16 are 1.2 wide and reach 0.6 inwards, so a patch from 4.6 to 15.4
        // without a pen leaves them whole.
        p.drawRect(QRectF(4.6, 6, 10.8, 10));
        p.setPen(QPen(k.ink, 1.2));
        p.setBrush(k.paper);
        p.drawEllipse(QRectF(4, 2, 12, 5));
    } else if (d == "pole") {
        p.setBrush(k.fill);
        p.drawPolygon(QPolygonF{{3, 7}, {10, 9}, {10, 18}, {3, 16}});
        p.setBrush(k.accent);
        p.drawPolygon(QPolygonF{{10, 9}, {17, 7}, {17, 16}, {10, 18}});
        p.setBrush(k.paper);
        p.drawPolygon(QPolygonF{{3, 7}, {10, 3}, {17, 7}, {10, 9}});
    } else if (d == "ring") {
        QPainterPath torus;
        torus.addEllipse(QRectF(1, 5, 18, 10));
        // A painter path fills by the odd-even rule unless told otherwise, so the inner ellipse
        // becomes a hole through which the background shows.
        torus.addEllipse(QRectF(6, 8, 8, 4));
        p.setBrush(k.fill);
        p.drawPath(torus);
    } else if (d == "revolve") {
        QPainterPath vase;
        vase.moveTo(6, 2);
        vase.cubicTo(3, 8, 9, 12, 5, 18);
        vase.lineTo(15, 18);
        vase.cubicTo(11, 12, 17, 8, 14, 2);
        vase.closeSubpath();
        p.setBrush(k.fill);
        p.drawPath(vase);
        p.setPen(QPen(k.accent, 1, Qt::DashLine));
        p.drawLine(QPointF(10, 1), QPointF(10, 19));
    } else if (d == "pull") {
        QPolygonF l{{2, 8}, {6, 8}, {6, 14}, {12, 14}, {12, 18}, {2, 18}};
        p.setBrush(k.fill);
        // The far copy of the outline, 6 right and 6 up, comes first, so that the near one covers
        // it. The lines drawn last join each corner to its copy, such as (2,8) to (8,2).
        p.drawPolygon(l.translated(6, -6));
        p.setBrush(k.paper);
        p.drawPolygon(l);
        for (const QPointF& c : l) p.drawLine(c, c + QPointF(6, -6));
    } else if (d == "sweep") {
        QPainterPath tube;
        tube.moveTo(3, 17);
        tube.cubicTo(3, 5, 17, 15, 17, 3);
        // The same curve is stroked twice, 6 wide in ink and then 3.5 wide in the fill colour.
        // What stays visible of the first stroke is an outline of 1.25 on each side.
        p.setPen(QPen(k.ink, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(tube);
        p.setPen(QPen(k.fill, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(tube);
    } else if (d == "spnup" || d == "spndwn") {
        p.setBrush(k.ink);
        if (d == "spnup")
            p.drawPolygon(QPolygonF{{5, 13}, {10, 6}, {15, 13}});
        else
            p.drawPolygon(QPolygonF{{5, 7}, {10, 14}, {15, 7}});
    } else if (d == "play") {
        p.setBrush(k.fill);
        p.drawPolygon(QPolygonF{{5, 3}, {17, 10}, {5, 17}});
    } else if (d == "stop") {
        p.setBrush(k.fill);
        p.drawRect(QRectF(4, 4, 12, 12));
    } else if (d == "fwd" || d == "back") {
        p.setBrush(k.fill);
        QPolygonF a{{2, 4}, {10, 10}, {2, 16}};
        QPolygonF b = a.translated(8, 0);
        if (d == "back") {
            // Maps x to 20 - x, a mirror about the middle of the picture: (2,4) goes to (18,4),
            // while the tip at (10,10) stays where it is.
            QTransform mirror(-1, 0, 0, 1, 20, 0);
            a = mirror.map(a);
            b = mirror.map(b);
        }
        p.drawPolygon(a);
        p.drawPolygon(b);
    } else if (d == "rec" || d == "recon") {
        p.setBrush(d == "recon" ? QColor(255, 40, 40) : k.accent);
        p.drawEllipse(QRectF(4, 4, 12, 12));
    } else if (d == "fast" || d == "slow") {
        p.setPen(QPen(k.ink, 2));
        p.drawPolyline(QPolygonF{{4, 4}, {10, 10}, {4, 16}});
        if (d == "fast") p.drawPolyline(QPolygonF{{10, 4}, {16, 10}, {10, 16}});
    } else if (d == "camera") {
        Camera(p, k);
    } else if (d == "walk") {
        p.setBrush(k.ink);
        p.drawEllipse(QPointF(11, 3), 2, 2);
        p.setPen(QPen(k.ink, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawPolyline(QPolygonF{{6, 10}, {9, 7}, {13, 8}, {15, 11}});
        p.drawPolyline(QPolygonF{{6, 18}, {9, 13}, {11, 7}});
        p.drawPolyline(QPolygonF{{9, 13}, {13, 15}, {14, 18}});
    } else if (d == "parts") {
        Cube(p, k);
        p.setBrush(k.accent);
        p.drawRect(QRectF(1, 12, 6, 6));
    } else if (d == "polygon") {
        p.setBrush(k.fill);
        p.drawPolygon(QPolygonF{{2, 14}, {6, 4}, {15, 3}, {18, 12}, {10, 17}});
    } else if (d == "zoom") {
        p.setPen(QPen(k.ink, 1.5));
        p.drawLine(QPointF(2, 10), QPointF(18, 3));
        p.drawLine(QPointF(2, 10), QPointF(18, 17));
        // The circle has its centre at (4,10) and radius 8. Only the 50 degrees around its
        // rightmost point (12,10) are drawn, between the two lines of the angle.
        p.drawArc(QRectF(-4, 2, 16, 16), -25 * 16, 50 * 16);
    }
}

QPixmap Render(const QString& drawing, bool enabled) {
    QPixmap pm(kPictureSize, kPictureSize);
    // A new QPixmap has undefined contents, so it must be cleared before anything is drawn, and
    // also for "null", which returns as it is.
    pm.fill(Qt::transparent);
    if (drawing == "null") return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (enabled) {
        Draw(p, drawing, Inks{QColor(30, 30, 30), QColor(90, 150, 220), QColor(200, 90, 50), QColor(250, 250, 245)});
    } else {
        // The usual disabled look: a white relief under a grey drawing.
        p.translate(1, 1);
        // With all four inks white this pass gives a plain silhouette, one pixel right and down.
        // The grey pass has to follow it at the old origin, so that only a rim at the lower right
        // stays white.
        Draw(p, drawing, Inks{Qt::white, Qt::white, Qt::white, Qt::white});
        p.translate(-1, -1);
        Draw(p, drawing, Inks{QColor(128, 128, 128), QColor(192, 192, 192), QColor(160, 160, 160), QColor(224, 224, 224)});
    }
    return pm;
}

}  // namespace

// Also true for "null", which is in the table although its picture is blank.
bool KnownPicture(const QString& file) { return Names().contains(BaseOf(file)); }

// A name that is not in the table counts as not disabled.
bool PictureIsDisabled(const QString& file) {
    auto it = Names().constFind(BaseOf(file));
    return it != Names().constEnd() && !it->enabled;
}

namespace {

// A pictogram in one of its forms, drawn once: a disabled button's picture
// ("saved.bmp") and the disabled form of the enabled one's icon are the same
// drawing.
QPixmap DrawnPicture(const QString& drawing, bool enabled) {
    // QPixmapCache serves the whole application, so the prefix keeps these keys apart from other
    // users' keys. It also parts the two forms: "vxpic:save" and "vxpic-off:save".
    const QString key = (enabled ? QStringLiteral("vxpic:") : QStringLiteral("vxpic-off:")) + drawing;
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    pm = Render(drawing, enabled);
    // The cache has a size limit and may drop a pixmap at any time. It is then drawn again at the
    // next request, so callers must not count on its staying there.
    QPixmapCache::insert(key, pm);
    return pm;
}

// A tool button's icon: its picture, and the disabled form of its
// pictogram, which is drawn when a disabled button first shows it (most
// buttons are never disabled while they show; the pictogram drawn twice
// over, relief and grey, costs twice the enabled one).
class PictureIconEngine : public QIconEngine {
public:
    PictureIconEngine(QPixmap picture, QString drawing) : picture_(std::move(picture)), drawing_(std::move(drawing)) {}

    // Only the Disabled mode changes the picture; Active and Selected show the same one as Normal.
    // An icon made from a disabled file such as "saved.bmp" therefore looks disabled in every
    // mode.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap pm = mode == QIcon::Disabled && !drawing_.isEmpty() ? DrawnPicture(drawing_, false) : picture_;
        // Like an icon of pixmaps: made smaller to fit, never larger.
        if (pm.width() > size.width() || pm.height() > size.height())
            pm = pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return pm;
    }
    // Must follow the same rule as pixmap(), since Qt lays out by this size: 16 by 16 asked gives
    // 16 by 16, 32 by 32 gives the picture's own 20 by 20.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QSize own = picture_.size();
        return own.width() > size.width() || own.height() > size.height() ? own.scaled(size, Qt::KeepAspectRatio)
                                                                           : own;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {picture_.size()}; }
    QIconEngine* clone() const override { return new PictureIconEngine(picture_, drawing_); }
    QString key() const override { return QStringLiteral("vxpicture"); }

private:
    QPixmap picture_;
    QString drawing_;  // empty: a name not drawn here, no disabled form
};

}  // namespace

// An unknown name shares the blank drawn for "null", so the caller gets a transparent pixmap of
// the usual size and a button keeps its layout.
QPixmap LoadPicture(const QString& file) {
    auto it = Names().constFind(BaseOf(file));
    return it == Names().constEnd() ? DrawnPicture(QStringLiteral("null"), true)
                                    : DrawnPicture(QString::fromLatin1(it->drawing), it->enabled);
}

// QIcon takes ownership of the engine. For an unknown name the drawing stays empty, which makes
// the engine show the blank picture in the disabled mode too.
QIcon LoadIcon(const QString& file) {
    auto it = Names().constFind(BaseOf(file));
    const QString drawing = it == Names().constEnd() ? QString() : QString::fromLatin1(it->drawing);
    return QIcon(new PictureIconEngine(LoadPicture(file), drawing));
}

namespace {

// Pointers that aim with a cross hair: the pictogram of their mode
// beside it. The cross lies `aim` pixels above and left of the hot spot
// (the middle of the 32-pixel picture), where the areas take the point.
struct CrossPointer {
    const char* file;
    const char* drawing;
    int aim;
};
// The drawings have to be names that LoadPicture finds as files in their enabled form, because
// DrawCrossPointer adds ".bmp" and looks them up that way.
const CrossPointer kCrossPointers[] = {
    {"dragwlhl", "wallhol", 12}, {"dragmesr", "measure", 10}, {"drgfloor", "floor", 10},
    {"drgwall", "wall", 10},     {"drgroof", "roof", 10},     {"drgspher", "sphere", 10},
    {"drgcube", "cube", 10},     {"drgcylin", "cylindr", 10}, {"drgpole", "pole", 10},
    {"drgring", "ring", 10},     {"drgrevol", "revolve", 10}, {"drgpull", "pull", 10},
    {"drgsweep", "sweep", 10},
};
constexpr int kPointerSize = 32;

QPixmap DrawCrossPointer(const CrossPointer& c) {
    QPixmap p(kPointerSize, kPointerSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    // With aim 10 this is 16 - 10 + 0.5 = 6.5, the middle of pixel 6; with aim 12 it is 4.5. The
    // arms are 4 long, so the larger aim still leaves the cross inside the picture.
    const QPointF aim(kPointerSize / 2.0 - c.aim + 0.5, kPointerSize / 2.0 - c.aim + 0.5);
    // White under black, so that the cross shows on dark and light scenes.
    for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 3.0}, std::pair{QColor(Qt::black), 1.0}}) {
        g.setPen(QPen(colour, width));
        g.drawLine(aim - QPointF(4, 0), aim + QPointF(4, 0));
        g.drawLine(aim - QPointF(0, 4), aim + QPointF(0, 4));
    }
    // The pictogram takes the lower right corner, from pixel 12 on. With aim 10 the arms of the
    // cross end at 10.5, short of it.
    g.drawPixmap(QPointF(kPointerSize - kPictureSize, kPointerSize - kPictureSize),
                 LoadPicture(QString::fromLatin1(c.drawing) + QStringLiteral(".bmp")));
    return p;
}

}  // namespace

// The order of the tests matters. "select.cur" must be caught first, because "select" is also a
// pictogram, and by the whole file name, because the base has lost its suffix. The cross pointers
// come next, since their names are not in the picture table and would end as the arrow.
QCursor LoadPointer(const QString& file) {
    const QString base = BaseOf(file);
    // The walk-through's pointer over an object that acts when clicked.
    if (base == QLatin1String("select") && file.endsWith(QLatin1String(".cur"), Qt::CaseInsensitive))
        return QCursor(Qt::PointingHandCursor);
    for (const CrossPointer& c : kCrossPointers)
        if (base == QLatin1String(c.file)) return QCursor(DrawCrossPointer(c), kPointerSize / 2, kPointerSize / 2);
    if (!Names().contains(base)) return QCursor(Qt::ArrowCursor);
    return QCursor(LoadPicture(file), kPictureSize / 2, kPictureSize / 2);
}

}  // namespace Plt
