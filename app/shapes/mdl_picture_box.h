// A drawing surface of a shape dialog (the wall face, the roof plan): the
// owning dialog paints it and handles its mouse through the slots.
#ifndef DOMORA2_SHAPES_MDL_PICTURE_BOX_H
#define DOMORA2_SHAPES_MDL_PICTURE_BOX_H

#include <QWidget>

#include <climits>
#include <functional>

class QPainter;

class Mdl_PictureBox : public QWidget {
    Q_OBJECT
public:
    Mdl_PictureBox(const QString& name, QSize size, QWidget* parent);
    std::function<void(QPainter&)> paint;
    std::function<void(QPointF)> pressed, moved;
    std::function<void()> released;  // also when the picture loses the focus

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// The layout of a dimensioned picture (wall face, roof plan), in pixels:
// tick half-length t, margins, the room for the figure and the places of
// the inner and outer dimension lines.
struct Mdl_PictureLayout {
    int t = 0, mx = 0, my = 0, tw = 0, th = 0, aw = 0, ah = 0, xv = 0, xv2 = 0, yh = 0, yh2 = 0;
    static Mdl_PictureLayout compute(const QWidget& picture);
    // The labels of the inner dimension lines stand this far from their
    // line, clear of the ticks (which reach t either side of it) when a
    // label is longer than its stretch.
    int labelGap() const { return t + 1; }
};

// A figure rectangle fitted into the room of the layout: figure width w and
// height h (scene lengths) centred across or up and down.
struct Mdl_FittedFigure {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    static Mdl_FittedFigure fit(const Mdl_PictureLayout& l, float w, float h);
};

// The number text of a dimension, drawn centred in a band between two
// coordinates; a text longer than its band is kept between `low` and `high`
// (the ends of the figure, where its ticks cross the labels' row) when it
// fits there.
void Mdl_TextAcross(QPainter& p, const QString& text, int left, int right, int top, int low = INT_MIN / 2,
                    int high = INT_MAX / 2);
void Mdl_TextUpDown(QPainter& p, const QString& text, int x, int top, int bottom, int low = INT_MIN / 2,
                    int high = INT_MAX / 2);

// The pixel distance that counts as "on an edge" in the pictures.
constexpr int kMdlEdgeHit = 3;

#endif
