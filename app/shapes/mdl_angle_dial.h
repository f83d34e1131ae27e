// The angle dial of the shape dialogs: a small round picture that shows a
// start and end angle, taken from two text boxes, as a red polygon of as
// many segments as a division box holds, and sets the nearer of the two
// angles when the user presses and drags in it. Angles turn
// counter-clockwise on screen from the right-hand direction.
#ifndef DOMORA2_SHAPES_MDL_ANGLE_DIAL_H
#define DOMORA2_SHAPES_MDL_ANGLE_DIAL_H

#include <QWidget>

#include <functional>

class QLineEdit;

// How a dial closes its range when the closing rule is on (section "有り").
enum class Mdl_DialClosing {
    Radii,     // two radii from the centre to the ends
    Chord,     // a chord from the end back to the start (ring section)
    Never,     // never closed (ring rotation)
    Latitude,  // sphere latitudes: the range runs down the right half,
               // closed by horizontal lines to the vertical axis
};

// Drag state shared by the dials of one dialog.
struct Mdl_DialDrag {
    bool dragging = false;
    int index = -1;  // -1 undecided, 0 start angle, 1 end angle
};

class Mdl_AngleDial : public QWidget {
    Q_OBJECT
public:
    Mdl_AngleDial(const QString& name, QLineEdit* start, QLineEdit* end, QLineEdit* divisions,
                  Mdl_DialClosing closing, Mdl_DialDrag* drag, QWidget* parent);
    // Whether the closing rule is on (the section switch's option).
    std::function<bool()> closed;
    // Tidies the two angle boxes (whole degrees and a turn at most, or the
    // latitude order and limits).
    void normalize();
    int centreX() const { return cx_; }
    int centreY() const { return cy_; }
    int radius() const { return r_; }
    // The points of the drawn range, from the start to the end.
    QVector<QPoint> rangePoints() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void dragTo(QPoint p);
    QLineEdit* start_;
    QLineEdit* end_;
    QLineEdit* divisions_;
    Mdl_DialClosing closing_;
    Mdl_DialDrag* drag_;
    int cx_ = 0, cy_ = 0, r_ = 0;
};

// The angle pair normalisation on two boxes: each rounded to whole
// degrees (halves to even) and reduced modulo 360 with its sign; an end more
// than a turn past the start loses a turn; equal texts mean a full turn.
void Mdl_NormalizeAngleRange(QLineEdit* start, QLineEdit* end);
// The latitude pair: swapped when the lower is above the upper, held
// within -90..90, both rewritten "####0.00" with their fractions.
void Mdl_NormalizeLatitudeRange(QLineEdit* upper, QLineEdit* lower);

#endif
