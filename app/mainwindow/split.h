// The splitter of the drawing areas: a cross of a vertical and a horizontal
// bar that the user drags. The areas themselves are laid out by the main
// window (Mai_ArrangeDrawArea) from the splitter's size, bar width and
// cross; the splitter draws the bars and reports their moves.
#ifndef DOMORA2_MAINWINDOW_SPLIT_H
#define DOMORA2_MAINWINDOW_SPLIT_H

#include <QWidget>

class Split : public QWidget {
    Q_OBJECT
public:
    explicit Split(QWidget* parent = nullptr);

    // Half the bar's thickness: a bar at cross x covers x - B .. x + B.
    int barWidth() const { return bar_; }
    void setBarWidth(int width);
    // Position of the vertical and of the horizontal bar from the
    // splitter's left and top edges.
    int crossX() const { return x_; }
    int crossY() const { return y_; }
    // Moves the cross (kept inside the splitter).
    void setCross(int x, int y);
    // Puts the cross back to its initial place, the middle.
    void resetCross();
    // Splitting on: the bars of the pane count are shown and can be
    // dragged; off: one pane, no bar.
    bool splitting() const { return splitting_; }
    void setSplitting(bool on);
    // 1, 2 (a vertical bar) or 4 (both bars).
    int paneCount() const { return panes_; }
    void setPaneCount(int count);

signals:
    // A bar move starts (1 vertical, 2 horizontal, 3 both).
    void moveStarted(int bars);
    // A bar move ended or the splitter changed size: the new cross.
    void crossMoved(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int barsAt(QPoint p) const;
    void showPointer(int bars);

    int bar_ = 2;
    int x_ = 0, y_ = 0;
    bool splitting_ = true;
    int panes_ = 4;
    int dragging_ = 0;  // bars being dragged
    bool placed_ = false;
};

#endif
